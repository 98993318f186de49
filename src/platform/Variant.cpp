// Variant values: construction, conversions between kinds, arithmetic, comparison, and the
// registry of custom variant types.
#include "Variant.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "DateTime.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

std::atomic<TCustomVariantType*> gCustomTypes[varTypeMask + 1];

TCustomVariantType* CustomOf(const Variant& V) {
  const TVarType t = V.VType();
  if (t < varFirstCustom || t > varTypeMask) return nullptr;
  return gCustomTypes[t].load(std::memory_order_acquire);
}

bool IsIntType(TVarType T) {
  switch (T) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}
bool IsStrType(TVarType T) { return T == varOleStr || T == varString || T == varUString; }
bool IsFloatType(TVarType T) { return T == varSingle || T == varDouble; }

[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(From) + u") into type (" +
                              VarTypeAsText(To) + u")");
}

[[noreturn]] void OverflowError(TVarType From, TVarType To) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(From) + u") into type (" +
                              VarTypeAsText(To) + u")");
}

String TextOf(const Variant& V) {
  return V.VType() == varString ? AnsiToString(V.AnsiValue()) : V.StrValue();
}

// Whole number of a value for an integer target, floats rounded to nearest (ties to even).
Int64 IntOf(const Variant& V, TVarType To) {
  const TVarData& d = V.Data();
  switch (d.VType) {
    case varEmpty: return 0;
    case varSmallint: return d.VSmallInt;
    case varInteger: return d.VInteger;
    case varShortInt: return d.VShortInt;
    case varByte: return d.VByte;
    case varWord: return d.VWord;
    case varLongWord: return d.VLongWord;
    case varInt64: return d.VInt64;
    case varUInt64:
      if (d.VUInt64 > static_cast<UInt64>(INT64_MAX)) OverflowError(d.VType, To);
      return static_cast<Int64>(d.VUInt64);
    case varBoolean: return d.VBoolean ? -1 : 0;
    case varCurrency: return Round(Currency::FromRaw(d.VCurrency));
    case varSingle:
    case varDouble:
    case varDate: {
      const double v = d.VType == varSingle ? d.VSingle : d.VDouble;
      if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) OverflowError(d.VType, To);
      return Round(v);
    }
    case varOleStr:
    case varString:
    case varUString: {
      const String s = TextOf(V);
      Int64 i;
      if (TryStrToInt64(s, i)) return i;
      double f;
      if (TryStrToFloat(s, f)) {
        if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0)) OverflowError(d.VType, To);
        return Round(f);
      }
      CastError(d.VType, To);
    }
    default: CastError(d.VType, To);
  }
}

double DoubleOf(const Variant& V, TVarType To) {
  const TVarData& d = V.Data();
  switch (d.VType) {
    case varEmpty: return 0;
    case varSingle: return d.VSingle;
    case varDouble:
    case varDate: return d.VDouble;
    case varCurrency: return Currency::FromRaw(d.VCurrency).ToDouble();
    case varUInt64: return static_cast<double>(d.VUInt64);
    case varBoolean: return d.VBoolean ? -1.0 : 0.0;
    case varOleStr:
    case varString:
    case varUString: {
      double f;
      if (TryStrToFloat(TextOf(V), f)) return f;
      CastError(d.VType, To);
    }
    default:
      if (IsIntType(d.VType)) return static_cast<double>(IntOf(V, To));
      CastError(d.VType, To);
  }
}

Currency CurrencyOf(const Variant& V, TVarType To) {
  const TVarData& d = V.Data();
  if (d.VType == varCurrency) return Currency::FromRaw(d.VCurrency);
  if (IsStrType(d.VType)) {
    Currency c;
    if (TryStrToCurr(TextOf(V), c)) return c;
    double f;
    if (TryStrToFloat(TextOf(V), f)) OverflowError(d.VType, To);
    CastError(d.VType, To);
  }
  if (IsIntType(d.VType) || d.VType == varBoolean || d.VType == varEmpty) {
    const Int64 i = IntOf(V, To);
    if (i > 922337203685477LL || i < -922337203685477LL) OverflowError(d.VType, To);
    return Currency(i);
  }
  const double f = DoubleOf(V, To);
  Currency c;
  if (!TryDoubleToCurrency(f, c)) OverflowError(d.VType, To);
  return c;
}

