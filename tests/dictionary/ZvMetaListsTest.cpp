#include "ZvMetaLists.h"

#include <gtest/gtest.h>

#include <functional>

#include "DBTypes.h"
#include "Exception.h"
#include "Strings.h"
#include "uMeta80Tables.h"
#include "uPermissions.h"
#include "ZvMetaData.h"

namespace ledgora {
namespace {

// A small manager: module AA (master) with tables AATAB and AALINK, module BB needing AA,
// code domain AATAB, record-id domain AATAB, word table AAWORD.
void Seed(TzvMetaManager& M) {
  M.Modules.Add(u"AA", u"Alpha", u"AATAB", {mfMast});
  M.Modules.Add(u"BB", u"Beta", String(), {});
  M.Modules.AddDepends(u"BB", u"AA");
  M.Idents.Add(u"AA", u"AATAB", u"Thing", itPublicFile);
  M.Idents.Add(u"AA", u"AALINK", u"Link", itPublicFile);
  M.Idents.Add(u"AA", u"AAWORD", u"Word", itDataFile);
  M.Idents.Add(u"BB", u"BBNOTDOMAIN", u"Other", itDataFile);
  M.Domains.Add(u"AATAB", u"AA", u"AATAB", String(), u"AA Thing", u"ThingCode", u"ThingName", TDomainFlags{});
  M.IDDomains.Add(u"AATAB", u"AA", u"AATAB", u"AA Thing", u"ThingID", u"AA Thing ID", false);
  M.WordTables.Add(u"AAWORD", u"AACTRL", u"Thing");
}

enum Kind { kDatabase, kAssertion, kException };

struct Refusal {
  const char* Name;
  std::function<void(TzvMetaManager&)> Call;
  Kind ErrorKind;
  const char16_t* Message;
};

TEST(ZvMetaLists, BuilderRefusals) {
  const Refusal cases[] = {
      {"identifier of an undeclared module", [](TzvMetaManager& M) { M.Idents.Add(u"ZZ", u"ZZTAB", u"X", itDataFile); },
       kDatabase, u"Module 'ZZ' not found"},
      {"dependency of an undeclared module", [](TzvMetaManager& M) { M.Modules.AddDepends(u"ZZ", u"AA"); }, kDatabase,
       u"Module 'ZZ' not found"},
      {"dependency on an undeclared module", [](TzvMetaManager& M) { M.Modules.AddDepends(u"AA", u"ZZ"); }, kDatabase,
       u"Module 'ZZ' not found"},
      {"relation of an undeclared domain table",
       [](TzvMetaManager& M) { M.Relations.Add(u"ZZTAB", u"AALINK", u"ThingCode", false); }, kDatabase,
       u"Ident 'ZZTAB' not found"},
      {"relation on an undeclared table",
       [](TzvMetaManager& M) { M.Relations.Add(u"AATAB", u"ZZTAB", u"ThingCode", false); }, kDatabase,
       u"Ident 'ZZTAB' not found"},
      {"relation to a table that is no code domain",
       [](TzvMetaManager& M) { M.Relations.Add(u"BBNOTDOMAIN", u"AALINK", u"Code", u"Kind", u"A", false); },
       kAssertion, u"Assertion failure: invalid DomainName BBNOTDOMAIN"},
      {"setting of a record-id-only domain",
       [](TzvMetaManager& M) {
         M.IDDomains.Add(u"AALINK", u"AA", u"AALINK", u"Link", u"LinkID", u"Link ID", false);
         M.Settings.Add(u"AALINK", u"AA", u"Setting", false);
       },
       kAssertion, u"Assertion failure"},
      {"record-id setting of a code-only domain",
       [](TzvMetaManager& M) {
         M.Domains.Add(u"AALINK", u"AA", u"AALINK", String(), u"Link", u"LinkCode", u"LinkName", TDomainFlags{});
         M.IDSettings.Add(u"AALINK", u"AA", u"Setting", false);
       },
       kAssertion, u"Assertion failure"},
      {"field alias of an undeclared table", [](TzvMetaManager& M) { M.FieldAlias.Add(u"ZZTAB", u"F", u"G"); },
       kAssertion, u"Assertion failure"},
      {"index alias of an undeclared table", [](TzvMetaManager& M) { M.IndexAlias.Add(u"ZZTAB", u"I", u"J"); },
       kAssertion, u"Assertion failure"},
      {"tracked undeclared table", [](TzvMetaManager& M) { M.Trackables.Add(u"ZZTAB", true); }, kAssertion,
       u"Assertion failure"},
      {"tracked undeclared table, field form",
       [](TzvMetaManager& M) { M.Trackables.Add(u"ZZTAB", u"ID", u"A;B"); }, kAssertion, u"Assertion failure"},
      {"undeclared word table", [](TzvMetaManager& M) { M.WordTables.Add(u"ZZWORD", u"ZZCTRL", u"W"); }, kAssertion,
       u"Assertion failure"},
      {"word source of an undeclared word table",
       [](TzvMetaManager& M) { M.WordSources.Add(u"AATAB", u"AATAB", String(), String()); }, kAssertion,
       u"Assertion failure"},
      {"word source from an undeclared table",
       [](TzvMetaManager& M) { M.WordSources.Add(u"AAWORD", u"ZZTAB", String(), String()); }, kAssertion,
       u"Assertion failure"},
      {"missing domain definition", [](TzvMetaManager& M) { M.DomainDefinitions.Find(u"Nothing"); }, kDatabase,
       u"Domain definition 'Nothing' not found"},
      {"second field-security entry of a key",
       [](TzvMetaManager& M) {
         M.SecurityAccess.Add(u"AATAB", u"Cost", u"AACost", String());
         M.SecurityAccess.Add(u"aatab", u"cost", u"AACost", String());
       },
       kException, u"Duplicate field security access added for aatab.cost"},
      {"declaration of an unknown calculation class",
       [](TzvMetaManager& M) {
         const TzvMetaOp op{moCalc, 0, zvReal, 0, 0, {u"F", u"F", u"Amount", u"", u"TzvNoSuchCalc", u"AATAB"}};
         RunMetaOps(&op, 1, M, [](const char16_t*) -> const TzvCalcClass* { return nullptr; });
       },
       kAssertion, u"Assertion failure: unknown calculation class TzvNoSuchCalc"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.Name);
    TzvMetaManager m;
    Seed(m);
    try {
      c.Call(m);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(c.ErrorKind, kDatabase);
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(c.Message));
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(c.ErrorKind, kAssertion);
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(c.Message));
    } catch (const Exception& e) {
      EXPECT_EQ(c.ErrorKind, kException);
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(c.Message));
    }
  }
}

