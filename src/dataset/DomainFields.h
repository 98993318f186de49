// The business domain fields: numeric fields that take their decimals and digit limits from
// the company's domain settings (read afresh on every use, never cached), code and text
// fields with their domain rules, the calculated, interval, period, IRD number and tracking
// fields, and the registry of domain names, synonyms and number-domain helpers.
//
// Services of later subsystems are reached through DomainFieldHooks(): each hook is nil until
// its owner installs it at start or when a company opens, and every rule that uses one tests
// it first and falls back to the plain field behaviour.
//
// Files: DomainFields_Numeric.cpp (amounts, prices, quantities, rates, percentages),
// DomainFields_Codes.cpp (enumeration, code, country, unit, tax-name, e-mail, phone and label
// fields), DomainFields_Special.cpp (virtual float, interval, period, IRD number, tracking),
// DomainFields.cpp (hooks, registration, synonyms, number-domain helpers).
#pragma once

#include <functional>

#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {

// ---- services of later subsystems ----

// The foreign-exchange service as the fields use it.
class IExchangeRate {
 public:
  virtual ~IExchangeRate() = default;
  virtual bool FXEnabled(const String& Module) = 0;
  // Raises for a rate the currency does not allow; the change is then aborted.
  virtual void ValidateExchangeRate(double aEnteredRate, TField* aExchangeRateField, const String& aCurrencyCode,
                                    bool aIsCalculated) = 0;
};

// The units-of-measure service: whether units are in use and the company's unit mode
// ("N", "A", "P", ...).
class IUOMStatus {
 public:
  virtual ~IUOMStatus() = default;
  virtual bool UOMActive() = 0;
  virtual String UOMStatus() = 0;
};

// Per product: true when the product has no unit of measure besides its base unit.
class IICUOMInfo {
 public:
  virtual ~IICUOMInfo() = default;
  virtual bool HasBaseUOMOnly(const String& ProductCode) = 0;
};

struct TDomainFieldHooks {
  std::function<IExchangeRate*()> ExchangeRateServiceHook;
  std::function<Integer(const String& UOMCode)> UnitDecimalsHook;
  std::function<IUOMStatus*()> UnitStatusServiceHook;
  std::function<IICUOMInfo*()> ProductUnitServiceHook;
  std::function<String(const String& CountryCode)> CountryNameHook;  // empty: unknown code
  std::function<String(const String& CountryName)> CountryCodeHook;  // empty: unknown name
  std::function<String(const String& PhoneNo)> PhoneNoTransformHook;
  std::function<String(const String& RegimeCode)> TaxNoNameHook;
  std::function<String(const String& RegimeCode)> BusinessNoNameHook;
  std::function<String(Integer PeriodID, bool BlankForNone)> PeriodNameHook;
  std::function<Integer(TDateTime Date)> PeriodForDateHook;  // 0: no period holds the date
  std::function<Integer(bool SkipAdjustment)> FirstPeriodHook;
  std::function<Integer(bool SkipAdjustment)> LastPeriodHook;
  std::function<String()> PeriodInferenceHook;  // "N", "D" or "F"
  // Extra characters of lot and serial numbers for a tracking domain; "*" turns the strict
  // check off. Raises for a domain that is no tracking domain.
  std::function<String(const String& DomainName)> TrackingValidCharsHook;
  // Whether a company module ("IC" for inventory) is available; nil: not available.
  std::function<bool(const String& Module)> ModuleAvailableHook;
};

// The installed hooks (start-up and company opening fill them; tests set and reset them).
TDomainFieldHooks& DomainFieldHooks();

// What a table dataset tells the fields about its file; the table layer implements it.
class ITableFileInfo {
 public:
  virtual ~ITableFileInfo() = default;
  virtual String GetTableFileName() const = 0;
};

