// Field domains and their decimal places (see the header).
#include "uDomains.h"

#include <algorithm>
#include <mutex>

#include "uMathUtils.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

constexpr Integer StartDecimals[DomainCount] = {
    6,  // dmUnknown (fixed)
    2,  // dmAmount
    2,  // dmPrice (the larger of cost and sell price is used)
    2,  // dmCostPrice
    2,  // dmSellPrice
    2,  // dmQuantity
    6,  // dmQuantityMultiplier
    2,  // dmWeight
    2,  // dmVolume
    2,  // dmDuration
    2,  // dmDiscount
    2,  // dmMarkup
    2,  // dmRate
    2,  // dmTaxRate
    2,  // dmDepnRate
    4,  // dmExchangeRate
    2,  // dmDutyRate
    4,  // dmInterestRate
    0,  // dmPercent (fixed)
    1,  // dmPercent1 (fixed)
    2,  // dmPercent2 (fixed)
    1, 2, 3, 4, 5, 6,  // dmDecimal1 to dmDecimal6 (fixed)
};

// The decimals of dmUnknown and the percent and decimal domains never change.
bool FixedDecimals(TDomain Domain, Integer& Decimals) {
  switch (Domain) {
    case dmUnknown:
    case dmPercent:
    case dmPercent1:
    case dmPercent2:
    case dmDecimal1:
    case dmDecimal2:
    case dmDecimal3:
    case dmDecimal4:
    case dmDecimal5:
    case dmDecimal6:
      Decimals = StartDecimals[Domain];
      return true;
    default:
      return false;
  }
}


bool SameTextAscii(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpCaseAscii(A[I]) != UpCaseAscii(B[I])) return false;
  return true;
}

Integer DomainByExactName(StringView Name) {
  for (Integer I = 0; I < DomainCount; ++I)
    if (SameTextAscii(Name, DomainNames[I])) return I;
  return 0;
}

std::mutex HooksLock;
std::shared_ptr<const TCurrencyHooks> HooksInForce;  // guarded by HooksLock
// Whether a set is installed, so that readers skip the lock while there is none (only an
// optimisation: a reader racing an install sees the state just before or just after it).
std::atomic<bool> HooksInstalled{false};

Integer Setting(TDomain Domain) { return DomainDecimals[Domain].load(std::memory_order_relaxed); }

Integer QuantityDP() { return Setting(dmQuantity); }

}  // namespace

const std::array<StringView, DomainCount> DomainNames = {
    u"",           u"Amount",          u"Price",         u"Cost Price",
    u"Sell Price", u"Quantity",        u"Quantity Multiplier",
    u"Weight",     u"Volume",          u"Duration",      u"Discount",
    u"Markup",     u"Rate",            u"Tax Rate",      u"Depreciation Rate",
    u"Exchange Rate", u"Duty Rate",    u"Interest Rate", u"Percent",
    u"Percent 1",  u"Percent 2",       u"Decimal 1",     u"Decimal 2",
    u"Decimal 3",  u"Decimal 4",       u"Decimal 5",     u"Decimal 6",
};

std::array<std::atomic<Integer>, DomainCount> DomainDecimals = {
    6, 2, 2, 2, 2, 2, 6, 2, 2, 2, 2, 2, 2, 2, 2, 4, 2, 4, 0, 1, 2, 1, 2, 3, 4, 5, 6,
};
std::atomic<Integer> MaxQuantityDigits{0};
std::atomic<Integer> MaxPriceDigits{0};
std::atomic<Integer> MaxAmountDigits{0};
std::atomic<bool> GstOnHalfCentsDown{true};

void ResetDomainSettings() {
  for (Integer I = 0; I < DomainCount; ++I) DomainDecimals[I].store(StartDecimals[I]);
  MaxQuantityDigits.store(0);
  MaxPriceDigits.store(0);
  MaxAmountDigits.store(0);
  GstOnHalfCentsDown.store(true);
}

const std::array<TDomain, DomainCount>& DomainsByNameLength() {
  // A bubble sort over the codes: adjacent codes swap while the earlier name is shorter, so
  // equal lengths keep code order. Computed once; read-only afterwards.
  static const std::array<TDomain, DomainCount> Order = [] {
    std::array<TDomain, DomainCount> A;
    for (Integer I = 0; I < DomainCount; ++I) A[I] = static_cast<TDomain>(I);
    bool Swapped = true;
    while (Swapped) {
      Swapped = false;
      for (Integer I = 0; I + 1 < DomainCount; ++I)
        if (DomainNames[A[I]].size() < DomainNames[A[I + 1]].size()) {
          std::swap(A[I], A[I + 1]);
          Swapped = true;
        }
    }
    return A;
  }();
  return Order;
}

void InstallCurrencyHooks(TCurrencyHooks Hooks) {
  auto Set = std::make_shared<const TCurrencyHooks>(std::move(Hooks));
  std::lock_guard<std::mutex> G(HooksLock);
  HooksInForce = std::move(Set);
  HooksInstalled.store(true);
}

