#include <gtest/gtest.h>

#include <cstring>

#include "Strings.h"
#include "uColumn.h"
#include "uExpressionEvaluator.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlResultSet.h"

namespace ledgora::sql {
namespace {

class TStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return String(); }
};

TSqlTreeNode* const BoundTable = reinterpret_cast<TSqlTreeNode*>(0x10);  // a stand-in, never read

TExpression* Col(const char16_t* Name, TFieldType Type, Integer Size, bool Required = false) {
  auto* e = new TExpression(ntLeaf, etColumn, Type);
  auto c = std::make_unique<TColumn>();
  c->SetTableName(u"A");
  c->SetColumnName(Name);
  c->DataSize = Size;
  c->Required = Required;
  c->Table = BoundTable;
  e->SetColumn(std::move(c));
  return e;
}
template <typename T>
TExpression* Lit(TFieldType Type, T V) {
  auto* e = new TExpression(ntLeaf, etValue, Type);
  e->SetValueData(&V, sizeof V);
  return e;
}
TExpression* Str(const char* S) {
  auto* e = new TExpression(ntLeaf, etValue, ftString);
  e->SetValueData(S, static_cast<Integer>(std::strlen(S) + 1));
  return e;
}
TExpression* Param(const char16_t* Name) {
  auto* e = new TExpression(ntLeaf, etValue);
  e->SetVariableSpec(Name);
  return e;
}
TExpression* Node(TNodeType N, TExpType K, TExpression* L, TExpression* R = nullptr) {
  auto* e = new TExpression(N, K);
  e->Assign(L);
  if (R) e->Assign(R);
  return e;
}
// The predicate at the top after resolution (a widening puts an OR above the comparison).
TExpression* Top(TExpression* E) {
  while (auto* p = dynamic_cast<TExpression*>(E->GetParent())) E = p;
  return E;
}

