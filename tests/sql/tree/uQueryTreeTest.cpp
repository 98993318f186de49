#include "uQueryTree.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Exception.h"
#include "Strings.h"
#include "uColumn.h"

namespace ledgora::sql {
namespace {

class TTestStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return u"statement"; }
};

TExpression* Column(const char16_t* Table, const char16_t* Name, TFieldType Type = ftString) {
  auto* e = new TExpression(ntLeaf, etColumn, Type);
  auto c = std::make_unique<TColumn>();
  c->SetTableName(Table);
  c->SetColumnName(Name);
  e->SetColumn(std::move(c));
  return e;
}

TExpression* IntValue(int32_t V) {
  auto* e = new TExpression(ntLeaf, etValue, ftInteger);
  e->SetValueData(&V, 4);
  e->SetDataSize(4);
  return e;
}

TExpression* Binary(TNodeType N, TExpType T, TExpression* L, TExpression* R) {
  auto* e = new TExpression(N, T, ftBoolean);
  e->Assign(L);
  if (R) e->Assign(R);
  return e;
}

TEST(QueryTree, IdentityTexts) {
  TTestStatement st;
  TExpression* eq = Binary(ntLogicalOperation, etEqual, Column(u"A", u"CODE"), Column(u"", u"NAME"));
  EXPECT_EQ(eq->ToText(), u"A.CODE = NAME");
  TExpression* conj = Binary(ntOperation, etAnd, eq, Binary(ntLogicalOperation, etBigger, Column(u"A", u"N"), IntValue(5)));
  EXPECT_EQ(conj->ToText(), u"(A.CODE = NAME And A.N > 5)");
  TExpression* neg = Binary(ntLogicalOperation, etNot, conj, nullptr);
  EXPECT_EQ(neg->ToText(), u" Not ((A.CODE = NAME And A.N > 5))");

  auto* param = new TExpression(ntLeaf, etValue);
  param->SetVariableSpec(u"p");
  EXPECT_EQ(param->ToText(), u" :p");
  param->BindParams({{u"P", ftInteger, Variant(int(9))}}, false);
  EXPECT_EQ(param->ToText(), u"9 (:p)");
  auto* quoted = Column(u"\"My \"\"T\"\"\"", u"\"Code\"");
  EXPECT_EQ(quoted->ToText(), u"My \"T\".Code");
  EXPECT_TRUE(quoted->GetColumn()->GetColumnQuoted());
}

TEST(QueryTree, DebugDump) {
  TTestStatement st;
  TExpression* cmp = Binary(ntLogicalOperation, etBigger, Column(u"A", u"N", ftInteger), IntValue(5));
  cmp->SetSelectivityOverride(0.25);
  EXPECT_EQ(StringToUTF8(cmp->ToString(0, String())),
            "\r\nExpression[Logical Op:Bigger:Boolean:2] Selectivity overriden :  0.2500"
            "\r\n left[Expression[Leaf:Column:Integer:4] A.N:0 \r\n  ]"
            "\r\n right[Expression[Leaf:Value:Integer:4] :5 Integer\r\n  ]");
  auto* param = new TExpression(ntLeaf, etValue);
  param->SetVariableSpec(u"when");
  EXPECT_EQ(StringToUTF8(param->ToString(1, u"x")), "\r\n xExpression[Leaf:Value:Undefined:0]:when");
  auto* nullLiteral = new TExpression(ntLeaf, etValue);
  EXPECT_EQ(StringToUTF8(nullLiteral->ToString(0, String())), "\r\nExpression[Leaf:Value:Undefined:0] :null Undefined");
}

TEST(QueryTree, TreeEditing) {
  TTestStatement st;
  TExpression* a = Column(u"A", u"X");
  TExpression* b = Column(u"A", u"Y");
  TExpression* eq = Binary(ntLogicalOperation, etEqual, a, b);
  try {
    eq->Assign(Column(u"A", u"Z"));
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot assign to expression as child nodes are full.", 0), 0u);
  }
  EXPECT_EQ(eq->ToText(), u"A.X = A.Y");
  TExpression* c = Column(u"B", u"Z");
  eq->ReplaceNode(b, c);
  EXPECT_TRUE(b->GetDetached());
  EXPECT_EQ(c->GetParent(), eq);
  EXPECT_EQ(eq->ToText(), u"A.X = B.Z");  // the cache was cleared
  EXPECT_THROW(eq->ReplaceNode(b, c), EAssertionFailed);

  // Removing the right operand of a top-level AND leaves the left one, without a parent.
  TExpression* pred = nullptr;
  TExpression* p1 = Binary(ntLogicalOperation, etEqual, Column(u"A", u"X"), IntValue(1));
  TExpression* p2 = Binary(ntLogicalOperation, etEqual, Column(u"A", u"Y"), IntValue(2));
  TExpression::AddExpressionToPredicate(pred, p1);
  EXPECT_EQ(pred, p1);
  TExpression::AddExpressionToPredicate(pred, p2);
  EXPECT_EQ(pred->GetExpType(), etAnd);
  TExpression::RemoveExpressionFromPredicate(pred, p2);
  EXPECT_EQ(pred, p1);
  EXPECT_EQ(p1->GetParent(), nullptr);
  TExpression::RemoveExpressionFromPredicate(pred, p1);
  EXPECT_EQ(pred, nullptr);
}

