// Stored variants: writer, reader and key encoder (layout in the header).
#include "nVariantStorage.h"

#include <cmath>
#include <cstring>

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "uMathUtils.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

void PutWord(Byte* P, Word W) {
  P[0] = static_cast<Byte>(W & 0xFF);
  P[1] = static_cast<Byte>(W >> 8);
}

Word GetWord(const Byte* P) { return static_cast<Word>(P[0] | (P[1] << 8)); }

[[noreturn]] void Damaged(StringView FieldName) {
  throw EDatabaseError(u"Stored value of field '%s' is damaged", {String(FieldName)});
}

constexpr Integer kFXPayload = 14;

}  // namespace

Integer VariantSimpleSize(TVarType Type) {
  switch (Type) {
    case varShortInt:
    case varByte:
      return 1;
    case varSmallint:
    case varBoolean:
    case varWord:
      return 2;
    case varInteger:
    case varSingle:
    case varLongWord:
      return 4;
    case varDouble:
    case varDate:
    case varInt64:
    case varUInt64:
      return 8;
    default:
      return 0;
  }
}

void WriteVariantFieldData(const Variant& V, Byte* Data, Integer MaxLen) {
  Byte* payload = Data + 4;
  if (VarIsFX(V)) {
    // Always the fixed code, whatever number the type was registered under in this process.
    PutWord(Data, varFXCode);
    if (MaxLen < kFXPayload) throw EAssertionFailed(u"Variant field too small to store FX Value");
    PutWord(Data + 2, kFXPayload);
    std::memset(payload, 0, kFXPayload);
    AnsiString code = StringToAnsi(VarFXCurrency(V));
    if (code.size() > 3) code.resize(3);
    payload[0] = static_cast<Byte>(code.size());
    std::memcpy(payload + 1, code.data(), code.size());
    const double amount = V.Data().VDouble;
    std::memcpy(payload + 4, &amount, 8);
    AnsiString kind = StringToAnsi(VarFXKind(V));
    if (kind.size() > 1) kind.resize(1);
    payload[12] = static_cast<Byte>(kind.size());
    if (!kind.empty()) payload[13] = static_cast<Byte>(kind[0]);
    return;
  }
  const TVarType type = VarType(V);
  if (type == varOleStr || type == varString) {
    PutWord(Data, varString);
    const AnsiString text = type == varString ? V.AnsiValue() : StringToAnsi(V.StrValue());
    const size_t len = std::min(text.size(), static_cast<size_t>(std::max(0, MaxLen)));
    if (len > 65535) throw ERangeError();
    PutWord(Data + 2, static_cast<Word>(len));
    std::memcpy(payload, text.data(), len);
    return;
  }
  if (type == varUString) {
    PutWord(Data, varUString);
    const String& text = V.StrValue();
    const size_t room = static_cast<size_t>(std::max(0, MaxLen)) & ~size_t(1);
    const size_t len = std::min(text.size() * 2, room);
    if (len > 65535) throw ERangeError();
    PutWord(Data + 2, static_cast<Word>(len));
    for (size_t i = 0; i < len / 2; ++i) PutWord(payload + 2 * i, text[i]);
    return;
  }
  PutWord(Data, type);
  const Integer size = VariantSimpleSize(type);
  if (MaxLen < size) throw EAssertionFailed(u"Variant field too small to store " + VarTypeAsText(type));
  PutWord(Data + 2, static_cast<Word>(size));
  // The union's bytes hold the value little-endian from its first byte.
  if (size > 0) std::memcpy(payload, V.Data().VBytes, static_cast<size_t>(size));
}

