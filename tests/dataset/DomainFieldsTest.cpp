#include "DomainFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ErrorText.h"
#include "LVDataset.h"
#include "RowDataSet.h"
#include "uDomains.h"
#include "uException.h"
#include "uMathUtils.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {
namespace {

using test::ErrorText;
using test::TRowDataSet;

// A dictionary that knows no domain: its presence makes fields apply their domain rules.
// A dictionary of a few text domains; its presence makes fields apply their domain rules.
class TTextDomains : public IDomainDictionary {
 public:
  Integer IndexOf(StringView Name) const override {
    for (size_t i = 0; i < std::size(kDomains); ++i)
      if (SameText(kDomains[i].first, Name)) return static_cast<Integer>(i);
    return -1;
  }
  Integer FieldType(Integer) const override { return zvStringType; }
  Integer Size(Integer Index) const override { return kDomains[static_cast<size_t>(Index)].second; }
  Integer DisplayWidth(Integer Index) const override { return Size(Index); }

 private:
  static constexpr std::pair<const char16_t*, Integer> kDomains[] = {
      {u"GL Account Code", 8}, {u"GL Code", 8}, {u"Email Address", 120}, {u"Contact Phone Number", 30}};
};

struct DomainFixture : ::testing::Test {
  TTextDomains dictionary;
  TRowDataSet ds;
  void SetUp() override {
    ResetDomainSettings();
    DatasetServices().DomainDictionary = &dictionary;
  }
  void TearDown() override {
    if (ds.GetActive()) ds.Close();
    DatasetServices().DomainDictionary = nullptr;
    DomainFieldHooks() = TDomainFieldHooks();
    ClearCurrencyHooks();
    ResetDomainSettings();
  }
  void Edit() {
    ds.Open();
    ds.Append();
  }
};

// ---- numeric domains ----

struct SettingCase {
  const char* name;
  std::function<TnFloatField*(TRowDataSet&)> make;
  TDomain setting;      // the domain setting the decimals follow
  std::atomic<Integer>* maxDigits;  // the digit limit the field follows, or null
};

TEST_F(DomainFixture, DecimalsAndDigitLimitsFollowTheSettingsOnEveryUse) {
  const SettingCase cases[] = {
      {"quantity", [](TRowDataSet& d) { return d.Add<TnQuantityField>(u"F"); }, dmQuantity, &MaxQuantityDigits},
      {"budget quantity", [](TRowDataSet& d) { return d.Add<TnBudgetQuantityField>(u"F"); }, dmQuantity,
       &MaxQuantityDigits},
      {"weight", [](TRowDataSet& d) { return d.Add<TnWeightField>(u"F"); }, dmWeight, nullptr},
      {"volume", [](TRowDataSet& d) { return d.Add<TnVolumeField>(u"F"); }, dmVolume, nullptr},
      {"exchange rate", [](TRowDataSet& d) { return d.Add<TnExchangeRateField>(u"F"); }, dmExchangeRate, nullptr},
      {"unit multiplier", [](TRowDataSet& d) { return d.Add<TnUOMMultiplierField>(u"F"); }, dmQuantityMultiplier,
       nullptr},
      {"unit quantity", [](TRowDataSet& d) { return d.Add<TnUOMQuantityField>(u"F"); }, dmQuantity,
       &MaxQuantityDigits},
      {"amount", [](TRowDataSet& d) { return d.Add<TnAmountField>(u"F"); }, dmAmount, &MaxAmountDigits},
      {"sell price", [](TRowDataSet& d) { return d.Add<TnSellPriceField>(u"F"); }, dmSellPrice, &MaxPriceDigits},
      {"cost price", [](TRowDataSet& d) { return d.Add<TnCostPriceField>(u"F"); }, dmCostPrice, &MaxPriceDigits},
      {"raw cost price", [](TRowDataSet& d) { return d.Add<TnRawCostPriceField>(u"F"); }, dmCostPrice,
       &MaxPriceDigits},
      {"rate", [](TRowDataSet& d) { return d.Add<TnRateField>(u"F"); }, dmRate, nullptr},
      {"duty rate", [](TRowDataSet& d) { return d.Add<TnDutyRateField>(u"F"); }, dmDutyRate, nullptr},
      {"tax rate", [](TRowDataSet& d) { return d.Add<TnTaxRateField>(u"F"); }, dmTaxRate, nullptr},
      {"interest rate", [](TRowDataSet& d) { return d.Add<TnInterestRateField>(u"F"); }, dmInterestRate, nullptr},
      {"depreciation rate", [](TRowDataSet& d) { return d.Add<TnDepreciationRateField>(u"F"); }, dmDepnRate,
       nullptr},
      {"discount", [](TRowDataSet& d) { return d.Add<TnDiscountField>(u"F"); }, dmDiscount, nullptr},
      {"markup", [](TRowDataSet& d) { return d.Add<TnMarkupField>(u"F"); }, dmMarkup, nullptr},
      {"duration", [](TRowDataSet& d) { return d.Add<TnDurationField>(u"F"); }, dmDuration, nullptr},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDomainSettings();
    TRowDataSet d;
    TnFloatField* f = c.make(d);
    d.Open();
    d.Append();
    for (Integer decimals : {1, 3, 0}) {
      DomainDecimals[c.setting] = decimals;
      EXPECT_EQ(f->GetDecimals(), decimals);
      if (f->UseRounding) {
        f->SetAsFloat(2.46875);
        EXPECT_DOUBLE_EQ(f->GetAsFloat(), RoundToDecimals(2.46875, decimals));
      }
    }
    if (c.maxDigits) {
      for (Integer digits : {5, 12}) {
        *c.maxDigits = digits;
        EXPECT_EQ(f->GetMaxDigits(), digits);
      }
    } else {
      EXPECT_EQ(f->GetMaxDigits(), 0);
    }
    d.Cancel();
  }
}

TEST_F(DomainFixture, RawPricesAndExchangeRatesAreNotRounded) {
  auto* raw = ds.Add<TnRawSellPriceField>(u"Raw");
  auto* rate = ds.Add<TnExchangeRateField>(u"Rate");
  auto* price = ds.Add<TnSellPriceField>(u"Price");
  Edit();
  for (TnFloatField* f : std::initializer_list<TnFloatField*>{raw, rate}) {
    f->SetAsFloat(1.23456789);
    EXPECT_DOUBLE_EQ(f->GetAsFloat(), 1.23456789);
  }
  price->SetAsFloat(1.23456789);
  EXPECT_DOUBLE_EQ(price->GetAsFloat(), 1.23);
  rate->SetAsFloat(0);
  EXPECT_TRUE(rate->GetIsNull());  // no exchange rate is a rate of zero
  ds.Cancel();
}

TEST_F(DomainFixture, AmountsTakeSixPlacesWhileKeysAreEdited) {
  auto* amount = ds.Add<TnAmountField>(u"Amount");
  ds.Open();
  EXPECT_EQ(amount->GetDecimals(), 2);
  const TDataSetState saved = ds.SetTempState(dsSetKey);
  EXPECT_EQ(amount->GetDecimals(), 6);
  ds.RestoreState(saved);
}

TEST_F(DomainFixture, PricesTakeTheLargerOfCostAndSellDecimals) {
  auto* price = ds.Add<TnPriceField>(u"Price");
  DomainDecimals[dmCostPrice] = 4;
  DomainDecimals[dmSellPrice] = 2;
  EXPECT_EQ(price->GetDecimals(), 4);
  TCurrencyHooks hooks;
  hooks.CurrencySettingsHook = [](TCurrencySettings& s, const String&, Integer, TComponent*) {
    s.CostPriceDecimals = 1;
    s.SellPriceDecimals = 3;
  };
  InstallCurrencyHooks(hooks);
  EXPECT_EQ(price->GetDecimals(), 3);
}

TEST_F(DomainFixture, FixedDomainsRefuseOtherNames) {
  struct Case {
    const char* name;
    std::function<TnField*(TRowDataSet&)> make;
    const char16_t* accepted;
    const char16_t* refused;
  };
  const Case cases[] = {
      {"quantity", [](TRowDataSet& d) { return d.Add<TnQuantityField>(u"F"); }, u"quantity", u"Weight"},
      {"amount", [](TRowDataSet& d) { return d.Add<TnAmountField>(u"F"); }, u"FX Amount", u"Price"},
      {"cost price", [](TRowDataSet& d) { return d.Add<TnCostPriceField>(u"F"); }, u"FX Cost Price", u"Cost"},
      {"rate", [](TRowDataSet& d) { return d.Add<TnRateField>(u"F"); }, u"Rate", u"FX Rate"},
      {"tax rate", [](TRowDataSet& d) { return d.Add<TnTaxRateField>(u"F"); }, u"Tax Rate", u"Duty Rate"},
      {"percent", [](TRowDataSet& d) { return d.Add<TnPercentField>(u"F"); }, u"Percent 1", u"Percent 3"},
      {"ratio", [](TRowDataSet& d) { return d.Add<TnRatioField>(u"F"); }, u"Ratio 2", u"Ratio 3"},
      {"decimal", [](TRowDataSet& d) { return d.Add<TnDecimalField>(u"F"); }, u"Decimal 6", u"Decimal 7"},
      {"gl code", [](TRowDataSet& d) { return d.Add<TnGLCodeField>(u"F"); }, u"GL Code", u"Code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRowDataSet d;
    TnField* f = c.make(d);
    f->SetDomainName(c.accepted);
    EXPECT_THROW(f->SetDomainName(c.refused), EDomainException);
  }
  TnPercentField percent(nullptr);
  EXPECT_EQ(percent.GetDomainName(), u"Percent");
  const std::string message = ErrorText([&] { percent.SetDomainName(u"Percent 3"); });
  EXPECT_NE(message.find("Invalid Domain \"Percent 3\" for TnPercentField"), std::string::npos) << message;
}

TEST_F(DomainFixture, NumberedDomainsFixTheDisplayDecimals) {
  auto* percent = ds.Add<TnPercentField>(u"Pct");
  auto* decimal = ds.Add<TnDecimalField>(u"Dec");
  auto* ratio = ds.Add<TnRatioField>(u"Ratio");
  percent->SetDomainName(u"Percent 2");
  decimal->SetDomainName(u"Decimal 3");
  ratio->SetDomainName(u"Ratio 1");
  Edit();
  percent->SetAsFloat(12.5);
  EXPECT_EQ(percent->GetDisplayText(), u"12.50%");
  percent->SetDisplayDecimals(4);  // the domain fixes the places
  EXPECT_EQ(percent->GetDisplayText(), u"12.50%");
  percent->SetDomainName(u"Percent");  // the plain domain keeps them until set
  EXPECT_EQ(percent->GetDisplayText(), u"12.50%");
  percent->SetDisplayDecimals(1);
  EXPECT_EQ(percent->GetDisplayText(), u"12.5%");
  decimal->SetAsFloat(1.23456789);
  EXPECT_DOUBLE_EQ(decimal->GetAsFloat(), 1.23456789);
  EXPECT_EQ(decimal->GetDisplayText(), u"1.235");
  ratio->SetAsFloat(2.25);
  EXPECT_EQ(ratio->GetDisplayText(), u"2.3");
  EXPECT_FALSE(percent->IsDomainNameStored());
  EXPECT_TRUE(decimal->IsDomainNameStored());
  ds.Cancel();
}

TEST_F(DomainFixture, PercentagesShowPercentSignsAndTotalDividedByHundred) {
  auto* tax = ds.Add<TnTaxRateField>(u"Tax");
  Edit();
  tax->SetAsFloat(15);
  EXPECT_EQ(tax->GetDisplayText(), u"15.00%");
  EXPECT_FALSE(tax->CanBeTotalled);
  EXPECT_DOUBLE_EQ(tax->RoundTotalValue(1250, false), 12.5);
  ds.Cancel();
}

TEST_F(DomainFixture, DiscountsAboveOneHundredPercentAreRefused) {
  auto* discount = ds.Add<TnDiscountField>(u"Disc");
  DomainDecimals[dmDiscount] = 2;
  Edit();
  discount->SetAsFloat(100.004);  // equal to 100 at two places
  EXPECT_DOUBLE_EQ(discount->GetAsFloat(), 100);
  const std::string message = ErrorText([&] { discount->SetAsFloat(100.01); });
  EXPECT_EQ(message, "Field 'Disc' must be less than or equal to 100%");
  EXPECT_DOUBLE_EQ(discount->GetAsFloat(), 100);
  discount->MinMaxCheck = mmMaximum;  // the field's own limits take over
  discount->MaxValue = 150;
  discount->SetAsFloat(120);
  EXPECT_DOUBLE_EQ(discount->GetAsFloat(), 120);
  ds.Cancel();
}

TEST_F(DomainFixture, ExchangeRatesAskTheServiceOnlyForNewRatesWithACurrency) {
  struct TService : IExchangeRate {
    Integer Validations = 0;
    bool Enabled = true;
    bool FXEnabled(const String&) override { return Enabled; }
    void ValidateExchangeRate(double Rate, TField*, const String& Code, bool) override {
      ++Validations;
      if (Rate <= 0) throw Exception(u"Invalid rate for " + Code);
    }
  } service;
  DomainFieldHooks().ExchangeRateServiceHook = [&] { return static_cast<IExchangeRate*>(&service); };
  auto* code = ds.Add<TnStringField>(u"Currency", 3);
  auto* rate = ds.Add<TnExchangeRateField>(u"Rate");
  auto* lone = ds.Add<TnExchangeRateField>(u"Lone");
  rate->SetCurrCodeField(code);
  Edit();
  code->SetAsString(u"AUD");
  lone->ChangeValue(Variant(1.5));
  EXPECT_EQ(service.Validations, 0);
  rate->ChangeValue(Variant(0.9));
  EXPECT_EQ(service.Validations, 1);
  rate->ChangeValue(Variant(0.9));  // the current rate again
  EXPECT_EQ(service.Validations, 1);
  EXPECT_EQ(ErrorText([&] { rate->ChangeValue(Variant(-1.0)); }), "Invalid rate for AUD");
  EXPECT_DOUBLE_EQ(rate->GetAsFloat(), 0.9);
  EXPECT_FALSE(rate->ForceReadOnly());
  service.Enabled = false;
  EXPECT_TRUE(rate->ForceReadOnly());
  rate->BypassForceReadOnly = true;
  EXPECT_FALSE(rate->ForceReadOnly());
  ds.Cancel();
}

TEST_F(DomainFixture, UnitQuantitiesTakeTheirUnitsDecimals) {
  auto* unit = ds.Add<TnStringField>(u"Unit", 6);
  auto* qty = ds.Add<TnUOMQuantityField>(u"Qty");
  qty->SetUOMCodeField(unit);
  Edit();
  DomainDecimals[dmQuantity] = 1;
  EXPECT_EQ(qty->GetDecimals(), 1);  // no service: the quantity setting
  DomainFieldHooks().UnitDecimalsHook = [](const String& Code) { return Code == u"KG" ? 3 : 0; };
  unit->SetAsString(u"KG");
  EXPECT_EQ(qty->GetDecimals(), 3);
  unit->SetAsString(u"EA");
  EXPECT_EQ(qty->GetDecimals(), 0);
  ds.Cancel();
}

// ---- the registry ----

struct RegistryFixture : ::testing::Test {
  void SetUp() override {
    ClearDomainFieldClasses();
    ClearDomainSynonyms();
    RegisterDomainFields();
  }
  void TearDown() override {
    ClearDomainFieldClasses();
    ClearDomainSynonyms();
    DatasetServices().EnumFieldClass = nullptr;
  }
};

TEST_F(RegistryFixture, EveryDomainNameResolvesToItsClass) {
  const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"Amount", u"TnAmountField"},
      {u"Money", u"TnAmountField"},
      {u"Boolean", u"TnBooleanField"},
      {u"Discount", u"TnDiscountField"},
      {u"Markup", u"TnMarkupField"},
      {u"Price", u"TnPriceField"},
      {u"Cost Price", u"TnCostPriceField"},
      {u"Raw Cost Price", u"TnRawCostPriceField"},
      {u"Sell Price", u"TnSellPriceField"},
      {u"Raw Sell Price", u"TnRawSellPriceField"},
      {u"Quantity", u"TnQuantityField"},
      {u"Duration", u"TnDurationField"},
      {u"Rate", u"TnRateField"},
      {u"Pay Rate", u"TnRateField"},
      {u"Tax Rate", u"TnTaxRateField"},
      {u"Interest Rate", u"TnInterestRateField"},
      {u"Duty Rate", u"TnDutyRateField"},
      {u"Weight", u"TnWeightField"},
      {u"Volume", u"TnVolumeField"},
      {u"Enum Type", u"TnEnumField"},
      {u"Reference", u"TnReferenceField"},
      {u"Upper", u"TnUpperField"},
      {u"Code", u"TnCodeField"},
      {u"AR Customer Code", u"TnCodeField"},
      {u"GL Code", u"TnGLCodeField"},
      {u"GL Account Code", u"TnGLCodeField"},
      {u"Percent", u"TnPercentField"},
      {u"Percent 1", u"TnPercentField"},
      {u"Percent 2", u"TnPercentField"},
      {u"Decimal", u"TnDecimalField"},
      {u"Decimal 1", u"TnDecimalField"},
      {u"Decimal 2", u"TnDecimalField"},
      {u"Decimal 3", u"TnDecimalField"},
      {u"Decimal 4", u"TnDecimalField"},
      {u"Decimal 5", u"TnDecimalField"},
      {u"Decimal 6", u"TnDecimalField"},
      {u"Ratio", u"TnRatioField"},
      {u"Ratio 1", u"TnRatioField"},
      {u"Ratio 2", u"TnRatioField"},
      {u"Period ID", u"TnPeriodIDField"},
      {u"Depreciation Rate", u"TnDepreciationRateField"},
      {u"Exchange Rate", u"TnExchangeRateField"},
      {u"CO Currency Code", u"TnFXCodeField"},
      {u"CO FX Rate Type Code", u"TnFXCodeField"},
      {u"FX Amount", u"TnAmountField"},
      {u"FX Price", u"TnPriceField"},
      {u"FX Cost Price", u"TnCostPriceField"},
      {u"FX Raw Cost Price", u"TnRawCostPriceField"},
      {u"FX Sell Price", u"TnSellPriceField"},
      {u"FX Raw Sell Price", u"TnRawSellPriceField"},
      {u"Interval", u"TnIntervalField"},
      {u"CO Country Code", u"TnCountryCodeField"},
      {u"Email Address", u"TnEmailAddressField"},
      {u"Phone Number", u"TnPhoneNumberField"},
      {u"Account Phone Number", u"TnAccountPhoneNumberField"},
      {u"Account Phone Number 2", u"TnAccountPhoneNumber2Field"},
      {u"Account Phone Number 3", u"TnAccountPhoneNumber3Field"},
      {u"Contact Phone Number", u"TnContactPhoneNumberField"},
      {u"Contact Phone Number 2", u"TnContactPhoneNumber2Field"},
      {u"Contact Phone Number 3", u"TnContactPhoneNumber3Field"},
      {u"Emergency Phone Number", u"TnEmergencyPhoneNumberField"},
      {u"Emergency Phone Number 2", u"TnEmergencyPhoneNumber2Field"},
      {u"File Extension", u"TnCodeLowerField"},
      {u"Serial No", u"TnSerialNoField"},
      {u"IC Serial No", u"TnICSerialNoField"},
      {u"IC Lot No", u"TnLotNoField"},
      {u"CO UOM Code", u"TnUOMCodeField"},
      {u"Quantity Multiplier", u"TnUOMMultiplierField"},
      {u"UOM Quantity", u"TnUOMQuantityField"},
      {u"Tax No", u"TnTaxNameField"},
  };
  EXPECT_EQ(std::size(names), 70u);
  for (const auto& [name, className] : names) {
    SCOPED_TRACE(StringToUTF8(name));
    const TnFieldClassInfo* info = GetDomainFieldClass(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(String(info->ClassName), String(className));
    // The class creates a field of itself, which takes the name back.
    std::unique_ptr<TnField> field(info->Create(nullptr));
    EXPECT_EQ(String(field->ClassName()), String(className));
    EXPECT_TRUE(info->IsInstance(field.get()));
  }
  EXPECT_EQ(GetDomainFieldClass(u"amount"), GetDomainFieldClass(u"Amount"));  // names ignore case
  EXPECT_EQ(GetDomainFieldClass(u"No Such Domain"), nullptr);
}

TEST_F(RegistryFixture, FieldsWithoutADomainTakeTheFirstMatchingName) {
  TnSellPriceField price(nullptr);
  price.SetDomainName(String());
  EXPECT_EQ(GetFieldDomainName(&price), u"Price");
  TnCodeField code(nullptr);
  EXPECT_EQ(GetFieldDomainName(&code), u"Upper");
  TnAmountField amount(nullptr);
  EXPECT_EQ(GetFieldDomainName(&amount), u"Amount");  // its own domain
}

TEST_F(RegistryFixture, SynonymsPairByKeyOrSharedValue) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool synonyms;
    bool enumSynonyms;
  };
  const Case cases[] = {
      {u"CO Branch Custom 1 Text", u"AR Contact Custom 2 Text", true, false},
      {u"CO User Code", u"User Code", true, false},
      {u"User Code", u"SY User Code", true, false},
      {u"User Code", u"Short Custom Text", false, false},  // neither is a key
      {u"IC Serial No", u"Serial No", true, false},
      {u"AR Sales Group Code", u"CB Analysis Code", true, false},
      {u"JC Job Custom 1 Text", u"FA Asset Custom 2 Text", true, false},
      {u"JC Job Custom 1 Text", u"CO Memo Custom 1 Text", false, false},
      {u"SY User Custom 2 Text", u"SY User Custom 2 Text", true, false},  // itself, as a key
      {u"Amount", u"Amount", false, false},                             // itself, not a key
      {u"co user code", u"User Code", false, false},                     // keys are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.a) + " / " + StringToUTF8(c.b));
    EXPECT_EQ(AreDomainSynonyms(c.a, c.b), c.synonyms);
    EXPECT_EQ(IsEnumSynonym(c.a, c.b), c.enumSynonyms);
  }
  RegisterDomainSynonym(u"TimeUnitCode", u"TimeUnit");
  EXPECT_TRUE(IsEnumSynonym(u"TimeUnitCode", u"TimeUnit"));
  EXPECT_THROW(RegisterDomainSynonym(u"TimeUnitCode", u"Other"), EListError);
}

