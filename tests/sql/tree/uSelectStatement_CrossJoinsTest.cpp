#include <gtest/gtest.h>

#include "SqlTreeStandIn.h"
#include "Strings.h"
#include "uSelectStatement.h"
#include "uTableJoin.h"

namespace ledgora::sql {
namespace {

String JoinsOf(TSelectStatement& S) {
  // Each join as its two operands, so that operand order and join order both show.
  String out;
  for (Integer i = 0; i < S.GetTableJoins().Count(); ++i) {
    const TTableJoin* j = S.GetTableJoins().GetTableJoin(i);
    if (i) out += u" | ";
    out += j->GetLeft()->ToSqlText() + (j->GetJoinType() == jtCrossJoin ? u" x " : u" ? ") + j->GetRight()->ToSqlText();
  }
  return out;
}

// Cross joins of tables that WHERE does not link are traded for joins of linked tables only
// under the hint; without it the FROM order is kept.
TEST(CrossJoinResolution, LinkedTablesReplaceUnlinkedCrossJoins) {
  standin::TStandInFixture fx;
  struct TCase {
    const char* Name;
    const char16_t* Sql;
    const char16_t* Joins;
  } cases[] = {
      {"no hint keeps the FROM order",
       u"SELECT G.CODE FROM GLACCT G, DEBTORS D, GLACCT H WHERE H.CODE = G.CODE", u"GLACCT G x DEBTORS D | DEBTORS D x GLACCT H"},
      {"a linked pair stays",
       u"SELECT --& HINT ADVANCEDJOINOPT\n G.CODE FROM GLACCT G, DEBTORS D WHERE D.GLCODE = G.CODE", u"GLACCT G x DEBTORS D"},
      {"without WHERE the first join moves behind the last",
       u"SELECT --& HINT ADVANCEDJOINOPT\n G.CODE FROM GLACCT G, DEBTORS D, GLACCT H", u"DEBTORS D x GLACCT H | GLACCT H x GLACCT G"},
      {"an unlinked first join moves behind the linked pair",
       u"SELECT --& HINT ADVANCEDJOINOPT\n G.CODE FROM GLACCT G, DEBTORS D, GLACCT H WHERE D.GLCODE = H.CODE", u"DEBTORS D x GLACCT H | GLACCT H x GLACCT G"},
      {"a link across the middle table is joined first",
       u"SELECT --& HINT ADVANCEDJOINOPT\n G.CODE FROM GLACCT G, DEBTORS D, GLACCT H WHERE H.CODE = G.CODE", u"GLACCT H x GLACCT G | GLACCT G x DEBTORS D | DEBTORS D x GLACCT H"},
      {"a predicate over one table links nothing",
       u"SELECT --& HINT ADVANCEDJOINOPT\n G.CODE FROM GLACCT G, DEBTORS D WHERE G.CODE = 'A' AND D.BAL > 0", u"GLACCT G x DEBTORS D"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = fx.Prepare(c.Sql);
    EXPECT_EQ(StringToUTF8(JoinsOf(*s)), StringToUTF8(c.Joins));
  }
}

}  // namespace
}  // namespace ledgora::sql
