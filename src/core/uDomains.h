// Value domains of numeric fields (amount, price, quantity, rate, percentage ...), the number
// of decimal places each has in the open company, the roundings and comparisons bound to those
// decimals, and the quantity rules that order, shipment and transfer lines share.
//
// Money domains take their decimals from the currency through four hooks that the
// foreign-exchange service installs together when it loads its currencies and clears together
// when it unloads them; until then the process-wide DomainDecimals apply.
//
// Process-wide state: DomainDecimals, the digit limits and the GST flag are atomics written
// while a company opens and read by every numeric operation; the hooks are replaced as one set
// under a lock, and each reader takes its own reference to the set in force.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>

#include "Types.h"

namespace ledgora {

class TComponent;

enum TDomain : Integer {
  dmUnknown,
  dmAmount,
  dmPrice,
  dmCostPrice,
  dmSellPrice,
  dmQuantity,
  dmQuantityMultiplier,
  dmWeight,
  dmVolume,
  dmDuration,
  dmDiscount,
  dmMarkup,
  dmRate,
  dmTaxRate,
  dmDepnRate,
  dmExchangeRate,
  dmDutyRate,
  dmInterestRate,
  dmPercent,
  dmPercent1,
  dmPercent2,
  dmDecimal1,
  dmDecimal2,
  dmDecimal3,
  dmDecimal4,
  dmDecimal5,
  dmDecimal6,
};
constexpr Integer DomainCount = 27;

// Declared for the controls of other subsystems; nothing here uses it.
enum TnButtonedTextType { tbtNone, tbtMail, tbtWeb, tbtFtp, tbtPhone };

// The names as users see them, by domain code ("" for dmUnknown).
extern const std::array<StringView, DomainCount> DomainNames;

// Decimal places of the settable domains, indexed by TDomain; the entries of dmUnknown and
// the percent and decimal domains are not used (their decimals are fixed). The amount and
// price entries apply only while no currency hook is installed.
extern std::array<std::atomic<Integer>, DomainCount> DomainDecimals;
// Maximum digit counts of quantities and prices, set by the company database (0: not set).
extern std::atomic<Integer> MaxQuantityDigits;
extern std::atomic<Integer> MaxPriceDigits;
// Tax amounts round halves toward zero while set (the company's GstOnHalfCentsDown).
extern std::atomic<bool> GstOnHalfCentsDown;

// Restores the start values of DomainDecimals, the digit limits and the GST flag.
void ResetDomainSettings();

// The domain codes by descending length of their names, equal lengths in code order: for
// callers that look for domain names inside longer text, longest first.
const std::array<TDomain, DomainCount>& DomainsByNameLength();

// ---- Currency settings and the hooks of the foreign-exchange service ----

// The formatting settings of one currency (the fields this layer and the money formats use).
struct TCurrencySettings {
  Byte CurrencyDecimals = 2;  // decimals of money in this currency, after any domain adjustment
  String CurrencyString;
  Byte CurrencyFormat = 0;
  Byte NegCurrFormat = 0;
  WideChar ThousandSeparator = u',';
  WideChar DecimalSeparator = u'.';
  Byte AmountDecimals = 2;
  Byte CostPriceDecimals = 2;
  Byte SellPriceDecimals = 2;
  // The date, time and list formats that go with the currency's number formats.
  WideChar DateSeparator = u'/';
  WideChar TimeSeparator = u':';
  WideChar ListSeparator = u',';
  String ShortDateFormat = u"d/MM/yyyy";
  String LongDateFormat = u"dddd, d MMMM yyyy";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  String ShortTimeFormat = u"h:mm AMPM";
  String LongTimeFormat = u"h:mm:ss AMPM";
  Word TwoDigitYearCenturyWindow = 50;
};

// What this layer reads of the foreign-exchange service: its current currency code.
class ICurrencyService {
 public:
  virtual ~ICurrencyService() = default;
  virtual String GetCurrencyCode() const = 0;
};

struct TCurrencyHooks {
  // Fills Settings for CurrencyCode (empty: the base currency) and DisplayType; with a field,
  // also sets the decimals for that field.
  std::function<void(TCurrencySettings& Settings, const String& CurrencyCode, Integer DisplayType,
                     TComponent* Field)>
      CurrencySettingsHook;
  // The service's interface (may answer nil).
  std::function<ICurrencyService*()> CurrencyServiceHook;
  // Sets Settings.CurrencyDecimals to the decimals of a money domain name or one-letter kind.
  std::function<void(TCurrencySettings& Settings, const String& DomainOrKind)> DomainDecimalsHook;
  // The decimals of a money domain in a currency (empty code: the base currency).
  std::function<Integer(const String& CurrencyCode, const String& DomainName)> CalcDecimalsHook;
};

// Installs the four hooks as one set (the service installs all four together).
void InstallCurrencyHooks(TCurrencyHooks Hooks);
// Clears all four together.
void ClearCurrencyHooks();
// The set in force, nil while none is installed. The set stays valid while the caller holds it.
std::shared_ptr<const TCurrencyHooks> CurrencyHooks();

// ---- Domains ----

// The code whose name equals Name ignoring ASCII case (empty: 0). Not found and AllowFX: a name
// beginning "FX " gives the code of the rest (one step only). Otherwise 0.
Integer GetDomainByName(StringView Name, bool AllowFX);
// Decimals of a domain; money domains in CurrencyCode (empty: the service's current one).
Integer GetDomainDecimals(TDomain Domain, const String& CurrencyCode = String());
double RoundToDomain(double X, TDomain Domain);
// The larger of the cost price and sell price decimals of DomainDecimals.
Integer PriceDecimals();
// "Percent", "Percent 1", "Percent 2", "Tax Rate", "Markup", "Discount", "Duty Rate" (any case).
bool IsPercentDomainName(StringView Name);

// ---- Quantities, discounts, rates and tax at their domain's decimals ----

double RoundQuantity(double X);
bool SameQuantity(double A, double B);
bool QuantityLess(double A, double B);
bool QuantityGreater(double A, double B);
bool QuantityBeyond(double X, double Limit);
// Ordered - Supplied while something is still to supply in the order's direction (compared at
// the quantity decimals; the difference itself is not rounded); otherwise 0.
double QuantityRemaining(double Ordered, double Supplied);
double QuantityRemainingSigned(Integer Sign, double Ordered, double Supplied);
// True when X is exactly 0, or every value of Values other than the one at FieldIndex (the
// changed field's own place, -1 when it is not among them) that is non-zero has X's sign.
bool QuantitySignsAgree(Integer FieldIndex, double X, std::span<const double> Values);
double RoundDiscount(double X);
bool SameRate(double A, double B);
bool SameMarkup(double A, double B);
bool SameDepreciationRate(double A, double B);
// Tax amounts: halves toward zero while GstOnHalfCentsDown is set, away from zero otherwise.
double RoundGST(double X, Integer DP);

}  // namespace ledgora
