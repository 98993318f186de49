// The cache window of TOSFile, the minimal-write check, the flush thread, FlushDirtyFiles and
// the per-path I/O statistics.
//
// Window states: empty (FCacheCount = 0) -> clean (filled by ReadCache) or dirty (filled by
// WriteCache or a write-back write) -> written by FlushCache(false) (clean) -> emptied by
// FlushCache(true), DropCache, Resize and Close. Clamp(A, B, C) = max(0, min(A - B, C)).
#include <algorithm>
#include <cstring>

#include "OSError.h"
#include "uChecksum.h"
#include "uException.h"
#include "uFileUtils.h"
#include "uFileUtils_Internal.h"

namespace ledgora {

using namespace fileutils_detail;

namespace {
Int64 Clamp(Int64 A, Int64 B, Int64 C) { return std::max<Int64>(0, std::min(A - B, C)); }
}  // namespace

void TOSFile::CacheChanged() {
  if (CrcCache) FCacheCrc = Crc16(FCachePtr.data(), size_t(FCacheCount), CrcSeed);
}

void TOSFile::CacheCheck() const {
  // A mismatch means the window was overwritten in memory.
  if (CrcCache && FCacheCount > 0) Assert(Crc16(FCachePtr.data(), size_t(FCacheCount), CrcSeed) == FCacheCrc);
}

void TOSFile::ReadCache(Int64 Offset, Integer Count, Integer Size) {
  if (!IOCache) return;
  CheckOpen();
  FlushCache(true);
  Assert(Size <= FCacheSize);
  const Cardinal t0 = OSFileTicks();
  const Integer n = ReadOffset(Offset, FCachePtr.data(), Size);
  if (n < 0) RaiseOSErrorFmt(u"Read failed '%s'", {FFileName});
  if (FStats) {
    FStats->Stats.ReadBytes += n;
    ++FStats->Stats.ReadCount;
    FStats->Stats.ReadTime += OSFileTicks() - t0;
  }
  if (n < Count) {
    if (n == 0) throw ReadPastEOFException(u"Read past EOF '%s'", {FFileName});
    throw PartialReadException(u"Partial read '%s'", {FFileName});
  }
  FCacheOffset = Offset;
  FCacheCount = n;
  FCacheCost = n;
  CacheChanged();
}

void TOSFile::WriteCache(Int64 Offset, const void* Buffer, Integer Count) {
  CheckOpen();
  CheckWritable();
  FlushCache(true);
  Assert(Count <= FCacheSize);
  FCacheOffset = Offset;
  FCacheCount = Count;
  FCacheDirty = true;
  FCacheCost = 0;
  std::memcpy(FCachePtr.data(), Buffer, size_t(Count));
  SetDirty();
  CacheChanged();
}

void TOSFile::FlushCache(bool Empty) {
  if (FCacheCount == 0) return;
  CacheCheck();
  if (FCacheDirty) {
    WriteFrom(FCacheOffset, FCachePtr.data(), FCacheCount);  // a failure leaves the window dirty
    FCacheDirty = false;
  }
  if (Empty) {
    FCacheCount = 0;
    FCacheOffset = 0;
    FCacheWaste += FCacheCost;
    FCacheCost = 0;
    CacheChanged();
  }
}

void TOSFile::DropCache() {
  FDirty = false;
  FCacheDirty = false;
  FlushCache(true);
}

bool TOSFile::CanReadCache(Int64 Offset, Integer Count) const {
  return IOCache && FCacheCount > 0 && Offset < FCacheOffset + FCacheCount && Offset + Count > FCacheOffset;
}

bool TOSFile::CanWriteCache(Int64 Offset, Integer Count) const {
  return IOCache && FCacheDirty && Offset < FCacheOffset + FCacheSize && Offset + Count > FCacheOffset &&
         Offset <= FCacheOffset + FCacheCount;
}

void TOSFile::ReadCacheFrom(Int64 Offset, void* Buffer, Integer Count) {
  if (!IOCache || FCacheMode.Empty() || FCacheSize == 0) {
    ReadFrom(Offset, Buffer, Count);
    return;
  }
  CheckOpen();
  auto* buf = static_cast<Byte*>(Buffer);
  if (CanReadCache(Offset, Count)) {
    CacheCheck();
    Integer n = Integer(Clamp(FCacheOffset, Offset, Count));  // bytes before the window
    if (n > 0) {
      ReadFrom(Offset, buf, n);
      Offset += n;
      buf += n;
      Count -= n;
    }
    n = Integer(Clamp(FCacheOffset + FCacheCount, Offset, Count));
    const Int64 pos = Clamp(Offset, FCacheOffset, FCacheCount);
    std::memcpy(buf, FCachePtr.data() + pos, size_t(n));
    FCacheCost = std::max(0, FCacheCost - n);
    Offset += n;
    buf += n;
    Count -= n;
  }
  if (Count > 0) {
    if (!FCacheMode.Contains(cmRead) || FCacheMode.Contains(cmManual) || Count > FCacheSize) {
      ReadFrom(Offset, buf, Count);
    } else {
      ReadCache(Offset, Count, FCacheSize);
      std::memcpy(buf, FCachePtr.data(), size_t(Count));
      FCacheCost = std::max(0, FCacheCost - Count);
    }
  }
}

void TOSFile::WriteCacheFrom(Int64 Offset, const void* Buffer, Integer Count) {
  CheckOpen();
  CheckWritable();
  if (Count > 0) {
    if (IOSFileWriteObserver* o = OSFileWriteObserver()) o->BeforeWrite(*this, Offset, Count, false);
  }
  const auto* buf = static_cast<const Byte*>(Buffer);
  // Written past the window: its overlapping bytes take the new content, so that the window
  // never serves stale bytes.
  auto patch = [this](Int64 At, const Byte* Src, Integer N) {
    if (FCacheCount == 0 || At >= FCacheOffset + FCacheCount || At + N <= FCacheOffset) return;
    const Int64 a = std::max(At, FCacheOffset);
    const Int64 b = std::min(At + N, FCacheOffset + FCacheCount);
    std::memcpy(FCachePtr.data() + (a - FCacheOffset), Src + (a - At), size_t(b - a));
    CacheChanged();
  };
  if (!IOCache || !FCacheMode.Contains(cmWrite) || FCacheSize == 0) {
    WriteFrom(Offset, buf, Count);
    patch(Offset, buf, Count);
    return;
  }
  if (CanWriteCache(Offset, Count)) {
    CacheCheck();
    Integer n = Integer(Clamp(FCacheOffset, Offset, Count));  // bytes before the window
    if (n > 0) {
      WriteFrom(Offset, buf, n);
      Offset += n;
      buf += n;
      Count -= n;
    }
    n = Integer(Clamp(FCacheOffset + FCacheSize, Offset, Count));
    const Integer p = Integer(Clamp(Offset, FCacheOffset, FCacheSize));
    std::memcpy(FCachePtr.data() + p, buf, size_t(n));
    SetDirty();
    FCacheCount = std::max(FCacheCount, p + n);
    CacheChanged();
    Offset += n;
    buf += n;
    Count -= n;
    if (FCacheCount == FCacheSize) FlushCache(false);
  }
  if (Count > 0) {
    if (Count < FCacheSize) {
      WriteCache(Offset, buf, Count);
    } else {
      WriteFrom(Offset, buf, Count);
      patch(Offset, buf, Count);
    }
  }
}

void TOSFile::SetCacheSize(Integer Value) {
  if (Value == FCacheSize) return;
  InternalCheck(Value >= 0, u"Cache size must not be negative");
  if (IsOpen()) FlushCache(false);
  FCacheSize = Value;
  if (FCacheCount > Value) FCacheCount = Value;
  if (IsOpen()) FCachePtr.resize(size_t(Value));
  CacheChanged();
}

void TOSFile::SetCacheMode(TCacheMode Value) {
  if (Value == FCacheMode) return;
  FCacheMode = Value;
  if (IsOpen()) FlushCache(!Value.Contains(cmRead));
}

void TOSFile::TrackMin(Integer Size, Integer Count) {
  if (FStats) FStats->Stats.WriteMinBytes += Count - Size;
}

void TOSFile::CheckMin(Int64 Offset, const void* Buffer, const void* OldBuffer, Integer Size, Integer Count) {
  if (OldBuffer) {
    const auto* nb = static_cast<const Byte*>(Buffer);
    const auto* ob = static_cast<const Byte*>(OldBuffer);
    if (FDebugBuffer.size() < size_t(Count)) FDebugBuffer.resize(size_t(Count));
    ReadFrom(Offset, FDebugBuffer.data(), Count);
    if (FStats) {
      --FStats->Stats.ReadCount;
      FStats->Stats.ReadBytes -= Count;
    }
    for (Integer i = 0; i < Count; ++i)
      if (FDebugBuffer[size_t(i)] != ob[i])
        throw Exception(u"%s Read mismatch offset %d size %d count %d a %d", {FFileName, Offset, Size, Count, i});
    for (Integer i = Size; i < Count; ++i)
      if (nb[i] != ob[i])
        throw Exception(u"%s Min mismatch offset %d size %d count %d at %d", {FFileName, Offset, Size, Count, i - Size});
    if (Size > 0) Assert(nb[Size - 1] != ob[Size - 1]);
  }
  TrackMin(Size, Count);
}

// ---- Flush thread ----

// Active from construction, so that work handed over before the thread first runs is queued
// rather than refused.
TFlushThread::TFlushThread() {
  FActive = true;
  FThread = std::thread([this] { Execute(); });
}

TFlushThread::~TFlushThread() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FTerminated = true;
    FSignalled = true;
  }
  FEvent.notify_all();
  if (FThread.joinable()) FThread.join();
}

