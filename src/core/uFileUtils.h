// The shared-file layer under the table engine: TOSFile, one file shared by every worker
// process that opens it, with named open modes, one OS handle per path and compatible mode
// inside the process, retried I/O, byte-range locks with a lock map, lock groups, a single
// write-back cache window, deferred flushes and unlocks, and per-path I/O statistics.
//
// Files of this unit:
//   uFileUtils.cpp         settings, handle sharing, open/close, positioned and retried I/O
//   uFileUtils_Retry.cpp   retry operations, the lock budget, delete and rename
//   uFileUtils_Locks.cpp   byte-range locks, the lock map, lock tests, the unlock thread
//   uFileUtils_Groups.cpp  lock groups
//   uFileUtils_Cache.cpp   the cache window, the flush thread and the statistics
//   uFileUtils_Internal.h  the private machinery of these files (not for other units)
//
// States of a TOSFile: closed (Handle invalid) -> open by Open/OpenRetry/OpenAbort/OpenSig
// -> closed by Close (also from the destructor). Everything but the constructors, the
// destructor, IsOpen, IsDirty, Close and the opens needs it open ("File not open '%s'").
// While open: the lock map holds the object's own nested locks; the cache window is empty,
// clean or dirty; FDirty says whether the OS buffers need a flush.
//
// Processes exclude each other only through OS byte-range locks (never blocking: every wait
// is a sleep loop here, bounded by the retry settings, RetryTimeout and the lock budget).
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Exception.h"
#include "File.h"
#include "Set.h"
#include "Types.h"
#include "upRBTree.h"

