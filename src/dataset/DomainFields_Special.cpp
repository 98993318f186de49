// Calculated float fields over another field (and the debit and credit split), interval,
// period-id, IRD number and lot and serial-number fields. The numeric and code fields are
// in DomainFields_Numeric.cpp and DomainFields_Codes.cpp.
#include "DomainFields.h"

#include "DateTime.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uDomains_Accounts.h"
#include "uException.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

constexpr double NoIntervalValue = -2147483648.0;

TFieldChars DigitsAndLetters() {
  TFieldChars s;
  for (int c = '0'; c <= '9'; ++c) s.Include(static_cast<Byte>(c));
  for (int c = 'A'; c <= 'Z'; ++c) s.Include(static_cast<Byte>(c));
  return s;
}

}  // namespace

// ---- virtual float fields ----

TnVirtualFloatField::TnVirtualFloatField(TComponent* AOwner) : TnFloatField(AOwner) {
  SetFieldKind(fkCalculated);
  SetAutoCalc(true);
}

TnVirtualFloatField::~TnVirtualFloatField() {
  if (FDataField) FDataField->RemoveFreeNotification(this);
}

void TnVirtualFloatField::SetDataField(TnFloatField* Value) {
  if (Value == FDataField) return;
  if (FDataField) FDataField->RemoveFreeNotification(this);
  FDataField = Value;
  if (FDataField) FDataField->FreeNotification(this);
  PropertyChanged(false);
}

void TnVirtualFloatField::Notification(TComponent* AComponent, TOperation Operation) {
  TnFloatField::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataField) {
    FDataField = nullptr;
    PropertyChanged(false);
  }
}

String TnVirtualFloatField::GetDomainName() const { return FDataField ? FDataField->GetDomainName() : u"<unspecified>"; }
Integer TnVirtualFloatField::GetDomainDisplayWidth() const { return FDataField ? FDataField->GetDomainDisplayWidth() : 0; }
Integer TnVirtualFloatField::GetDecimals() { return FDataField ? FDataField->GetDecimals() : 8; }
Variant TnVirtualFloatField::ConvertText(const String& Value) {
  return FDataField ? FDataField->ConvertText(Value) : Variant::Null();
}
String TnVirtualFloatField::FormatValue(double Value, bool DisplayText) {
  return FDataField ? FDataField->FormatValue(Value, DisplayText) : String();
}

void TnVirtualFloatField::Clear() {
  if (FDataField) FDataField->Clear();
}

void TnVirtualFloatField::UpdateFromDataField() {
  // The end of the chain holds the value; the links between are calculated like this one.
  double v;
  TnFloatField* data = GetEndOfChainDataField(this);
  if (data && data->GetValue(v)) SetAsFloatNoRound(v);
}

bool TnVirtualFloatField::GetCanModifyV() {
  if (GetReadOnly()) return false;
  return !FDataField || FDataField->GetCanModify();
}

void TnVirtualFloatField::GetMaskedDisplayText(String& Text, String& Mask) {
  Mask.clear();
  if (FDataField) {
    FDataField->GetMaskedDisplayText(GetIsNull() ? Variant::Null() : Variant(GetAsFloat()), Text, Mask);
    return;
  }
  Text.clear();
  if (OnGetText) OnGetText(this, Text, true);
}

TnFloatField* TnVirtualFloatField::GetEndOfChainDataField(TnFloatField* aField) {
  // A chain that loops back on itself ends where it started.
  TnFloatField* start = aField;
  while (auto* v = dynamic_cast<TnVirtualFloatField*>(aField)) {
    aField = v->FDataField;
    if (aField == start) return nullptr;
  }
  return aField;
}

TnCurrencyField* TnVirtualFloatField::GetCurrencyFieldIfAssigned() const {
  return dynamic_cast<TnCurrencyField*>(FDataField);
}

// ---- debit and credit ----

TnDebitCreditField::TnDebitCreditField(TComponent* AOwner) : TnVirtualFloatField(AOwner) { FormatMode = fmZeroToNull; }

void TnDebitCreditField::Loaded() {
  TnVirtualFloatField::Loaded();
  FormatMode = fmZeroToNull;
}

