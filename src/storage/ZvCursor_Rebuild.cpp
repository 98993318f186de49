// Whole-table operations of TzvCursor: rebuilding indexes, free list and counters from the
// slots (optionally reordering the records by the clustering index), reclaiming the slots of
// deleted records, applying a data head, emptying, cutting the head back to the file, and
// re-reading the heads. Navigation stayed in ZvCursor.cpp, record changes in
// ZvCursor_Changes.cpp.
//
// Lock order, as for every writer: the whole-table lock (which holds the data head lock)
// first, then the session's write permission and the process write gate while the files are
// written. Every operation gives back what it took, also when an exception passes.
//
// An operation writes under one outermost write guard, so with the write journal on it
// reaches the files whole or not at all: an exception rolls every write back, after which the
// heads and trees are read again and the cursor keeps its position. With the journal off the
// slots rewritten so far stay rewritten (each move exchanges whole slots, so no record is lost
// or doubled), the head stays unwritten, and running the operation again finishes the repair.
//
// Slot marks as the scans see them (unsigned): 0 .. 0xFFFD0000 a free slot (the mark links
// the next free slot; 0xFFFD0000 is the mark of a slot freed by the scan itself), -1 a live
// record, 0xFFFDFFFF a slot whose check word the read found wrong, 0xFFFE0000 + check word a
// slot marked damaged by an earlier rebuild. Damaged slots are never reused and carry no
// keys; they are counted in BadRecs while the file holds them.
#include "ZvCursor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Exception.h"
#include "ZvBTree.h"
#include "ZvCommit.h"
#include "ZvIndexKeys.h"
#include "ZvNewIndexs.h"
#include "ZvWriteGate.h"

namespace ledgora {

namespace {

constexpr Integer kFreedMark = static_cast<Integer>(0xFFFD0000);   // slot freed by the scan
constexpr Cardinal kLastFreeMark = 0xFFFD0000u;
constexpr Integer kDamagedBase = 0x20000;                          // check word - this = damaged mark
constexpr Integer kMaxAutoInc = 2147483647;
constexpr Integer kWindowBytes = 16384;                            // the reorder's slot window

const TzvRecordStates kAllStates{zvInUse, zvDelete, zvCorrupt};

TzvContext* ContextOf(TzvCursor& C) {
  if (C.FContext) return C.FContext;
  return C.FDatabase ? C.FDatabase->Context() : nullptr;
}

// "Transaction active" while the database has a transaction open; nothing has changed then.
void CheckNoTransaction(TzvCursor& C) {
  if (TzvContext* ctx = ContextOf(C)) ctx->CheckInactive(nullptr);
}

String TableNameOf(const TzvCursor& C) { return C.FOwner ? C.FOwner->TableName() : C.FShared->FTableName; }

// The owner's active record buffer (the working buffer of the scans), else the cursor's own.
Byte* WorkBuffer(TzvCursor& C) {
  if (C.FOwner)
    if (Byte* b = C.FOwner->ActiveBuffer()) return b;
  return C.FBuffer.data();
}

// The whole-table lock for the life of the object; LockTable raises the lock message before
// anything has changed.
class TTableLock {
 public:
  explicit TTableLock(TzvShared* Shared) : FShared(Shared) { FShared->LockTable(); }
  ~TTableLock() { FShared->UnlockTable(); }
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;

 private:
  TzvShared* FShared;
};

// The data file's read cache, sized to the owner's cache setting, for the life of the object.
class TReadCache {
 public:
  TReadCache(TzvShared* Shared, Integer CacheRecs) : FShared(Shared) { FShared->EnableReadCache(CacheRecs); }
  ~TReadCache() {
    try {
      FShared->DisableReadCache();
    } catch (...) {
    }
  }
  TReadCache(const TReadCache&) = delete;
  TReadCache& operator=(const TReadCache&) = delete;

 private:
  TzvShared* FShared;
};

// The session's write permission (when the cursor's database asks for one) and the process
// write gate, so that a safe abort is refused while the table files are rewritten.
class TWritePermission {
 public:
  explicit TWritePermission(TzvCursor& C) : FSession(C.FDatabase ? C.FDatabase->Session() : nullptr) {
    if (FSession) FSession->AcquireWrite();
    FGuard = std::make_unique<TzvWriteGuard>();
  }
  ~TWritePermission() {
    FGuard.reset();
    if (FSession) FSession->ReleaseWrite();
  }
  TWritePermission(const TWritePermission&) = delete;
  TWritePermission& operator=(const TWritePermission&) = delete;