namespace ledgora {

// ---- Enumerations ----

enum TOpenFlag { ofRead, ofWrite, ofShareRead, ofShareWrite, ofShareDelete };
using TOpenFlags = Set<TOpenFlag, 8>;
enum TCreateFlag { cfCreateNew, cfCreateAlways, cfOpenExisting, cfOpenAlways, cfTruncateExisting };
enum TExtraFlag {
  efTemporary,
  efWriteThrough,
  efRandomAccess,
  efSequentialScan,
  efDeleteOnClose,
  efSoftExclusive,  // opened shared, but behaves as exclusive: no OS locks
  efUnsharedFile    // an OS handle of its own, not entered in the handle table
};
using TExtraFlags = Set<TExtraFlag, 8>;

// A lock group mode, and the outcome of lock and file operations: loNone refused or failed,
// loShare granted, loExcl done (delete, rename), loProbe refused because of this process's
// own state (an overlapping lock of this object, or the file is open in this process).
enum TLockOp { loNone, loShare, loExcl, loProbe };
using TLockOpArray = std::vector<TLockOp>;
using TBoolArray = std::vector<bool>;
using TIntArray = std::vector<Integer>;

enum TSyncLevel { slNone, slHead, slTree, slAll };
enum TCacheOpt { cmRead, cmWrite, cmManual };
using TCacheMode = Set<TCacheOpt, 8>;

using TzvChar4 = std::array<char, 4>;

// ---- Process-wide settings ----
// Plain variables: the database session assigns them (through SetOSFileSetting, which checks
// the ranges) before work starts; nothing else changes them.
extern Integer OpenRetryCount;       // 5: tries of a retried open and of Resize
extern Integer OpenRetryWait;        // 600 ms, doubled after each wait
extern Integer IORetryCount;         // 5: tries of ReadFrom, WriteFrom, Length
extern Integer IORetryWait;          // 400 ms, doubled
extern Integer LockRetryCount;       // 5: quick lock retries; tries of unlocks
extern Integer LockRetryWait;        // 200 ms
extern Integer LockGhostBit;         // 62: GhostOffset = 1 shl (LockGhostBit and 63)
extern Cardinal LockLongThreshold;   // 60000 ms: waits and holds logged as "Lock Long"
extern bool DefeatOplocks;           // false
extern TSyncLevel SyncLevel;         // slHead
extern TSyncLevel FlushLevel;        // slNone
extern Integer ShareDefer;           // 4, read by the index-tree locks only
extern bool IOCache;                 // true: the cache window may be used
extern bool CrcCache;                // false: guard the window with a CRC
extern bool LockReadProbe;           // false: lock tests may use read probes
extern Cardinal RetryTimeout;        // 3600000 ms: the longest a retry operation keeps trying

// Assigns the setting named by its session key (OPENRETRY, OPENWAIT, IORETRY, IOWAIT,
// LOCKRETRY, LOCKWAIT, LOCKGHOST, LOCKLONG, DEFEAT, SYNC, FLUSH, SHAREDEFER, IOCACHE,
// CRCCACHE, LOCKREADPROBE, or RETRYTIMEOUT) after checking its range; raises "Setting %s out
// of range: %d (%d to %d)" or "Unknown setting %s" and leaves the setting unchanged.
void SetOSFileSetting(const String& Key, Int64 Value);

// ---- Process-wide state ----
extern std::atomic<Integer> WriteGeneration;  // +1 by every successful write or resize
extern const bool AlwaysWritable;             // true
extern const bool NeverWritable;              // false
String ProcessKey();                          // the process id as 8 upper-case hex digits

extern std::atomic<Integer> NoCancelCount;
void NoCancelBegin();
void NoCancelEnd();
// The lock budget belongs to one request, and a request runs on one thread: each thread has
// its own, so requests served side by side never charge each other's waits.
// (Defined here, constant-initialised, so every unit reaches the thread's own copy directly.)
inline thread_local bool LockBudgetActive = false;
inline thread_local Cardinal LockBudget = 0;  // ms left for lock waits of the current request
// Drops the budget by Elapsed ms (not below 0) when it is active.
void ChargeLockBudget(Cardinal Elapsed);
// RetryTimeout, or the smaller of it and the remaining budget while the budget is active.
Cardinal CurrentRetryTimeout();

class TRetryOp;
using TRetryFailHook = void (*)(TRetryOp* Op);
extern TRetryFailHook RetryFailHook;  // called with an operation that gave up

// Diagnostic records of this layer ("Lock Long", "Unlock Failed", "Unlock Deferred") go
// through these hooks: DiagLog and CaptureStackTrace unless replaced (tests capture the
// records); null turns them off (no record, empty stack text).
using TOSFileDiagHook = void (*)(const String& Title, const String& Text);
using TOSFileStackHook = String (*)();
extern TOSFileDiagHook OSFileDiagLog;
extern TOSFileStackHook OSFileStackTrace;

// ---- Write observer ----
class TOSFile;
// A thread's observer sees every change a TOSFile makes to its file on that thread before
// the change is made: the write-ahead journal of the table engine keeps before-images with
// it. Logical writes (into the cache window) and physical ones (to the OS) are both shown;
// an observer that raises stops the write. Nothing is observed while the thread has none.
class IOSFileWriteObserver {
 public:
  virtual ~IOSFileWriteObserver() = default;
  // Bytes [Offset, Offset + Count) are about to change; Physical when they go to the OS now.
  virtual void BeforeWrite(TOSFile& File, Int64 Offset, Integer Count, bool Physical) = 0;
  // The file's length is about to become NewLength.
  virtual void BeforeResize(TOSFile& File, Int64 NewLength) = 0;
  // The file is closing (its window already written back); the object may go soon after.
  virtual void FileClosing(TOSFile& File) = 0;
};
IOSFileWriteObserver* OSFileWriteObserver();
void SetOSFileWriteObserver(IOSFileWriteObserver* Observer);

// Unit start: starts the flush thread and the unlock thread and deletes leftover temporary
// files of this process id (idempotent). Without it the layer still works: flushes are then
// made on the caller's thread and failed unlocks are not finished later.
void InitFileUtils();
// Unit end: closes every TOSFile still open and stops both threads. The objects themselves
// stay with their owners.
void DoneFileUtils();

// Milliseconds of a monotonic clock, wrapping at 2^32 like the system's tick count.
Cardinal OSFileTicks();

// ---- Exceptions ----
class OSFileException : public Exception {
 public:
  using Exception::Exception;
};
class ReadPastEOFException : public OSFileException {
 public:
  using OSFileException::OSFileException;
};
class PartialReadException : public OSFileException {
 public:
  using OSFileException::OSFileException;
};
class PartialWriteException : public OSFileException {
 public:
  using OSFileException::OSFileException;
};

// ---- Handles shared by path ----
// The machinery behind TOSFile (shared handles, the lock map, the retry operations, the
// background threads) is private to the layer: uFileUtils_Internal.h.
class TOSHandle;
class TLockMap;
class TRetryOp;
class TLockRetryOp;
class TLockHighOp;
class TDeleteOp;
class TRenameOp;
class TReadRetryOp;
class TContendRetryOp;

// Number of shared handles open in the process (for tests and statistics).
Integer OSHandleCount();

// Flushes every dirty file of the process when any file was written since the last call;
// with Force the flush thread's queue is flushed first on this thread.
void FlushDirtyFiles(bool Force);
// Syncs of table files this layer has made in the process (flushes, the flush thread, handle
// releases), for tests and statistics.
Int64 OSFileSyncs();

// ---- Statistics ----
struct TOSRawStats {
  Cardinal OpenCount = 0;
  Cardinal OpenTime = 0;
  Int64 ReadBytes = 0;
  Cardinal ReadCount = 0;
  Cardinal ReadTime = 0;
  Int64 WriteBytes = 0;
  Cardinal WriteCount = 0;
  Cardinal WriteTime = 0;
  Int64 WriteMinBytes = 0;
  Cardinal LockCount = 0;
  Cardinal LockTime = 0;
  Cardinal GrantCount = 0;
  Cardinal GrantTime = 0;
  Cardinal HoldCount = 0;
  Cardinal HoldTime = 0;
  bool Mark = false;
};
// Adds every counter and time of Src to Dst (all fields but Mark).
void SumOSRawStats(TOSRawStats& Dst, const TOSRawStats& Src);

class TOSStats {
 public:
  TOSRawStats Stats;
  String FileName;
};

class TOSStatsList {
 public:
  // The entry of the expanded path (created when missing) with one more open of Time ms.
  TOSStats* Open(const String& FileName, Cardinal Time);
  Integer Count();
  TOSStats* GetStat(Integer Index);
  TOSStats* Find(const String& FileName);
  // Zeroes every entry and deletes those of paths no longer open.
  void Reset();