void ReadVariantFieldData(Variant& V, const Byte* Data, Integer MaxLen, StringView FieldName) {
  V.Clear();
  const TVarType type = GetWord(Data);
  const Integer len = GetWord(Data + 2);
  if (len > MaxLen) Damaged(FieldName);
  const Byte* payload = Data + 4;
  if (type == varFXCode) {
    if (len != kFXPayload) Damaged(FieldName);
    const Integer codeLen = std::min<Integer>(payload[0], 3);
    const Integer kindLen = std::min<Integer>(payload[12], 1);
    double amount;
    std::memcpy(&amount, payload + 4, 8);
    const String code = AnsiToString(AnsiStringView(reinterpret_cast<const char*>(payload + 1), static_cast<size_t>(codeLen)));
    const String kind = AnsiToString(AnsiStringView(reinterpret_cast<const char*>(payload + 13), static_cast<size_t>(kindLen)));
    V = VarFXCreate(amount, code, kind);
    return;
  }
  if (type == varString) {
    V = Variant(AnsiString(reinterpret_cast<const char*>(payload), static_cast<size_t>(len)));
    return;
  }
  if (type == varUString) {
    String text(static_cast<size_t>(len / 2), u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = GetWord(payload + 2 * i);
    V = Variant(text);
    return;
  }
  switch (type) {
    case varEmpty:
    case varNull:
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      break;
    default:
      return;  // a code outside the layout (damaged, or a type this process cannot build)
  }
  if (len != VariantSimpleSize(type)) return;
  TVarData d;
  d.VType = type;
  if (len > 0) std::memcpy(d.VBytes, payload, static_cast<size_t>(len));
  V = Variant::FromData(d);
}

void VariantFieldToKey(const Byte* Data, Byte* Key, Integer KeySize, TIndexOptions IndexOptions, Integer MaxLen) {
  if (MaxLen < 0) MaxLen = KeySize;
  const TVarType type = GetWord(Data);
  const Integer len = std::min<Integer>(GetWord(Data + 2), MaxLen);
  const Byte* payload = Data + 4;
  Key[0] = static_cast<Byte>(type >> 8);
  Key[1] = static_cast<Byte>(type & 0xFF);
  Key[2] = Key[3] = 0;
  Byte* out = Key + 4;
  std::memset(out, 0, static_cast<size_t>(KeySize));
  Byte work[16] = {};
  Integer workLen = 0;
  if (type == varFXCode) {
    std::memcpy(work, payload, std::min(4, len));
    double amount = 0;
    if (len >= 12) std::memcpy(&amount, payload + 4, 8);
    DoubleToKey(RoundToDecimals(amount, 8), work + 4);
    workLen = 12;
  } else if (type == varString || type == varUString) {
    Integer n = 0;
    while (n < len && n < KeySize && payload[n] != 0) ++n;
    std::memcpy(out, payload, static_cast<size_t>(n));
    if (IndexOptions.Contains(ixCaseInsensitive))
      for (Integer i = 0; i < n; ++i)
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<Byte>(out[i] - 32);
    return;
  } else {
    const Integer size = VariantSimpleSize(type);
    const bool ok = len == size;
    TVarData d;
    if (ok && size > 0) std::memcpy(d.VBytes, payload, static_cast<size_t>(size));
    switch (type) {
      case varEmpty:
      case varNull:
        break;
      case varSmallint:
        SmallIntToKey(d.VSmallInt, work);
        workLen = 2;
        break;
      case varInteger:
        IntegerToKey(d.VInteger, work);
        workLen = 4;
        break;
      case varShortInt:
        ShortIntToKey(d.VShortInt, work);
        workLen = 1;
        break;
      case varInt64:
        Int64ToKey(d.VInt64, work);
        workLen = 8;
        break;
      case varDouble:
        DoubleToKey(RoundToDecimals(d.VDouble, 8), work);
        workLen = 8;
        break;
      case varWord:
        WordToKey(d.VWord, work);
        workLen = 2;
        break;
      case varLongWord:
        LongWordToKey(d.VLongWord, work);
        workLen = 4;
        break;
      case varBoolean:
      case varByte:
        std::memcpy(work, d.VBytes, static_cast<size_t>(size));
        workLen = size;
        break;
      case varDate: {
        const double n = static_cast<double>(Round(d.VDate));
        const double day = std::floor(n / 86400000.0);
        const double time = n - day * 86400000.0;
        if (day < 0 || time < 0 || day > 4294967295.0) throw ERangeError();
        LongWordToKey(static_cast<Cardinal>(day), work);
        LongWordToKey(static_cast<Cardinal>(time), work + 4);
        workLen = 8;
        break;
      }
      case varSingle:
        throw EAssertionFailed(u"Single values cannot be keyed");
      default:
        throw EAssertionFailed(u"Unknown variant type " + IntToStr(Integer(type)));
    }
  }
  std::memcpy(out, work, static_cast<size_t>(std::min(workLen, KeySize)));
}

}  // namespace ledgora
