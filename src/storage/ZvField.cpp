#include "ZvField.h"

#include <cstring>
#include <vector>

#include "Strings.h"
#include "SysUtils.h"
#include "uDateUtils.h"
#include "uStrMemUtils_Keys.h"
#include "uStrMemUtils_Parse.h"
#include "ZvFileFormat.h"

namespace ledgora {

namespace {

constexpr Integer kTimeDatePart = 693594;  // the day number of 1899-12-30

// 16-bit text cells may lie at odd offsets in a record: copy through aligned buffers.
std::vector<WideChar> ReadCells(const Byte* P, size_t N) {
  std::vector<WideChar> cells(N + 1, 0);
  // the byte count from the vector's own size: it can never pass the buffer
  std::memcpy(cells.data(), P, sizeof(WideChar) * (cells.size() - 1));
  return cells;
}

void WriteCells(Byte* P, const std::vector<WideChar>& Cells, size_t N) { std::memcpy(P, Cells.data(), 2 * N); }

double GetDouble(const Byte* P) {
  double d;
  std::memcpy(&d, P, 8);
  return d;
}
void PutDouble(Byte* P, double D) { std::memcpy(P, &D, 8); }
Int64 GetI64(const Byte* P) {
  Int64 v;
  std::memcpy(&v, P, 8);
  return v;
}
void PutI64(Byte* P, Int64 V) { std::memcpy(P, &V, 8); }

}  // namespace

void TzvField::AccessError(const char16_t* Kind) const {
  throw EDatabaseError(u"Cannot access field '%s' as type %s", {FFieldDef->FFieldName, String(Kind)});
}

bool TzvField::IsText() const {
  switch (DataType()) {
    case zvString: case zvUString: case zvCString: case zvCUString: return true;
    default: return false;
  }
}

bool TzvField::IsInteger() const {
  switch (DataType()) {
    case zvByte: case zvWord: case zvInt: case zvLong: case zvAutoInc: case zvHuge: case zvRowID: case zvTiny:
      return true;
    default:
      return false;
  }
}

// ---- text ------------------------------------------------------------------------------------

String TzvField::GetAsString() const {
  if (IsInteger()) return IsNull() ? String() : IntToStr(ReadInteger(u"String"));
  if (!IsText()) AccessError(u"String");
  if (IsNull()) return String();
  const size_t n = FFieldDef->FSize;
  const bool right = FFieldDef->FAttributes.Contains(faFixed);
  if (DataType() == zvString || DataType() == zvCString) {
    std::vector<char> out(n + 1, 0);
    const char* src = reinterpret_cast<const char*>(Value());
    if (right)
      StrCopySkipBlanksA(out.data(), src, n);
    else
      StrCopyTrimBlanksA(out.data(), src, n);
    return AnsiToString(AnsiString(out.data()));
  }
  const std::vector<WideChar> cells = ReadCells(Value(), n);
  std::vector<WideChar> out(n + 1, 0);
  if (right)
    StrCopySkipBlanksW(out.data(), cells.data(), n);
  else
    StrCopyTrimBlanksW(out.data(), cells.data(), n);
  return String(out.data());
}

AnsiString TzvField::GetAsAnsiString() const { return StringToAnsi(GetAsString()); }

void TzvField::SetAsString(const String& Value) {
  if (!IsText()) AccessError(u"String");
  const size_t n = FFieldDef->FSize;
  const bool right = FFieldDef->FAttributes.Contains(faFixed);
  const bool upper = FFieldDef->FAttributes.Contains(faLink);
  Byte* p = this->Value();
  switch (DataType()) {
    case zvString: {
      const AnsiString a = StringToAnsi(Value);
      char* dst = reinterpret_cast<char*>(p);
      if (right)
        StrRightAlignA(dst, a.c_str(), n, ' ');
      else if (upper)
        StrPadCopyUpperA(dst, a.c_str(), n, ' ');
      else
        StrPadCopyA(dst, a.c_str(), n, ' ');
      break;
    }
    case zvCString: {
      const AnsiString a = StringToAnsi(Value);
      std::vector<char> tmp(n + 1, 0);
      StrCopyZeroFillA(tmp.data(), a.c_str(), n);
      std::memcpy(p, tmp.data(), n);
      break;
    }
    case zvUString: {
      std::vector<WideChar> cells(n + 1, 0);
      if (right)
        StrRightAlignW(cells.data(), Value.c_str(), n, u' ');
      else if (upper)
        StrPadCopyUpperW(cells.data(), Value.c_str(), n, u' ');
      else
        StrPadCopyW(cells.data(), Value.c_str(), n, u' ');
      WriteCells(p, cells, n);
      break;
    }
    default: {  // zvCUString
      std::vector<WideChar> cells(n + 1, 0);
      StrCopyZeroFillW(cells.data(), Value.c_str(), n);
      WriteCells(p, cells, n);
      break;
    }
  }
}

void TzvField::SetAsAnsiString(const AnsiString& Value) { SetAsString(AnsiToString(Value)); }

// ---- Boolean and character ------------------------------------------------------------------------

bool TzvField::GetAsBoolean() const {
  switch (DataType()) {
    case zvBool: return Value()[0] != 0;
    case zvCBool: return GetU16(Value()) != 0;
    default:
      if (!IsText() || FFieldDef->FSize != 1) AccessError(u"Boolean");
      const WideChar c = GetAsChar();
      return c == u'Y' || c == u'y';
  }
}

void TzvField::SetAsBoolean(bool V) {
  switch (DataType()) {
    case zvBool: Value()[0] = V ? 1 : 0; break;
    case zvCBool: PutU16(Value(), V ? 0xFFFF : 0); break;
    default:
      if (!IsText() || FFieldDef->FSize != 1) AccessError(u"Boolean");
      SetAsChar(V ? u'Y' : u'N');
  }
}

WideChar TzvField::GetAsChar() const {
  if (!IsText() || FFieldDef->FSize != 1) AccessError(u"Char");
  if (IsNull()) return 0;
  if (DataType() == zvUString || DataType() == zvCUString) return GetU16(Value());
  return Value()[0];
}

void TzvField::SetAsChar(WideChar C) {
  if (!IsText() || FFieldDef->FSize != 1) AccessError(u"Char");
  if (DataType() == zvUString || DataType() == zvCUString)
    PutU16(Value(), C);
  else
    Value()[0] = static_cast<Byte>(C);
}

// ---- dates -----------------------------------------------------------------------------------------

TDateTime TzvField::GetAsDateTime() const {
  switch (DataType()) {
    case zvDosDate: case zvDate: case zvTime: case zvDateTime: case zvTimestamp: break;
    default: AccessError(u"Date");
  }
  if (IsNull()) return 0;
  const Byte* p = Value();
  switch (DataType()) {
    case zvDosDate: return PackedDateToDate(GetU16(p));
    case zvDate: return DayNumberToDate(GetI32(p));
    case zvTime: return StampToDateTime(TTimeStamp{GetI32(p), kTimeDatePart});
    case zvDateTime: return MSecsToDateTime(GetDouble(p));
    default: return UTCToLocalDateTime(MSecsToDateTime(GetDouble(p)));
  }
}

void TzvField::SetAsDateTime(TDateTime V) {
  Byte* p = Value();
  switch (DataType()) {
    case zvDosDate: PutU16(p, DateToPackedDate(V)); break;
    case zvDate: PutI32(p, DateToDayNumber(V)); break;
    case zvTime: PutI32(p, DateTimeToStampOrInvalid(V).Time); break;
    case zvDateTime: PutDouble(p, static_cast<double>(DateTimeToMSecs(V))); break;
    case zvTimestamp: PutDouble(p, static_cast<double>(DateTimeToMSecs(LocalToUTCDateTime(V)))); break;
    default: AccessError(u"Date");
  }
}

// ---- integers ----------------------------------------------------------------------------------------

Int64 TzvField::ReadInteger(const char16_t* Kind) const {
  const Byte* p = Value();
  switch (DataType()) {
    case zvByte: return p[0];
    case zvWord: return GetU16(p);
    case zvInt: return static_cast<SmallInt>(GetU16(p));
    case zvTiny: return static_cast<ShortInt>(p[0]);
    case zvLong: case zvAutoInc: case zvRowID: return GetI32(p);
    case zvHuge: return GetI64(p);
    default: AccessError(Kind);
  }
}

void TzvField::WriteInteger(Int64 V, const char16_t* Kind) {
  Byte* p = Value();
  switch (DataType()) {
    case zvByte: case zvTiny: p[0] = static_cast<Byte>(V); break;
    case zvWord: case zvInt: PutU16(p, static_cast<Word>(V)); break;
    case zvLong: case zvAutoInc: case zvRowID: PutI32(p, static_cast<Integer>(static_cast<uint32_t>(V))); break;
    case zvHuge: PutI64(p, V); break;
    default: AccessError(Kind);
  }
}

Integer TzvField::GetAsInteger() const {
  switch (DataType()) {
    case zvString: case zvUString:
      return IsNull() ? 0 : ParseInteger(GetAsString(), false);
    case zvVariant: {
      const Byte* p = Value();
      const Word tag = GetU16(p);
      if (tag == 2) return static_cast<SmallInt>(GetU16(p + 4));
      if (tag == 3) return GetI32(p + 4);
      if (tag == 16) return static_cast<ShortInt>(p[4]);
      AccessError(u"Integer");
    }
    default:
      if (!IsInteger()) AccessError(u"Integer");
      if (IsNull()) return 0;
      return static_cast<Integer>(static_cast<uint32_t>(ReadInteger(u"Integer")));  // low 32 bits
  }
}

void TzvField::SetAsInteger(Integer V) {
  if (DataType() == zvString || DataType() == zvUString) {
    SetAsString(IntToStr(V));
    return;
  }
  if (!IsInteger()) AccessError(u"Integer");
  WriteInteger(DataType() == zvHuge ? static_cast<Int64>(V) : V, u"Integer");
}

Int64 TzvField::GetAsLargeInt() const {
  if (!IsInteger()) AccessError(u"Integer");
  return IsNull() ? 0 : ReadInteger(u"Integer");
}

void TzvField::SetAsLargeInt(Int64 V) {
  if (!IsInteger()) AccessError(u"LargeInt");
  WriteInteger(V, u"LargeInt");
}

// ---- float ---------------------------------------------------------------------------------------------

double TzvField::GetAsFloat() const {
  if (DataType() != zvReal) AccessError(u"Float");
  return GetDouble(Value());
}

void TzvField::SetAsFloat(double V) {
  if (DataType() != zvReal) AccessError(u"Float");
  PutDouble(Value(), V);
}

// ---- variant --------------------------------------------------------------------------------------------

Variant TzvField::GetAsVariant() const {
  if (DataType() == zvVariant) return ReadStoredVariant(Value(), FFieldDef->FSize);
  if (IsNull()) return Variant::Null();
  switch (DataType()) {
    case zvString: case zvCString: return Variant(GetAsAnsiString());
    case zvUString: case zvCUString: return Variant(GetAsString());
    case zvDosDate: case zvDate: case zvTime: case zvDateTime: case zvTimestamp:
      return Variant::FromDate(GetAsDateTime());
    case zvByte: case zvWord: case zvInt: case zvLong: case zvAutoInc: case zvRowID: case zvTiny:
      return Variant(static_cast<int>(ReadInteger(u"Integer")));
    case zvHuge: return Variant(static_cast<long long>(ReadInteger(u"Integer")));
    case zvReal: return Variant(GetAsFloat());
    case zvBool: case zvCBool: return Variant(GetAsBoolean());
    default: return Variant::Null();  // zvBytes, zvVarBytes
  }
}

void TzvField::SetAsVariant(const Variant& V) {
  if (DataType() == zvVariant) {
    WriteStoredVariant(V, Value(), FFieldDef->FSize);
    return;
  }
  if (VarIsNull(V) || VarIsEmpty(V)) {
    Clear();
    return;
  }
  switch (DataType()) {
    case zvString: case zvCString: case zvUString: case zvCUString: SetAsString(V.AsString()); break;
    case zvDosDate: case zvDate: case zvTime: case zvDateTime: case zvTimestamp: SetAsDateTime(V.AsDate()); break;
    case zvReal: SetAsFloat(V.AsDouble()); break;
    case zvBool: case zvCBool: SetAsBoolean(V.AsBoolean()); break;
    case zvHuge: SetAsLargeInt(V.AsInt64()); break;
    case zvBytes: case zvVarBytes: break;
    default: WriteInteger(V.AsInteger(), u"Integer"); break;
  }
}

// ---- display text ----------------------------------------------------------------------------------------

String TzvField::AsText() const {
  switch (DataType()) {
    case zvString: case zvUString: case zvCString: case zvCUString: return GetAsString();
    case zvDosDate: case zvDate: case zvDateTime: case zvTimestamp:
      return IsNull() ? String() : (DataType() == zvDate || DataType() == zvDosDate ? DateToStr(GetAsDateTime())
                                                                                      : DateTimeToStr(GetAsDateTime()));
    case zvTime: return IsNull() ? String() : TimeToStr(GetAsDateTime());
    case zvReal: return FloatToStr(GetAsFloat());
    case zvBool: case zvCBool: return GetAsBoolean() ? u"Y" : u"N";
    case zvHuge: return IntToStr(GetAsLargeInt());
    case zvByte: case zvWord: case zvInt: case zvLong: case zvAutoInc: case zvRowID: case zvTiny:
      return IntToStr(GetAsLargeInt());
    default: throw EAssertionFailed();
  }
}

// ---- stored variants -------------------------------------------------------------------------------------

Variant ReadStoredVariant(const Byte* Buffer, Integer Size) {
  const Word tag = GetU16(Buffer);
  const Integer length = std::min<Integer>(GetU16(Buffer + 2), Size);
  const Byte* v = Buffer + 4;
  auto need = [&](Integer N) {
    if (length < N || Size < N) throw EDatabaseError(u"Variant field damaged");
  };
  switch (tag) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varSmallint: need(2); return Variant(static_cast<SmallInt>(GetU16(v)));
    case varInteger: need(4); return Variant(GetI32(v));
    case varSingle: { need(4); float f; std::memcpy(&f, v, 4); return Variant(f); }
    case varDouble: need(8); return Variant(GetDouble(v));
    case varCurrency: need(8); return Variant(Currency::FromRaw(GetI64(v)));
    case varDate: need(8); return Variant::FromDate(GetDouble(v));
    case varBoolean: need(2); return Variant(GetU16(v) != 0);
    case varShortInt: need(1); return Variant(static_cast<ShortInt>(v[0]));
    case varByte: need(1); return Variant(v[0]);
    case varWord: need(2); return Variant(GetU16(v));
    case varLongWord: need(4); return Variant(static_cast<unsigned>(GetI32(v)));
    case varInt64: need(8); return Variant(static_cast<long long>(GetI64(v)));
    case varUInt64: need(8); return Variant(static_cast<unsigned long long>(GetI64(v)));
    case varString: {
      AnsiString a(reinterpret_cast<const char*>(v), length);
      while (!a.empty() && a.back() == ' ') a.pop_back();
      return Variant(a);
    }
    case varUString: case varOleStr: {
      const std::vector<WideChar> cells = ReadCells(v, length / 2);
      String s(cells.data(), length / 2);
      while (!s.empty() && s.back() == u' ') s.pop_back();
      return Variant(s);
    }
    default: throw EDatabaseError(u"Unknown variant type %d", {tag});
  }
}

