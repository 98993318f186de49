// Float, fixed and money fields.
#include "nFloatFields.h"

#include <cmath>
#include <cstring>

#include "LVDataset.h"
#include "Strings.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "nBaseDataSet.h"
#include "nStringFields.h"
#include "uException.h"
#include "uMathUtils.h"
#include "uNumberMask.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

TFieldChars FloatChars(WideChar Decimal, WideChar Thousand) {
  TFieldChars s;
  s.Include(Byte('+'));
  s.Include(Byte('-'));
  for (int c = '0'; c <= '9'; ++c) s.Include(static_cast<Byte>(c));
  for (WideChar c : {Decimal, Thousand}) {
    const int b = WideCharToAnsi(c);
    if (c != 0 && b >= 0) s.Include(static_cast<Byte>(b));
  }
  return s;
}

double Pow10(Integer E) { return std::pow(10.0, E); }

}  // namespace

// ---- TnFloatField ----

TnFloatField::TnFloatField(TComponent* AOwner) : TnNumericField(AOwner) {
  SetDataType(ftFloat);
  // The separators of the settings at creation; later changes of the settings do not count.
  FValidChars = FloatChars(FormatSettings().DecimalSeparator, FormatSettings().ThousandSeparator);
}

bool TnFloatField::GetValue(double& Value) {
  Byte b[8];
  if (!ReadData(b)) {
    Value = 0;
    return false;
  }
  std::memcpy(&Value, b, 8);
  if (FlipSign) Value = -Value;  // inverts the sign bit, as the stored form says
  return true;
}

double TnFloatField::GetAsFloatV() {
  double v;
  GetValue(v);
  return v;
}

double TnFloatField::GetAsFloatNoFlip() {
  Byte b[8];
  if (!ReadData(b)) return 0;
  double v;
  std::memcpy(&v, b, 8);
  return v;
}

double TnFloatField::GetAsFloatRounded() {
  const double v = GetAsFloat();
  return UseRounding ? RoundToDecimals(v, GetDecimals()) : v;
}

void TnFloatField::WriteStored(double Value) { SetData(&Value); }

void TnFloatField::SetAsFloatV(double Value) {
  if (UseRounding) Value = RoundToDecimals(Value, GetDecimals());
  CheckMinMax(Value);
  if (FlipSign) Value = -Value;
  WriteStored(Value);
}

void TnFloatField::SetAsFloatNoFlip(double Value) {
  if (UseRounding) Value = RoundToDecimals(Value, GetDecimals());
  WriteStored(Value);
}

void TnFloatField::SetAsFloatNoRound(double Value) { WriteStored(FlipSign ? -Value : Value); }

Integer TnFloatField::GetAsIntegerV() {
  const double t = std::trunc(GetAsFloatV());
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw ERangeError();
  return static_cast<Integer>(t);
}

void TnFloatField::SetAsIntegerV(Integer Value) { SetAsFloatV(Value); }

String TnFloatField::GetAsStringV() {
  double v;
  return GetValue(v) ? FloatToStr(v) : String();
}

