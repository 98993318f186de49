#include "uQuennetMeta80.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DBTypes.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uHalvexMeta80.h"
#include "ZvMetaRegistration.h"

namespace ledgora {
namespace {

// Declarations of the common part that every edition's lists include.
constexpr Integer kCommonIdents = 14, kCommonDomains = 1, kCommonRelations = 1, kCommonIDRelations = 4;

struct EditionCounts {
  const char16_t* Release;
  Integer Modules, Idents, Calcs, CalcTables, FieldAliases, IndexAliases, Domains, Relations, Settings, IDDomains,
      IDRelations, IDSettings, Trackables, NoLog, WordTables, WordSources;
};

// Counts of each edition's own declarations. The first edition's relations, record-id
// relations, field aliases and word sources are rebuilt by analogy from its difference table.
const EditionCounts kCounts[] = {
    {u"080Q", 26, 312, 129, 178, 105, 30, 79, 1128, 86, 121, 481, 45, 76, 5, 14, 26},
    {u"080H", 26, 328, 131, 190, 110, 29, 82, 1327, 93, 128, 519, 46, 82, 5, 17, 30},
};

Integer CalcTableEntries(TzvMetaManager& M) {
  // every table's list, counted once per declaration it holds
  std::set<String> tables;
  Integer n = 0;
  for (const auto& id : M.Idents.Items())
    if (tables.insert(UpperCase(id->FIdentCode)).second)
      if (const auto* l = M.Calcs.Find(UpperCase(id->FIdentCode))) n += static_cast<Integer>(l->size());
  return n;
}

class Meta80 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterDataDictionary(); }
  static TzvMetaManager& Own(const char16_t* Release) { return TzvMetaDataList::FindManager(Release, true); }
};

TEST_F(Meta80, EditionCounts) {
  for (const EditionCounts& c : kCounts) {
    SCOPED_TRACE(StringToUTF8(c.Release));
    TzvMetaManager& m = Own(c.Release);
    EXPECT_EQ(m.Modules.Count(), 1 + c.Modules);
    EXPECT_EQ(m.Idents.Count(), kCommonIdents + c.Idents);
    EXPECT_EQ(m.Calcs.FCalcDefs.Count(), c.Calcs);
    EXPECT_EQ(CalcTableEntries(m), c.CalcTables);
    EXPECT_EQ(m.FieldAlias.Count(), c.FieldAliases);
    EXPECT_EQ(m.IndexAlias.Count(), c.IndexAliases);
    EXPECT_EQ(m.Domains.Count(), kCommonDomains + c.Domains);
    EXPECT_EQ(m.Relations.Count(), kCommonRelations + c.Relations);
    EXPECT_EQ(m.Settings.Count(), c.Settings);
    EXPECT_EQ(m.IDDomains.Count(), c.IDDomains);
    EXPECT_EQ(m.IDRelations.Count(), kCommonIDRelations + c.IDRelations);
    EXPECT_EQ(m.IDSettings.Count(), c.IDSettings);
    EXPECT_EQ(m.Trackables.Count(), c.Trackables);
    EXPECT_EQ(static_cast<Integer>(m.CtNoLogList.size()), c.NoLog);
    EXPECT_EQ(m.WordTables.Count(), c.WordTables);
    EXPECT_EQ(m.WordSources.Count() > 0, true);
    Integer sources = 0;
    for (const auto& w : m.WordTables.Items()) sources += w->SourceCount();
    EXPECT_EQ(sources, c.WordSources);
    EXPECT_EQ(m.SecurityAccess.Count(), 0);
    EXPECT_EQ(m.DatePeriod.Count(), 0);
  }
}

