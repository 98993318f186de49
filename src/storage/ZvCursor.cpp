#include "ZvCursor.h"

#include <algorithm>
#include <cstring>

#include "Exception.h"
#include "Strings.h"
#include "ZvIndexKeys.h"
#include "ZvNewIndexs.h"
#include "ZvShareContext.h"
#include "uOSUtils.h"

namespace ledgora {

namespace {

// Record-number order of equal keys: 0 .. 2147483647, 0x80000000, then -1, -2 ... .
Cardinal RecOrder(Integer RecNo) {
  const Cardinal u = static_cast<Cardinal>(RecNo);
  return u >= 0x80000000u ? 0x80000000u + (0xFFFFFFFFu - u) + (u == 0x80000000u ? 0u : 1u) : u;
}

// Releases the read lock of an index when the walk leaves, also by an exception.
class TKeyReadLock {
 public:
  explicit TKeyReadLock(TzvIndexDef* Index) : FIndex(Index) { FIndex->LockKey(loShare); }
  ~TKeyReadLock() {
    try {
      FIndex->UnlockKey(loShare);
    } catch (...) {
    }
  }
  TKeyReadLock(const TKeyReadLock&) = delete;
  TKeyReadLock& operator=(const TKeyReadLock&) = delete;

 private:
  TzvIndexDef* FIndex;
};

}  // namespace

TzvCursor::TzvCursor(TzvShared* Shared) : FShared(Shared) {
  Assert(FShared != nullptr);
  FShared->AddRef(this);
}

TzvCursor::TzvCursor(IzvCursorOwner* Owner, const TzvSessionParams* Session, bool CanWrite, TzvShared* Shared)
    : FOwner(Owner), FShared(Shared) {
  if (FOwner) {
    FDatabase = FOwner->Database();
    FIncludeAll = FOwner->IncludeAll();
    FSuppressUpper = FOwner->SuppressUpper();
    FUnidirectional = FOwner->Unidirectional();
    FWriteSync = FOwner->WriteSync();
    FCacheMode = FOwner->CacheMode();
    if (FDatabase && FOwner->TransactMode() != tmNone) FContext = FDatabase->Context();
  }
  if (FShared == nullptr) {
    // a temporary table is private to its dataset: it is written whatever the session allows
    const bool write = CanWrite || (FOwner && FOwner->Temporary());
    FShared = new TzvShared(Session, FDatabase ? FDatabase->TableDatabase() : nullptr, write);
  }
  FShared->AddRef(this);
}

// Leaves the transaction first: the share context forgets this cursor in its records and in
// the lock map, so the records it captured (and their locks) stay for the commit or the
// rollback, and the context's own reference keeps the file open. Nothing escapes: a failed
// unlock goes to the unlock error handler.
TzvCursor::~TzvCursor() {
  if (FCaptureState != dsInactive) {
    if (auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx)) ctx->Release(this);
    FCaptureState = dsInactive;
  }
  delete FNewIndexs;
  FNewIndexs = nullptr;
  try {
    if (FLockRec != 0) FShared->DropLock(this, FLockRec);
  } catch (const Exception& e) {
    if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
  }
  FLockRec = 0;
  try {
    FShared->ReleaseLocks(this, false);
  } catch (const Exception& e) {
    if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
  }
  FShared->Release(this);
}

TzvCursor* TzvCursor::Clone(IzvCursorOwner* Owner, TzvCursor* Cursor, bool FullClone) {
  TzvShared* shared = Cursor->FShared;
  auto c = std::make_unique<TzvCursor>(Owner, shared->FSession, shared->FCanWrite, shared);
  c->FCalcBufSize = Cursor->FCalcBufSize;
  c->InitCursor();
  if (FullClone) {
    c->FPosition = Cursor->FPosition;
    TzvIndexDef* idx = Cursor->FActiveIndex;
    if (idx == nullptr || !idx->FIndexDesc.FExOptions.Contains(nixPrivate)) {
      const TzvPosition keep = c->FPosition;
      c->SwitchToTree(idx);
      c->FPosition.RecNo = keep.RecNo;
      c->FPosition.Index = keep.Index;
    }
  }
  return c.release();
}

