// Byte-range locks of TOSFile: the lock map of the object's own nested locks, ghost offsets,
// the retried lock and unlock, lock tests (by lock and by read), the slot scans, locked reads
// and writes of file heads, and the unlock thread that finishes unlocks the OS refused.
//
// A map entry exists from the first grant of a range until its count drops to 0 or the file
// closes. The OS is asked only after the map accepted the range, so conflicts with the
// object's own locks cost no system call.
#include <cstring>

#include "OSError.h"
#include "uException.h"
#include "uFileUtils.h"
#include "uFileUtils_Internal.h"

namespace ledgora {

using namespace fileutils_detail;

// ---- Lock map ----

TLockMap::~TLockMap() { ClearLocks(); }

Integer TLockMap::Compare(void* Item1, void* Item2) {
  const auto* a = static_cast<TLockItem*>(Item1);
  const auto* b = static_cast<TLockItem*>(Item2);
  const Int64 d = (a->Offset + a->Length) - (b->Offset + b->Length);
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

TLockItem* TLockMap::FindLockAfter(Int64 Offset) {
  TLockItem key{Offset, 0, 0, 0, false};
  return static_cast<TLockItem*>(FindGT(&key));
}

TLockItem* TLockMap::FindLock(Int64 Offset, Integer Length) {
  TLockItem key{Offset, Length, 0, 0, false};
  return static_cast<TLockItem*>(Find(&key));
}

bool TLockMap::LockOverlaps(Int64 Offset, Integer Length, bool CountSame) {
  TLockItem* p = FindLockAfter(Offset);
  if (!p) return false;
  if (!CountSame && p->Offset == Offset && p->Length == Length) return false;
  return p->Offset < Offset + Length;
}

TLockItem* TLockMap::AddLock(Int64 Offset, Integer Length, bool Excl) {
  TLockItem* p = FindLockAfter(Offset);
  if (p && p->Offset == Offset && p->Length == Length && !Excl) {
    ++p->Count;
    return p;
  }
  if (p && p->Offset < Offset + Length) return nullptr;
  auto* item = new TLockItem{Offset, Length, 1, 0, Excl};
  Add(item);
  return item;
}

void TLockMap::ReleaseLock(TLockItem* P) {
  --P->Count;
  P->Excl = false;
  if (P->Count <= 0) {
    Detach(P);
    delete P;
  }
}

void TLockMap::ClearLocks() {
  std::vector<TLockItem*> items;
  for (PuRBTreeNode n = Lowest(); n; n = Successor(n)) items.push_back(static_cast<TLockItem*>(n->Item));
  Clear();
  for (TLockItem* p : items) delete p;
}

// ---- Range texts ----

String GroupSlotText(Int64 Offset, Int64 Length, Integer GroupSize) {
  return Format(u"[G%d:%s%d]", {Offset / (2 * Int64(GroupSize)), Length > 1 ? u"X" : u"",
                                (Offset + Length - 1) % GroupSize});
}

String LockRangeText(Int64 Offset, Int64 Length, Int64 GhostOffset, Integer GroupSize, bool Ghost) {
  if (Ghost) Offset ^= GhostOffset;
  const char16_t* marker = u"P";
  if (GhostOffset != 0 && (Offset & GhostOffset) != 0) {
    Offset &= ~GhostOffset;
    marker = u"";
  }
  String text = Format(u"%d%s:%d", {Offset, marker, Length});
  if (GroupSize != 0) text += u" " + GroupSlotText(Offset, Length, GroupSize);
  return text;
}

// ---- Unlocks with retries and the unlock thread ----

namespace {

// The range text is built only when the unlock fails finally (it is needed for the record and
// the deferred request); the common path formats nothing.
template <typename TName>
bool UnlockRetryAny(const String& FileName, const TName& LockNameOf, THandle Handle, Int64 Offset,
                    Int64 Length) {
  Integer tries = std::max(LockRetryCount, 1);
  Integer wait = LockRetryWait;
  Cardinal err;
  for (;;) {
    if (UnlockFileNow(Handle, Offset, Length)) return true;
    err = GetLastError();
    if (--tries <= 0 || !InRetryErrors(err, kUnlockRetryErrors)) break;
    SleepMs(wait);
    wait *= 2;
  }
  const String LockName = LockNameOf();
  if (err != ERROR_NOT_LOCKED)
    Diag(u"Unlock Failed", Format(u"%s (%d) %s Err %d\r\n%s", {FileName, Handle, LockName, err, StackText()}));
  // The caller goes on as if unlocked; the unlock thread finishes the job.
  if (TUnlockThread* t = UnlockThread()) t->AddWork(FileName, LockName, Handle, Offset, Length, err);
  return false;
}

}  // namespace

bool UnlockRangeRetry(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
                      Int64 Length) {
  return UnlockRetryAny(FileName, [&] { return LockName; }, Handle, Offset, Length);
}

bool UnlockHighRetry(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
                     Int64 Length) {
  return UnlockRetryAny(FileName, [&] { return LockName; }, Handle, Offset, Length);
}

Cardinal TUnlockItem::Attempt() const {
  if (UnlockFileNow(Handle, Offset, Length)) return 0;
  const Cardinal e = GetLastError();
  return e ? e : ERROR_IO_DEVICE;
}

// Active from construction, so that work handed over before the thread first runs is queued
// rather than refused.
TUnlockThread::TUnlockThread() {
  FActive = true;
  FThread = std::thread([this] { Execute(); });
}

TUnlockThread::~TUnlockThread() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FTerminated = true;
    FSignalled = true;
  }
  FEvent.notify_all();
  if (FThread.joinable()) FThread.join();
}