TEST(NumberDomains, CombinationsCurrenciesAndTotals) {
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> combined[] = {
      {u"Quantity", u"Amount", u"Amount"},          {u"FX Sell Price", u"Sell Price", u"FX Sell Price"},
      {u"Cost Price", u"FX Sell Price", u"Cost Price"}, {u"Quantity", u"Weight", u"Quantity"},
      {u"amount", u"Price", u"amount"},             {u"Price", u"FX Amount", u"FX Amount"},
      {u"Weight", u"Weight", u"Weight"},
  };
  for (const auto& [a, b, expected] : combined)
    EXPECT_EQ(CombineNumberDomains(a, b), String(expected)) << StringToUTF8(a) << " + " << StringToUTF8(b);
  EXPECT_TRUE(IsCurrencyDomain(u"Price"));
  EXPECT_FALSE(IsCurrencyDomain(u"FX Amount"));
  EXPECT_FALSE(IsCurrencyDomain(u"amount"));
  EXPECT_TRUE(IsAutoTotalDomain(u"fx amount"));
  EXPECT_FALSE(IsAutoTotalDomain(u"Price"));
  TnQuantityField qty(nullptr);
  EXPECT_TRUE(CanAutoTotal(&qty));
  qty.AllowAutoTotal = false;
  EXPECT_FALSE(CanAutoTotal(&qty));
  TnWeightField weight(nullptr);
  EXPECT_FALSE(CanAutoTotal(&weight));
}

