#include <gtest/gtest.h>

#include "SqlTreeStandIn.h"
#include "Strings.h"
#include "uColumn.h"
#include "uExpressionList.h"
#include "uQueryTree.h"
#include "uSelectStatement.h"

namespace ledgora::sql {
namespace {

// Expressions belong to the statement current when they are made.
class TStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return String(); }
};

TExpression* Num(const char16_t* Domain) {
  auto* e = new TExpression(ntLeaf, etColumn, ftFloat);
  auto c = std::make_unique<TColumn>();
  c->SetColumnName(u"X");
  c->DomainName = Domain;
  e->SetColumn(std::move(c));
  return e;
}
TExpression* Op(TNodeType N, TExpType K, TExpression* L, TExpression* R = nullptr) {
  auto* e = new TExpression(N, K, ftFloat);
  e->Assign(L);
  if (R) e->Assign(R);
  return e;
}

TEST(ExpressionDomain, OperandsCombineAndConversionsDropIt) {
  TStatement st;
  struct TCase {
    const char* Name;
    TExpression* Expr;
    const char16_t* Domain;
  } cases[] = {
      {"a column's own", Num(u"Amount"), u"Amount"},
      {"equal domains stay", Op(ntOperation, etAdd, Num(u"Amount"), Num(u"Amount")), u"Amount"},
      {"foreign amount wins on the right", Op(ntOperation, etAdd, Num(u"Amount"), Num(u"FX Amount")), u"FX Amount"},
      {"foreign amount wins on the left", Op(ntOperation, etMultiply, Num(u"FX Amount"), Num(u"Amount")), u"FX Amount"},
      {"an operand without domain takes the other", Op(ntOperation, etAdd, Num(u""), Num(u"Cost Price")), u"Cost Price"},
      {"a one-operand node takes its operand's", Op(ntOperation, etNegate, Num(u"Sell Price")), u"Sell Price"},
      {"a user conversion has none", Op(ntSystemFunc, etConvert, Num(u"Amount")), u""},
      {"COUNT has none", Op(ntAggregateFunc, etCount, Num(u"Amount")), u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StringToUTF8(c.Expr->GetDomainName()), StringToUTF8(c.Domain));
  }
  TExpression* implicit = Op(ntSystemFunc, etConvert, Num(u"Amount"));
  implicit->SetImplicitCreation(true);
  EXPECT_EQ(StringToUTF8(implicit->GetDomainName()), "Amount");
}

// A field hidden by field security makes every expression over it unviewable.
TEST(ExpressionDomain, HiddenFieldsMakeExpressionsUnviewable) {
  standin::TStandInFixture fx;
  fx.Catalogue.Hidden.insert(u"GLACCT.BAL");
  auto s = fx.Prepare(u"SELECT BAL, CODE, BAL + 1, UPPER(CODE), 1, CASE WHEN KIND = 1 THEN CODE END FROM GLACCT");
  const bool expected[] = {true, false, true, false, false, false};
  for (Integer i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s->GetColumns().GetExpression(i)->GetUnviewable(), expected[i]);
  }
}

}  // namespace
}  // namespace ledgora::sql