bool TFlushThread::AddWork(THandle Handle) {
  if (!FActive) return false;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (std::find(FHandles.begin(), FHandles.end(), Handle) == FHandles.end()) FHandles.push_back(Handle);
    FSignalled = true;
  }
  FEvent.notify_all();
  return true;
}

void TFlushThread::RemoveWork(THandle Handle) {
  std::unique_lock<std::mutex> lk(FLock);
  std::erase(FHandles, Handle);
  FIdle.wait(lk, [&] { return FBusy != Handle; });
  FFailed.erase(Handle);
}

void TFlushThread::SettleWork(THandle Handle) {
  std::unique_lock<std::mutex> lk(FLock);
  std::erase(FHandles, Handle);
  FIdle.wait(lk, [&] { return FBusy != Handle; });
}

Cardinal TFlushThread::TakeFailure(THandle Handle) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FFailed.find(Handle);
  if (it == FFailed.end()) return 0;
  const Cardinal e = it->second;
  FFailed.erase(it);
  return e;
}

void TFlushThread::FlushOne(THandle Handle) {
  if (Handle == INVALID_HANDLE_VALUE) return;
  CountOSFileSync();
  if (!FileSync(Handle)) {
    const Cardinal e = GetLastError();
    std::lock_guard<std::mutex> g(FLock);
    FFailed[Handle] = e ? e : ERROR_IO_DEVICE;
  }
}