TEST(ZvMetaLists, VersionLettersMustAgree) {
  struct TNoLoad : TzvMetaData {
    using TzvMetaData::TzvMetaData;
    void Load(TzvMetaManager&) override {}
  };
  EXPECT_THROW(TNoLoad(u"080Q", u"080H", zvLatestVersion), EAssertionFailed);
  TNoLoad lower(u"080Q", u"080q", zvLatestVersion);  // letters compare without regard to case
  EXPECT_EQ(lower.FProduct, u'Q');
}

TEST(ZvMetaLists, RelationForms) {
  TzvMetaManager m;
  Seed(m);
  // short form: stored exempt whatever its own flag; primary on the domain's own key field
  const TzvRelationItem* own = m.Relations.Add(u"AATAB", u"AATAB", u"ThingCode", false);
  EXPECT_TRUE(own->FSkipConstraintCheck);
  EXPECT_TRUE(own->FPrimaryRel);
  EXPECT_EQ(own->FModuleCode, u"AA");
  EXPECT_EQ(own->FSortCode, u"AATAB,AATAB0001");
  const TzvRelationItem* test = m.Relations.Add(u"AATAB", u"AALINK", u"AccountCode", u"Kind", u"T", false);
  EXPECT_FALSE(test->FSkipConstraintCheck);
  EXPECT_FALSE(test->FPrimaryRel);
  EXPECT_EQ(test->FCount, 2);
  // a custom relation may name a domain nobody declared
  const TzvRelationItem* custom =
      m.Relations.Add(u"X.LDB", u"AA", u"AALINK", u"Custom", String(), String(), false, false, true);
  EXPECT_TRUE(custom->FCustomRelation);
  EXPECT_EQ(TzvRelationList::ModuleOfTable(u"gsttran"), u"GST");
  EXPECT_EQ(TzvRelationList::ModuleOfTable(u"GSRTHD"), u"GS");
  // a partial search meets the domain's first relation in table order
  Integer index;
  ASSERT_TRUE(m.Relations.Find(u"AATAB", index, true));
  EXPECT_EQ(m.Relations.SortedItem(index), test);
  EXPECT_EQ(m.Relations.SortedItem(index + 1), own);
  // identifiers: file types take the plural of their record name; others keep the module prefix
  const TzvIdentItem* memo = m.Idents.Add(u"BB", u"BBGLOBAL", u"Global Memo", itNonFile);
  EXPECT_EQ(memo->FIdentName, u"BB Global Memo");
  EXPECT_EQ(m.Idents.Find(u"aatab")->FIdentName, u"Things");
  EXPECT_TRUE(m.Idents.IdentAvailable(u"AATAB"));
  m.Modules.Find(u"AA")->FAvailable = false;
  EXPECT_FALSE(m.Idents.IdentAvailable(u"AATAB"));
  EXPECT_FALSE(m.Idents.IdentAvailable(u"ZZTAB"));
}