Variant TnFloatField::GetAsVariantV() {
  double v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

bool TnFloatField::GetIsNullV() {
  if (FZeroIsNull) return RoundToDecimals(GetAsFloatV(), GetDecimals()) == 0;
  if (FIntervalIsNull) return GetAsFloatV() == -2147483648.0;
  return TnNumericField::GetIsNullV();
}

void TnFloatField::SetDomainName(const String& Value) {
  TnNumericField::SetDomainName(Value);
  FZeroIsNull = GetDomainName() == u"Exchange Rate" || GetDomainName() == u"Quantity Multiplier";
  FIntervalIsNull = GetDomainName() == u"Interval";
}

Variant TnFloatField::ConvertText(const String& Value) {
  if (Value.empty()) return Variant::Null();
  const TFormatSettings& fs = FormatSettings();
  return Variant(ParseFloatEx(Value, fs.ThousandSeparator, fs.DecimalSeparator, false));
}

void TnFloatField::SetAsStringV(const String& Value) { SetAsVariant(ConvertText(Value)); }

void TnFloatField::SetVarValue(const Variant& Value) {
  if (IsStringVariant(Value)) SetAsStringV(VarToStr(Value));
  else SetAsFloatV(Value.AsDouble());
}

void TnFloatField::AddValue(double Value) { SetAsFloatV(GetAsFloatV() + Value); }
void TnFloatField::AddValueNoRound(double Value) { SetAsFloatNoRound(GetAsFloatV() + Value); }
void TnFloatField::FlipValue() { SetAsFloatNoRound(-GetAsFloatV()); }

bool TnFloatField::EqualFloat(double Value) { return FloatEqual(GetAsFloatV(), Value, GetDecimals()); }
bool TnFloatField::LessFloat(double Value) { return FloatLess(GetAsFloatV(), Value, GetDecimals()); }
bool TnFloatField::GreatFloat(double Value) { return FloatGreater(GetAsFloatV(), Value, GetDecimals()); }

double TnFloatField::RoundValue(double Value) { return RoundToDecimals(Value, GetDecimals()); }

void TnFloatField::CheckMinMax(double Value) {
  if ((MinMaxCheck == mmMinimum || MinMaxCheck == mmBoth) && Value < MinValue)
    throw FieldException(u"Field '%s' must be greater than or equal to %f", {GetDisplayName(), MinValue}, this);
  if ((MinMaxCheck == mmMaximum || MinMaxCheck == mmBoth) && Value > MaxValue)
    throw FieldException(u"Field '%s' must be less than or equal to %f", {GetDisplayName(), MaxValue}, this);
}

void TnFloatField::CheckDigits(double Value) {
  const Integer maxDigits = GetMaxDigits();
  if (maxDigits <= 0) return;
  const Integer e = maxDigits - GetDecimals();
  if (e < -6 || e > 18) throw ERangeError();
  if (std::fabs(Value) >= Pow10(e))
    throw FieldException(u"Field '%s' must be less than or equal to %d digits", {GetDisplayName(), maxDigits}, this);
}

void TnFloatField::CheckMaxDigits() { CheckDigits(GetAsFloatV()); }

void TnFloatField::ValidateNewValue(const Variant& NewValue) {
  if (GetMaxDigits() <= 0) return;
  double v = 0;
  if (IsStringVariant(NewValue)) v = ParseFloat(VarToStr(NewValue), false);
  else if (!VarIsNull(NewValue) && !VarIsEmpty(NewValue)) v = NewValue.AsDouble();
  CheckDigits(v);
}

void TnFloatField::DoBeforeChange(Variant& NewValue) {
  TnNumericField::DoBeforeChange(NewValue);
  ValidateNewValue(NewValue);
}

TFloatFormat TnFloatField::GetFloatFormat(bool) { return ffGeneral; }

String TnFloatField::FormatValue(double Value, bool DisplayText) {
  if (!GetUserFormat().empty()) {
    String mask;
    return FormatNumberMask(Value, GetUserFormat(), mask, nullptr, false);
  }
  if (!FDisplayFormat.empty()) return FormatWithDisplayFormat(FDisplayFormat, Value);
  return FloatToStrF(Value, GetFloatFormat(DisplayText), 15, GetDecimals());
}

String TnFloatField::GetTextV(bool DisplayText) {
  if (GetIsNullV()) return FormatMode == fmNullToZero ? FormatValue(0, true) : String();
  const double v = GetAsFloatV();
  if (FormatMode == fmZeroToNull && (UseRounding ? FloatEqual(v, 0, GetDecimals()) : v == 0)) return String();
  return FormatValue(v, DisplayText);
}

void TnFloatField::GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) {
  Mask.clear();
  if (!GetUserFormat().empty()) {
    TnNumericField::GetMaskedDisplayText(Value, Text, Mask);
    return;
  }
  if (VarIsNull(Value) || VarIsEmpty(Value)) {
    Text = FormatMode == fmNullToZero ? FormatValue(0, true) : String();
    return;
  }
  const double v = Value.AsDouble();
  if (FormatMode == fmZeroToNull && FloatEqual(v, 0, GetDecimals())) {
    Text.clear();
    return;
  }
  Text = FormatValue(v, true);
}