// ---- code and text fields ----

TEST_F(DomainFixture, GLCodesAreNormalisedAndBlankClears) {
  auto* gl = ds.Add<TnGLCodeField>(u"GL");
  Edit();
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"12.5", u"1200.500"}, {u"1234567", u"1234.567"}, {u"4000.1", u"4000.100"}};
  for (const auto& [typed, stored] : cases) {
    gl->SetAsString(typed);
    EXPECT_EQ(gl->GetAsString(), String(stored));
  }
  gl->SetAsString(u"   ");
  EXPECT_TRUE(gl->GetIsNull());
  EXPECT_EQ(gl->GetSize(), 8);
  ds.Cancel();
}

TEST_F(DomainFixture, CountryCodesAcceptNamesAndShowThem) {
  DomainFieldHooks().CountryCodeHook = [](const String& Name) { return Name == u"New Zealand" ? u"NZ" : String(); };
  DomainFieldHooks().CountryNameHook = [](const String& Code) { return Code == u"NZ" ? u"New Zealand" : String(); };
  auto* country = ds.Add<TnCountryCodeField>(u"Country", 2);
  Edit();
  country->ChangeValue(Variant(u"New Zealand"));
  EXPECT_EQ(country->GetAsString(), u"NZ");
  EXPECT_EQ(country->GetDisplayText(), u"NZ");
  country->DisplayName = true;
  EXPECT_EQ(country->GetDisplayText(), u"New Zealand");
  country->ChangeValue(Variant(u"AU"));  // two letters: stored as typed
  EXPECT_EQ(country->GetAsString(), u"AU");
  ds.Cancel();
}

