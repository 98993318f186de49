#include "ZvCatalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "Exception.h"
#include "Strings.h"
#include "ZvEngineFixture.h"

namespace ledgora {
namespace {

using test::ErrorOf;

const char* const kDomains = R"({
  "domains": [{"name": "Code", "type": "String", "size": 8}, {"name": "Amount", "type": "Real"}],
  "templates": [{"name": "CTRL",
                 "fields": [{"name": "UserCode", "type": "String", "size": 8},
                            {"name": "Name", "type": "String", "size": 60}],
                 "indexes": [{"name": "UserName", "fields": "UserCode;Name", "options": ["Primary", "Unique"]}]}]
})";

TzvCatalogue ParseModule(const std::string& Module) {
  return TzvCatalogue::Parse({{"domains.json", kDomains}, {"XX.json", Module}});
}

TEST(Catalogue, TemplatesComeFirstAndDomainsGiveTypes) {
  const TzvCatalogue c = ParseModule(R"({"module": "XX", "tables": [
    {"name": "XXCTRL", "template": "CTRL", "fields": [{"name": "Extra", "type": "Long"}]},
    {"name": "XXCODE", "editions": "H", "fields": [
      {"name": "Code", "domain": "Code", "attributes": ["Required", "Upper"]},
      {"name": "Total", "domain": "Amount", "default": "1.5"},
      {"name": "Branch", "type": "String", "size": 6, "editions": "H"}],
     "indexes": [{"name": "Code", "fields": "Code", "options": ["Primary", "Unique", "Clustered"]}]}]})");
  const TzvCatalogueTable& ctrl = c.Table(u"xxctrl");
  ASSERT_EQ(ctrl.Fields.size(), 3u);
  EXPECT_EQ(ctrl.Fields[0].Name, u"UserCode");
  EXPECT_EQ(ctrl.Fields[2].Name, u"Extra");
  ASSERT_EQ(ctrl.Indexes.size(), 1u);
  EXPECT_EQ(ctrl.Indexes[0].Fields, u"UserCode;Name");
  EXPECT_EQ(ctrl.File, u"XX.json");

  const TzvCatalogueTable& code = c.Table(u"XXCODE");
  EXPECT_EQ(code.Fields[0].DataType, zvString);
  EXPECT_EQ(code.Fields[0].Size, 8);
  EXPECT_TRUE(code.Fields[0].Attributes.Contains(faRequired));
  EXPECT_TRUE(code.Fields[0].ExAttributes.Contains(zvaUpper));
  EXPECT_EQ(code.Fields[1].DataType, zvReal);
  EXPECT_TRUE(code.Fields[1].ExAttributes.Contains(zvaDefault));
  EXPECT_TRUE(code.Indexes[0].ZvOptions.Contains(zixClustered));
  EXPECT_EQ(c.Tables(u'H').size(), 2u);
  EXPECT_EQ(c.Tables(u'Q').size(), 1u);
  EXPECT_EQ(c.Tables().size(), 2u);
}

