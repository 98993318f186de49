#include "ZvDbUtils.h"

#include <algorithm>
#include <filesystem>

#include "DBTypes.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uDomains.h"

namespace ledgora {

namespace {

std::atomic<double> GSystemDate{0};
std::atomic<double> GCalculatorTaxRate{15.0};

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

}  // namespace

String SessionTypeName(TzvSessionType Type) {
  static const char16_t* const kNames[] = {u"", u"ODB", u"Win", u"Web", u"COM", u"Cmd", u"Leg", u"Wrk"};
  const auto i = static_cast<size_t>(Type);
  return i < std::size(kNames) ? String(kNames[i]) : String();
}

String GetSessionCode(Integer Slot, TzvSessionType Type, Integer PoolBound, Integer GroupSpan) {
  if (Slot <= 0) return u"None";
  if (Slot >= PoolBound) return u"Anon";
  const Integer n = GroupSpan >= 1 ? (Slot - 1) % GroupSpan + 1 : Slot;
  return SessionTypeName(Type) + u" " + IntToStr(n);
}

String TableModulePrefix(const String& TableName) {
  const String upper = UpperCase(TableName);
  return upper.substr(0, upper.rfind(u"GST", 0) == 0 ? 3 : 2);
}

String JoinFullPath(const String& Base, const String& Relative) {
  namespace fs = std::filesystem;
  String base = Base, rel = Relative;
  for (String* s : {&base, &rel})
    for (char16_t& c : *s)
      if (c == u'\\') c = u'/';
  if (base.empty() && rel.empty()) throw EDatabaseError(u"Cannot resolve an empty folder");
  const bool trailing = rel.empty() ? base.back() == u'/' : rel.back() == u'/';
  fs::path p = fs::path(StringToUTF8(rel));
  if (!p.is_absolute()) {
    fs::path b = fs::path(StringToUTF8(base));
    if (!b.is_absolute()) b = fs::current_path() / b;
    p = b / p;
  }
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (trailing && out != "/") out += '/';
  return UTF8ToString(out);
}

String TableVersionProduct(const String& Version) {
  if (Version.empty()) return String();
  const char16_t last = Version.back();
  if (last == u'Q') return u"Q";
  if (last == u'H') return u"H";
  if (IsDigit(last)) return Version >= u"3.50" && Version <= u"7.99" ? u"0" : u"H";
  return String();
}

String VersionCodeProduct(const String& Code) {
  if (Code.empty()) return String();
  const char16_t last = Code.back();
  if (last == u'Q') return u"Q";
  if (last == u'H') return u"H";
  if (IsDigit(last)) return Code < u"7.00" ? u"H" : u"0";
  return String();
}

TzvDecimalSettings DecimalsFromMapping(const String& Mapping) {
  if (Mapping.size() != 26 || !std::all_of(Mapping.begin(), Mapping.end(), IsDigit))
    throw EDatabaseError(u"Invalid decimal mapping '%s'", {Mapping});
  auto at = [&](char16_t Letter) { return static_cast<Integer>(Mapping[Letter - u'A'] - u'0'); };
  TzvDecimalSettings s;
  s.Amount = at(u'A');
  s.Discount = at(u'D');
  s.Markup = at(u'M');
  s.CostPrice = at(u'P');
  s.Quantity = at(u'Q');
  s.TaxRate = at(u'T');
  s.Volume = at(u'V');
  s.Weight = at(u'W');
  return s;
}

TzvDecimalSettings ReadDecimals(const TzvControlReader& Read, bool OldLayout) {
  Variant v;
  if (OldLayout) {
    String mapping = kDefaultDecimalMapping;
    if (Read(u"DecimalMapping", v) || Read(u"CO\\DecimalMapping", v)) mapping = Trim(v.AsString());
    return DecimalsFromMapping(mapping);
  }
  TzvDecimalSettings s;
  auto get = [&](const char16_t* Name, Integer& Field) {
    if (Read(Name, v) && !VarIsNull(v) && !VarIsEmpty(v)) Field = v.AsInteger();
  };
  get(u"CO\\DiscountDecimals", s.Discount);
  get(u"CO\\MarkupDecimals", s.Markup);
  get(u"CO\\QuantityDecimals", s.Quantity);
  get(u"CO\\QuantityMultiplierDecimals", s.QuantityMultiplier);
  get(u"CO\\TaxRateDecimals", s.TaxRate);
  get(u"CO\\VolumeDecimals", s.Volume);
  get(u"CO\\WeightDecimals", s.Weight);
  get(u"CO\\ExchangeRateDecimals", s.ExchangeRate);
  get(u"CO\\DepreciationRateDecimals", s.DepreciationRate);
  get(u"CO\\DutyRateDecimals", s.DutyRate);
  get(u"CO\\InterestRateDecimals", s.InterestRate);
  get(u"CO\\QuantityMaxDigits", s.QuantityMaxDigits);
  get(u"CO\\PriceMaxDigits", s.PriceMaxDigits);
  get(u"CO\\AmountMaxDigits", s.AmountMaxDigits);
  return s;
}

void ApplyDecimals(const TzvDecimalSettings& S) {
  DomainDecimals[dmAmount] = S.Amount;
  DomainDecimals[dmDiscount] = S.Discount;
  DomainDecimals[dmMarkup] = S.Markup;
  DomainDecimals[dmCostPrice] = S.CostPrice;
  DomainDecimals[dmSellPrice] = S.CostPrice;
  DomainDecimals[dmQuantity] = S.Quantity;
  DomainDecimals[dmQuantityMultiplier] = S.QuantityMultiplier;
  DomainDecimals[dmTaxRate] = S.TaxRate;
  DomainDecimals[dmVolume] = S.Volume;
  DomainDecimals[dmWeight] = S.Weight;
  DomainDecimals[dmExchangeRate] = S.ExchangeRate;
  DomainDecimals[dmDepnRate] = S.DepreciationRate;
  DomainDecimals[dmDutyRate] = S.DutyRate;
  DomainDecimals[dmInterestRate] = S.InterestRate;
  MaxQuantityDigits = S.QuantityMaxDigits;
  MaxPriceDigits = S.PriceMaxDigits;
  MaxAmountDigits = S.AmountMaxDigits;
}

TDateTime SystemDateValue(std::optional<TDateTime> Stored, bool UseDOSDate, TDateTime Today) {
  if (UseDOSDate || !Stored || *Stored == 0) return Today;
  return *Stored;
}

TDateTime GetSystemDate() {
  const double d = GSystemDate.load();
  return d != 0 ? d : Date();
}
void SetSystemDate(TDateTime Value) { GSystemDate = Value; }
double GetCalculatorTaxRate() { return GCalculatorTaxRate.load(); }
void SetCalculatorTaxRate(double Value) { GCalculatorTaxRate = Value; }

}  // namespace ledgora
