// TzvCursor: the part of the table a cursor shows and how a place in it is kept.
//
// Holds the key prefix and range, the record-number bounds, the exclude and include bit
// filters, list collection (zvList) and link chains (zvLink), bookmarks and the saving and
// copying of traversal state, plus the list and record-order steps that TraverseRecord
// (ZvCursor.cpp) hands over. The reads that apply the filters and extend a link chain are
// GetRecord's, also in ZvCursor.cpp.
//
// List collection states: off (FListEOF, empty list) -> collecting (StartList: list index,
// collecting position and range fixed, watermark 0) -> complete (FListEOF once the index has
// no more entries). Each fetch raises the watermark (FListPosn.Index) by one chunk and keeps
// the list more than one chunk ahead of it, so a reader fetches only when its place reaches
// the watermark. Collection walks the index's stored entries only: keys an open transaction
// added or deleted are not merged.
#include <algorithm>
#include <cstring>

#include "DBTypes.h"
#include "Exception.h"
#include "Strings.h"
#include "ZvCursor.h"
#include "ZvField.h"
#include "uSpinner.h"
#include "uStrMemUtils.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

TKeyString ToKey(const AnsiString& Text) { return TKeyString(Text.data(), Text.size()); }

}  // namespace

TzvCursor::TzvBusySection::TzvBusySection() { SpinBegin(0); }

TzvCursor::TzvBusySection::~TzvBusySection() {
  try {
    SpinEnd(0);
  } catch (...) {
  }
}

void TzvCursor::TzvBusySection::Check() { SpinCheck(); }

// ---- prefix and range ---------------------------------------------------------------------------

void TzvCursor::SetPrefix(const String& Value) {
  TKeyString prefix = ToKey(StringToAnsi(Value));
  if (FActiveIndex && !prefix.empty() && FActiveIndex->FIndexDesc.FFieldCount > 0) {
    const TzvFieldType t = FActiveIndex->GetFieldDef(0)->FDataType;
    if (t == zvBool || t == zvCBool) prefix = TKeyString(1, Value[0] == u'Y' || Value[0] == u'T' ? '\x01' : '\0');
  }
  if (prefix == FPrefixKey) return;
  FPrefixKey = prefix;
  ResetRange();
  MoveToBOF();
}

TKeyString TzvCursor::PaddedPrefix() const {
  if (FActiveIndex == nullptr || FPrefixKey.empty() || FActiveIndex->FIndexDesc.FFieldCount <= 0) return TKeyString();
  const Integer size = FActiveIndex->GetFieldDef(0)->FDataSize;
  return ToKey(StrPadRightAnsi(AnsiStringView(FPrefixKey.data(), FPrefixKey.size()), size, ' '));
}

void TzvCursor::ResetRange() {
  const TKeyString p = PaddedPrefix();
  FRange.StartKey = p;
  FRange.EndKey = p;
  FStartRecNo = 1;
  FEndRecNo = 2147483647;
}

void TzvCursor::SetRange(const TKeyString& StartKey, Integer StartCount, bool StartExcl, const TKeyString& EndKey,
                         Integer EndCount, bool EndExcl) {
  const TKeyString p = PaddedPrefix();
  // The prefix replaces the leading bytes of the given key, which is cut after its first Count
  // fields (Count <= 0: the whole key).
  auto build = [&](const TKeyString& Key, Integer Count) {
    const size_t len =
        static_cast<size_t>(FActiveIndex == nullptr ? 0 : (Count <= 0 ? FKeySize : KeyLength(Count, 0)));
    TKeyString k = p;
    if (len > p.size() && Key.size() > p.size()) k += Key.substr(p.size(), len - p.size());
    return k;
  };
  FRange.StartKey = build(StartKey, StartCount);
  // An exclusive start begins after every key that starts with it, an exclusive end ends before
  // every such key: the successor and predecessor prefixes of the same length.
  if (StartExcl) FRange.StartKey = IncKeyString(FRange.StartKey);
  FRange.EndKey = build(EndKey, EndCount);
  if (EndExcl) FRange.EndKey = DecKeyString(FRange.EndKey);
}

// ---- bit filters --------------------------------------------------------------------------------

void TzvCursor::ApplyExclude() {
  if (!FExcludeBits) FExcludeBits = std::make_unique<TnBits>();
  FExcludeBits->ClearBits();
  FExcludeBits->SetSize(FShared->FDataHead.LastRec + 1);
}

