// The private machinery of the shared-file layer, shared by the uFileUtils_*.cpp files (and
// the layer's own tests): raw primitives, shared handles, the lock map, the unlock and flush
// threads, the retry operations and their OS error sets, and the process-wide state.
#pragma once

#include <condition_variable>
#include <deque>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "OSError.h"
#include "uFileUtils.h"

namespace ledgora {

// ---- OS errors a retried operation tries again after ----
using TRetryErrors = std::array<Cardinal, 5>;
// Positioned reads and writes: a missing or moved network file, a lock of another process,
// a broken network path, a parameter the network redirector refused.
inline constexpr TRetryErrors kReadRetryErrors = {ERROR_FILE_NOT_FOUND, ERROR_LOCK_VIOLATION, ERROR_UNEXP_NET_ERR,
                                                  ERROR_NETNAME_DELETED, ERROR_INVALID_PARAMETER};
inline constexpr TRetryErrors kWriteRetryErrors = kReadRetryErrors;
// The length, and unlocks: as reads, but no lock conflict, and a failure that left no code.
inline constexpr TRetryErrors kLengthRetryErrors = {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_UNEXP_NET_ERR,
                                                    ERROR_NETNAME_DELETED, ERROR_INVALID_PARAMETER};
inline constexpr TRetryErrors kUnlockRetryErrors = kLengthRetryErrors;
// A resize: as the length, and a file another process has mapped, but not a missing code.
inline constexpr TRetryErrors kResizeRetryErrors = {ERROR_FILE_NOT_FOUND, ERROR_UNEXP_NET_ERR, ERROR_NETNAME_DELETED,
                                                    ERROR_INVALID_PARAMETER, ERROR_USER_MAPPED_FILE};

inline bool InRetryErrors(Cardinal Error, const TRetryErrors& Errors) {
  for (Cardinal e : Errors)
    if (e == Error) return true;
  return false;
}

// ---- Raw file primitives (no retries) ----
bool LockFileNow(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive);
bool UnlockFileNow(THandle Handle, Int64 Offset, Int64 Length);
Int64 SeekTo(THandle Handle, Int64 Position, Integer Method);
bool ExceedsInt32(Int64 Value);
// (FileSizeOf(Handle) is the platform's, File.h.)

class TOSHandle {
 public:
  Integer FRefCount = 0;
  THandle FHandle = INVALID_HANDLE_VALUE;
  String FFileName;  // expanded (absolute) path
  Cardinal FAccessMode = 0, FShareMode = 0, FCreateMode = 0, FFlagsAttr = 0;
  bool FExclusive = false;  // (share and 3) <> 3
  bool FDefeated = false;
};

// ---- Lock map ----
struct TLockItem {
  Int64 Offset;    // first byte, ghost offset applied
  Integer Length;
  Integer Count;   // nesting count
  Cardinal Time;   // tick count of the grant (only while locks are timed)
  bool Excl;       // requested exclusively; cleared by the first release
};

// The object's own byte-range locks, ordered by the end of their range (they never overlap,
// so this is also the order of their starts). Owns its items (released with delete).
class TLockMap : public TuRBTree {
 public:
  TLockMap() : TuRBTree(false, true) {}
  ~TLockMap() override;
  Integer Compare(void* Item1, void* Item2) override;
  TLockItem* FindLockAfter(Int64 Offset);
  TLockItem* FindLock(Int64 Offset, Integer Length);
  bool LockOverlaps(Int64 Offset, Integer Length, bool CountSame);
  // Adds or nests a lock; null on a conflict with a held range.
  TLockItem* AddLock(Int64 Offset, Integer Length, bool Excl);
  void ReleaseLock(TLockItem* P);
  void ClearLocks();
};

// "%d%s:%d" (offset, "P" for plain offsets, length), with " [G%d:%s%d]" when GroupSize > 0.
String LockRangeText(Int64 Offset, Int64 Length, Int64 GhostOffset, Integer GroupSize, bool Ghost);
String GroupSlotText(Int64 Offset, Int64 Length, Integer GroupSize);

// ---- Unlock thread ----
struct TUnlockItem {
  String FileName;
  String LockName;
  THandle Handle;
  Int64 Offset;
  Int64 Length;
  Cardinal Error;
  Cardinal StartTime;
  Cardinal Attempt() const;  // one unlock: 0, or the OS error
};

// Retried unlock of a range; false when it failed finally (then logged unless 158 and handed
// to the unlock thread). Never raises.
bool UnlockRangeRetry(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
                      Int64 Length);
bool UnlockHighRetry(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
                     Int64 Length);

class TUnlockThread {
 public:
  TUnlockThread();
  ~TUnlockThread();  // stops the thread and frees what is still queued
  bool AddWork(const String& FileName, const String& LockName, THandle Handle, Int64 Offset,
               Int64 Length, Cardinal Error);
  void RemoveWork(THandle Handle);
  bool Active() const { return FActive; }
  Integer QueueCount();

 private:
  void Execute();
  std::atomic<bool> FActive{false};
  bool FTerminated = false;
  std::mutex FLock;
  std::condition_variable FEvent;
  bool FSignalled = false;
  std::deque<TUnlockItem> FUnlocks;
  std::thread FThread;
};

// ---- Flush thread ----
class TFlushThread {
 public:
  TFlushThread();
  ~TFlushThread();
  bool AddWork(THandle Handle);
  // Drops a queued flush of Handle and waits until none of it is under way; also forgets a
  // failure recorded for it.
  void RemoveWork(THandle Handle);
  // Drops a queued flush of Handle (its caller flushes it) and waits until none of it is
  // under way, so that the failure of one that ran is recorded; keeps recorded failures.
  void SettleWork(THandle Handle);
  // Flushes every queued handle now on the caller's thread and empties the queue.
  void FinishWork();
  bool Active() const { return FActive; }
  // The error of a failed background flush of Handle not yet reported (0 when none); taking
  // it clears it.
  Cardinal TakeFailure(THandle Handle);

