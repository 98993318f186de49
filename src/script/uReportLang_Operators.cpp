// Constant, unary and binary nodes: static operand checks and types, and the evaluation
// rules of every operator with the Null and Option Compare rules.
#include <cmath>

#include "DateTime.h"
#include "Format.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "uMathUtils.h"
#include "uReportLang_Internal.h"
#include "uStrMemUtils.h"

namespace ledgora {

String UnaryOperatorName(TUnaryOperator Op) { return Op == uoNegate ? u"negate (-)" : u"not"; }

String BinaryOperatorName(TBinaryOperator Op) {
  switch (Op) {
    case boAdd: return u"add (+)";
    case boSubtract: return u"subtract (-)";
    case boMultiply: return u"multiply (*)";
    case boDivide: return u"divide (/)";
    case boIntDivide: return u"integer divide (\\)";
    case boMod: return u"modulus (mod)";
    case boConcat: return u"concatenate (&)";
    case boAnd: return u"and";
    case boOr: return u"or";
    case boXor: return u"exclusive or (xor)";
    case boEqv: return u"eqv";
    case boImp: return u"imp";
    case boEqual: return u"equality (=)";
    case boNotEqual: return u"inequality (<>)";
    case boLessThan: return u"less than (<)";
    case boGreatThan: return u"greater than (>)";
    case boLessEqual: return u"less than or equals (<=)";
    case boGreatEqual: return u"greather than or equals (>=)";
    case boExp: return u"exponential (^)";
    case boLike: return u"like";
  }
  return String();
}

// ---- TConstantExpression ----

TConstantExpression::TConstantExpression(TReportLanguage* Engine, const Variant& Value, const TSourcePos& Pos)
    : TExpression(Engine, Pos), FValue(Value) {}

void TConstantExpression::AssignValue(const Variant&) { throw EAssertionFailed(u"Assertion failure"); }

TExpressionType TConstantExpression::ExpressionType() { return VariantTypeToExpressionType(FValue); }

TSubReferenceExpression::TSubReferenceExpression(TReportLanguage* Engine, std::weak_ptr<IInterface> Sub,
                                                 const TSourcePos& Pos)
    : TConstantExpression(Engine, Variant::Null(), Pos), FSub(std::move(Sub)) {}

Variant TSubReferenceExpression::GetVariant() {
  std::shared_ptr<IInterface> sub = FSub.lock();
  return sub ? Variant::FromInterface(std::move(sub)) : Variant::Null();
}

// ---- TUnaryExpression ----

TUnaryExpression::TUnaryExpression(TReportLanguage* Engine, TUnaryOperator Op, TExpressionPtr Arg, const TSourcePos& Pos)
    : TOperator(Engine, Pos), FArg(std::move(Arg)), FOperator(Op) {
  SetDepth(FArg->Depth() + 1);
}

void TUnaryExpression::CheckArguments() {
  const TExpressionType t = FArg->ExpressionType();
  const bool ok = FOperator == uoNegate ? (t == etDynamic || t == etNumber)
                                        : (t == etDynamic || t == etNumber || t == etBoolean);
  if (!ok)
    ErrorFmt(u"Bad argument type %s used with %s operator", {ExpressionTypeToDesc(t), UnaryOperatorName(FOperator)});
}

TExpressionType TUnaryExpression::ExpressionType() {
  if (FOperator == uoNegate) return etNumber;
  return FArg->ExpressionType() == etNumber ? etNumber : etBoolean;
}

bool TUnaryExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  return Callback(this, Data) || FArg->WalkNodes(Callback, Data);
}

Variant TUnaryExpression::GetVariant() {
  const Variant v = FArg->GetValue();
  if (v.VType() == varNull || v.VType() == varEmpty) return Variant::Null();
  try {
    if (FOperator == uoNegate) return VarNeg(CheckValueType(v, etNumber));
    if (VariantTypeToExpressionType(v) == etNumber) return Variant(static_cast<int>(~v.AsInteger()));
    return Variant(!CheckValueType(v, etBoolean).AsBoolean());
  } catch (...) {
    RaiseAsLanguageError(FSourcePos);
  }
}

// ---- TBinaryExpression ----

TBinaryExpression::TBinaryExpression(TReportLanguage* Engine, TBinaryOperator Op, TExpressionPtr Arg1,
                                     TExpressionPtr Arg2, const TSourcePos& Pos)
    : TOperator(Engine, Pos), FArg1(std::move(Arg1)), FArg2(std::move(Arg2)), FOperator(Op) {
  SetDepth(std::max(FArg1->Depth(), FArg2->Depth()) + 1);
  FPeekOperands = FArg1->IsSideEffectFree() && FArg2->IsSideEffectFree();
  if (FPeekOperands) {
    FNested1 = FArg1->AsBinary();
    FNested2 = FArg2->AsBinary();
  }
}