 private:
  std::mutex FLock;
  std::map<String, std::unique_ptr<TOSStats>> FItems;  // sorted by path, no duplicates
};
TOSStatsList& OSStatsList();

// ---- Group counts ----
struct TGroupCount {
  Integer FUser;
  Integer FCount;
};
class TGroupCounts {
 public:
  void Clear() { FCounts.clear(); }
  Integer Find(Integer User) const;
  Integer Add(Integer User);
  void Incr(Integer User);
  void Decr(Integer User);
  void Delete(Integer User);
  Integer Count(Integer User) const;
  Integer Size() const { return Integer(FCounts.size()); }

 private:
  std::vector<TGroupCount> FCounts;
};

// ---- The shared OS file ----
class TOSFile {
 public:
  // A closed object; CanWrite points at the owner's flag (AlwaysWritable, NeverWritable or a
  // snapshot flag). Raises when LockGhostBit gives no usable ghost offset.
  explicit TOSFile(const bool* CanWrite);
  // Constructs and opens (OpenAbort).
  TOSFile(const bool* CanWrite, const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
          TExtraFlags ExtraMode);
  TOSFile(const TOSFile&) = delete;
  TOSFile& operator=(const TOSFile&) = delete;
  virtual ~TOSFile();

  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
  bool IsDirty() const { return IsOpen() && FDirty; }
  void CheckOpen() const;

  // Opens (see uFileUtils.cpp); "Already open '%s'" when open.
  bool Open(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode, TExtraFlags ExtraMode);
  bool OpenRetry(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode, TExtraFlags ExtraMode);
  void OpenAbort(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode, TExtraFlags ExtraMode);
  void OpenSig(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode, TExtraFlags ExtraMode,
               const TzvChar4& Sig);
  void Close();
  void DefeatOplock();
  void BreakOplock();

  // Positioned I/O.
  Integer ReadOffset(Int64 Offset, void* Buffer, Integer Count);
  // Bytes from Offset on (below the ghost offset) are never locked at their own offsets by
  // any user of the file, only at ghost offsets: reads and writes there skip the test of
  // other handles' locks. -1 (the default) tests every range.
  void SetLockFreeFrom(Int64 Offset);
  Integer WriteOffset(Int64 Offset, const void* Buffer, Integer Count);
  void ReadFrom(Int64 Offset, void* Buffer, Integer Count);
  void WriteFrom(Int64 Offset, const void* Buffer, Integer Count);
  Int64 Length();
  void Resize(Int64 ALength);
  void Flush(bool Force);
  // The file was made durable through another descriptor of it (the write journal's end
  // syncs every file it covers) and nothing is pending in the window: until the next write a
  // flush that is not forced has nothing to sync.
  void MarkSynced() { FSynced = !FCacheDirty; }
  void WriteSig(const TzvChar4& Sig);

  // Delete and rename through the retry framework.
  TLockOp DeleteRetry(const String& FileName);
  TLockOp RenameRetry(const String& OldName, const String& NewName);