// Declares the class-name pair every registered field class carries.
#define LEDGORA_FIELD_CLASS(Class)                                       \
  static const char16_t* ClassNameStatic() { return u## #Class; }        \
  const char16_t* ClassName() const override { return ClassNameStatic(); }

// ======================= numeric domain fields =======================

// A fixed field bound to one domain: the class's default domain at creation, and only that
// domain accepted.
class TnFixedDomainField : public TnFixedField {
 public:
  explicit TnFixedDomainField(TComponent* AOwner) : TnFixedField(AOwner) {}
  virtual String GetDefaultDomainName() const = 0;
  void ApplyDomain() override;
  bool IsDomainNameStored() override;
};

class TnQuantityField : public TnFixedDomainField {
 public:
  explicit TnQuantityField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnQuantityField)
  String GetDefaultDomainName() const override { return u"Quantity"; }
  Integer GetDecimals() override;
  Integer GetMaxDigits() const override;
  bool GetAvoidNullsInChangeEvents() const override { return true; }
};

// A quantity that stores its own display decimals for budgets (its formatting still follows
// the quantity decimals).
class TnBudgetQuantityField : public TnQuantityField {
 public:
  explicit TnBudgetQuantityField(TComponent* AOwner) : TnQuantityField(AOwner) {}
  LEDGORA_FIELD_CLASS(TnBudgetQuantityField)
  Cardinal GetDisplayDecimals() const { return FDisplayDecimals; }
  void SetDisplayDecimals(Cardinal Value);

 private:
  Cardinal FDisplayDecimals = 0;
};

class TnWeightField : public TnFixedDomainField {
 public:
  explicit TnWeightField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnWeightField)
  String GetDefaultDomainName() const override { return u"Weight"; }
  Integer GetDecimals() override;
};

class TnVolumeField : public TnFixedDomainField {
 public:
  explicit TnVolumeField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnVolumeField)
  String GetDefaultDomainName() const override { return u"Volume"; }
  Integer GetDecimals() override;
};

// An exchange rate: not rounded, zero counts as null, read-only where the module does not
// use foreign currency, and validated by the exchange service against its currency.
class TnExchangeRateField : public TnFixedDomainField {
 public:
  explicit TnExchangeRateField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnExchangeRateField)
  String GetDefaultDomainName() const override { return u"Exchange Rate"; }
  Integer GetDecimals() override;
  String GetControlClassName() const override { return u"TnDBFXRateEdit"; }
  bool ForceReadOnly() override;
  void Loaded() override;
  TnStringField* GetCurrCodeField() const;
  void SetCurrCodeField(TnStringField* Value);
  String FXModule;

 protected:
  void DoBeforeChange(Variant& NewValue) override;
};

// Fields whose decimals follow a unit of measure named by a related code field.
class TnUOMField : public TnFixedDomainField {
 public:
  explicit TnUOMField(TComponent* AOwner) : TnFixedDomainField(AOwner) {}
  Integer GetDecimals() override;
  TnStringField* GetUOMCodeField() const;
  void SetUOMCodeField(TnStringField* Value);
  const String& GetUOMCodeFieldName() const { return FUOMCodeFieldName; }
  void SetUOMCodeFieldName(const String& Value) { FUOMCodeFieldName = Value; }
  // Units are read afresh on every GetDecimals; nothing to refresh.
  void RefreshUomSettings() {}

 private:
  String FUOMCodeFieldName;
};

class TnUOMMultiplierField : public TnUOMField {
 public:
  explicit TnUOMMultiplierField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnUOMMultiplierField)
  String GetDefaultDomainName() const override { return u"Quantity Multiplier"; }
  Integer GetDecimals() override;
};

class TnUOMQuantityField : public TnUOMField {
 public:
  explicit TnUOMQuantityField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnUOMQuantityField)
  String GetDefaultDomainName() const override { return u"UOM Quantity"; }
  Integer GetMaxDigits() const override;
  bool GetAvoidNullsInChangeEvents() const override { return true; }
};