// Positional walks see declaration order even after a search has sorted the index.
TEST(ZvMetaLists, DeclarationOrderBesideSortedIndex) {
  TzvMetaManager m;
  Seed(m);
  for (const char16_t* t : {u"ZZ1", u"AA1", u"MM1"}) m.Idents.Add(u"AA", t, u"X", itDataFile);
  ASSERT_NE(m.Idents.Find(u"MM1"), nullptr);
  std::vector<String> walked;
  for (Integer i = 4; i < m.Idents.Count(); ++i) walked.push_back(m.Idents.GetItem(i)->FIdentCode);
  EXPECT_EQ(walked, (std::vector<String>{u"ZZ1", u"AA1", u"MM1"}));
  // a later append is found at once
  m.Idents.Add(u"AA", u"AB1", u"X", itDataFile);
  EXPECT_NE(m.Idents.Find(u"AB1"), nullptr);
  const auto& modIdents = m.Modules.Find(u"AA")->FIdents;
  EXPECT_EQ(modIdents.back()->FIdentCode, u"AB1");
}

TEST(ZvMetaLists, DomainLookups) {
  TzvMetaManager m;
  Seed(m);
  m.DomainDefinitions.Add(u"Thing Code", zvString, 10, 0, u"AATAB", true);
  m.DomainDefinitions.Add(u"Other Thing", zvString, 12, 6, u"aatab", false);
  EXPECT_EQ(m.DomainDefinitions.IndexOf(u"thing code"), 0);
  EXPECT_EQ(m.DomainDefinitions.IndexOf(u"Nothing"), -1);
  EXPECT_EQ(m.DomainDefinitions.FindMetaDomain(u"AATAB")->FDomainName, u"Other Thing");  // the last one
  EXPECT_EQ(m.DomainDefinitions.Find(u"Other Thing")->GetDisplayWidth(), 6);
  EXPECT_EQ(m.DomainDefinitions.Find(u"Thing Code")->GetDisplayWidth(), 10);
  EXPECT_EQ(m.Domains.FindByTable(u"aatab")->FKeyFieldName, u"ThingCode");
  const TzvDomainItem* flagged =
      m.Domains.Add(u"AALINK", u"AA", u"AALINK", String(), u"Link", u"LinkCode", String(), true, false, false);
  EXPECT_EQ(DomainFlagsToByte(flagged->FFlags), 1 + 2 + 4);
  EXPECT_FALSE(flagged->Mergeable());
  EXPECT_TRUE(flagged->GetHasMemos());
  EXPECT_EQ(ModuleFlagsToByte(ModuleFlagsFromByte(28)), 28);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

// Field security answers through the permission facade: read levels for reading, write levels
// for writing, both permissions when two are named; a field without an entry is open.
TEST(ZvMetaLists, FieldSecurity) {
  TPermissionHooks hooks;
  hooks.Permitted = [](const String& Token, Integer Level) {
    if (Token == u"COCost") return Level <= 1;  // read only
    return Token == u"COPrice";
  };
  SetCompanyPermissionHooks(hooks);
  TzvMetaManager m;
  m.SecurityAccess.Add(u"ICPROD", u"CostPrice", u"COCost", String());
  m.SecurityAccess.Add(u"ICPROD", u"SellPrice1", u"COPrice", u"COCost");
  m.SecurityAccess.Add(u"ICPROD", u"Margin", u"COHidden", String(), sfkCalculated);
  m.SecurityAccess.Add(u"ICCOST", String(), u"COCost", String());
  EXPECT_TRUE(m.FieldReadAccess(u"ICPROD", u"CostPrice"));
  EXPECT_FALSE(m.FieldWriteAccess(u"ICPROD", u"CostPrice"));
  EXPECT_TRUE(m.FieldReadAccess(u"icprod", u"sellprice1"));
  EXPECT_FALSE(m.FieldWriteAccess(u"ICPROD", u"SellPrice1"));  // the second permission is read only
  EXPECT_FALSE(m.FieldReadAccess(u"ICPROD", u"Margin"));
  EXPECT_TRUE(m.FieldReadAccess(u"ICPROD", u"Description"));
  EXPECT_TRUE(m.TableAccess(u"ICCOST", 1));
  EXPECT_FALSE(m.TableAccess(u"ICCOST", 2));
  EXPECT_TRUE(m.TableAccess(u"ICPROD", 3));
  SetCompanyPermissionHooks({});
}

}  // namespace
}  // namespace ledgora