bool BoolOf(const Variant& V, TVarType To) {
  const TVarData& d = V.Data();
  if (d.VType == varBoolean) return d.VBoolean != 0;
  if (IsStrType(d.VType)) {
    bool b;
    if (TryStrToBool(TextOf(V), b)) return b;
    CastError(d.VType, To);
  }
  if (IsIntType(d.VType)) return IntOf(V, To) != 0;
  return DoubleOf(V, To) != 0;
}

String StrOf(const Variant& V, TVarType To) {
  const TVarData& d = V.Data();
  switch (d.VType) {
    case varEmpty: return String();
    case varOleStr:
    case varString:
    case varUString: return TextOf(V);
    case varBoolean: return d.VBoolean ? u"True" : u"False";
    case varSingle: return FloatToStrF(d.VSingle, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(d.VDouble);
    case varCurrency: return CurrToStr(Currency::FromRaw(d.VCurrency));
    case varDate: return DateTimeToStr(d.VDate);
    case varUInt64: return UIntToStr(d.VUInt64);
    default:
      if (IsIntType(d.VType)) return IntToStr(IntOf(V, To));
      CastError(d.VType, To);
  }
}

Variant IntVariant(Int64 V, TVarType Type) {
  TVarData d;
  d.VType = Type;
  switch (Type) {
    case varSmallint: d.VSmallInt = static_cast<SmallInt>(V); break;
    case varInteger: d.VInteger = static_cast<Integer>(V); break;
    case varShortInt: d.VShortInt = static_cast<ShortInt>(V); break;
    case varByte: d.VByte = static_cast<Byte>(V); break;
    case varWord: d.VWord = static_cast<Word>(V); break;
    case varLongWord: d.VLongWord = static_cast<Cardinal>(V); break;
    default: d.VInt64 = V; break;
  }
  return Variant::FromData(d);
}

void IntRange(TVarType T, Int64& Min, Int64& Max) {
  switch (T) {
    case varSmallint: Min = INT16_MIN, Max = INT16_MAX; break;
    case varInteger: Min = INT32_MIN, Max = INT32_MAX; break;
    case varShortInt: Min = INT8_MIN, Max = INT8_MAX; break;
    case varByte: Min = 0, Max = UINT8_MAX; break;
    case varWord: Min = 0, Max = UINT16_MAX; break;
    case varLongWord: Min = 0, Max = UINT32_MAX; break;
    default: Min = INT64_MIN, Max = INT64_MAX; break;
  }
}

// Conversion between built-in kinds (custom kinds are routed before this).
Variant CastBuiltin(const Variant& Source, TVarType To) {
  const TVarType from = Source.VType();
  if (from == To) return Source;
  if ((from & ~varTypeMask) != 0 || (To & ~varTypeMask) != 0) CastError(from, To);
  if (To == varEmpty) return Variant();
  if (from == varNull) {
    if (To == varNull) return Source;
    CastError(from, To);
  }
  if (To == varNull) return Variant::Null();
  if (To == varUInt64) {
    if (from == varUInt64) return Source;
    const bool fromFloat = IsFloatType(from) || from == varDate || from == varCurrency;
    if (fromFloat) {
      const double f = DoubleOf(Source, To);
      if (f >= 9223372036854775808.0 && f < 18446744073709551616.0) {
        TVarData d;
        d.VType = varUInt64;
        d.VUInt64 = static_cast<UInt64>(std::nearbyint(f));
        return Variant::FromData(d);
      }
    }
    const Int64 v = IntOf(Source, To);
    if (v < 0) OverflowError(from, To);
    TVarData d;
    d.VType = varUInt64;
    d.VUInt64 = static_cast<UInt64>(v);
    return Variant::FromData(d);
  }
  if (IsIntType(To)) {
    const Int64 v = IntOf(Source, To);
    Int64 lo, hi;
    IntRange(To, lo, hi);
    if (v < lo || v > hi) OverflowError(from, To);
    return IntVariant(v, To);
  }
  switch (To) {
    case varSingle: {
      const double f = DoubleOf(Source, To);
      if (std::isfinite(f) && std::fabs(f) > 3.4028234663852886e38) OverflowError(from, To);
      return Variant(static_cast<float>(f));
    }
    case varDouble: return Variant(DoubleOf(Source, To));
    case varCurrency: return Variant(CurrencyOf(Source, To));
    case varDate:
      if (IsStrType(from)) {
        // date text in the process settings
        TDateTime d;
        if (TryStrToDateTime(TextOf(Source), d)) return Variant::FromDate(d);
        CastError(from, To);
      }
      return Variant::FromDate(DoubleOf(Source, To));
    case varBoolean: return Variant(BoolOf(Source, To));
    case varOleStr:
    case varUString: {
      Variant v(StrOf(Source, To));
      v.Data().VType = To;
      return v;
    }
    case varString: return Variant(StringToAnsi(StrOf(Source, To)));
    default: CastError(from, To);
  }
}

// ---- arithmetic on built-in kinds ----

enum Rank { rkInt, rkInt64, rkCurrency, rkDate, rkSingle, rkDouble };

Rank RankOf(TVarType T) {
  switch (T) {
    case varInt64: case varUInt64: return rkInt64;
    case varCurrency: return rkCurrency;
    case varDate: return rkDate;
    case varSingle: return rkSingle;
    case varDouble: case varOleStr: case varString: case varUString: return rkDouble;
    default: return rkInt;  // small integers, Boolean, Empty
  }
}

Variant IntResult(Int64 V, bool Wide) {
  if (!Wide && V >= INT32_MIN && V <= INT32_MAX) return Variant(static_cast<int>(V));
  return Variant(static_cast<long long>(V));
}

Variant FloatResult(double V, bool AsSingle) {
  if (AsSingle) return Variant(static_cast<float>(V));
  return Variant(V);
}

Int64 CheckedInt(Int64 A, Int64 B, TVarOp Op, TVarType LT, TVarType RT) {
  Int64 r = 0;
  bool overflow = false;
  switch (Op) {
    case opAdd: overflow = __builtin_add_overflow(A, B, &r); break;
    case opSubtract: overflow = __builtin_sub_overflow(A, B, &r); break;
    case opMultiply: overflow = __builtin_mul_overflow(A, B, &r); break;
    default: break;
  }
  if (overflow) OverflowError(LT == varInt64 || LT == varUInt64 ? LT : RT, varInt64);
  return r;
}

Variant BuiltinBinary(const Variant& L, const Variant& R, TVarOp Op) {
  const TVarType lt = L.VType(), rt = R.VType();
  if (lt == varNull || rt == varNull) return Variant::Null();
  const bool ls = IsStrType(lt), rs = IsStrType(rt);
  if (Op == opAdd && (ls || lt == varEmpty) && (rs || rt == varEmpty) && (ls || rs)) {
    if (lt == varString && (rt == varString || rt == varEmpty)) return Variant(AnsiString(L.AnsiValue() + R.AnsiValue()));
    return Variant(StrOf(L, varUString) + StrOf(R, varUString));
  }
  auto check = [&](const Variant& V) {
    const TVarType t = V.VType();
    if (!(IsIntType(t) || IsFloatType(t) || IsStrType(t) || t == varCurrency || t == varDate || t == varBoolean || t == varEmpty))
      throw EVariantInvalidOpError();
  };
  check(L);
  check(R);
  switch (Op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide: {
      const Rank a = RankOf(lt), b = RankOf(rt);
      const Rank top = a > b ? a : b;
      if (Op == opDivide || top >= rkDate) {
        if (top == rkCurrency && Op == opDivide) {
          const Currency d = CurrencyOf(R, varCurrency);
          if (d.Raw() == 0) throw EZeroDivide();
          return Variant(CurrencyOf(L, varCurrency) / d);
        }
        const double x = DoubleOf(L, varDouble), y = DoubleOf(R, varDouble);
        double r = 0;
        switch (Op) {
          case opAdd: r = x + y; break;
          case opSubtract: r = x - y; break;
          case opMultiply: r = x * y; break;
          default:
            if (y == 0) {
              if (x == 0 || std::isnan(x)) throw EInvalidOp();
              throw EZeroDivide();
            }
            r = x / y;
            break;
        }
        // a date moved by a number stays a date; the distance of two dates is a number
        if (a == rkDate || b == rkDate) {
          if ((Op == opAdd || Op == opSubtract) && !(lt == varDate && rt == varDate)) return Variant::FromDate(r);
          return Variant(r);
        }
        return FloatResult(r, a == rkSingle && b == rkSingle);
      }
      if (top == rkCurrency) {
        const Currency x = CurrencyOf(L, varCurrency), y = CurrencyOf(R, varCurrency);
        try {
          switch (Op) {
            case opAdd: return Variant(x + y);
            case opSubtract: return Variant(x - y);
            default: return Variant(x * y);
          }
        } catch (const EOverflow&) {
          OverflowError(varCurrency, varCurrency);
        }
      }
      return IntResult(CheckedInt(IntOf(L, varInt64), IntOf(R, varInt64), Op, lt, rt), top == rkInt64);
    }
    case opIntDivide:
    case opModulus:
    case opShiftLeft:
    case opShiftRight:
    case opAnd:
    case opOr:
    case opXor: {
      if (lt == varBoolean && rt == varBoolean && (Op == opAnd || Op == opOr || Op == opXor)) {
        const bool x = L.Data().VBoolean != 0, y = R.Data().VBoolean != 0;
        return Variant(Op == opAnd ? (x && y) : Op == opOr ? (x || y) : (x != y));
      }
      const Int64 x = IntOf(L, varInt64), y = IntOf(R, varInt64);
      const bool wide = RankOf(lt) == rkInt64 || RankOf(rt) == rkInt64;
      switch (Op) {
        case opIntDivide:
        case opModulus:
          if (y == 0) throw EDivByZero();
          if (x == INT64_MIN && y == -1) {
            if (Op == opModulus) return IntResult(0, wide);
            OverflowError(varInt64, varInt64);
          }
          return IntResult(Op == opIntDivide ? x / y : x % y, wide);
        case opShiftLeft:
          return wide ? IntResult(static_cast<Int64>(static_cast<UInt64>(x) << (y & 63)), true)
                      : IntResult(static_cast<Integer>(static_cast<Cardinal>(x) << (y & 31)), false);
        case opShiftRight:
          return wide ? IntResult(static_cast<Int64>(static_cast<UInt64>(x) >> (y & 63)), true)
                      : IntResult(static_cast<Integer>(static_cast<Cardinal>(x) >> (y & 31)), false);
        case opAnd: return IntResult(x & y, wide);
        case opOr: return IntResult(x | y, wide);
        default: return IntResult(x ^ y, wide);
      }
    }
    default:
      throw EVariantInvalidOpError();
  }
}

// Order of two non-null built-in values.
TVarCompareResult BuiltinCompare(const Variant& L, const Variant& R) {
  const TVarType lt = L.VType(), rt = R.VType();
  auto order = [](auto a, auto b) { return a < b ? crLessThan : (a == b ? crEqual : crGreaterThan); };
  if (IsStrType(lt) && IsStrType(rt)) {
    const int c = CompareStr(TextOf(L), TextOf(R));
    return c < 0 ? crLessThan : (c == 0 ? crEqual : crGreaterThan);
  }
  if (lt == varBoolean && rt == varBoolean) return order(L.Data().VBoolean != 0, R.Data().VBoolean != 0);
  if (lt == varCurrency && rt == varCurrency) return order(L.Data().VCurrency, R.Data().VCurrency);
  const bool li = IsIntType(lt) || lt == varBoolean || lt == varEmpty;
  const bool ri = IsIntType(rt) || rt == varBoolean || rt == varEmpty;
  if (li && ri) {
    if (lt == varUInt64 || rt == varUInt64) {
      // compare across the sign without overflow
      const bool lneg = lt != varUInt64 && IntOf(L, varInt64) < 0;
      const bool rneg = rt != varUInt64 && IntOf(R, varInt64) < 0;
      if (lneg != rneg) return lneg ? crLessThan : crGreaterThan;
      const UInt64 a = lt == varUInt64 ? L.Data().VUInt64 : static_cast<UInt64>(IntOf(L, varInt64));
      const UInt64 b = rt == varUInt64 ? R.Data().VUInt64 : static_cast<UInt64>(IntOf(R, varInt64));
      return order(a, b);
    }
    return order(IntOf(L, varInt64), IntOf(R, varInt64));
  }
  const double a = DoubleOf(L, varDouble), b = DoubleOf(R, varDouble);
  if (std::isnan(a) || std::isnan(b)) return crGreaterThan;  // unordered
  return order(a, b);
}

TVarCompareResult CompareValues(const Variant& L, const Variant& R) {
  TCustomVariantType* lt = CustomOf(L);
  TCustomVariantType* rt = CustomOf(R);
  if (!lt && !rt) return BuiltinCompare(L, R);
  TCustomVariantType* owner = lt ? lt : rt;
  TVarType req;
  TVarCompareResult rel = crEqual;
  if (lt) {
    if (!lt->RightPromotion(R, opCompare, req)) lt->RaiseInvalidOp();
    if (R.VType() == req || rt == lt) {
      owner->Compare(L, R, rel);
    } else {
      const Variant r2 = VarAsType(R, req);
      owner->Compare(L, r2, rel);
    }
  } else {
    if (!rt->LeftPromotion(L, opCompare, req)) rt->RaiseInvalidOp();
    if (L.VType() == req) {
      owner->Compare(L, R, rel);
    } else {
      const Variant l2 = VarAsType(L, req);
      owner->Compare(l2, R, rel);
    }
  }
  return rel;
}

}  // namespace