TEST_F(DomainFixture, EmailAddressesAreValidatedBeforeTheChange) {
  auto* email = ds.Add<TnEmailAddressField>(u"Email");
  Edit();
  email->ChangeValue(Variant(u"a@example.com;b@example.org;"));
  EXPECT_EQ(email->GetAsString(), u"a@example.com;b@example.org;");
  try {
    email->ChangeValue(Variant(u"not an address"));
    FAIL();
  } catch (const FieldExceptionNoReset& e) {
    EXPECT_EQ(e.Message(), u"Invalid email address");
  }
  EXPECT_EQ(email->GetAsString(), u"a@example.com;b@example.org;");
  EXPECT_EQ(email->GetSize(), 120);
  ds.Cancel();
}

TEST_F(DomainFixture, PhoneNumbersAreTransformedAndTaxCaptionsFollowTheRegime) {
  DomainFieldHooks().PhoneNoTransformHook = [](const String& No) { return u"+64 " + No; };
  DomainFieldHooks().TaxNoNameHook = [](const String& Regime) { return Regime == u"NZ" ? u"GST No" : String(); };
  auto* phone = ds.Add<TnContactPhoneNumberField>(u"Phone");
  auto* regime = ds.Add<TnStringField>(u"RegimeCode", 4);
  auto* tax = ds.Add<TnTaxNameField>(u"TaxNo");
  tax->SetRegimeCodeField(regime);
  tax->MetaDisplayLabel = u"Tax Number";
  EXPECT_EQ(phone->GetDomainName(), u"Contact Phone Number");
  Edit();
  phone->ChangeValue(Variant(u"9 555 0100"));
  EXPECT_EQ(phone->GetAsString(), u"+64 9 555 0100");
  regime->SetAsString(u"NZ");
  EXPECT_EQ(tax->GetDisplayName(), u"GST No");
  regime->SetAsString(u"AU");
  EXPECT_EQ(tax->GetDisplayName(), u"Tax Number");
  ds.Cancel();
}

