#include "uExpressionList.h"

#include <gtest/gtest.h>

#include "Exception.h"
#include "uColumn.h"

namespace ledgora::sql {
namespace {

class TStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return String(); }
};

TExpression* Col(const char16_t* Table, const char16_t* Name) {
  auto* e = new TExpression(ntLeaf, etColumn, ftString);
  auto c = std::make_unique<TColumn>();
  c->SetTableName(Table);
  c->SetColumnName(Name);
  e->SetColumn(std::move(c));
  return e;
}

TEST(ExpressionList, LookupByText) {
  TStatement st;
  TExpressionList list;
  TExpression* code = Col(u"A", u"CODE");
  TExpression* again = Col(u"a", u"code");
  list.AddExpression(code);
  list.AddExpression(again);
  EXPECT_TRUE(list.Exists(u"A.CODE"));
  EXPECT_TRUE(list.Exists(u"a.code"));
  EXPECT_EQ(list.FindByText(u"  A.CODE "), code);
  EXPECT_EQ(list.FindByText(u"A.CODE", 1), again);
  EXPECT_EQ(list.FindByText(u"A.CODE", 2), nullptr);
  EXPECT_EQ(list.IndexOf(again), 1);

  TExpression* silent = Col(u"B", u"X");
  list.AddExpression(silent, false);
  EXPECT_FALSE(list.Exists(silent));
  list.Refresh();
  EXPECT_TRUE(list.Exists(silent));

  TExpressionList copy(list);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_FALSE(copy.Exists(u"A.CODE"));  // no entries until Refresh
  EXPECT_TRUE(copy.Equals(&list));
  EXPECT_TRUE(copy.Equals(nullptr));

  // Deleting one expression removes the whole entry of its text.
  list.DeleteExpression(0);
  EXPECT_FALSE(list.Exists(u"A.CODE"));
  EXPECT_EQ(list.Count(), 2);
  TExpression* y = Col(u"B", u"Y");
  list.SubstituteExpression(silent, y);
  EXPECT_EQ(list.GetExpression(1), y);
  EXPECT_TRUE(list.Exists(u"B.Y"));
  try {
    list.SubstituteExpression(silent, y);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Expression not found in ExpressionList");
  }

  TExpressionList unique;
  TExpressionList source;
  source.AddExpression(Col(u"A", u"N"));
  source.AddExpression(Col(u"A", u"N"));
  source.AddExpression(Col(u"A", u"M"));
  unique.AppendUnique(source);
  EXPECT_EQ(unique.Count(), 2);
}

TEST(ExpressionList, AggregatesAreTakenWhole) {
  TStatement st;
  auto* sum = new TExpression(ntAggregateFunc, etSum, ftFloat);
  sum->Assign(Col(u"A", u"N"));
  auto* plus = new TExpression(ntOperation, etAdd, ftFloat);
  plus->Assign(Col(u"A", u"M"));
  plus->Assign(sum);
  TExpressionList list;
  list.AddExpression(Col(u"A", u"K"));
  list.AddExpression(sum);
  plus->ResolveAggregate();
  auto found = list.GetAggregateExpressions();
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->GetExpression(0), sum);
}

}  // namespace
}  // namespace ledgora::sql
