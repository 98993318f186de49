// Variant: the platform's tagged value. The type codes are the system's own and are kept
// exactly (they appear in stored variant fields and in messages).
//
// Layout (TVarData): the type code, three reserved 16-bit words that custom types may use
// for small payloads, and one 8-byte value slot. Text lives beside the record (String for
// varOleStr/varUString, AnsiString for varString), so copying a variant copies its text.
//
// Rules the system relies on:
// - Null and Empty: VarToStr of either is empty text; converting Null to any other type
//   raises EVariantTypeCastError; Empty converts to 0, false or empty text. Arithmetic with
//   Null gives Null; Empty counts as 0 (or empty text).
// - Text to number and number to text use the process format settings.
// - Float to integer conversions round to nearest with ties to even.
// - Custom types (type codes from varFirstCustom) register a TCustomVariantType; arithmetic,
//   comparison and casts that involve them are routed to it after its promotions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Currency.h"
#include "Exception.h"
#include "Types.h"

namespace ledgora {

using TVarType = Word;

enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varRecord = 0x0024,
  varFirstCustom = 0x010F,
  varString = 0x0100,
  varAny = 0x0101,
  varUString = 0x0102,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

// Operators, numbered as the custom-type interface and its messages number them.
enum TVarOp : Integer {
  opAdd = 0,
  opSubtract = 1,
  opMultiply = 2,
  opDivide = 3,
  opIntDivide = 4,
  opModulus = 5,
  opShiftLeft = 6,
  opShiftRight = 7,
  opAnd = 8,
  opOr = 9,
  opXor = 10,
  opCompare = 11,
  opNegate = 12,
  opNot = 13,
};

enum TVarCompareResult { crLessThan, crEqual, crGreaterThan };
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct TVarData {
  TVarType VType = varEmpty;
  Word Reserved1 = 0;
  Word Reserved2 = 0;
  Word Reserved3 = 0;
  union {
    SmallInt VSmallInt;
    Integer VInteger;
    Single VSingle;
    Double VDouble;
    int64_t VCurrency;  // raw ten-thousandths
    Double VDate;
    Word VBoolean;      // 0 false, 0xFFFF true
    ShortInt VShortInt;
    Byte VByte;
    Word VWord;
    Cardinal VLongWord;
    Cardinal VError;
    Int64 VInt64;
    UInt64 VUInt64;
    Byte VBytes[8];
    void* VPointer;     // by-reference values: the Variant referred to
  };
  TVarData() : VInt64(0) {}
};

class IInterface;
struct TVarArray;

class Variant {
 public:
  Variant() = default;
  Variant(bool Value);
  Variant(ShortInt Value);
  Variant(Byte Value);
  Variant(SmallInt Value);
  Variant(Word Value);
  Variant(int Value);
  Variant(unsigned Value);
  Variant(long Value);
  Variant(long long Value);
  Variant(unsigned long Value);
  Variant(unsigned long long Value);
  Variant(float Value);
  Variant(double Value);
  Variant(Currency Value);
  Variant(const String& Value);
  Variant(StringView Value);
  Variant(const char16_t* Value);
  Variant(const AnsiString& Value);
  Variant(const char*) = delete;  // 8-bit text must say which code page it is in

  inline Variant(const Variant& Other);
  inline Variant(Variant&& Other) noexcept;
  inline Variant& operator=(const Variant& Other);
  inline Variant& operator=(Variant&& Other) noexcept;
  ~Variant() {
    if (IsCustomCode(FData.VType)) DestroyCustom();
  }

  static Variant Null();
  static Variant FromDate(double Value);
  static Variant FromError(Cardinal Code);
  // A variant of the given type code with the given record (custom types build theirs so).
  static Variant FromData(const TVarData& Data);

  TVarType VType() const { return FData.VType; }
  const TVarData& Data() const { return FData; }
  TVarData& Data() { return FData; }
  // The text of varOleStr/varUString, and of varString.
  const String& StrValue() const { return FStr; }
  const AnsiString& AnsiValue() const { return FAnsi; }

  // Clears to Empty, calling a custom type's Clear when the value has one.
  void Clear();

  // Conversions with the platform's rules; EVariantTypeCastError when impossible,
  // EVariantOverflowError when the value does not fit.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  double AsDate() const;
  bool AsBoolean() const;
  String AsString() const;

