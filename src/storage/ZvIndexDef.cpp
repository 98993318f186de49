#include "ZvIndexDef.h"

#include <algorithm>
#include <cstring>

#include "DateTime.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uChecksum.h"
#include "uDateUtils.h"
#include "uDomains.h"
#include "uMathUtils.h"
#include "uStrMemUtils_Keys.h"
#include "ZvFileFormat.h"
#include "ZvIndexKeys.h"
#include "ZvServices.h"

namespace ledgora {

namespace {

constexpr Integer kTimeDatePart = 693594;

// Auto-increment and row numbers sort like record numbers: 0x80000000 - v above 0x80000000.
Cardinal MapRecNo(Integer V) {
  const Cardinal u = static_cast<Cardinal>(V);
  return u > 0x80000000u ? 0x80000000u - u : u;
}

double GetDouble(const Byte* P) {
  double d;
  std::memcpy(&d, P, 8);
  return d;
}

String TrimTrailingControls(String S) {
  while (!S.empty() && S.back() <= u' ') S.pop_back();
  return S;
}

// The text of the 8-bit or 16-bit key image of a text field.
String TextOfImage(const TzvFieldDef* Def, const Byte* Image) {
  if (Def->FDataType == zvString || Def->FDataType == zvCString)
    return TrimTrailingControls(AnsiToString(AnsiString(reinterpret_cast<const char*>(Image), Def->FSize)));
  String s(Def->FSize, u'\0');
  for (Integer i = 0; i < Def->FSize; ++i)
    s[i] = static_cast<WideChar>((Image[2 * i] << 8) | Image[2 * i + 1]);  // stored big-endian
  return TrimTrailingControls(s);
}

}  // namespace

// ---- TzvIndexDefs ----------------------------------------------------------------------------

TzvIndexDef* TzvIndexDefs::GetItem(Integer Index) const { return static_cast<TzvIndexDef*>(FItems.at(Index)); }

void TzvIndexDefs::Append(TzvIndexDef* Def) {
  Def->FIndexNo = GetCount();
  Def->FOffset = FKeyBufSize;
  Add(Def);
  FKeyBufSize += Def->FIndexDesc.FKeySize + 1;
}

void TzvIndexDefs::Remove(TzvIndexDef* Def) {
  const auto it = std::find(FItems.begin(), FItems.end(), Def);
  if (it == FItems.end()) return;
  const Integer width = Def->FIndexDesc.FKeySize + 1;
  for (auto later = it + 1; later != FItems.end(); ++later) {
    auto* d = static_cast<TzvIndexDef*>(*later);
    d->FOffset -= width;
    --d->FIndexNo;
  }
  FItems.erase(it);
  FKeyBufSize -= width;
}

// ---- TzvIndexDef -----------------------------------------------------------------------------

TzvIndexDef::TzvIndexDef(TzvIndexDefs* IndexDefs, IzvIndexCursor* Cursor, const String& Name, const String& Fields,
                         const String& DescFields, TIndexOptions Options, TnIndexOptions ExOptions,
                         TzvIndexOptions ZvOptions)
    : TzvIndexSchemaDef(nullptr, Name, Fields, Options, ExOptions, ZvOptions), FCursor(Cursor) {
  FIndexDefs = IndexDefs;  // for resolving the names; joined below
  UpdateIndexDesc(Cursor ? Cursor->PrivateFieldDefs() : nullptr);
  FIndexDefs = nullptr;

  const std::vector<String> keyNames = SplitNames(Fields);
  const std::vector<String> descNames = SplitNames(DescFields);
  bool all = !descNames.empty() && descNames.size() == keyNames.size();
  for (size_t i = 0; all && i < keyNames.size(); ++i) all = SameText(keyNames[i], descNames[i]);
  if (all) {
    // Every field descending: keys are built ascending and comparisons negated.
    FIndexDesc.FOptions.Include(ixDescending);
    FDescFields.clear();
  } else if (!descNames.empty()) {
    FDescFields = DescFields;
    for (size_t i = 0; i < keyNames.size(); ++i)
      for (const String& d : descNames)
        if (SameText(keyNames[i], d)) FIndexDesc.FDescFieldMap[i] = true;
  }
  if (IsCustom())
    if (IzvCompanyDatabase* db = CurrentCompanyDatabase())
      if (db->CompanyNo() >= 0 && !db->Available(u"TD")) FZvOptions.Include(zixHidden);
  if (IndexDefs) IndexDefs->Append(this);
}

TzvIndexDef::~TzvIndexDef() {
  if (FIndexDefs) {
    Defs()->Remove(this);
    FIndexDefs = nullptr;
  }
}

const TzvFieldDef* TzvIndexDef::GetFieldDef(Integer Index) const {
  const Word no = FIndexDesc.FFieldMap.at(Index);
  const TzvFieldDefs* table = FIndexDefs ? Defs()->FieldDefs() : nullptr;
  const Integer count = table ? table->Count() : 0;
  if (no >= 1 && no <= count) return table->GetItem(no - 1);
  const TzvFieldDefs* priv = FCursor ? FCursor->PrivateFieldDefs() : nullptr;
  if (!priv || no - count > priv->Count()) throw EAssertionFailed();
  return priv->GetItem(no - count - 1);
}

bool TzvIndexDef::MakeKey(const Byte* Buffer, Byte* KeyBuf, IzvIndexCursor* Cursor) {
  bool allNull = true;
  const bool ci = FIndexDesc.FOptions.Contains(ixCaseInsensitive);
  const bool nullsLast = FIndexDesc.FOptions.Contains(ixExpression);
  const Integer tableCount = FIndexDefs ? Defs()->FieldDefs()->Count() : 0;
  const Integer level = DataLevel();
  const Byte* privateRecord = nullptr;
  Byte* k = KeyBuf;
  for (Integer i = 0; i < FIndexDesc.FFieldCount; ++i) {
    const TzvFieldDef* d = GetFieldDef(i);
    const Byte* record = Buffer;
    if (FIndexDesc.FFieldMap[i] > tableCount && Cursor != FCursor && FCursor) {
      if (!privateRecord) {
        // Private fields of another cursor: its copy of the record, with its calculations.
        Byte* copy = FCursor->RecordBuffer();
        std::memmove(copy, Buffer, FCursor->RecordSize());
        if (FCursor->HasCalcFields() && !FCursor->CalculatingFields()) FCursor->CalculateFields(copy);
        privateRecord = copy;
      }
      record = privateRecord;
    }
    const Byte* v = record + d->FOffset;
    const size_t width = d->FDataSize;
    if (d->IsNull(record)) {
      std::memset(k, nullsLast ? 0xFF : (d->FDataType == zvString ? 0x20 : 0x00), width);
    } else {
      allNull = false;
      switch (d->FDataType) {
        case zvString: case zvCString: {
          const char fill = d->FDataType == zvString ? ' ' : '\0';
          // the value up to its first zero byte, at most FSize bytes
          std::vector<char> src(d->FSize + 1, 0);
          std::memcpy(src.data(), v, d->FSize);
          if (ci)
            StrPadCopyUpperA(reinterpret_cast<char*>(k), src.data(), d->FSize, fill);
          else
            StrPadCopyA(reinterpret_cast<char*>(k), src.data(), d->FSize, fill);
          break;
        }
        case zvUString: case zvCUString: {
          const WideChar fill = d->FDataType == zvUString ? u' ' : u'\0';
          std::vector<WideChar> src(d->FSize + 1, 0), dst(d->FSize + 1, 0);
          std::memcpy(src.data(), v, 2 * d->FSize);
          if (ci)
            StrPadCopyUpperW(dst.data(), src.data(), d->FSize, fill);
          else
            StrPadCopyW(dst.data(), src.data(), d->FSize, fill);
          SwapKeyChars(dst.data(), d->FSize);
          std::memcpy(k, dst.data(), 2 * d->FSize);
          break;
        }
        case zvByte: k[0] = v[0]; break;
        case zvTiny: ShortIntToKey(static_cast<ShortInt>(v[0]), k); break;
        case zvBool: k[0] = v[0] != 0 ? 1 : 0; break;
        case zvCBool: PutU16(k, GetU16(v) != 0 ? 1 : 0); break;
        case zvDosDate: case zvWord: WordToKey(GetU16(v), k); break;
        case zvInt: SmallIntToKey(static_cast<SmallInt>(GetU16(v)), k); break;
        case zvLong:
          if (level >= 11)
            IntegerToKey(GetI32(v), k);
          else
            LongWordToKey(static_cast<Cardinal>(GetI32(v)), k);
          break;
        case zvDate: case zvTime: LongWordToKey(static_cast<Cardinal>(GetI32(v)), k); break;
        case zvAutoInc: case zvRowID: LongWordToKey(MapRecNo(GetI32(v)), k); break;
        case zvHuge: {
          Int64 h;
          std::memcpy(&h, v, 8);
          if (level >= 11)
            Int64ToKey(h, k);
          else
            UInt64ToKey(static_cast<UInt64>(h), k);
          break;
        }
        case zvReal: DoubleToKey(RoundToDecimals(GetDouble(v), 8), k); break;
        case zvDateTime: case zvTimestamp: DoubleToKey(GetDouble(v), k); break;
        case zvVariant: {
          // tag big-endian, two zero bytes, then the value's order-preserving image
          std::memset(k, 0, width);
          const Word tag = GetU16(v);
          WordToKey(tag, k);
          Byte* img = k + 4;
          const size_t room = width - 4;
          const Byte* val = v + 4;
          switch (tag) {
            case varSmallint: if (room >= 2) SmallIntToKey(static_cast<SmallInt>(GetU16(val)), img); break;
            case varInteger: if (room >= 4) IntegerToKey(GetI32(val), img); break;
            case varShortInt: if (room >= 1) ShortIntToKey(static_cast<ShortInt>(val[0]), img); break;
            case varByte: if (room >= 1) img[0] = val[0]; break;
            case varWord: case varBoolean: if (room >= 2) WordToKey(GetU16(val), img); break;
            case varLongWord: if (room >= 4) LongWordToKey(static_cast<Cardinal>(GetI32(val)), img); break;
            case varInt64: case varCurrency: {
              Int64 h;
              std::memcpy(&h, val, 8);
              if (room >= 8) Int64ToKey(h, img);
              break;
            }
            case varUInt64: {
              UInt64 h;
              std::memcpy(&h, val, 8);
              if (room >= 8) UInt64ToKey(h, img);
              break;
            }
            case varDouble: case varDate: if (room >= 8) DoubleToKey(GetDouble(val), img); break;
            case varSingle: {
              float f;
              std::memcpy(&f, val, 4);
              if (room >= 8) DoubleToKey(f, img);
              break;
            }
            case varString: case varUString: {
              const size_t n = std::min<size_t>(GetU16(v + 2), room);
              std::memcpy(img, val, n);
              if (ci)
                for (size_t j = 0; j < n; ++j)
                  if (img[j] >= 'a' && img[j] <= 'z') img[j] = static_cast<Byte>(img[j] - 32);
              break;
            }
            default:
              throw EDatabaseError(u"Unknown variant type " + IntToStr(tag));
          }
          break;
        }
        default:  // zvBytes, zvVarBytes have no key image
          throw EAssertionFailed();
      }
    }
    if (i < static_cast<Integer>(FIndexDesc.FDescFieldMap.size()) && FIndexDesc.FDescFieldMap[i]) XorBytes(k, width, 0xFF);
    k += width;
  }
  return allNull;
}

int TzvIndexDef::CompareKey(const Byte* Key1, const Byte* Key2, Integer RecNo1, Integer RecNo2) const {
  int r = CompareBytes(Key1, Key2, FIndexDesc.FKeySize);
  if (r == 0 && RecNo1 != kzvAnyRecNo) {
    const Cardinal a = MapRecNo(RecNo1), b = MapRecNo(RecNo2);
    r = a < b ? -1 : (a > b ? 1 : 0);
  }
  return AllDescending() ? -r : r;
}

String TzvIndexDef::FieldText(const TzvFieldDef* D, const Byte* Image) const {
  const Integer level = DataLevel();
  switch (D->FDataType) {
    case zvString: case zvCString: case zvUString: case zvCUString: return TextOfImage(D, Image);
    case zvDosDate: case zvWord: return IntToStr(KeyToWord(Image));
    case zvByte: return IntToStr(Image[0]);
    case zvInt: return IntToStr(KeyToSmallInt(Image));
    case zvTiny: return IntToStr(KeyToShortInt(Image));
    case zvAutoInc: case zvRowID: return IntToStr(static_cast<Integer>(MapRecNo(static_cast<Integer>(KeyToLongWord(Image)))));
    case zvLong: return level >= 11 ? IntToStr(KeyToInteger(Image)) : IntToStr(static_cast<Int64>(KeyToLongWord(Image)));
    case zvHuge: return IntToStr(level >= 11 ? KeyToInt64(Image) : static_cast<Int64>(KeyToUInt64(Image)));
    case zvReal: return FloatToStrF(KeyToDouble(Image), ffFixed, 15, GetDomainDecimals(D->FDomain));
    case zvBool: return Image[0] != 0 ? u"Y" : u"N";
    case zvCBool: return GetU16(Image) != 0 ? u"Y" : u"N";
    case zvDate: return DateToStr(DayNumberToDate(static_cast<Integer>(KeyToLongWord(Image))));
    case zvTime:
      return TimeToStr(StampToDateTime(TTimeStamp{static_cast<Integer>(KeyToLongWord(Image)), kTimeDatePart}));
    case zvDateTime: return DateTimeToStr(MSecsToDateTime(KeyToDouble(Image)));
    case zvTimestamp: return DateTimeToStr(UTCToLocalDateTime(MSecsToDateTime(KeyToDouble(Image))));
    default: throw EAssertionFailed();
  }
}

AnsiString TzvIndexDef::KeyText(const Byte* Key) const {
  String text;
  const Byte* k = Key;
  for (Integer i = 0; i < FIndexDesc.FFieldCount; ++i) {
    const TzvFieldDef* d = GetFieldDef(i);
    std::vector<Byte> image(k, k + d->FDataSize);
    if (i < static_cast<Integer>(FIndexDesc.FDescFieldMap.size()) && FIndexDesc.FDescFieldMap[i])
      XorBytes(image.data(), image.size(), 0xFF);  // a copy: the key itself is left as it was
    if (i > 0) text.push_back(u' ');
    text += FieldText(d, image.data());
    k += d->FDataSize;
  }
  return StringToAnsi(text);
}

Variant TzvIndexDef::KeyValue(Integer Index, const Byte* Key) const {
  const Byte* k = Key;
  for (Integer i = 0; i < Index; ++i) k += GetFieldDef(i)->FDataSize;
  const TzvFieldDef* d = GetFieldDef(Index);
  const Integer level = DataLevel();
  switch (d->FDataType) {
    case zvString: case zvCString: case zvUString: case zvCUString: return Variant(TextOfImage(d, k));
    case zvDosDate: case zvWord: return Variant(KeyToWord(k));
    case zvByte: return Variant(k[0]);
    case zvInt: return Variant(KeyToSmallInt(k));
    case zvTiny: return Variant(KeyToShortInt(k));
    case zvLong:
      return Variant(level >= 11 ? KeyToInteger(k) : static_cast<Integer>(KeyToLongWord(k)));
    case zvAutoInc: case zvRowID: return Variant(static_cast<Integer>(MapRecNo(static_cast<Integer>(KeyToLongWord(k)))));
    case zvHuge: return Variant(static_cast<long long>(level >= 11 ? KeyToInt64(k) : static_cast<Int64>(KeyToUInt64(k))));
    case zvReal: return Variant(KeyToDouble(k));
    case zvBool: return Variant(k[0] != 0);
    case zvCBool: return Variant(GetU16(k) != 0);
    case zvDate: return Variant::FromDate(DayNumberToDate(static_cast<Integer>(KeyToLongWord(k))));
    case zvTime:
      return Variant::FromDate(StampToDateTime(TTimeStamp{static_cast<Integer>(KeyToLongWord(k)), kTimeDatePart}));
    case zvDateTime: return Variant::FromDate(MSecsToDateTime(KeyToDouble(k)));
    case zvTimestamp: return Variant::FromDate(UTCToLocalDateTime(MSecsToDateTime(KeyToDouble(k))));
    default: throw EAssertionFailed();
  }
}

bool TzvIndexDef::PriorKeyRange(TKeyString&, Integer&, const TzvRange&) { throw EAbstractError(); }
bool TzvIndexDef::NextKeyRange(TKeyString&, Integer&, const TzvRange&) { throw EAbstractError(); }
bool TzvIndexDef::FindPriorRange(TKeyString&, Integer&, bool, const TzvRange&) { throw EAbstractError(); }
bool TzvIndexDef::FindNextRange(TKeyString&, Integer&, bool, const TzvRange&) { throw EAbstractError(); }

bool TzvIndexDef::NextKeyRangeBits(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<bool>& Bits) {
  if (!NextKeyRange(Key, RecNo, Range)) return false;
  if (RecNo >= 0) {
    if (static_cast<size_t>(RecNo) >= Bits.size()) Bits.resize(static_cast<size_t>(RecNo) + 1, false);
    Bits[RecNo] = true;
  }
  return true;
}

bool TzvIndexDef::NextKeyRangeList(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<Integer>& List) {
  if (!NextKeyRange(Key, RecNo, Range)) return false;
  List.push_back(RecNo);
  return true;
}

String TzvIndexDef::Describe(const Byte* KeyBuf) const {
  return FName + u" (" + AnsiToString(KeyTextOfBuf(KeyBuf)) + u")";
}

// ---- TKeyOps ------------------------------------------------------------------------------------

TKeyOps::~TKeyOps() {
  try {
    Rollback();
  } catch (...) {
    // a destructor must not throw; what could not be undone stays as it is
  }
}

void TKeyOps::Add(bool Adding, const Byte* KeyBuf, Integer RecNo, const std::vector<bool>& Changed) {
  TKeyOp op;
  op.FAdding = Adding;
  op.FKeyBuf.assign(KeyBuf, KeyBuf + FIndexDefs->FKeyBufSize);
  op.FRecNo = RecNo;
  op.FChanged = Changed;
  FItems.push_back(std::move(op));
}

TzvIndexDef* TKeyOps::Commit() {
  for (TKeyOp& op : FItems) {
    if (op.FDone) continue;
    TzvIndexDef* failed = op.FAdding ? AddKeys(*FIndexDefs, op.FKeyBuf.data(), op.FRecNo, op.FChanged)
                                     : DeleteKeys(*FIndexDefs, op.FKeyBuf.data(), op.FRecNo, op.FChanged);
    if (failed) return failed;
    op.FDone = true;
  }
  return nullptr;
}

TzvIndexDef* TKeyOps::Rollback() {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    if (!it->FDone) continue;
    TzvIndexDef* failed = it->FAdding ? DeleteKeys(*FIndexDefs, it->FKeyBuf.data(), it->FRecNo, it->FChanged)
                                      : AddKeys(*FIndexDefs, it->FKeyBuf.data(), it->FRecNo, it->FChanged);
    if (failed) return failed;
    it->FDone = false;
  }
  return nullptr;
}

}  // namespace ledgora