// ---- Variant ----

Variant::Variant(bool Value) { FData.VType = varBoolean, FData.VBoolean = Value ? 0xFFFF : 0; }
Variant::Variant(ShortInt Value) { FData.VType = varShortInt, FData.VShortInt = Value; }
Variant::Variant(Byte Value) { FData.VType = varByte, FData.VByte = Value; }
Variant::Variant(SmallInt Value) { FData.VType = varSmallint, FData.VSmallInt = Value; }
Variant::Variant(Word Value) { FData.VType = varWord, FData.VWord = Value; }
Variant::Variant(int Value) { FData.VType = varInteger, FData.VInteger = Value; }
Variant::Variant(unsigned Value) { FData.VType = varLongWord, FData.VLongWord = Value; }
Variant::Variant(long Value) { FData.VType = varInt64, FData.VInt64 = Value; }
Variant::Variant(long long Value) { FData.VType = varInt64, FData.VInt64 = Value; }
Variant::Variant(unsigned long Value) { FData.VType = varUInt64, FData.VUInt64 = Value; }
Variant::Variant(unsigned long long Value) { FData.VType = varUInt64, FData.VUInt64 = Value; }
Variant::Variant(float Value) { FData.VType = varSingle, FData.VSingle = Value; }
Variant::Variant(double Value) { FData.VType = varDouble, FData.VDouble = Value; }
Variant::Variant(Currency Value) { FData.VType = varCurrency, FData.VCurrency = Value.Raw(); }
Variant::Variant(const String& Value) : FStr(Value) { FData.VType = varUString; }
Variant::Variant(StringView Value) : FStr(Value) { FData.VType = varUString; }
Variant::Variant(const char16_t* Value) : FStr(Value ? Value : u"") { FData.VType = varUString; }
Variant::Variant(const AnsiString& Value) : FAnsi(Value) { FData.VType = varString; }