void TFlushThread::FinishWork() {
  for (;;) {
    THandle h;
    {
      std::unique_lock<std::mutex> lk(FLock);
      if (FHandles.empty()) return;
      // One flush at a time per queue: wait for the thread's flush under way, if any.
      FIdle.wait(lk, [&] { return FBusy == INVALID_HANDLE_VALUE; });
      if (FHandles.empty()) return;
      h = FHandles.front();
      FHandles.pop_front();
      FBusy = h;
    }
    FlushOne(h);
    {
      std::lock_guard<std::mutex> g(FLock);
      FBusy = INVALID_HANDLE_VALUE;
    }
    FIdle.notify_all();
  }
}

void TFlushThread::Execute() {
  std::unique_lock<std::mutex> lk(FLock);
  while (!FTerminated) {
    if (FHandles.empty() || FBusy != INVALID_HANDLE_VALUE) {
      FEvent.wait(lk, [this] { return FSignalled; });
      FSignalled = false;
      continue;
    }
    const THandle h = FHandles.front();
    FHandles.pop_front();
    FBusy = h;
    lk.unlock();
    FlushOne(h);
    lk.lock();
    FBusy = INVALID_HANDLE_VALUE;
    FIdle.notify_all();
  }
  FActive = false;
}

namespace {
std::atomic<Int64> gOSFileSyncs{0};
}  // namespace

