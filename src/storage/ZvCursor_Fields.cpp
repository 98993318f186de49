// TzvCursor: field values in the dataset's value format, and the index description.
#include <cstring>
#include <vector>

#include "DateTime.h"
#include "Variant.h"
#include "ZvCursor.h"
#include "ZvField.h"
#include "uDateUtils.h"
#include "uException.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

template <typename T>
T Load(const Byte* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

template <typename T>
void Store(Byte* P, T V) {
  std::memcpy(P, &V, sizeof V);
}

}  // namespace

bool TzvCursor::GetField(const Byte* RecBuf, Integer FieldNo, void* Buffer) const {
  const TzvFieldDef* def = FShared->FFieldDefs->GetItem(FieldNo - 1);
  if (Buffer == nullptr) return !def->IsNull(RecBuf);
  const Byte* src = RecBuf + def->FOffset;
  Byte* dst = static_cast<Byte*>(Buffer);
  const bool fixed = def->FAttributes.Contains(faFixed);
  switch (def->FDataType) {
    case zvString: {
      auto* d = reinterpret_cast<char*>(dst);
      const auto* s = reinterpret_cast<const char*>(src);
      if (fixed)
        StrCopySkipBlanksA(d, s, static_cast<size_t>(def->FDataSize));
      else
        StrCopyTrimBlanksA(d, s, static_cast<size_t>(def->FDataSize));
      return d[0] != 0;
    }
    case zvUString: {
      auto* d = reinterpret_cast<WideChar*>(dst);
      std::vector<WideChar> s(static_cast<size_t>(def->FDataSize) / 2);
      std::memcpy(s.data(), src, s.size() * 2);
      if (fixed)
        StrCopySkipBlanksW(d, s.data(), s.size());
      else
        StrCopyTrimBlanksW(d, s.data(), s.size());
      return d[0] != 0;
    }
    case zvDosDate: {
      const Integer n = PackedDateToDayNumber(Load<Word>(src));
      Store(dst, n);
      return n != 0;
    }
    case zvByte:
      Store<SmallInt>(dst, src[0]);
      return true;
    case zvWord:
    case zvInt:
      std::memcpy(dst, src, 2);
      return true;
    case zvLong:
    case zvAutoInc:
    case zvRowID:
      std::memcpy(dst, src, 4);
      return true;
    case zvDate: {
      const Integer v = Load<Integer>(src);
      Store(dst, v);
      return v != 0;
    }
    case zvTime: {
      const Integer v = Load<Integer>(src);
      Store(dst, v);
      return v != kzvAnyRecNo;
    }
    case zvDateTime: {
      std::memcpy(dst, src, 8);
      for (Integer i = 0; i < 8; ++i)
        if (src[i] != 0) return true;
      return false;
    }
    case zvTimestamp: {
      const Int64 v = UTCMSecsToLocalMSecs(Load<Int64>(src));
      Store(dst, v);
      return v != 0;
    }
    case zvVariant:
      *static_cast<Variant*>(Buffer) = ReadStoredVariant(src, def->FDataSize);
      return true;
    case zvTiny:
      dst[0] = src[0];
      return true;
    case zvBool:
      Store<SmallInt>(dst, src[0] != 0 ? -1 : 0);
      return true;
    case zvCBool:
      Store<SmallInt>(dst, Load<SmallInt>(src) != 0 ? -1 : 0);
      return true;
    default:
      std::memcpy(dst, src, static_cast<size_t>(def->FDataSize));
      return true;
  }
}

void TzvCursor::SetField(Byte* RecBuf, Integer FieldNo, const void* Buffer) const {
  const TzvFieldDef* def = FShared->FFieldDefs->GetItem(FieldNo - 1);
  if (Buffer == nullptr) {
    def->Clear(RecBuf);
    return;
  }
  Byte* dst = RecBuf + def->FOffset;
  const Byte* src = static_cast<const Byte*>(Buffer);
  const bool fixed = def->FAttributes.Contains(faFixed);
  const bool upper = def->FAttributes.Contains(faLink) && !FSuppressUpper;
  switch (def->FDataType) {
    case zvString: {
      auto* d = reinterpret_cast<char*>(dst);
      const auto* s = reinterpret_cast<const char*>(src);
      const auto n = static_cast<size_t>(def->FDataSize);
      if (fixed)
        StrRightAlignA(d, s, n, ' ');
      else if (upper)
        StrPadCopyUpperA(d, s, n, ' ');
      else
        StrPadCopyA(d, s, n, ' ');
      return;
    }
    case zvUString: {
      std::vector<WideChar> d(static_cast<size_t>(def->FDataSize) / 2);
      const auto* s = reinterpret_cast<const WideChar*>(src);
      if (fixed)
        StrRightAlignW(d.data(), s, d.size(), u' ');
      else if (upper)
        StrPadCopyUpperW(d.data(), s, d.size(), u' ');
      else
        StrPadCopyW(d.data(), s, d.size(), u' ');
      std::memcpy(dst, d.data(), d.size() * 2);
      return;
    }
    case zvDosDate: {
      const Integer day = Load<Integer>(src);
      const Integer packed = DayNumberToPackedDate(day);
      if (packed < 0) throw NoLogException(u"'%s' is not a valid date", {DateToStr(DayNumberToDate(day))});
      Store<Word>(dst, static_cast<Word>(packed));
      return;
    }
    case zvByte:
    case zvTiny:
      dst[0] = src[0];
      return;
    case zvWord:
    case zvInt:
      std::memcpy(dst, src, 2);
      return;
    case zvLong:
    case zvDate:
    case zvTime:
    case zvAutoInc:
    case zvRowID:
      std::memcpy(dst, src, 4);
      return;
    case zvBool:
      dst[0] = Load<SmallInt>(src) != 0 ? 1 : 0;
      return;
    case zvCBool:
      Store<SmallInt>(dst, Load<SmallInt>(src) != 0 ? -1 : 0);
      return;
    case zvTimestamp:
      Store(dst, LocalMSecsToUTCMSecs(Load<Int64>(src)));
      return;
    case zvVariant:
      WriteStoredVariant(*static_cast<const Variant*>(Buffer), dst, def->FDataSize);
      return;
    default:
      std::memcpy(dst, src, static_cast<size_t>(def->FDataSize));
      return;
  }
}

void TzvCursor::GetIndexDesc(TnIndexDesc& Desc) const {
  if (FActiveIndex == nullptr || FActiveIndex->FIndexDesc.FExOptions.Contains(nixPrivate))
    Desc = TnIndexDesc();
  else
    Desc = FActiveIndex->FIndexDesc;
}

}  // namespace ledgora