void Variant::CopyFrom(const Variant& Other) {
  FStr = Other.FStr;
  FAnsi = Other.FAnsi;
  FRef = Other.FRef;
  if (TCustomVariantType* t = CustomOf(Other)) t->Copy(*this, Other, false);
  else FData = Other.FData;
}

// Only a custom type's record needs its Clear; the text and reference members end with the
// object anyway.
void Variant::DestroyCustom() { Release(); }

void Variant::Release() {
  if (TCustomVariantType* t = CustomOf(*this)) {
    try {
      t->Clear(*this);
    } catch (...) {
      // a custom Clear that fails still leaves the record empty
    }
  }
  FData = TVarData();
  FStr.clear();
  FAnsi.clear();
  FRef.reset();
}

void Variant::Clear() { Release(); }

Variant Variant::Null() {
  Variant v;
  v.FData.VType = varNull;
  return v;
}

Variant Variant::FromDate(double Value) {
  Variant v;
  v.FData.VType = varDate;
  v.FData.VDate = Value;
  return v;
}

Variant Variant::FromError(Cardinal Code) {
  Variant v;
  v.FData.VType = varError;
  v.FData.VError = Code;
  return v;
}

Variant Variant::FromData(const TVarData& Data) {
  Variant v;
  v.FData = Data;
  return v;
}