void TnDebitCreditField::GetMaskedDisplayText(String& Text, String& Mask) {
  if (!FDataField) {
    TnVirtualFloatField::GetMaskedDisplayText(Text, Mask);
    return;
  }
  const TFormatMode savedMode = FDataField->FormatMode;
  const String savedFormat = FDataField->GetUserFormat();
  FDataField->FormatMode = FormatMode;
  FDataField->SetUserFormat(GetUserFormat());
  try {
    TnVirtualFloatField::GetMaskedDisplayText(Text, Mask);
  } catch (...) {
    FDataField->FormatMode = savedMode;
    FDataField->SetUserFormat(savedFormat);
    throw;
  }
  FDataField->FormatMode = savedMode;
  FDataField->SetUserFormat(savedFormat);
}

void TnDebitField::UpdateFromDataField() {
  double v;
  if (FDataField && FDataField->GetValue(v) && v >= 0) SetAsFloatNoRound(v);
}

void TnCreditField::UpdateFromDataField() {
  double v;
  if (FDataField && FDataField->GetValue(v) && v < 0) SetAsFloatNoRound(-v);
}

// ---- intervals ----

TnIntervalField::TnIntervalField(TComponent* AOwner) : TnFloatField(AOwner) {
  SetValidChars(TFieldChars());
  SetDomainName(u"Interval");
}

bool TnIntervalField::GetValue(double& Value) {
  return TnFloatField::GetValue(Value) && Value != NoIntervalValue;
}

String TnIntervalField::GetTextV(bool) {
  double v;
  return GetValue(v) ? IntervalToText(v) : String();
}

Variant TnIntervalField::ConvertText(const String& Value) {
  if (Trim(Value).empty()) return Variant::Null();
  double v;
  if (TryStrToFloat(Value, v)) return Variant(v);
  return Variant(ParseInterval(Value));
}

void TnIntervalField::SetAsFloatV(double Value) { WriteStored(Value); }

bool TnIntervalField::IsDomainNameStored() {
  return TnFloatField::IsDomainNameStored() && !SameText(GetDomainName(), u"Interval");
}

// ---- period ids ----

TnPeriodIDField::TnPeriodIDField(TComponent* AOwner) : TnSmallintField(AOwner), FInferenceLevel(u"N") {
  if (const auto& hook = DomainFieldHooks().PeriodInferenceHook) FInferenceLevel = hook();
}

String TnPeriodIDField::GetTextV(bool DisplayText) {
  const auto& hook = DomainFieldHooks().PeriodNameHook;
  if (DisplayText && DisplayNames && hook) return hook(GetAsInteger(), true);
  return TnSmallintField::GetTextV(DisplayText);
}

void TnPeriodIDField::SetRange(Integer aMinPeriodID, Integer aMaxPeriodID, bool aIsFormLevel) {
  FMinPeriodID = aMinPeriodID;
  FMaxPeriodID = aMaxPeriodID;
  if (aIsFormLevel) FIsFormLevel = true;
}

void TnPeriodIDField::SetAsDate(TField* DateField, TDateTime Date) {
  const bool allowed = FInferenceLevel == u"F" || (FInferenceLevel == u"D" && !FIsFormLevel);
  const TDomainFieldHooks& hooks = DomainFieldHooks();
  if (!allowed || !hooks.PeriodForDateHook) return;
  const Integer id = hooks.PeriodForDateHook(Date);
  if (FMinPeriodID == -1 || FMaxPeriodID == -1) {
    if (hooks.FirstPeriodHook) FMinPeriodID = hooks.FirstPeriodHook(false);
    if (hooks.LastPeriodHook) FMaxPeriodID = hooks.LastPeriodHook(false);
  }
  if (id < FMinPeriodID || id > FMaxPeriodID)
    throw FieldException(u"%s is outside the available period range", {Date == 0 ? String() : DateToStr(Date)},
                         DateField);
  ChangeValue(Variant(id));
}

// ---- IRD numbers ----

TnIRDNumberField::TnIRDNumberField(TComponent* AOwner) : TnIntegerField(AOwner) { SetAlignment(taLeftJustify); }