TEST(Catalogue, BadInputNamesFileAndEntry) {
  struct Case {
    const char* Name;
    std::string Module;
    const char* Expected;
  };
  const Case cases[] = {
      {"malformed JSON", R"({"module": "XX", "tables": [)", "Catalogue 'XX.json' entry '(file)': malformed JSON at line 1"},
      {"malformed JSON further down", "{\n\"module\": \"XX\",\n\"tables\": [}",
       "Catalogue 'XX.json' entry '(file)': malformed JSON at line 3"},
      {"unknown type", R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Strng", "size": 4}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': unknown type 'Strng' of field 'A'"},
      {"index over a missing field",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Long"}],
          "indexes": [{"name": "AB", "fields": "A;B"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': index 'AB' over missing field 'B'"},
      {"duplicate table",
       R"({"module": "XX", "tables": [{"name": "XXONE"}, {"name": "xxone"}]})",
       "Catalogue 'XX.json' entry 'xxone': duplicate table (also in 'XX.json')"},
      {"duplicate field",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Long"}, {"name": "a", "type": "Int"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': field 'a' declared twice"},
      {"text without a size", R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "String"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': bad size 0 for the type of field 'A'"},
      {"no type and no known domain",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "domain": "Nowhere"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': field 'A' has no type and no known domain"},
      {"unknown template", R"({"module": "XX", "tables": [{"name": "XXONE", "template": "MEMO"}]})",
       "Catalogue 'XX.json' entry 'XXONE': unknown template 'MEMO'"},
      {"unknown attribute",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Long", "attributes": ["Shiny"]}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': unknown attribute 'Shiny' of field 'A'"},
      {"index over an edition's field",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Long", "editions": "H"}],
          "indexes": [{"name": "A", "fields": "A"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': index 'A' over field 'A' of fewer editions"},
      {"a default that is no value of the type",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Long", "default": "1.5"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': bad default '1.5' of field 'A'"},
      {"a default out of range",
       R"({"module": "XX", "tables": [{"name": "XXONE", "fields": [{"name": "A", "type": "Byte", "default": "300"}]}]})",
       "Catalogue 'XX.json' entry 'XXONE': bad default '300' of field 'A'"},
      {"a table that is not an object", R"({"module": "XX", "tables": [7]})",
       "Catalogue 'XX.json' entry '(file)': a table is not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string error = ErrorOf([&] { ParseModule(c.Module); });
    EXPECT_EQ(error.substr(0, std::string(c.Expected).size()), c.Expected) << error;
  }
  // a duplicate across files names the file that declared it first
  const std::string across = ErrorOf([] {
    TzvCatalogue::Parse({{"domains.json", kDomains},
                         {"AA.json", R"({"module": "AA", "tables": [{"name": "T1"}]})"},
                         {"BB.json", R"({"module": "BB", "tables": [{"name": "T1"}]})"}});
  });
  EXPECT_EQ(across, "Catalogue 'BB.json' entry 'T1': duplicate table (also in 'AA.json')");
  EXPECT_EQ(ErrorOf([] { TzvCatalogue::Parse({{"domains.json", "{"}}); }).substr(0, 47),
            "Catalogue 'domains.json' entry '(file)': malfor");
}

TEST(Catalogue, UnknownTableIsAClearError) {
  const TzvCatalogue c = ParseModule(R"({"module": "XX", "tables": []})");
  EXPECT_EQ(c.Find(u"NOSUCH"), nullptr);
  EXPECT_EQ(ErrorOf([&] { c.Table(u"NOSUCH"); }), "Table 'NOSUCH' is not in the catalogue");
  EXPECT_EQ(ErrorOf([] { TzvCatalogue::Default().Table(u"ARCUSTX"); }), "Table 'ARCUSTX' is not in the catalogue");
}

// The compiled-in catalogue: one entry per file identifier of both editions.
TEST(Catalogue, CompiledInCatalogueHoldsBothEditions) {
  const TzvCatalogue& c = TzvCatalogue::Default();
  EXPECT_EQ(&c, &TzvCatalogue::Default());  // parsed once
  // the second edition: every file identifier (the non-file GLOBAL aside, ARDISC and SYUSER
  // once each) and the 14 system tables; the first adds its 16 tables
  EXPECT_EQ(c.Tables(u'Q').size(), 323u);
  EXPECT_EQ(c.Tables(u'H').size(), 339u);
  for (const char16_t* t : {u"COBRANCH", u"CODEPT", u"ICLOCN", u"ICQTY", u"ICTFER", u"FASPLIT", u"ICLNWORD"}) {
    SCOPED_TRACE(StringToUTF8(t));
    ASSERT_NE(c.Find(t), nullptr);
    EXPECT_FALSE(c.Find(t)->InEdition(u'Q'));
    EXPECT_TRUE(c.Find(t)->InEdition(u'H'));
  }
  // families by template
  struct Family {
    const char16_t* Table;
    const char16_t* Template;
    const char16_t* FirstField;
  };
  for (const Family& f : {Family{u"ARCTRL", u"CTRL", u"UserCode"}, Family{u"COCTLOG", u"CTLOG", u"LogID"},
                          Family{u"GLDELTA", u"DELTA", u"DeltaID"}, Family{u"GLDTFLD", u"DTFLD", u"DeltaID"},
                          Family{u"ICLINK", u"LINK", u"LinkID"}, Family{u"ARMEMO", u"MEMO", u"MemoID"},
                          Family{u"ARMEMOLN", u"MEMOLN", u"MemoID"}, Family{u"GLCAT1", u"CAT1", u"Code"},
                          Family{u"FACAT2", u"CAT2", u"Code"}}) {
    SCOPED_TRACE(StringToUTF8(f.Table));
    const TzvCatalogueTable& t = c.Table(f.Table);
    EXPECT_EQ(t.Template, f.Template);
    EXPECT_EQ(t.Fields.at(0).Name, f.FirstField);
  }
  // a first-edition field of a shared table
  const TzvCatalogueTable& tran = c.Table(u"ARTRAN");
  const auto branch = std::find_if(tran.Fields.begin(), tran.Fields.end(),
                                   [](const TzvCatalogueField& f) { return f.Name == u"BranchCode"; });
  ASSERT_NE(branch, tran.Fields.end());
  EXPECT_FALSE(branch->InEdition(u'Q'));
  EXPECT_EQ(branch->Domain, u"COBRANCH");
  EXPECT_FALSE(branch->Source.empty());
}

}  // namespace
}  // namespace ledgora
