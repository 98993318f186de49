// Table locks of TzvShared: which lock stands for which part of a table, and the lock map that
// keeps cursors of one process from taking a record lock twice or releasing it under its
// holder. Below data level 10 the locks are byte ranges of the data file; from 10 up a
// record is a lock group (group 0 the head). The control block and the index head are byte
// ranges at every level.
//
//   lock          below level 10                          level 10 and up
//   data head     range of the data head (exclusive)      group 0, session's user slot
//   control block range of the control block              the same
//   record n      its slot's range                        group n, record lock user
//   whole table   every slot (64-bit range)               the lock areas of every group
//   index head    first index head bytes of the index file, raising when refused
#include "ZvShared.h"
#include "ZvJournal.h"

#include <algorithm>

#include "Format.h"
#include "uException.h"
#include "ZvBTree.h"

namespace ledgora {

namespace {

void HandleUnlockError(const Exception& E) {
  if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(E);
}

}  // namespace

// ---- Messages ----------------------------------------------------------------------------------

void CheckGetResult(TzvGetResult Result, const String& Name) {
  switch (Result) {
    case zvOK: return;
    case zvLockedSelf: throw NoLogException(u"%s locked by another window", {Name});
    case zvLocked: throw LockException(u"%s locked by another user", {Name});
    default: throw NoLogException(u"%s unavailable", {Name});
  }
}

void CheckLockOutcome(TLockOp Outcome, const String& Name) {
  if (Outcome == loProbe) throw NoLogException(u"%s locked by another window", {Name});
  if (Outcome == loNone) throw LockException(u"%s locked by another user", {Name});
}

void RaiseLockError(const String& Fmt, std::initializer_list<TVarRec> Args) { throw LockException(Fmt, Args); }

String AccessDeniedText(Integer Kind, const String& Name, Integer Minutes, const String& Extra) {
  String text;
  switch (Kind) {
    case 1: text = Format(u"Access to %s denied", {Name}); break;
    case 2: text = Format(u"Exclusive access to %s denied", {Name}); break;
    case 3:
      text = Format(u"Exclusive access to %s requested\r\nForced exit for non critical processes in %d minutes",
                    {Name, Minutes});
      break;
    default: throw EAssertionFailed(String());
  }
  if (!Extra.empty()) text += u"\r\n" + Extra;
  return text;
}

// ---- Head, control block, table, index head ---------------------------------------------------

void TzvShared::LockHead() {
  if (FHeadCount == 0) {
    TLockOp r;
    if (FDataLevel < 10)
      r = FDataHandle->LockRetry(FDataHeadOffset, FDataHeadSize, true, true, FLockHeadName);
    else
      r = FDataHandle->GroupContend(0, Session().FSessionID, loExcl, true, true, false, false, FLockHeadName);
    CheckLockOutcome(r, FLockHeadName);
    // A writer that died inside a write while this table was open elsewhere left a journal:
    // it is rolled back before the head is read under the lock.
    try {
      CheckJournals();
    } catch (...) {
      if (FDataLevel < 10)
        FDataHandle->Unlock(FDataHeadOffset, FDataHeadSize, true);
      else
        FDataHandle->GroupRelease(0, Session().FSessionID, loExcl);
      throw;
    }
  }
  ++FHeadCount;
}

void TzvShared::UnlockHead(bool Force) {
  Assert(FHeadCount > 0);
  if (!Force && InContext(0, false)) return;
  try {
    if (FHeadDirty && FHeadCount == 1) WriteHead(true);
  } catch (...) {
    // the head stays dirty; the lock is still given back below so no other process waits on
    // a holder that failed
    if (--FHeadCount == 0) {
      try {
        if (FDataLevel < 10)
          FDataHandle->Unlock(FDataHeadOffset, FDataHeadSize, true);
        else
          FDataHandle->GroupRelease(0, Session().FSessionID, loExcl);
      } catch (const Exception& e) {
        HandleUnlockError(e);
      }
    }
    throw;
  }
  if (--FHeadCount == 0) {
    try {
      if (FDataLevel < 10)
        FDataHandle->Unlock(FDataHeadOffset, FDataHeadSize, true);
      else
        FDataHandle->GroupRelease(0, Session().FSessionID, loExcl);
    } catch (const Exception& e) {
      HandleUnlockError(e);
    }
  }
}

void TzvShared::LockCtrls() {
  if (FCtrlBufSize == 0) return;
  if (FCtrlCount == 0) CheckLockOutcome(FDataHandle->LockRetry(FCtrlOffset, FCtrlBufSize, true, true, u"Controls"), u"Controls");
  ++FCtrlCount;
}

void TzvShared::UnlockCtrls() {
  if (FCtrlBufSize == 0) return;
  Assert(FCtrlCount > 0);
  if (--FCtrlCount == 0) {
    try {
      FDataHandle->Unlock(FCtrlOffset, FCtrlBufSize, true);
    } catch (const Exception& e) {
      HandleUnlockError(e);
    }
  }
}

Integer TzvShared::RecLockUser() const {
  if (!FDatabase || FDatabase->IsSystemDatabase()) return 0;
  return Session().FSessionID;
}

TzvGetResult TzvShared::LockRec(Integer RecNo, bool Retry, const String& Text) {
  TLockOp r;
  if (FDataLevel < 10)
    r = FDataHandle->LockSys(RecordOfs(RecNo), FDiskBufSize, true, true, Retry, false, Text);
  else
    r = FDataHandle->GroupLockRec(RecNo, RecLockUser(), Retry, Text);
  if (r == loNone) return zvLocked;
  if (r == loProbe) return zvLockedSelf;
  // The lock may have come free because its holder died inside a write: what it left is
  // rolled back before the caller reads the record.
  try {
    CheckJournals();
  } catch (...) {
    UnlockRec(RecNo);
    throw;
  }
  return zvOK;
}

void TzvShared::CheckJournals() {
  if (FJournalFolder.empty()) return;
  JournalCheckFolder(FJournalFolder);
  const Int64 gen = RecoveryGen();
  if (gen == FSeenRecoveryGen) return;
  FSeenRecoveryGen = gen;
  // A rollback put bytes back under what this process cached: the window (unless it holds
  // writes of ours) and the trees' nodes are read again. A tree's change counter alone can
  // not tell, since a later commit may bring it back to the value cached.
  if (FDataHandle->IsOpen() && !FDataHandle->GetCacheDirty()) FDataHandle->DropCache();
  if (FKeyHandle->IsOpen() && FBTreeCount == 0)
    for (Integer i = 0; i < TreeCount(); ++i)
      if (GetTree(i)->FLockCount == 0) GetTree(i)->ReleaseTree(true);  // a tree in use keeps its nodes
}

Int64 TzvShared::RecoveryGen() const { return FJournalFolder.empty() ? 0 : JournalGeneration(FJournalFolder); }

void TzvShared::UnlockRec(Integer RecNo) {
  if (FUnlockBatchDepth > 0 && FDataLevel >= 10) {
    FUnlockBatch.push_back(RecNo);
    return;
  }
  try {
    if (FDataLevel < 10)
      FDataHandle->Unlock(RecordOfs(RecNo), FDiskBufSize, true);
    else
      FDataHandle->GroupUnlockRec(RecNo, RecLockUser());
  } catch (const Exception& e) {
    HandleUnlockError(e);
  }
}

void TzvShared::LockTable() {
  ReadHead(true, FSoftExclusive);
  try {
    const String name = Format(u"Table (%s)", {FRawTableName});
    TLockOp r;
    if (FDataLevel < 10) {
      r = FDataHandle->LockHigh(FFieldOffset, static_cast<Int64>(FDiskBufSize) * 0x7FFFFFFF, true, true, name);
    } else {
      const Int64 g = FDataHandle->GetGroupSize();
      r = FDataHandle->LockHigh(2 * g, 2 * g * 0x7FFFFFFFLL, true, true, name);
    }
    CheckLockOutcome(r, name);
  } catch (...) {
    UnlockHead(true);
    throw;
  }
}

void TzvShared::UnlockTable() {
  try {
    if (FDataLevel < 10) {
      FDataHandle->UnlockHigh(FFieldOffset, static_cast<Int64>(FDiskBufSize) * 0x7FFFFFFF, true);
    } else {
      const Int64 g = FDataHandle->GetGroupSize();
      FDataHandle->UnlockHigh(2 * g, 2 * g * 0x7FFFFFFFLL, true);
    }
  } catch (const Exception& e) {
    HandleUnlockError(e);
  }
  UnlockHead(false);
}

void TzvShared::LockBTree() {
  if (FBTreeCount == 0) FKeyHandle->LockAbort(0, FKeyHeadSize, true, true, u"BTree");
  ++FBTreeCount;
}

void TzvShared::UnlockBTree(bool Force) {
  if (!Force && InContext(FNumIndexs + 1, false)) return;
  Assert(FBTreeCount > 0);
  if (--FBTreeCount == 0) {
    try {
      FKeyHandle->Unlock(0, FKeyHeadSize, true);
    } catch (const Exception& e) {
      HandleUnlockError(e);
    }
  }
}

void TzvShared::LockIndexs() {
  if (FNumIndexs == 0) return;
  LockBTree();
  Integer done = 0;
  try {
    for (; done < FIndexDefs->GetCount(); ++done) FIndexDefs->GetItem(done)->LockKey(loExcl);
  } catch (...) {
    // what was locked goes back, the index head last
    while (done > 0) {
      try {
        FIndexDefs->GetItem(--done)->UnlockKey(loExcl);
      } catch (const Exception& e) {
        HandleUnlockError(e);
      }
    }
    UnlockBTree(true);
    throw;
  }
}

void TzvShared::UnlockIndexs() {
  if (FNumIndexs == 0) return;
  for (Integer i = 0; i < FIndexDefs->GetCount(); ++i) {
    try {
      FIndexDefs->GetItem(i)->UnlockKey(loExcl);
    } catch (const Exception& e) {
      HandleUnlockError(e);
    }
  }
  UnlockBTree(false);
}

// ---- Lock map ----------------------------------------------------------------------------------

bool TzvShared::LockInContext(Integer RecNo) { return FShareCtx && FShareCtx->RecCaptured(RecNo); }

bool TzvShared::LockConflicts(Integer RecNo, const IzvCursor* Cursor) {
  TzvRecBase* e = FLockMap->FindRec(RecNo);
  if (!e) return true;
  if (!e->FCursor || !Cursor || e->FCursor == Cursor) return false;
  if (!FShareCtx) return true;
  return !(e->FCursor->CaptureActive() && Cursor->CaptureActive());
}

bool TzvShared::EditConflicts(Integer RecNo, const IzvCursor* Cursor) {
  for (IzvCursor* c : FCursors)
    if (c != Cursor && c->PositionRecNo() == RecNo && c->EditingRecord()) return true;
  return false;
}

TzvGetResult TzvShared::HoldLock(IzvCursor* Cursor, Integer RecNo, bool Retry, const String& Text) {
  if (LockInContext(RecNo)) return zvOK;
  if (LockConflicts(RecNo, Cursor)) {
    // an entry of another cursor (outside a transaction) is a refusal within this process
    if (TzvRecBase* e = FLockMap->FindRec(RecNo); e && e->Conflicts(Cursor)) return zvLockedSelf;
    const TzvGetResult r = LockRec(RecNo, Retry, Text);
    if (r != zvOK) return r;
  }
  if (!FLockMap->FindRec(RecNo)) {
    if (!FLockMap->Add(new TzvRecBase(RecNo, Cursor))) throw EAssertionFailed();
  }
  return zvOK;
}

void TzvShared::ReleaseLock(const IzvCursor* Cursor, Integer RecNo) {
  TzvRecBase* e = FLockMap->FindRec(RecNo);
  if (!e) return;
  if (e->FCursor && Cursor && e->FCursor != Cursor && LockConflicts(RecNo, Cursor))
    throw EDatabaseError(u"%s Record %d locked from another table", {FTableName, RecNo});
  if (!LockInContext(RecNo)) UnlockRec(RecNo);
  FLockMap->Remove(e);
}

void TzvShared::ReleaseLocks(const IzvCursor* Cursor, bool Force) {
  if (!FLockMap) return;
  std::vector<TzvRecBase*> drop;
  std::unique_ptr<ToRBIter> it(FLockMap->CreateIter());
  for (it->First(); !it->Ended(); it->Next()) {
    auto* e = static_cast<TzvRecBase*>(it->GetItem());
    if (Force || e->FCursor == Cursor) drop.push_back(e);
  }
  it.reset();
  BeginUnlockBatch();
  for (TzvRecBase* e : drop) {
    if (!LockInContext(e->FOldRecNo) && FDataHandle && FDataHandle->IsOpen()) UnlockRec(e->FOldRecNo);
    FLockMap->Remove(e);
  }
  EndUnlockBatch();
}

void TzvShared::BeginUnlockBatch() { ++FUnlockBatchDepth; }

void TzvShared::EndUnlockBatch() {
  if (FUnlockBatchDepth <= 0 || --FUnlockBatchDepth > 0 || FUnlockBatch.empty()) return;
  std::vector<Integer> groups;
  groups.swap(FUnlockBatch);
  if (!FDataHandle || !FDataHandle->IsOpen()) return;
  std::sort(groups.begin(), groups.end());
  try {
    FDataHandle->GroupUnlockRecs(groups, RecLockUser());
  } catch (const Exception& e) {
    HandleUnlockError(e);
  }
}

void TzvShared::DropLock(const IzvCursor* /*Cursor*/, Integer RecNo) {
  TzvRecBase* e = FLockMap->FindRec(RecNo);
  if (!e) {
    UnlockRec(RecNo);
    return;
  }
  if (e->FCursor) return;
  UnlockRec(RecNo);
  FLockMap->Remove(e);
}

void TzvShared::TransferLocks(IzvCursor* Src, IzvCursor* Dst) {
  std::unique_ptr<ToRBIter> it(FLockMap->CreateIter());
  for (it->First(); !it->Ended(); it->Next()) {
    auto* e = static_cast<TzvRecBase*>(it->GetItem());
    if (e->FCursor == Src) e->FCursor = Dst;
    if (e->FLastCursor == Src) e->FLastCursor = Dst;
  }
  if (FShareCtx) FShareCtx->TransferRecords(Src, Dst);
}

}  // namespace ledgora