Integer Variant::AsInteger() const { return VarAsType(*this, varInteger).FData.VInteger; }
Int64 Variant::AsInt64() const { return VarAsType(*this, varInt64).FData.VInt64; }
double Variant::AsDouble() const { return VarAsType(*this, varDouble).FData.VDouble; }
Currency Variant::AsCurrency() const { return Currency::FromRaw(VarAsType(*this, varCurrency).FData.VCurrency); }
double Variant::AsDate() const { return VarAsType(*this, varDate).FData.VDate; }
bool Variant::AsBoolean() const { return VarAsType(*this, varBoolean).FData.VBoolean != 0; }
String Variant::AsString() const { return VarAsType(*this, varUString).FStr; }

// ---- free functions ----

TVarType VarType(const Variant& V) { return V.VType(); }
bool VarIsNull(const Variant& V) { return V.VType() == varNull; }
bool VarIsEmpty(const Variant& V) { return V.VType() == varEmpty; }

bool VarIsClear(const Variant& V) {
  if (V.VType() == varEmpty || V.VType() == varNull) return true;
  if (TCustomVariantType* t = CustomOf(V)) return t->IsClear(V);
  return false;
}

bool VarIsNumeric(const Variant& V) {
  const TVarType t = V.VType();
  return IsIntType(t) || IsFloatType(t) || t == varCurrency;
}
bool VarIsOrdinal(const Variant& V) { return IsIntType(V.VType()) || V.VType() == varBoolean; }
bool VarIsFloat(const Variant& V) { return IsFloatType(V.VType()) || V.VType() == varCurrency; }
bool VarIsStr(const Variant& V) { return IsStrType(V.VType()); }
bool VarIsType(const Variant& V, TVarType Type) { return V.VType() == Type; }

