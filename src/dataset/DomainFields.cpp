// The domain-field unit's start: the hooks of later subsystems, the registration of domain
// names with their field classes and of the domain synonyms, and the number-domain helpers.
// The field classes themselves are in DomainFields_Numeric.cpp, DomainFields_Codes.cpp and
// DomainFields_Special.cpp.
#include "DomainFields.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "LVDataset.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

// The synonym table: filled at start (and by the enumeration registry), read afterwards.
struct Synonyms {
  std::shared_mutex Lock;
  std::map<String, String> Map;  // exact, case-sensitive keys
};

Synonyms& TheSynonyms() {
  static Synonyms s;
  return s;
}

template <class T>
void Register(std::initializer_list<const char16_t*> Names) {
  for (const char16_t* name : Names) RegisterDomainFieldClass(name, FieldClassOf<T>());
}

// The owners whose two custom texts share the short custom text domain.
constexpr const char16_t* ShortCustomTextOwners[] = {
    u"CO Branch",       u"CO Department",     u"CO Memo",           u"CO UOM",
    u"CO User",         u"AR Contact",        u"AR Delivery",       u"IN Invoice",
    u"IN Invoice Line", u"IN Shipper",        u"IN Shipper Line",   u"AP Contact",
    u"AP Shipment",     u"AP Shipment Line",  u"PO Order",          u"PO Order Line",
    u"IC Bin",          u"IC Count",          u"IC Location",       u"IC Transfer Line",
    u"IC Manufacture Line", u"IC Adjustment Line", u"IC Receipt Line", u"IC Bin Count",
    u"IC Bin Movement", u"JC Estimate Line",  u"JC Transaction",    u"JC Batch Line",
    u"SY User"};

}  // namespace

TDomainFieldHooks& DomainFieldHooks() {
  static TDomainFieldHooks hooks;
  return hooks;
}

bool ModuleAvailable(const String& Module) {
  const auto& hook = DomainFieldHooks().ModuleAvailableHook;
  return hook && hook(Module);
}

bool ForeignCurrencyDisabled(const String& Module) {
  const auto& hook = DomainFieldHooks().ExchangeRateServiceHook;
  IExchangeRate* service = hook ? hook() : nullptr;
  return service && !service->FXEnabled(Module);
}