TEST_F(Meta80, SecondEditionRelationKinds) {
  TzvMetaManager& m = Own(u"080Q");
  Integer weak = 0, tested = 0, primary = 0, exempt = 0, conditional = 0;
  for (Integer i = kCommonRelations; i < m.Relations.Count(); ++i) {
    const TzvRelationItem* r = m.Relations.GetItem(i);
    weak += r->FWeakRel;
    tested += !r->FTestFieldName.empty();
    primary += r->FPrimaryRel;
    exempt += r->FSkipConstraintCheck;
  }
  for (Integer i = kCommonIDRelations; i < m.IDRelations.Count(); ++i) conditional += m.IDRelations.GetItem(i)->FConditional;
  EXPECT_EQ(weak, 81);
  EXPECT_EQ(tested, 82);
  EXPECT_EQ(primary, 71);
  EXPECT_EQ(exempt, 965 + 2);  // the short form always, the two full-form declarations by choice
  EXPECT_EQ(conditional, 161);
  // a table beginning with GS but not GST belongs to module GS
  bool gs = false;
  for (const auto& r : m.Relations.Items())
    if (r->FDomainName == u"COTAXREG" && r->FTableName == u"GSRTHD") gs = r->FModuleCode == u"GS";
  EXPECT_TRUE(gs);
}

TEST_F(Meta80, LinkedIdentifiers) {
  TzvMetaManager& m = Own(u"080Q");
  std::set<String> code, id;
  for (const auto& i : m.Idents.Items()) {
    if (i->FCodeLinked) code.insert(i->FIdentCode);
    if (i->FIDLinked) id.insert(i->FIdentCode);
  }
  EXPECT_EQ(code, (std::set<String>{u"COTAXREG", u"COUSER", u"ARCUST", u"ICPROD", u"ICPARTHD", u"APCRED", u"CBBANK",
                                    u"CBAUTO", u"GLACCT", u"JCJOB", u"FAASSET"}));
  EXPECT_EQ(id.size(), 26u);
  for (const char16_t* t : {u"COCONTCT", u"ARTRAN", u"CBSMITEM", u"GSRTHD", u"ICMFHEAD", u"GLACTREC"})
    EXPECT_TRUE(id.count(t)) << StringToUTF8(t);
  EXPECT_TRUE(m.IsIDLink(u"artran"));
  EXPECT_TRUE(m.IsLink(u"ARCUST"));
  EXPECT_FALSE(m.IsIDLink(u"ARCUST"));
  EXPECT_FALSE(m.IsLink(u"ARBAL"));
}

TEST_F(Meta80, ModulesAndIdentifiers) {
  TzvMetaManager& m = Own(u"080Q");
  // ARDISC under AR and IC; SYUSER from the common part and again as the last identifier
  const auto count = [&](const String& Code) {
    return std::count_if(m.Idents.Items().begin(), m.Idents.Items().end(),
                         [&](const auto& I) { return I->FIdentCode == Code; });
  };
  EXPECT_EQ(count(u"ARDISC"), 2);
  EXPECT_EQ(count(u"SYUSER"), 2);
  EXPECT_EQ(m.Idents.GetItem(m.Idents.Count() - 1)->FIdentCode, u"SYUSER");
  EXPECT_EQ(m.Modules.Find(u"SY")->FIdents.size(), 15u);
  EXPECT_EQ(m.Idents.IdentModule(u"GSRTHD"), u"GST");
  EXPECT_EQ(m.Idents.Find(u"ARCUST")->FIdentName, u"Customers");
  EXPECT_EQ(m.Idents.Find(u"GLOBAL")->FIdentName, u"Global Memo");  // CO is a root module
  const struct {
    const char16_t* Module;
    const char16_t* Master;
  } masters[] = {{u"OE", u"AR"}, {u"IN", u"AR"}, {u"SP", u"AR"}, {u"SA", u"AR"}, {u"PO", u"AP"}, {u"PA", u"AP"},
                 {u"PP", u"IC"}, {u"JA", u"JC"}, {u"WS", u"EDI"}, {u"RW", u"RW"}, {u"GL", u"GL"}, {u"CO", u"CO"}};
  for (const auto& c : masters) EXPECT_EQ(m.Modules.FindMasterModule(c.Module), c.Master) << StringToUTF8(c.Module);
  const TzvModuleItem* gl = m.Modules.Find(u"GL");
  EXPECT_TRUE(gl->FDepends.empty());
  std::set<String> supporters;
  for (const auto* s : gl->FSupports) supporters.insert(s->FModuleCode);
  EXPECT_EQ(supporters, (std::set<String>{u"AR", u"IN", u"OE", u"SP", u"SA", u"IC", u"PP", u"AP", u"PO", u"PA", u"CB",
                                          u"JC", u"JA", u"FA"}));
  // PP needs IC and what IC needed, then PO and what PO needed, in that order
  std::vector<String> pp;
  for (const auto* d : m.Modules.Find(u"PP")->FDepends) pp.push_back(d->FModuleCode);
  EXPECT_EQ(pp, (std::vector<String>{u"IC", u"GL", u"PO", u"AP"}));
}