  // Byte-range locks.
  TLockOp LockSys(Int64 Offset, Integer Length, bool Excl, bool Ghost, bool Retry, bool Confirm,
                  const String& Text);
  TLockOp Lock(Int64 Offset, Integer Length, bool Excl, bool Ghost);
  TLockOp LockRetry(Int64 Offset, Integer Length, bool Excl, bool Ghost, const String& Text);
  void LockAbort(Int64 Offset, Integer Length, bool Excl, bool Ghost, const String& Text);
  void Unlock(Int64 Offset, Integer Length, bool Ghost);
  // Unlocks the exclusive locks Ranges (offset, length; ghost offsets when Ghost) of this
  // object, each held once, with one unlock of the span [Offset, Offset + Length) when they
  // are every lock the process's handle holds there. False, with nothing changed, otherwise.
  bool UnlockSpan(Int64 Offset, Int64 Length, std::vector<std::pair<Int64, Int64>> Ranges, bool Ghost);
  Integer LockCount() const;
  String GetLocks() const;
  TLockOp LockHigh(Int64 Offset, Int64 Length, bool Ghost, bool Retry, const String& Text);
  void UnlockHigh(Int64 Offset, Int64 Length, bool Ghost);
  bool LockTest(Int64 Offset, Integer Length, bool Ghost);
  bool LockTestRead(Int64 Offset, Integer Length, bool Ghost);
  bool LockTestMem(Int64 Offset, Integer Length, bool Ghost);
  bool LockTestOpt(Int64 Offset, Integer Length, bool Ghost);
  void LockTestCheck(Int64 Offset, Integer Length, bool Ghost);
  Integer LockLeft(Int64 Offset, Integer Length, bool Ghost);
  Integer LockRight(Int64 Offset, Integer Length, bool Ghost);
  Integer LockScan(Int64 Offset, Integer Length, bool Ghost, TBoolArray& Locks);
  void ReadSyncFrom(Int64 Offset, void* Buffer, Integer Count, TSyncLevel Sync);
  void WriteSyncFrom(Int64 Offset, const void* Buffer, Integer Count, TSyncLevel Sync);

  // Lock groups.
  Int64 GroupOffset(Integer Group, Integer User, TLockOp Mode) const;
  Integer GroupLength(Integer User, TLockOp Mode) const;
  Integer GroupAlloc(Integer Group, Integer Start, Integer Fini, bool Retry, bool Downwards,
                     const String& Text);
  TLockOp GroupContend(Integer Group, Integer User, TLockOp Mode, bool Excl, bool Retry, bool Confirm,
                       bool Defer, const String& Text);
  TLockOp GroupSwitch(Integer Group, Integer User, Integer FromUser, TLockOp Mode, TLockOp From,
                      bool Excl, bool Retry, bool Confirm, bool Defer, const String& Text);
  void GroupRelease(Integer Group, Integer User, TLockOp Mode);
  TLockOp GroupLockRec(Integer Group, Integer User, bool Retry, const String& Text);
  void GroupUnlockRec(Integer Group, Integer User);
  // GroupUnlockRec of every group of Groups (sorted, each locked by GroupLockRec for User):
  // groups that follow each other are released with one unlock when the process holds no
  // other lock in their span, the others one by one.
  void GroupUnlockRecs(const std::vector<Integer>& Groups, Integer User);
  TLockOp GroupProbe(Integer Group, Integer User);
  bool GroupScan(Integer Group, TLockOpArray& Locks);
  bool GroupLock(Integer Group, Integer User, const TIntArray& Users);
  void GroupUnlock(Integer Group, Integer User, const TIntArray& Users);
  bool LockRead(Integer Group, Int64 Offset, Integer Length, bool Ghost, bool Retry, const String& Text);
  bool GroupExclCheck(Integer Group);
  void GroupTestCheck(Integer Group, Integer Users);

  // The cache window.
  void ReadCache(Int64 Offset, Integer Count, Integer Size);
  void WriteCache(Int64 Offset, const void* Buffer, Integer Count);
  void FlushCache(bool Empty);
  void DropCache();
  bool CanReadCache(Int64 Offset, Integer Count) const;
  bool CanWriteCache(Int64 Offset, Integer Count) const;
  void ReadCacheFrom(Int64 Offset, void* Buffer, Integer Count);
  void WriteCacheFrom(Int64 Offset, const void* Buffer, Integer Count);
  void SetCacheSize(Integer Value);
  void SetCacheMode(TCacheMode Value);
  void TrackMin(Integer Size, Integer Count);
  void CheckMin(Int64 Offset, const void* Buffer, const void* OldBuffer, Integer Size, Integer Count);

  // The bytes the file holds now as seen through the cache window (the OS file overlaid
  // with the window), without touching the window; bytes past the end read as zero. Returns
  // the bytes that lie below the current length.
  Integer ReadCurrent(Int64 Offset, void* Buffer, Integer Count);