bool TUnlockThread::AddWork(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
                            Int64 Length, Cardinal Error) {
  if (!FActive) return false;
  {
    std::lock_guard<std::mutex> g(FLock);
    FUnlocks.push_back(TUnlockItem{FileName, LockName, Handle, Offset, Length, Error, OSFileTicks()});
    FSignalled = true;
  }
  FEvent.notify_all();
  return true;
}

void TUnlockThread::RemoveWork(THandle Handle) {
  std::lock_guard<std::mutex> g(FLock);
  std::erase_if(FUnlocks, [Handle](const TUnlockItem& i) { return i.Handle == Handle; });
}

Integer TUnlockThread::QueueCount() {
  std::lock_guard<std::mutex> g(FLock);
  return Integer(FUnlocks.size());
}

void TUnlockThread::Execute() {
  std::unique_lock<std::mutex> lk(FLock);
  while (!FTerminated) {
    if (FUnlocks.empty()) {
      FEvent.wait(lk, [this] { return FSignalled; });
      FSignalled = false;
      continue;
    }
    TUnlockItem item = std::move(FUnlocks.front());
    FUnlocks.pop_front();
    // The attempt runs under the queue lock so that RemoveWork of a handle that is about to
    // close never races with an unlock through it.
    const Cardinal err = item.Attempt();
    if (err == 0) {
      Diag(u"Unlock Deferred", Format(u"%s (%d) %s Err %d Elapsed %dms",
                                      {item.FileName, item.Handle, item.LockName, item.Error,
                                       Cardinal(OSFileTicks() - item.StartTime)}));
    } else if (err != ERROR_NOT_LOCKED && err != ERROR_INVALID_HANDLE) {
      FUnlocks.push_back(std::move(item));
      FEvent.wait_for(lk, std::chrono::milliseconds(1000), [this] { return FTerminated; });
    }
  }
  FActive = false;
}

// ---- TOSFile: locks ----

void TOSFile::CheckLockRange(Int64 Offset, Int64 Length) const {
  if (Offset < 0 || Length <= 0 || Offset > FileReservedBase - Length)
    throw Exception(u"Lock range out of range '%s' %d:%d", {FFileName, Offset, Length});
}

void TOSFile::LogLockLong(bool Granted, Int64 Offset, Int64 Length, Cardinal Error, Cardinal Elapsed) {
  Diag(u"Lock Long", Format(u"%s %s (%d) %s Err %d ms %d\r\n%s",
                            {Granted ? u"Grant" : u"Fail", FFileName, FHandle,
                             LockRangeText(Offset, Length, FGhostOffset, FGroupSize, false), Error, Elapsed,
                             StackText()}));
}

void TOSFile::TimeGrant(Cardinal Start, bool Granted, Int64 Offset, Int64 Length, Cardinal Error) {
  if (!FTimeLocks && !LockBudgetActive) return;
  const Cardinal elapsed = LockTicks() - Start;
  ChargeLockBudget(elapsed);
  if (FStats) {
    ++FStats->Stats.GrantCount;
    FStats->Stats.GrantTime += elapsed;
  }
  if (FTimeLocks && elapsed >= LockLongThreshold) LogLockLong(Granted, Offset, Length, Error, elapsed);
}