  // ---- references (interfaces, arrays, by-reference values) ----
  // varUnknown, or varDispatch when Dispatch is set; a nil reference is allowed.
  static Variant FromInterface(std::shared_ptr<IInterface> Intf, bool Dispatch = false);
  // A one-dimensional array Low..High of elements of ElemType (varVariant: any value).
  static Variant CreateArray(Integer Low, Integer High, TVarType ElemType);
  // A by-reference value designating Target (not owned): the type code is Target's with
  // varByRef, so it changes when Target's value changes kind.
  static Variant FromRef(Variant* Target);
  // The interface of a varUnknown/varDispatch value (nil otherwise).
  const std::shared_ptr<IInterface>& IntfValue() const { return FRef; }
  // The array of an array value, also through a by-reference value; nullptr otherwise.
  const TVarArray* ArrayValue() const;
  // The array for writing: unshared first, so that copies of the value keep their elements.
  TVarArray* MutableArray();
  // The text of a varOleStr/varUString value for changing in place (appending).
  String& MutableStr() { return FStr; }
  // The Variant a by-reference value designates, or nullptr.
  Variant* RefTarget() const { return (FData.VType & varByRef) ? static_cast<Variant*>(FData.VPointer) : nullptr; }
  // The value itself, or the designated value of a by-reference one.
  const Variant& Deref() const;

