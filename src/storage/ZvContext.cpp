// The transaction context: nesting, state changes by compare-and-swap, temporary numbers,
// after-commit registrations and the order of the commit and abort phases. The phases'
// own work on share contexts and table files lives behind IzvCommitPhases.
#include "ZvContext.h"
#include "ZvJournal.h"

#include <cerrno>
#include <exception>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

#include "DBTypes.h"
#include "Object.h"
#include "Thread.h"
#include "ZvShared.h"
#include "ZvUtils.h"
#include "ZvWriteGate.h"
#include "uDateUtils.h"
#include "uDiagLog.h"
#include "uOSUtils.h"

namespace ledgora {

namespace {

// Runs Fn and hands back its exception instead of raising it (null when it ended normally).
template <typename F>
std::exception_ptr Caught(F&& Fn) {
  try {
    Fn();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Runs Fn and drops any exception of it.
template <typename F>
void Quietly(F&& Fn) {
  try {
    Fn();
  } catch (...) {
  }
}


class TzvHeat final : public TObject {
 public:
  explicit TzvHeat(Integer V) : Value(V) {}
  Integer Value;
};

std::mutex gHookLock;  // guards the factory and the two hooks
TzvCommitPhasesFactory gFactory;
TzvCommitHook gBeforeCommit, gAfterCommit;

TzvCommitHook CopyHook(const TzvCommitHook& Hook) {
  std::lock_guard<std::mutex> g(gHookLock);
  return Hook;
}

[[noreturn]] void RaiseAborted() { throw EDatabaseError(u"Transaction aborted"); }

// The commit runs at above-normal priority (nice -1) when its thread is below that, and
// gives the old priority back at the end. Raising needs the right to (CAP_SYS_NICE or a nice
// limit that allows it); without it the commit runs at the priority it has.
class TPriorityRaise {
 public:
  TPriorityRaise() : FTid(static_cast<id_t>(gettid())) {
    errno = 0;
    FOld = getpriority(PRIO_PROCESS, FTid);
    if (errno == 0 && FOld > -1) FRaised = setpriority(PRIO_PROCESS, FTid, -1) == 0;
  }
  ~TPriorityRaise() {
    if (FRaised) setpriority(PRIO_PROCESS, FTid, FOld);
  }
  TPriorityRaise(const TPriorityRaise&) = delete;
  TPriorityRaise& operator=(const TPriorityRaise&) = delete;

 private:
  id_t FTid;
  int FOld = 0;
  bool FRaised = false;
};

// An error of the after-commit events goes to the process's handler, not to the caller:
// the commit is complete by then.
void HandleEventError(const std::exception& E) { DiagLogException(E, String()); }

}  // namespace

void SetCommitPhasesFactory(TzvCommitPhasesFactory Factory) {
  std::lock_guard<std::mutex> g(gHookLock);
  gFactory = std::move(Factory);
}

void SetBeforeCommitHook(TzvCommitHook Hook) {
  std::lock_guard<std::mutex> g(gHookLock);
  gBeforeCommit = std::move(Hook);
}

void SetAfterCommitHook(TzvCommitHook Hook) {
  std::lock_guard<std::mutex> g(gHookLock);
  gAfterCommit = std::move(Hook);
}

TzvContext::TzvContext(TComponent* AOwner) : TComponent(AOwner) {
  FDatabase = dynamic_cast<IzvContextDatabase*>(AOwner);
  FChangeList.SetSorted(true);
  FChangeList.SetDuplicates(dupIgnore);
  FWordList.SetSorted(true);
  FWordList.SetDuplicates(dupIgnore);
  TzvCommitPhasesFactory factory;
  {
    std::lock_guard<std::mutex> g(gHookLock);
    factory = gFactory;
  }
  if (factory) FPhases = factory(*this);
  if (!FPhases) FPhases = std::make_unique<TzvNoCommitPhases>();
}

TzvContext::~TzvContext() {
  // Share contexts hold references to table files; they go before the lists they name.
  FPhases->ClearShares();
  for (const TzvNotifyEvent& e : FEvents)
    if (e.Component) RemoveFreeNotification(e.Component);
  FEvents.clear();
}

void TzvContext::Close() { FSurrCount = 1; }

// ---- State ----

void TzvContext::StateToAcquire() {
  Byte s = FState.load();
  if (s >= zvAborted || !FState.compare_exchange_strong(s, zvAcquire)) RaiseAborted();
}

void TzvContext::StateToCommit() {
  Byte s = FState.load();
  if ((s != zvStart && s != zvAcquire) || !FState.compare_exchange_strong(s, zvCommit))
    RaiseAborted();
}

bool TzvContext::TrySafeAbort() {
  // A write to any table file, in a transaction or not, must not be cut off by the end of
  // the process that follows a grant.
  if (!BeginSafeAbortCheck()) return false;
  Byte s = FState.load();
  bool granted = s != zvCommit && FState.compare_exchange_strong(s, zvAborted);
  EndSafeAbortCheck();
  return granted;
}

bool TzvContext::InTransaction(bool Commit) const {
  if (FDepth == 0) return false;
  if (!Commit) return true;
  Byte s = FState.load();
  return s == zvStart || s == zvAcquire;
}

void TzvContext::CheckActive() const {
  if (FDepth == 0) throw EDatabaseError(u"Transaction not active");
}

void TzvContext::CheckAborted() const {
  if (FDepth != 0 && FState.load() > zvAcquire) RaiseAborted();
}

void TzvContext::CheckInactive(const IzvCursor* Cursor) const {
  if (FDepth != 0 && (Cursor == nullptr || Cursor->CaptureActive()))
    throw EDatabaseError(u"Transaction active");
}

// ---- Nesting ----

void TzvContext::Reset() {
  // A share context left over would belong to no transaction.
  Assert(FPhases->ShareCount() == 0);
  Byte s = FState.load();
  if (s >= zvAborted || !FState.compare_exchange_strong(s, zvStart)) RaiseAborted();
  FAddCount = 0;
  FPhases->ClearShares();
  FChangeList.Clear();
  FWordList.Clear();
  FPhases->ClearAutoMap();
  FOwnerList.clear();
  FTableList.clear();
  FAfterTableList.clear();
  for (const TzvNotifyEvent& e : FEvents)
    if (e.Component) RemoveFreeNotification(e.Component);
  FEvents.clear();
  // One instant for both forms, so local and UTC stamps of the transaction agree.
  TDateTime now = Now();
  FNowTime.NowStamp = StampDropMSecs(DateTimeToTimeStamp(now));
  FNowTime.UTCMSecs =
      static_cast<double>(StampToMSecs(StampDropMSecs(DateTimeToTimeStamp(LocalToUTCDateTime(now)))));
  if (FDatabase && FDatabase->TranTrace()) FStackTrace = CaptureStackTrace();
  FTranSpace = 0;
  if (FDatabase) FDatabase->UpdateCaches(false);
}

void TzvContext::StartTrans() {
  CheckAborted();
  if (FDepth == 0) Reset();
  ++FDepth;
}

void TzvContext::CommitTrans(TFlushMode Flush, bool ShowProgress) {
  (void)ShowProgress;  // no progress display in these programs
  CheckActive();
  CheckAborted();
  if (FDepth > 1) {
    --FDepth;
    return;
  }
  if (TzvCommitHook before = CopyHook(gBeforeCommit)) before();
  TPriorityRaise priority;
  auto afterHook = [this] {
    FWriteGuard.reset();
    if (TzvCommitHook after = CopyHook(gAfterCommit)) after();
  };
  Cardinal start = GetTickCount();
  Cardinal mark[9] = {};
  auto markAt = [&](int I) { mark[I] = GetTickCount() - start; };  // 32-bit wrap is intended
  // Release and memory phases run whatever the capture and commit did; when they run after a
  // failure (Failing), their own errors do not hide the earlier one.
  auto releaseAndRefresh = [&](bool Failing) {
    if (std::exception_ptr released = Caught([&] { ReleaseAll(); }); released && !Failing) {
      Quietly([&] { RefreshMemTables(); });
      std::rethrow_exception(released);
    }
    markAt(4);
    if (std::exception_ptr refreshed = Caught([&] { RefreshMemTables(); }); refreshed && !Failing)
      std::rethrow_exception(refreshed);
    markAt(5);
  };
  auto commit = [&] {
    Collect();
    markAt(1);
    // A failed capture or write is reverted (a failing revert's error takes its place), and
    // the release and memory phases still run.
    if (std::exception_ptr failed = Caught([&] {
          Capture();
          markAt(2);
          CommitAll();
          markAt(3);
        })) {
      if (std::exception_ptr reverting = Caught([&] { RevertAll(); })) failed = reverting;
      releaseAndRefresh(true);
      std::rethrow_exception(failed);
    }
    // The writes are done. An error from here on passes on, but the transaction is over:
    // a rollback of it would revert in memory what the files already hold and drop their
    // cached writes. So the end of the commit runs anyway and the depth goes down.
    std::exception_ptr late = Caught([&] { releaseAndRefresh(false); });
    if (!late) {
      try {
        SendAllEvents();
        SendAfterCommit();
      } catch (const std::exception& E) {
        HandleEventError(E);
      } catch (...) {
      }
    }
    markAt(6);
    if (std::exception_ptr ended = Caught([&] { EndTrans(Flush); }); ended && !late) late = ended;
    markAt(7);
    markAt(8);
    ++FCommitCount;
    FCommitTimes += mark[8];
    Cardinal lockLong = FDatabase ? FDatabase->LockLongMSecs() : 60000;
    if (mark[8] >= lockLong) {
      auto I = [](Cardinal V) { return static_cast<Integer>(V); };
      Cardinal average = FCommitCount ? FCommitTimes / FCommitCount : 0;  // the count wraps
      DiagLogFmt(u"Lock Long",
                 u"Commit ms %d (Col %d+Cap %d+Com %d+Rel %d+Mem %d+Aft %d+Flu %d) Avg %d\r\n%s",
                 {I(mark[8]), I(mark[1]), I(mark[2] - mark[1]), I(mark[3] - mark[2]),
                  I(mark[4] - mark[3]), I(mark[5] - mark[4]), I(mark[6] - mark[5]),
                  I(mark[7] - mark[6]), I(average), CaptureStackTrace()});
    }
    if (late) {
      --FDepth;
      std::rethrow_exception(late);
    }
  };
  // The after-commit hook runs however the commit ends; after a failure its own error is
  // dropped in favour of the commit's.
  if (std::exception_ptr failed = Caught(commit)) {
    Quietly(afterHook);
    std::rethrow_exception(failed);
  }
  afterHook();
  --FDepth;
}

void TzvContext::RollbackTrans() {
  if (FDepth == 0) return;
  if (FDatabase && FDatabase->TranTrace())
    DiagLogFmt(u"Tran Trace", u"Transaction rollback depth %d\r\n%s", {FDepth, CaptureStackTrace()});
  Byte s = FState.load();
  if (s != zvAborted) FState.compare_exchange_strong(s, zvRollback);
  if (--FDepth == 0) AbortTrans();
}

void TzvContext::AbortTrans() {
  FDepth = 0;
  Byte s = FState.load();
  // A granted safe abort leaves memory and locks alone: the process ends.
  if (s == zvAborted || !FState.compare_exchange_strong(s, zvRollback)) return;
  try {
    Collect();
    CancelTables();
    RevertAll();
    RevertEvents();
    ReleaseAll();
    RefreshMemTables();
  } catch (...) {
    try { EndTrans(fmDrop); } catch (...) {}
    throw;
  }
  EndTrans(fmDrop);
}

// ---- Temporary numbers ----

Integer TzvContext::NextSurrogate() {
  Integer result = TempNumber(FSurrCount);
  if (FSurrCount >= 0x7FFFFFFE)
    FSurrCount = 1;
  else
    FSurrCount += 2;
  return result;
}

Integer TzvContext::MapSurrogate(Integer Value) const {
  if (!IsTempSurrogate(Value)) return Value;
  Integer committed = 0;
  if (FPhases->FindSurrogate(Value, committed)) return committed;
  throw EDatabaseError(u"%s %s surrogate %d unknown", {u"Map", String(), Value});
}

void TzvContext::MapSurrogate(const String& TableName, IzvSurrogateField& Field, bool Check) const {
  Integer value = Field.GetAsInteger();
  if (!IsTempSurrogate(value)) return;
  Integer committed = 0;
  if (FPhases->FindSurrogate(value, committed)) {
    Field.SetAsInteger(committed);
    return;
  }
  // Odd temporary numbers come from auto-increment fields, which the commit always maps.
  if (Check || (value & 1) != 0)
    throw EDatabaseError(u"%s %s surrogate %d unknown", {TableName, Field.FieldName(), value});
}

// ---- Registrations ----

void TzvContext::AfterCommit(const TzvNotifyEvent& Event) {
  CheckActive();
  CheckAborted();
  if (!Event.Code) return;
  for (const TzvNotifyEvent& e : FEvents)
    if (e == Event) return;
  FEvents.push_back(Event);
  if (Event.Component) FreeNotification(Event.Component);
}

void TzvContext::DropEventLink(TComponent* Component) {
  // The link serves every event of that object: it goes with the last of them only.
  for (const TzvNotifyEvent& e : FEvents)
    if (e.Component == Component) return;
  RemoveFreeNotification(Component);
}

void TzvContext::RemoveCommit(const TzvNotifyEvent& Event) {
  if (!Event.Code) return;
  for (auto it = FEvents.begin(); it != FEvents.end(); ++it) {
    if (*it == Event) {
      TComponent* component = it->Component;
      FEvents.erase(it);
      if (component) DropEventLink(component);
      return;
    }
  }
}

void TzvContext::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  for (size_t i = FEvents.size(); i-- > 0;)
    if (FEvents[i].Component == AComponent) FEvents.erase(FEvents.begin() + static_cast<std::ptrdiff_t>(i));
  RemoveFreeNotification(AComponent);
}

void TzvContext::AddAfterTable(TComponent* Table) {
  CheckActive();
  CheckAborted();
  for (TComponent* t : FAfterTableList)
    if (t == Table) return;
  FAfterTableList.push_back(Table);
}

void TzvContext::RemoveAfterTable(TComponent* Table) {
  for (auto it = FAfterTableList.begin(); it != FAfterTableList.end(); ++it) {
    if (*it == Table) {
      FAfterTableList.erase(it);
      return;
    }
  }
}

void TzvContext::EnlistTable(IzvContextTable* Table, bool Locks) {
  CheckActive();
  CheckAborted();
  Table->CaptureCursor(*this, Locks, false);
}

void TzvContext::EnlistCursor(IzvContextTable* Table) { Table->CaptureCursor(*this, false, true); }

void TzvContext::EnableImmediate() {
  Assert(FDisableImmedCount > 0);
  --FDisableImmedCount;
}

void TzvContext::AddChange(const String& Name, Integer Heat) {
  Integer index = 0;
  if (FChangeList.Find(Name, index)) return;
  FChangeList.AddObject(Name, new TzvHeat(Heat));
}

Integer TzvContext::ChangeHeat(Integer Index) const {
  return static_cast<TzvHeat*>(FChangeList.GetObject(Index))->Value;
}

// ---- Phases ----

void TzvContext::Collect() { FPhases->Collect(); }

void TzvContext::Capture() { FPhases->Capture(); }

void TzvContext::CommitAll() {
  // The write permission was taken at the end of the capture; it goes back even when the
  // commit stops at its first step because a safe abort was granted.
  try {
    // From here to the end of the commit the files are written: the process-wide gate keeps
    // a safe abort of any database of the process out. Taken before the state step, so a
    // decision under way settles first and a grant then stops this commit.
    FWriteGuard.emplace();
    StateToCommit();
    // A failed write phase gives the guard back while its error is still in flight, before
    // the phases revert: the end of an outermost guard by an exception takes back what the
    // writes changed in the files, and the revert then reads the heads back from them.
    struct TEndOnFailure {
      std::optional<TzvWriteGuard>& Guard;
      int Uncaught = std::uncaught_exceptions();
      ~TEndOnFailure() {
        if (std::uncaught_exceptions() > Uncaught) Guard.reset();
      }
    } endOnFailure{FWriteGuard};
    FPhases->CommitAll();
    // The commit point: the writes are made durable and the journal goes before any lock of
    // the transaction is given up, so no other process builds on rows a rollback could take.
    JournalCommit();
  } catch (...) {
    FPhases->ReleaseWrite();
    throw;
  }
  FPhases->ReleaseWrite();
}

void TzvContext::RevertAll() { FPhases->RevertAll(); }

void TzvContext::ReleaseAll() {
  Byte s = FState.load();
  if (s == zvStart || s == zvAcquire) FState.compare_exchange_strong(s, zvStart);
  FPhases->ReleaseAll();
}

void TzvContext::RefreshMemTables() { FPhases->RefreshMemTables(); }

void TzvContext::SendAllEvents() { FPhases->SendAllEvents(); }

void TzvContext::SendAfterCommit() {
  // A notification may register or remove others: walk a copy, skipping removed ones.
  std::vector<TzvNotifyEvent> events = FEvents;
  for (const TzvNotifyEvent& e : events) {
    bool present = false;
    for (const TzvNotifyEvent& f : FEvents)
      if (f == e) present = true;
    if (present) e.Code(e.Object, this);
  }
}

void TzvContext::DoFlush() {
  FPhases->FlushFiles(FDefFlushForce);
  FFlushBatch = FDefFlushBatch;
}

void TzvContext::EndTrans(TFlushMode Flush) {
  // The bookkeeping after the flush runs even when the flush fails: the share contexts go
  // and the state leaves zvCommit, so a later safe abort is not refused for ever.
  auto finish = [this] {
    if (FState.load() == zvRollback && FDatabase) FDatabase->CheckCaches(true);
    FPhases->ClearShares();
    FStackTrace.clear();
    Byte s = FState.load();
    if (s == zvCommit) FState.compare_exchange_strong(s, zvFinish);
  };
  try {
    FPhases->RelRecsAll();
    if (Flush == fmDrop) {
      FPhases->DropFiles();
    } else if (FState.load() == zvCommit) {
      if (Flush == fmDefault) Flush = FDefFlushMode;
      if (Flush == fmAll) {
        DoFlush();
      } else if (Flush == fmBatch) {
        if (FFlushBatch < 1)
          DoFlush();
        else
          --FFlushBatch;
      }
    }
  } catch (...) {
    try { finish(); } catch (...) {}
    throw;
  }
  finish();
}

void TzvContext::CancelTables() { FPhases->CancelTables(); }

void TzvContext::RevertEvents() { FPhases->RevertEvents(); }

}  // namespace ledgora