TEST_F(Meta80, Settings) {
  TzvMetaManager& m = Own(u"080Q");
  Integer period = 0, perUser = 0;
  for (const auto& s : m.IDSettings.Items()) period += s->FDomainName == u"COPERIOD";
  for (const auto& s : m.Settings.Items()) perUser += s->FPerUser;
  EXPECT_EQ(period, 39);
  EXPECT_EQ(perUser, 4);
  const auto has = [&](TzvMetaList<TzvSettingItem>& L, const String& Key) {
    return std::any_of(L.Items().begin(), L.Items().end(), [&](const auto& S) {
      return S->FModuleCode + u"\\" + S->FSettingName == Key;
    });
  };
  EXPECT_FALSE(has(m.IDSettings, u"GL\\PreviousXferPeriodID"));
  EXPECT_TRUE(has(m.IDSettings, u"GST\\PreviousXferPeriodID"));
  EXPECT_FALSE(has(m.IDSettings, u"GST\\CurrentPeriodID"));
  EXPECT_TRUE(has(m.Settings, u"AR\\OverdueIntSalesgroup"));
  // the last two record-id settings follow the period step
  EXPECT_EQ(m.IDSettings.GetItem(43)->FSettingName, u"SystemPeriodID");
  EXPECT_EQ(m.IDSettings.GetItem(44)->FSettingName, u"FirstXferPeriodID");
}

