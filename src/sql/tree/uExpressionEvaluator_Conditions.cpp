// Conditions (two-valued logic) and the comparisons of engine values by data type. Values of
// expressions are in uExpressionEvaluator.cpp.
#include <cstring>

#include "Strings.h"
#include "Variant.h"
#include "uExpressionEvaluator.h"
#include "uMathUtils.h"
#include "uPatternExpressions.h"
#include "uPredicateExpressions.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlEngineUtils.h"
#include "uSqlValueAccess.h"

namespace ledgora::sql {

namespace {

constexpr const char* UnitName = "uExpressionEvaluator";
constexpr Integer FloatPlaces = 9;  // tolerance 0.5001e-9

using sqlvalue::Load;

template <typename T>
Integer Sign(T A, T B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

// Exact order of two non-null values of one type.
Integer CompareValues(TFieldType Type, const void* L, const void* R) {
  switch (Type) {
    case ftString: return CompareAnsiValues(static_cast<const char*>(L), static_cast<const char*>(R));
    case ftWideString:
      return CompareWideValues(static_cast<const WideChar*>(L), static_cast<const WideChar*>(R));
    case ftSmallint: return Sign(Load<int16_t>(L), Load<int16_t>(R));
    case ftShortint: return Sign(Load<int8_t>(L), Load<int8_t>(R));
    case ftWord: return Sign(Load<uint16_t>(L), Load<uint16_t>(R));
    case ftInteger:
    case ftAutoInc:
    case ftTime: return Sign(Load<int32_t>(L), Load<int32_t>(R));
    case ftLargeint: return Sign(Load<int64_t>(L), Load<int64_t>(R));
    case ftBoolean: return Sign(Load<uint8_t>(L) != 0, Load<uint8_t>(R) != 0);
    case ftFloat:
    case ftCurrency: return Sign(Load<double>(L), Load<double>(R));
    case ftDate:
    case ftDateTime:
      return Sign(SqlValueToDateTime(ReadSqlDateValue(L, Type), Type), SqlValueToDateTime(ReadSqlDateValue(R, Type), Type));
    default:
      SqlAssertionFailed(u"Unsupported data type \"" + DataTypeDisplayName(Type) + u"\".", UnitName, __LINE__);
  }
}

enum TCmp { cmpEqual, cmpNotEqual, cmpBigger, cmpSmaller, cmpBiggerEqual, cmpSmallerEqual };

// Whether the comparison Op holds for an exact order C (negative, zero, positive).
bool Holds(TCmp Op, Integer C) {
  switch (Op) {
    case cmpEqual: return C == 0;
    case cmpNotEqual: return C != 0;
    case cmpBigger: return C > 0;
    case cmpSmaller: return C < 0;
    case cmpBiggerEqual: return C >= 0;
    case cmpSmallerEqual: return C <= 0;
  }
  return false;
}

bool Comparison(TCmp Op, TFieldType Type, const void* L, const void* R) {
  // NULL orders before every value and equals NULL.
  if (!L || !R) return Holds(Op, (L ? 1 : 0) - (R ? 1 : 0));
  if ((Type == ftDate || Type == ftDateTime) && (IsNullSqlDateValue(L, Type) || IsNullSqlDateValue(R, Type)))
    return false;  // an empty date is equal, unequal and ordered to nothing
  if (Type == ftFloat || Type == ftCurrency) {
    double a = Load<double>(L), b = Load<double>(R);
    switch (Op) {
      case cmpEqual: return FloatEqual(a, b, FloatPlaces);
      case cmpNotEqual: return !FloatEqual(a, b, FloatPlaces);
      case cmpBigger: return FloatGreater(a, b, FloatPlaces);
      case cmpSmaller: return FloatLess(a, b, FloatPlaces);
      case cmpBiggerEqual: return !FloatLess(a, b, FloatPlaces);
      case cmpSmallerEqual: return !FloatGreater(a, b, FloatPlaces);
    }
  }
  Integer c;
  if (Type == ftVariant) {
    Variant a, b;
    ReadVariantValue(a, L, SqlDataTypeSize(ftVariant));
    ReadVariantValue(b, R, SqlDataTypeSize(ftVariant));
    TVariantRelationship rel = VarCompareValue(a, b);
    if (rel == vrNotEqual) return Op == cmpNotEqual;
    c = rel == vrEqual ? 0 : (rel == vrLessThan ? -1 : 1);
  } else {
    c = CompareValues(Type, L, R);
  }
  return Holds(Op, c);
}

bool IsZero(const Byte* V, Integer Size) {
  for (Integer i = 0; i < Size; ++i)
    if (V[i]) return false;
  return true;
}

String AsText(TFieldType Type, const Byte* V) {
  if (Type == ftString) return AnsiToString(AnsiStringView(reinterpret_cast<const char*>(V)));
  if (Type == ftWideString) return String(reinterpret_cast<const char16_t*>(V));
  return SqlValueToText(V, Type);
}

}  // namespace

bool TConditionEvaluator::EvaluateEqual(TFieldType T, const void* L, const void* R) { return Comparison(cmpEqual, T, L, R); }
bool TConditionEvaluator::EvaluateNotEqual(TFieldType T, const void* L, const void* R) {
  return Comparison(cmpNotEqual, T, L, R);
}
bool TConditionEvaluator::EvaluateBigger(TFieldType T, const void* L, const void* R) { return Comparison(cmpBigger, T, L, R); }
bool TConditionEvaluator::EvaluateSmaller(TFieldType T, const void* L, const void* R) {
  return Comparison(cmpSmaller, T, L, R);
}
bool TConditionEvaluator::EvaluateBiggerEqual(TFieldType T, const void* L, const void* R) {
  return Comparison(cmpBiggerEqual, T, L, R);
}
bool TConditionEvaluator::EvaluateSmallerEqual(TFieldType T, const void* L, const void* R) {
  return Comparison(cmpSmallerEqual, T, L, R);
}

Integer TConditionEvaluator::Compare(TColumn*, TFieldType Type, const void* L, const void* R) {
  if (!L || !R) return (L ? 1 : 0) - (R ? 1 : 0);
  if (Type == ftVariant) SqlAssertionFailed(u"Assertion failure", UnitName, __LINE__);
  return CompareValues(Type, L, R);
}

bool TConditionEvaluator::Evaluate(TExpression* Condition, const TResultSet* RowSet) {
  return Decide(Condition, RowSet);
}

namespace {
// Nested conditions (NOT over NOT, parenthesised groups) beyond this depth are refused with an
// engine error instead of exhausting the stack; chains of AND and OR do not count against it.
constexpr int kMaxConditionDepth = 1000;
thread_local int GConditionDepth = 0;
}  // namespace

bool TConditionEvaluator::Decide(TExpression* E, const TResultSet* RowSet) {
  if (GConditionDepth >= kMaxConditionDepth) throw ZervaneSqlException(u"Condition is nested too deeply to evaluate");
  ++GConditionDepth;
  struct TLeave {
    ~TLeave() { --GConditionDepth; }
  } leave;
  const TExpType kind = E->GetExpType();
  if (kind == etAnd || kind == etOr) {
    // Both operands are always decided: no short-circuit, a missing operand decides false.
    // The operands of a chain of one kind (built left- or right-deep) are gathered in a loop,
    // left to right, rather than one call per link; a left spine that mixes ANDs and ORs is
    // folded down that spine instead.
    const TExpType other = kind == etAnd ? etOr : etAnd;
    if (!E->GetLeft() || E->GetLeft()->GetExpType() != other) {
      bool v = kind == etAnd;
      std::vector<TExpression*> work{E};
      while (!work.empty()) {
        TExpression* n = work.back();
        work.pop_back();
        if (n->GetExpType() == kind) {
          if ((!n->GetLeft() || !n->GetRight()) && kind == etAnd) v = false;
          if (n->GetRight()) work.push_back(n->GetRight());
          if (n->GetLeft()) work.push_back(n->GetLeft());
          continue;
        }
        const bool b = Decide(n, RowSet);
        v = kind == etAnd ? (v && b) : (v || b);
      }
      return v;
    }
    std::vector<TExpression*> spine{E};
    TExpression* n = E->GetLeft();
    while (n && (n->GetExpType() == etAnd || n->GetExpType() == etOr)) {
      spine.push_back(n);
      n = n->GetLeft();
    }
    bool v = n ? Decide(n, RowSet) : false;
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      bool b = (*it)->GetRight() ? Decide((*it)->GetRight(), RowSet) : false;
      v = (*it)->GetExpType() == etAnd ? (v && b) : (v || b);
    }
    return v;
  }
  if (kind == etNot) return !(E->GetLeft() ? Decide(E->GetLeft(), RowSet) : false);
  const Byte* l = E->GetLeft() ? FExpressionEvaluator.Evaluate(E->GetLeft(), RowSet) : nullptr;
  const Byte* r = l && E->GetRight() ? FExpressionEvaluator.Evaluate(E->GetRight(), RowSet) : nullptr;
  const bool nullOperand = !l || (E->GetRight() && !r);
  if (nullOperand && kind != etTrue && kind != etFalse && kind != etIn && kind != etIsNull) return false;
  const TFieldType type = E->GetLeft() ? E->GetLeft()->GetDataType() : ftUnknown;
  switch (kind) {
    case etTrue: return l && !IsZero(l, E->GetLeft()->GetDataSize());
    case etFalse: return l && IsZero(l, E->GetLeft()->GetDataSize());
    case etEqual: return EvaluateEqual(type, l, r);
    case etNotEqual: return EvaluateNotEqual(type, l, r);
    case etBigger: return EvaluateBigger(type, l, r);
    case etSmaller: return EvaluateSmaller(type, l, r);
    case etBiggerEqual: return EvaluateBiggerEqual(type, l, r);
    case etSmallerEqual: return EvaluateSmallerEqual(type, l, r);
    case etLike:
    case etSimilarTo: {
      auto* p = dynamic_cast<TPatternMatchingExpression*>(E);
      if (!p) SqlAssertionFailed(u"Internal coding error", UnitName, __LINE__);
      return p->Compare(AsText(type, l), AsText(E->GetRight()->GetDataType(), r));
    }
    case etIsNull: return !l;
    case etBetween: {
      auto* between = dynamic_cast<TBetweenExpression*>(E);
      if (!between || !between->GetOperand()) SqlAssertionFailed(u"Internal coding error", UnitName, __LINE__);
      const Byte* v = FExpressionEvaluator.Evaluate(between->GetOperand(), RowSet);
      if (!v) return false;
      bool lower = between->LeftExclusive ? EvaluateBigger(type, v, l) : EvaluateBiggerEqual(type, v, l);
      if (!lower) return false;
      return between->RightExclusive ? EvaluateSmaller(type, v, r) : EvaluateSmallerEqual(type, v, r);
    }
    case etIn: {
      auto* list = dynamic_cast<TInValueListExpression*>(E->GetRight());
      if (!list) SqlAssertionFailed(u"Cannot support in subquery yet", UnitName, __LINE__);
      if (!l) return false;
      for (Integer i = 0; i < list->GetInValueCount(); ++i) {
        const Byte* v = FExpressionEvaluator.Evaluate(list->GetInValue(i), RowSet);
        if (v && EvaluateEqual(type, l, v)) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace ledgora::sql