TBinaryExpression::~TBinaryExpression() {
  // A long chain (a & b & c ...) leans left: free it iteratively so its height cannot
  // exhaust the stack.
  while (TBinaryExpression* left = FArg1 ? FArg1->AsBinary() : nullptr) {
    TExpressionPtr next = std::move(left->FArg1);
    FArg1 = std::move(next);
  }
}

bool TBinaryExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  return Callback(this, Data) || FArg1->WalkNodes(Callback, Data) || FArg2->WalkNodes(Callback, Data);
}

namespace {

bool Allowed(TBinaryOperator Op, TExpressionType T) {
  switch (Op) {
    case boAdd: case boSubtract: return T == etDynamic || T == etNumber || T == etDate;
    case boMultiply: case boDivide: case boIntDivide: case boMod: case boExp: return T == etDynamic || T == etNumber;
    case boConcat: return true;
    case boAnd: case boOr: case boXor: return T == etDynamic || T == etNumber || T == etBoolean;
    case boEqv: case boImp: return T == etDynamic || T == etBoolean;
    case boEqual: case boNotEqual:
      return T == etDynamic || T == etCOMObject || T == etNumber || T == etString || T == etDate || T == etBoolean;
    case boLessThan: case boGreatThan: case boLessEqual: case boGreatEqual:
      return T == etDynamic || T == etNumber || T == etString || T == etDate;
    case boLike: return T == etDynamic || T == etString;
  }
  return false;
}

bool IsComparison(TBinaryOperator Op) { return Op >= boEqual && Op <= boGreatEqual; }

// The zero value of R's kind, for a Null compared under Option Compare Database.
Variant ZeroOf(const Variant& R) {
  if (VarIsFX(R)) return VarFXCreate(0, VarFXCurrency(R), VarFXKind(R));
  switch (VariantTypeToExpressionType(R)) {
    case etNumber: return Variant(0);
    case etDate: return Variant::FromDate(0);
    case etString: return Variant(String());
    case etBoolean: return Variant(false);
    default: return Variant::Null();
  }
}

bool IsIntKind(TVarType T) {
  return T == varInteger || T == varInt64 || T == varLongWord || T == varUInt64;
}

bool IsZeroDivisor(const Variant& R) {
  const TVarType t = R.VType();
  if (t == varSingle || t == varDouble || t == varCurrency || VarIsFX(R)) return std::fabs(R.AsDouble()) <= 1e-12;
  return R.AsDouble() == 0;
}

bool IsZeroDate(const Variant& V) { return V.VType() == varDate && V.Data().VDate == 0; }

// Days rounded to whole seconds (half to even), for date equality.
double RoundToSeconds(double D) { return std::nearbyint(D * 86400.0) / 86400.0; }

}  // namespace

void TBinaryExpression::CheckArguments() {
  const TExpressionType t1 = FArg1->ExpressionType();
  const TExpressionType t2 = FArg2->ExpressionType();
  if (!Allowed(FOperator, t1))
    ErrorFmt(u"Bad argument type %s used with %s operator", {ExpressionTypeToDesc(t1), BinaryOperatorName(FOperator)});
  if (!Allowed(FOperator, t2))
    ErrorFmt(u"Bad argument type %s used with %s operator", {ExpressionTypeToDesc(t2), BinaryOperatorName(FOperator)});
  if (FOperator != boConcat && t1 != etDynamic && t2 != etDynamic && t1 != etDate && t2 != etDate && t1 != t2)
    ErrorFmt(u"Mismatched arguments to %s", {BinaryOperatorName(FOperator)});
}

TExpressionType TBinaryExpression::ExpressionType() {
  switch (FOperator) {
    case boAdd:
    case boSubtract: {
      const TExpressionType t1 = FArg1->ExpressionType(), t2 = FArg2->ExpressionType();
      if (FOperator == boSubtract && t1 == etDate && t2 == etDate) return etNumber;
      if (t1 == etDate || t2 == etDate) return etDate;
      if (t1 == etDynamic || t2 == etDynamic) return etDynamic;
      return etNumber;
    }
    case boMultiply: case boDivide: case boIntDivide: case boMod: case boExp: return etNumber;
    case boConcat: return etString;
    case boAnd: case boOr: case boXor:
      return (FArg1->ExpressionType() == etNumber || FArg2->ExpressionType() == etNumber) ? etNumber : etBoolean;
    default: return etBoolean;
  }
}

