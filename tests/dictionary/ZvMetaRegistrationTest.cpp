#include "ZvMetaRegistration.h"

#include <gtest/gtest.h>

#include "uCommonMeta80.h"
#include "ZvCalcs.h"
#include "ZvMetaData.h"
#include "ZvServices.h"
#include "ZvUtils.h"

namespace ledgora {
namespace {

TEST(ZvMetaRegistration, EngineHooks) {
  RegisterDataDictionary();
  RegisterDataDictionary();  // once per process
  EXPECT_EQ(TzvMetaDataList::Count(), 2);
  TzvMetaDataList::Load(u"080Q", true);
  ASSERT_NE(Dictionary(), nullptr);
  EXPECT_TRUE(Dictionary()->HasDomainDefinition(u"Upper"));
  EXPECT_TRUE(Dictionary()->HasDomainDefinition(u"amount"));
  EXPECT_FALSE(Dictionary()->HasDomainDefinition(u"No Such Domain"));
  EXPECT_EQ(DomainKeyFieldName(u"Period ID"), u"PeriodID");  // through the code domain COPERIOD
  EXPECT_EQ(DomainKeyFieldName(u"Amount"), String());
  EXPECT_EQ(DomainKeyFieldName(u"No Such Domain"), String());
  // a table file takes its calculated fields from the version in its own head
  const auto* first = CalcsOfTableFile(u"080H", u"icqty");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), 8u);
  EXPECT_EQ(CalcsOfTableFile(u"080Q", u"ICQTY"), nullptr);
  EXPECT_EQ(CalcsOfTableFile(u"080X", u"ICPROD"), nullptr);
  // one declaration listed under two differently written names reaches both tables
  ASSERT_NE(CalcsOfTableFile(u"080Q", u"apbal"), nullptr);
  EXPECT_EQ(CalcsOfTableFile(u"080Q", u"APBAL")->size(), 4u);
  EXPECT_EQ(CalcsOfTableFile(u"080Q", u"ICPROD")->size(), 8u);
}

// A version of its own product letter joins the list sorted, is found by its letter and leaves
// the list when unregistered.
TEST(ZvMetaRegistration, RegisterAndUnregister) {
  RegisterDataDictionary();
  struct TTiny : TzvMetaData {
    TTiny() : TzvMetaData(u"075Z", u"075Z", zvLatestVersion) {}
    void Load(TzvMetaManager& M) override { M.Modules.Add(u"ZZ", u"Tiny", String(), {}); }
  };
  auto tiny = std::make_unique<TTiny>();
  TzvMetaData* raw = tiny.get();
  TzvMetaDataList::Register(std::move(tiny));
  EXPECT_EQ(TzvMetaDataList::Count(), 3);
  EXPECT_EQ(TzvMetaDataList::GetItem(2), raw);  // H, Q, Z
  EXPECT_EQ(TzvMetaDataList::Find(u"080Z", true), raw);
  EXPECT_EQ(TzvMetaDataList::Find(u"070Z", false), raw);
  EXPECT_EQ(raw->Manager().Modules.Count(), 1);
  EXPECT_EQ(raw->Manager().FProduct, u'Z');
  TzvMetaDataList::Unregister(raw);
  EXPECT_EQ(TzvMetaDataList::Count(), 2);
  EXPECT_EQ(TzvMetaDataList::Find(u"075Z", true), nullptr);
}

// Domain definitions registered from outside join the built-in ones at every load.
TEST(ZvMetaRegistration, CommonDomainDefinitionsProvider) {
  RegisterDataDictionary();
  SetCommonDomainDefinitions([](TzvDomainDefinitionList& L) { L.Add(u"Zz Catalogue Domain", zvString, 12); });
  TzvMetaManager m;
  TzvMetaDataList::Find(u"080H", true)->Init(m);
  SetCommonDomainDefinitions(nullptr);
  EXPECT_GE(m.DomainDefinitions.IndexOf(u"Zz Catalogue Domain"), 0);
  EXPECT_GE(m.DomainDefinitions.IndexOf(u"Amount"), 0);
  TzvMetaDataList::Find(u"080H", true)->Init(m);
  EXPECT_EQ(m.DomainDefinitions.IndexOf(u"Zz Catalogue Domain"), -1);
}

}  // namespace
}  // namespace ledgora