void TzvCursor::AssignExclude(const TnBits& Bits) {
  if (!FExcludeBits) FExcludeBits = std::make_unique<TnBits>();
  FExcludeBits->Assign(Bits);
}

void TzvCursor::AssignInclude(const TnBits& Bits) {
  if (!FIncludeBits) FIncludeBits = std::make_unique<TnBits>();
  FIncludeBits->Assign(Bits);
}

bool TzvCursor::FilteredOut(Integer RecNo) const {
  return (FExcludeBits && FExcludeBits->IsBitSet(RecNo)) || (FIncludeBits && !FIncludeBits->IsBitSet(RecNo));
}

void TzvCursor::CollectBits(TnBits& Bits) {
  Assert(FActiveIndex != nullptr);
  Bits.SetSize(FShared->FDataHead.LastRec + 1);
  MoveToBOF();
  {
    TzvBusySection busy;
    while (FActiveIndex->NextKeyRange(FPosition.Key, FPosition.RecNo, FRange)) {
      // stored entries only: a temporary number of a transaction never reaches the disk index
      if (FPosition.RecNo > 0) Bits.SetBit(FPosition.RecNo);
      TzvBusySection::Check();
    }
  }
  SetEOFPosition();
}

void TzvCursor::RangeRecordEvent(TzvDataEvent Event, Integer RecNo) {
  if (FExcludeBits && RecNo > 0 && FExcludeBits->IsBitSet(RecNo)) FExcludeBits->ClearBit(RecNo);
  if (Event != zvRecordDeleted || (FTraverse != zvList && FTraverse != zvLink)) return;
  const auto it = std::find(FRecNoList.begin(), FRecNoList.end(), RecNo);
  if (it == FRecNoList.end()) return;
  const Integer place = static_cast<Integer>(it - FRecNoList.begin()) + 1;
  FRecNoList.erase(it);
  // the entries behind the gone one move down a place: the position and the watermark follow
  // them so that stepping neither skips nor repeats an entry
  if (place < FPosition.Index) --FPosition.Index;
  if (place <= FListPosn.Index && FListPosn.Index > 0) --FListPosn.Index;
}

// ---- list collection ----------------------------------------------------------------------------

void TzvCursor::StartList() {
  Assert(FActiveIndex != nullptr);
  MoveToBOF();
  FListIndex = FActiveIndex;
  FListPosn = FPosition;
  FListRange = FRange;
  FListEOF = false;
  FListChunk = std::max({FActiveIndex->NodeOrder(), FShared->FCacheRecs, 1});
  FListPosn.Index = 0;
  FRecNoList.clear();
}

bool TzvCursor::FetchList() {
  if (FListEOF) return false;
  FListPosn.Index += FListChunk;
  while (!FListEOF && static_cast<Integer>(FRecNoList.size()) <= FListPosn.Index + FListChunk) {
    if (!FListIndex->NextKeyRangeList(FListPosn.Key, FListPosn.RecNo, FListRange, FRecNoList)) FListEOF = true;
  }
  return !FListEOF;
}

void TzvCursor::SetRangeList() {
  StartList();
  FetchList();
}

void TzvCursor::CollectList() {
  StartList();
  TzvBusySection busy;
  while (FetchList()) TzvBusySection::Check();
}

// ---- link chains --------------------------------------------------------------------------------

void TzvCursor::SetLinkFirst(Integer RecNo) {
  FRecNoList.clear();
  if (RecNo != 0) FRecNoList.push_back(RecNo);
  FTraverse = zvLink;
}

void TzvCursor::SetLinkNext(const String& Name) {
  if (Name.empty()) {
    FLinkNext = 0;
    return;
  }
  const TzvFieldDefs* defs = FShared->FFieldDefs.get();
  const Integer i = defs ? defs->IndexOf(Name) : -1;
  if (i < 0) throw EDatabaseError(u"Field '%s' not found", {Name});
  if (defs->GetItem(i)->FDataType != zvLong) throw EDatabaseError(u"Field '%s' is of an unsupported type", {Name});
  FLinkNext = i + 1;
}

void TzvCursor::ExtendLink(const Byte* Buffer) {
  if (FLinkNext <= 0 || FPosition.Index != static_cast<Integer>(FRecNoList.size())) return;
  const TzvFieldDefs* defs = FShared->FFieldDefs.get();
  if (defs == nullptr || FLinkNext > defs->Count()) return;
  TzvField f;
  f.Using(const_cast<Byte*>(Buffer)).Using(defs->GetItem(FLinkNext - 1));
  const Integer next = f.IsNull() ? 0 : f.GetAsInteger();
  // a chain that links back to one of its records ends there instead of looping
  if (next != 0 && std::find(FRecNoList.begin(), FRecNoList.end(), next) == FRecNoList.end())
    FRecNoList.push_back(next);
}