String TBinaryExpression::NumberDomain() {
  if (FArg1->ExpressionType() != etNumber || FArg2->ExpressionType() != etNumber) return String();
  const String a = FArg1->NumberDomain(), b = FArg2->NumberDomain();
  // the money and price domains win over plain numbers; the first named one is kept
  return a.empty() ? b : a;
}

// Only an optimisation: two 32-bit integers read in place from constants and variables,
// for the operators whose integer results the general rules give directly. False when the
// general path must decide.
bool TBinaryExpression::OperandInteger(TExpression* N, TBinaryExpression* Nested, Integer& Out) {
  if (Nested) return Nested->PeekInteger(Out);
  const Variant* v = N->PeekValue();
  if (!v || v->VType() != varInteger) return false;
  Out = v->Data().VInteger;
  return true;
}

// The 32-bit integer value of an Add, Subtract or Mod over integer operands, where the
// general rules give a 32-bit integer too; false leaves the work to the general path.
bool TBinaryExpression::PeekInteger(Integer& Out) {
  if (!FPeekOperands || (FOperator != boAdd && FOperator != boSubtract && FOperator != boMod)) return false;
  Integer a, b;
  if (!OperandInteger(FArg1.get(), FNested1, a) || !OperandInteger(FArg2.get(), FNested2, b)) return false;
  switch (FOperator) {
    case boMod:
      if (b == 0 || (a == INT32_MIN && b == -1)) return false;
      Out = a % b;
      return true;
    default: {
      const Int64 x = FOperator == boAdd ? Int64(a) + b : Int64(a) - b;
      if (x < INT32_MIN || x > INT32_MAX) return false;
      Out = static_cast<Integer>(x);
      return true;
    }
  }
}

// Only an optimisation: 32-bit integers read in place from constants, variables and
// integer sub-expressions of them, for the operators whose integer results the general
// rules give directly. False when the general path must decide; the operands have no side
// effects, so the general path may evaluate them again.
bool TBinaryExpression::IntegerFastPath(Variant& Result) {
  // Result is Empty: its record is filled in place
  TVarData& d = Result.Data();
  const auto boolean = [&](bool x) {
    d.VType = varBoolean;
    d.VBoolean = x ? 0xFFFF : 0;
    return true;
  };
  switch (FOperator) {
    case boAdd:
    case boSubtract:
    case boMod: {
      Integer x;
      if (!PeekInteger(x)) return false;
      d.VType = varInteger;
      d.VInteger = x;
      return true;
    }
    case boEqual: case boNotEqual: case boLessThan: case boGreatThan: case boLessEqual: case boGreatEqual: break;
    default: return false;
  }
  Integer a, b;
  if (!OperandInteger(FArg1.get(), FNested1, a) || !OperandInteger(FArg2.get(), FNested2, b)) return false;
  switch (FOperator) {
    case boEqual: return boolean(a == b);
    case boNotEqual: return boolean(a != b);
    case boLessThan: return boolean(a < b);
    case boGreatThan: return boolean(a > b);
    case boLessEqual: return boolean(a <= b);
    default: return boolean(a >= b);
  }
}

Variant TBinaryExpression::GetVariant() {
  if (FPeekOperands) {
    Variant result;
    if (IntegerFastPath(result)) return result;
  }
  Variant L = FArg1->GetValue();
  if (FOperator == boAnd && IsBooleanFalse(L)) return L;
  if (FOperator == boOr && IsBooleanTrue(L)) return L;
  Variant R = FArg2->GetValue();
  const TCompareType cmp = FEngine ? FEngine->FCompare : ctBinary;
  if (IsComparison(FOperator) || FOperator == boLike) {
    if (cmp == ctDatabase) {
      if (L.VType() == varNull) L = ZeroOf(R);
      if (R.VType() == varNull) R = ZeroOf(L);
    } else if (L.VType() == varDate && R.VType() == varNull) {
      R = Variant::FromDate(0);
    } else if (R.VType() == varDate && L.VType() == varNull) {
      L = Variant::FromDate(0);
    }
  }
  const bool ln = L.VType() == varNull, rn = R.VType() == varNull;
  if (ln || rn) {
    switch (FOperator) {
      case boConcat:
        if (ln && rn) return Variant::Null();
        return Variant(ValueToDisplayText(ln ? R : L));
      case boAnd:
        if (IsBooleanFalse(L) || IsBooleanFalse(R)) return Variant(false);
        return Variant::Null();
      case boOr:
        if (IsBooleanTrue(L) || IsBooleanTrue(R)) return Variant(true);
        return Variant::Null();
      case boImp:
        if (IsBooleanFalse(L) || IsBooleanTrue(R)) return Variant(true);
        return Variant::Null();
      default: return Variant::Null();
    }
  }
  try {
    return Apply(L, R);
  } catch (...) {
    RaiseAsLanguageError(FSourcePos);
  }
}

