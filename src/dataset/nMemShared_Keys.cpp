// Key building and readable keys of the memory-table indexes; the trees, ranges and the
// shared rows are in nMemShared.cpp.
//
// Key bytes per field type (after the flag byte; DataSize bytes):
//   ftString              text up to the first zero byte, zero-padded; a-z upper-cased when
//                         case-insensitive
//   ftWideString          code units up to the first zero unit, zero-padded, upper-cased by
//                         the fixed table when case-insensitive; each unit high byte first
//   ftSmallint            SmallIntToKey          ftInteger, ftAutoInc   IntegerToKey
//   ftWord                WordToKey              ftBoolean              00 00 false, 01 00 true
//   ftFloat, ftCurrency   rounded to 8 decimals, DoubleToKey
//   ftDateTime            DoubleToKey            ftDate, ftTime         LongWordToKey
//   ftLargeint            Int64ToKey             ftShortint             ShortIntToKey
//   ftByte                the byte               ftVariant              the stored variant's key form
#include <cstring>

#include "Strings.h"
#include "SysUtils.h"
#include "nMemCursor.h"
#include "nMemShared.h"
#include "nVariantStorage.h"
#include "uMathUtils.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

template <class T>
T Load(const Byte* P) {
  T v;
  std::memcpy(&v, P, sizeof(T));
  return v;
}

void EncodeValue(const TnFieldDef* Def, const Byte* Src, Byte* Dst, TIndexOptions Options) {
  const Integer size = Def->GetDataSize();
  const bool ci = Options.Contains(ixCaseInsensitive);
  switch (Def->GetDataType()) {
    case ftString: {
      Integer i = 0;
      for (; i < size && Src[i]; ++i) {
        Byte c = Src[i];
        if (ci && c >= 'a' && c <= 'z') c = static_cast<Byte>(c - 32);
        Dst[i] = c;
      }
      std::memset(Dst + i, 0, static_cast<size_t>(size - i));
      break;
    }
    case ftWideString: {
      const Integer units = size / 2;
      bool ended = false;
      for (Integer i = 0; i < units; ++i) {
        WideChar c = ended ? 0 : static_cast<WideChar>(Src[2 * i] | (Src[2 * i + 1] << 8));
        if (c == 0) ended = true;
        if (ci && c) c = AnsiUpperChar(c);
        Dst[2 * i] = static_cast<Byte>(c >> 8);
        Dst[2 * i + 1] = static_cast<Byte>(c & 0xFF);
      }
      break;
    }
    case ftSmallint: SmallIntToKey(Load<SmallInt>(Src), Dst); break;
    case ftInteger:
    case ftAutoInc: IntegerToKey(Load<Integer>(Src), Dst); break;
    case ftWord: WordToKey(Load<Word>(Src), Dst); break;
    case ftBoolean:
      Dst[0] = Load<Word>(Src) != 0 ? 1 : 0;
      Dst[1] = 0;
      break;
    case ftFloat:
    case ftCurrency: DoubleToKey(RoundToDecimals(Load<Double>(Src), 8), Dst); break;
    case ftDate:
    case ftTime: LongWordToKey(Load<Cardinal>(Src), Dst); break;
    case ftDateTime: DoubleToKey(Load<Double>(Src), Dst); break;
    case ftLargeint: Int64ToKey(Load<Int64>(Src), Dst); break;
    case ftShortint: ShortIntToKey(static_cast<ShortInt>(Src[0]), Dst); break;
    case ftByte: Dst[0] = Src[0]; break;
    case ftVariant: VariantFieldToKey(Src, Dst, Def->GetSize(), Options, Def->GetSize()); break;
    default: Assert(false, u"Memory table key of an unsupported field type");
  }
}

}  // namespace

