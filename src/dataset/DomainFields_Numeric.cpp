// Numeric domain fields: quantities, weights, volumes, exchange rates, unit-of-measure
// quantities, amounts, prices, rates, percentages, ratios and decimals. Decimals and digit
// limits are read from the domain settings (or the currency) on every call, so a company
// that changes its settings is obeyed at once. The code, text and special fields are in
// DomainFields_Codes.cpp and DomainFields_Special.cpp.
#include "DomainFields.h"

#include <algorithm>

#include "LVDataset.h"
#include "SysUtils.h"
#include "uException.h"
#include "uMathUtils.h"
#include "uNumberMask.h"

namespace ledgora {

namespace {

Integer Setting(TDomain Domain) { return DomainDecimals[Domain].load(std::memory_order_relaxed); }

// Money fields prefer their currency's settings once the exchange service is loaded.
bool UsesCurrencySettings(const TField* Field) {
  const auto hooks = CurrencyHooks();
  return hooks && hooks->CurrencySettingsHook && !Field->IsDesigning();
}

// The decimals a money field takes from its currency (Member), else from a domain setting.
Integer MoneyDecimals(TnCurrencyField* Field, TDomain Domain, Byte TCurrencySettings::*Member) {
  if (!UsesCurrencySettings(Field)) return Setting(Domain);
  TCurrencySettings s;
  Field->GetCurrencySettings(s);
  return s.*Member;
}

}  // namespace

// ---- fixed-domain fields ----

void TnFixedDomainField::ApplyDomain() { CheckDomain(GetDefaultDomainName()); }

bool TnFixedDomainField::IsDomainNameStored() {
  return TnFixedField::IsDomainNameStored() && !SameText(GetDomainName(), GetDefaultDomainName());
}

TnQuantityField::TnQuantityField(TComponent* AOwner) : TnFixedDomainField(AOwner) {
  SetDomainName(GetDefaultDomainName());
}
Integer TnQuantityField::GetDecimals() { return Setting(dmQuantity); }
Integer TnQuantityField::GetMaxDigits() const { return MaxQuantityDigits.load(std::memory_order_relaxed); }

void TnBudgetQuantityField::SetDisplayDecimals(Cardinal Value) {
  FDisplayDecimals = Value;
  PropertyChanged(false);
}

TnWeightField::TnWeightField(TComponent* AOwner) : TnFixedDomainField(AOwner) { SetDomainName(GetDefaultDomainName()); }
Integer TnWeightField::GetDecimals() { return Setting(dmWeight); }

TnVolumeField::TnVolumeField(TComponent* AOwner) : TnFixedDomainField(AOwner) { SetDomainName(GetDefaultDomainName()); }
Integer TnVolumeField::GetDecimals() { return Setting(dmVolume); }

// ---- exchange rates ----

TnExchangeRateField::TnExchangeRateField(TComponent* AOwner) : TnFixedDomainField(AOwner) {
  SetDomainName(GetDefaultDomainName());
  UseRounding = false;
}

Integer TnExchangeRateField::GetDecimals() { return Setting(dmExchangeRate); }

TnStringField* TnExchangeRateField::GetCurrCodeField() const { return dynamic_cast<TnStringField*>(GetRelatedField()); }
void TnExchangeRateField::SetCurrCodeField(TnStringField* Value) { SetRelatedField(Value); }

bool TnExchangeRateField::ForceReadOnly() { return !BypassForceReadOnly && ForeignCurrencyDisabled(FXModule); }

void TnExchangeRateField::Loaded() {
  TnFixedDomainField::Loaded();
  if (!IsDesigning() && ForceReadOnly()) SetReadOnly(true);
}

void TnExchangeRateField::DoBeforeChange(Variant& NewValue) {
  TnFixedDomainField::DoBeforeChange(NewValue);
  TnStringField* code = GetCurrCodeField();
  if (!code) return;
  const double rate = VarIsNull(NewValue) || VarIsEmpty(NewValue) ? 0.0 : NewValue.AsDouble();
  if (EqualFloat(rate)) return;  // the current rate again: nothing to validate
  const auto& hook = DomainFieldHooks().ExchangeRateServiceHook;
  if (!hook) return;
  if (IExchangeRate* service = hook()) service->ValidateExchangeRate(rate, this, code->GetAsString(), false);
}

// ---- units of measure ----

TnStringField* TnUOMField::GetUOMCodeField() const { return dynamic_cast<TnStringField*>(GetRelatedField()); }
void TnUOMField::SetUOMCodeField(TnStringField* Value) { SetRelatedField(Value); }

Integer TnUOMField::GetDecimals() {
  const auto& hook = DomainFieldHooks().UnitDecimalsHook;
  if (TnStringField* code = GetUOMCodeField(); code && hook) return hook(code->GetAsString());
  return Setting(dmQuantity);
}

TnUOMMultiplierField::TnUOMMultiplierField(TComponent* AOwner) : TnUOMField(AOwner) {
  SetDomainName(GetDefaultDomainName());
}
Integer TnUOMMultiplierField::GetDecimals() { return Setting(dmQuantityMultiplier); }

TnUOMQuantityField::TnUOMQuantityField(TComponent* AOwner) : TnUOMField(AOwner) {
  SetDomainName(GetDefaultDomainName());
}
Integer TnUOMQuantityField::GetMaxDigits() const { return MaxQuantityDigits.load(std::memory_order_relaxed); }

// ---- money ----

void TnMoneyDomainField::ApplyDomain() {
  const String name = GetDefaultDomainName();
  CheckDomain(name, u"FX " + name);
}

TnAmountField::TnAmountField(TComponent* AOwner) : TnMoneyDomainField(AOwner) { SetDomainName(GetDefaultDomainName()); }

Integer TnAmountField::GetDecimals() {
  // Range and search keys are entered to 6 places so that any stored amount can be found.
  if (GetDataSet() && GetDataSet()->GetState() == dsSetKey) return 6;
  return MoneyDecimals(this, dmAmount, &TCurrencySettings::AmountDecimals);
}

Integer TnAmountField::GetMaxDigits() const { return MaxAmountDigits.load(std::memory_order_relaxed); }

void TnBudgetAmountField::GetCurrencySettings(TCurrencySettings& Settings) {
  TnAmountField::GetCurrencySettings(Settings);
  Settings.CurrencyDecimals = static_cast<Byte>(FDisplayDecimals);  // a byte: 0 to 255
}

void TnBudgetAmountField::SetDisplayDecimals(Cardinal Value) {
  FDisplayDecimals = Value;
  PropertyChanged(false);
}

TnPriceField::TnPriceField(TComponent* AOwner) : TnMoneyDomainField(AOwner) { SetDomainName(GetDefaultDomainName()); }

Integer TnPriceField::GetDecimals() {
  if (!UsesCurrencySettings(this)) return std::max(Setting(dmCostPrice), Setting(dmSellPrice));
  TCurrencySettings s;
  GetCurrencySettings(s);
  return std::max(s.CostPriceDecimals, s.SellPriceDecimals);
}

Integer TnPriceField::GetMaxDigits() const { return MaxPriceDigits.load(std::memory_order_relaxed); }

TnSellPriceField::TnSellPriceField(TComponent* AOwner) : TnPriceField(AOwner) { SetDomainName(GetDefaultDomainName()); }

Integer TnSellPriceField::GetDecimals() { return MoneyDecimals(this, dmSellPrice, &TCurrencySettings::SellPriceDecimals); }

TnRawSellPriceField::TnRawSellPriceField(TComponent* AOwner) : TnSellPriceField(AOwner) {
  SetDomainName(GetDefaultDomainName());
  UseRounding = false;
}

TnCostPriceField::TnCostPriceField(TComponent* AOwner) : TnPriceField(AOwner) { SetDomainName(GetDefaultDomainName()); }

Integer TnCostPriceField::GetDecimals() { return MoneyDecimals(this, dmCostPrice, &TCurrencySettings::CostPriceDecimals); }

TnRawCostPriceField::TnRawCostPriceField(TComponent* AOwner) : TnCostPriceField(AOwner) {
  SetDomainName(GetDefaultDomainName());
  UseRounding = false;
}

TnRateField::TnRateField(TComponent* AOwner) : TnCurrencyField(AOwner) { SetDomainName(GetDefaultDomainName()); }
Integer TnRateField::GetDecimals() { return Setting(dmRate); }

// ---- percentages ----

TnPercentageField::TnPercentageField(TComponent* AOwner) : TnFixedField(AOwner) { CanBeTotalled = false; }

String TnPercentageField::FormatValue(double Value, bool DisplayText) {
  String text = TnFixedField::FormatValue(Value, DisplayText);
  if (!text.empty()) text += u"%";
  return text;
}

double TnPercentageField::RoundTotalValue(double Value, bool) { return TnFixedField::RoundTotalValue(Value, true); }

TnSettingPercentageField::TnSettingPercentageField(TComponent* AOwner, TDomain Setting, const char16_t* Domain)
    : TnPercentageField(AOwner), FSetting(Setting), FDefaultDomain(Domain) {
  if (FDefaultDomain) SetDomainName(FDefaultDomain);
}

Integer TnSettingPercentageField::GetDecimals() { return Setting(FSetting); }

void TnSettingPercentageField::ApplyDomain() {
  if (FDefaultDomain) CheckDomain(FDefaultDomain);
  else TnPercentageField::ApplyDomain();
}

bool TnSettingPercentageField::IsDomainNameStored() {
  const bool base = TnPercentageField::IsDomainNameStored();
  return FDefaultDomain ? base && !SameText(GetDomainName(), FDefaultDomain) : base;
}

void TnDiscountField::SetAsFloatV(double Value) {
  if (MinMaxCheck == mmNone && FloatGreater(Value, 100, GetDecimals()))
    throw FieldException(u"Field '%s' must be less than or equal to %g%%", {GetFieldName(), 100.0}, this);
  TnSettingPercentageField::SetAsFloatV(Value);
}

Integer TnDurationField::GetDecimals() { return Setting(dmDuration); }

// ---- percent, ratio and decimal ----

template <class TBase>
TnNumberedDomainField<TBase>::TnNumberedDomainField(TComponent* AOwner, const char16_t* Plain, Integer MaxNumber,
                                                    const char16_t* Suffix)
    : TBase(AOwner), FPlain(Plain), FMaxNumber(MaxNumber), FSuffix(Suffix) {
  this->SetDomainName(Plain);
}

template <class TBase>
Integer TnNumberedDomainField<TBase>::DomainNumber() const {
  const String name = this->GetDomainName();
  const String plain(FPlain);
  if (SameText(name, plain)) return 0;
  for (Integer n = 1; n <= FMaxNumber; ++n)
    if (SameText(name, plain + u" " + IntToStr(n))) return n;
  return -1;
}

template <class TBase>
void TnNumberedDomainField<TBase>::SetDisplayDecimals(Cardinal Value) {
  if (DomainNumber() > 0) return;
  FDisplayDecimals = Value;
  this->PropertyChanged(false);
}

template <class TBase>
void TnNumberedDomainField<TBase>::ApplyDomain() {
  const Integer n = DomainNumber();
  if (n < 0)
    throw EDomainException(u"%s Invalid Domain \"%s\" for %s",
                           {this->GetQualifiedName(), this->GetDomainName(), String(this->ClassName())});
  if (n > 0) FDisplayDecimals = static_cast<Cardinal>(n);
  this->LoadDomainDisplayWidth();
}

template <class TBase>
bool TnNumberedDomainField<TBase>::IsDomainNameStored() {
  return !SameText(this->GetDomainName(), FPlain);
}

template <class TBase>
String TnNumberedDomainField<TBase>::FormatValue(double Value, bool) {
  String text = this->GetDisplayFormat().empty()
                    ? FloatToStrF(Value, ffFixed, 15, static_cast<int>(FDisplayDecimals))
                    : FormatWithDisplayFormat(this->GetDisplayFormat(), Value);
  if (!text.empty()) text += FSuffix;
  return text;
}

template class TnNumberedDomainField<TnPercentageField>;
template class TnNumberedDomainField<TnFixedField>;

TnPercentField::TnPercentField(TComponent* AOwner)
    : TnNumberedDomainField<TnPercentageField>(AOwner, u"Percent", 2, u"%") {}

TnRatioField::TnRatioField(TComponent* AOwner) : TnNumberedDomainField<TnFixedField>(AOwner, u"Ratio", 2, u"") {}

TnDecimalField::TnDecimalField(TComponent* AOwner)
    : TnNumberedDomainField<TnFixedField>(AOwner, u"Decimal", 6, u"") {}

}  // namespace ledgora
