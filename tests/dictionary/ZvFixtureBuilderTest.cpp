#include "ZvFixtureBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Variant.h"
#include "ZvCatalogue.h"
#include "ZvEngineFixture.h"
#include "ZvField.h"
#include "ZvSeedWriter.h"

namespace ledgora {
namespace {

using test::ErrorOf;

class FixtureBuilder : public test::EngineFixture {
 protected:
  // The stored rows of a table, each as its fields' values joined by "|".
  std::vector<std::string> Rows(const std::string& File, std::initializer_list<const char16_t*> Fields) {
    test::SharedPtr s = Open(Path(File));
    std::vector<std::string> out;
    std::vector<Byte> b(s->FRecBufSize);
    for (Integer rec = 1; rec <= s->FDataHead.LastRec; ++rec) {
      if (s->ReadRec({}, false, false, {zvInUse}, rec, b.data()) != zvOK) continue;
      std::string row;
      TzvField f;
      f.Using(b.data());
      for (const char16_t* n : Fields)
        row += (row.empty() ? "" : "|") + StringToUTF8(VarToStr(f.Using(s->FFieldDefs->FieldByName(n)).GetAsVariant()));
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(FixtureBuilder, BothEditionsGetEveryTableAndTheSeed) {
  for (const WideChar product : {u'H', u'Q'}) {
    const std::string root = std::string("root") + static_cast<char>(product);
    SCOPED_TRACE(root);
    TzvFixtureOptions o;
    o.Product = product;
    BuildFixture(Path(root), o);

    size_t system = 0, company = 0;
    for (const TzvCatalogueTable* t : TzvCatalogue::Default().Tables(product)) {
      const bool sys = t->Module == u"SY";
      (sys ? system : company)++;
      EXPECT_TRUE(std::filesystem::exists(PathA(root + (sys ? "/SYSTEM/" : "/DEMO/") + StringToUTF8(t->Name) + ".DAT")))
          << StringToUTF8(t->Name);
    }
    EXPECT_EQ(system, 14u);
    for (const char* empty : {"LOGIN", "SNAPSHOT"}) {
      ASSERT_TRUE(std::filesystem::exists(PathA(root + "/SYSTEM/" + empty)));
      EXPECT_EQ(std::filesystem::file_size(PathA(root + "/SYSTEM/" + empty)), 0u);
    }
    // the system file carries the edition's release
    EXPECT_EQ(SystemFileName(Path(root + "/SYSTEM")), Path(root + "/SYSTEM/SYCTRL.DAT"));
    EXPECT_EQ(SystemRelease(Path(root + "/SYSTEM")), ReleaseOfEdition(product));
    EXPECT_EQ(Open(Path(root + "/DEMO/GLACCT.DAT"))->FFileHead.Version, ReleaseOfEdition(product));

    EXPECT_EQ(Rows(root + "/SYSTEM/SYCOMP.DAT", {u"CompanyID", u"CompanyCode", u"CompanyPath"}),
              std::vector<std::string>{"1|DEMO|" + PathA(root + "/DEMO")});
    EXPECT_EQ(Rows(root + "/SYSTEM/SYUSER.DAT", {u"UserCode", u"Password", u"DefaultCompanyID"}),
              std::vector<std::string>{"ADMIN||1"});
    EXPECT_EQ(Rows(root + "/DEMO/COUSER.DAT", {u"UserCode"}), std::vector<std::string>{"ADMIN"});
    EXPECT_EQ(Rows(root + "/DEMO/COCTRL.DAT", {u"Name", u"Value"}).size(), 3u);
    const auto periods = Rows(root + "/DEMO/COPERIOD.DAT", {u"PeriodID", u"YearNo", u"PeriodNo"});
    ASSERT_EQ(periods.size(), 12u);
    EXPECT_EQ(periods.front(), "1|2026|1");
    EXPECT_EQ(periods.back(), "12|2026|12");
    EXPECT_EQ(Rows(root + "/DEMO/COGST.DAT", {u"GstCode"}), (std::vector<std::string>{"S", "Z", "E"}));
    EXPECT_EQ(Rows(root + "/DEMO/COFXCURR.DAT", {u"CurrencyCode"}), std::vector<std::string>{"NZD"});
    EXPECT_EQ(Rows(root + "/DEMO/GLACCT.DAT", {u"AccountCode"}).size(), 7u);
    EXPECT_TRUE(Rows(root + "/DEMO/ARCUST.DAT", {u"CustomerCode"}).empty());
  }
}

TEST_F(FixtureBuilder, AFolderWithoutASystemFileHasNoRelease) {
  std::filesystem::create_directory(PathA("empty"));
  EXPECT_NE(ErrorOf([&] { SystemRelease(Path("empty")); }), "");
}

TEST_F(FixtureBuilder, AnExistingFolderIsNotOverwritten) {
  TzvFixtureOptions o;
  o.Seed = false;
  BuildCompanyFolder(Path("co"), o);
  EXPECT_EQ(ErrorOf([&] { BuildCompanyFolder(Path("co"), o); }).substr(0, 13), "Create failed");
}

// The seed is one transaction: a failing row leaves no row of it in any table.
TEST_F(FixtureBuilder, ASeedThatFailsWritesNothing) {
  TzvFixtureOptions o;
  o.Seed = false;
  BuildCompanyFolder(Path("co"), o);
  {
    TzvSeedWriter w(Path("co"), kzvCatalogueDataExt);
    w.Begin();
    w.Add(u"GLACCT", {{u"AccountCode", u"1000"}, {u"AccountName", u"Bank"}});
    w.Add(u"COUSER", {{u"UserCode", u"ADMIN"}});
    EXPECT_EQ(ErrorOf([&] { w.Add(u"GLACCT", {{u"NoSuchField", 1}}); }), "Field 'NoSuchField' not found");
  }
  EXPECT_TRUE(Rows("co/GLACCT.DAT", {u"AccountCode"}).empty());
  EXPECT_TRUE(Rows("co/COUSER.DAT", {u"UserCode"}).empty());
  // and a unique key broken inside the transaction fails it whole
  {
    TzvSeedWriter w(Path("co"), kzvCatalogueDataExt);
    w.Begin();
    w.Add(u"COUSER", {{u"UserCode", u"ADMIN"}});
    const std::string error = ErrorOf([&] {
      w.Add(u"GLACCT", {{u"AccountCode", u"1000"}});
      w.Add(u"GLACCT", {{u"AccountCode", u"1000"}});
      w.Commit();
    });
    EXPECT_NE(error, "");
  }
  EXPECT_TRUE(Rows("co/GLACCT.DAT", {u"AccountCode"}).empty());
  EXPECT_TRUE(Rows("co/COUSER.DAT", {u"UserCode"}).empty());
}

}  // namespace
}  // namespace ledgora
