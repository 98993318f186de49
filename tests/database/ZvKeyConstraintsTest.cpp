// Key constraints: the relation fields of a record must hold codes of their domain's table;
// refreshing the database's tables shows other datasets' rows to browsing tables.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "ZvKeyConstraints.h"
#include "ZvMetaData.h"

namespace ledgora::test {
namespace {

class KeyConstraints : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    CreateTestTable(CompanyPath(), u"ZTGRP");
    Co();  // loads the dictionary
    TzvMetaManager& m = MetaManager();
    const String module = m.Modules.SortedItem(0)->FModuleCode;
    if (!m.Domains.GetNamedItem(u"ZZ Group"))
      m.Domains.Add(u"ZZ Group", module, u"ZTGRP", String(), u"Group", u"Code", u"Name", TDomainFlags());
    if (!m.Domains.GetNamedItem(u"ZZ Unchecked"))
      m.Domains.Add(u"ZZ Unchecked", module, u"ZTGRP", String(), u"Group", u"Code", u"Name",
                    TDomainFlags({dfSkipChecks}));
    m.Domains.Reindex();
    FRelations = {
        m.Relations.Add(u"ZZ Group", module, u"ZTEST", u"Grp", String(), String(), false, false, true),
        m.Relations.Add(u"ZZ Group", module, u"ZTEST", u"Name", u"Kind", u"A;B", false, false, true),
        m.Relations.Add(u"ZZ Unchecked", module, u"ZTEST", u"Kind", String(), String(), false, false, true),
    };
    m.Relations.Reindex();
  }
  void TearDown() override {
    // other tests write the same table without these relations
    for (TzvRelationItem* r : FRelations) r->FSkipConstraintCheck = true;
    TableFixture::TearDown();
  }
  std::vector<TzvRelationItem*> FRelations;
};

TEST_F(KeyConstraints, RelationFieldsMustHoldCodesOfTheirDomain) {
  auto& co = Co();
  auto groups = co.Table(u"Code", u"ZTGRP");
  Add(*groups, u"G1", u"first", u"N", u"", 0);
  Add(*groups, u"AB", u"second", u"N", u"", 0);
  auto t = co.Table();
  struct Case {
    const char16_t *Grp, *Name, *Kind, *Fields;
    const char* Failing;  // "" when every code holds
  };
  const Case cases[] = {
      {u"G1", u"x", u"N", u"", ""},                  // the code exists; the name is not tested for kind N
      {u"", u"x", u"N", u"", ""},                    // an empty code passes
      {u"NOPE", u"x", u"N", u"", "Grp"},             // a missing code
      {u"NOPE", u"x", u"N", u"Name;Kind", ""},       // only the named fields are checked
      {u"G1", u"gone", u"A", u"", "Name"},           // the test field's value brings the relation in
      {u"G1", u"AB", u"B", u"", ""},                 //   and the code exists
      {u"G1", u"x", u"Q", u"", ""},                  // a domain that skips checks
  };
  for (const Case& c : cases) {
    Add(*t, u"K1", c.Name, c.Kind, c.Grp, 0);
    ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K1")), {}));
    TField* failing = CheckKeyConstraints(*t, c.Fields);
    EXPECT_EQ(failing ? StringToUTF8(failing->GetFieldName()) : "", c.Failing) << StringToUTF8(c.Grp);
    if (failing) {
      EXPECT_EQ(ErrorText([&] { CheckKeyConstraints(*t, c.Fields, true); }),
                StringToUTF8(failing->GetFieldName()) + " '" + StringToUTF8(failing->GetAsString()) + "' not found");
    }
    t->Delete();
  }
}

TEST_F(KeyConstraints, RefreshTablesShowsOtherDatasetsRowsToBrowsingTables) {
  auto& co = Co();
  auto reader = co.Table();
  reader->First();
  EXPECT_TRUE(reader->Eof());
  auto writer = co.Table();
  Add(*writer, u"K1", u"x", u"N", u"", 0);
  co.Company->RefreshTables();
  reader->First();
  EXPECT_FALSE(reader->Eof());
  EXPECT_EQ(reader->GetRecordCount(), 1);
}

}  // namespace
}  // namespace ledgora::test