 private:
  void Release();
  // A value whose type code names a registered custom type owns a record that only the
  // type may copy and clear.
  static bool IsCustomCode(TVarType T) { return T >= varFirstCustom && T <= varTypeMask; }
  // True when the value holds nothing beyond its record: no text, no reference, no custom
  // record. Copies of such values need no calls.
  bool IsPlain() const { return FStr.empty() && FAnsi.empty() && !FRef && !IsCustomCode(FData.VType); }
  void CopyFrom(const Variant& Other);  // the general copy into a value that owns nothing
  void DestroyCustom();
  TVarData FData;
  String FStr;
  AnsiString FAnsi;
  std::shared_ptr<IInterface> FRef;  // interface, or the TVarArray of an array value
};

// The root of reference-counted interfaces that variants carry (script objects, Subs,
// automation objects). Queries are dynamic casts.
// Only an optimisation: the copies and moves of plain values (numbers, dates, Booleans,
// Empty, Null) stay in line; the rest goes through CopyFrom.
inline Variant::Variant(const Variant& Other) {
  if (Other.IsPlain()) FData = Other.FData;
  else CopyFrom(Other);
}

inline Variant::Variant(Variant&& Other) noexcept : FData(Other.FData) {
  // moving a short text still copies its characters: plain values skip the members
  if (!Other.IsPlain()) {
    FStr = std::move(Other.FStr);
    FAnsi = std::move(Other.FAnsi);
    FRef = std::move(Other.FRef);
  }
  // the record moved with its type; Other no longer owns anything
  Other.FData = TVarData();
}

inline Variant& Variant::operator=(Variant&& Other) noexcept {
  if (this != &Other) {
    if (!IsPlain()) Release();
    FData = Other.FData;
    if (!Other.IsPlain()) {
      FStr = std::move(Other.FStr);
      FAnsi = std::move(Other.FAnsi);
      FRef = std::move(Other.FRef);
    }
    Other.FData = TVarData();
  }
  return *this;
}

inline Variant& Variant::operator=(const Variant& Other) {
  if (this != &Other) {
    if (IsPlain() && Other.IsPlain()) {
      FData = Other.FData;
    } else {
      Variant copy(Other);
      *this = std::move(copy);
    }
  }
  return *this;
}

class IInterface {
 public:
  virtual ~IInterface();
};
using IInterfacePtr = std::shared_ptr<IInterface>;

// Elements of a one-dimensional variant array. Values share one array until one of them
// writes (MutableArray copies it first).
struct TVarArray : IInterface {
  TVarType ElemType = 0x000C;  // varVariant
  Integer LowBound = 0;
  std::vector<Variant> Items;
  Integer HighBound() const { return LowBound + static_cast<Integer>(Items.size()) - 1; }
};

// Raises "Variant or safe array index out of bounds" (ERangeError) outside the bounds.
const Variant& VarArrayGet(const Variant& A, Integer Index);
// Stores Value converted to the element kind (any value for varVariant elements).
void VarArrayPut(Variant& A, Integer Index, const Variant& Value);
Integer VarArrayLowBound(const Variant& A);
Integer VarArrayHighBound(const Variant& A);
bool VarIsArray(const Variant& V);  // also through a by-reference value

TVarType VarType(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
// Empty, Null, or a custom value whose type says it is clear.
bool VarIsClear(const Variant& V);
bool VarIsNumeric(const Variant& V);  // the integer, float and currency types
bool VarIsOrdinal(const Variant& V);  // the integer types and Boolean
bool VarIsFloat(const Variant& V);    // single, double, currency
bool VarIsStr(const Variant& V);      // varOleStr, varString, varUString
bool VarIsType(const Variant& V, TVarType Type);

// The platform's name of a type code: "Integer", "Double", "UnicodeString", ...
String VarTypeAsText(TVarType Type);

// A copy of Source converted to AVarType (for a custom type code, through that type).
Variant VarAsType(const Variant& Source, TVarType AVarType);
void VarCast(Variant& Dest, const Variant& Source, TVarType AVarType);
// Text of any value; Null and Empty give empty text.
String VarToStr(const Variant& V);
String VarToStrDef(const Variant& V, const String& Default);

// Binary and unary operations with the platform's result types.
Variant VarOp(const Variant& Left, const Variant& Right, TVarOp Operator);
Variant VarNeg(const Variant& V);
Variant VarNot(const Variant& V);
Variant operator+(const Variant& A, const Variant& B);
Variant operator-(const Variant& A, const Variant& B);
Variant operator*(const Variant& A, const Variant& B);
Variant operator/(const Variant& A, const Variant& B);
Variant operator-(const Variant& A);

// vrEqual when both are Null or both Empty, vrNotEqual when only one side is Null or Empty,
// else the order of the values.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
// Equality with the loose null rule: Null equals Null only; Empty equals Empty only.
bool VarSameValue(const Variant& A, const Variant& B);
bool operator==(const Variant& A, const Variant& B);
// Ordering of two non-null values; a Null or Empty side makes every ordering false.
bool operator<(const Variant& A, const Variant& B);
bool operator>(const Variant& A, const Variant& B);
bool operator<=(const Variant& A, const Variant& B);
bool operator>=(const Variant& A, const Variant& B);

// ---- custom variant types ----

// The base of a custom variant type. One instance per type code, created at start and
// registered with RegisterCustomVariantType before any value of the type exists; it is
// read-only afterwards, so values of the type can be used from any thread.
class TCustomVariantType {
 public:
  explicit TCustomVariantType(TVarType Code) : FVarType(Code) {}
  virtual ~TCustomVariantType();
  TVarType VarType() const { return FVarType; }
  // The name used in conversion messages.
  virtual String Name() const;

  // Promotions: the type the OTHER operand must be converted to before BinaryOp/Compare.
  // Return false to refuse the operation (the caller raises the invalid operation error).
  // LeftPromotion is asked about the left operand when this type is the right one.
  virtual bool LeftPromotion(const Variant& V, TVarOp Operator, TVarType& RequiredVarType);
  virtual bool RightPromotion(const Variant& V, TVarOp Operator, TVarType& RequiredVarType);
  virtual bool OlePromotion(const Variant& V, TVarType& RequiredVarType);
  virtual bool IsClear(const Variant& V) const;
  // Source (of this type) converted to AVarType into Dest. Default: cast error.
  virtual void CastTo(Variant& Dest, const Variant& Source, TVarType AVarType);
  // Source (of another type) converted to this type. Default: cast error.
  virtual void Cast(Variant& Dest, const Variant& Source);
  // Releases what the record owns; the default is the plain clearing of the record.
  virtual void Clear(Variant& V);
  // Copies the record; the default is the plain record copy.
  virtual void Copy(Variant& Dest, const Variant& Source, bool Indirect);
  // Left := Left op Right; one of them is of this type, the other already promoted.
  virtual void BinaryOp(Variant& Left, const Variant& Right, TVarOp Operator);
  virtual void UnaryOp(Variant& Right, TVarOp Operator);
  virtual void Compare(const Variant& Left, const Variant& Right, TVarCompareResult& Relationship);

  // The errors the platform raises for this type.
  [[noreturn]] void RaiseInvalidOp() const;
  [[noreturn]] void RaiseCastError(TVarType From, TVarType To) const;

 private:
  TVarType FVarType;
};

// Registers Type for its code (varFirstCustom .. varTypeMask); raises EVariantError
// "Custom variant type (%s) already used by %s" when the code is taken. Not owned.
void RegisterCustomVariantType(TCustomVariantType* Type);
void UnregisterCustomVariantType(TCustomVariantType* Type);
// The registered type of a code, or nullptr.
TCustomVariantType* FindCustomVariantType(TVarType Code);

}  // namespace ledgora