namespace {

// Only an optimisation: a 64-bit integer with a 32- or 64-bit one, whose sum or difference
// the general rules give as a 64-bit integer; an overflow is left to them.
bool WideIntegers(const Variant& L, const Variant& R) {
  const TVarType lt = L.VType(), rt = R.VType();
  return (lt == varInt64 || lt == varInteger) && (rt == varInt64 || rt == varInteger) && (lt == varInt64 || rt == varInt64);
}
Int64 WideOf(const Variant& V) { return V.VType() == varInt64 ? V.Data().VInt64 : V.Data().VInteger; }

}  // namespace

Variant TBinaryExpression::Apply(Variant& L, Variant& R) {
  switch (FOperator) {
    case boAdd: {
      const TVarType lt = L.VType(), rt = R.VType();
      // only an optimisation: two 32-bit integers whose sum fits stay a 32-bit integer
      if (lt == varInteger && rt == varInteger) {
        const Int64 s = Int64(L.Data().VInteger) + R.Data().VInteger;
        if (s >= INT32_MIN && s <= INT32_MAX) return Variant(static_cast<int>(s));
      }
      if (Int64 s; WideIntegers(L, R) && !__builtin_add_overflow(WideOf(L), WideOf(R), &s)) return Variant(static_cast<long long>(s));
      if (lt == varDouble && rt == varDouble) return Variant(L.Data().VDouble + R.Data().VDouble);
      if (lt == varDate && rt == varDate) return Variant::FromDate(L.Data().VDate + R.Data().VDate);
      if (lt == varDate) return Variant::FromDate(L.Data().VDate + CheckValueType(R, etNumber).AsDouble());
      if (rt == varDate) return Variant::FromDate(CheckValueType(L, etNumber).AsDouble() + R.Data().VDate);
      return VarOp(CheckValueType(L, etNumber), CheckValueType(R, etNumber), opAdd);
    }
    case boSubtract: {
      const TVarType lt = L.VType(), rt = R.VType();
      if (lt == varInteger && rt == varInteger) {
        const Int64 s = Int64(L.Data().VInteger) - R.Data().VInteger;
        if (s >= INT32_MIN && s <= INT32_MAX) return Variant(static_cast<int>(s));
      }
      if (Int64 s; WideIntegers(L, R) && !__builtin_sub_overflow(WideOf(L), WideOf(R), &s)) return Variant(static_cast<long long>(s));
      if (lt == varDate && rt == varDate) return Variant(L.Data().VDate - R.Data().VDate);
      if (lt == varDate) return Variant::FromDate(L.Data().VDate - CheckValueType(R, etNumber).AsDouble());
      if (rt == varDate) return Variant::FromDate(CheckValueType(L, etNumber).AsDouble() - R.Data().VDate);
      return VarOp(CheckValueType(L, etNumber), CheckValueType(R, etNumber), opSubtract);
    }
    case boMultiply: {
      if (IsIntKind(L.VType()) && IsIntKind(R.VType())) {
        const Int64 a = L.AsInt64(), b = R.AsInt64();
        Int64 p;
        if (__builtin_mul_overflow(a, b, &p)) throw EIntOverflow();
        return Variant(static_cast<long long>(p));
      }
      return VarOp(CheckValueType(L, etNumber), CheckValueType(R, etNumber), opMultiply);
    }
    case boDivide: {
      const Variant l = CheckValueType(L, etNumber), r = CheckValueType(R, etNumber);
      if (IsZeroDivisor(r)) Error(u"Division by zero error");
      if (VarIsFX(l) || VarIsFX(r)) return VarOp(l, r, opDivide);
      return Variant(l.AsDouble() / r.AsDouble());
    }
    case boIntDivide: {
      const Variant l = CheckValueType(L, etNumber), r = CheckValueType(R, etNumber);
      if (IsZeroDivisor(r)) Error(u"Division by zero error");
      return VarOp(l, r, opIntDivide);
    }
    case boMod: {
      // only an optimisation: two 32-bit integers need no conversion
      if (L.VType() == varInteger && R.VType() == varInteger && R.Data().VInteger != 0 &&
          !(L.Data().VInteger == INT32_MIN && R.Data().VInteger == -1))
        return Variant(static_cast<int>(L.Data().VInteger % R.Data().VInteger));
      return VarOp(CheckValueType(L, etNumber), CheckValueType(R, etNumber), opModulus);
    }
    case boConcat: {
      const String a = IsZeroDate(L) ? String() : ValueToDisplayText(L);
      const String b = IsZeroDate(R) ? String() : ValueToDisplayText(R);
      String s;
      s.reserve(a.size() + b.size());
      s += a;
      s += b;
      return Variant(std::move(s));
    }
    case boAnd:
    case boOr:
    case boXor: {
      if (VariantTypeToExpressionType(L) == etNumber || VariantTypeToExpressionType(R) == etNumber) {
        const Integer a = L.AsInteger(), b = R.AsInteger();
        return Variant(FOperator == boAnd ? (a & b) : FOperator == boOr ? (a | b) : (a ^ b));
      }
      const bool a = CheckValueType(L, etBoolean).AsBoolean();
      if (FOperator == boAnd) return Variant(a && CheckValueType(R, etBoolean).AsBoolean());
      if (FOperator == boOr) return Variant(a || CheckValueType(R, etBoolean).AsBoolean());
      return Variant(a != CheckValueType(R, etBoolean).AsBoolean());
    }
    case boEqv:
      return Variant(CheckValueType(L, etBoolean).AsBoolean() == CheckValueType(R, etBoolean).AsBoolean());
    case boImp: {
      const bool a = CheckValueType(L, etBoolean).AsBoolean();
      const bool b = CheckValueType(R, etBoolean).AsBoolean();
      return Variant(a ? b : true);
    }
    case boExp:
      return Variant(std::pow(CheckValueType(L, etNumber).AsDouble(), CheckValueType(R, etNumber).AsDouble()));
    case boLike: {
      String a = ValueToString(CheckValueType(L, etString));
      String b = ValueToString(CheckValueType(R, etString));
      if (FEngine && FEngine->FCompare != ctBinary) {
        a = UpperCase(a);
        b = UpperCase(b);
      }
      return Variant(WildcardMatch(a, b));
    }
    default: return Compare(L, R);
  }
}