void ClearCurrencyHooks() {
  std::shared_ptr<const TCurrencyHooks> Old;
  {
    std::lock_guard<std::mutex> G(HooksLock);
    Old.swap(HooksInForce);
    HooksInstalled.store(false);
  }
  // Old is released outside the lock: a hook's captures may take locks of their own.
}

std::shared_ptr<const TCurrencyHooks> CurrencyHooks() {
  if (!HooksInstalled.load()) return nullptr;
  std::lock_guard<std::mutex> G(HooksLock);
  return HooksInForce;
}

Integer GetDomainByName(StringView Name, bool AllowFX) {
  if (Name.empty()) return 0;
  Integer Code = DomainByExactName(Name);
  if (Code == 0 && AllowFX && Name.size() >= 3 && SameTextAscii(Name.substr(0, 3), u"FX "))
    Code = DomainByExactName(Name.substr(3));
  return Code;
}

Integer GetDomainDecimals(TDomain Domain, const String& CurrencyCode) {
  Integer Fixed;
  if (FixedDecimals(Domain, Fixed)) return Fixed;
  switch (Domain) {
    case dmAmount:
    case dmPrice:
    case dmCostPrice:
    case dmSellPrice: {
      auto Hooks = CurrencyHooks();
      if (Hooks && Hooks->CurrencySettingsHook) {
        String Code = CurrencyCode;
        if (Code.empty() && Hooks->CurrencyServiceHook)
          if (ICurrencyService* Service = Hooks->CurrencyServiceHook()) Code = Service->GetCurrencyCode();
        TCurrencySettings S;
        Hooks->CurrencySettingsHook(S, Code, 0, nullptr);
        switch (Domain) {
          case dmAmount: return S.AmountDecimals;
          case dmCostPrice: return S.CostPriceDecimals;
          case dmSellPrice: return S.SellPriceDecimals;
          default: return std::max(S.CostPriceDecimals, S.SellPriceDecimals);
        }
      }
      if (Domain == dmPrice) return PriceDecimals();
      return Setting(Domain);
    }
    default:
      if (Domain < 0 || Domain >= DomainCount) return StartDecimals[dmUnknown];  // not a domain
      return Setting(Domain);
  }
}

double RoundToDomain(double X, TDomain Domain) { return RoundToDecimals(X, GetDomainDecimals(Domain)); }

Integer PriceDecimals() { return std::max(Setting(dmCostPrice), Setting(dmSellPrice)); }

bool IsPercentDomainName(StringView Name) {
  static constexpr StringView Names[] = {u"Percent", u"Percent 1", u"Percent 2", u"Tax Rate",
                                         u"Markup",  u"Discount",  u"Duty Rate"};
  for (StringView N : Names)
    if (SameTextAscii(Name, N)) return true;
  return false;
}

double RoundQuantity(double X) { return RoundToDecimals(X, QuantityDP()); }
bool SameQuantity(double A, double B) { return FloatEqual(A, B, QuantityDP()); }
bool QuantityLess(double A, double B) { return FloatLess(A, B, QuantityDP()); }
bool QuantityGreater(double A, double B) { return FloatGreater(A, B, QuantityDP()); }
bool QuantityBeyond(double X, double Limit) { return FloatBeyond(X, Limit, QuantityDP()); }

double QuantityRemaining(double Ordered, double Supplied) {
  const Integer DP = QuantityDP();
  if ((FloatLess(Ordered, 0, DP) && FloatGreater(Supplied, Ordered, DP)) ||
      (FloatGreater(Ordered, 0, DP) && FloatLess(Supplied, Ordered, DP)))
    return Ordered - Supplied;
  return 0;
}

double QuantityRemainingSigned(Integer Sign, double Ordered, double Supplied) {
  const Integer DP = QuantityDP();
  if ((Sign < 0 && FloatGreater(Supplied, Ordered, DP)) || (Sign > 0 && FloatLess(Supplied, Ordered, DP)))
    return Ordered - Supplied;
  return 0;
}

bool QuantitySignsAgree(Integer FieldIndex, double X, std::span<const double> Values) {
  if (X == 0) return true;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (static_cast<Integer>(I) == FieldIndex) continue;
    const double V = Values[I];
    if (V != 0 && ((V < 0) != (X < 0))) return false;
  }
  return true;
}

double RoundDiscount(double X) { return RoundToDecimals(X, Setting(dmDiscount)); }
bool SameRate(double A, double B) { return FloatEqual(A, B, Setting(dmRate)); }
bool SameMarkup(double A, double B) { return FloatEqual(A, B, Setting(dmMarkup)); }
bool SameDepreciationRate(double A, double B) { return FloatEqual(A, B, Setting(dmDepnRate)); }

double RoundGST(double X, Integer DP) { return RoundToHalf(X, DP, GstOnHalfCentsDown.load()); }

}  // namespace ledgora
