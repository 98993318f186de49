// The business-table rules the engine reads by table name: each kind of rule with a table it
// names, a table it does not, and the letter case the rule compares with.
#include "ZvTableRules.h"

#include <gtest/gtest.h>

#include "Strings.h"

namespace ledgora {
namespace {

TEST(ZvTableRules, FieldRulesByExactTableName) {
  EXPECT_TRUE(IsHiddenByTable(u"POLINE", u"AssetCode"));
  EXPECT_TRUE(IsHiddenByTable(u"CBTRAN", u"Inactive"));
  EXPECT_FALSE(IsHiddenByTable(u"poline", u"AssetCode")) << "raw names compare exactly";
  EXPECT_FALSE(IsHiddenByTable(u"OELINE", u"AssetCode"));
  EXPECT_FALSE(IsHiddenByTable(String(), u"Inactive"));
  EXPECT_EQ(TableRelatedField(u"CBSUM", u"BankCharges"), u"TransactionCurrencyCode");
  EXPECT_EQ(TableRelatedField(u"CBTRAN", u"BankCharges"), u"");
}

TEST(ZvTableRules, SchemaDomainsAndIndexOptions) {
  struct Row {
    const char16_t* Table;
    TzvFieldType Type;
    const char16_t* Domain;
    const char16_t* Display;
    const char16_t* Expected;
  } rows[] = {
      {u"ICCNTHD", zvString, u"Short Custom Text", u"Custom 1", u"IC Count Custom 1 Text"},
      {u"ICCNTHD", zvString, u"Short Custom Text", u"Custom 2", u"IC Count Custom 2 Text"},
      {u"ICCNTHD", zvString, u"Short Custom Text", u"Custom 3", u"Short Custom Text"},
      {u"ICLOCN", zvString, u"AR Delivery Code", u"Delivery", u"CO Delivery Code"},
      {u"ICLOCN", zvReal, u"Percent 1", u"Rate", u"Percent 2"},
      {u"ICLOCN", zvString, u"Percent 1", u"Rate", u"Percent 1"},
      {u"ARCUST", zvString, u"AR Delivery Code", u"Delivery", u"AR Delivery Code"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TableFieldDomain(r.Table, r.Type, r.Domain, r.Display), r.Expected) << StringToUTF8(r.Table);

  const TIndexOptions primary{ixPrimary}, folded{ixCaseInsensitive};
  EXPECT_FALSE(TableIndexOptions(u"ARADDR", u"CodeLine", primary).Contains(ixPrimary));
  EXPECT_TRUE(TableIndexOptions(u"ARADDR", u"CodeDeliveryCode", {}).Contains(ixPrimary));
  EXPECT_FALSE(TableIndexOptions(u"APCONTCT", u"ActiveCodeLine", folded).Contains(ixCaseInsensitive));
  EXPECT_TRUE(TableIndexOptions(u"ARCUST", u"CodeLine", primary).Contains(ixPrimary));
}

TEST(ZvTableRules, TableKindsByName) {
  EXPECT_EQ(TableUpdatePhase(u"SYCTLOG"), upChanges);
  EXPECT_EQ(TableUpdatePhase(u"glDelta"), upChanges) << "any module prefix, any case";
  EXPECT_EQ(TableUpdatePhase(u"ARDTFLD"), upChanges);
  EXPECT_EQ(TableUpdatePhase(u"ARWORD"), upWords);
  EXPECT_EQ(TableUpdatePhase(u"ARCUST"), upDefault);
  EXPECT_TRUE(IsIdLinkedFile(u"cbsmitem"));
  EXPECT_FALSE(IsIdLinkedFile(u"CBSMITEMS"));
  EXPECT_TRUE(HasSessionStamps(u"SYSESS"));
  EXPECT_FALSE(HasSessionStamps(u"SYUSER"));
  EXPECT_EQ(InvariantTableOf(u"ICPROD"), itProductRetainYears);
  EXPECT_EQ(InvariantTableOf(u"OEHEAD"), itOrderHead);
  EXPECT_EQ(InvariantTableOf(u"OELINE"), itNone);
  const TRevRel* rel = RevRelOf(u"oeline");
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(String(rel->DstName), u"OEHEAD");
  EXPECT_EQ(RevRelOf(u"OEHEAD"), nullptr);
}

}  // namespace
}  // namespace ledgora