void TnMemIndexDef::MakeKey(const Byte* Buffer, Byte* KeyBuf, TnMemCursor* Cursor) {
  const TIndexOptions options = FIndexDesc.FOptions;
  const bool expression = options.Contains(ixExpression);
  const Integer shared = FIndexDefs->FShared->FieldDefs().Count();
  const Byte* calcSource = nullptr;  // the buffer the private (calculated) fields are read from
  Byte* k = KeyBuf;
  for (Integer i = 0; i < FIndexDesc.FFieldCount; ++i) {
    const Word entry = FIndexDesc.FFieldMap[static_cast<size_t>(i)];
    const TnFieldDef* d = MapDef(entry);
    // A calculated field of a table whose cursor has gone cannot be computed.
    if (!d) DatabaseErrorFmt(u"Index '%s' keys calculated fields of a closed table", {FName});
    const Byte* src = Buffer;
    if (entry > shared && Cursor != FCursor) {
      if (!calcSource) calcSource = FCursor->CalcKeySource(Buffer);
      src = calcSource;
    }
    const Byte* slot = src + d->GetOffset();
    const bool desc = FIndexDesc.FDescFieldMap[static_cast<size_t>(i)] != 0;
    Byte flag = slot[0] ? 1 : 0;
    if (expression) flag ^= 1;
    if (desc) flag ^= 1;
    k[0] = flag;
    const Integer size = d->GetDataSize();
    if (slot[0]) EncodeValue(d, slot + 1, k + 1, options);
    else std::memset(k + 1, 0, static_cast<size_t>(size));
    if (desc)
      for (Integer j = 1; j <= size; ++j) k[j] = static_cast<Byte>(~k[j]);
    k += size + 1;
  }
}

String TnMemIndexDef::KeyText(const Byte* KeyBuf) const {
  const bool expression = FIndexDesc.FOptions.Contains(ixExpression);
  String text;
  const Byte* k = KeyBuf;
  for (Integer i = 0; i < FIndexDesc.FFieldCount; ++i) {
    const TnFieldDef* d = MapDef(FIndexDesc.FFieldMap[static_cast<size_t>(i)]);
    const Integer size = d ? d->GetDataSize() : 0;
    const bool desc = FIndexDesc.FDescFieldMap[static_cast<size_t>(i)] != 0;
    std::vector<Byte> v(k + 1, k + 1 + size);
    if (desc)
      for (Byte& b : v) b = static_cast<Byte>(~b);
    Byte flag = k[0];
    if (desc) flag ^= 1;
    if (expression) flag ^= 1;
    if (i > 0) text += u' ';
    if (!d || flag == 0) {
      text += u"(null)";
    } else {
      switch (d->GetDataType()) {
        case ftString: {
          Integer n = std::min<Integer>(d->GetSize(), size);
          while (n > 0 && v[static_cast<size_t>(n - 1)] <= ' ') --n;
          text += AnsiToString(AnsiStringView(reinterpret_cast<const char*>(v.data()), static_cast<size_t>(n)));
          break;
        }
        case ftWideString: {
          // Shown as text too: a duplicate on a wide-text index must report, not assert.
          String w;
          for (Integer j = 0; j + 1 < size; j += 2) {
            const WideChar c = static_cast<WideChar>((v[static_cast<size_t>(j)] << 8) | v[static_cast<size_t>(j + 1)]);
            if (c == 0) break;
            w += c;
          }
          while (!w.empty() && w.back() <= u' ') w.pop_back();
          text += w;
          break;
        }
        case ftSmallint: text += IntToStr(KeyToSmallInt(v.data())); break;
        case ftInteger:
        case ftAutoInc: text += IntToStr(KeyToInteger(v.data())); break;
        case ftWord: text += IntToStr(KeyToWord(v.data())); break;
        case ftLargeint: text += IntToStr(static_cast<long long>(KeyToInt64(v.data()))); break;
        case ftShortint: text += IntToStr(KeyToShortInt(v.data())); break;
        case ftDate:
        case ftTime: text += IntToStr(KeyToLongWord(v.data())); break;
        case ftBoolean: text += v[0] ? u"Y" : u"N"; break;
        case ftFloat:
        case ftCurrency:
        case ftDateTime:
        case ftVariant: break;
        default: Assert(false, u"Memory table key of an unsupported field type");
      }
    }
    k += size + 1;
  }
  return text;
}

String TnMemIndexDef::Describe(const Byte* KeyBuf) const { return FName + u" (" + KeyText(KeyBuf) + u")"; }

}  // namespace ledgora
