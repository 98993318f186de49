#include "uExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "Exception.h"
#include "Strings.h"
#include "uColumn.h"
#include "uException.h"
#include "uCaseConvertExpressions.h"
#include "uPatternExpressions.h"
#include "uPredicateExpressions.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlResultSet.h"

namespace ledgora::sql {
namespace {

class TTestStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return String(); }
};

template <typename T>
TExpression* Lit(TFieldType Type, T V) {
  auto* e = new TExpression(ntLeaf, etValue, Type);
  e->SetValueData(&V, sizeof V);
  e->SetDataSize(sizeof V);
  return e;
}
TExpression* Str(const char* S) {
  auto* e = new TExpression(ntLeaf, etValue, ftString);
  e->SetValueData(S, static_cast<Integer>(std::strlen(S) + 1));
  e->SetDataSize(static_cast<Integer>(std::strlen(S) + 1));
  return e;
}
TExpression* Wide(const char16_t* S) {
  auto* e = new TExpression(ntLeaf, etValue, ftWideString);
  Integer size = static_cast<Integer>((std::char_traits<char16_t>::length(S) + 1) * 2);
  e->SetValueData(S, size);
  e->SetDataSize(size);
  return e;
}
TExpression* Null(TFieldType Type = ftInteger) {
  auto* e = new TExpression(ntLeaf, etValue, Type);
  e->SetDataSize(4);
  return e;
}
TExpression* Op(TExpType Kind, TFieldType Type, Integer Size, TExpression* L, TExpression* R = nullptr) {
  bool logical = Kind >= etNot && Kind <= etIsNull;
  auto* e = new TExpression(logical ? ntLogicalOperation : ntOperation, Kind, Type);
  e->SetDataSize(Size);
  e->Assign(L);
  if (R) e->Assign(R);
  return e;
}
TExpression* Cmp(TExpType Kind, TExpression* L, TExpression* R) { return Op(Kind, ftBoolean, 2, L, R); }