  // Properties.
  THandle GetHandle() const { return FHandle; }
  const String& GetFileName() const { return FFileName; }
  bool GetExclusive() const { return FExclusive; }
  bool GetDefeated() const { return FDefeated; }
  Int64 GetGhostOffset() const { return FGhostOffset; }
  TLockMap& GetLockMap() { return *FLockMap; }
  Integer GetGroupSize() const { return FGroupSize; }
  void SetGroupSize(Integer Value) { FGroupSize = Value; }
  Integer GetGroupMax() const { return FGroupMax; }
  void SetGroupMax(Integer Value) { FGroupMax = Value; }
  bool GetTimeLocks() const { return FTimeLocks; }
  void SetTimeLocks(bool Value) { FTimeLocks = Value; }
  bool GetReadProbe() const { return FReadProbe; }
  void SetReadProbe(bool Value) { FReadProbe = Value; }
  TCacheMode GetCacheMode() const { return FCacheMode; }
  Integer GetCacheSize() const { return FCacheSize; }
  Int64 GetCacheWaste() const { return FCacheWaste; }
  void SetCacheWaste(Int64 Value) { FCacheWaste = Value; }
  bool GetCacheDirty() const { return FCacheDirty; }
  TOSStats* GetStats() const { return FStats; }
  TGroupCounts& GetGroupCounts() { return FGroupCounts; }
  // The cache window's state, for tests.
  Int64 GetCacheOffset() const { return FCacheOffset; }
  Integer GetCacheCount() const { return FCacheCount; }

 private:
  friend class TRetryOp;
  friend class TLockRetryOp;
  friend class TLockHighOp;
  friend class TAllocRetryOp;
  friend class TReadRetryOp;
  friend class TContendRetryOp;

  bool OpenOSFile(const String& FileName, TOpenFlags OpenMode, TCreateFlag CreateMode,
                  TExtraFlags ExtraMode, bool Retry);
  void CheckWritable() const;
  void CheckLockRange(Int64 Offset, Int64 Length) const;
  void CloseLocks();
  void WaitLockRange(Int64 Offset, Integer Length, bool Excl);
  // Lock-test primitive: true when the range is held elsewhere (an exclusive OS lock is refused).
  bool TestRange(Int64 Offset, Integer Length);
  Integer TestRangeChecked(Int64 Offset, Integer Length);  // 1 held, 0 free, -1 unexpected error
  Integer ScanRange(Int64 Offset, Integer Length, Integer Base, TBoolArray& Locks);
  void LogLockLong(bool Granted, Int64 Offset, Int64 Length, Cardinal Error, Cardinal Elapsed);
  void TimeGrant(Cardinal Start, bool Granted, Int64 Offset, Int64 Length, Cardinal Error);
  void CacheChanged();
  void CacheCheck() const;

  THandle FHandle = INVALID_HANDLE_VALUE;
  TOSHandle* FOSHandle = nullptr;
  Int64 FGhostOffset;
  String FFileName;
  std::unique_ptr<TLockMap> FLockMap;
  bool FDefeated = false;
  bool FDirty = false;
  bool FSynced = false;  // durable since the last write (MarkSynced)
  Int64 FLockFreeFrom = -1, FLockFreeTo = 0;  // SetLockFreeFrom
  bool LockFree(Int64 Offset, Integer Count) const;
  void SetDirty() {
    FDirty = true;
    FSynced = false;
  }
  std::unique_ptr<TDeleteOp> FDeleteOp;
  std::unique_ptr<TRenameOp> FRenameOp;
  std::unique_ptr<TLockRetryOp> FLockOp;
  std::unique_ptr<TLockHighOp> FLockHighOp;
  std::unique_ptr<TReadRetryOp> FReadOp;
  std::unique_ptr<TContendRetryOp> FContendOp;
  TGroupCounts FGroupCounts;
  bool FExclusive = false;
  TOSStats* FStats = nullptr;  // not owned
  std::vector<Byte> FDebugBuffer;
  bool FTimeLocks = false;
  const bool* FCanWrite;
  Integer FGroupSize = 262144;
  Integer FGroupMax = 0;
  bool FReadProbe = false;

  // Cache window.
  std::vector<Byte> FCachePtr;
  TCacheMode FCacheMode;
  Integer FCacheSize = 0;
  Int64 FCacheOffset = 0;
  Integer FCacheCount = 0;
  bool FCacheDirty = false;
  Int64 FCacheWaste = 0;
  Integer FCacheCost = 0;
  Word FCacheCrc = 0;
};

}  // namespace ledgora