TLockOp TOSFile::LockSys(Int64 Offset, Integer Length, bool Excl, bool Ghost, bool Retry, bool Confirm,
                         const String& Text) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  CheckLockRange(Offset, Length);
  const Cardinal start = LockTimeStart(FTimeLocks);
  TLockItem* p = FLockMap->AddLock(Offset, Length, Excl);
  if (!p) return loProbe;
  TLockOp result = loShare;
  Cardinal error = 0;
  if (!FExclusive) {
    if (!FLockOp) FLockOp = std::make_unique<TLockRetryOp>(this);
    FLockOp->Prepare(Offset, Length, Excl, Retry, Confirm, Text);
    try {
      FLockOp->Attempt();
    } catch (...) {
      FLockMap->ReleaseLock(p);
      throw;
    }
    result = FLockOp->FResult;
    error = FLockOp->GetError();
    if (result == loNone) {
      FLockMap->ReleaseLock(p);
      p = nullptr;
    }
  }
  if (FTimeLocks || LockBudgetActive) {
    if (p) p->Time = LockTicks();
    TimeGrant(start, result == loShare, Offset, Length, error);
  }
  if (result == loNone) SetLastError(error);
  return result;
}

TLockOp TOSFile::Lock(Int64 Offset, Integer Length, bool Excl, bool Ghost) {
  return LockSys(Offset, Length, Excl, Ghost, false, false, String());
}

TLockOp TOSFile::LockRetry(Int64 Offset, Integer Length, bool Excl, bool Ghost, const String& Text) {
  return LockSys(Offset, Length, Excl, Ghost, true, false, Text);
}

void TOSFile::LockAbort(Int64 Offset, Integer Length, bool Excl, bool Ghost, const String& Text) {
  if (LockRetry(Offset, Length, Excl, Ghost, Text) != loShare) {
    if (GetLastError() == 0) SetLastError(ERROR_LOCK_VIOLATION);
    RaiseOSErrorFmt(u"Lock failed '%s'", {FFileName});
  }
}

bool TOSFile::UnlockSpan(Int64 Offset, Int64 Length, std::vector<std::pair<Int64, Int64>> Ranges, bool Ghost) {
  CheckOpen();
  if (FTimeLocks || LockBudgetActive) return false;  // hold times are taken lock by lock
  if (Ghost) {
    Offset ^= FGhostOffset;
    for (auto& r : Ranges) r.first ^= FGhostOffset;
  }
  std::vector<TLockItem*> items;
  items.reserve(Ranges.size());
  for (const auto& [offset, length] : Ranges) {
    TLockItem* p = FLockMap->FindLock(offset, Integer(length));
    if (!p || p->Offset != offset || p->Length != length || p->Count != 1) return false;
    items.push_back(p);
  }
  if (!FExclusive && !FileUnlockSpan(FHandle, Offset, Length, Ranges)) return false;
  for (TLockItem* p : items) FLockMap->ReleaseLock(p);
  return true;
}

void TOSFile::Unlock(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  TLockItem* p = FLockMap->FindLock(Offset, Length);
  auto text = [&] { return LockRangeText(Offset, Length, FGhostOffset, FGroupSize, false); };
  // Only the very range that was locked can be unlocked: an entry that merely ends at the
  // same byte is another lock.
  if (!p || p->Offset != Offset)
    throw Exception(u"Unlock failed (Mem) '%s' %s (%s)", {FFileName, text(), GetLocks()});
  const Cardinal t = p->Time;
  FLockMap->ReleaseLock(p);
  if (!FExclusive) UnlockRetryAny(FFileName, text, FHandle, Offset, Length);
  if (FTimeLocks || LockBudgetActive) {
    const Cardinal held = LockTicks() - t;
    ChargeLockBudget(held);
    if (FStats) {
      ++FStats->Stats.HoldCount;
      FStats->Stats.HoldTime += held;
    }
    if (FTimeLocks && held >= LockLongThreshold)
      Diag(u"Lock Long", Format(u"Hold %s (%d) %s ms %d\r\n%s", {FFileName, FHandle, text(), held, StackText()}));
  }
}

Integer TOSFile::LockCount() const { return FLockMap->GetCount(); }

