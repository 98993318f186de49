#include "ZvMetaRegistration.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ledgora