String TnIRDNumberField::GetTextV(bool DisplayText) {
  if (DisplayText && !GetIsNull() && GetDisplayFormat().empty())
    return FormatWithDisplayFormat(u"##\"-\"###\"-\"###", GetAsInteger());
  return TnIntegerField::GetTextV(DisplayText);
}

Variant TnIRDNumberField::ConvertText(const String& Value) {
  String digits;
  for (WideChar c : Value)
    if (c != u'-') digits += c;
  return TnIntegerField::ConvertText(digits);
}

void TnIRDNumberField::SetAsIntegerV(Integer Value) {
  CheckIRDNumber(Value);
  TnIntegerField::SetAsIntegerV(Value);
}

// ---- lot and serial numbers ----

void TnTrackingField::SetDomainName(const String& Value) {
  TnStringField::SetDomainName(Value);
  FStrictValidation = true;
  FTrackingChars = TFieldChars();
  if (!ModuleAvailable(u"IC")) return;
  TFieldChars chars = DigitsAndLetters();
  FValidChars = chars;
  const auto& hook = DomainFieldHooks().TrackingValidCharsHook;
  if (!hook) {
    FTrackingChars = chars;
    return;
  }
  const String extra = hook(GetDomainName());
  if (extra == u"*") {
    FStrictValidation = false;
    return;
  }
  for (WideChar c : UpperCase(extra)) {
    const String upper = AnsiUpperCase(String(1, c));
    const int b = WideCharToAnsi(upper.empty() ? c : upper[0]);
    if (b >= 0) chars.Include(static_cast<Byte>(b));  // characters outside the code page are skipped
  }
  FValidChars = chars;
  FTrackingChars = chars;
}

bool TnTrackingField::GetTrackingStrict() { return FStrictValidation && ModuleAvailable(u"IC"); }

void TnTrackingField::SetTrackingStrict(bool Value) {
  SetStrictValidation(Value);
  FValidChars = Value ? FTrackingChars : TFieldChars();
}

Variant TnTrackingField::ConvertText(const String& Value) {
  const Variant v = TnStringField::ConvertText(Value);
  if (VarIsNull(v) || !GetTrackingStrict()) return v;
  return Variant(AnsiUpperCase(v.AsString()));
}

bool TnTrackingField::FilterChar(WideChar& Ch) {
  if (GetTrackingStrict()) {
    const String upper = AnsiUpperCase(String(1, Ch));
    if (!upper.empty()) Ch = upper[0];
    FValidChars = FTrackingChars;
  } else {
    FValidChars = FDefaultValidChars;
  }
  return TnStringField::FilterChar(Ch);
}

bool TnTrackingField::IsValidValue(const String& Value) {
  if (Value.empty() || !GetTrackingStrict() || FTrackingChars.Empty()) return true;
  for (WideChar c : AnsiUpperCase(Value)) {
    const int b = WideCharToAnsi(c);
    if (b < 0 || !FTrackingChars.Contains(static_cast<Byte>(b))) return false;
  }
  return true;
}

// These classes name their domain before the string field's creation resets the character
// sets, so a new field has its domain but no strict set until the domain is assigned again
// (form loading and the dataset's domain loading do that).
TnICSerialNoField::TnICSerialNoField(TComponent* AOwner) : TnTrackingField(AOwner) { FDomainName = u"IC Serial No"; }
TnSerialAffixField::TnSerialAffixField(TComponent* AOwner) : TnTrackingField(AOwner) {
  FDomainName = u"IC Serial Affix";
}
TnLotNoField::TnLotNoField(TComponent* AOwner) : TnTrackingField(AOwner) { FDomainName = u"IC Lot No"; }

bool TnLotNoField::ForceReadOnly() { return !ModuleAvailable(u"IC"); }

TnSerialNoField::TnSerialNoField(TComponent* AOwner) : TnTrackingField(AOwner) {
  FDomainName = u"Serial No";
  FStrictValidation = false;
}

bool TnSerialNoField::GetTrackingStrict() {
  if (!ModuleAvailable(u"IC") || !SerialTrackedField || SerialTrackedField->GetIsNull()) return false;
  const String tracked = SerialTrackedField->GetAsString();
  if (tracked.empty() || tracked[0] == u'N') return false;
  FValidChars = FTrackingChars;
  return true;
}

}  // namespace ledgora