String TOSFile::GetLocks() const {
  String out;
  for (PuRBTreeNode n = FLockMap->Lowest(); n; n = FLockMap->Successor(n)) {
    auto* p = static_cast<TLockItem*>(n->Item);
    if (!out.empty()) out += u" ";
    out += LockRangeText(p->Offset, p->Length, FGhostOffset, FGroupSize, false);
  }
  return out;
}

TLockOp TOSFile::LockHigh(Int64 Offset, Int64 Length, bool Ghost, bool Retry, const String& Text) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  CheckLockRange(Offset, Length);
  if (!FLockHighOp) FLockHighOp = std::make_unique<TLockHighOp>(this);
  FLockHighOp->Prepare(Offset, Length, Retry, false, Text);
  FLockHighOp->Attempt();
  return FLockHighOp->FResult;
}

void TOSFile::UnlockHigh(Int64 Offset, Int64 Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  UnlockHighRetry(FFileName, LockRangeText(Offset, Length, FGhostOffset, 0, false), FHandle, Offset, Length);
}

void TOSFile::CloseLocks() {
  for (PuRBTreeNode n = FLockMap->Lowest(); n; n = FLockMap->Successor(n)) {
    auto* p = static_cast<TLockItem*>(n->Item);
    if (!FExclusive)
      for (Integer i = 0; i < p->Count; ++i) UnlockFileNow(FHandle, p->Offset, p->Length);
  }
  FLockMap->ClearLocks();
}

// ---- Lock tests ----

bool TOSFile::TestRange(Int64 Offset, Integer Length) {
  const Cardinal t0 = FTimeLocks ? LockTicks() : 0;
  const bool granted = LockFileNow(FHandle, Offset, Length, true);
  const Cardinal err = GetLastError();
  if (FStats) {
    ++FStats->Stats.LockCount;
    if (FTimeLocks) FStats->Stats.LockTime += LockTicks() - t0;
  }
  if (!granted) {
    SetLastError(err);
    return true;
  }
  UnlockRetryAny(
      FFileName, [&] { return LockRangeText(Offset, Length, FGhostOffset, FGroupSize, false); }, FHandle, Offset,
      Length);
  SetLastError(ERROR_SUCCESS);
  return false;
}

bool TOSFile::LockTest(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  CheckLockRange(Offset, Length);
  return TestRange(Offset, Length);
}

bool TOSFile::LockTestMem(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  return FLockMap->LockOverlaps(Offset, Length, true);
}

bool TOSFile::LockTestRead(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  if (FLockMap->LockOverlaps(Offset, Length, true)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return true;
  }
  thread_local std::vector<Byte> scratch(65536);  // its content is never used
  Int64 pos = Offset;
  Integer left = Length;
  while (left > 0) {
    const Integer chunk = std::min(left, Integer(65536));
    if (ReadOffset(pos, scratch.data(), chunk) < 0) {
      const Cardinal err = GetLastError();
      if (err == ERROR_LOCK_VIOLATION) return true;
      if (err == ERROR_HANDLE_EOF) SetLastError(ERROR_SUCCESS);
    }
    pos += chunk;
    left -= chunk;
  }
  return false;
}

bool TOSFile::LockTestOpt(Int64 Offset, Integer Length, bool Ghost) {
  if (LockReadProbe && FReadProbe) return LockTestRead(Offset, Length, Ghost);
  return LockTest(Offset, Length, Ghost);
}

Integer TOSFile::TestRangeChecked(Int64 Offset, Integer Length) {
  if (!LockTestOpt(Offset, Length, false)) return 0;
  const Cardinal err = GetLastError();
  if (err != ERROR_LOCK_VIOLATION && err != ERROR_SHARING_VIOLATION) return -1;
  return 1;
}

void TOSFile::LockTestCheck(Int64 Offset, Integer Length, bool Ghost) {
  if (FReadProbe) return;
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  TBoolArray held;
  if (LockScan(Offset, Length, false, held) <= 0) return;
  for (Integer i = 0; i < Length; ++i)
    if (held[size_t(i)] && !LockTestRead(Offset + i, 1, false)) return;
  FReadProbe = true;
}