void TzvCursor::InitCursor() {
  FKeySize = 0;
  FBookmarkSize = FKeySize + 12;  // 12, not 8, until the first change of index
  FCtrlBuffer.assign(static_cast<size_t>(FShared->FCtrlBufSize), 0);
  if (!FCtrlBuffer.empty()) FShared->ReadCtrls(false, FCtrlBuffer.data(), false);
  FCtrlField.Using(FCtrlBuffer.data());
  FDfltField.Using(FShared->FDfltBuffer.data());
  FDataField = TzvField();
  FStartRecNo = 1;
  FEndRecNo = 2147483647;
  InitBufs();
  InitKeys();
  MoveToBOF();
}

void TzvCursor::InitBufs() {
  FBuffer.assign(static_cast<size_t>(FShared->FRecBufSize + FCalcBufSize), 0);
  FOldBuffer.assign(FBuffer.size(), 0);
}

void TzvCursor::InitKeys() {
  const Integer n = FShared->FIndexDefs ? FShared->FIndexDefs->FKeyBufSize : 0;
  FOldKeys.assign(static_cast<size_t>(n), 0);
  FNewKeys.assign(static_cast<size_t>(n), 0);
  if (FOwner) FOwner->SetNonIndexed(FShared->FNonIndexed);
}

void TzvCursor::SwitchToIndex(const String& IndexName) {
  if (IndexName.empty()) {
    SwitchToTree(nullptr);
    return;
  }
  SwitchToTree(Find(*FShared->FIndexDefs, IndexName));
}

void TzvCursor::SwitchToTree(TzvIndexDef* Index) {
  FActiveIndex = Index;
  FTraverse = Index ? zvKey : zvRecNo;
  FKeySize = Index ? Index->FIndexDesc.FKeySize : 0;
  FBookmarkSize = FKeySize + 8;
  ResetRange();
  FPosition.Key.clear();
  CacheFlush();
}

// Bytes of the first Count key fields of the active index, plus PartialLen characters of the
// next one when it is text (a field beyond the table's is a private field of the index's
// cursor). No index, or neither a count nor a partial length: the whole key.
Integer TzvCursor::KeyLength(Integer Count, Integer PartialLen) const {
  if (FActiveIndex == nullptr || (Count <= 0 && PartialLen <= 0)) return FKeySize;
  const Integer fields = FActiveIndex->FIndexDesc.FFieldCount;
  Count = std::clamp<Integer>(Count, 0, fields);
  Integer n = 0;
  for (Integer i = 0; i < Count; ++i) n += FActiveIndex->GetFieldDef(i)->FDataSize;
  if (PartialLen > 0 && Count < fields) {
    const TzvFieldDef* d = FActiveIndex->GetFieldDef(Count);
    if (d->FDataType == zvString)
      n += std::min(d->FDataSize, PartialLen);
    else if (d->FDataType == zvUString)  // two bytes a character
      n += 2 * std::min(d->FDataSize / 2, PartialLen);
  }
  return n;
}

TKeyString TzvCursor::ExtractKey(TzvIndexDef* Index, const Byte* Buffer) const {
  if (Index == nullptr) return TKeyString();
  std::vector<Byte> key(static_cast<size_t>(Index->FIndexDesc.FKeySize) + 1, 0);
  Index->MakeKey(Buffer, key.data(), nullptr);
  return TKeyString(reinterpret_cast<const char*>(key.data()), static_cast<size_t>(Index->FIndexDesc.FKeySize));
}

bool TzvCursor::IsCurrentKey(const TKeyString& Key, bool Ranged) const {
  return AtRecord() && FPosition.Key == Key && (!Ranged || FRange.InRange(Key));
}

TKeyString TzvCursor::PadKey(const TKeyString& Key, char Fill) const {
  TKeyString k = Key.substr(0, static_cast<size_t>(FKeySize));
  k.resize(static_cast<size_t>(FKeySize), Fill);
  return k;
}