// Money fields accept their default domain and its "FX " twin.
class TnMoneyDomainField : public TnCurrencyField {
 public:
  explicit TnMoneyDomainField(TComponent* AOwner) : TnCurrencyField(AOwner) {}
  void ApplyDomain() override;
  bool GetAvoidNullsInChangeEvents() const override { return true; }
};

class TnAmountField : public TnMoneyDomainField {
 public:
  explicit TnAmountField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnAmountField)
  String GetDefaultDomainName() const override { return u"Amount"; }
  // 6 while keys are edited; else the currency's amount decimals, or the Amount setting.
  Integer GetDecimals() override;
  Integer GetMaxDigits() const override;
};

class TnBudgetAmountField : public TnAmountField {
 public:
  explicit TnBudgetAmountField(TComponent* AOwner) : TnAmountField(AOwner) {}
  LEDGORA_FIELD_CLASS(TnBudgetAmountField)
  // The currency's settings shown with DisplayDecimals places (values still round at the
  // amount decimals).
  void GetCurrencySettings(TCurrencySettings& Settings) override;
  Cardinal GetDisplayDecimals() const { return FDisplayDecimals; }
  void SetDisplayDecimals(Cardinal Value);

 private:
  Cardinal FDisplayDecimals = 0;
};

class TnPriceField : public TnMoneyDomainField {
 public:
  explicit TnPriceField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnPriceField)
  String GetDefaultDomainName() const override { return u"Price"; }
  Integer GetDecimals() override;
  Integer GetMaxDigits() const override;
};

class TnSellPriceField : public TnPriceField {
 public:
  explicit TnSellPriceField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnSellPriceField)
  String GetDefaultDomainName() const override { return u"Sell Price"; }
  Integer GetDecimals() override;
};

class TnRawSellPriceField : public TnSellPriceField {
 public:
  explicit TnRawSellPriceField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnRawSellPriceField)
  String GetDefaultDomainName() const override { return u"Raw Sell Price"; }
};

class TnCostPriceField : public TnPriceField {
 public:
  explicit TnCostPriceField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnCostPriceField)
  String GetDefaultDomainName() const override { return u"Cost Price"; }
  Integer GetDecimals() override;
};

class TnRawCostPriceField : public TnCostPriceField {
 public:
  explicit TnRawCostPriceField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnRawCostPriceField)
  String GetDefaultDomainName() const override { return u"Raw Cost Price"; }
};

class TnRateField : public TnCurrencyField {
 public:
  explicit TnRateField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnRateField)
  String GetDefaultDomainName() const override { return u"Rate"; }
  Integer GetDecimals() override;
  void ApplyDomain() override { CheckDomain(u"Rate"); }
};

// Percentages: shown with "%", never totalled, totals divided by 100; two decimals unless a
// class takes its own from a domain setting.
class TnPercentageField : public TnFixedField {
 public:
  explicit TnPercentageField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnPercentageField)
  Integer GetDecimals() override { return 2; }
  String FormatValue(double Value, bool DisplayText) override;
  double RoundTotalValue(double Value, bool DivideByHundred) override;
};

// A percentage whose decimals come from a domain setting and that may own a domain.
class TnSettingPercentageField : public TnPercentageField {
 public:
  TnSettingPercentageField(TComponent* AOwner, TDomain Setting, const char16_t* Domain);
  Integer GetDecimals() override;
  void ApplyDomain() override;
  bool IsDomainNameStored() override;

 private:
  TDomain FSetting;
  const char16_t* FDefaultDomain;  // null: any domain accepted
};

#define LEDGORA_SETTING_PERCENTAGE(Class, Setting, Domain)                              \
  class Class : public TnSettingPercentageField {                                      \
   public:                                                                            \
    explicit Class(TComponent* AOwner) : TnSettingPercentageField(AOwner, Setting, Domain) {} \
    LEDGORA_FIELD_CLASS(Class)                                                         \
  };