String VarTypeAsText(TVarType Type) {
  String prefix;
  if (Type & varArray) prefix += u"Array ";
  if (Type & varByRef) prefix += u"ByRef ";
  const TVarType t = Type & varTypeMask;
  const char16_t* name = nullptr;
  switch (t) {
    case varEmpty: name = u"Empty"; break;
    case varNull: name = u"Null"; break;
    case varSmallint: name = u"Smallint"; break;
    case varInteger: name = u"Integer"; break;
    case varSingle: name = u"Single"; break;
    case varDouble: name = u"Double"; break;
    case varCurrency: name = u"Currency"; break;
    case varDate: name = u"Date"; break;
    case varOleStr: name = u"OleStr"; break;
    case varDispatch: name = u"Dispatch"; break;
    case varError: name = u"Error"; break;
    case varBoolean: name = u"Boolean"; break;
    case varVariant: name = u"Variant"; break;
    case varUnknown: name = u"Unknown"; break;
    case varShortInt: name = u"ShortInt"; break;
    case varByte: name = u"Byte"; break;
    case varWord: name = u"Word"; break;
    case varLongWord: name = u"LongWord"; break;
    case varInt64: name = u"Int64"; break;
    case varUInt64: name = u"UInt64"; break;
    case varRecord: name = u"Record"; break;
    case varString: name = u"String"; break;
    case varAny: name = u"Any"; break;
    case varUString: name = u"UnicodeString"; break;
    default: break;
  }
  if (name) return prefix + name;
  if (t >= varFirstCustom) {
    if (TCustomVariantType* c = gCustomTypes[t].load(std::memory_order_acquire)) return prefix + c->Name();
  }
  return prefix + u"$" + IntToHex(t, 4);
}