String TnFloatField::GetAsQuestionString() {
  const Integer d = GetDecimals();
  if (d < 1) return TnNumericField::GetAsQuestionString();
  const Integer whole = std::max(0, GetDisplayWidth() * 2 - d);
  return Format(u"%s.%s", {String(static_cast<size_t>(whole), u'?'), String(static_cast<size_t>(d), u'?')});
}

TnFixedField::TnFixedField(TComponent* AOwner) : TnFloatField(AOwner) { UseRounding = true; }

// ---- TnCurrencyField ----

TnCurrencyField::TnCurrencyField(TComponent* AOwner) : TnFloatField(AOwner) {
  SetDataType(ftCurrency);
  UseRounding = true;
  SetDomainName(GetDefaultDomainName());
}

Integer TnCurrencyField::GetDecimals() { return FormatSettings().CurrencyDecimals; }

TnStringField* TnCurrencyField::GetCurrCodeField() const { return AsClass<TnStringField>(GetRelatedField()); }

void TnCurrencyField::SetCurrCodeField(TnStringField* Value) {
  SetRelatedField(Value);
  if (!IsLoading()) RefreshCurrencySettings();
}

String TnCurrencyField::GetCurrencyCode() {
  TnStringField* code = GetCurrCodeField();
  return code ? code->GetAsString() : String();
}

TDisplayType TnCurrencyField::GetDisplayType() const {
  TnBaseDataSet* ds = FrameworkDataSet();
  return ds ? ds->GetAmountFormatting() : dtForm;
}

TnCurrencyField* TnCurrencyField::GetCurrencyField(TField* aField) { return dynamic_cast<TnCurrencyField*>(aField); }

TnStringField* TnCurrencyField::GetCurrencyCodeField(TField* aField) {
  TnCurrencyField* f = GetCurrencyField(aField);
  return f ? f->GetCurrCodeField() : nullptr;
}

void TnCurrencyField::SetDomainName(const String& Value) {
  TnFloatField::SetDomainName(Value);
  const String upper = UpperCase(GetDomainName());
  FIsFXDomain = upper.size() >= 2 && upper[0] == u'F' && upper[1] == u'X';
}

void TnCurrencyField::ApplyDomain() { CheckDomain(GetDefaultDomainName()); }

bool TnCurrencyField::IsDomainNameStored() {
  TnBaseDataSet* ds = FrameworkDataSet();
  return (TnFloatField::IsDomainNameStored() && !SameText(GetDomainName(), GetDefaultDomainName())) ||
         (ds && ds->GetBypassStored());
}

void TnCurrencyField::RefreshCurrencySettings() {
  const auto hooks = CurrencyHooks();
  if (!hooks || !hooks->CurrencySettingsHook || IsDesigning()) return;
  FSettingsNeedLoading = true;
  TCurrencySettings s;
  GetCurrencySettings(s);
}

bool TnCurrencyField::NeedsSettings() {
  if (FSettingsNeedLoading) return true;
  if (GetCurrCodeField()) return GetCurrencyCode() != FCachedCode;
  const auto hooks = CurrencyHooks();
  ICurrencyService* service = hooks && hooks->CurrencyServiceHook ? hooks->CurrencyServiceHook() : nullptr;
  return service && FCachedCode != service->GetCurrencyCode();
}

void TnCurrencyField::GetCurrencySettings(TCurrencySettings& Settings) {
  const auto hooks = CurrencyHooks();
  if (hooks && hooks->CurrencySettingsHook && NeedsSettings()) {
    String code;
    TnStringField* codeField = GetCurrCodeField();
    if (codeField && codeField->GetDataSet() && codeField->GetDataSet()->GetActive() &&
        !codeField->GetAsString().empty()) {
      if (codeField->GetDomainName() != u"CO Currency Code") {
        auto ownerName = [](const TField* F) { return F->GetOwner() ? F->GetOwner()->GetName() : String(); };
        const bool named = !GetName().empty();
        throw Exception(u"Field \"%s.%s\" cannot have Field \"%s.%s\" as currency code",
                        {ownerName(this), named ? GetName() : GetFieldName(), ownerName(codeField),
                         named ? codeField->GetName() : codeField->GetFieldName()});
      }
      code = codeField->GetAsString();
    }
    TCurrencySettings fresh;
    hooks->CurrencySettingsHook(fresh, code, GetDisplayType(), this);
    FCurrencySettings = fresh;
    FCachedCode = codeField ? codeField->GetAsString() : code;
    FSettingsNeedLoading = false;
    FValidChars = FloatChars(FCurrencySettings.DecimalSeparator, FCurrencySettings.ThousandSeparator);
  }
  Settings = FCurrencySettings;
}