TEST(QueryTree, BindingParameters) {
  TTestStatement st;
  auto* p = new TExpression(ntLeaf, etValue);
  p->SetVariableSpec(u"Code");
  TExpression* eq = Binary(ntLogicalOperation, etEqual, Column(u"A", u"C"), p);
  EXPECT_TRUE(eq->GetHasUnboundVariable());
  EXPECT_TRUE(eq->GetBindNeedsRebuild());

  eq->BindParams({{u"code", ftString, Variant::Null()}}, false);
  EXPECT_TRUE(eq->GetHasUnboundVariable());
  EXPECT_FALSE(eq->GetBindNeedsRebuild());

  eq->BindParams({{u"CODE", ftString, Variant(String())}}, false);
  ASSERT_NE(p->GetPValueData(), nullptr);
  EXPECT_EQ(p->GetDataSize(), 1);
  EXPECT_EQ(p->GetPValueData()[0], 0);

  // The last parameter of a name wins; text is stored as ANSI with its terminating zero.
  eq->BindParams({{u"code", ftString, Variant(String(u"A1"))}, {u"Code", ftString, Variant(String(u"B22"))}}, false);
  EXPECT_EQ(p->GetDataSize(), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(p->GetPValueData()), "B22");
  EXPECT_EQ(eq->ToText(), u"A.C = B22 (:Code)");

  eq->BindParams({{u"code", ftUnknown, Variant(int(1))}}, false);
  EXPECT_TRUE(eq->GetBindNeedsRebuild());

  eq->BindParams({{u"code", ftDate, Variant::FromDate(45351.0)}}, true);
  int32_t day;
  std::memcpy(&day, p->GetPValueData(), 4);
  EXPECT_EQ(day, 45351 + 693594);
  EXPECT_EQ(eq->GetDataType(), ftUnknown);  // reset for the next resolution
}

TEST(QueryTree, EvaluationBufferSizes) {
  TTestStatement st;
  struct Row {
    TFieldType Type;
    Integer DataSize;
    Integer Expected;
  };
  for (auto [type, size, expected] : {Row{ftString, 5, 32}, Row{ftWideString, 100, 100}, Row{ftWideString, 10, 64},
                                      Row{ftInteger, 4, 4}}) {
    SCOPED_TRACE(size);
    auto* e = new TExpression(ntLeaf, etValue, type);
    e->SetDataSize(size);
    e->EnsureEvaluationBuffer();
    EXPECT_EQ(e->GetEvaluationBufferSize(), expected);
    Byte* first = e->GetEvaluationBuffer();
    e->EnsureEvaluationBuffer();
    EXPECT_EQ(e->GetEvaluationBuffer(), first);
  }
  auto* unsized = new TExpression(ntLeaf, etValue, ftUnknown);  // no size can be known
  EXPECT_THROW(unsized->EnsureEvaluationBuffer(), EAssertionFailed);
}

TEST(QueryTree, StatementsOwnTheirExpressionsAndStack) {
  EXPECT_EQ(CurrentStatement(), nullptr);
  EXPECT_THROW(TExpression(), EAssertionFailed);
  {
    TTestStatement outer;
    EXPECT_EQ(CurrentStatement(), &outer);
    {
      TTestStatement inner;
      new TExpression();
      EXPECT_EQ(inner.FreeListCount(), 1u);
      PushCurrentStatement(&outer);
      new TExpression();
      EXPECT_EQ(outer.FreeListCount(), 1u);
      PushCurrentStatement(&inner);
    }
    EXPECT_EQ(CurrentStatement(), &outer);
  }
  EXPECT_EQ(CurrentStatement(), nullptr);
}

// A left-deep chain of 10,000 ORs: the tree walks that planning repeats must not recurse.
TEST(QueryTree, DeepChainsAreWalkedWithoutRecursion) {
  TTestStatement st;
  TExpression* chain = Column(u"A", u"X");
  for (int i = 0; i < 10000; ++i) chain = Binary(ntLogicalOperation, etOr, chain, IntValue(i));
  auto* p = new TExpression(ntLeaf, etValue);
  p->SetVariableSpec(u"p");
  chain = Binary(ntLogicalOperation, etOr, chain, p);
  EXPECT_TRUE(chain->GetHasUnboundVariable());
  EXPECT_FALSE(chain->GetHasSubQuery());
  chain->BindParams({{u"p", ftInteger, Variant(int(3))}}, true);
  EXPECT_FALSE(chain->GetHasUnboundVariable());
  chain->ReplaceNodeAll(p, IntValue(4));
  String text = chain->ToText();
  EXPECT_EQ(text.substr(0, 9), u"(((((((((");
  EXPECT_EQ(text.substr(text.size() - 8), u"9) Or 4)");
}

}  // namespace
}  // namespace ledgora::sql