TEST_F(DomainFixture, UnitCodesFollowTheUnitModeAndTheProduct) {
  struct TUnits : IUOMStatus, IICUOMInfo {
    String Status = u"A";
    Integer Questions = 0;
    bool UOMActive() override { return true; }
    String UOMStatus() override { return Status; }
    bool HasBaseUOMOnly(const String& Product) override {
      ++Questions;
      return Product == u"BOLT";
    }
  } units;
  DomainFieldHooks().UnitStatusServiceHook = [&] { return static_cast<IUOMStatus*>(&units); };
  DomainFieldHooks().ProductUnitServiceHook = [&] { return static_cast<IICUOMInfo*>(&units); };
  auto* product = ds.Add<TnStringField>(u"Product", 10);
  auto* unit = ds.Add<TnUOMCodeField>(u"Unit", 6);
  unit->SetProductCodeField(product);
  Edit();
  product->SetAsString(u"BOLT");
  const Integer asked = units.Questions;
  EXPECT_TRUE(unit->CalcReadOnly());
  EXPECT_TRUE(unit->CalcReadOnly());
  EXPECT_EQ(units.Questions, asked + 1);  // cached while the product stays
  product->SetAsString(u"PAINT");
  EXPECT_FALSE(unit->CalcReadOnly());
  EXPECT_EQ(units.Questions, asked + 2);
  EXPECT_FALSE(unit->ForceReadOnly());
  units.Status = u"N";
  EXPECT_TRUE(unit->ForceReadOnly());
  ds.Cancel();
}