int TzvCursor::Compare(const TKeyString& K1, Integer R1, const TKeyString& K2, Integer R2) const {
  if (FActiveIndex)
    return FActiveIndex->CompareKey(reinterpret_cast<const Byte*>(K1.data()), reinterpret_cast<const Byte*>(K2.data()),
                                    R1, R2);
  const int c = K1.compare(K2);
  if (c != 0) return c < 0 ? -1 : 1;
  if (R1 == kzvAnyRecNo || R2 == kzvAnyRecNo) return 0;
  const Cardinal a = RecOrder(R1), b = RecOrder(R2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void TzvCursor::MoveToBOF() {
  CacheFlush();
  FFirstBOF = false;
  FPosition.Index = 0;
  if (FActiveIndex) {
    const bool a = FActiveIndex->AllDescending();
    // Range bounds are byte prefixes (StartKey the lower): an all-descending index shows its
    // higher bound first.
    FPosition.RecNo = a ? kzvLastRecNo : 0;
    FPosition.Key = a ? PadKey(FRange.EndKey, '\xFF') : PadKey(FRange.StartKey, '\0');
    return;
  }
  FPosition.Key.clear();
  FPosition.RecNo = 0;
  if (FTraverse != zvRecNo) return;
  // with an include filter: just before the first included record at or after the start
  FPosition.RecNo = FIncludeBits ? FIncludeBits->NextBitSet(FStartRecNo) - 1 : FStartRecNo - 1;
  FFirstBOF = FPosition.RecNo == 0;
}

// Moves after the last record. A link chain is first read to its end (the reads extend it),
// a list is collected to its end, and a forward-only cursor reads its way there.
void TzvCursor::MoveToEOF() {
  CacheFlush();
  FFirstBOF = false;
  switch (FTraverse) {
    case zvLink:
      Assert(FActiveIndex == nullptr);  // a chain follows record order
      if (!FRecNoList.empty()) {
        TzvBusySection busy;
        std::vector<Byte> buf(FBuffer.size());
        size_t n;
        do {
          n = FRecNoList.size();
          FPosition.Index = static_cast<Integer>(n);
          FPosition.RecNo = FRecNoList[n - 1];
          GetRecord({}, buf.data());
          TzvBusySection::Check();
        } while (FRecNoList.size() > n);
      }
      break;
    case zvList:
      while (!FListEOF) {
        if (!FListIndex->NextKeyRangeList(FListPosn.Key, FListPosn.RecNo, FListRange, FRecNoList)) FListEOF = true;
      }
      break;
    default:
      if (FOwner && FOwner->Unidirectional()) {
        TzvBusySection busy;
        std::vector<Byte> buf(FBuffer.size());
        while (TraverseGetRecord(gmNext, {}, buf.data()) == zvOK) TzvBusySection::Check();
      }
      break;
  }
  SetEOFPosition();
}

// One step without reading. The ends leave the position at the sentinel of that end (never
// through MoveToEOF, which may read).
TzvGetResult TzvCursor::TraverseRecord(TGetMode GetMode) {
  CacheFlush();
  if (FOwner) FOwner->ClearTransBuf();
  if (FTraverse == zvList || FTraverse == zvLink) return TraverseList(GetMode);
  if (FActiveIndex == nullptr) return TraverseRecNo(GetMode);
  TKeyString key = FPosition.Key;
  Integer rec = FPosition.RecNo;
  switch (GetMode) {
    case gmCurrent:
      return AtRecord() && rec != kzvLastRecNo ? zvOK : zvEOF;
    case gmNext:
      if (!NextKey(key, rec)) {
        SetEOFPosition();
        return zvEOF;
      }
      break;
    case gmPrior:
      if (!PriorKey(key, rec)) {
        MoveToBOF();
        return zvBOF;
      }
      break;
  }
  FPosition.RecNo = rec;
  FPosition.Key = key;
  FPosition.Index = 0;
  return zvOK;
}

// The raw read behind GetRecord. Inside a transaction the transaction's own copy of a record
// wins over the file. A locking read takes the OS record lock unless this cursor or a
// compatible holder in the lock map has it already; inside a transaction the record is then
// captured as unmodified (the transaction holds its lock until it ends), outside it the
// cursor keeps it as FLockRec. A read that raises takes no lock with it.
TzvGetResult TzvCursor::ReadRecord(bool Locked, bool Retry, Byte* Buffer) {
  Assert(Buffer != nullptr);
  Integer rec = FPosition.RecNo;
  if (TzvShareContext* ctx = InContext(Locked, false)) {
    if (auto* e = static_cast<TzvRecElem*>(ctx->FReadMap->FindRec(rec))) {
      CacheFlush();
      FFirstBOF = false;
      FShared->LogIO(ioTxData, ioTxReadRec, rec, Locked);
      if (e->FState == zvDeleted) return zvIgnored;
      e->CheckCrc();
      std::memcpy(Buffer, e->FBuffer.data(), std::min(e->FBuffer.size(), static_cast<size_t>(FShared->FRecBufSize)));
      if (Locked && FShared->EditConflicts(rec, this)) return zvLockedSelf;
      return zvOK;
    }
  }
  const bool lockNeeded = Locked && FLockRec != rec && FShared->LockConflicts(rec, this);
  bool jumped = false;
  if (rec <= 0) return zvBOF;
  if (rec > FShared->FDataHead.LastRec) {
    FShared->ReadHead(false, false);
    if (rec > FShared->FDataHead.LastRec) {
      FPosition.RecNo = FShared->FDataHead.LastRec + 1;
      return zvEOF;
    }
  }
  TzvGetResult result;
  if (rec == FCacheRecNo && FCacheBuffer != nullptr) {
    if (FCacheBuffer != Buffer) std::memcpy(Buffer, FCacheBuffer, static_cast<size_t>(FShared->FRecBufSize));
    result = lockNeeded ? FShared->LockRec(rec, Retry, FShared->Describe(Buffer) + u" Locked") : zvOK;
    // A rollback since the record was cached (maybe by the lock just taken) may have put
    // other bytes under it: the locked record is read again.
    if (lockNeeded && result == zvOK && FShared->RecoveryGen() != FCacheGen) {
      try {
        result = FShared->ReadRec(FCacheMode, false, Retry, FIncludeAll, rec, Buffer);
      } catch (...) {
        FShared->UnlockRec(rec);
        throw;
      }
      if (result != zvOK) FShared->UnlockRec(rec);
    }
  } else {
    try {
      result = FShared->ReadRec(FCacheMode, lockNeeded, Retry, FIncludeAll, rec, Buffer);
      // right after MoveToBOF in record order: jump over the freed slots at the file's start
      // (the read of the first live record may find the transaction's copy of it)
      if (result == zvIgnored && rec == 1 && FFirstBOF && FTraverse == zvRecNo) {
        FShared->ReadHead(false, false);
        if (FShared->FDataHead.FirstRec > 1) {
          FPosition.RecNo = FShared->FDataHead.FirstRec;
          FFirstBOF = false;
          jumped = true;
        }
      }
    } catch (...) {
      FShared->ReadHead(false, false);
      if (FShared->FDataHead.LastRec < rec) {  // another process shrank the file under us
        FPosition.RecNo = FShared->FDataHead.LastRec + 1;
        FFirstBOF = false;
        CacheFlush();
        return zvEOF;
      }
      throw;
    }
    FFirstBOF = false;
    if (jumped) return ReadRecord(Locked, Retry, Buffer);
  }
  CacheFlush();
  if (Locked && result == zvOK) {
    try {
      if (TzvShareContext* ctx = InContext(true, false)) {
        // an element already there (the commit's new map was read) keeps its images
        if (ctx->FRecMap.FindRec(rec) == nullptr) {
          TzvRecElem* e = ctx->FRecMap.CaptureRec(rec, this, zvUnmodified);
          const size_t n = std::min(e->FBuffer.size(), static_cast<size_t>(FShared->FRecBufSize));
          std::memcpy(e->FBuffer.data(), Buffer, n);
          std::memcpy(e->FOldBuffer.data(), Buffer, n);
          e->UpdateCrc();
        }
      } else if (lockNeeded) {
        Assert(FLockRec == 0);
        FLockRec = rec;
      }
    } catch (...) {
      if (lockNeeded && FLockRec != rec && !FShared->LockInContext(rec)) FShared->UnlockRec(rec);
      throw;
    }
    FRevised = false;
  }
  return result;
}

// Reads the record at the position. A filtered read skips a record the bit filters rule out
// without reading it, and one the owner's record filter rejects (which then gets its exclude
// bit, so later passes skip it without asking again). Whenever the answer is not zvOK, also
// by an exception, a locking read leaves no record lock behind.
TzvGetResult TzvCursor::GetRecord(TzvGetOpts GetOpts, Byte* Buffer) {
  Assert(Buffer != nullptr);
  const bool locked = GetOpts.Contains(zvLock);
  const bool filtered = GetOpts.Contains(zvFilter);
  // the lock this cursor holds outside a transaction (a transaction keeps its own)
  auto dropLock = [this] {
    if (FLockRec == 0) return;
    const Integer rec = FLockRec;
    FLockRec = 0;
    FShared->DropLock(this, rec);
    FRevised = false;
  };
  TzvGetResult r;
  try {
    if (FTraverse == zvList && !FListEOF && FPosition.Index >= FListPosn.Index) FetchList();
    if (filtered && FPosition.RecNo > 0 && FilteredOut(FPosition.RecNo)) {
      r = zvIgnored;
    } else {
      r = ReadRecord(locked, !GetOpts.Contains(zvTry), Buffer);
      if (r == zvOK) {
        if (FTraverse == zvLink) ExtendLink(Buffer);
        // the record-info slot behind the stored record names the record
        if (FShared->FRecBufSize >= FShared->FFieldBufSize + 4)
          PutI32(Buffer + FShared->FFieldBufSize, FPosition.RecNo);
        FShared->CalcRec(Buffer);
        if (FOwner && FOwner->HasCalcFields() && !FOwner->CalculatingFields()) FOwner->CalculateFields(Buffer);
        if (filtered && FOwner && !FOwner->RecordFilter(Buffer)) {
          if (FExcludeBits && FPosition.RecNo > 0) FExcludeBits->SetBit(FPosition.RecNo);
          r = zvIgnored;
        }
      }
    }
  } catch (...) {
    if (locked) dropLock();
    throw;
  }
  if (r != zvOK && locked) dropLock();
  return r;
}

// Steps and reads until a record is read or an end is met, polling a busy section of mode 0.
// While the owner filters, the steps run at a lower priority of the thread (given back also
// when an exception passes), so that a long scan does not starve the process's other threads.
TzvGetResult TzvCursor::TraverseGetRecord(TGetMode GetMode, TzvGetOpts GetOpts, Byte* Buffer) {
  Assert(Buffer != nullptr);
  TzvBusySection busy;
  TzvGetOpts opts = GetOpts;
  opts.Include(zvCheck);
  TzvGetResult r;
  auto steps = [&] {
    do {
      r = TraverseRecord(GetMode);
      if (r == zvOK) r = GetRecord(opts, Buffer);
      TzvBusySection::Check();
    } while (r == zvIgnored && GetMode != gmCurrent);
  };
  if (FOwner && FOwner->Filtering())
    RunAtLowPriority([](void* Steps) { (*static_cast<decltype(steps)*>(Steps))(); }, &steps);
  else
    steps();
  return r;
}

namespace {

using TIndexStep = bool (TzvIndexDef::*)(TKeyString&, Integer&, const TzvRange&);
using TIndexFind = bool (TzvIndexDef::*)(TKeyString&, Integer&, bool, const TzvRange&);

}  // namespace

// The disk index's candidate (Key, RecNo) from Found on, stepped past the entries the open
// transaction deleted (Step moves in the search's direction); with Exact a deleted candidate
// fails the search. Runs under the index's read lock.
bool TzvCursor::SkipDeleted(TzvIndexDef* Deleted, bool Found, TKeyString& Key, Integer& RecNo, bool Exact,
                            const TzvRange& Range, TIndexStep Step) {
  while (Found && Deleted) {
    TKeyString k = Key;
    Integer r = RecNo;
    if (!Deleted->FindNextRange(k, r, true, FRange) || k != Key || r != RecNo) break;
    if (Exact) return false;
    Found = (FActiveIndex->*Step)(Key, RecNo, Range);
  }
  return Found;
}

// One step from (Key, RecNo) through the active index merged with the transaction's key sets:
// the nearer of the added keys' next entry and the disk's next entry that was not deleted.
bool TzvCursor::MergedStep(TKeyString& Key, Integer& RecNo, bool Forward) {
  Assert(FActiveIndex != nullptr);
  const TIndexStep step = Forward ? &TzvIndexDef::NextKeyRange : &TzvIndexDef::PriorKeyRange;
  TzvIndexDef *added, *deleted;
  TransKeySets(added, deleted);
  if (added == nullptr) return (FActiveIndex->*step)(Key, RecNo, FRange);
  TKeyString ak = Key, dk = Key;
  Integer ar = RecNo, dr = RecNo;
  const bool a = (added->*step)(ak, ar, FRange);
  bool d;
  {
    TKeyReadLock lock(FActiveIndex);
    d = SkipDeleted(deleted, (FActiveIndex->*step)(dk, dr, FRange), dk, dr, false, FRange, step);
  }
  if (!a && !d) return false;
  const int order = Forward ? Compare(ak, ar, dk, dr) : -Compare(ak, ar, dk, dr);
  if (a && (!d || order < 0)) {
    Key = ak;
    RecNo = ar;
  } else {
    Key = dk;
    RecNo = dr;
  }
  return true;
}

// A search from (Key, RecNo) through the active index merged with the transaction's key
// sets. An exact hit among the added keys answers at once; otherwise the added candidate wins
// when it lies before the disk's (in the search's direction) and not before the searched key.
bool TzvCursor::MergedFind(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged, bool Forward) {
  Assert(FActiveIndex != nullptr);
  const TIndexFind find = Forward ? &TzvIndexDef::FindNextRange : &TzvIndexDef::FindPriorRange;
  const TIndexStep step = Forward ? &TzvIndexDef::NextKeyRange : &TzvIndexDef::PriorKeyRange;
  const TzvRange range = Ranged ? FRange : TzvRange();
  TzvIndexDef *added, *deleted;
  TransKeySets(added, deleted);
  if (added == nullptr) return (FActiveIndex->*find)(Key, RecNo, Exact, range);
  const TKeyString searched = PadKey(Key, '\0');
  TKeyString ak = Key, dk = Key;
  Integer ar = RecNo, dr = RecNo;
  const bool a = (added->*find)(ak, ar, Exact, range);
  if (Exact && a) {
    Key = ak;
    RecNo = ar;
    return true;
  }
  bool d;
  {
    TKeyReadLock lock(FActiveIndex);
    d = SkipDeleted(deleted, (FActiveIndex->*find)(dk, dr, Exact, range), dk, dr, Exact, range, step);
  }
  if (!a && !d) return false;
  const int sign = Forward ? 1 : -1;
  if (a && (!d || (sign * Compare(ak, ar, dk, dr) < 0 && sign * Compare(ak, ar, searched, kzvAnyRecNo) >= 0))) {
    Key = ak;
    RecNo = ar;
  } else {
    Key = dk;
    RecNo = dr;
  }
  return true;
}

bool TzvCursor::NextKey(TKeyString& Key, Integer& RecNo) { return MergedStep(Key, RecNo, true); }

bool TzvCursor::PriorKey(TKeyString& Key, Integer& RecNo) { return MergedStep(Key, RecNo, false); }

bool TzvCursor::FindNextKey(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged) {
  return MergedFind(Key, RecNo, Exact, Ranged, true);
}

bool TzvCursor::FindPriorKey(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged) {
  return MergedFind(Key, RecNo, Exact, Ranged, false);
}

bool TzvCursor::MoveToKey(const TKeyString& KeyValue, Integer MatchLen, TnFindOption Option, bool Ranged) {
  Assert(FActiveIndex != nullptr);
  CacheFlush();
  TzvPosition cand;
  cand.RecNo = kzvAnyRecNo;
  cand.Key = KeyValue;
  bool found = false;
  switch (Option) {
    case fnExact: {
      const bool exact = MatchLen == FKeySize;
      found = FActiveIndex->AllDescending() ? FindPriorKey(cand.Key, cand.RecNo, exact, Ranged)
                                            : FindNextKey(cand.Key, cand.RecNo, exact, Ranged);
      const size_t n = static_cast<size_t>(std::max<Integer>(MatchLen, 0));
      if (found)
        found = cand.Key.size() >= n && KeyValue.size() >= n && std::memcmp(cand.Key.data(), KeyValue.data(), n) == 0;
      break;
    }
    case fnNext:
      found = FindNextKey(cand.Key, cand.RecNo, false, Ranged);
      break;
    case fnPrior:
      found = FindPriorKey(cand.Key, cand.RecNo, false, Ranged);
      break;
  }
  if (found) FPosition = cand;
  return found;
}

bool TzvCursor::MoveToRecNo(Integer Value, Byte* Buffer) {
  CacheFlush();
  const TzvPosition saved = FPosition;
  FPosition.RecNo = Value;
  FPosition.Index = 0;
  if (GetRecord({zvFilter}, Buffer) == zvOK) {
    FPosition.Key = ExtractKey(FActiveIndex, Buffer);
    return true;
  }
  FPosition = saved;
  return false;
}

bool TzvCursor::MoveToCursor(TzvCursor* Cursor, Byte* Buffer) {
  CacheFlush();
  const TzvPosition saved = FPosition;
  FPosition = Cursor->FPosition;
  if (GetRecord({zvFilter}, Buffer) == zvOK) {
    FPosition.Key = ExtractKey(FActiveIndex, Buffer);
    return true;
  }
  FPosition = saved;
  return false;
}

void TzvCursor::ResyncKey(Byte* Buffer) {
  if (FActiveIndex == nullptr) return;
  if (GetRecord({zvCheck}, Buffer) != zvOK) {
    MoveToBOF();
    return;
  }
  if (MoveToKey(ExtractKey(FActiveIndex, Buffer), FKeySize, fnExact, true))
    CacheRecord(Buffer);
  else
    MoveToBOF();
}

void TzvCursor::SyncRecord(Byte* Buffer, bool Accept) {
  if (Accept) return;
  if (TraverseGetRecord(gmNext, {zvFilter}, Buffer) == zvOK) return;
  if (TraverseGetRecord(gmPrior, {zvFilter}, Buffer) == zvOK) return;
  MoveToBOF();
}

void TzvCursor::PositionRecord(Byte* Buffer, Integer RecNo) {
  if (FShared->FRecBufSize >= FShared->FFieldBufSize + 4) PutI32(Buffer + FShared->FFieldBufSize, RecNo);
  FShared->CalcRec(Buffer);
  OwnerCalcFields(Buffer);
  FPosition.RecNo = RecNo;
  FPosition.Index = 0;
  FPosition.Key = ExtractKey(FActiveIndex, Buffer);
  if (FOwner) FOwner->SetModified(false);
}

void TzvCursor::InitRecord(Byte* Buffer) {
  std::memcpy(Buffer, FShared->FDfltBuffer.data(),
              std::min(FShared->FDfltBuffer.size(), static_cast<size_t>(FShared->FRecBufSize)));
  FShared->CalcRec(Buffer);
  // a new record of a prefixed view starts inside it: the prefix is its first key field
  if (FActiveIndex == nullptr || FPrefixKey.empty() || FActiveIndex->FIndexDesc.FFieldCount <= 0) return;
  const Integer fieldNo = FActiveIndex->FIndexDesc.FFieldMap.at(0);
  if (fieldNo < 1 || fieldNo > FShared->FFieldDefs->Count()) return;  // a private field: not in the record
  const TzvFieldDef* def = FShared->FFieldDefs->GetItem(fieldNo - 1);
  if (def->FDataType == zvUString) {
    const String wide = AnsiToString(AnsiStringView(FPrefixKey.data(), FPrefixKey.size()));
    SetField(Buffer, fieldNo, wide.c_str());
  } else {
    // the value as the dataset hands it over: the prefix bytes, then zeros (a terminator for
    // text, the high byte of a boolean), never less than the field's size
    std::vector<Byte> value(std::max<size_t>(FPrefixKey.size(), static_cast<size_t>(def->FDataSize)) + 2, 0);
    std::memcpy(value.data(), FPrefixKey.data(), FPrefixKey.size());
    SetField(Buffer, fieldNo, value.data());
  }
}

void TzvCursor::CacheRecord(Byte* Buffer) {
  Assert(Buffer != nullptr);
  FCacheBuffer = Buffer;
  FCacheRecNo = FPosition.RecNo;
  FCacheGen = FShared->RecoveryGen();
}

Integer TzvCursor::GetRecordCount() {
  FShared->ReadHead(false, false);
  return FShared->FDataHead.NumRecs;
}
Integer TzvCursor::GetRecordFree() {
  FShared->ReadHead(false, false);
  return FShared->FDataHead.FreeRec;
}
Integer TzvCursor::GetRecordMax() {
  FShared->ReadHead(false, false);
  return FShared->FDataHead.LastRec;
}
Integer TzvCursor::GetRecordMin() {
  FShared->ReadHead(false, false);
  return FShared->FDataHead.FirstRec;
}
Integer TzvCursor::GetRecordBad() {
  FShared->ReadHead(false, false);
  return FShared->FDataHead.BadRecs;
}

void TzvCursor::TransKeySets(TzvIndexDef*& Added, TzvIndexDef*& Deleted) {
  Added = Deleted = nullptr;
  TzvShareContext* ctx = InContext(false, true);
  if (ctx == nullptr) return;
  Added = ctx->AddedKeys(FActiveIndex);
  Deleted = ctx->DeletedKeys(FActiveIndex);
  if (!Added || !Deleted) Added = Deleted = nullptr;
}

TzvShareContext* TzvCursor::InContext(bool Capture, bool Commit) {
  if (FContext == nullptr || !FContext->InTransaction(Commit)) return nullptr;
  auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx);
  if (!Capture) return ctx;
  FContext->CheckAborted();
  if (ctx == nullptr) ctx = TzvShareContext::Create(FShared, FContext);
  if (FCaptureState == dsInactive) {
    Assert(FNewIndexs == nullptr);
    // a dataset with no state of its own (inactive) still counts as joined
    const TDataSetState state = FOwner ? FOwner->State() : dsBrowse;
    FCaptureState = state == dsInactive ? dsBrowse : state;
  }
  return ctx;
}

void TzvCursor::OwnerCalcFields(Byte* Buffer) {
  if (FOwner && FOwner->HasCalcFields() && !FOwner->CalculatingFields()) FOwner->CalculateFields(Buffer);
}

TzvGetResult TzvCursor::GetCurrentRecord(TzvGetOpts GetOpts, Byte* Buffer) {
  Assert(Buffer != nullptr);
  const bool locked = GetOpts.Contains(zvLock);
  TzvGetOpts opts = GetOpts;
  opts.Include(zvCheck);
  TzvGetResult r;
  try {
    r = GetRecord(opts, Buffer);
  } catch (...) {
    if (locked) DropRecordLock();
    throw;
  }
  if (r != zvOK) {
    if (locked) DropRecordLock();
    return r;
  }
  if (FActiveIndex && !FActiveIndex->FIndexDesc.FOptions.Contains(ixNonMaintained)) {
    // the record may have moved in the index since the position was taken (another cursor
    // changed it): follow it while it stays inside the range
    const TKeyString key = ExtractKey(FActiveIndex, Buffer);
    if (key != FPosition.Key && FRange.InRange(key)) FPosition.Key = key;
  }
  if (locked) std::memcpy(FOldBuffer.data(), Buffer, FOldBuffer.size());
  return r;
}

void TzvCursor::DropRecordLock() {
  if (FLockRec != 0) {
    const Integer rec = FLockRec;
    FLockRec = 0;
    FShared->DropLock(this, rec);
  }
  FRevised = false;
}

Integer TzvCursor::GetRecordMarker(const Byte* Buffer) const {
  return Buffer ? GetI32(Buffer + FShared->FMarkOffset) : -1;
}

Word TzvCursor::GetRecordCrc(const Byte* Buffer) const {
  // the check word leads the slot, before the mark; slots without one start with the mark
  return Buffer && FShared->FMarkOffset >= 2 ? GetU16(Buffer) : 0;
}

void TzvCursor::SendEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  SharedDataEvent(FShared, this, Event, RecNo, Buffer, TzvDataEvents{});
  if (Event == zvRecordUpdated || Event == zvRecordDeleted || Event == zvRecordAdded)
    SharedDataEvent(FShared, this, zvTableUpdated, kzvAnyRecNo, nullptr, TzvDataEvents{Event});
}