TEST(ExpressionResolution, TypesAndCasts) {
  TStatement st;
  struct Row {
    const char* Name;
    TExpression* Expr;
    TFieldType Type;
    const char16_t* Text;  // after conversions were inserted
  };
  const Row rows[] = {
      {"date plus time", Node(ntOperation, etAdd, Col(u"D", ftDate, 4), Col(u"T", ftTime, 4)), ftDateTime, u" Convert A.D + A.T"},
      {"date minus date", Node(ntOperation, etSubtract, Col(u"D", ftDate, 4), Col(u"E", ftDate, 4)), ftInteger, u"A.D - A.E"},
      {"date plus 3", Node(ntOperation, etAdd, Col(u"D", ftDate, 4), Lit(ftInteger, int32_t(3))), ftDate, u"A.D + 3"},
      {"integer and float columns", Node(ntOperation, etAdd, Col(u"I", ftInteger, 4), Col(u"F", ftFloat, 8)), ftFloat,
       u" Convert A.I + A.F"},
      {"count of star", Node(ntAggregateFunc, etCount, new TExpression(ntLeaf, etAsterisk)), ftInteger, u" Count ()"},
      {"avg of integers", Node(ntAggregateFunc, etAvg, Col(u"I", ftInteger, 4)), ftInteger, u" Avg (A.I)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    r.Expr->ResolveTypes({}, false);
    EXPECT_EQ(r.Expr->GetDataType(), r.Type);
    EXPECT_EQ(StringToUTF8(r.Expr->ToText()), StringToUTF8(r.Text));
  }
  // The column's type wins over a literal's: the literal is converted.
  TExpression* lit = Lit(ftFloat, 2.5);
  TExpression* cmp = Node(ntLogicalOperation, etEqual, Col(u"I", ftInteger, 4), lit);
  cmp->ResolveTypes({}, false);
  ASSERT_EQ(cmp->GetRight()->GetExpType(), etConvert);
  EXPECT_EQ(cmp->GetRight()->GetDataType(), ftInteger);
  EXPECT_TRUE(cmp->GetRight()->GetImplicitCreation());
  EXPECT_EQ(cmp->GetRight()->GetLeft(), lit);
  EXPECT_FALSE(lit->GetDetached());
  // Two columns meet at the wider type.
  TExpression* two = Node(ntLogicalOperation, etEqual, Col(u"I", ftInteger, 4), Col(u"F", ftFloat, 8));
  two->ResolveTypes({}, false);
  EXPECT_EQ(two->GetLeft()->GetExpType(), etConvert);
  EXPECT_EQ(two->GetLeft()->GetDataType(), ftFloat);
  // Text plus integer only in the compatibility mode.
  TExpression* mixed = Node(ntOperation, etAdd, Col(u"S", ftString, 11), Lit(ftInteger, int32_t(1)));
  mixed->ResolveTypes({cmDBIsam}, false);
  EXPECT_EQ(mixed->GetDataType(), ftInteger);
}

TEST(ExpressionResolution, RefusalsWithTheirMessages) {
  TStatement st;
  struct Row {
    const char* Name;
    TExpression* Expr;
    const char16_t* Message;
  };
  const Row rows[] = {
      {"date plus date", Node(ntOperation, etAdd, Col(u"D", ftDate, 4), Col(u"E", ftDate, 4)),
       u"Datatype for + operation expected to be Numeric but A.E has datatype Date."},
      {"sum of text", Node(ntAggregateFunc, etSum, Col(u"S", ftString, 11)),
       u"Datatype for Sum operation expected to be Numeric but A.S has datatype AnsiString."},
      {"text plus integer", Node(ntOperation, etAdd, Col(u"S", ftString, 11), Lit(ftInteger, int32_t(1))),
       u"Datatype for + operation expected to be Numeric but A.S has datatype AnsiString and 1 has datatype Integer."},
      {"date compared with time", Node(ntLogicalOperation, etEqual, Col(u"D", ftDate, 4), Col(u"T", ftTime, 4)),
       u"Datatype for = operation expected to be Date but A.T has datatype Time."},
      {"negated text", Node(ntOperation, etNegate, Col(u"S", ftString, 11)),
       u"Datatype for Negate operation expected to be Numeric but A.S has datatype AnsiString."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    try {
      r.Expr->ResolveTypes({}, false);
      ADD_FAILURE() << "no error";
    } catch (const DataTypeMismatchException& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(r.Message));
    }
  }
  TExpression* nested = Node(ntAggregateFunc, etSum, Node(ntAggregateFunc, etMax, Col(u"I", ftInteger, 4)));
  try {
    nested->ResolveAggregate();
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_EQ(e.Message(), u"Nested Aggregate functions are not allowed");
  }
  TExpression* plus = Node(ntOperation, etAdd, Node(ntAggregateFunc, etSum, Col(u"I", ftInteger, 4)), Col(u"J", ftInteger, 4));
  plus->ResolveAggregate();
  EXPECT_EQ(plus->GetAggregateSpec(), asLeft);

  auto unbound = [](const char16_t* Table) {
    auto* e = new TExpression(ntLeaf, etColumn, ftString);
    auto c = std::make_unique<TColumn>();
    c->SetTableName(Table);
    c->SetColumnName(u"Nope");
    e->SetColumn(std::move(c));
    return e;
  };
  try {
    Node(ntLogicalOperation, etEqual, Col(u"S", ftString, 11), unbound(u""))->CheckResolved();
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_EQ(e.Message(), u"Invalid Column Name \"Nope\".");
  }
  try {
    unbound(u"X")->CheckResolved();
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_EQ(e.Message(), u"Invalid Column Name \"Nope\" or table correlation name \"X\".");
  }
  TExpression* position = unbound(u"");
  position->GetColumn()->OrderColumnIndex = 1;  // ORDER BY 2 names a select item
  EXPECT_TRUE(position->CheckResolved());
}

// One string column S (not required unless asked) in a row that is NULL.
struct TNullRow {
  TSqlFieldDefs Defs{true, true};
  TResultSet Row{&Defs, true, false};
  TNullRow() {
    auto* f = new TSqlField();
    f->TableName = u"A";
    f->Name = u"S";
    f->DataType = ftString;
    f->SetDataSize(11);
    Defs.AddField(f, false);
    Row.SetFieldCount(1);
    Row.SetIsValueNull(0, true);
  }
};

TEST(ExpressionResolution, ComparisonsWithEmptyValuesTakeNullRows) {
  TStatement st;
  TNullRow nullRow;
  TConditionEvaluator cond;
  auto resolved = [&](TExpression* E) {
    E->ResolveTypes({}, false);
    E->ResolveNullIssues();
    return Top(E);
  };
  // col = '' also finds the NULL rows.
  TExpression* eqEmpty = resolved(Node(ntLogicalOperation, etEqual, Col(u"S", ftString, 11), Str("")));
  EXPECT_EQ(eqEmpty->GetExpType(), etOr);
  EXPECT_EQ(StringToUTF8(eqEmpty->ToText()), "(A.S =  Or  IsNull A.S)");
  EXPECT_TRUE(cond.Evaluate(eqEmpty, &nullRow.Row));
  // col = 'x' does not.
  TExpression* eqX = resolved(Node(ntLogicalOperation, etEqual, Col(u"S", ftString, 11), Str("x")));
  EXPECT_EQ(eqX->GetExpType(), etEqual);
  // A required column gets no NULL test; neither does a greater-than comparison.
  EXPECT_EQ(resolved(Node(ntLogicalOperation, etEqual, Col(u"S", ftString, 11, true), Str("")))->GetExpType(), etEqual);
  EXPECT_EQ(resolved(Node(ntLogicalOperation, etBigger, Col(u"S", ftString, 11), Str("")))->GetExpType(), etBigger);
  // col <> 'x' includes NULL rows; col < anything does.
  EXPECT_TRUE(cond.Evaluate(resolved(Node(ntLogicalOperation, etNotEqual, Col(u"S", ftString, 11), Str("x"))), &nullRow.Row));
  // col = :p takes the NULL rows only when the parameter is empty.
  TExpression* p = Param(u"p");
  TExpression* eqParam = Node(ntLogicalOperation, etEqual, Col(u"S", ftString, 11), p);
  eqParam->BindParams({{u"p", ftString, Variant::Null()}}, false);  // typed, no value yet: open
  eqParam->ResolveTypes({}, false);
  eqParam->ResolveNullIssues();
  TExpression* top = Top(eqParam);
  EXPECT_EQ(top->GetExpType(), etOr);
  EXPECT_EQ(StringToUTF8(top->ToText()), "(A.S =  :p Or ( :p =  And  IsNull A.S))");
  top->BindParams({{u"p", ftString, Variant(String())}}, false);
  EXPECT_TRUE(cond.Evaluate(top, &nullRow.Row));
  top->BindParams({{u"p", ftString, Variant(String(u"x"))}}, false);
  EXPECT_FALSE(cond.Evaluate(top, &nullRow.Row));
}

// Hostile shapes: a sum of 10,000 terms and 200 nested levels resolve and evaluate.
TEST(ExpressionResolution, LongAndDeepExpressions) {
  TStatement st;
  TExpression* sum = Lit(ftInteger, int32_t(1));
  for (int i = 1; i < 10000; ++i) sum = Node(ntOperation, etAdd, sum, Lit(ftInteger, int32_t(1)));
  sum->ResolveTypes({}, false);
  sum->ResolveAggregate();
  EXPECT_TRUE(sum->CheckResolved());
  TExpressionEvaluator ev;
  int32_t total;
  std::memcpy(&total, ev.Evaluate(sum, nullptr), 4);
  EXPECT_EQ(total, 10000);

  TExpression* deep = Col(u"F", ftFloat, 8);
  for (int i = 0; i < 200; ++i) deep = Node(ntOperation, etNegate, deep);
  deep->ResolveTypes({}, false);
  EXPECT_EQ(deep->GetDataType(), ftFloat);

  // Far deeper nesting than any statement writes: an engine error, never a stack overflow.
  TExpression* tooDeep = Lit(ftFloat, 1.0);
  for (int i = 0; i < 5000; ++i) tooDeep = Node(ntOperation, etNegate, tooDeep);
  tooDeep->ResolveTypes({}, false);
  EXPECT_THROW(ev.Evaluate(tooDeep, nullptr), ZervaneSqlException);
  TExpression* notNot = Node(ntLogicalOperation, etEqual, Lit(ftInteger, int32_t(1)), Lit(ftInteger, int32_t(1)));
  for (int i = 0; i < 5000; ++i) notNot = Node(ntLogicalOperation, etNot, notNot);
  TConditionEvaluator cond;
  EXPECT_THROW(cond.Evaluate(notNot, nullptr), ZervaneSqlException);
  TExpression* twoNots = Node(ntLogicalOperation, etNot,
                              Node(ntLogicalOperation, etNot,
                                   Node(ntLogicalOperation, etEqual, Lit(ftInteger, int32_t(1)), Lit(ftInteger, int32_t(1)))));
  EXPECT_TRUE(cond.Evaluate(twoNots, nullptr));
}

}  // namespace
}  // namespace ledgora::sql