Integer TOSFile::LockRight(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  if (Length < 1) return 0;
  const Integer whole = TestRangeChecked(Offset, Length);
  if (whole <= 0) return whole;
  Integer lo = 0, hi = Length;
  while (lo < hi) {
    const Integer mid = (lo + hi) / 2;
    const Integer r = TestRangeChecked(Offset + mid, Length - mid);
    if (r < 0) return -1;
    if (r > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return hi;
}

Integer TOSFile::LockLeft(Int64 Offset, Integer Length, bool Ghost) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  if (Length < 1) return Length;
  const Integer whole = TestRangeChecked(Offset, Length);
  if (whole < 0) return -1;
  if (whole == 0) return Length;
  Integer lo = 0, hi = Length;
  while (lo < hi) {
    const Integer mid = (lo + hi + 1) / 2;
    const Integer r = TestRangeChecked(Offset + lo, mid - lo);
    if (r < 0) return -1;
    if (r > 0)
      hi = mid - 1;
    else
      lo = mid;
  }
  return lo;
}

Integer TOSFile::ScanRange(Int64 Offset, Integer Length, Integer Base, TBoolArray& Locks) {
  const Integer r = TestRangeChecked(Offset, Length);
  if (r <= 0) return r;
  if (Length == 1) {
    Locks[size_t(Base)] = true;
    return 1;
  }
  const Integer half = Length / 2;
  const Integer a = ScanRange(Offset, half, Base, Locks);
  if (a < 0) return -1;
  const Integer b = ScanRange(Offset + half, Length - half, Base + half, Locks);
  if (b < 0) return -1;
  return a + b;
}

Integer TOSFile::LockScan(Int64 Offset, Integer Length, bool Ghost, TBoolArray& Locks) {
  CheckOpen();
  if (Ghost) Offset ^= FGhostOffset;
  Locks.assign(size_t(std::max(Length, 0)), false);
  if (Length < 1) return 0;
  return ScanRange(Offset, Length, 0, Locks);
}

// ---- Locked reads and writes of file heads ----

void TOSFile::WaitLockRange(Int64 Offset, Integer Length, bool Excl) {
  const Cardinal first = OSFileTicks();
  Integer wait = LockRetryWait;
  for (;;) {
    const Cardinal t0 = FTimeLocks ? LockTicks() : 0;
    const bool ok = LockFileNow(FHandle, Offset, Length, Excl);
    if (FStats) {
      ++FStats->Stats.LockCount;
      if (FTimeLocks) FStats->Stats.LockTime += LockTicks() - t0;
    }
    if (ok) return;
    if (Cardinal(OSFileTicks() - first) > 5000) RaiseOSErrorFmt(u"Lock failed '%s'", {FFileName});
    SleepMs(wait);
    wait *= 2;
  }
}

void TOSFile::ReadSyncFrom(Int64 Offset, void* Buffer, Integer Count, TSyncLevel Sync) {
  const bool lock = Count != 0 && SyncLevel >= Sync;
  if (!lock) {
    ReadFrom(Offset, Buffer, Count);
    return;
  }
  CheckOpen();
  CheckLockRange(Offset, Count);
  WaitLockRange(Offset, Count, false);
  try {
    ReadFrom(Offset, Buffer, Count);
  } catch (...) {
    UnlockRetryAny(FFileName, [&] { return LockRangeText(Offset, Count, 0, 0, false); }, FHandle, Offset, Count);
    throw;
  }
  UnlockRetryAny(FFileName, [&] { return LockRangeText(Offset, Count, 0, 0, false); }, FHandle, Offset, Count);
}

void TOSFile::WriteSyncFrom(Int64 Offset, const void* Buffer, Integer Count, TSyncLevel Sync) {
  const bool lock = Count != 0 && SyncLevel >= Sync;
  const bool flush = Count != 0 && FlushLevel >= Sync && !FExclusive;
  if (lock) {
    CheckOpen();
    CheckWritable();
    CheckLockRange(Offset, Count);
    WaitLockRange(Offset, Count, true);
    try {
      WriteFrom(Offset, Buffer, Count);
    } catch (...) {
      UnlockRetryAny(FFileName, [&] { return LockRangeText(Offset, Count, 0, 0, false); }, FHandle, Offset, Count);
      throw;
    }
    UnlockRetryAny(FFileName, [&] { return LockRangeText(Offset, Count, 0, 0, false); }, FHandle, Offset, Count);
  } else {
    WriteFrom(Offset, Buffer, Count);
  }
  if (flush) Flush(true);
}

}  // namespace ledgora