Variant VarAsType(const Variant& Source, TVarType AVarType) {
  Variant dest;
  VarCast(dest, Source, AVarType);
  return dest;
}

void VarCast(Variant& Dest, const Variant& Source, TVarType AVarType) {
  if (const Variant* target = Source.RefTarget()) {
    VarCast(Dest, *target, AVarType);
    return;
  }
  if (TCustomVariantType* from = CustomOf(Source)) {
    if (Source.VType() == AVarType) {
      Dest = Source;
      return;
    }
    Variant out;
    from->CastTo(out, Source, AVarType);
    Dest = std::move(out);
    return;
  }
  if (AVarType >= varFirstCustom && AVarType <= varTypeMask) {
    if (TCustomVariantType* to = gCustomTypes[AVarType].load(std::memory_order_acquire)) {
      Variant out;
      to->Cast(out, Source);
      Dest = std::move(out);
      return;
    }
  }
  Dest = CastBuiltin(Source, AVarType);
}

String VarToStr(const Variant& V) { return VarToStrDef(V, String()); }

String VarToStrDef(const Variant& V, const String& Default) {
  if (V.VType() == varNull || V.VType() == varEmpty) return Default;
  return VarAsType(V, varUString).StrValue();
}

Variant VarOp(const Variant& Left, const Variant& Right, TVarOp Operator) {
  TCustomVariantType* lt = CustomOf(Left);
  TCustomVariantType* rt = CustomOf(Right);
  if (!lt && !rt) return BuiltinBinary(Left, Right, Operator);
  TVarType req;
  if (lt) {
    if (!lt->RightPromotion(Right, Operator, req)) lt->RaiseInvalidOp();
    Variant result(Left);
    if (Right.VType() == req) {
      lt->BinaryOp(result, Right, Operator);
    } else {
      const Variant r2 = VarAsType(Right, req);
      lt->BinaryOp(result, r2, Operator);
    }
    return result;
  }
  if (!rt->LeftPromotion(Left, Operator, req)) rt->RaiseInvalidOp();
  Variant result = Left.VType() == req ? Left : VarAsType(Left, req);
  rt->BinaryOp(result, Right, Operator);
  return result;
}

Variant VarNeg(const Variant& V) {
  if (TCustomVariantType* t = CustomOf(V)) {
    Variant r(V);
    t->UnaryOp(r, opNegate);
    return r;
  }
  const TVarType vt = V.VType();
  if (vt == varNull) return V;
  switch (RankOf(vt)) {
    case rkCurrency:
      try {
        return Variant(-CurrencyOf(V, varCurrency));
      } catch (const EOverflow&) {
        OverflowError(varCurrency, varCurrency);
      }
    case rkDate: return Variant::FromDate(-V.Data().VDate);
    case rkSingle: return Variant(-V.Data().VSingle);
    case rkDouble: return Variant(-DoubleOf(V, varDouble));
    default: {
      if (!(IsIntType(vt) || vt == varBoolean || vt == varEmpty)) throw EVariantInvalidOpError();
      const Int64 x = IntOf(V, varInt64);
      if (x == INT64_MIN) OverflowError(vt, varInt64);
      return IntResult(-x, RankOf(vt) == rkInt64);
    }
  }
}

Variant VarNot(const Variant& V) {
  if (TCustomVariantType* t = CustomOf(V)) {
    Variant r(V);
    t->UnaryOp(r, opNot);
    return r;
  }
  const TVarType vt = V.VType();
  if (vt == varNull) return V;
  if (vt == varBoolean) return Variant(V.Data().VBoolean == 0);
  if (!(IsIntType(vt) || IsStrType(vt) || vt == varEmpty || IsFloatType(vt) || vt == varCurrency)) throw EVariantInvalidOpError();
  return IntResult(~IntOf(V, varInt64), RankOf(vt) == rkInt64);
}