void RegisterDomainFields() {
  // The order matters: a field without a domain name takes the first name whose class it
  // belongs to (a price field of a derived class resolves to "Price", a code field to "Upper").
  Register<TnAmountField>({u"Amount", u"Money"});
  Register<TnBooleanField>({u"Boolean"});
  Register<TnDiscountField>({u"Discount"});
  Register<TnMarkupField>({u"Markup"});
  Register<TnPriceField>({u"Price"});
  Register<TnCostPriceField>({u"Cost Price"});
  Register<TnRawCostPriceField>({u"Raw Cost Price"});
  Register<TnSellPriceField>({u"Sell Price"});
  Register<TnRawSellPriceField>({u"Raw Sell Price"});
  Register<TnQuantityField>({u"Quantity"});
  Register<TnDurationField>({u"Duration"});
  Register<TnRateField>({u"Rate", u"Pay Rate"});
  Register<TnTaxRateField>({u"Tax Rate"});
  Register<TnInterestRateField>({u"Interest Rate"});
  Register<TnDutyRateField>({u"Duty Rate"});
  Register<TnWeightField>({u"Weight"});
  Register<TnVolumeField>({u"Volume"});
  Register<TnEnumField>({u"Enum Type"});
  Register<TnReferenceField>({u"Reference"});
  Register<TnUpperField>({u"Upper"});
  Register<TnCodeField>({u"Code", u"AR Customer Code"});
  Register<TnGLCodeField>({u"GL Code", u"GL Account Code"});
  Register<TnPercentField>({u"Percent", u"Percent 1", u"Percent 2"});
  Register<TnDecimalField>({u"Decimal", u"Decimal 1", u"Decimal 2", u"Decimal 3", u"Decimal 4", u"Decimal 5",
                            u"Decimal 6"});
  Register<TnRatioField>({u"Ratio", u"Ratio 1", u"Ratio 2"});
  Register<TnPeriodIDField>({u"Period ID"});
  Register<TnDepreciationRateField>({u"Depreciation Rate"});
  Register<TnExchangeRateField>({u"Exchange Rate"});
  Register<TnFXCodeField>({u"CO Currency Code", u"CO FX Rate Type Code"});
  Register<TnAmountField>({u"FX Amount"});
  Register<TnPriceField>({u"FX Price"});
  Register<TnCostPriceField>({u"FX Cost Price"});
  Register<TnRawCostPriceField>({u"FX Raw Cost Price"});
  Register<TnSellPriceField>({u"FX Sell Price"});
  Register<TnRawSellPriceField>({u"FX Raw Sell Price"});
  Register<TnIntervalField>({u"Interval"});
  Register<TnCountryCodeField>({u"CO Country Code"});
  Register<TnEmailAddressField>({u"Email Address"});
  Register<TnPhoneNumberField>({u"Phone Number"});
  Register<TnAccountPhoneNumberField>({u"Account Phone Number"});
  Register<TnAccountPhoneNumber2Field>({u"Account Phone Number 2"});
  Register<TnAccountPhoneNumber3Field>({u"Account Phone Number 3"});
  Register<TnContactPhoneNumberField>({u"Contact Phone Number"});
  Register<TnContactPhoneNumber2Field>({u"Contact Phone Number 2"});
  Register<TnContactPhoneNumber3Field>({u"Contact Phone Number 3"});
  Register<TnEmergencyPhoneNumberField>({u"Emergency Phone Number"});
  Register<TnEmergencyPhoneNumber2Field>({u"Emergency Phone Number 2"});
  Register<TnCodeLowerField>({u"File Extension"});
  Register<TnSerialNoField>({u"Serial No"});
  Register<TnICSerialNoField>({u"IC Serial No"});
  Register<TnLotNoField>({u"IC Lot No"});
  Register<TnUOMCodeField>({u"CO UOM Code"});
  Register<TnUOMMultiplierField>({u"Quantity Multiplier"});
  Register<TnUOMQuantityField>({u"UOM Quantity"});
  Register<TnTaxNameField>({u"Tax No"});
  DatasetServices().EnumFieldClass = FieldClassOf<TnEnumField>();

  RegisterDomainSynonym(u"CO User Code", u"User Code");
  RegisterDomainSynonym(u"SY User Code", u"User Code");
  for (const char16_t* owner : ShortCustomTextOwners) {
    RegisterDomainSynonym(String(owner) + u" Custom 1 Text", u"Short Custom Text");
    RegisterDomainSynonym(String(owner) + u" Custom 2 Text", u"Short Custom Text");
  }
  for (const char16_t* key :
       {u"JC Job Custom 1 Text", u"JC Job Custom 2 Text", u"FA Asset Custom 1 Text", u"FA Asset Custom 2 Text"})
    RegisterDomainSynonym(key, u"Custom Text");
  RegisterDomainSynonym(u"IC Serial No", u"Serial No");
  for (const char16_t* key : {u"AR Sales Group Code", u"AP Expense Code", u"CB Analysis Code"})
    RegisterDomainSynonym(key, u"Analysis Code");
}

void RegisterDomainSynonym(const String& Key, const String& Value) {
  Synonyms& s = TheSynonyms();
  std::unique_lock<std::shared_mutex> guard(s.Lock);
  if (!s.Map.emplace(Key, Value).second) throw EListError(u"Duplicate key");
}

bool AreDomainSynonyms(StringView A, StringView B) {
  Synonyms& s = TheSynonyms();
  std::shared_lock<std::shared_mutex> guard(s.Lock);
  const auto a = s.Map.find(String(A));
  const auto b = s.Map.find(String(B));
  if (a == s.Map.end() && b == s.Map.end()) return false;
  if (a != s.Map.end() && a->second == B) return true;
  if (b != s.Map.end() && b->second == A) return true;
  return a != s.Map.end() && b != s.Map.end() && a->second == b->second;
}

bool IsEnumSynonym(StringView A, StringView B) {
  return A.find(u' ') == StringView::npos && AreDomainSynonyms(A, B);
}

void ClearDomainSynonyms() {
  Synonyms& s = TheSynonyms();
  std::unique_lock<std::shared_mutex> guard(s.Lock);
  s.Map.clear();
}

String CombineNumberDomains(const String& A, const String& B) {
  if (A == B) return A;
  for (const char16_t* winner : {u"FX Amount", u"Amount", u"FX Cost Price", u"Cost Price", u"FX Sell Price",
                                 u"Sell Price"})
    if (A == winner || B == winner) return winner;
  return A;
}

bool IsCurrencyDomain(StringView A) {
  return A == u"Amount" || A == u"Cost Price" || A == u"Sell Price" || A == u"Price";
}

bool IsAutoTotalDomain(StringView A) {
  return SameText(A, u"FX Amount") || SameText(A, u"Quantity") || SameText(A, u"UOM Quantity") ||
         SameText(A, u"Amount");
}

bool CanAutoTotal(TnNumericField* Field) {
  const String domain = Field->GetDomainName();
  return !domain.empty() && IsAutoTotalDomain(domain) && Field->AllowAutoTotal;
}

}  // namespace ledgora