LEDGORA_SETTING_PERCENTAGE(TnDutyRateField, dmDutyRate, u"Duty Rate")
LEDGORA_SETTING_PERCENTAGE(TnTaxRateField, dmTaxRate, u"Tax Rate")
LEDGORA_SETTING_PERCENTAGE(TnInterestRateField, dmInterestRate, u"Interest Rate")
LEDGORA_SETTING_PERCENTAGE(TnDepreciationRateField, dmDepnRate, nullptr)
LEDGORA_SETTING_PERCENTAGE(TnMarkupField, dmMarkup, nullptr)
#undef LEDGORA_SETTING_PERCENTAGE

// A discount above 100 percent is refused while no limits of its own are set.
class TnDiscountField : public TnSettingPercentageField {
 public:
  explicit TnDiscountField(TComponent* AOwner) : TnSettingPercentageField(AOwner, dmDiscount, nullptr) {}
  LEDGORA_FIELD_CLASS(TnDiscountField)

 protected:
  void SetAsFloatV(double Value) override;
};

// Percent, ratio and decimal fields: a plain domain keeps the display decimals, a numbered
// domain ("Percent 2", "Decimal 6") fixes them; stored values still round at GetDecimals.
template <class TBase>
class TnNumberedDomainField : public TBase {
 public:
  TnNumberedDomainField(TComponent* AOwner, const char16_t* Plain, Integer MaxNumber, const char16_t* Suffix);
  Cardinal GetDisplayDecimals() const { return FDisplayDecimals; }
  // Ignored while the domain fixes the decimals.
  void SetDisplayDecimals(Cardinal Value);
  bool IsDisplayDecimalsStored() const { return FDisplayDecimals != 0 && DomainNumber() == 0; }
  void ApplyDomain() override;
  bool IsDomainNameStored() override;
  String FormatValue(double Value, bool DisplayText) override;

 protected:
  // The number of a numbered domain, 0 for the plain one, -1 for any other name.
  Integer DomainNumber() const;

  Cardinal FDisplayDecimals = 0;
  const char16_t* FPlain;
  Integer FMaxNumber;
  const char16_t* FSuffix;
};

class TnPercentField : public TnNumberedDomainField<TnPercentageField> {
 public:
  explicit TnPercentField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnPercentField)
};

class TnRatioField : public TnNumberedDomainField<TnFixedField> {
 public:
  explicit TnRatioField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnRatioField)
  Integer GetDecimals() override { return 2; }
};

class TnDecimalField : public TnNumberedDomainField<TnFixedField> {
 public:
  explicit TnDecimalField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnDecimalField)
};

class TnDurationField : public TnFixedField {
 public:
  explicit TnDurationField(TComponent* AOwner) : TnFixedField(AOwner) {}
  LEDGORA_FIELD_CLASS(TnDurationField)
  Integer GetDecimals() override;
};

// ======================= code and text domain fields =======================

// A one-letter enumeration code shown and entered as its description. The enumeration type
// is the domain name.
class TnEnumField : public TnStringField {
 public:
  explicit TnEnumField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnEnumField)
  String GetEnumType() const { return GetDomainName(); }
  void SetEnumType(const String& Value) { SetDomainName(Value); }
  void ApplyDomain() override;
  String GetControlClassName() const override { return u"TnDBEnumLookup"; }
  void GetMaskedDisplayText(String& Text, String& Mask) override;
  using TnStringField::GetMaskedDisplayText;
  String GetDisplayTextByValue(const Variant& aValue);
  String GetDesc(const String& aValue);
  // A one-letter argument compares with the code, anything else with the description.
  bool Equals(const String& aValueOrDesc);

 protected:
  void CheckTypeSize(Integer Value) override;
  Integer GetDefaultWidth() const override;
  String GetTextV(bool DisplayText) override;
  void SetAsStringV(const String& Value) override;
  void SetVarValue(const Variant& Value) override;

 private:
  String TypeForText() const;
};