void TnCurrencyField::GetPrintSettings(TCurrencySettings& Settings) {
  if (GetDisplayType() == dtReport) {
    GetCurrencySettings(Settings);
    return;
  }
  const auto hooks = CurrencyHooks();
  if (hooks && hooks->CurrencySettingsHook) hooks->CurrencySettingsHook(Settings, GetCurrencyCode(), dtReport, this);
}

Variant TnCurrencyField::ConvertText(const String& Value) {
  if (Value.empty()) return Variant::Null();
  const auto hooks = CurrencyHooks();
  if (!hooks || !hooks->CurrencySettingsHook) return TnFloatField::ConvertText(Value);
  TCurrencySettings s;
  GetCurrencySettings(s);
  return Variant(ParseFloatEx(Value, s.ThousandSeparator, s.DecimalSeparator, false));
}

Variant TnCurrencyField::GetAsVariantV() {
  double v;
  if (!GetValue(v)) return Variant::Null();
  String code = GetCurrencyCode();
  if (code.size() > 255) code.resize(255);
  const String domain = GetDomainName().empty() ? String(u"Amount") : GetDomainName();
  return VarFXCreateForDomain(v, code, domain);
}

void TnCurrencyField::CheckCurrCodeField() {
  if (!ForceDomainsEnabled) return;
  TDataSet* ds = GetDataSet();
  if (!ds || !ds->GetActive() || ds->GetActiveRecord() >= ds->GetBufferRecordCount()) return;
  const TDataSetState s = ds->GetState();
  if (s == dsSetKey || s == dsCalcFields || s == dsFilter) return;
  const String owner = ds->GetOwner() ? ds->GetOwner()->GetName() : ds->GetName();
  const String name = GetName().empty() ? GetFieldName() : GetName();
  TnField* code = GetRelatedField();
  if (FIsFXDomain && !code)
    ReportDomainError(u"%s.%s with Domain %s does not have its Currency Code Field set", {owner, name, GetDomainName()},
                      this);
  else if (!FIsFXDomain && code)
    ReportDomainError(u"Non FX Domain %s %s.%s has an assigned Currency Code Field %s",
                      {GetDomainName(), owner, name, code->GetFieldName()}, this);
}

String TnCurrencyField::GetTextV(bool DisplayText) {
  CheckCurrCodeField();
  return TnFloatField::GetTextV(DisplayText);
}

void TnCurrencyField::SetAsFloatV(double Value) {
  CheckCurrCodeField();
  TnFloatField::SetAsFloatV(Value);
  const auto hooks = CurrencyHooks();
  TDataSet* ds = GetDataSet();
  TnStringField* code = dynamic_cast<TnStringField*>(GetRelatedField());
  if (!FIsFXDomain || !hooks || !hooks->CurrencySettingsHook || !ds || !code) return;
  if (ds->GetState() == dsSetKey || ds->GetState() == dsFilter || !code->GetIsNull()) return;
  if (Value == 0 && (IsCalculated() || GetFieldKind() == fkInternalCalc)) return;
  String who = ds->GetOwner() && !ds->GetOwner()->GetName().empty() ? ds->GetOwner()->GetName() + u"." + GetName()
                                                                      : GetName();
  if (Trim(who).empty()) who = u"Unnamed dataset";
  ReportDomainError(u"%s with Domain %s has related Currency code Field %s without a value",
                    {who, GetDomainName(), code->GetFieldName()}, this);
}

