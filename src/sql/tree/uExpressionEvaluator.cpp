// Values of expressions: constants, columns, arithmetic, concatenation and conversion.
// Conditions and comparisons are in uExpressionEvaluator_Conditions.cpp.
#include "uExpressionEvaluator.h"

#include <cstring>

#include "Strings.h"
#include "SysUtils.h"
#include "Variant.h"
#include "uCaseConvertExpressions.h"
#include "uColumn.h"
#include "uFunctionExpression.h"
#include "uFunctionRegistry.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlEngineUtils.h"
#include "uSqlValueAccess.h"
#include "uSqlResultSet.h"

namespace ledgora::sql {

namespace {

constexpr const char* UnitName = "uExpressionEvaluator";
constexpr Int64 MSecsPerDay = 86400000;

using sqlvalue::Load;
using sqlvalue::Store;

[[noreturn]] void Internal(int Line) { SqlAssertionFailed(u"Assertion failure", UnitName, Line); }

bool IsIntegerType(TFieldType T) {
  switch (T) {
    case ftSmallint:
    case ftWord:
    case ftShortint:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

Int64 LoadInteger(TFieldType T, const void* P) {
  switch (T) {
    case ftSmallint: return Load<int16_t>(P);
    case ftWord: return Load<uint16_t>(P);
    case ftShortint: return Load<int8_t>(P);
    case ftInteger:
    case ftAutoInc: return Load<int32_t>(P);
    case ftLargeint: return Load<int64_t>(P);
    default: Internal(__LINE__);
  }
}

// Stores V in the layout of T: 32- and 64-bit results that do not fit raise the
// integer-overflow error, 16- and 8-bit ones the range-check error.
void StoreInteger(TFieldType T, void* P, __int128 V) {
  switch (T) {
    case ftSmallint:
      if (V < INT16_MIN || V > INT16_MAX) throw ERangeError();
      Store<int16_t>(P, static_cast<int16_t>(V));
      return;
    case ftWord:
      if (V < 0 || V > UINT16_MAX) throw ERangeError();
      Store<uint16_t>(P, static_cast<uint16_t>(V));
      return;
    case ftShortint:
      if (V < INT8_MIN || V > INT8_MAX) throw ERangeError();
      Store<int8_t>(P, static_cast<int8_t>(V));
      return;
    case ftInteger:
    case ftAutoInc:
      if (V < INT32_MIN || V > INT32_MAX) throw EIntOverflow();
      Store<int32_t>(P, static_cast<int32_t>(V));
      return;
    case ftLargeint:
      if (V < INT64_MIN || V > INT64_MAX) throw EIntOverflow();
      Store<int64_t>(P, static_cast<int64_t>(V));
      return;
    default:
      Internal(__LINE__);
  }
}

Int64 DateValueMSecs(TFieldType T, const void* P) {
  if (T == ftDate) return Int64(Load<int32_t>(P)) * MSecsPerDay;
  if (T == ftTime) return Load<int32_t>(P);
  return static_cast<Int64>(Load<double>(P));
}

// Text of a character value in UTF-16 whatever its width.
String CharText(TFieldType T, const void* P) {
  if (T == ftWideString) return String(static_cast<const char16_t*>(P));
  return AnsiToString(AnsiStringView(static_cast<const char*>(P)));
}

void Arithmetic(TExpression* E, const Byte* L, const Byte* R, Byte* Out) {
  const TFieldType t = E->GetDataType();
  const TExpType k = E->GetExpType();
  const TFieldType lt = E->GetLeft()->GetDataType();
  const TFieldType rt = E->GetRight()->GetDataType();
  if (IsIntegerType(t)) {
    if (t == ftInteger && k == etSubtract && (lt == ftDate || lt == ftDateTime) && (rt == ftDate || rt == ftDateTime)) {
      Int64 ms = DateValueMSecs(lt, L) - DateValueMSecs(rt, R);
      StoreInteger(t, Out, ms / MSecsPerDay);
      return;
    }
    if (t == ftInteger && k == etSubtract && lt == ftTime && rt == ftTime) {
      Int64 d = Int64(Load<int32_t>(L)) - Load<int32_t>(R);
      StoreInteger(t, Out, (d < 0 ? -d : d) / 1000);
      return;
    }
    __int128 a = LoadInteger(IsIntegerType(lt) ? lt : t, L), b = LoadInteger(IsIntegerType(rt) ? rt : t, R);
    switch (k) {
      case etAdd: StoreInteger(t, Out, a + b); return;
      case etSubtract: StoreInteger(t, Out, a - b); return;
      case etMultiply: StoreInteger(t, Out, a * b); return;
      default: Internal(__LINE__);
    }
  }
  switch (t) {
    case ftFloat:
    case ftCurrency: {
      double a = Load<double>(L), b = Load<double>(R);
      if (k == etAdd) Store(Out, a + b);
      else if (k == etSubtract) Store(Out, a - b);
      else if (k == etMultiply) Store(Out, a * b);
      else Internal(__LINE__);
      return;
    }
    case ftTime: {
      __int128 secs = LoadInteger(IsIntegerType(rt) ? rt : ftInteger, R);
      if (k == etAdd) StoreInteger(ftInteger, Out, Load<int32_t>(L) + secs * 1000);
      else if (k == etSubtract) StoreInteger(ftInteger, Out, Load<int32_t>(L) - secs * 1000);
      else Internal(__LINE__);
      return;
    }
    case ftDate: {
      __int128 days = LoadInteger(IsIntegerType(rt) ? rt : ftInteger, R);
      if (k == etAdd) StoreInteger(ftInteger, Out, Load<int32_t>(L) + days);
      else if (k == etSubtract) StoreInteger(ftInteger, Out, Load<int32_t>(L) - days);
      else Internal(__LINE__);
      return;
    }
    case ftDateTime: {
      if (k != etAdd && k != etSubtract) Internal(__LINE__);
      double result;
      if (rt == ftInteger) {
        double days = double(Load<int32_t>(R)) * double(MSecsPerDay);
        result = Load<double>(L) + (k == etAdd ? days : -days);
      } else if (lt == ftDateTime && rt == ftTime) {
        double tod = Load<int32_t>(R);
        result = Load<double>(L) + (k == etAdd ? tod : -tod);
      } else if (lt == ftTime && rt == ftDateTime) {
        double tod = Load<int32_t>(L);
        result = k == etAdd ? Load<double>(R) + tod : tod - Load<double>(R);
      } else {
        Internal(__LINE__);
      }
      Store(Out, result);
      return;
    }
    default:
      Internal(__LINE__);
  }
}

void Negate(TExpression* E, const Byte* V, Byte* Out) {
  const TFieldType t = E->GetDataType();
  if (IsIntegerType(t)) {
    StoreInteger(t, Out, -__int128(LoadInteger(t, V)));
  } else if (t == ftFloat || t == ftCurrency) {
    Store(Out, -Load<double>(V));
  } else {
    Internal(__LINE__);
  }
}

// Appends at most MaxUnits units of Src to the text in Out, never writing past Capacity units
// (terminating zero included).
template <typename C>
void AppendBounded(C* Out, size_t& Len, size_t Capacity, const std::basic_string<C>& Src, size_t MaxUnits) {
  size_t n = std::min(Src.size(), MaxUnits);
  if (Capacity == 0) return;
  n = std::min(n, Capacity - 1 - std::min(Len, Capacity - 1));
  std::memcpy(Out + Len, Src.data(), n * sizeof(C));
  Len += n;
  Out[Len] = 0;
}

void Concat(TExpression* E, const Byte* L, const Byte* R, Byte* Out, size_t OutSize) {
  TExpression* le = E->GetLeft();
  TExpression* re = E->GetRight();
  size_t len = 0;
  if (E->GetDataType() == ftString) {
    auto* out = reinterpret_cast<char*>(Out);
    out[0] = 0;
    AnsiString a = StringToAnsi(CharText(le->GetDataType(), L));
    AnsiString b = StringToAnsi(CharText(re->GetDataType(), R));
    size_t leftMax = le->GetFieldSize() > 0 ? static_cast<size_t>(le->GetFieldSize()) : a.size();
    size_t rightMax = re->GetDataType() == ftString ? static_cast<size_t>(std::max(re->GetDataSize(), 0))
                                                    : static_cast<size_t>(std::max(re->GetFieldSize(), 0));
    std::string sa(a.begin(), a.end()), sb(b.begin(), b.end());
    AppendBounded(out, len, OutSize, sa, leftMax);
    AppendBounded(out, len, OutSize, sb, rightMax);
  } else if (E->GetDataType() == ftWideString) {
    auto* out = reinterpret_cast<char16_t*>(Out);
    out[0] = 0;
    String a = CharText(le->GetDataType(), L), b = CharText(re->GetDataType(), R);
    AppendBounded(out, len, OutSize / 2, a, a.size());
    AppendBounded(out, len, OutSize / 2, b, b.size());
  } else {
    SqlAssertionFailed(u"Unexpected data type for Concat", UnitName, __LINE__);
  }
}

TVarType VarTypeFor(TFieldType T) {
  switch (T) {
    case ftSmallint: return varSmallint;
    case ftInteger:
    case ftAutoInc: return varInteger;
    case ftWord: return varWord;
    case ftBoolean: return varBoolean;
    case ftFloat:
    case ftCurrency: return varDouble;
    case ftDate:
    case ftTime:
    case ftDateTime: return varDate;
    case ftLargeint: return varInt64;
    case ftShortint: return varShortInt;
    default:
      SqlAssertionFailed(u"Unsupported data type \"" + DataTypeDisplayName(T) + u"\".", UnitName, __LINE__);
  }
}

}  // namespace

void TExpressionEvaluator::GetConvertedValue(const void* Value, TFieldType SourceType, TFieldType TargetType,
                                             Integer SourceSize, Integer TargetSize, bool FixedWidth,
                                             void* Converted) {
  if (TargetType == ftDate && (SourceType == ftString || SourceType == ftWideString)) {
    StrToSqlDate(Value, Converted, SourceType);
    return;
  }
  if (TargetType == ftString || TargetType == ftWideString) {
    ConvertToString(Value, Converted, SourceType, TargetType, TargetSize, FixedWidth);
    return;
  }
  TVarType target = VarTypeFor(TargetType);
  Variant v;
  SqlValueToVariant(Value, v, SourceType, SourceSize);
  Variant out;
  try {
    // Narrow integer targets go through 64 bits first so that a value out of their range is
    // an overflow, never a silent wrap.
    if (target == varSmallint || target == varShortInt || target == varWord || target == varInteger) {
      Int64 wide = VarAsType(v, varInt64).AsInt64();
      Int64 lo = target == varSmallint ? INT16_MIN : target == varShortInt ? INT8_MIN : target == varWord ? 0 : INT32_MIN;
      Int64 hi = target == varSmallint ? INT16_MAX : target == varShortInt ? INT8_MAX : target == varWord ? UINT16_MAX : INT32_MAX;
      if (wide < lo || wide > hi) throw EVariantOverflowError(u"overflow");
    }
    out = VarAsType(v, target);
  } catch (const EVariantOverflowError&) {
    throw NoLogException(u"Arithmetic overflow error converting expression to data type %s.",
                         {DataTypeDisplayName(TargetType)});
  } catch (const EVariantTypeCastError&) {
    throw NoLogException(u"Could not convert \"%s\" of type (%s) into type (%s)",
                         {VarToStr(v), DataTypeDisplayName(SourceType), DataTypeDisplayName(TargetType)});
  } catch (const EConvertError&) {
    throw NoLogException(u"Could not convert \"%s\" of type (%s) into type (%s)",
                         {VarToStr(v), DataTypeDisplayName(SourceType), DataTypeDisplayName(TargetType)});
  }
  VariantToSqlValue(out, Converted, TargetType, TargetSize);
}

void TExpressionEvaluator::AssignValue(const TExpression* Expression, Int64 IntValue, void* Target) {
  TFieldType t = Expression->GetDataType();
  if (IsIntegerType(t))
    StoreInteger(t, Target, IntValue);
  else if (t == ftFloat || t == ftCurrency)
    Store(Target, double(IntValue));
  else
    Internal(__LINE__);
}

void TExpressionEvaluator::EvaluateAggregate(TExpression* Aggregate, const TResultSet* RowSet,
                                             std::vector<Byte>& CurrValue) {
  const TFieldType t = Aggregate->GetDataType();
  const size_t size = static_cast<size_t>(Aggregate->GetDataSize());
  TExpression* arg = Aggregate->GetLeft();
  switch (Aggregate->GetExpType()) {
    case etCount: {
      bool counts = RowSet && arg && (arg->GetExpType() == etAsterisk || Evaluate(arg, RowSet, true));
      Int64 current = 0;
      if (CurrValue.empty())
        CurrValue.assign(size, 0);
      else
        current = IsIntegerType(t) ? LoadInteger(t, CurrValue.data()) : static_cast<Int64>(Load<double>(CurrValue.data()));
      AssignValue(Aggregate, current + (counts ? 1 : 0), CurrValue.data());
      return;
    }
    case etSum:
    case etAvg:
    case etMin:
    case etMax: {
      const Byte* v = RowSet && arg ? Evaluate(arg, RowSet, true) : nullptr;
      if (!v) return;  // NULL leaves the running value as it is
      if (CurrValue.empty()) {
        CurrValue.assign(v, v + size);
        return;
      }
      Byte* cur = CurrValue.data();
      if (Aggregate->GetExpType() == etSum || Aggregate->GetExpType() == etAvg) {
        if (IsIntegerType(t))
          StoreInteger(t, cur, __int128(LoadInteger(t, cur)) + LoadInteger(t, v));
        else if (t == ftFloat || t == ftCurrency)
          Store(cur, Load<double>(cur) + Load<double>(v));
        else
          Internal(__LINE__);
        return;
      }
      Integer c = TConditionEvaluator::Compare(nullptr, t, v, cur);
      if (Aggregate->GetExpType() == etMin ? c < 0 : c > 0) {
        std::memset(cur, 0, size);
        size_t n = size;
        if (t == ftString) n = std::min(size - 1, std::strlen(reinterpret_cast<const char*>(v)));
        if (t == ftWideString) n = std::min(size / 2 - 1, std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(v))) * 2;
        std::memcpy(cur, v, n);
      }
      return;
    }
    default:
      CurrValue.clear();
  }
}

void TExpressionEvaluator::Divide(const TExpression* Expression, const void* Left, const void* Right, void* Target) {
  TFieldType t = Expression->GetDataType();
  auto fail = [&](const char16_t* Fmt) { throw NoLogException(Fmt, {Expression->ToText()}); };
  if (IsIntegerType(t)) {
    TFieldType lt = Expression->GetLeft()->GetDataType(), rt = Expression->GetRight()->GetDataType();
    __int128 a = LoadInteger(IsIntegerType(lt) ? lt : t, Left), b = LoadInteger(IsIntegerType(rt) ? rt : t, Right);
    if (b == 0) fail(u"Divide by zero occurred during evaluation of \"%s\"");
    StoreInteger(t, Target, a / b);  // truncates toward zero
  } else if (t == ftFloat || t == ftCurrency) {
    double a = Load<double>(Left), b = Load<double>(Right);
    if (b == 0) {
      if (a == 0 || a != a) fail(u"Floating point error occured during evaluation of \"%s\"");
      fail(u"Divide by zero occurred during evaluation of \"%s\"");
    }
    Store(Target, a / b);
  } else {
    Internal(__LINE__);
  }
}

namespace {

// Evaluation nests one call per level of the tree; beyond this depth a statement is refused
// with an engine error instead of exhausting the stack. Long left-leaning chains of binary
// operations (a sum of many terms) are walked in a loop and do not count against it.
constexpr int kMaxEvaluationDepth = 1000;
thread_local int GEvaluationDepth = 0;

struct TDepthGuard {
  TDepthGuard() {
    if (++GEvaluationDepth > kMaxEvaluationDepth) {
      --GEvaluationDepth;
      throw ZervaneSqlException(u"Expression is nested too deeply to evaluate");
    }
  }
  ~TDepthGuard() { --GEvaluationDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// A binary operation whose value comes from its two operands.
bool IsChainOperation(const TExpression* E, bool IsAggregateEvaluation) {
  if (!E || !E->GetLeft() || !E->GetRight() || E->GetPValueData()) return false;
  if (E->GetAggregateSpec() == asSelf && !IsAggregateEvaluation) return false;
  switch (E->GetExpType()) {
    case etAdd:
    case etSubtract:
    case etMultiply:
    case etDivide:
    case etConcat:
      return true;
    default:
      return false;
  }
}

}  // namespace

const Byte* TExpressionEvaluator::EvaluateBinary(TExpression* E, const Byte* L, const TResultSet* RowSet,
                                                 bool IsAggregateEvaluation) {
  const Byte* r = Evaluate(E->GetRight(), RowSet, IsAggregateEvaluation);
  if (!r) return nullptr;
  E->EnsureEvaluationBuffer();
  Byte* out = E->GetEvaluationBuffer();
  switch (E->GetExpType()) {
    case etAdd:
    case etSubtract:
    case etMultiply: Arithmetic(E, L, r, out); break;
    case etDivide: Divide(E, L, r, out); break;
    case etConcat: Concat(E, L, r, out, static_cast<size_t>(E->GetEvaluationBufferSize())); break;
    default: Internal(__LINE__);
  }
  return out;
}

const Byte* TExpressionEvaluator::Evaluate(TExpression* E, const TResultSet* RowSet, bool IsAggregateEvaluation) {
  TDepthGuard guard;
  if (IsChainOperation(E, IsAggregateEvaluation) && IsChainOperation(E->GetLeft(), IsAggregateEvaluation)) {
    // The left spine bottom-up in a loop: the lowest operation first, then each one above it.
    std::vector<TExpression*> spine;
    TExpression* n = E;
    while (IsChainOperation(n->GetLeft(), IsAggregateEvaluation)) {
      spine.push_back(n);
      n = n->GetLeft();
    }
    const Byte* v = EvaluateNode(n, RowSet, IsAggregateEvaluation);
    for (auto it = spine.rbegin(); it != spine.rend() && v; ++it) v = EvaluateBinary(*it, v, RowSet, IsAggregateEvaluation);
    return v;
  }
  return EvaluateNode(E, RowSet, IsAggregateEvaluation);
}

const Byte* TExpressionEvaluator::EvaluateNode(TExpression* E, const TResultSet* RowSet, bool IsAggregateEvaluation) {
  auto copyOut = [&](const void* Src, size_t Size) -> const Byte* {
    E->EnsureEvaluationBuffer();
    Byte* out = E->GetEvaluationBuffer();
    std::memcpy(out, Src, std::min(Size, static_cast<size_t>(E->GetEvaluationBufferSize())));
    return out;
  };
  auto* rows = const_cast<TResultSet*>(RowSet);
  if (E->GetAggregateSpec() == asSelf && !IsAggregateEvaluation) {
    Integer index = E->GetColumn() ? E->GetColumn()->ColumnIndex : -1;
    if (index < 0 || !rows) SqlAssertionFailed(u"Internal coding error", UnitName, __LINE__);
    if (rows->GetIsValueNull(index)) return nullptr;
    return copyOut(rows->GetBufferPointer(index), static_cast<size_t>(rows->GetFieldDataSize(index)));
  }
  if (const Byte* constant = E->GetPValueData(); constant && E->GetExpType() != etConvert)
    return copyOut(constant, static_cast<size_t>(E->GetDataSize()));
  if (E->GetLeft() || E->GetRight()) {
    const Byte* l = E->GetLeft() ? Evaluate(E->GetLeft(), RowSet, IsAggregateEvaluation) : nullptr;
    if (!l) return nullptr;
    if (E->GetRight()) return EvaluateBinary(E, l, RowSet, IsAggregateEvaluation);
    if (E->GetExpType() == etNegate) {
      E->EnsureEvaluationBuffer();
      Negate(E, l, E->GetEvaluationBuffer());
      return E->GetEvaluationBuffer();
    }
    if (E->GetExpType() == etConvert) {
      E->EnsureEvaluationBuffer();
      TExpression* from = E->GetLeft();
      auto* convert = dynamic_cast<TConvertExpression*>(E);
      GetConvertedValue(l, from->GetDataType(), E->GetDataType(), from->GetDataSize(), E->GetDataSize(),
                        convert && convert->FixedWidth, E->GetEvaluationBuffer());
      return E->GetEvaluationBuffer();
    }
    return l;
  }
  if (auto* caseExp = dynamic_cast<TCaseExp*>(E)) {
    // The first WHEN whose condition holds gives the value; an ELSE clause gives it unless a
    // later WHEN holds; neither gives NULL.
    TConditionEvaluator conditions;
    const Byte* result = nullptr;
    for (Integer i = 0; i < caseExp->GetWhenClauseCount(); ++i) {
      TExpression* clause = caseExp->GetWhenClause(i);
      if (clause->GetExpType() == etCaseWhen) {
        if (conditions.Evaluate(clause->GetLeft(), RowSet))
          return clause->GetRight() ? Evaluate(clause->GetRight(), RowSet, IsAggregateEvaluation) : nullptr;
      } else if (clause->GetLeft()) {
        result = Evaluate(clause->GetLeft(), RowSet, IsAggregateEvaluation);
      }
    }
    return result;
  }
  switch (E->GetExpType()) {
    case etValue:
    case etValueList:
      return nullptr;
    case etFunction: {
      auto* call = dynamic_cast<TFunctionExpression*>(E);
      if (!call) SqlAssertionFailed(u"Internal coding error", UnitName, __LINE__);
      // Dates, times and date-times reach a routine as date-time doubles.
      std::vector<double> dates(call->GetArguments().size());
      std::vector<const void*> args;
      args.reserve(dates.size());
      for (size_t i = 0; i < dates.size(); ++i) {
        TExpression* arg = call->GetArguments()[i];
        const Byte* v = Evaluate(arg, RowSet, IsAggregateEvaluation);
        TFieldType t = arg->GetDataType();
        if (v && (t == ftDate || t == ftTime || t == ftDateTime)) {
          dates[i] = SqlValueToDateTime(ReadSqlDateValue(v, t), t);
          v = reinterpret_cast<const Byte*>(&dates[i]);
        }
        args.push_back(v);
      }
      E->EnsureEvaluationBuffer();
      void* result = E->GetEvaluationBuffer();
      TFunctionRegistry::GetRegistry().Execute(call->GetName(), args, result, E->GetEvaluationBufferSize());
      return static_cast<const Byte*>(result);
    }
    case etColumn: {
      if (!rows) return nullptr;
      if (E->GetValueIndex() < 0 || E->GetValueRowSet() != RowSet) {
        TColumn* c = E->GetColumn();
        String name = E->GetImplicitCreation() ? E->ToText() + IntToStr(E->GetSubQueryId())
                                               : (c ? c->GetColumnName() : String());
        E->SetValueIndex(rows->GetSqlIndexByName(c ? c->GetTableName() : String(), name));
        E->SetValueRowSet(RowSet);
      }
      Integer index = E->GetValueIndex();
      if (index < 0 || rows->GetIsValueNull(index)) return nullptr;
      return copyOut(rows->GetBufferPointer(index), static_cast<size_t>(rows->GetFieldDataSize(index)));
    }
    default:
      throw Exception(u"UnImplemented expression type %s", {ExpTypeName(E->GetExpType())});
  }
}

}  // namespace ledgora::sql