// Codes into other tables: upper case, width from the domain.
class TnCodeField : public TnUpperField {
 public:
  using TnUpperField::TnUpperField;
  LEDGORA_FIELD_CLASS(TnCodeField)

 protected:
  Integer GetDefaultWidth() const override;
};

class TnCodeLowerField : public TnLowerField {
 public:
  using TnLowerField::TnLowerField;
  LEDGORA_FIELD_CLASS(TnCodeLowerField)

 protected:
  Integer GetDefaultWidth() const override;
};

// A general-ledger account code, normalised to the MMMM.SSS pattern.
class TnGLCodeField : public TnCodeField {
 public:
  explicit TnGLCodeField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnGLCodeField)
  void ApplyDomain() override;
  bool IsDomainNameStored() override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;

 protected:
  void SetAsStringV(const String& Value) override;
};

// A currency code: read-only where the module does not use foreign currency.
class TnFXCodeField : public TnCodeField {
 public:
  using TnCodeField::TnCodeField;
  LEDGORA_FIELD_CLASS(TnFXCodeField)
  bool ForceReadOnly() override;
  void Loaded() override;
  String FXModule;
};

// A country code that accepts a country name and may show the name.
class TnCountryCodeField : public TnCodeField {
 public:
  using TnCodeField::TnCodeField;
  LEDGORA_FIELD_CLASS(TnCountryCodeField)
  bool DisplayName = false;

 protected:
  String GetTextV(bool DisplayText) override;
  void DoBeforeChange(Variant& NewValue) override;
};

// A unit-of-measure code: read-only unless the company uses units, and, in product mode,
// only for products that have units besides their base unit.
class TnUOMCodeField : public TnCodeField {
 public:
  using TnCodeField::TnCodeField;
  LEDGORA_FIELD_CLASS(TnUOMCodeField)
  bool ForceReadOnly() override;
  void Loaded() override;
  TnStringField* GetProductCodeField() const;
  void SetProductCodeField(TnStringField* Value);

 private:
  bool ProductModeActive() const;
  void ProductRule(TField* Sender, bool& ReadOnly);
  void InstallProductRule();

  String FLastProductCode;
  bool FLastReadonly = false;
  bool FHasLastAnswer = false;
  TReadOnlyEvent FOldReadOnly;
};

// A tax or business number whose caption comes from the tax regime of a related field.
class TnTaxNameField : public TnStringField {
 public:
  using TnStringField::TnStringField;
  LEDGORA_FIELD_CLASS(TnTaxNameField)
  String GetDisplayName() const override;
  TnStringField* GetRegimeCodeField() const;
  void SetRegimeCodeField(TnStringField* Value);
  const String& GetRegimeCodeFieldName() const { return FRegimeCodeFieldName; }
  void SetRegimeCodeFieldName(const String& Value) { FRegimeCodeFieldName = Value; }

 private:
  String FRegimeCodeFieldName;
};

class TnEmailAddressField : public TnStringField {
 public:
  explicit TnEmailAddressField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnEmailAddressField)

 protected:
  void DoBeforeChange(Variant& NewValue) override;
};

// Phone numbers rewritten by the company's transformation rules.
class TnTransformableNumberField : public TnStringField {
 public:
  using TnStringField::TnStringField;
  LEDGORA_FIELD_CLASS(TnTransformableNumberField)

 protected:
  void DoBeforeChange(Variant& NewValue) override;
};

#define LEDGORA_PHONE_FIELD(Class, Domain)                                         \
  class Class : public TnTransformableNumberField {                                \
   public:                                                                        \
    explicit Class(TComponent* AOwner) : TnTransformableNumberField(AOwner) { SetDomainName(Domain); } \
    LEDGORA_FIELD_CLASS(Class)                                                     \
  };