TEST_F(DomainFixture, LabelFieldsShowTheirCaptionAndTakeNoRoom) {
  TnLabelField label(nullptr);
  label.SetDisplayLabel(u"Customer");
  EXPECT_EQ(label.GetAsString(), u"Customer");
  EXPECT_EQ(label.GetAsVariant().AsString(), u"Customer");
  label.SetAsString(u"Supplier");
  EXPECT_EQ(label.GetDisplayLabel(), u"Supplier");
  EXPECT_EQ(label.GetDataSize(), 0);
  EXPECT_EQ(label.GetFieldKind(), fkCalculated);
  EXPECT_FALSE(label.IsDomainNameStored());
}

// ---- special fields ----

TEST_F(DomainFixture, IRDNumbersCarryTheirCheckDigit) {
  auto* ird = ds.Add<TnIRDNumberField>(u"IRD");
  Edit();
  struct Case {
    const char* name;
    Integer number;
    bool valid;
  };
  const Case cases[] = {
      {"valid, check digit 0", 49091850, true},  {"valid, check digit 1", 35901981, true},
      {"zero", 0, true},                         {"wrong check digit", 49091851, false},
      {"nine digits", 136410132, false},         {"negative", -49091850, false},
      {"wrong last digit of a valid number", 35901982, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ird->SetAsInteger(0);  // a known value before each case
    const std::string message = ErrorText([&] { ird->SetAsInteger(c.number); });
    if (c.valid) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(ird->GetAsInteger(), c.number);
    } else {
      EXPECT_EQ(message, "Invalid IRD Number");
      EXPECT_EQ(ird->GetAsInteger(), 0);  // unchanged
    }
  }
  ird->SetAsInteger(49091850);
  EXPECT_EQ(ird->GetDisplayText(), u"49-091-850");
  EXPECT_EQ(ird->GetText(), u"49091850");
  ird->SetAsString(u"35-901-981");
  EXPECT_EQ(ird->GetAsInteger(), 35901981);
  EXPECT_EQ(ErrorText([&] { ird->SetAsString(u"35-901-982"); }), "Invalid IRD Number");
  EXPECT_EQ(ird->GetAlignment(), taLeftJustify);
  ds.Cancel();
}