String TnCurrencyField::FormatValue(double Value, bool DisplayText) {
  const auto hooks = CurrencyHooks();
  if (!hooks || !hooks->CurrencySettingsHook) {
    if (FormatMode == fmZeroToNull && FloatEqual(Value, 0, GetDecimals())) return String();
    return TnFloatField::FormatValue(Value, DisplayText);
  }
  TCurrencySettings s;
  GetCurrencySettings(s);
  const TFormatSettings fs = CurrencyToFormatSettings(s);
  if (!FDisplayFormat.empty()) return TnFloatField::FormatValue(Value, DisplayText);
  if (FormatMode == fmZeroToNull && FloatEqual(Value, 0, GetDecimals())) return String();
  return FloatToStrF(Value, GetFloatFormat(DisplayText), 15, GetDecimals(), fs);
}

void TnCurrencyField::GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) {
  Mask.clear();
  const double v = VarIsNull(Value) || VarIsEmpty(Value) ? 0.0
                   : VarIsFX(Value)                      ? VarFXAsFloat(Value, VarFXCurrency(Value))
                                                         : Value.AsDouble();
  if (GetUserFormat().empty()) {
    Text = FormatValue(v, true);
    return;
  }
  const auto hooks = CurrencyHooks();
  if (hooks && hooks->CurrencySettingsHook) {
    TCurrencySettings s;
    GetPrintSettings(s);
    Text = FormatNumberMask(v, GetUserFormat(), Mask, &s, false);
  } else {
    Text = FormatNumberMask(v, GetUserFormat(), Mask, nullptr, false);
  }
}

void TnCurrencyField::GetMaskedDisplayText(String& Text, String& Mask) {
  if (OnGetText) {
    Mask.clear();
    OnGetText(this, Text, true);
    return;
  }
  if (!GetUserFormat().empty()) {
    GetMaskedDisplayText(GetAsVariant(), Text, Mask);
    return;
  }
  Mask.clear();
  if (GetIsNull() && FormatMode != fmNullToZero) {
    Text.clear();
    return;
  }
  Text = FormatValue(GetAsFloat(), true);
}

void TnCurrencyField::GetMaskedDisplayText(double Value, const TCurrencySettings& Settings, String& Text,
                                           String& Mask) {
  Mask.clear();
  if (!GetUserFormat().empty()) {
    Text = FormatNumberMask(Value, GetUserFormat(), Mask, &Settings, false);
    return;
  }
  const TFormatSettings fs = CurrencyToFormatSettings(Settings);
  if (!FDisplayFormat.empty()) {
    Text = TnFloatField::FormatValue(Value, true);
  } else if (FormatMode == fmZeroToNull && FloatEqual(Value, 0, GetDecimals())) {
    Text.clear();
  } else {
    Text = FloatToStrF(Value, ffCurrency, 15, Settings.CurrencyDecimals, fs);
  }
}

String TnCurrencyField::GetGraphFormatString() {
  String r = FormatValue(1000, true);
  TCurrencySettings s;
  GetCurrencySettings(s);
  const bool hideSymbol = !s.CurrencyString.empty() && s.CurrencyString.find(s.DecimalSeparator) != String::npos;
  if (hideSymbol) {
    const size_t p = r.find(s.CurrencyString);
    if (p != String::npos) r.replace(p, s.CurrencyString.size(), u"???");
  }
  const size_t one = r.find(u'1');
  if (one != String::npos) r[one] = u'#';
  for (WideChar& c : r)
    if (c == u'0') c = u'#';
  const size_t thousand = r.find(s.ThousandSeparator);
  if (thousand != String::npos) r[thousand] = u',';
  const size_t dec = r.find(s.DecimalSeparator);
  if (dec != String::npos) {
    r[dec] = u'.';
    if (dec > 0) r[dec - 1] = u'0';
    const size_t last = dec + static_cast<size_t>(GetDecimals());
    if (last < r.size()) r[last] = u'0';
  } else {
    const size_t lastHash = r.rfind(u'#');
    if (lastHash != String::npos) r[lastHash] = u'0';
  }
  if (hideSymbol) {
    const size_t p = r.find(u"???");
    if (p != String::npos) r.replace(p, 3, s.CurrencyString);
  }
  return r;
}

}  // namespace ledgora