struct TFixture {
  TTestStatement St;
  TExpressionEvaluator Values;
  TConditionEvaluator Conditions;
  bool Holds(TExpression* C) { return Conditions.Evaluate(C, nullptr); }
  template <typename T>
  T Value(TExpression* E) {
    const Byte* v = Values.Evaluate(E, nullptr);
    EXPECT_NE(v, nullptr);
    T out{};
    if (v) std::memcpy(&out, v, sizeof out);
    return out;
  }
  String Error(TExpression* E) {
    try {
      Values.Evaluate(E, nullptr);
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"(no error)";
  }
};

TEST(ExpressionEvaluator, ComparisonsByType) {
  TFixture fx;
  struct Row {
    const char* Name;
    TExpression* Condition;
    bool Expected;
  };
  int32_t emptyDate = 0, someDate = 739000;
  const Row rows[] = {
      {"ansi trailing blanks", Cmp(etEqual, Str("ABC"), Str("ABC   ")), true},
      {"ansi case", Cmp(etEqual, Str("abc"), Str("ABC")), false},
      {"wide trailing blanks", Cmp(etEqual, Wide(u"ABC"), Wide(u"ABC   ")), true},
      {"wide case", Cmp(etEqual, Wide(u"abc"), Wide(u"ABC")), false},
      {"float within tolerance", Cmp(etEqual, Lit(ftFloat, 1.0), Lit(ftFloat, 1.0 + 4e-10)), true},
      {"float beyond tolerance", Cmp(etEqual, Lit(ftFloat, 1.0), Lit(ftFloat, 1.0 + 6e-10)), false},
      {"float beyond tolerance is bigger", Cmp(etBigger, Lit(ftFloat, 1.0 + 6e-10), Lit(ftFloat, 1.0)), true},
      {"float within tolerance not bigger", Cmp(etBigger, Lit(ftFloat, 1.0 + 4e-10), Lit(ftFloat, 1.0)), false},
      {"float within tolerance is smaller-or-equal", Cmp(etSmallerEqual, Lit(ftFloat, 1.0 + 4e-10), Lit(ftFloat, 1.0)), true},
      {"equal with NULL", Cmp(etEqual, Lit(ftInteger, int32_t(1)), Null()), false},
      {"not equal with NULL", Cmp(etNotEqual, Lit(ftInteger, int32_t(1)), Null()), false},
      {"negated equality with NULL", Op(etNot, ftBoolean, 2, Cmp(etEqual, Null(), Lit(ftInteger, int32_t(1)))), true},
      {"IS NULL of NULL", Op(etIsNull, ftBoolean, 2, Null()), true},
      {"IS NULL of a value", Op(etIsNull, ftBoolean, 2, Lit(ftInteger, int32_t(0))), false},
      {"empty date equal", Cmp(etEqual, Lit(ftDate, emptyDate), Lit(ftDate, emptyDate)), false},
      {"empty date unequal", Cmp(etNotEqual, Lit(ftDate, emptyDate), Lit(ftDate, someDate)), false},
      {"dates", Cmp(etSmaller, Lit(ftDate, someDate - 1), Lit(ftDate, someDate)), true},
      {"word is unsigned", Cmp(etBigger, Lit(ftWord, uint16_t(65535)), Lit(ftWord, uint16_t(1))), true},
      {"large int", Cmp(etBigger, Lit(ftLargeint, int64_t(1) << 40), Lit(ftLargeint, int64_t(0))), true},
      {"booleans false before true", Cmp(etSmaller, Lit(ftBoolean, uint16_t(0)), Lit(ftBoolean, uint16_t(0x00FF))), true},
      {"AND decides both sides", Op(etAnd, ftBoolean, 2, Cmp(etEqual, Str("a"), Str("a")), Cmp(etEqual, Str("a"), Str("b"))), false},
      {"OR", Op(etOr, ftBoolean, 2, Cmp(etEqual, Str("a"), Str("b")), Cmp(etEqual, Str("a"), Str("a"))), true},
      {"TRUE of zero", Op(etTrue, ftBoolean, 2, Lit(ftBoolean, uint16_t(0))), false},
      {"FALSE of zero", Op(etFalse, ftBoolean, 2, Lit(ftBoolean, uint16_t(0))), true},
      {"FALSE of NULL", Op(etFalse, ftBoolean, 2, Null(ftBoolean)), false},
      {"EXISTS is false", Op(etExists, ftBoolean, 2, Lit(ftInteger, int32_t(1))), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(fx.Holds(r.Condition), r.Expected);
  }
  EXPECT_GT(TConditionEvaluator::Compare(nullptr, ftLargeint, Lit(ftLargeint, int64_t(1) << 41)->GetPValueData(),
                                         Lit(ftLargeint, int64_t(1) << 40)->GetPValueData()),
            0);
  EXPECT_LT(TConditionEvaluator::Compare(nullptr, ftInteger, nullptr, Lit(ftInteger, int32_t(0))->GetPValueData()), 0);
  EXPECT_EQ(TConditionEvaluator::Compare(nullptr, ftInteger, nullptr, nullptr), 0);
}

TEST(ExpressionEvaluator, PatternPredicates) {
  TFixture fx;
  auto like = [](TExpression* V, TExpression* P, TExpression* Esc = nullptr) {
    auto* e = new TLikeExpression();
    e->Assign(V);
    e->Assign(P);
    if (Esc) e->Assign(Esc);
    return e;
  };
  EXPECT_TRUE(fx.Holds(like(Str("abc"), Str("ab%"))));
  EXPECT_FALSE(fx.Holds(like(Str("Ab"), Str("ab%"))));
  EXPECT_TRUE(fx.Holds(like(Wide(u"100% sure"), Wide(u"100\\%%"), Str("\\"))));
  EXPECT_FALSE(fx.Holds(like(Null(ftString), Str("%"))));
  auto* similar = new TSimilarToExpression();
  similar->Assign(Str("ab12"));
  similar->Assign(Str("[0-9]+"));
  EXPECT_TRUE(fx.Holds(similar));
  auto* bad = new TSimilarToExpression();
  bad->Assign(Str("x"));
  bad->Assign(Str("("));
  try {
    fx.Holds(bad);
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_EQ(e.Message().rfind(u"Invalid Regular Expression: ", 0), 0u);
  }
}

TEST(ExpressionEvaluator, ArithmeticAndItsErrors) {
  TFixture fx;
  EXPECT_EQ(fx.Value<int32_t>(Op(etAdd, ftInteger, 4, Lit(ftInteger, int32_t(2)), Lit(ftInteger, int32_t(3)))), 5);
  EXPECT_EQ(fx.Value<int32_t>(Op(etDivide, ftInteger, 4, Lit(ftInteger, int32_t(-7)), Lit(ftInteger, int32_t(2)))), -3);
  EXPECT_EQ(fx.Value<double>(Op(etNegate, ftFloat, 8, Lit(ftFloat, 2.5))), -2.5);
  EXPECT_EQ(fx.Value<int32_t>(Op(etAdd, ftTime, 4, Lit(ftTime, int32_t(86399500)), Lit(ftInteger, int32_t(1)))),
            86400500);  // no wrap at midnight
  EXPECT_EQ(fx.Value<int32_t>(Op(etSubtract, ftInteger, 4, Lit(ftDate, int32_t(739010)), Lit(ftDate, int32_t(739000)))), 10);
  EXPECT_EQ(fx.Value<int32_t>(Op(etSubtract, ftInteger, 4, Lit(ftTime, int32_t(1000)), Lit(ftTime, int32_t(61000)))), 60);
  EXPECT_EQ(fx.Value<int32_t>(Op(etAdd, ftDate, 4, Lit(ftDate, int32_t(739000)), Lit(ftInteger, int32_t(-5)))), 738995);
  EXPECT_EQ(fx.Values.Evaluate(Op(etAdd, ftInteger, 4, Lit(ftInteger, int32_t(1)), Null()), nullptr), nullptr);

  EXPECT_EQ(fx.Error(Op(etAdd, ftInteger, 4, Lit(ftInteger, INT32_MAX), Lit(ftInteger, int32_t(1)))), u"Integer overflow");
  EXPECT_EQ(fx.Error(Op(etMultiply, ftLargeint, 8, Lit(ftLargeint, INT64_MAX), Lit(ftLargeint, int64_t(2)))),
            u"Integer overflow");
  EXPECT_EQ(fx.Error(Op(etNegate, ftSmallint, 2, Lit(ftSmallint, int16_t(INT16_MIN)))), u"Range check error");
  EXPECT_EQ(fx.Error(Op(etDivide, ftInteger, 4, Lit(ftInteger, INT32_MIN), Lit(ftInteger, int32_t(-1)))), u"Integer overflow");

  auto* five = Op(etDivide, ftInteger, 4, Lit(ftInteger, int32_t(5)), Lit(ftInteger, int32_t(0)));
  EXPECT_EQ(fx.Error(five), u"Divide by zero occurred during evaluation of \"5 / 0\"");
  EXPECT_EQ(fx.Error(Op(etDivide, ftFloat, 8, Lit(ftFloat, 5.0), Lit(ftFloat, 0.0))),
            u"Divide by zero occurred during evaluation of \"5 / 0\"");
  EXPECT_EQ(fx.Error(Op(etDivide, ftFloat, 8, Lit(ftFloat, 0.0), Lit(ftFloat, 0.0))),
            u"Floating point error occured during evaluation of \"0 / 0\"");
  try {
    fx.Values.Evaluate(five, nullptr);
  } catch (const NoLogException&) {
    SUCCEED();
  }
}

TEST(ExpressionEvaluator, ConcatenationAndConversions) {
  TFixture fx;
  const Byte* v = fx.Values.Evaluate(Op(etConcat, ftString, 8, Str("abc"), Str("defghij")), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(v), "abcdefghij");  // held in a buffer of at least 32
  v = fx.Values.Evaluate(Op(etConcat, ftWideString, 64, Wide(u"T\u0101"), Str("ne")), nullptr);
  EXPECT_EQ(String(reinterpret_cast<const char16_t*>(v)), u"T\u0101ne");

  auto convert = [](TFieldType To, Integer Size, TExpression* From) {
    auto* e = new TExpression(ntSystemFunc, etConvert, To);
    e->SetDataSize(Size);
    e->Assign(From);
    return e;
  };
  EXPECT_EQ(fx.Value<int32_t>(convert(ftInteger, 4, Str("42"))), 42);
  EXPECT_EQ(fx.Value<int32_t>(convert(ftDate, 4, Str("2024-02-29"))), 45351 + 693594);
  v = fx.Values.Evaluate(convert(ftString, 6, Lit(ftInteger, int32_t(1234567))), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(v), "12345");
  EXPECT_EQ(fx.Error(convert(ftSmallint, 2, Lit(ftInteger, int32_t(70000)))),
            u"Arithmetic overflow error converting expression to data type Small Int.");
  EXPECT_EQ(fx.Error(convert(ftInteger, 4, Str("abc"))), u"Could not convert \"abc\" of type (AnsiString) into type (Integer)");
  EXPECT_EQ(fx.Error(convert(ftInteger, 4, Wide(u"one"))), u"Could not convert \"one\" of type (WideString) into type (Integer)");
}

TEST(ExpressionEvaluator, ColumnsAreReadFromTheRowByName) {
  TFixture fx;
  TSqlFieldDefs defs(true, true);
  auto* f = new TSqlField();
  f->TableName = u"A";
  f->Name = u"N";
  f->DataType = ftInteger;
  f->SetDataSize(4);
  defs.AddField(f, false);
  TResultSet row(&defs, true, false);
  row.SetFieldCount(1);
  int32_t seven = 7;
  std::memcpy(row.GetBufferPointer(0), &seven, 4);

  auto* col = new TExpression(ntLeaf, etColumn, ftInteger);
  col->SetDataSize(4);
  auto c = std::make_unique<TColumn>();
  c->SetTableName(u"A");
  c->SetColumnName(u"N");
  col->SetColumn(std::move(c));
  auto* cond = Cmp(etEqual, col, Lit(ftInteger, int32_t(7)));
  EXPECT_TRUE(fx.Conditions.Evaluate(cond, &row));
  row.SetIsValueNull(0, true);
  EXPECT_FALSE(fx.Conditions.Evaluate(cond, &row));
  EXPECT_EQ(col->GetValueIndex(), 0);
}

TExpression* Between(TExpression* V, TExpression* Lo, TExpression* Hi, bool LoEx = false, bool HiEx = false) {
  auto* e = new TBetweenExpression();
  e->SetOperand(V);
  e->Assign(Lo);
  e->Assign(Hi);
  e->LeftExclusive = LoEx;
  e->RightExclusive = HiEx;
  return e;
}

TExpression* In(TExpression* V, std::vector<TExpression*> Values) {
  auto* list = new TInValueListExpression();
  for (TExpression* v : Values) list->AddValue(v);
  return Op(etIn, ftBoolean, 2, V, list);
}

TEST(ExpressionEvaluator, BetweenAndIn) {
  TFixture fx;
  auto i = [](int32_t v) { return Lit(ftInteger, v); };
  struct Row {
    const char* Name;
    TExpression* Condition;
    bool Expected;
  };
  const Row rows[] = {
      {"inside", Between(i(5), i(1), i(5)), true},
      {"upper bound excluded", Between(i(5), i(1), i(5), false, true), false},
      {"lower bound excluded", Between(i(1), i(1), i(5), true, false), false},
      {"below", Between(i(0), i(1), i(5)), false},
      {"NULL operand", Between(Null(), i(1), i(5)), false},
      {"NULL bound", Between(i(3), Null(), i(5)), false},
      {"text range", Between(Str("ab "), Str("ab"), Str("ac")), true},
      {"IN holds for 2", In(i(2), {i(1), i(2), Null()}), true},
      {"IN of NULL", In(Null(), {i(1), i(2), Null()}), false},
      {"IN without match", In(i(3), {i(1), i(2), Null()}), false},
      {"NOT IN of NULL", Op(etNot, ftBoolean, 2, In(Null(), {i(1)})), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(fx.Holds(r.Condition), r.Expected);
  }
  auto* between = Between(Str("x"), Str("a"), Str("z"), true);
  EXPECT_EQ(between->ToText(), u"x between a and z");
}

// An IN list of 100,000 values is decided in one pass over the list.
TEST(ExpressionEvaluator, LongInList) {
  TFixture fx;
  std::vector<TExpression*> values;
  for (int32_t v = 0; v < 100000; ++v) values.push_back(Lit(ftInteger, v));
  EXPECT_TRUE(fx.Holds(In(Lit(ftInteger, int32_t(99999)), values)));
  EXPECT_FALSE(fx.Holds(In(Lit(ftInteger, int32_t(100000)), values)));
}

TEST(ExpressionEvaluator, CaseAndFixedWidthCast) {
  TFixture fx;
  auto when = [](TExpression* Cond, TExpression* Result) {
    auto* c = new TExpression(ntSystemFunc, etCaseWhen, Result->GetDataType());
    c->Assign(Cond);
    c->Assign(Result);
    return c;
  };
  auto otherwise = [](TExpression* Result) {
    auto* c = new TExpression(ntSystemFunc, etCaseElse, Result->GetDataType());
    c->Assign(Result);
    return c;
  };
  auto* noMatch = new TSearchedCaseExp();
  noMatch->SetDataType(ftInteger);
  noMatch->AddWhenClause(when(Cmp(etEqual, Lit(ftInteger, int32_t(1)), Lit(ftInteger, int32_t(2))), Lit(ftInteger, int32_t(10))));
  EXPECT_EQ(fx.Values.Evaluate(noMatch, nullptr), nullptr);
  noMatch->AddWhenClause(otherwise(Lit(ftInteger, int32_t(20))));
  EXPECT_EQ(fx.Value<int32_t>(noMatch), 20);
  auto* match = new TSearchedCaseExp();
  match->SetDataType(ftInteger);
  match->AddWhenClause(when(Cmp(etEqual, Null(), Lit(ftInteger, int32_t(2))), Lit(ftInteger, int32_t(10))));
  match->AddWhenClause(when(Cmp(etEqual, Lit(ftInteger, int32_t(2)), Lit(ftInteger, int32_t(2))), Lit(ftInteger, int32_t(30))));
  match->AddWhenClause(otherwise(Lit(ftInteger, int32_t(20))));
  EXPECT_EQ(fx.Value<int32_t>(match), 30);
  EXPECT_EQ(match->ToText(), u"Case When  = 2 Then 10 When 2 = 2 Then 30 Else 20 End");

  auto* cast = new TConvertExpression();
  cast->SetDataType(ftString);
  cast->SetDataSize(6);
  cast->FixedWidth = true;
  cast->Assign(Lit(ftInteger, int32_t(42)));
  EXPECT_STREQ(reinterpret_cast<const char*>(fx.Values.Evaluate(cast, nullptr)), "42   ");
}

TEST(ExpressionEvaluator, AggregationSteps) {
  TFixture fx;
  TSqlFieldDefs defs(true, true);
  auto* f = new TSqlField();
  f->TableName = u"A";
  f->Name = u"N";
  f->DataType = ftInteger;
  f->SetDataSize(4);
  defs.AddField(f, false);
  TResultSet row(&defs, true, false);
  row.SetFieldCount(1);
  auto column = [] {
    auto* col = new TExpression(ntLeaf, etColumn, ftInteger);
    auto c = std::make_unique<TColumn>();
    c->SetTableName(u"A");
    c->SetColumnName(u"N");
    col->SetColumn(std::move(c));
    return col;
  };
  auto aggregate = [&](TExpType Kind) { return Op(Kind, ftInteger, 4, column()); };
  auto feed = [&](TExpression* Agg, std::vector<std::optional<int32_t>> Values) {
    std::vector<Byte> running;
    for (auto v : Values) {
      row.SetIsValueNull(0, !v);
      int32_t x = v.value_or(0);
      std::memcpy(row.GetBufferPointer(0), &x, 4);
      fx.Values.EvaluateAggregate(Agg, &row, running);
    }
    return running;
  };
  auto asInt = [](const std::vector<Byte>& B) {
    int32_t v;
    std::memcpy(&v, B.data(), 4);
    return v;
  };
  std::vector<Byte> none;
  fx.Values.EvaluateAggregate(aggregate(etCount), nullptr, none);
  EXPECT_EQ(asInt(none), 0);  // COUNT over no rows
  EXPECT_EQ(asInt(feed(aggregate(etCount), {1, std::nullopt, 3})), 2);
  EXPECT_TRUE(feed(aggregate(etSum), {std::nullopt, std::nullopt}).empty());  // SUM of NULLs is NULL
  EXPECT_EQ(asInt(feed(aggregate(etSum), {2, std::nullopt, 5})), 7);
  EXPECT_EQ(asInt(feed(aggregate(etMin), {std::nullopt, 3})), 3);
  EXPECT_EQ(asInt(feed(aggregate(etMax), {3, 9, 4})), 9);
  EXPECT_THROW(feed(aggregate(etSum), {INT32_MAX, 1}), EIntOverflow);
}

// Ten thousand ORs decided over a row: deep, but bounded by the tree and never the text.
TEST(ExpressionEvaluator, LongDisjunction) {
  TFixture fx;
  TExpression* chain = Cmp(etEqual, Lit(ftInteger, int32_t(-1)), Lit(ftInteger, int32_t(0)));
  for (int i = 0; i < 10000; ++i)
    chain = Op(etOr, ftBoolean, 2, chain, Cmp(etEqual, Lit(ftInteger, int32_t(i)), Lit(ftInteger, int32_t(9999))));
  EXPECT_TRUE(fx.Holds(chain));
}

}  // namespace
}  // namespace ledgora::sql