TEST_F(Meta80, AliasesTrackingAndWords) {
  TzvMetaManager& m = Own(u"080Q");
  EXPECT_EQ(m.FieldAlias.FindFieldNameByAliasName(u"JCTRAN", u"PendingInvoicePrice"), u"ApprovalInvoiceSellPrice");
  EXPECT_EQ(m.FieldAlias.FindFieldNameByAliasName(u"jctran", u"PendingInvoiceSellPrice"), u"ApprovalInvoiceSellPrice");
  EXPECT_TRUE(m.FieldAlias.IsAliasNameDeprecated(u"APCRED", u"AccountType"));
  EXPECT_TRUE(m.FieldAlias.FindByAliasName(u"ARCONTCT", u"Name")->FNonAutomated);
  EXPECT_FALSE(m.FieldAlias.IsAliasNameDeprecated(u"ARCUST", u"FaxNo"));
  EXPECT_EQ(m.FieldAlias.FindFirst(u"NOSUCH"), -1);
  EXPECT_GE(m.FieldAlias.FindFirst(u"ARCUST"), 0);
  EXPECT_GE(m.IndexAlias.FindByAliasName(u"ICBIN", u"ActiveBinLocation"), 0);
  EXPECT_EQ(m.IndexAlias.FindByAliasName(u"ICBIN", u"NoSuchAlias"), -1);
  EXPECT_TRUE(m.IsTrackable(u"COPERIOD", true));
  EXPECT_FALSE(m.IsTrackable(u"COPERIOD", false));
  EXPECT_TRUE(m.IsTrackable(u"ICBIN", false));
  EXPECT_FALSE(m.IsTrackable(u"ARBAL", false));
  EXPECT_EQ(m.CtNoLogList.front(), u"SY\\OperationCount");
  // ARWORD's sources in order; ARCONTCT feeds ARWORD and its own contact word table
  std::vector<String> sources;
  for (const auto* s : m.WordTables.Find(u"ARWORD")->FSources) sources.push_back(s->FTableName);
  EXPECT_EQ(sources, (std::vector<String>{u"ARCUST", u"ARADDR", u"ARINFO", u"ARCONTCT"}));
  const TzvWordSourceItem* contact = m.WordSources.FindItem(u"ARCONTCT");
  ASSERT_EQ(contact->FDests.size(), 2u);
  EXPECT_EQ(contact->FDests[0].FWordField, u"*Contact");
  EXPECT_EQ(contact->FDests[0].FFieldMappings, u"Name=FirstNameLastName");
  // the contact word table's source is declared before the analysis word table's
  Integer ctPos = -1, anPos = -1;
  for (Integer i = 0; i < m.WordSources.Count(); ++i) {
    for (const auto& d : m.WordSources.GetItem(i)->FDests) {
      if (d.FWordTable->FTableName == u"ARCTWORD" && ctPos < 0) ctPos = i;
      if (d.FWordTable->FTableName == u"ARANWORD" && anPos < 0) anPos = i;
    }
  }
  EXPECT_LT(ctPos, anPos);
}

TEST_F(Meta80, CalculatedFieldsPerTable) {
  TzvMetaManager& m = Own(u"080Q");
  const struct {
    const char16_t* Table;
    size_t Count;
  } tables[] = {{u"OEHEAD", 16}, {u"INHEAD", 12}, {u"FABAL", 12}, {u"JCBAL", 10}, {u"ICPROD", 8}, {u"ARTRAN", 8},
                {u"CBBAL", 6},   {u"APBAL", 4},   {u"ARBAL", 4},  {u"COMEMO", 1}, {u"ICQTY", 0}};
  for (const auto& t : tables) {
    const auto* l = m.Calcs.Find(t.Table);
    EXPECT_EQ(l ? l->size() : 0u, t.Count) << StringToUTF8(t.Table);
  }
  // no table receives two definitions of one field name
  for (const auto& id : m.Idents.Items())
    if (const auto* l = m.Calcs.Find(UpperCase(id->FIdentCode))) {
      std::set<String> names;
      for (const auto* d : *l) EXPECT_TRUE(names.insert(d->FFieldName).second) << StringToUTF8(id->FIdentCode);
    }
  // the declaration order on ARTRAN is the evaluation order
  std::vector<String> artran;
  for (const auto* d : *m.Calcs.Find(u"ARTRAN")) artran.push_back(d->FFieldName);
  EXPECT_EQ(artran, (std::vector<String>{u"ExclusiveAmount", u"ExclusiveAmountBs", u"VariationBs", u"SalesValue",
                                         u"SalesValueBs", u"NetAmount", u"NetAmountBs", u"DaysToPay"}));
}