void fileutils_detail::CountOSFileSync() { ++gOSFileSyncs; }
Int64 OSFileSyncs() { return gOSFileSyncs.load(); }

void FlushDirtyFiles(bool Force) {
  if (Force)
    if (TFlushThread* t = FlushThread()) t->FinishWork();
  if (WriteGeneration.exchange(0) < 1) return;
  std::lock_guard<std::recursive_mutex> g(OpenFilesLock());
  for (TOSFile* f : OpenFiles())
    if (f->IsDirty()) f->Flush(Force);
}

// ---- Statistics ----

void SumOSRawStats(TOSRawStats& Dst, const TOSRawStats& Src) {
  Dst.OpenCount += Src.OpenCount;
  Dst.OpenTime += Src.OpenTime;
  Dst.ReadBytes += Src.ReadBytes;
  Dst.ReadCount += Src.ReadCount;
  Dst.ReadTime += Src.ReadTime;
  Dst.WriteBytes += Src.WriteBytes;
  Dst.WriteCount += Src.WriteCount;
  Dst.WriteTime += Src.WriteTime;
  Dst.WriteMinBytes += Src.WriteMinBytes;
  Dst.LockCount += Src.LockCount;
  Dst.LockTime += Src.LockTime;
  Dst.GrantCount += Src.GrantCount;
  Dst.GrantTime += Src.GrantTime;
  Dst.HoldCount += Src.HoldCount;
  Dst.HoldTime += Src.HoldTime;
}

TOSStatsList& OSStatsList() {
  static auto* l = new TOSStatsList();
  return *l;
}

TOSStats* TOSStatsList::Open(const String& FileName, Cardinal Time) {
  std::lock_guard<std::mutex> g(FLock);
  auto& slot = FItems[FileName];
  if (!slot) {
    slot = std::make_unique<TOSStats>();
    slot->FileName = FileName;
  }
  ++slot->Stats.OpenCount;
  slot->Stats.OpenTime += Time;
  return slot.get();
}

Integer TOSStatsList::Count() {
  std::lock_guard<std::mutex> g(FLock);
  return Integer(FItems.size());
}

TOSStats* TOSStatsList::GetStat(Integer Index) {
  std::lock_guard<std::mutex> g(FLock);
  if (Index < 0 || Index >= Integer(FItems.size())) return nullptr;
  auto it = FItems.begin();
  std::advance(it, Index);
  return it->second.get();
}

TOSStats* TOSStatsList::Find(const String& FileName) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FItems.find(ExpandPath(FileName));
  return it == FItems.end() ? nullptr : it->second.get();
}

void TOSStatsList::Reset() {
  std::lock_guard<std::recursive_mutex> files(OpenFilesLock());
  std::lock_guard<std::mutex> g(FLock);
  for (auto& [name, s] : FItems) s->Stats = TOSRawStats();
  for (TOSFile* f : OpenFiles())
    if (TOSStats* s = f->GetStats()) s->Stats.Mark = true;
  for (auto it = FItems.begin(); it != FItems.end();) {
    if (!it->second->Stats.Mark)
      it = FItems.erase(it);
    else
      ++it;
  }
}

}  // namespace ledgora
