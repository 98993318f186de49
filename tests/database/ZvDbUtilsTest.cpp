#include "ZvDbUtils.h"

#include <gtest/gtest.h>

#include <map>

#include "DBTypes.h"
#include "Strings.h"
#include "uDomains.h"

namespace ledgora {
namespace {

TEST(DbUtils, SessionCodes) {
  struct Case {
    Integer Slot;
    TzvSessionType Type;
    Integer Bound, Span;
    const char16_t* Code;
  };
  const Case cases[] = {
      {0, stWEB, 100, 0, u"None"},    {-3, stWEB, 100, 0, u"None"},  {1, stODB, 100, 0, u"ODB 1"},
      {7, stWIN, 100, 0, u"Win 7"},   {42, stWRK, 100, 0, u"Wrk 42"}, {99, stCMD, 100, 0, u"Cmd 99"},
      {100, stCMD, 100, 0, u"Anon"},  {250, stWEB, 100, 0, u"Anon"},  {21, stWEB, 100, 20, u"Web 1"},
      {20, stLEG, 100, 20, u"Leg 20"}, {45, stCOM, 100, 20, u"COM 5"}, {3, stWEB, 100, 1, u"Web 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSessionCode(c.Slot, c.Type, c.Bound, c.Span), c.Code) << c.Slot;
}

TEST(DbUtils, VersionRules) {
  const std::pair<const char16_t*, const char16_t*> table[] = {
      {u"2.5Q", u"Q"}, {u"080H", u"H"}, {u"3.50", u"0"}, {u"7.99", u"0"}, {u"5.12", u"0"},
      {u"3.49", u"H"}, {u"8.00", u"H"}, {u"080X", u""},  {u"", u""},
  };
  for (const auto& [v, p] : table) EXPECT_EQ(TableVersionProduct(v), p) << StringToUTF8(v);
  const std::pair<const char16_t*, const char16_t*> codes[] = {
      {u"080Q", u"Q"}, {u"2.5H", u"H"}, {u"6.99", u"H"}, {u"3.50", u"H"}, {u"7.00", u"0"}, {u"8.10", u"0"}, {u"08X-", u""},
  };
  for (const auto& [v, p] : codes) EXPECT_EQ(VersionCodeProduct(v), p) << StringToUTF8(v);
}

TEST(DbUtils, TableModulePrefixAndPaths) {
  EXPECT_EQ(TableModulePrefix(u"gstrate"), u"GST");
  EXPECT_EQ(TableModulePrefix(u"GLACCT"), u"GL");
  EXPECT_EQ(TableModulePrefix(u"C"), u"C");
  EXPECT_EQ(JoinFullPath(u"/data/sys/", u"../DEMO/"), u"/data/DEMO/");
  EXPECT_EQ(JoinFullPath(u"/data/sys", u"co\\one"), u"/data/sys/co/one");
  EXPECT_EQ(JoinFullPath(u"/data/sys/", u"/abs/co/"), u"/abs/co/");
  EXPECT_EQ(JoinFullPath(u"/data/./sys/", String()), u"/data/sys/");
  EXPECT_THROW(JoinFullPath(String(), String()), EDatabaseError);
}

TEST(DbUtils, DecimalMappingTexts) {
  const TzvDecimalSettings d = DecimalsFromMapping(kDefaultDecimalMapping);
  EXPECT_EQ(d, TzvDecimalSettings());  // the default text gives the default settings
  const TzvDecimalSettings m = DecimalsFromMapping(u"31030000000040050006078000");
  EXPECT_EQ(m.Amount, 3);
  EXPECT_EQ(m.Discount, 3);
  EXPECT_EQ(m.Markup, 4);
  EXPECT_EQ(m.CostPrice, 5);
  EXPECT_EQ(m.Quantity, 0);
  EXPECT_EQ(m.TaxRate, 6);
  EXPECT_EQ(m.Volume, 7);
  EXPECT_EQ(m.Weight, 8);
  for (const char16_t* bad : {u"", u"2001", u"2001000000002002000200000X", u"200100000000200200020000001"})
    EXPECT_THROW(DecimalsFromMapping(bad), EDatabaseError) << StringToUTF8(bad);
}

TEST(DbUtils, CompanySettingsToDecimals) {
  std::map<String, Variant> rows;
  const TzvControlReader read = [&](const String& Name, Variant& V) {
    const auto it = rows.find(Name);
    if (it == rows.end()) return false;
    V = it->second;
    return true;
  };
  // newer control tables: one setting each, absent ones default
  rows[u"CO\\QuantityDecimals"] = 3;
  rows[u"CO\\TaxRateDecimals"] = 4;
  rows[u"CO\\PriceMaxDigits"] = 10;
  rows[u"DecimalMapping"] = String(u"40000000000000000000000000");  // not read by newer tables
  TzvDecimalSettings s = ReadDecimals(read, false);
  EXPECT_EQ(s.Quantity, 3);
  EXPECT_EQ(s.TaxRate, 4);
  EXPECT_EQ(s.PriceMaxDigits, 10);
  EXPECT_EQ(s.Amount, 2);
  EXPECT_EQ(s.Discount, 1);
  // older ones: the mapping row, else the CO\ row, else the default text
  EXPECT_EQ(ReadDecimals(read, true).Amount, 4);
  rows.erase(u"DecimalMapping");
  rows[u"CO\\DecimalMapping"] = String(u"10000000000000000000000000");
  EXPECT_EQ(ReadDecimals(read, true).Amount, 1);
  rows.clear();
  EXPECT_EQ(ReadDecimals(read, true), TzvDecimalSettings());

  ResetDomainSettings();
  s.CostPrice = 4;
  ApplyDecimals(s);
  EXPECT_EQ(DomainDecimals[dmQuantity].load(), 3);
  EXPECT_EQ(DomainDecimals[dmSellPrice].load(), 4);  // sell price follows cost price
  EXPECT_EQ(MaxPriceDigits.load(), 10);
  ResetDomainSettings();
}

TEST(DbUtils, SystemDate) {
  const TDateTime today = 46000, stored = 45500;
  EXPECT_EQ(SystemDateValue(stored, false, today), stored);
  EXPECT_EQ(SystemDateValue(stored, true, today), today);
  EXPECT_EQ(SystemDateValue(std::nullopt, false, today), today);
  EXPECT_EQ(SystemDateValue(0.0, false, today), today);
  EXPECT_EQ(GetCalculatorTaxRate(), 15.0);
}

}  // namespace
}  // namespace ledgora