Variant TBinaryExpression::Compare(Variant& L, Variant& R) {
  const TVarType lt = L.VType(), rt = R.VType();
  // only an optimisation: two 32-bit integers compare directly
  if (lt == varInteger && rt == varInteger) {
    const Integer a = L.Data().VInteger, b = R.Data().VInteger;
    switch (FOperator) {
      case boEqual: return Variant(a == b);
      case boNotEqual: return Variant(a != b);
      case boLessThan: return Variant(a < b);
      case boGreatThan: return Variant(a > b);
      case boLessEqual: return Variant(a <= b);
      default: return Variant(a >= b);
    }
  }
  // match the operand types
  if (lt == varDispatch && rt == varDispatch) {
  } else if (rt == varDispatch) {
    R = CheckValueType(R, VariantTypeToExpressionType(L));
  } else {
    L = CheckValueType(L, VariantTypeToExpressionType(R));
  }
  int c = 0;        // ordering: <0, 0, >0
  bool eq = false;  // equality
  const TVarType k = L.VType();
  if (k == varSingle || k == varDouble || k == varCurrency) {
    const double a = L.AsDouble(), b = R.AsDouble();
    eq = FloatEqual(a, b, 6);
    c = FloatLess(a, b, 6) ? -1 : FloatGreater(a, b, 6) ? 1 : 0;
  } else if (k == varDate) {
    const double a = L.Data().VDate, b = R.AsDate();
    eq = RoundToSeconds(a) == RoundToSeconds(b);
    c = a < b ? -1 : a > b ? 1 : 0;
  } else if (k == varOleStr || k == varUString || k == varString) {
    const String a = ValueToString(L), b = ValueToString(R);
    c = (FEngine && FEngine->FCompare != ctBinary) ? CompareText(a, b) : CompareStr(a, b);
    eq = c == 0;
  } else if (k == varDispatch) {
    eq = L.IntfValue().get() == R.Deref().IntfValue().get();
    c = eq ? 0 : 1;
  } else {
    const TVariantRelationship r = VarCompareValue(L, R);
    eq = r == vrEqual;
    c = r == vrLessThan ? -1 : r == vrGreaterThan ? 1 : 0;
  }
  switch (FOperator) {
    case boEqual: return Variant(eq);
    case boNotEqual: return Variant(!eq);
    case boLessThan: return Variant(c < 0);
    case boGreatThan: return Variant(c > 0);
    case boLessEqual: return Variant(!(c > 0));
    default: return Variant(!(c < 0));
  }
}

}  // namespace ledgora
