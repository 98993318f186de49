// Settings, process-wide state, handle sharing, open and close, and the positioned and retried
// I/O of TOSFile. Locks, groups, the cache and the retry operations are in the
// uFileUtils_*.cpp files.
#include "uFileUtils.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "OSError.h"
#include "Strings.h"
#include "uException.h"
#include "uDiagLog.h"
#include "uFileUtils_FileSystem.h"
#include "uFileUtils_Internal.h"
#include "uOSUtils.h"

namespace ledgora {

using namespace fileutils_detail;

// ---- Settings ----
Integer OpenRetryCount = 5;
Integer OpenRetryWait = 600;
Integer IORetryCount = 5;
Integer IORetryWait = 400;
Integer LockRetryCount = 5;
Integer LockRetryWait = 200;
Integer LockGhostBit = 62;
Cardinal LockLongThreshold = 60000;
bool DefeatOplocks = false;
TSyncLevel SyncLevel = slHead;
TSyncLevel FlushLevel = slNone;
Integer ShareDefer = 4;
bool IOCache = true;
bool CrcCache = false;
bool LockReadProbe = false;
Cardinal RetryTimeout = 3600000;

std::atomic<Integer> WriteGeneration{0};
const bool AlwaysWritable = true;
const bool NeverWritable = false;

TOSFileDiagHook OSFileDiagLog = DiagLog;
TOSFileStackHook OSFileStackTrace = CaptureStackTrace;

namespace {

struct TSettingRange {
  const char16_t* Key;
  Int64 Min, Max;
};
// The ranges keep every wait finite and every ghost lock inside the lockable offsets: a
// ghost bit of 63 would make every ghost offset negative, one below 32 would put ghost locks
// among the data of files past 4 GiB.
const TSettingRange kSettings[] = {
    {u"OPENRETRY", 1, 100},      {u"OPENWAIT", 0, 60000},     {u"IORETRY", 1, 100},
    {u"IOWAIT", 0, 60000},       {u"LOCKRETRY", 1, 100},      {u"LOCKWAIT", 0, 60000},
    {u"LOCKGHOST", 32, 62},      {u"LOCKLONG", 0, 0xFFFFFFFFLL}, {u"DEFEAT", 0, 1},
    {u"SYNC", 0, 3},             {u"FLUSH", 0, 3},            {u"SHAREDEFER", 0, 1000},
    {u"IOCACHE", 0, 1},          {u"CRCCACHE", 0, 1},         {u"LOCKREADPROBE", 0, 1},
    {u"RETRYTIMEOUT", 0, 0xFFFFFFFFLL},
};

}  // namespace

void SetOSFileSetting(const String& Key, Int64 Value) {
  String key = Key;
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  for (const TSettingRange& s : kSettings) {
    if (key != s.Key) continue;
    if (Value < s.Min || Value > s.Max)
      throw Exception(u"Setting %s out of range: %d (%d to %d)", {key, Value, s.Min, s.Max});
    if (key == u"OPENRETRY") OpenRetryCount = Integer(Value);
    else if (key == u"OPENWAIT") OpenRetryWait = Integer(Value);
    else if (key == u"IORETRY") IORetryCount = Integer(Value);
    else if (key == u"IOWAIT") IORetryWait = Integer(Value);
    else if (key == u"LOCKRETRY") LockRetryCount = Integer(Value);
    else if (key == u"LOCKWAIT") LockRetryWait = Integer(Value);
    else if (key == u"LOCKGHOST") LockGhostBit = Integer(Value);
    else if (key == u"LOCKLONG") LockLongThreshold = Cardinal(Value);
    else if (key == u"DEFEAT") DefeatOplocks = Value != 0;
    else if (key == u"SYNC") SyncLevel = TSyncLevel(Value);
    else if (key == u"FLUSH") FlushLevel = TSyncLevel(Value);
    else if (key == u"SHAREDEFER") ShareDefer = Integer(Value);
    else if (key == u"IOCACHE") IOCache = Value != 0;
    else if (key == u"CRCCACHE") CrcCache = Value != 0;
    else if (key == u"LOCKREADPROBE") LockReadProbe = Value != 0;
    else RetryTimeout = Cardinal(Value);
    return;
  }
  throw Exception(u"Unknown setting %s", {Key});
}

String ProcessKey() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", unsigned(getpid()));
  return UTF8ToString(buf);
}