void TzvCursor::SharedDataEvent(TzvShared* Shared, IzvCursor* Sender, TzvDataEvent Event, Integer RecNo,
                                const Byte* Buffer, TzvDataEvents Events) {
  if (Event == zvIndexesUpdated && Shared->FIndexDefs) Shared->FKeyBufSize = Shared->FIndexDefs->FKeyBufSize;
  std::vector<IzvCursor*>& cursors = Shared->FCursors;
  for (size_t i = 0; i < cursors.size();) {
    IzvCursor* c = cursors[i];
    if (auto* tc = dynamic_cast<TzvCursor*>(c))
      tc->DataEvent(Sender, Event, RecNo, Buffer, Events);
    else
      c->DataEvent(Event, RecNo, Buffer);
    // the receiver may have left the list (its dataset closed on the event)
    if (i < cursors.size() && cursors[i] == c) ++i;
  }
}

void TzvCursor::DataEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer,
                          TzvDataEvents Events) {
  const bool fromOther = Sender != this;
  // the record changed under this cursor's filters and lists: they take it afresh
  if (fromOther && RecNo != kzvAnyRecNo && RecNo != 0 && RecNo != -1) RangeRecordEvent(Event, RecNo);
  switch (Event) {
    case zvIndexesUpdated:
      InitKeys();
      return;
    case zvTableResized:
      Resync();
      return;
    default:
      break;
  }
  if (FOwner == nullptr || !fromOther) return;
  if (auto* sender = dynamic_cast<TzvCursor*>(Sender); sender && sender->FOwner) {
    if (sender->FOwner->ControlsDisabled() || sender->FOwner->IsClone()) return;
  }
  if (FOwner->State() != dsBrowse || FOwner->IsLookupCursor(this) || !FOwner->TakesDataEvents()) return;
  FOwner->DataEvent(Event, RecNo, Buffer, Events);
}

String TzvCursor::OwnerName() const {
  if (FOwner == nullptr || FOwner->IsCacheCursor(this)) return String();
  return FOwner->DisplayName();
}

bool TzvCursor::KeepsMemCache() const {
  return FOwner != nullptr && FOwner->KeepsMemCache() && !FOwner->IsCacheCursor(this);
}

void TzvCursor::CacheEvent(IzvCursor* /*Sender*/, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  if (FOwner) FOwner->CacheEvent(Event, RecNo, Buffer);
}

}  // namespace ledgora