TEST_F(DomainFixture, IntervalsStoreSpansAndTheirNullMarker) {
  auto* interval = ds.Add<TnIntervalField>(u"Span");
  Edit();
  interval->SetAsFloat(-2147483648.0);
  EXPECT_TRUE(interval->GetIsNull());
  EXPECT_EQ(interval->GetDisplayText(), u"");
  EXPECT_EQ(interval->ConvertText(String(u"2.5")).AsDouble(), 2.5);
  EXPECT_TRUE(VarIsNull(interval->ConvertText(String(u"  "))));
  EXPECT_DOUBLE_EQ(interval->ConvertText(String(u"2 hours")).AsDouble(), ParseInterval(u"2 hours"));
  interval->SetAsFloat(1.23456789);  // no rounding
  EXPECT_DOUBLE_EQ(interval->GetAsFloat(), 1.23456789);
  EXPECT_EQ(interval->GetDisplayText(), IntervalToText(1.23456789));
  ds.Cancel();
}

TEST_F(DomainFixture, PeriodsAreInferredFromDatesWithinTheCalendar) {
  TDomainFieldHooks& hooks = DomainFieldHooks();
  hooks.PeriodInferenceHook = [] { return String(u"F"); };
  hooks.PeriodForDateHook = [](TDateTime Date) { return Date >= 45000 && Date < 45400 ? 2401 + Integer(Date - 45000) / 31 : 0; };
  hooks.FirstPeriodHook = [](bool) { return 2401; };
  hooks.LastPeriodHook = [](bool) { return 2412; };
  hooks.PeriodNameHook = [](Integer Id, bool) { return Id == 2401 ? String(u"April 2024") : String(); };
  auto* date = ds.Add<TnDateField>(u"Date");
  auto* period = ds.Add<TnPeriodIDField>(u"Period");
  Edit();
  period->SetAsDate(date, 45010);
  EXPECT_EQ(period->GetAsInteger(), 2401);
  EXPECT_EQ(period->GetMinPeriodID(), 2401);
  EXPECT_EQ(period->GetMaxPeriodID(), 2412);
  period->DisplayNames = true;
  EXPECT_EQ(period->GetDisplayText(), u"April 2024");
  try {
    period->SetAsDate(date, 50000);  // no period holds it: id 0, outside the range
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.GetField(), date);
    EXPECT_NE(e.Message().find(u"is outside the available period range"), String::npos);
  }
  EXPECT_EQ(period->GetAsInteger(), 2401);

  ds.Cancel();

  // Level "D" infers unless the range was given at form level, which it then stays.
  hooks.PeriodInferenceHook = [] { return String(u"D"); };
  TRowDataSet other;
  auto* otherDate = other.Add<TnDateField>(u"Date");
  auto* formLevel = other.Add<TnPeriodIDField>(u"FormPeriod");
  auto* dataLevel = other.Add<TnPeriodIDField>(u"DataPeriod");
  other.Open();
  other.Append();
  formLevel->SetRange(2401, 2412, true);
  formLevel->SetRange(2401, 2412, false);
  formLevel->SetAsDate(otherDate, 45010);
  EXPECT_TRUE(formLevel->GetIsNull());
  dataLevel->SetRange(2401, 2412, false);
  dataLevel->SetAsDate(otherDate, 45040);
  EXPECT_EQ(dataLevel->GetAsInteger(), 2402);
  other.Cancel();
  other.Close();
}