TEST_F(Meta80, FirstEditionDifferences) {
  TzvMetaManager& h = Own(u"080H");
  TzvMetaManager& q = Own(u"080Q");
  for (const char16_t* t : {u"COBRANCH", u"ICQTY", u"ICTFER", u"ICBNMVLN", u"FASPLIT"}) {
    EXPECT_TRUE(h.Idents.Find(t)) << StringToUTF8(t);
    EXPECT_FALSE(q.Idents.Find(t)) << StringToUTF8(t);
  }
  EXPECT_TRUE(h.Domains.GetNamedItem(u"ICBIN")->FFlags.Contains(dfNoMemos));
  EXPECT_FALSE(q.Domains.GetNamedItem(u"ICBIN")->FFlags.Contains(dfNoMemos));
  EXPECT_EQ(h.IndexAlias.FindByAliasName(u"ICBIN", u"ActiveBinLocation"), -1);
  EXPECT_TRUE(h.FieldAlias.FindFieldNameByAliasName(u"ICPROD", u"TransferredToGeneralLedger").empty());
  // the stock figures are declared for products and locations together, with transit beside them
  std::vector<String> qty;
  for (const auto* d : *h.Calcs.Find(u"ICQTY")) qty.push_back(d->FFieldName);
  EXPECT_EQ(qty, (std::vector<String>{u"ClosingPeriodToDate", u"ClosingYearToDate", u"MarginPeriodToDate",
                                      u"MarginYearToDate", u"QuantityAvailable", u"QuantityTheoretical",
                                      u"QuantityRecReorder", u"QuantityInTransit"}));
  EXPECT_EQ(h.Calcs.Find(u"ICBNCTLN")->size(), 1u);
  EXPECT_EQ(h.Calcs.Find(u"ICTRKQTY")->size(), 2u);
  EXPECT_TRUE(h.IsTrackable(u"ICQTY", false));
  EXPECT_EQ(h.Settings.Count() - q.Settings.Count(), 7);
  const auto relationTo = [](TzvMetaManager& M, const String& Domain, const String& Table, const String& Field) {
    return std::any_of(M.Relations.Items().begin(), M.Relations.Items().end(), [&](const auto& R) {
      return R->FDomainName == Domain && R->FTableName == Table && R->FFieldName == Field;
    });
  };
  EXPECT_TRUE(relationTo(h, u"GLACCT", u"ICGROUP", u"GLTransferOutAccountCode"));
  EXPECT_TRUE(relationTo(h, u"ICBIN", u"ICTRKQTY", u"BinCode"));
  EXPECT_FALSE(relationTo(h, u"ICBIN", u"ICPROD", u"BinCode"));
  EXPECT_TRUE(relationTo(q, u"ICBIN", u"ICPROD", u"BinCode"));
  EXPECT_FALSE(relationTo(q, u"GLACCT", u"ICGROUP", u"GLTransferOutAccountCode"));
  // the module list and dependencies are the same
  ASSERT_EQ(h.Modules.Count(), q.Modules.Count());
  for (Integer i = 0; i < q.Modules.Count(); ++i)
    EXPECT_EQ(h.Modules.GetItem(i)->FDepends.size(), q.Modules.GetItem(i)->FDepends.size());
}

// Two loads give identical lists, in declaration order and in the sorted indexes.
TEST_F(Meta80, LoadIsRepeatable) {
  for (const char16_t* release : {u"080Q", u"080H"}) {
    TzvMetaData* v = TzvMetaDataList::Find(release, true);
    TzvMetaManager a, b;
    v->Init(a);
    v->Init(b);
    v->Init(b);  // a reload clears what the first load left
    ASSERT_EQ(a.Relations.Count(), b.Relations.Count());
    for (Integer i = 0; i < a.Relations.Count(); ++i) {
      EXPECT_EQ(a.Relations.GetItem(i)->FSortCode, b.Relations.GetItem(i)->FSortCode);
      EXPECT_EQ(a.RelationsRev.SortedItem(i)->FRelation->FSortCode, b.RelationsRev.SortedItem(i)->FRelation->FSortCode);
    }
    ASSERT_EQ(a.Idents.Count(), b.Idents.Count());
    for (Integer i = 0; i < a.Idents.Count(); ++i) {
      EXPECT_EQ(a.Idents.GetItem(i)->FIdentCode, b.Idents.GetItem(i)->FIdentCode);
      EXPECT_EQ(a.Idents.SortedItem(i)->FIdentCode, b.Idents.SortedItem(i)->FIdentCode);
    }
    EXPECT_EQ(a.IDRelations.Count(), b.IDRelations.Count());
    EXPECT_EQ(a.IDSettings.Count(), b.IDSettings.Count());
    EXPECT_EQ(a.Calcs.FCalcDefs.Count(), b.Calcs.FCalcDefs.Count());
    EXPECT_EQ(a.WordSources.Count(), b.WordSources.Count());
  }
}