Variant operator+(const Variant& A, const Variant& B) { return VarOp(A, B, opAdd); }
Variant operator-(const Variant& A, const Variant& B) { return VarOp(A, B, opSubtract); }
Variant operator*(const Variant& A, const Variant& B) { return VarOp(A, B, opMultiply); }
Variant operator/(const Variant& A, const Variant& B) { return VarOp(A, B, opDivide); }
Variant operator-(const Variant& A) { return VarNeg(A); }

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  const TVarType a = A.VType(), b = B.VType();
  if (a == varNull || b == varNull) return a == b ? vrEqual : vrNotEqual;
  if (a == varEmpty || b == varEmpty) return a == b ? vrEqual : vrNotEqual;
  switch (CompareValues(A, B)) {
    case crLessThan: return vrLessThan;
    case crEqual: return vrEqual;
    default: return vrGreaterThan;
  }
}

bool VarSameValue(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }
bool operator==(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }
bool operator<(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrLessThan; }
bool operator>(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrGreaterThan; }
bool operator<=(const Variant& A, const Variant& B) {
  const auto r = VarCompareValue(A, B);
  return r == vrLessThan || (r == vrEqual && !VarIsClear(A) && !VarIsClear(B));
}
bool operator>=(const Variant& A, const Variant& B) {
  const auto r = VarCompareValue(A, B);
  return r == vrGreaterThan || (r == vrEqual && !VarIsClear(A) && !VarIsClear(B));
}

// ---- custom types ----

TCustomVariantType::~TCustomVariantType() = default;

String TCustomVariantType::Name() const { return u"$" + IntToHex(FVarType, 4); }

bool TCustomVariantType::LeftPromotion(const Variant&, TVarOp, TVarType& RequiredVarType) {
  RequiredVarType = FVarType;
  return true;
}

bool TCustomVariantType::RightPromotion(const Variant&, TVarOp, TVarType& RequiredVarType) {
  RequiredVarType = FVarType;
  return true;
}

bool TCustomVariantType::OlePromotion(const Variant&, TVarType& RequiredVarType) {
  RequiredVarType = varOleStr;
  return true;
}

bool TCustomVariantType::IsClear(const Variant&) const { return false; }

void TCustomVariantType::CastTo(Variant&, const Variant& Source, TVarType AVarType) { RaiseCastError(Source.VType(), AVarType); }

void TCustomVariantType::Cast(Variant&, const Variant& Source) { RaiseCastError(Source.VType(), FVarType); }

void TCustomVariantType::Clear(Variant& V) { V.Data() = TVarData(); }

void TCustomVariantType::Copy(Variant& Dest, const Variant& Source, bool) { Dest.Data() = Source.Data(); }

void TCustomVariantType::BinaryOp(Variant&, const Variant&, TVarOp) { RaiseInvalidOp(); }

void TCustomVariantType::UnaryOp(Variant&, TVarOp) { RaiseInvalidOp(); }

void TCustomVariantType::Compare(const Variant&, const Variant&, TVarCompareResult&) { RaiseInvalidOp(); }

void TCustomVariantType::RaiseInvalidOp() const { throw EVariantInvalidOpError(); }

void TCustomVariantType::RaiseCastError(TVarType From, TVarType To) const { CastError(From, To); }

void RegisterCustomVariantType(TCustomVariantType* Type) {
  const TVarType code = Type->VarType();
  if (code < varFirstCustom || code > varTypeMask) throw EVariantError(u"Custom variant type ($" + IntToHex(code, 4) + u") is out of range");
  TCustomVariantType* expected = nullptr;
  if (!gCustomTypes[code].compare_exchange_strong(expected, Type, std::memory_order_acq_rel) && expected != Type)
    throw EVariantError(u"Custom variant type ($" + IntToHex(code, 4) + u") already used by " + expected->Name());
}

void UnregisterCustomVariantType(TCustomVariantType* Type) {
  TCustomVariantType* expected = Type;
  gCustomTypes[Type->VarType()].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

TCustomVariantType* FindCustomVariantType(TVarType Code) {
  if (Code < varFirstCustom || Code > varTypeMask) return nullptr;
  return gCustomTypes[Code].load(std::memory_order_acquire);
}

}  // namespace ledgora
