#include "ZvFixtureBuilder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <tuple>

#include "DateTime.h"
#include "Exception.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvCatalogue.h"
#include "ZvSeedWriter.h"
#include "ZvShared.h"
#include "ZvTableCreator.h"

namespace ledgora {

namespace {

namespace fs = std::filesystem;

void MakeFolder(const String& Folder) {
  std::error_code ec;
  fs::create_directories(fs::path(StringToUTF8(Folder)), ec);
  if (ec) throw EDatabaseError(u"Cannot create folder '%s'", {Folder});
}

String Join(const String& Folder, const String& Name) {
  return Folder.empty() || Folder.back() == u'/' ? Folder + Name : Folder + u"/" + Name;
}

// The tables of one side: the system module's or every other module's.
void CreateTables(const String& Folder, bool System, const TzvFixtureOptions& Options) {
  MakeFolder(Folder);
  TzvCreateOptions create;
  create.DbKey = Options.DbKey;
  for (const TzvCatalogueTable* t : TzvCatalogue::Default().Tables(Options.Product))
    if ((t->Module == u"SY") == System) CreateCatalogueTable(Folder, *t, Options.Product, create);
}

// A setting row of a control table: a shared value (no user) of variant type 258 (text).
TzvSeedWriter::TValues Setting(const String& Name, const String& Value) {
  return {{u"Name", Name}, {u"Type", 258}, {u"Value", Value}};
}

}  // namespace

void BuildSystemFolder(const String& Folder, const String& CompanyFolder, const TzvFixtureOptions& Options) {
  CreateTables(Folder, true, Options);
  for (const char* empty : {"LOGIN", "SNAPSHOT"}) {
    const std::string name = StringToUTF8(Join(Folder, S(empty)));
    std::ofstream out(name, std::ios::binary | std::ios::app);
    if (!out) throw EDatabaseError(u"Cannot create '%s'", {UTF8ToString(name)});
  }
  if (!Options.Seed) return;
  TzvSeedWriter w(Folder, kzvCatalogueDataExt);
  w.Begin();
  w.Add(u"SYCOMP", {{u"CompanyCode", Options.CompanyCode}, {u"CompanyName", Options.CompanyName},
                    {u"CompanyPath", CompanyFolder}, {u"CompanyType", u"L"}});
  w.Add(u"SYUSER", {{u"UserCode", Options.UserCode}, {u"UserType", u"U"}, {u"UserName", u"Administrator"},
                    {u"DefaultCompanyID", 1}, {u"OTPStatus", u"N"}});
  w.Add(u"SYCONN", {{u"CompanyID", 1}, {u"UserCode", Options.UserCode}, {u"LineNo", 1}});
  w.Add(u"SYCTRL", Setting(u"SY\\SystemName", u"Ledgora"));
  w.Commit();
}

void BuildCompanyFolder(const String& Folder, const TzvFixtureOptions& Options) {
  CreateTables(Folder, false, Options);
  if (!Options.Seed) return;
  TzvSeedWriter w(Folder, kzvCatalogueDataExt);
  w.Begin();
  w.Add(u"COUSER", {{u"UserCode", Options.UserCode}, {u"UserName", u"Administrator"}});
  w.Add(u"COCTRL", Setting(u"CO\\CompanyName", Options.CompanyName));
  w.Add(u"COCTRL", Setting(u"CO\\DefaultGstCode", u"S"));
  w.Add(u"COCTRL", Setting(u"CO\\BaseCurrencyCode", Options.CurrencyCode));
  w.Add(u"COFXCURR", {{u"CurrencyCode", Options.CurrencyCode}, {u"CurrencyName", u"Base Currency"}});
  w.Add(u"COTAXREG", {{u"RegimeCode", u"GST"}, {u"RegimeName", u"Goods and Services Tax"},
                      {u"DefaultGstCode", u"S"}, {u"CurrencyCode", Options.CurrencyCode}});
  for (const auto& [code, name, rate] : {std::tuple{u"S", u"Standard", 15.0}, std::tuple{u"Z", u"Zero Rated", 0.0},
                                         std::tuple{u"E", u"Exempt", 0.0}})
    w.Add(u"COGST", {{u"GstCode", code}, {u"Description", name}, {u"RegimeCode", u"GST"}, {u"Rate", rate}});
  const String year = IntToStr(Options.Year);
  w.Add(u"COYEAR", {{u"YearNo", Options.Year}, {u"YearName", year}});
  static const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                            u"July",    u"August",   u"September", u"October", u"November", u"December"};
  for (Integer m = 1; m <= 12; ++m) {
    // the last day of a month: the day before the first of the next
    const TDateTime start = EncodeDate(static_cast<Word>(Options.Year), static_cast<Word>(m), 1);
    const TDateTime next = m == 12 ? EncodeDate(static_cast<Word>(Options.Year + 1), 1, 1)
                                   : EncodeDate(static_cast<Word>(Options.Year), static_cast<Word>(m + 1), 1);
    w.Add(u"COPERIOD", {{u"PeriodName", String(kMonths[m - 1]) + u" " + year}, {u"YearNo", Options.Year},
                        {u"PeriodNo", m}, {u"StartDate", Variant::FromDate(start)},
                        {u"EndDate", Variant::FromDate(next - 1)}});
  }
  for (const auto& [code, name, cls] :
       {std::tuple{u"1000", u"Bank", u"A"}, std::tuple{u"1100", u"Accounts Receivable", u"A"},
        std::tuple{u"2000", u"Accounts Payable", u"L"}, std::tuple{u"2200", u"GST Payable", u"L"},
        std::tuple{u"3000", u"Retained Earnings", u"C"}, std::tuple{u"4000", u"Sales", u"I"},
        std::tuple{u"5000", u"Purchases", u"E"}})
    w.Add(u"GLACCT", {{u"AccountCode", code}, {u"AccountName", name}, {u"AccountClass", cls}});
  w.Commit();
}

String SystemFileName(const String& SystemFolder) { return CatalogueFileName(SystemFolder, u"SYCTRL"); }

AnsiString SystemRelease(const String& SystemFolder) {
  TzvShared* s = new TzvShared(nullptr, nullptr, false);
  std::unique_ptr<TzvShared, void (*)(TzvShared*)> hold(s, [](TzvShared* p) { delete p; });
  s->FBaseName = SystemFileName(SystemFolder);
  s->Open(false);
  return s->FFileHead.Version;
}

void BuildFixture(const String& Root, const TzvFixtureOptions& Options) {
  const String company = Join(Root, Options.CompanyCode);
  BuildSystemFolder(Join(Root, u"SYSTEM"), company, Options);
  BuildCompanyFolder(company, Options);
}

}  // namespace ledgora