 private:
  IzvWritePermission* FSession;
  std::unique_ptr<TzvWriteGuard> FGuard;
};

// Calls the progress event with the owner dataset (nil when the owner is no object).
class TProgress {
 public:
  TProgress(TzvCursor& C, TzvCursor::TProgressEvent Event)
      : FEvent(std::move(Event)), FSender(dynamic_cast<TObject*>(C.FOwner)) {}
  void operator()() const {
    if (FEvent) FEvent(FSender, true);
  }
  // The same event for the index writer, which names no sender of its own.
  TzvCursor::TProgressEvent Forward() const {
    if (!FEvent) return TzvCursor::TProgressEvent();
    return [Event = FEvent, Sender = FSender](TObject*, bool DidWork) { Event(Sender, DidWork); };
  }

 private:
  TzvCursor::TProgressEvent FEvent;
  TObject* FSender;
};

Integer MarkOf(const TzvShared& S, const Byte* Buffer) { return GetI32(Buffer + S.FMarkOffset); }
void SetMark(const TzvShared& S, Byte* Buffer, Integer Mark) { PutI32(Buffer + S.FMarkOffset, Mark); }

// The database's change tracking, when it has any (nil otherwise).
IzvCommitDatabase* TrackingOf(TzvCursor& C) {
  auto* db = dynamic_cast<IzvCommitDatabase*>(C.FDatabase);
  if (!db && C.FContext) db = dynamic_cast<IzvCommitDatabase*>(C.FContext->GetDatabase());
  return db;
}

// The rebuild handler's verdict on the live record in Buffer, taken as the cursor's current
// record first (Before, when given, gets a copy of the record as read); true without a
// handler.
bool AskRebuildHandler(TzvCursor& C, Byte* Buffer, Integer RecNo, Byte* Before) {
  if (!C.FOwner || !C.FOwner->HasRebuildHandler()) return true;
  if (Before) std::memcpy(Before, Buffer, static_cast<size_t>(C.FShared->FRecBufSize));
  C.PositionRecord(Buffer, RecNo);
  C.FOwner->SetModified(false);
  return C.FOwner->OnRebuild();
}

bool HandlerChanged(const TzvCursor& C) { return C.FOwner && C.FOwner->HasRebuildHandler() && C.FOwner->Modified(); }

// Moves the records so that slot p holds the record of sorted place p (p = 1 .. Count), where
// Order[p - 1] is the slot that holds that record now. Slots move as stored through a window
// of slots; each run of displaced slots is read and written back in one call each, so a table
// already in order costs no write. The key buffers of Keys follow their records. Returns, for
// every slot 1 .. Order.size(), the slot its record moved to (index 0 unused).
std::vector<Integer> PermuteSlots(TzvShared& S, TzvNewIndexs& Keys, const std::vector<Integer>& Order, Integer Count,
                                  const TProgress& Progress) {
  const Integer n = static_cast<Integer>(Order.size());
  const Integer slotSize = S.FDiskBufSize;
  const Integer window = std::max<Integer>(1, kWindowBytes / slotSize);
  // want[p]: the slot holding the record that belongs at p; from[q]: the place whose record
  // slot q holds now (so want[from[q]] == q).
  std::vector<Integer> want(n + 1), from(n + 1), dest(n + 1, 0);
  for (Integer p = 1; p <= n; ++p) {
    want[p] = Order[p - 1];
    from[Order[p - 1]] = p;
    dest[Order[p - 1]] = p;
  }
  const Integer elemSize = Keys.FKeyBufSize > 0 ? Keys.FKeyBufSize : 1;
  std::vector<Byte> slots(static_cast<size_t>(window) * slotSize), spare(slotSize), elem(elemSize);
  auto swapElems = [&](Integer A, Integer B) {
    Byte* a = Keys.Elem(A);
    Byte* b = Keys.Elem(B);
    std::memcpy(elem.data(), a, elemSize);
    std::memcpy(a, b, elemSize);
    std::memcpy(b, elem.data(), elemSize);
  };
  Integer p = 1;
  while (p <= Count) {
    if (want[p] == p) {
      Progress();
      ++p;
      continue;
    }
    const Integer start = p;
    Integer len = 0;
    while (len < window && start + len <= Count && want[start + len] != start + len) ++len;
    S.ReadSlots(start, len, slots.data());
    try {
      for (Integer k = 0; k < len; ++k) {
        const Integer at = start + k;
        Progress();
        const Integer q = want[at];  // q >= at: every slot before at holds its record already
        if (q == at) continue;
        Byte* mine = slots.data() + static_cast<size_t>(k) * slotSize;
        if (q < start + len) {
          Byte* theirs = slots.data() + static_cast<size_t>(q - start) * slotSize;
          std::swap_ranges(mine, mine + slotSize, theirs);
        } else {
          S.ReadSlots(q, 1, spare.data());
          S.WriteSlots(q, 1, mine);
          std::memcpy(mine, spare.data(), slotSize);
        }
        swapElems(at, q);
        // the record that stood at `at` now stands at q
        const Integer owner = from[at];
        want[owner] = q;
        from[q] = owner;
        want[at] = at;
        from[at] = at;
      }
    } catch (...) {
      try {
        S.WriteSlots(start, len, slots.data());
      } catch (...) {
      }
      throw;
    }
    S.WriteSlots(start, len, slots.data());
    p = start + len;
  }
  Keys.FIndexSorted = nullptr;  // the elements moved: the last sort no longer describes them
  return dest;
}

// Applies a head under the write permission; the caller holds the head lock.
void ApplyHead(TzvCursor& C, const TzvDataHead8& NewHead) {
  C.FShared->MergeHead(NewHead);
  TWritePermission write(C);
  C.FShared->WriteHead(true);
  C.FShared->ResizeData(C.FShared->FDataHead.LastRec);
}

// Runs one whole-table operation. When an exception passes, the write guard it held has
// already ended (and its journal rolled the files back): the heads and trees are read again,
// so that no in-memory head outlives the files, and the cursor's position is restored.
template <typename F>
void WholeTable(TzvCursor& C, F&& Body) {
  const TzvPosition position = C.FPosition;
  try {
    Body();
  } catch (...) {
    C.FPosition = position;
    try {
      C.Resync();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

void TzvCursor::SetHead(const TzvDataHead8& NewHead) {
  WholeTable(*this, [&] { ApplyHead(*this, NewHead); });
}

void TzvCursor::Resize(const TzvDataHead8& NewHead) {
  WholeTable(*this, [&] {
    TTableLock lock(FShared);
    ApplyHead(*this, NewHead);
  });
}

void TzvCursor::Empty() {
  WholeTable(*this, [&] {
    TTableLock lock(FShared);
    TWritePermission write(*this);
    ApplyHead(*this, TzvDataHead8{});
    if (!FShared->FNonIndexed && FShared->FNumIndexs > 0 && FShared->FKeyHandle && FShared->FKeyHandle->IsOpen())
      FShared->EmptyBTree();
  });
  FReindexCount = 0;
}

void TzvCursor::Review() {
  CheckNoTransaction(*this);
  WholeTable(*this, [&] {
    TTableLock lock(FShared);
    const Integer max = FShared->RecordMax();
    if (max < FShared->FDataHead.LastRec) FShared->FDataHead.LastRec = max;
    TWritePermission write(*this);
    FShared->WriteHead(true);
    FShared->ResizeData(FShared->FDataHead.LastRec);
  });
}

void TzvCursor::Resync() {
  FShared->ReadHead(false, true);
  if (FShared->FCtrlBufSize > 0) {
    FCtrlBuffer.resize(static_cast<size_t>(FShared->FCtrlBufSize));
    FShared->ReadCtrls(false, FCtrlBuffer.data(), true);
  }
  if (FShared->FKeyHandle && FShared->FKeyHandle->IsOpen()) {
    FShared->ReadBTree(false, true);
    for (Integer i = 0; i < FShared->TreeCount(); ++i)
      if (TzvTree* t = FShared->GetTree(i)) t->ReadTree(loNone, true);
  }
}

void TzvCursor::Rebuild(TProgressEvent OnProgress, bool Reorder) {
  CheckNoTransaction(*this);
  WholeTable(*this, [&] {
    TzvShared& s = *FShared;
    Byte* buf = WorkBuffer(*this);
    const TProgress progress(*this, std::move(OnProgress));
    const TzvPosition position = FPosition;
    TTableLock lock(FShared);
    TReadCache cache(FShared, FOwner ? FOwner->CacheRecs() : 0);
    const Integer count = std::min(s.RecordMax(), s.FDataHead.LastRec);
    TzvDataHead8 head{};
    std::unique_ptr<TzvNewIndexs> keys = s.CreateNewIndexs(IndexCursor());
    // A tracked table keeps the record as read in the owner's spare buffer, so that the change
    // tracker can record what a handler dropped or changed.
    IzvCommitDatabase* tracking = TrackingOf(*this);
    Byte* before = tracking && FOwner && tracking->TrackHeat(FShared) > 0 ? FOwner->SpareBuffer() : nullptr;
    const bool track = before && !Untracked();
    const bool words = FOwner && FOwner->RebuildWords() && FDatabase;
    std::vector<Integer> toNumber;
    Integer freeLink = 0;                   // the new free list's head so far
    Integer freeAtLive = 0, badAtLive = 0;  // FreeRec and BadRecs as of the last live slot
    TWritePermission write(*this);
    for (Integer i = 1; i <= count; ++i) {
      if (i % 2 == 0) progress();
      s.ReadRec(TCacheMode{cmRead}, false, false, kAllStates, i, buf);
      Integer mark = MarkOf(s, buf);
      if (mark == kzvMarkInUse && !AskRebuildHandler(*this, buf, i, before)) {
        mark = kFreedMark;
        s.CacheEvent(this, zvRecordDeleted, i, before);
        if (track) tracking->ChangeTrack(FShared, nullptr, before, u'D', 0);
      }
      if (mark == kzvMarkInUse) {
        if (words) FDatabase->WordRebuild(FShared, buf);
        ++head.NumRecs;
        if (head.FirstRec == 0) head.FirstRec = i;
        head.LastRec = i;
        if (s.FAutoOffset > 0) {
          const Integer value = GetI32(buf + s.FAutoOffset);
          if (value < 1)
            toNumber.push_back(i);
          else if (value > head.AutoRec)
            head.AutoRec = value;
        }
        if (HandlerChanged(*this)) {
          s.NextRev(buf, nullptr);
          s.CacheEvent(this, zvRecordUpdated, i, buf);
          const Integer size = s.WriteRec(TCacheMode{}, i, buf, before, kzvMarkInUse);
          if (track) tracking->ChangeTrack(FShared, buf, before, u'U', size);
        }
        keys->Make(i, buf);
        freeAtLive = freeLink;
        badAtLive = head.BadRecs;
        continue;
      }
      if (mark == kzvMarkCorrupt) {
        // the mark keeps the bad check word; the raw write gives the slot a good one again
        mark = static_cast<Integer>(static_cast<Cardinal>(GetU16(buf)) - static_cast<Cardinal>(kDamagedBase));
        SetMark(s, buf, mark);
        s.WriteRaw(i, buf);
      }
      if (static_cast<Cardinal>(mark) > kLastFreeMark) {
        ++head.BadRecs;
      } else {
        if (mark != freeLink) {
          SetMark(s, buf, freeLink);
          s.WriteRaw(i, buf);
        }
        freeLink = i;
      }
    }
    // Free and damaged slots behind the last live slot go with the file cut: the head keeps the
    // free list and the bad count as they stood at the last live slot, so FreeRec names a slot
    // the file holds and BadRecs counts only damaged slots the file keeps.
    head.FreeRec = freeAtLive;
    head.BadRecs = badAtLive;
    s.FDataHandle->FlushCache(true);  // raw writes went around the read window
    for (const Integer rec : toNumber) {
      s.ReadRaw(rec, buf);
      if (head.AutoRec == kMaxAutoInc)
        throw EDatabaseError(u"Table '%s' at AutoInc limit %d", {TableNameOf(*this), head.AutoRec});
      PutI32(buf + s.FAutoOffset, ++head.AutoRec);
      s.NextRev(buf, nullptr);
      s.WriteRaw(rec, buf);
      keys->Make(rec, buf);
    }
    Integer recNo = position.RecNo;  // the cursor's record number once the slots have moved
    if (Reorder) {
      const Integer clustered = s.FNumIndexs > 0 ? FindClustered(*s.FIndexDefs, FOwner ? FOwner->ClusterIndexName() : String()) : -1;
      if (s.FNumIndexs == 0 || clustered >= 0) {
        keys->Sort(s.FNumIndexs == 0 ? nullptr : keys->GetItem(clustered));
        Assert(keys->FKeyCount == head.NumRecs, u"Unable to permute with partial ordering");
        if (head.NumRecs > 0) {
          const std::vector<Integer> dest = PermuteSlots(s, *keys, keys->FKeyRecs, head.NumRecs, progress);
          if (position.RecNo >= 1 && position.RecNo < static_cast<Integer>(dest.size()) && dest[position.RecNo] > 0)
            recNo = dest[position.RecNo];
        }
        head.LastRec = head.NumRecs;
        head.FreeRec = 0;
        head.BadRecs = 0;  // every damaged slot now lies behind the records and goes with the cut
        head.FirstRec = head.NumRecs > 0 ? 1 : 0;
      }
    }
    ApplyHead(*this, head);
    keys->Write(progress.Forward());
    FPosition = position;
    FPosition.RecNo = recNo;
  });
}

void TzvCursor::Reclaim(TProgressEvent OnProgress) {
  CheckNoTransaction(*this);
  WholeTable(*this, [&] {
    TzvShared& s = *FShared;
    Byte* buf = WorkBuffer(*this);
    const TProgress progress(*this, std::move(OnProgress));
    TzvPosition position = FPosition;
    {
      TTableLock lock(FShared);
      TReadCache cache(FShared, FOwner ? FOwner->CacheRecs() : 0);
      const Integer count = std::min(s.RecordMax(), s.FDataHead.LastRec);
      TzvDataHead8 head{};
      std::unique_ptr<TzvNewIndexs> keys = s.CreateNewIndexs(IndexCursor());
      TWritePermission write(*this);
      for (Integer i = 1; i <= count; ++i) {
        if (i % 2 == 0) progress();
        s.ReadRec(TCacheMode{cmRead}, false, false, kAllStates, i, buf);
        const bool live = MarkOf(s, buf) == kzvMarkInUse && AskRebuildHandler(*this, buf, i, nullptr);
        Integer moved = 0;
        if (live) {
          moved = ++head.NumRecs;
          if (s.FAutoOffset > 0) head.AutoRec = std::max(head.AutoRec, GetI32(buf + s.FAutoOffset));
          keys->Make(moved, buf);
          // a record the handler changed is written also where it stays, so that its slot and
          // its keys agree
          if (moved < i || HandlerChanged(*this)) s.WriteRaw(moved, buf);
        }
        if (position.RecNo == i) position.RecNo = moved;
      }
      head.LastRec = head.NumRecs;
      ApplyHead(*this, head);
      keys->Write(progress.Forward());
      FPosition = position;
    }
  });
  FShared->DataEvent(this, zvTableResized, 0, nullptr);
}

void TzvCursor::CreateNewIndexs() {
  CheckNoTransaction(*this);
  if (FNewIndexs) return;
  FNewIndexs = FShared->CreateNewIndexs(IndexCursor()).release();
  FReindexCount = GetRecordCount();
}

void TzvCursor::WriteNewIndexs(TProgressEvent OnProgress) {
  CheckNoTransaction(*this);
  WholeTable(*this, [&] {
    std::unique_ptr<TzvNewIndexs> keys(FNewIndexs);
    FNewIndexs = nullptr;
    if (!keys) return;
    if (!keys->FAllEmpty || GetRecordCount() == 0) {
      TWritePermission write(*this);
      FShared->ReadHead(false, false);  // the tree build checks its key counts against the head
      keys->Write(TProgress(*this, std::move(OnProgress)).Forward());
    }
  });
}

}  // namespace ledgora