// Relations of one domain and table keep their declaration order in the sorted index, and the
// positional list keeps declaration order beside it.
TEST_F(Meta80, SortedIndexKeepsDeclarationOrder) {
  TzvMetaManager& m = Own(u"080Q");
  EXPECT_EQ(m.Relations.GetItem(0)->FDomainName, u"SYUSER");  // the common part's relation first
  EXPECT_EQ(m.Relations.GetItem(1)->FCount, 2);
  std::vector<Integer> counts;
  for (Integer i = 0; i < m.Relations.Count(); ++i) {
    const TzvRelationItem* r = m.Relations.SortedItem(i);
    if (r->FDomainName == u"COGST" && r->FTableName == u"GLACCT") counts.push_back(r->FCount);
  }
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_LT(counts[0], counts[1]);
  // the sorted index is ordered by sort code
  for (Integer i = 1; i < m.Relations.Count(); ++i)
    EXPECT_LE(CompareText(m.Relations.SortedItem(i - 1)->FSortCode, m.Relations.SortedItem(i)->FSortCode), 0);
}

TEST_F(Meta80, FindByCode) {
  const struct {
    const char16_t* Code;
    bool ByRelease;
    const char16_t* Release;  // nil: no version
  } cases[] = {
      {u"080Q", true, u"080Q"}, {u"080H", true, u"080H"}, {u"080q", true, u"080Q"}, {u"070Q", true, u"080Q"},
      {u"090Q", true, u"080Q"}, {u"080Q", false, u"080Q"}, {u"080X", true, nullptr}, {u"", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Code));
    TzvMetaData* v = TzvMetaDataList::Find(c.Code, c.ByRelease);
    if (!c.Release) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->FRelease, c.Release);
    }
  }
  Integer q = 0;
  for (Integer i = 0; i < TzvMetaDataList::Count(); ++i) q += TzvMetaDataList::GetItem(i)->FProduct == u'Q';
  EXPECT_EQ(q, 1);
}

TEST_F(Meta80, LoadSelectsTheEdition) {
  TzvMetaDataList::Load(u"080H", true);
  EXPECT_EQ(MetaManager().FRelease, u"080H");
  EXPECT_TRUE(MetaManager().Idents.Find(u"ICQTY"));
  TzvMetaDataList::Load(u"080Q", true);
  EXPECT_EQ(MetaManager().FRelease, u"080Q");
  EXPECT_FALSE(MetaManager().Idents.Find(u"ICQTY"));
  try {
    TzvMetaDataList::Load(u"080X", true);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"No metadata for '080X'");
  }
  try {
    TzvMetaDataList::FindManager(u"080X", true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metadata missing 080X");
  }
}

// Field-security entries are registered once at start and survive every session's reload.
TEST_F(Meta80, SecurityAccessSurvivesReload) {
  TzvMetaManager& m = MetaManager();
  m.SecurityAccess.Add(u"ZZTEST", u"Secret", u"ZZPerm", String());
  TzvMetaDataList::Load(u"080Q", true);
  EXPECT_NE(m.SecurityAccess.Find(u"ZZTEST", u"Secret"), nullptr);
  try {
    m.SecurityAccess.Add(u"ZZTEST", u"Secret", u"ZZPerm", String());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Duplicate field security access added for ZZTEST.Secret");
  }
  EXPECT_TRUE(m.FieldReadAccess(u"ZZTEST", u"Other"));  // no entry: allowed
}

}  // namespace
}  // namespace ledgora