void WriteStoredVariant(const Variant& Value, Byte* Buffer, Integer Size) {
  Byte bytes[8] = {};
  std::string text;
  Word tag = VarType(Value) & varTypeMask;
  Integer length = 0;
  const TVarData& d = Value.Data();
  switch (tag) {
    case varEmpty: case varNull: break;
    case varSmallint: case varWord: case varBoolean: length = 2; std::memcpy(bytes, d.VBytes, 2); break;
    case varInteger: case varSingle: case varLongWord: length = 4; std::memcpy(bytes, d.VBytes, 4); break;
    case varDouble: case varCurrency: case varDate: case varInt64: case varUInt64:
      length = 8;
      std::memcpy(bytes, d.VBytes, 8);
      break;
    case varShortInt: case varByte: length = 1; bytes[0] = d.VByte; break;
    case varString: {
      const AnsiString& a = Value.AnsiValue();
      text.assign(a.data(), a.size());
      length = static_cast<Integer>(text.size());
      break;
    }
    case varUString: case varOleStr:
      tag = varUString;
      text = StringToUTF16LEBytes(Value.StrValue());
      length = static_cast<Integer>(text.size());
      break;
    default:
      throw EDatabaseError(u"Variant field too small to store FX Value");
  }
  if (length > Size) throw EDatabaseError(u"Variant field too small to store FX Value");
  std::memset(Buffer, 0, 4 + Size);
  PutU16(Buffer, tag);
  PutU16(Buffer + 2, static_cast<Word>(length));
  if (!text.empty())
    std::memcpy(Buffer + 4, text.data(), length);
  else
    std::memcpy(Buffer + 4, bytes, length);
}

}  // namespace ledgora
