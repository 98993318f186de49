// The FX variant type: record packing, promotions, arithmetic, comparison and money text.
#include "VarForEx.h"

#include <cmath>
#include <memory>

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uDomains.h"
#include "uMathUtils.h"

namespace ledgora {

namespace {

std::unique_ptr<TFXVariantType> gFXType;  // made by InitVarForEx before threads start

constexpr Integer kDisplayForms = 0;
constexpr Integer kDisplayScript = 4;

// Code and kind as stored: single-byte characters, cut to their widths.
struct TFXParts {
  AnsiString Code;  // 0..3
  AnsiString Kind;  // 0..1
};

TFXParts Unpack(const TVarData& D) {
  TFXParts P;
  Byte CodeLen = static_cast<Byte>(D.Reserved1 & 0xFF);
  char C[3] = {static_cast<char>(D.Reserved1 >> 8), static_cast<char>(D.Reserved2 & 0xFF),
               static_cast<char>(D.Reserved2 >> 8)};
  P.Code.assign(C, CodeLen > 3 ? 3 : CodeLen);
  if ((D.Reserved3 & 0xFF) >= 1) P.Kind.assign(1, static_cast<char>(D.Reserved3 >> 8));
  return P;
}

void Pack(TVarData& D, AnsiStringView Code, AnsiStringView Kind) {
  if (Code.size() > 3) Code = Code.substr(0, 3);
  if (Kind.size() > 1) Kind = Kind.substr(0, 1);
  auto At = [&](size_t i) -> Word { return i < Code.size() ? static_cast<unsigned char>(Code[i]) : 0; };
  D.Reserved1 = static_cast<Word>(Code.size() | At(0) << 8);
  D.Reserved2 = static_cast<Word>(At(1) | At(2) << 8);
  D.Reserved3 = static_cast<Word>(Kind.size() | (Kind.empty() ? 0 : static_cast<unsigned char>(Kind[0])) << 8);
}

Variant MakeFX(double Amount, AnsiStringView Code, AnsiStringView Kind) {
  TVarData D;
  D.VType = varFXCode;
  Pack(D, Code, Kind);
  D.VDouble = Amount;
  return Variant::FromData(D);
}

double AmountOf(const Variant& V) { return V.Data().VDouble; }

String OperatorName(TVarOp Op) {
  static const char16_t* const Names[] = {u"Add",       u"Subtract", u"Multiply", u"Divide",   u"IntDivide",
                                          u"Modulus",   u"ShiftLeft", u"ShiftRight", u"And",    u"Or",
                                          u"Xor",       u"Compare",  u"Negate",   u"Not"};
  if (Op >= 0 && Op <= 13) return Names[Op];
  return u"Unknown <" + IntToStr(Op) + u">";
}

bool IsNumericByValue(TVarType T) {
  if (T & (varArray | varByRef)) return false;
  return (T >= varSmallint && T <= varCurrency) || (T >= varShortInt && T <= varUInt64);
}

bool Promote(const Variant& V, TVarOp Op, TVarType& Req) {
  if (VarIsFX(V)) {
    Req = varFXCode;
    return true;
  }
  switch (Op) {
    case opAdd: case opSubtract: case opMultiply: case opDivide: case opIntDivide: case opCompare:
      if (IsNumericByValue(V.VType())) {
        Req = varDouble;
        return true;
      }
      break;
    default: break;
  }
  throw EInvalidCurrcyOp(u"Invalid conversion of %s to Currency for %s", {VarTypeDescription(V), OperatorName(Op)});
}

[[noreturn]] void RaiseMixed(const char16_t* What, const AnsiString& L, const AnsiString& R) {
  throw EInvalidCurrcyOp(u"Invalid %s of %s and %s currencies", {What, AnsiToString(L), AnsiToString(R)});
}

// The platform's arithmetic on two doubles (its errors for division by zero and the like).
double Arith(double A, double B, TVarOp Op) {
  if (Op == opIntDivide) {
    double Q = VarOp(Variant(A), Variant(B), opDivide).AsDouble();
    return std::trunc(Q);
  }
  return VarOp(Variant(A), Variant(B), Op).AsDouble();
}

// The currency settings for money text and comparison; false while no hook is installed.
bool SettingsFor(const TFXParts& P, Integer DisplayType, TCurrencySettings& Settings) {
  auto Hooks = CurrencyHooks();
  if (!Hooks || !Hooks->CurrencySettingsHook) return false;
  Hooks->CurrencySettingsHook(Settings, AnsiToString(P.Code), DisplayType, nullptr);
  if (!P.Kind.empty() && Hooks->DomainDecimalsHook) Hooks->DomainDecimalsHook(Settings, AnsiToString(P.Kind));
  return true;
}

String MoneyText(const Variant& V, Integer DisplayType) {
  Assert(VarIsFX(V));
  TCurrencySettings CS;
  if (!SettingsFor(Unpack(V.Data()), DisplayType, CS)) return FloatToStr(AmountOf(V));
  // The money fields of the currency over the process's settings.
  TFormatSettings FS = FormatSettings();
  FS.CurrencyString = CS.CurrencyString;
  FS.CurrencyFormat = CS.CurrencyFormat;
  FS.NegCurrFormat = CS.NegCurrFormat;
  FS.ThousandSeparator = CS.ThousandSeparator;
  FS.DecimalSeparator = CS.DecimalSeparator;
  FS.CurrencyDecimals = CS.CurrencyDecimals;
  return Format(u"%m", {AmountOf(V)}, FS);
}

[[noreturn]] void RaiseNotFX() { throw EVariantInvalidOpError(); }

}  // namespace

// ---------------------------------------------------------------------------------------

TFXVariantType::TFXVariantType() : TCustomVariantType(varFXCode) {}

String TFXVariantType::Name() const { return u"FX"; }

bool TFXVariantType::LeftPromotion(const Variant& V, TVarOp Operator, TVarType& RequiredVarType) {
  return Promote(V, Operator, RequiredVarType);
}

bool TFXVariantType::RightPromotion(const Variant& V, TVarOp Operator, TVarType& RequiredVarType) {
  return Promote(V, Operator, RequiredVarType);
}

bool TFXVariantType::OlePromotion(const Variant&, TVarType& RequiredVarType) {
  RequiredVarType = varDouble;
  return true;
}

bool TFXVariantType::IsClear(const Variant&) const { return false; }

void TFXVariantType::CastTo(Variant& Dest, const Variant& Source, TVarType AVarType) {
  if (!VarIsFX(Source)) RaiseCastError(Source.VType(), AVarType);
  if (AVarType == varOleStr || AVarType == varString || AVarType == varUString)
    Dest = VarAsType(Variant(VarFXToStr(Source)), AVarType);
  else
    Dest = VarAsType(Variant(AmountOf(Source)), AVarType);
}

void TFXVariantType::BinaryOp(Variant& Left, const Variant& Right, TVarOp Operator) {
  const bool LFX = VarIsFX(Left), RFX = VarIsFX(Right);
  switch (Operator) {
    case opAdd: case opSubtract: case opMultiply: case opDivide: case opIntDivide: break;
    default:
      // Modulus, shifts and logic have no meaning for money.
      throw EInvalidCurrcyOp(u"Invalid conversion of %s to Currency for %s",
                             {VarTypeDescription(LFX ? Right : Left), OperatorName(Operator)});
  }
  if (LFX && RFX) {
    TFXParts L = Unpack(Left.Data()), R = Unpack(Right.Data());
    double A = AmountOf(Left), B = AmountOf(Right);
    switch (Operator) {
      case opAdd:
      case opSubtract:
        if (L.Code != R.Code) RaiseMixed(Operator == opAdd ? u"addition" : u"subtraction", L.Code, R.Code);
        Left.Data().VDouble = Arith(A, B, Operator);
        return;
      case opMultiply:
        if (!L.Code.empty() || !R.Code.empty()) RaiseMixed(u"multiplication", L.Code, R.Code);
        Left = Variant(Arith(A, B, Operator));
        return;
      default:
        Left = Variant(Arith(A, B, Operator));
        return;
    }
  }
  if (LFX) {
    Left.Data().VDouble = Arith(AmountOf(Left), Right.AsDouble(), Operator);
    return;
  }
  TFXParts R = Unpack(Right.Data());
  Left = MakeFX(Arith(Left.AsDouble(), AmountOf(Right), Operator), R.Code, R.Kind);
}

void TFXVariantType::UnaryOp(Variant& Right, TVarOp Operator) {
  if (Operator != opNegate || !VarIsFX(Right)) RaiseInvalidOp();
  Right.Data().VDouble = -Right.Data().VDouble;  // flips the sign bit: 0 becomes -0
}

void TFXVariantType::Compare(const Variant& Left, const Variant& Right, TVarCompareResult& Relationship) {
  const bool LFX = VarIsFX(Left), RFX = VarIsFX(Right);
  Assert(LFX || RFX, u"Invalid call into TFXVariantType.Compare");
  TFXParts P;
  if (LFX && RFX) {
    TFXParts L = Unpack(Left.Data()), R = Unpack(Right.Data());
    if (L.Code != R.Code) RaiseMixed(u"compare", L.Code, R.Code);
    P = L;
  } else {
    Assert((LFX ? Right : Left).VType() == varDouble, u"Invalid promotion into TFXVariantType.Compare");
    P = Unpack((LFX ? Left : Right).Data());
  }
  const double A = LFX ? AmountOf(Left) : Left.AsDouble();
  const double B = RFX ? AmountOf(Right) : Right.AsDouble();
  TCurrencySettings CS;
  if (SettingsFor(P, kDisplayForms, CS)) {
    Integer DP = CS.CurrencyDecimals;
    if (FloatEqual(A, B, DP)) Relationship = crEqual;
    else if (FloatLess(A, B, DP)) Relationship = crLessThan;
    else Relationship = crGreaterThan;
    return;
  }
  if (A == B) Relationship = crEqual;
  else if (A < B) Relationship = crLessThan;
  else Relationship = crGreaterThan;  // also an unordered pair (a NaN amount)
}

// ---------------------------------------------------------------------------------------

void InitVarForEx() {
  if (gFXType) return;
  gFXType = std::make_unique<TFXVariantType>();
  RegisterCustomVariantType(gFXType.get());
}

void DoneVarForEx() {
  if (!gFXType) return;
  UnregisterCustomVariantType(gFXType.get());
  gFXType.reset();
}

TVarType VarFX() { return varFXCode; }

bool VarIsFX(const Variant& V) { return (V.VType() & varTypeMask) == varFXCode; }

Variant VarFXCreate(double Amount, StringView Code, StringView Kind) {
  return MakeFX(Amount, StringToAnsi(Code), StringToAnsi(Kind));
}

Variant VarFXCreateForDomain(double Amount, StringView Code, StringView DomainName) {
  String Rest(DomainName);
  for (StringView Drop : {StringView(u"FX "), StringView(u"Raw ")}) {
    size_t At = Rest.find(Drop);
    if (At != String::npos) Rest.erase(At, Drop.size());
  }
  if (SameText(Rest, u"Money")) Rest = u"Amount";
  InternalCheck(!Rest.empty(), u"Empty domain name for an FX value");
  WideChar K = Rest[0];
  if (K != u'S' && K != u'C' && K != u'A' && K != u'P') throw NoLogException(u"Invalid Domain %s", {String(1, K)});
  return VarFXCreate(Amount, Code, StringView(&K, 1));
}

Variant VarToFX(const Variant& V, StringView Code, StringView Kind) {
  if (Kind.empty()) Kind = u"A";
  if (VarIsFX(V)) {
    Variant R(V);
    Pack(R.Data(), StringToAnsi(Code), StringToAnsi(Kind));
    return R;
  }
  return VarFXCreate(V.AsDouble(), Code, Kind);
}

String VarFXCurrency(const Variant& V) {
  if (!VarIsFX(V)) RaiseNotFX();
  return AnsiToString(Unpack(V.Data()).Code);
}

String VarFXKind(const Variant& V) {
  if (!VarIsFX(V)) RaiseNotFX();
  return AnsiToString(Unpack(V.Data()).Kind);
}

double VarFXAsFloat(const Variant& V, StringView Code) {
  if (VarIsFX(V)) {
    String Own = VarFXCurrency(V);
    if ((Own.empty() && Code.empty()) || SameText(Own, Code)) return AmountOf(V);
    throw NoLogException(u"Invalid currency %s expected %s", {Own, Code});
  }
  if (V.VType() == varNull) return 0;
  if (VarIsNumeric(V)) return V.AsDouble();
  throw NoLogException(u"Invalid variant type %s expected numeric value", {VarTypeDescription(V)});
}

String FXKindDomainName(WideChar Kind) {
  switch (Kind) {
    case u'S': return u"Sell Price";
    case u'C': return u"Cost Price";
    case u'A': return u"Amount";
    case u'P': return u"Price";
    default: return String();
  }
}

String VarFXToStr(const Variant& V) { return MoneyText(V, kDisplayForms); }

String VarFXToScriptStr(const Variant& V) { return MoneyText(V, kDisplayScript); }

String VarTypeDescription(TVarType T) {
  String Prefix = (T & varArray) ? u"Array of " : u"";
  TVarType Low = T & varTypeMask;
  switch (Low) {
    case varEmpty: case varNull: return Prefix + u"Null";
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
      return Prefix + u"Number";
    case varDate: return Prefix + u"Date";
    case varOleStr: case varString: return Prefix + u"String";
    case varDispatch: return Prefix + u"COM object";
    case varBoolean: return Prefix + u"Boolean";
    case varVariant: return Prefix + u"Variant";
    case varUnknown: return Prefix + u"Unknown object";
    default: return Prefix + u"Type $<" + IntToHex(Low, 4) + u">";
  }
}

String VarTypeDescription(const Variant& V) { return VarTypeDescription(V.VType()); }

}  // namespace ledgora