LEDGORA_PHONE_FIELD(TnPhoneNumberField, u"Phone Number")
LEDGORA_PHONE_FIELD(TnAccountPhoneNumberField, u"Account Phone Number")
LEDGORA_PHONE_FIELD(TnAccountPhoneNumber2Field, u"Account Phone Number 2")
LEDGORA_PHONE_FIELD(TnAccountPhoneNumber3Field, u"Account Phone Number 3")
LEDGORA_PHONE_FIELD(TnContactPhoneNumberField, u"Contact Phone Number")
LEDGORA_PHONE_FIELD(TnContactPhoneNumber2Field, u"Contact Phone Number 2")
LEDGORA_PHONE_FIELD(TnContactPhoneNumber3Field, u"Contact Phone Number 3")
LEDGORA_PHONE_FIELD(TnEmergencyPhoneNumberField, u"Emergency Phone Number")
LEDGORA_PHONE_FIELD(TnEmergencyPhoneNumber2Field, u"Emergency Phone Number 2")
#undef LEDGORA_PHONE_FIELD

// A calculated pseudo-field whose value is its own caption; it takes no room in the record.
class TnLabelField : public TnStringField {
 public:
  explicit TnLabelField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnLabelField)
  Integer DataSizeOf() const override { return 0; }
  void ApplyDomain() override {}
  bool IsDomainNameStored() override { return false; }
  bool IsSizeStored() override { return false; }

 protected:
  String GetAsStringV() override { return GetDisplayLabel(); }
  void SetAsStringV(const String& Value) override { SetDisplayLabel(Value); }
  Variant GetAsVariantV() override { return Variant(GetDisplayLabel()); }
  bool GetIsNullV() override { return false; }
  String GetTextV(bool) override { return GetDisplayLabel(); }
};

// ======================= calculated, period, identifier and tracking fields =======================

// A calculated field that shows another float field's value (its data field); chains are
// allowed. Without a data field the parenthesised defaults of each operation apply.
class TnVirtualFloatField : public TnFloatField {
 public:
  explicit TnVirtualFloatField(TComponent* AOwner);
  ~TnVirtualFloatField() override;
  LEDGORA_FIELD_CLASS(TnVirtualFloatField)
  TnFloatField* GetDataField() const { return FDataField; }
  void SetDataField(TnFloatField* Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  String GetDomainName() const override;
  void SetDomainName(const String&) override {}
  bool IsDomainNameStored() override { return false; }
  Integer GetDomainDisplayWidth() const override;
  Integer GetDecimals() override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String FormatValue(double Value, bool DisplayText) override;
  void Clear() override;
  void UpdateFromDataField() override;
  void GetMaskedDisplayText(String& Text, String& Mask) override;
  using TnFloatField::GetMaskedDisplayText;
  // The first field along the DataField chain that is no virtual float field (or null).
  static TnFloatField* GetEndOfChainDataField(TnFloatField* aField);
  TnCurrencyField* GetCurrencyFieldIfAssigned() const;

 protected:
  bool GetCanModifyV() override;
  TnFloatField* FDataField = nullptr;
};

// Splits a signed value into a debit column (values >= 0) and a credit column (the negated
// values < 0); zero shows blank.
class TnDebitCreditField : public TnVirtualFloatField {
 public:
  explicit TnDebitCreditField(TComponent* AOwner);
  void Loaded() override;
  void GetMaskedDisplayText(String& Text, String& Mask) override;
  using TnVirtualFloatField::GetMaskedDisplayText;
};

class TnDebitField : public TnDebitCreditField {
 public:
  using TnDebitCreditField::TnDebitCreditField;
  LEDGORA_FIELD_CLASS(TnDebitField)
  void UpdateFromDataField() override;
};

class TnCreditField : public TnDebitCreditField {
 public:
  using TnDebitCreditField::TnDebitCreditField;
  LEDGORA_FIELD_CLASS(TnCreditField)
  void UpdateFromDataField() override;
};

// A time span; -2147483648.0 stored means no interval (null).
class TnIntervalField : public TnFloatField {
 public:
  explicit TnIntervalField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnIntervalField)
  String GetControlClassName() const override { return u"TnDBIntervalEdit"; }
  bool GetValue(double& Value) override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  bool IsDomainNameStored() override;