Cardinal OSFileTicks() {
  using namespace std::chrono;
  return Cardinal(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- Process-wide state ----
namespace fileutils_detail {

Cardinal LockTicks() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return Cardinal(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

std::mutex& HandleLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::map<String, std::vector<TOSHandle*>>& HandleTable() {
  static auto* t = new std::map<String, std::vector<TOSHandle*>>();
  return *t;
}
std::recursive_mutex& OpenFilesLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::vector<TOSFile*>& OpenFiles() {
  static auto* v = new std::vector<TOSFile*>();
  return *v;
}

namespace {
std::mutex gThreadsLock;
std::unique_ptr<TFlushThread> gFlushThread;
std::unique_ptr<TUnlockThread> gUnlockThread;
std::atomic<TFlushThread*> gFlushPtr{nullptr};
std::atomic<TUnlockThread*> gUnlockPtr{nullptr};
}  // namespace

TFlushThread* FlushThread() { return gFlushPtr.load(); }
TUnlockThread* UnlockThread() { return gUnlockPtr.load(); }

String ExpandPath(const String& FileName) {
  std::error_code ec;
  std::filesystem::path p(StringToUTF8(FileName));
  auto abs = std::filesystem::absolute(p, ec);
  if (ec) abs = p;
  return UTF8ToString(abs.lexically_normal().string());
}

void SleepMs(Integer Ms) {
  if (Ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

void Diag(const String& Title, const String& Text) {
  if (!OSFileDiagLog) return;
  try {
    OSFileDiagLog(Title, Text);
  } catch (...) {
    // diagnostic records never raise
  }
}

String StackText() {
  if (!OSFileStackTrace) return String();
  try {
    return OSFileStackTrace();
  } catch (...) {
    return String();
  }
}

void ReleaseOSHandle(TOSHandle* H) {
  std::lock_guard<std::mutex> g(HandleLock());
  --H->FRefCount;
  CountOSFileSync();
  FileSync(H->FHandle);  // every release flushes; a failure here is not reported
  if (H->FRefCount > 0) return;
  auto it = HandleTable().find(H->FFileName);
  if (it != HandleTable().end()) {
    std::erase(it->second, H);
    if (it->second.empty()) HandleTable().erase(it);
  }
  if (TFlushThread* f = FlushThread()) f->RemoveWork(H->FHandle);
  if (TUnlockThread* u = UnlockThread()) u->RemoveWork(H->FHandle);
  FileClose(H->FHandle);
  delete H;
}

}  // namespace fileutils_detail

namespace {
// A forked child has none of the parent's threads: it must not queue work for them, nor wait
// on their locks. The thread objects are left to the child's exit.
void ForgetThreadsAfterFork() {
  gFlushPtr = nullptr;
  gUnlockPtr = nullptr;
  (void)gFlushThread.release();
  (void)gUnlockThread.release();
}
}  // namespace

void InitFileUtils() {
  static const int registered = pthread_atfork(nullptr, nullptr, ForgetThreadsAfterFork);
  (void)registered;
  std::lock_guard<std::mutex> g(gThreadsLock);
  if (!gFlushThread) {
    gFlushThread = std::make_unique<TFlushThread>();
    gFlushPtr = gFlushThread.get();
  }
  if (!gUnlockThread) {
    gUnlockThread = std::make_unique<TUnlockThread>();
    gUnlockPtr = gUnlockThread.get();
    // Leftovers of an earlier process with this id; a Temp folder that cannot be made or read
    // only means there is nothing to delete.
    try {
      PurgeProcessTempFiles();
    } catch (const std::exception&) {
    }
  }
}

void DoneFileUtils() {
  {
    std::lock_guard<std::recursive_mutex> g(OpenFilesLock());
    std::vector<TOSFile*> files = OpenFiles();
    for (TOSFile* f : files) {
      try {
        f->Close();
      } catch (...) {
        // the unit ends: a file that cannot be written back is given up
      }
    }
  }
  std::lock_guard<std::mutex> g(gThreadsLock);
  gFlushPtr = nullptr;
  gUnlockPtr = nullptr;
  gFlushThread.reset();
  gUnlockThread.reset();
}

Integer OSHandleCount() {
  std::lock_guard<std::mutex> g(HandleLock());
  Integer n = 0;
  for (auto& [name, list] : HandleTable()) n += Integer(list.size());
  return n;
}

// ---- Raw primitives ----
bool LockFileNow(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive) {
  return FileLock(Handle, Offset, Length, Exclusive);
}
bool UnlockFileNow(THandle Handle, Int64 Offset, Int64 Length) {
  return FileUnlock(Handle, Offset, Length);
}
Int64 SeekTo(THandle Handle, Int64 Position, Integer Method) { return FileSeek(Handle, Position, Method); }
bool ExceedsInt32(Int64 Value) { return Value > 2147483647LL; }

// ---- TOSFile life ----

namespace {

Int64 GhostOffsetFromSetting() {
  const Integer bit = LockGhostBit & 63;
  // 1 shl 63 is negative as a file offset: no lock could be placed there.
  if (bit == 63) throw Exception(u"Lock ghost bit %d gives no usable lock offset", {LockGhostBit});
  return Int64(1) << bit;
}

// True when Path still names the file open under Handle. Another process may have removed
// or replaced the file since the handle was opened; a shared handle must then not be handed
// out for the name.
bool SameFile(const String& Path, THandle Handle) {
  struct stat a, b;
  if (stat(StringToUTF8(Path).c_str(), &a) != 0 || fstat(Handle, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TOSFile::TOSFile(const bool* CanWrite)
    : FGhostOffset(GhostOffsetFromSetting()), FLockMap(std::make_unique<TLockMap>()), FCanWrite(CanWrite) {
  std::lock_guard<std::recursive_mutex> g(OpenFilesLock());
  OpenFiles().push_back(this);
}

TOSFile::TOSFile(const bool* CanWrite, const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                 TExtraFlags ExtraMode)
    : TOSFile(CanWrite) {
  try {
    OpenAbort(FileName, OpenMode, CreateMode, ExtraMode);
  } catch (...) {
    std::lock_guard<std::recursive_mutex> g(OpenFilesLock());
    std::erase(OpenFiles(), this);
    throw;
  }
}

TOSFile::~TOSFile() {
  try {
    Close();
  } catch (...) {
    // a destructor cannot report: the cache write-back failure is lost with the object
  }
  std::lock_guard<std::recursive_mutex> g(OpenFilesLock());
  std::erase(OpenFiles(), this);
}

void TOSFile::CheckOpen() const {
  if (!IsOpen()) throw Exception(u"File not open '%s'", {FFileName});
}

void TOSFile::CheckWritable() const {
  if (!FCanWrite || !*FCanWrite) throw Exception(u"Write outside Snapshot '%s'", {FFileName});
}

// ---- Opening ----

namespace {

THandle CreateFileRetry(const String& Name, Cardinal Access, Cardinal Share, Cardinal Disposition,
                        Cardinal Flags, bool Retry) {
  Integer tries = Retry ? std::max(OpenRetryCount, 1) : 1;
  Integer wait = OpenRetryWait;
  for (;;) {
    THandle h = FileCreate(Name, Access, Share, Disposition, Flags);
    if (h != INVALID_HANDLE_VALUE || --tries <= 0 || GetLastError() != ERROR_SHARING_VIOLATION) return h;
    SleepMs(wait);
    wait *= 2;
  }
}

}  // namespace

bool TOSFile::OpenOSFile(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                         TExtraFlags ExtraMode, bool Retry) {
  if (IsOpen()) throw Exception(u"Already open '%s'", {FileName});
  Cardinal access = 0, share = 0, flags = FILE_ATTRIBUTE_NORMAL;
  if (OpenMode.Contains(ofRead)) access |= GENERIC_READ;
  if (OpenMode.Contains(ofWrite)) access |= GENERIC_WRITE;
  if (OpenMode.Contains(ofShareRead)) share |= FILE_SHARE_READ;
  if (OpenMode.Contains(ofShareWrite)) share |= FILE_SHARE_WRITE;
  if (OpenMode.Contains(ofShareDelete)) share |= FILE_SHARE_DELETE;
  const Cardinal disposition = Cardinal(CreateMode) + 1;
  if (ExtraMode.Contains(efTemporary)) flags |= FILE_ATTRIBUTE_TEMPORARY;
  if (ExtraMode.Contains(efWriteThrough)) flags |= FILE_FLAG_WRITE_THROUGH;
  if (ExtraMode.Contains(efRandomAccess)) flags |= FILE_FLAG_RANDOM_ACCESS;
  if (ExtraMode.Contains(efSequentialScan)) flags |= FILE_FLAG_SEQUENTIAL_SCAN;
  if (ExtraMode.Contains(efDeleteOnClose)) flags |= FILE_FLAG_DELETE_ON_CLOSE;
  const Cardinal start = OSFileTicks();
  const String expanded = ExpandPath(FileName);
  THandle h = INVALID_HANDLE_VALUE;
  TOSHandle* shared = nullptr;
  if (ExtraMode.Contains(efUnsharedFile)) {
    h = CreateFileRetry(expanded, access, share, disposition, flags, Retry);
  } else {
    std::lock_guard<std::mutex> g(HandleLock());
    // Names are case-sensitive here: the table is keyed by the exact expanded path.
    auto it = HandleTable().find(expanded);
    if (it != HandleTable().end()) {
      for (TOSHandle* c : it->second) {
        if ((c->FAccessMode & access) == access && (c->FShareMode & share) == c->FShareMode &&
            (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS) &&
            ((c->FFlagsAttr | flags) & 0x84000000u) == 0 && SameFile(expanded, c->FHandle)) {
          shared = c;
          break;
        }
      }
    }
    if (!shared) {
      THandle nh = CreateFileRetry(expanded, access, share, disposition, flags, Retry);
      if (nh != INVALID_HANDLE_VALUE) {
        shared = new TOSHandle();
        shared->FHandle = nh;
        shared->FFileName = expanded;
        shared->FAccessMode = access;
        shared->FShareMode = share;
        shared->FCreateMode = disposition;
        shared->FFlagsAttr = flags;
        shared->FExclusive = (share & 3) != 3;
        HandleTable()[expanded].push_back(shared);
      }
    }
    if (shared) {
      ++shared->FRefCount;
      h = shared->FHandle;
    }
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  FHandle = h;
  FOSHandle = shared;
  FFileName = FileName;
  if (ExtraMode.Contains(efSoftExclusive))
    FExclusive = true;
  else
    FExclusive = shared ? shared->FExclusive : (share & 3) != 3;
  if (shared) FDefeated = shared->FDefeated;
  FStats = OSStatsList().Open(expanded, OSFileTicks() - start);
  if (FCachePtr.size() != size_t(FCacheSize)) FCachePtr.assign(size_t(FCacheSize), 0);
  CacheChanged();
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool TOSFile::Open(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode, TExtraFlags ExtraMode) {
  return OpenOSFile(FileName, OpenMode, CreateMode, ExtraMode, false);
}

bool TOSFile::OpenRetry(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                        TExtraFlags ExtraMode) {
  return OpenOSFile(FileName, OpenMode, CreateMode, ExtraMode, true);
}

void TOSFile::OpenAbort(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                        TExtraFlags ExtraMode) {
  if (!OpenRetry(FileName, OpenMode, CreateMode, ExtraMode)) RaiseOSErrorFmt(u"Open failed '%s'", {FileName});
}

void TOSFile::OpenSig(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                      TExtraFlags ExtraMode, const TzvChar4& Sig) {
  OpenAbort(FileName, OpenMode, CreateMode, ExtraMode);
  try {
    if (OpenMode.Contains(ofWrite) && Length() < 4) {
      Resize(4);
      WriteSig(Sig);
      Flush(true);
    }
  } catch (...) {
    try {
      Close();
    } catch (...) {
    }
    throw;
  }
}

void TOSFile::Close() {
  if (!IsOpen()) return;
  FLockFreeFrom = -1;
  FReadProbe = false;
  FDefeated = false;
  CloseLocks();
  FGroupCounts.Clear();
  // The window is written back; should that fail the file still closes and the error is
  // passed on, so no handle is leaked.
  std::exception_ptr failure;
  try {
    FlushCache(true);
  } catch (...) {
    failure = std::current_exception();
    FCacheCount = 0;
    FCacheDirty = false;
  }
  FCachePtr.clear();
  FCachePtr.shrink_to_fit();
  if (IOSFileWriteObserver* o = OSFileWriteObserver()) o->FileClosing(*this);
  if (FOSHandle) {
    ReleaseOSHandle(FOSHandle);
  } else {
    if (TFlushThread* f = FlushThread()) f->RemoveWork(FHandle);
    if (TUnlockThread* u = UnlockThread()) u->RemoveWork(FHandle);
    FileClose(FHandle);
  }
  FHandle = INVALID_HANDLE_VALUE;
  FOSHandle = nullptr;
  FDirty = false;
  FStats = nullptr;
  if (failure) std::rethrow_exception(failure);
}

void TOSFile::DefeatOplock() {
  if (!DefeatOplocks || !IsOpen() || FDefeated || FExclusive) return;
  if (FOSHandle && (FOSHandle->FDefeated || FOSHandle->FExclusive)) {
    FDefeated = FOSHandle->FDefeated;
    return;
  }
  // A shared lock of byte 3 held for the handle's life keeps the OS from granting an
  // opportunistic lock on the file to any client.
  FDefeated = LockFileNow(FHandle, 3, 1, false);
  if (FOSHandle) FOSHandle->FDefeated = FDefeated;
}

void TOSFile::BreakOplock() {
  if (!IsOpen() || FDefeated || FExclusive) return;
  LockTest(2, 1, false);
}

// ---- Positioned I/O ----

bool TOSFile::LockFree(Int64 Offset, Integer Count) const {
  return FLockFreeFrom >= 0 && Offset >= FLockFreeFrom && Offset + Count <= FLockFreeTo;
}

Integer TOSFile::ReadOffset(Int64 Offset, void* Buffer, Integer Count) {
  if (LockFree(Offset, Count)) return FileReadAtUnlocked(FHandle, Offset, Buffer, Count);
  return FileReadAt(FHandle, Offset, Buffer, Count);
}

Integer TOSFile::WriteOffset(Int64 Offset, const void* Buffer, Integer Count) {
  if (LockFree(Offset, Count)) return FileWriteAtUnlocked(FHandle, Offset, Buffer, Count);
  return FileWriteAt(FHandle, Offset, Buffer, Count);
}

void TOSFile::SetLockFreeFrom(Int64 Offset) {
  FLockFreeFrom = Offset;
  // Ghost locks lie at their offsets with the ghost bit flipped: below the ghost offset only
  // real-offset locks can meet a read or write.
  FLockFreeTo = FGhostOffset;
}

namespace {
thread_local IOSFileWriteObserver* tWriteObserver = nullptr;
}  // namespace

IOSFileWriteObserver* OSFileWriteObserver() { return tWriteObserver; }
void SetOSFileWriteObserver(IOSFileWriteObserver* Observer) { tWriteObserver = Observer; }

Integer TOSFile::ReadCurrent(Int64 Offset, void* Buffer, Integer Count) {
  CheckOpen();
  auto* buf = static_cast<Byte*>(Buffer);
  std::memset(buf, 0, size_t(Count));
  // Plain system calls: the range may be locked by this very write's caller, and the
  // bytes are wanted as they are.
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) {
    SetLastErrorFromErrno();
    RaiseOSErrorFmt(u"Length failed '%s'", {FFileName});
  }
  const Int64 size = Int64(st.st_size);
  Integer done = 0;
  while (done < Count && Offset + done < size) {
    const ssize_t n = ::pread(FHandle, buf + done, size_t(Count - done), off_t(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno();
      RaiseOSErrorFmt(u"Read failed '%s'", {FFileName});
    }
    if (n == 0) break;
    done += Integer(n);
  }
  Integer result = Integer(std::clamp<Int64>(size - Offset, 0, Count));
  if (FCacheCount > 0) {
    const Int64 a = std::max(Offset, FCacheOffset);
    const Int64 b = std::min(Offset + Count, FCacheOffset + FCacheCount);
    if (a < b) {
      std::memcpy(buf + (a - Offset), FCachePtr.data() + (a - FCacheOffset), size_t(b - a));
      result = std::max<Integer>(result, Integer(b - Offset));
    }
  }
  return result;
}

void TOSFile::ReadFrom(Int64 Offset, void* Buffer, Integer Count) {
  CheckOpen();
  Integer tries = std::max(IORetryCount, 1);
  Integer wait = IORetryWait;
  for (;;) {
    const Cardinal t0 = OSFileTicks();
    const Integer n = ReadOffset(Offset, Buffer, Count);
    if (n == Count) {
      if (FStats) {
        FStats->Stats.ReadBytes += n;
        ++FStats->Stats.ReadCount;
        FStats->Stats.ReadTime += OSFileTicks() - t0;
      }
      return;
    }
    --tries;
    if (n < 0) {
      if (tries <= 0 || !InRetryErrors(GetLastError(), kReadRetryErrors))
        RaiseOSErrorFmt(u"Read failed '%s'", {FFileName});
    } else if (n > 0) {
      throw PartialReadException(u"Partial read '%s'", {FFileName});
    } else {
      const Int64 size = FileSizeOf(FHandle);
      if (size >= 0 && Offset >= size) throw ReadPastEOFException(u"Read past EOF '%s'", {FFileName});
      // Below the end: the file grew meanwhile (or its size is unknown); try again. When the
      // tries run out the caller still gets an exception, never a half-filled buffer.
      if (tries <= 0) RaiseOSErrorFmt(u"Read failed '%s'", {FFileName});
    }
    SleepMs(wait);
    wait *= 2;
  }
}

void TOSFile::WriteFrom(Int64 Offset, const void* Buffer, Integer Count) {
  CheckOpen();
  CheckWritable();
  if (tWriteObserver && Count > 0) tWriteObserver->BeforeWrite(*this, Offset, Count, true);
  Integer tries = std::max(IORetryCount, 1);
  Integer wait = IORetryWait;
  for (;;) {
    const Cardinal t0 = OSFileTicks();
    const Integer n = WriteOffset(Offset, Buffer, Count);
    if (n == Count) {
      SetDirty();
      ++WriteGeneration;
      if (FStats) {
        FStats->Stats.WriteBytes += n;
        ++FStats->Stats.WriteCount;
        FStats->Stats.WriteTime += OSFileTicks() - t0;
      }
      return;
    }
    if (n >= 0) throw PartialWriteException(u"Partial write '%s'", {FFileName});
    if (--tries <= 0 || !InRetryErrors(GetLastError(), kWriteRetryErrors))
      RaiseOSErrorFmt(u"Write failed '%s'", {FFileName});
    SleepMs(wait);
    wait *= 2;
  }
}

Int64 TOSFile::Length() {
  CheckOpen();
  Integer tries = std::max(IORetryCount, 1);
  Integer wait = IORetryWait;
  Int64 size;
  for (;;) {
    size = FileSizeOf(FHandle);
    if (size >= 0) break;
    if (--tries <= 0 || !InRetryErrors(GetLastError(), kLengthRetryErrors))
      RaiseOSErrorFmt(u"Length failed '%s'", {FFileName});
    SleepMs(wait);
    wait *= 2;
  }
  if (FCacheDirty && FCacheOffset + FCacheCount > size) return FCacheOffset + FCacheCount;
  return size;
}

void TOSFile::Resize(Int64 ALength) {
  CheckOpen();
  CheckWritable();
  FlushCache(true);
  if (FileSizeOf(FHandle) == ALength) return;
  if (tWriteObserver) tWriteObserver->BeforeResize(*this, ALength);
  Integer tries = std::max(OpenRetryCount, 1);
  Integer wait = OpenRetryWait;
  for (;;) {
    if (SeekTo(FHandle, ALength, 0) >= 0 && FileSetSize(FHandle, ALength)) break;
    if (--tries <= 0 || !InRetryErrors(GetLastError(), kResizeRetryErrors))
      RaiseOSErrorFmt(u"Resize failed '%s'", {FFileName});
    SleepMs(wait);
    wait *= 2;
  }
  SetDirty();
  ++WriteGeneration;
}

void TOSFile::Flush(bool Force) {
  CheckOpen();
  FlushCache(false);
  // Made durable by its writer since its last write (MarkSynced): only a forced flush, which
  // must also report a background failure, syncs it again.
  if (!Force && FSynced) {
    FDirty = false;
    return;
  }
  TFlushThread* thread = FlushThread();
  if (!Force && thread && thread->AddWork(FHandle)) {
    FDirty = false;
    return;
  }
  // A background flush of this handle that failed is reported here, at the next forced
  // flush, instead of being lost; one still queued or under way is waited for first.
  if (thread) {
    thread->SettleWork(FHandle);
    if (Cardinal failed = thread->TakeFailure(FHandle)) {
      SetLastError(failed);
      RaiseOSErrorFmt(u"Flush failed '%s'", {FFileName});
    }
  }
  CountOSFileSync();
  if (!FileSync(FHandle)) RaiseOSErrorFmt(u"Flush failed '%s'", {FFileName});
  FDirty = false;
}

void TOSFile::WriteSig(const TzvChar4& Sig) {
  if (tWriteObserver) tWriteObserver->BeforeWrite(*this, 0, 4, true);
  if (WriteOffset(0, Sig.data(), 4) < 4 && GetLastError() != ERROR_LOCK_VIOLATION)
    RaiseOSErrorFmt(u"Write failed '%s'", {FFileName});
}

}  // namespace ledgora