TEST_F(DomainFixture, DebitAndCreditSplitASignedAmount) {
  auto* amount = ds.Add<TnAmountField>(u"Amount");
  auto* debit = ds.Add<TnDebitField>(u"Debit", -1, fkCalculated);
  auto* credit = ds.Add<TnCreditField>(u"Credit", -1, fkCalculated);
  auto* chain1 = ds.Add<TnVirtualFloatField>(u"Chain1", -1, fkCalculated);
  auto* chain2 = ds.Add<TnVirtualFloatField>(u"Chain2", -1, fkCalculated);
  debit->SetDataField(amount);
  credit->SetDataField(amount);
  chain2->SetDataField(amount);
  chain1->SetDataField(chain2);
  const std::tuple<double, bool, double, bool, double> cases[] = {
      // amount, debit null, debit, credit null, credit
      {-25, true, 0, false, 25},
      {40, false, 40, true, 0},
      {0, false, 0, true, 0},
  };
  ds.Open();
  for (const auto& [value, debitNull, debitValue, creditNull, creditValue] : cases) {
    SCOPED_TRACE(value);
    ds.Append();
    amount->SetAsFloat(value);
    ds.Post();
    EXPECT_EQ(debit->GetIsNull(), debitNull);
    EXPECT_EQ(credit->GetIsNull(), creditNull);
    if (!debitNull) {
      EXPECT_DOUBLE_EQ(debit->GetAsFloat(), debitValue);
    }
    if (!creditNull) {
      EXPECT_DOUBLE_EQ(credit->GetAsFloat(), creditValue);
    }
    EXPECT_DOUBLE_EQ(chain1->GetAsFloat(), value);
  }
  String text, mask;
  debit->GetMaskedDisplayText(text, mask);
  EXPECT_EQ(text, u"");  // a zero debit shows blank
  EXPECT_EQ(TnVirtualFloatField::GetEndOfChainDataField(chain1), amount);
  EXPECT_EQ(chain1->GetDecimals(), amount->GetDecimals());
  EXPECT_EQ(chain1->GetDomainName(), u"Amount");
  ds.Edit();
  chain1->Clear();  // clears the field at the end of the chain
  EXPECT_TRUE(amount->GetIsNull());
  ds.Cancel();
  TnVirtualFloatField lone(nullptr);
  EXPECT_EQ(lone.GetDomainName(), u"<unspecified>");
  EXPECT_EQ(lone.GetDecimals(), 8);
}

TEST_F(DomainFixture, DataFieldsThatGoAwayAreForgotten) {
  TnVirtualFloatField view(nullptr);
  {
    TnFloatField data(nullptr);
    view.SetDataField(&data);
    EXPECT_EQ(view.GetDataField(), &data);
  }
  EXPECT_EQ(view.GetDataField(), nullptr);
}

TEST_F(DomainFixture, LotNumbersTakeTheCompanysCharacters) {
  String extra = u" -";
  bool inventory = true;
  DomainFieldHooks().ModuleAvailableHook = [&](const String& Module) { return inventory && Module == u"IC"; };
  DomainFieldHooks().TrackingValidCharsHook = [&](const String& Domain) {
    if (Domain != u"IC Lot No" && Domain != u"Serial No") throw Exception(u"Domain Name %s is not a valid Tracking field domain", {Domain});
    return extra;
  };
  auto* lot = ds.Add<TnLotNoField>(u"Lot", 20);
  EXPECT_EQ(lot->GetDomainName(), u"IC Lot No");
  lot->SetDomainName(u"IC Lot No");  // as the dataset's domain loading does
  Edit();
  lot->SetAsVariant(lot->ConvertText(String(u"ab 12-x")));  // typed text is upper-cased
  EXPECT_EQ(lot->GetAsString(), u"AB 12-X");
  EXPECT_THROW(lot->SetAsString(u"AB/12"), ETrackingFieldException);
  WideChar typed = u'q';
  EXPECT_TRUE(lot->FilterChar(typed));
  EXPECT_EQ(typed, u'Q');
  WideChar slash = u'/';
  EXPECT_FALSE(lot->FilterChar(slash));
  EXPECT_FALSE(lot->ForceReadOnly());
  extra = u"*";  // strict validation off
  lot->SetDomainName(u"IC Lot No");
  lot->SetAsString(u"ab/12");
  EXPECT_EQ(lot->GetAsString(), u"ab/12");
  inventory = false;
  EXPECT_TRUE(lot->ForceReadOnly());
  EXPECT_THROW(lot->SetDomainName(u"Other"), Exception);
  ds.Cancel();
}

TEST_F(DomainFixture, SerialNumbersValidateOnlyForTrackedProducts) {
  DomainFieldHooks().ModuleAvailableHook = [](const String&) { return true; };
  DomainFieldHooks().TrackingValidCharsHook = [](const String&) { return String(); };
  auto* tracked = ds.Add<TnStringField>(u"Tracked", 1);
  auto* serial = ds.Add<TnSerialNoField>(u"Serial", 20);
  serial->SerialTrackedField = tracked;
  serial->SetDomainName(u"Serial No");
  Edit();
  tracked->SetAsString(u"N");
  serial->SetAsString(u"a/1");
  EXPECT_EQ(serial->GetAsString(), u"a/1");
  tracked->SetAsString(u"Y");
  EXPECT_THROW(serial->SetAsString(u"a/1"), ETrackingFieldException);
  serial->SetAsVariant(serial->ConvertText(String(u"a1")));
  EXPECT_EQ(serial->GetAsString(), u"A1");
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