 protected:
  Integer GetDefaultWidth() const override { return 10; }
  String GetTextV(bool DisplayText) override;
  void SetAsFloatV(double Value) override;
};

// An accounting period id (year * 100 + period) with an allowed range and inference from a
// date by the company's inference level.
class TnPeriodIDField : public TnSmallintField {
 public:
  explicit TnPeriodIDField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnPeriodIDField)
  bool GetAvoidNullsInChangeEvents() const override { return true; }
  bool DisplayNames = false;
  // Stores both limits; a form-level range stays form-level.
  void SetRange(Integer aMinPeriodID, Integer aMaxPeriodID, bool aIsFormLevel);
  // The period of Date, when inference is allowed; "%s is outside the available period
  // range" naming DateField when the period is outside the range.
  void SetAsDate(TField* DateField, TDateTime Date);
  Integer GetMinPeriodID() const { return FMinPeriodID; }
  Integer GetMaxPeriodID() const { return FMaxPeriodID; }

 protected:
  String GetTextV(bool DisplayText) override;

 private:
  bool FIsFormLevel = false;
  String FInferenceLevel;
  Integer FMinPeriodID = -1;
  Integer FMaxPeriodID = -1;
};

// A New Zealand IRD number: check digit on entry, shown as 12-345-678.
class TnIRDNumberField : public TnIntegerField {
 public:
  explicit TnIRDNumberField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnIRDNumberField)
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;

 protected:
  String GetTextV(bool DisplayText) override;
  void SetAsIntegerV(Integer Value) override;
};

// Lot and serial numbers whose allowed characters come from the inventory settings.
class TnTrackingField : public TnStringField {
 public:
  using TnStringField::TnStringField;
  LEDGORA_FIELD_CLASS(TnTrackingField)
  void SetDomainName(const String& Value) override;
  virtual bool GetTrackingStrict();
  void SetTrackingStrict(bool Value);
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  bool FilterChar(WideChar& Ch) override;
  bool IsValidValue(const String& Value) override;

 protected:
  void InitialiseCharValidation() override { FValidationInitialised = true; }
  TFieldChars FTrackingChars;  // the strict set; empty: any character
};

class TnICSerialNoField : public TnTrackingField {
 public:
  explicit TnICSerialNoField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnICSerialNoField)
};

class TnSerialAffixField : public TnTrackingField {
 public:
  explicit TnSerialAffixField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnSerialAffixField)
};

class TnLotNoField : public TnTrackingField {
 public:
  explicit TnLotNoField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnLotNoField)
  bool ForceReadOnly() override;
};

class TnSerialNoField : public TnTrackingField {
 public:
  explicit TnSerialNoField(TComponent* AOwner);
  LEDGORA_FIELD_CLASS(TnSerialNoField)
  bool GetTrackingStrict() override;
  TnStringField* SerialTrackedField = nullptr;
};

// ======================= registry, synonyms and helpers =======================

// Registers the domain names with their field classes, then the synonyms. Called once at
// start, after the dataset unit's own start.
void RegisterDomainFields();
// Adds Key -> Value; a key already present raises "Duplicate key".
void RegisterDomainSynonym(const String& Key, const String& Value);
bool AreDomainSynonyms(StringView A, StringView B);
bool IsEnumSynonym(StringView A, StringView B);
// Empties the synonym table (program end and tests).
void ClearDomainSynonyms();
String CombineNumberDomains(const String& A, const String& B);
bool IsCurrencyDomain(StringView A);
bool IsAutoTotalDomain(StringView A);
bool CanAutoTotal(TnNumericField* Field);
// Whether a company module is available ("IC"), through ModuleAvailableHook.
bool ModuleAvailable(const String& Module);
// True when the exchange service is loaded and the module does not use foreign currency.
bool ForeignCurrencyDisabled(const String& Module);

}  // namespace ledgora