// ---- stepping -----------------------------------------------------------------------------------

void TzvCursor::SetEOFPosition() {
  CacheFlush();
  FFirstBOF = false;
  FPosition.Index = FTraverse == zvList || FTraverse == zvLink ? static_cast<Integer>(FRecNoList.size()) + 1 : 0;
  if (FActiveIndex) {
    const bool a = FActiveIndex->AllDescending();
    // an all-descending index ends at the lower byte bound of the range
    FPosition.RecNo = a ? 0 : kzvLastRecNo;
    FPosition.Key = a ? PadKey(FRange.StartKey, '\0') : PadKey(FRange.EndKey, '\xFF');
  } else {
    FPosition.Key.clear();
    FShared->ReadHead(false, false);
    FPosition.RecNo = FShared->FDataHead.LastRec + 1;
    // the end bound of 2147483647 has no place after it
    if (FTraverse == zvRecNo && FEndRecNo < 2147483647) FPosition.RecNo = std::min(FPosition.RecNo, FEndRecNo + 1);
  }
}

// Pre-reads, in list traversal, the records of the entries that follow the current one in
// the travel direction: the span [lo, hi] starts at the current record and takes each next
// entry while the span stays within the cache and within half a budget that starts at 6 and
// grows by 3 for each entry taken, so that a sparse list reads no waste. Only an
// optimisation: the reads that follow find the records in the cache.
void TzvCursor::SpanListCache(Integer Step) {
  const Integer r = FPosition.RecNo;
  if (!FShared->TryReadCache(r)) return;
  const Integer count = static_cast<Integer>(FRecNoList.size());
  const Int64 cache = FShared->FCacheRecs;
  Integer lo = r, hi = r;
  Int64 budget = 6;
  for (Integer i = FPosition.Index + Step; i >= 1 && i <= count; i += Step) {
    const Integer d = FRecNoList[i - 1];
    if (d < 1 || d > FShared->FDataHead.LastRec) break;
    if (d >= lo && d <= hi) {
      budget += 3;
      continue;
    }
    const Integer nlo = std::min(lo, d), nhi = std::max(hi, d);
    const Int64 span = static_cast<Int64>(nhi) - nlo + 1;
    if (span > cache || 2 * span > budget + 3) break;
    budget += 3;
    lo = nlo;
    hi = nhi;
  }
  FShared->SpanReadCache(lo, hi);
}

TzvGetResult TzvCursor::TraverseList(TGetMode GetMode) {
  if (GetMode == gmCurrent) {
    const Integer count = static_cast<Integer>(FRecNoList.size());
    if (FPosition.Index < 1) return zvBOF;
    return FPosition.Index > count ? zvEOF : zvOK;
  }
  const Integer step = GetMode == gmNext ? 1 : -1;
  const Integer index = FPosition.Index + step;
  if (index < 1) {
    MoveToBOF();
    return zvBOF;
  }
  // A step past what was collected so far (no read fetched it) collects on.
  while (FTraverse == zvList && !FListEOF && index > static_cast<Integer>(FRecNoList.size())) FetchList();
  if (index > static_cast<Integer>(FRecNoList.size())) {
    SetEOFPosition();
    return zvEOF;
  }
  FPosition.Index = index;
  FPosition.RecNo = FRecNoList[index - 1];
  if (FTraverse == zvList) SpanListCache(step);
  return zvOK;
}