 private:
  void Execute();
  void FlushOne(THandle Handle);
  std::atomic<bool> FActive{false};
  bool FTerminated = false;
  std::mutex FLock;
  std::condition_variable FEvent;
  std::condition_variable FIdle;
  bool FSignalled = false;
  std::deque<THandle> FHandles;       // no duplicates
  THandle FBusy = INVALID_HANDLE_VALUE;  // the handle being flushed right now
  std::map<THandle, Cardinal> FFailed;   // background flushes that failed, by handle
  std::thread FThread;
};

// ---- Retry operations ----
class TRetryOp {
 public:
  explicit TRetryOp(TOSFile* AOSFile);
  virtual ~TRetryOp() = default;
  // Runs Execute under the retry policy; true when a try succeeded.
  bool Attempt();
  bool Expired() const;
  void Probe(TLockOpArray& LockOps);
  void Check();

  TOSFile* GetOSFile() const { return FOSFile; }
  const String& GetText() const { return FText; }
  Integer GetGroup() const { return FGroup; }
  Integer GetRetry() const { return FRetry; }
  bool GetCancel() const { return FCancel; }
  bool GetConfirm() const { return FConfirm; }
  Cardinal GetError() const { return FError; }

 protected:
  // One try: true when the operation succeeded or must not be tried again.
  virtual bool Execute() = 0;
  // The policy fields every lock-like Prepare sets.
  void PrepareLock(const String& AText, Integer AGroup, bool ARetry, bool AConfirm);
  // One timed, counted try of an OS lock of the range: Result loShare when granted, else
  // FError set; the try's answer.
  bool LockNow(Int64 Offset, Int64 Length, bool Excl, TLockOp& Result);

  TOSFile* FOSFile;
  String FText;
  Integer FGroup = -1;
  Integer FRetry = 0;
  Integer FWait = 0;
  bool FCancel = false;
  bool FConfirm = false;
  Cardinal FStartTime;
  Cardinal FTimeout;
  Cardinal FError = 0;
};

class TLockRetryOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(Int64 Offset, Integer Length, bool Excl, bool Retry, bool Confirm, const String& Text);
  TLockOp FResult = loNone;
  Int64 FOffset = 0;
  Integer FLength = 0;
  bool FExcl = false;

 protected:
  bool Execute() override;
};

class TLockHighOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(Int64 Offset, Int64 Length, bool Retry, bool Confirm, const String& Text);
  TLockOp FResult = loNone;
  Int64 FOffset = 0;
  Int64 FLength = 0;

 protected:
  bool Execute() override;
};

class TDeleteOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(const String& FullName, Integer Retry);
  String FFullName;
  TLockOp FResult = loNone;

 protected:
  bool Execute() override;
};

class TRenameOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(const String& OldName, const String& NewName, Integer Retry);
  String FOldName, FNewName;
  TLockOp FResult = loNone;

 protected:
  bool Execute() override;
};

class TAllocRetryOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(const String& Text, Integer Group, Integer Start, Integer Fini, Integer Retry,
               bool Downwards);
  Integer FResult = 0;
  Integer FStart = 0, FFini = 0;
  bool FDownwards = false;

 protected:
  bool Execute() override;
};

class TReadRetryOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(const String& Text, Integer Group, Int64 Offset, Integer Count, bool Ghost, bool Retry);
  bool FResult = false;
  Int64 FOffset = 0;
  Integer FCount = 0;

 protected:
  bool Execute() override;
};

class TContendRetryOp : public TRetryOp {
 public:
  using TRetryOp::TRetryOp;
  void Prepare(const String& Text, Integer Group, Integer User, TLockOp Mode, TLockOp From,
               bool Excl, bool Retry, bool Confirm);
  TLockOp FResult = loNone;
  Integer FUser = 0;
  TLockOp FMode = loNone, FFrom = loNone;
  Int64 FOffset = 0;
  Integer FLength = 0;
  Int64 FOffsetExcl = 0;
  bool FExcl = false;

 protected:
  bool Execute() override;
};

}  // namespace ledgora

namespace ledgora::fileutils_detail {

// HandleLock and HandleTable: expanded path -> the shared handles open on it.
std::mutex& HandleLock();
std::map<String, std::vector<TOSHandle*>>& HandleTable();

// OpenFiles: every live TOSFile.
std::recursive_mutex& OpenFilesLock();
std::vector<TOSFile*>& OpenFiles();

// The background threads; null before InitFileUtils and after DoneFileUtils.
TFlushThread* FlushThread();
TUnlockThread* UnlockThread();

// The absolute, normalised path of FileName.
String ExpandPath(const String& FileName);

void SleepMs(Integer Ms);

// A diagnostic record through the hook; never raises.
void Diag(const String& Title, const String& Text);
String StackText();

// Releases one reference to a shared handle under HandleLock (flushes on every release and
// closes it at the last).
void ReleaseOSHandle(TOSHandle* H);
// Milliseconds of the coarse monotonic clock (a tick or so of resolution, and much cheaper
// to read): enough for lock times, which are statistics and "Lock Long" thresholds.
Cardinal LockTicks();
// The start tick of a lock operation: 0 (no clock read) when neither lock timing (TimeLocks)
// nor the request's lock budget will look at it.
inline Cardinal LockTimeStart(bool TimeLocks) { return TimeLocks || LockBudgetActive ? LockTicks() : 0; }
// Counts one table-file sync (OSFileSyncs).
void CountOSFileSync();

}  // namespace ledgora::fileutils_detail
