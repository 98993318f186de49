// Retry operations: the common policy (a first try, a few quick retries, then steady retries
// until the time-out or the request's lock budget runs out, then the failure hook), the
// operations that wait for locks, slots, deletes and renames, and TOSFile's DeleteRetry and
// RenameRetry.
#include <thread>

#include "OSError.h"
#include "SysUtils.h"
#include "uFileUtils.h"
#include "uFileUtils_Internal.h"

namespace ledgora {

using namespace fileutils_detail;

std::atomic<Integer> NoCancelCount{0};
TRetryFailHook RetryFailHook = nullptr;

void NoCancelBegin() { ++NoCancelCount; }
void NoCancelEnd() { --NoCancelCount; }

void ChargeLockBudget(Cardinal Elapsed) {
  if (!LockBudgetActive) return;
  LockBudget = Elapsed >= LockBudget ? 0 : LockBudget - Elapsed;
}

Cardinal CurrentRetryTimeout() {
  if (LockBudgetActive) return std::min(RetryTimeout, LockBudget);
  return RetryTimeout;
}

// ---- TRetryOp ----

TRetryOp::TRetryOp(TOSFile* AOSFile)
    : FOSFile(AOSFile), FStartTime(OSFileTicks()), FTimeout(RetryTimeout) {}

bool TRetryOp::Expired() const { return Cardinal(OSFileTicks() - FStartTime) > FTimeout; }

bool TRetryOp::Attempt() {
  FStartTime = OSFileTicks();
  if (Execute()) return true;
  if (FRetry <= 0) return false;
  for (Integer i = 0; i < FRetry; ++i) {
    SleepMs(FWait);
    if (Execute()) return true;
  }
  while (!Expired()) {
    if (Execute()) return true;
    // Operations without a wait still give the processor away between tries.
    SleepMs(FWait > 0 ? FWait : 1);
  }
  if (RetryFailHook) RetryFailHook(this);
  return false;
}

void TRetryOp::Probe(TLockOpArray& LockOps) {
  if (FGroup == -1) {
    LockOps.assign(1, loShare);
    return;
  }
  const bool ok = FOSFile->GroupScan(FGroup, LockOps);
  if (LockOps.empty()) LockOps.resize(1);
  LockOps[0] = ok ? loShare : loNone;
}

void TRetryOp::Check() {
  if (FGroup != -1) FOSFile->GroupTestCheck(FGroup, FOSFile->GetGroupMax());
}

void TRetryOp::PrepareLock(const String& AText, Integer AGroup, bool ARetry, bool AConfirm) {
  FText = AText;
  FGroup = AGroup;
  FRetry = ARetry ? LockRetryCount : 0;
  FWait = ARetry ? LockRetryWait : 0;
  FCancel = NoCancelCount.load() == 0;
  FConfirm = AConfirm;
  FTimeout = CurrentRetryTimeout();
  FError = 0;
}

// ---- Lock operations ----

void TLockRetryOp::Prepare(Int64 Offset, Integer Length, bool Excl, bool Retry, bool Confirm,
                           const String& Text) {
  PrepareLock(Text, -1, Retry, Confirm);
  FResult = loNone;
  FOffset = Offset;
  FLength = Length;
  FExcl = Excl;
}

bool TLockRetryOp::Execute() { return LockNow(FOffset, FLength, FExcl, FResult); }

bool TRetryOp::LockNow(Int64 Offset, Int64 Length, bool Excl, TLockOp& Result) {
  const bool timed = FOSFile->FTimeLocks;
  const Cardinal t0 = timed ? LockTicks() : 0;
  const bool ok = LockFileNow(FOSFile->FHandle, Offset, Length, Excl);
  if (TOSStats* s = FOSFile->FStats) {
    ++s->Stats.LockCount;
    if (timed) s->Stats.LockTime += LockTicks() - t0;
  }
  if (ok) {
    Result = loShare;
    return true;
  }
  FError = GetLastError();
  return false;
}

void TLockHighOp::Prepare(Int64 Offset, Int64 Length, bool Retry, bool Confirm, const String& Text) {
  PrepareLock(Text, -1, Retry, Confirm);
  FResult = loNone;
  FOffset = Offset;
  FLength = Length;
}

bool TLockHighOp::Execute() { return LockNow(FOffset, FLength, true, FResult); }

void TReadRetryOp::Prepare(const String& Text, Integer Group, Int64 Offset, Integer Count, bool Ghost,
                           bool Retry) {
  PrepareLock(Text, Group, Retry, false);
  FResult = false;
  FOffset = Ghost ? (Offset ^ FOSFile->GetGhostOffset()) : Offset;
  FCount = Count;
}

bool TReadRetryOp::Execute() {
  if (FOSFile->LockTestRead(FOffset, FCount, false)) {
    FError = GetLastError();
    return false;
  }
  FResult = true;
  return true;
}

void TContendRetryOp::Prepare(const String& Text, Integer Group, Integer User, TLockOp Mode, TLockOp From,
                              bool Excl, bool Retry, bool Confirm) {
  PrepareLock(Text, Group, Retry, Confirm);
  FWait = LockRetryWait;
  FCancel = true;
  FResult = loNone;
  FUser = User;
  FMode = Mode;
  FFrom = From;
  FOffset = FOSFile->GroupOffset(Group, User, Mode);
  FLength = FOSFile->GroupLength(User, Mode);
  if (FOSFile->GetGroupSize() != 262144) FOffsetExcl = FOSFile->GroupOffset(Group, User, loProbe);
  FExcl = Excl;
}

bool TContendRetryOp::Execute() {
  if (FMode != loNone) {
    const TLockOp r = FOSFile->Lock(FOffset, FLength, FExcl, true);
    FResult = r;
    if (r == loNone) {
      FError = GetLastError();
      return false;
    }
    if (r == loProbe) return true;  // refused by this object's own map: ends the attempt
  }
  FResult = FMode;
  if (FOSFile->GetGroupSize() == 262144) return true;
  // Small group sizes keep the probe byte apart from the exclusive range.
  if (FFrom == loExcl) FOSFile->Unlock(FOffsetExcl, 1, true);
  if (FMode == loExcl) {
    if (FOSFile->Lock(FOffsetExcl, 1, FExcl, true) != loShare) {
      FError = GetLastError();
      FOSFile->Unlock(FOffset, FLength, true);
      FResult = loNone;
    }
  }
  return true;
}

void TAllocRetryOp::Prepare(const String& Text, Integer Group, Integer Start, Integer Fini, Integer Retry,
                            bool Downwards) {
  FText = Text;
  FGroup = Group;
  FRetry = Retry;
  FWait = 0;
  FCancel = true;
  FConfirm = false;
  FTimeout = CurrentRetryTimeout();
  FError = 0;
  FResult = 0;
  FStart = Start;
  FFini = Fini;
  FDownwards = Downwards;
}

bool TAllocRetryOp::Execute() {
  if (FFini < FStart) {
    FError = ERROR_LOCK_VIOLATION;
    return false;
  }
  for (Integer i = 0; i <= FFini - FStart; ++i) {
    const Integer u = FDownwards ? FFini - i : FStart + i;
    if (FOSFile->Lock(FOSFile->GroupOffset(FGroup, u, loShare), 1, true, true) == loShare) {
      FResult = u;
      return true;
    }
    FError = GetLastError();
  }
  return false;
}

// ---- Delete and rename ----

void TDeleteOp::Prepare(const String& FullName, Integer Retry) {
  FText = String();
  FGroup = -1;
  FRetry = Retry;
  FWait = 0;
  FCancel = true;
  FConfirm = false;
  FTimeout = 3600000;
  FError = 0;
  FFullName = FullName;
  FResult = loNone;
}

bool TDeleteOp::Execute() {
  if (FileDelete(FFullName)) {
    FResult = loExcl;
    return true;
  }
  FResult = loNone;
  FError = GetLastError();
  if (FError == ERROR_FILE_NOT_FOUND || FError == ERROR_PATH_NOT_FOUND || FError == ERROR_ACCESS_DENIED)
    return true;
  if (FError == ERROR_SHARING_VIOLATION)
    FText = u"Deleting " + FFullName + u"\r\nFile in use by another process - cannot be deleted";
  else
    FText = u"Deleting " + FFullName + u"\r\nDelete failed Err " + IntToStr(FError);
  return false;
}

void TRenameOp::Prepare(const String& OldName, const String& NewName, Integer Retry) {
  FText = String();
  FGroup = -1;
  FRetry = Retry;
  FWait = 0;
  FCancel = true;
  FConfirm = false;
  FTimeout = 3600000;
  FError = 0;
  FOldName = OldName;
  FNewName = NewName;
  FResult = loNone;
}

bool TRenameOp::Execute() {
  if (FileRename(FOldName, FNewName)) {
    FResult = loExcl;
    return true;
  }
  FResult = loNone;
  FError = GetLastError();
  if (FError == ERROR_FILE_NOT_FOUND || FError == ERROR_PATH_NOT_FOUND || FError == ERROR_ACCESS_DENIED)
    return true;
  const String head = u"Renaming " + FOldName + u" to " + FNewName;
  if (FError == ERROR_SHARING_VIOLATION)
    FText = head + u"\r\nFile in use by another process - cannot be deleted";
  else
    FText = head + u"\r\nRename failed Err " + IntToStr(FError);
  return false;
}

TLockOp TOSFile::DeleteRetry(const String& FileName) {
  if (!FCanWrite || !*FCanWrite) throw Exception(u"Write outside Snapshot '%s'", {FileName});
  const String expanded = ExpandPath(FileName);
  {
    std::lock_guard<std::mutex> g(HandleLock());
    if (HandleTable().count(expanded)) return loProbe;
  }
  if (!IsOpen()) FFileName = FileName;  // an open object keeps naming its own file
  if (!FDeleteOp) FDeleteOp = std::make_unique<TDeleteOp>(this);
  FDeleteOp->Prepare(expanded, 1);
  FDeleteOp->Attempt();
  return FDeleteOp->FResult;
}

TLockOp TOSFile::RenameRetry(const String& OldName, const String& NewName) {
  if (!FCanWrite || !*FCanWrite) throw Exception(u"Write outside Snapshot '%s'", {OldName});
  const String expanded = ExpandPath(OldName);
  {
    std::lock_guard<std::mutex> g(HandleLock());
    if (HandleTable().count(expanded)) return loProbe;
  }
  if (!IsOpen()) FFileName = OldName;
  if (!FRenameOp) FRenameOp = std::make_unique<TRenameOp>(this);
  FRenameOp->Prepare(OldName, NewName, 1);
  FRenameOp->Attempt();
  return FRenameOp->FResult;
}

}  // namespace ledgora