TzvGetResult TzvCursor::TraverseRecNo(TGetMode GetMode) {
  const Integer cache = FShared->FCacheRecs;
  switch (GetMode) {
    case gmCurrent:
      if (FPosition.RecNo < FStartRecNo) return zvBOF;
      return FPosition.RecNo > FEndRecNo ? zvEOF : zvOK;
    case gmNext: {
      if (FPosition.RecNo >= FEndRecNo) {
        SetEOFPosition();
        return zvEOF;
      }
      Integer r = std::max(FPosition.RecNo + 1, FStartRecNo);
      if (FIncludeBits && r < FIncludeBits->GetSize()) {
        r = FIncludeBits->NextBitSet(r);
        if (FShared->TryReadCache(r)) {
          // the span grows while the next records are included too
          Integer e = r;
          while (e - r < cache - 1 && e < 2147483647 && FIncludeBits->IsBitSet(e + 1)) ++e;
          FShared->SpanReadCache(r, e);
        }
      } else if (!FIncludeBits && r <= FEndRecNo && FShared->TryReadCache(r)) {
        const Int64 e = std::min<Int64>({static_cast<Int64>(FPosition.RecNo) + cache, FEndRecNo,
                                         FShared->FDataHead.LastRec});
        if (e >= r) FShared->SpanReadCache(r, static_cast<Integer>(e));
      }
      if (r > FEndRecNo) {
        SetEOFPosition();
        return zvEOF;
      }
      if (r > FShared->FDataHead.LastRec) {
        FShared->ReadHead(false, false);
        if (r > FShared->FDataHead.LastRec) {
          SetEOFPosition();
          return zvEOF;
        }
      }
      FFirstBOF = false;
      FPosition.RecNo = r;
      return zvOK;
    }
    case gmPrior: {
      // from the end position (or beyond a file that shrank) the last record comes first
      if (FPosition.RecNo > FShared->FDataHead.LastRec + 1) FShared->ReadHead(false, false);
      Integer r = std::min({FPosition.RecNo - 1, FShared->FDataHead.LastRec, FEndRecNo});
      if (FIncludeBits && r >= FStartRecNo) {
        r = FIncludeBits->PriorBitSet(r);
        if (r >= 1 && FShared->TryReadCache(r)) {
          Integer s = r;
          while (r - s < cache - 1 && s > 1 && FIncludeBits->IsBitSet(s - 1)) --s;
          FShared->SpanReadCache(s, r);
        }
      } else if (!FIncludeBits && r >= FStartRecNo && FShared->TryReadCache(r)) {
        FShared->SpanReadCache(std::max(FStartRecNo, r - cache + 1), r);
      }
      if (r < FStartRecNo) {
        MoveToBOF();
        FFirstBOF = false;
        return zvBOF;
      }
      FFirstBOF = false;
      FPosition.RecNo = r;
      return zvOK;
    }
  }
  return zvError;
}

// ---- bookmarks and saved state ------------------------------------------------------------------

void TzvCursor::GetBookmark(Byte* Bookmark) const {
  PutI32(Bookmark, FPosition.RecNo);
  PutI32(Bookmark + 4, FPosition.Index);
  const size_t n = std::min(FPosition.Key.size(), static_cast<size_t>(FKeySize));
  std::memcpy(Bookmark + 8, FPosition.Key.data(), n);
  std::memset(Bookmark + 8 + n, 0, static_cast<size_t>(FKeySize) - n);
}

void TzvCursor::MoveToBookmark(const Byte* Bookmark) {
  CacheFlush();
  FPosition.RecNo = GetI32(Bookmark);
  FPosition.Index = GetI32(Bookmark + 4);
  FPosition.Key.assign(reinterpret_cast<const char*>(Bookmark + 8), static_cast<size_t>(FKeySize));
}

Integer TzvCursor::CompareBookmarks(const Byte* Bookmark1, const Byte* Bookmark2) const {
  if (Bookmark1 == nullptr) return Bookmark2 == nullptr ? 0 : 1;
  if (Bookmark2 == nullptr) return -1;
  const int c = CompareBytes(Bookmark1, Bookmark2, static_cast<size_t>(FBookmarkSize));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TzvCursor::SaveCursorState(TzvCursorState& State) const {
  State.Traverse = FTraverse;
  State.Position = FPosition;
  State.PrefixKey = FPrefixKey;
  State.Range = FRange;
  State.StartRecNo = FStartRecNo;
  State.EndRecNo = FEndRecNo;
}

void TzvCursor::RestoreCursorState(const TzvCursorState& State) {
  CacheFlush();
  FTraverse = State.Traverse;
  FPosition = State.Position;
  FPrefixKey = State.PrefixKey;
  FRange = State.Range;
  FStartRecNo = State.StartRecNo;
  FEndRecNo = State.EndRecNo;
}

void TzvCursor::SyncState(const TzvCursor* Cursor) {
  if (FActiveIndex != Cursor->FActiveIndex) SwitchToTree(Cursor->FActiveIndex);
  TzvCursorState state;
  Cursor->SaveCursorState(state);
  RestoreCursorState(state);
}

}  // namespace ledgora
