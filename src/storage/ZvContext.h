// The transaction context of one database: nesting depth, the transaction state, the lists
// gathered for the commit, temporary numbers, after-commit notifications, the transaction's
// fixed time and the flush policy applied after a commit.
//
// States (one byte, in this order; "above"/"below" compare by it) and their transitions:
//   zvStart    idle or transaction open      <- Reset (from any below zvAborted)
//                                            <- ReleaseAll (from zvStart/zvAcquire)
//   zvAcquire  the commit is capturing       <- StateToAcquire (from any below zvAborted)
//   zvRollback rolled back                   <- RollbackTrans, AbortTrans (from any but zvAborted)
//   zvCommit   the commit writes; stays so through release, memory, after and flush
//                                            <- StateToCommit (from zvStart/zvAcquire)
//   zvFinish   the commit is complete        <- EndTrans (from zvCommit)
//   zvAborted  a safe abort was granted      <- TrySafeAbort (from any but zvCommit); final
// Every change is a compare-and-swap from the value just read, because the watchdog thread
// may swap the byte to zvAborted at any moment; whichever swap comes second fails.
//
// Everything but TrySafeAbort runs on the thread that owns the database.
//
// The phase steps of the multi-table commit work on the share contexts and the table files;
// they reach this context through IzvCommitPhases, which the commit unit registers at start
// (SetCommitPhasesFactory). Without one, a transaction has no share contexts and its commit
// writes nothing.
#pragma once

#include <atomic>
#include <type_traits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Component.h"
#include "DateTime.h"
#include "StringList.h"
#include "Types.h"
#include "ZvWriteGate.h"

namespace ledgora {

class IzvCursor;
class TzvContext;
class TzvShareList;
class TzvAutoMap;

enum TzvContextState : Byte { zvStart, zvAcquire, zvRollback, zvCommit, zvFinish, zvAborted };

enum TFlushMode { fmDefault, fmAll, fmBatch, fmNone, fmDrop };

struct TzvNowTime {
  TTimeStamp NowStamp;   // local time at Reset, cut to whole seconds
  double UTCMSecs = 0;   // the same instant in UTC, whole seconds, ms since 0001-01-01
};

// What the context asks of the database that owns it.
class IzvContextDatabase {
 public:
  virtual ~IzvContextDatabase() = default;
  virtual bool TranTrace() const = 0;           // the transaction-trace switch
  virtual void UpdateCaches(bool Dirty) = 0;    // false at each Reset
  virtual void CheckCaches(bool Dirty) = 0;     // true at the end of a rollback
  virtual Cardinal LockLongMSecs() const = 0;   // commits this long or longer are logged
};

// A table dataset that takes part in a transaction.
class IzvContextTable {
 public:
  virtual ~IzvContextTable() = default;
  // The table's cursor joins the transaction: creates its file's share context when needed
  // and records the dataset state as its capture state. With Locks, the record locks the
  // cursor holds pass to the transaction. CommitAware: the cursor tests the transaction
  // with InTransaction(true) (tracking and word tables joining during a commit).
  virtual void CaptureCursor(TzvContext& Context, bool Locks, bool CommitAware) = 0;
};

// An integer field whose value may be a temporary number.
class IzvSurrogateField {
 public:
  virtual ~IzvSurrogateField() = default;
  virtual String FieldName() const = 0;
  virtual Integer GetAsInteger() const = 0;
  virtual void SetAsInteger(Integer Value) = 0;
};

// The steps of the multi-table commit over the share list, and the auto map of temporary
// numbers. The context calls them in the order of CommitTrans and AbortTrans and does the
// state changes between them itself, except the capture's swap (StateToAcquire), which the
// capture makes after its test of pending updates.
class IzvCommitPhases {
 public:
  virtual ~IzvCommitPhases() = default;
  virtual Integer ShareCount() const = 0;
  virtual void ClearShares() = 0;           // frees every share context
  virtual void ClearAutoMap() = 0;          // emptied, not acquired, counter 0
  // The committed value of a temporary number; false when the auto map does not know it.
  virtual bool FindSurrogate(Integer Temp, Integer& Committed) const = 0;
  virtual void Collect() = 0;
  // Ends holding the session's write permission when it succeeds; gives it back on failure.
  virtual void Capture() = 0;
  // Called in state zvCommit. The context then calls ReleaseWrite whatever happens.
  virtual void CommitAll() = 0;
  virtual void ReleaseWrite() = 0;
  virtual void RevertAll() = 0;
  virtual void ReleaseAll() = 0;            // after the context's state step
  virtual void RefreshMemTables() = 0;
  virtual void SendAllEvents() = 0;
  virtual void RelRecsAll() = 0;            // first step of EndTrans
  virtual void FlushFiles(bool Force) = 0;  // every enlisted file, then every dirty file
  virtual void DropFiles() = 0;             // throw the files' cached writes away
  virtual void CancelTables() = 0;
  virtual void RevertEvents() = 0;
  // The share contexts and the auto map the cursors capture into; nil without a commit unit.
  virtual TzvShareList* ShareList() { return nullptr; }
  virtual TzvAutoMap* AutoMap() { return nullptr; }
};

// The phases of a context with no commit unit registered: no share contexts, an empty
// auto map, nothing to write. Stand-ins derive from it and override what they need.
class TzvNoCommitPhases : public IzvCommitPhases {
 public:
  Integer ShareCount() const override { return 0; }
  void ClearShares() override {}
  void ClearAutoMap() override {}
  bool FindSurrogate(Integer, Integer&) const override { return false; }
  void Collect() override {}
  void Capture() override {}
  void CommitAll() override {}
  void ReleaseWrite() override {}
  void RevertAll() override {}
  void ReleaseAll() override {}
  void RefreshMemTables() override {}
  void SendAllEvents() override {}
  void RelRecsAll() override {}
  void FlushFiles(bool) override {}
  void DropFiles() override {}
  void CancelTables() override {}
  void RevertEvents() override {}
};

using TzvCommitPhasesFactory = std::function<std::unique_ptr<IzvCommitPhases>(TzvContext& Context)>;
// Registered once at start by the commit unit; contexts created later use it.
void SetCommitPhasesFactory(TzvCommitPhasesFactory Factory);

// The two process-wide hooks run at the start and at the end of every outermost commit
// (the worker suspends and resumes its timed events). Empty by default.
using TzvCommitHook = std::function<void()>;
void SetBeforeCommitHook(TzvCommitHook Hook);
void SetAfterCommitHook(TzvCommitHook Hook);

// An after-commit notification: a method of an object, compared as the pair (code, object).
// Component is the object seen as a component, when it is one: its destruction drops the
// notification.
struct TzvNotifyEvent {
  void (*Code)(void* Object, TzvContext* Sender) = nullptr;
  void* Object = nullptr;
  TComponent* Component = nullptr;
  bool operator==(const TzvNotifyEvent& Other) const {
    return Code == Other.Code && Object == Other.Object;
  }
};

template <auto Method, typename T>
TzvNotifyEvent MakeNotifyEvent(T* Object) {
  TzvNotifyEvent e;
  e.Code = [](void* O, TzvContext* Sender) { (static_cast<T*>(O)->*Method)(Sender); };
  e.Object = Object;
  if constexpr (std::is_base_of_v<TComponent, T>) e.Component = Object;
  return e;
}

class TzvContext : public TComponent {
 public:
  // With a database as owner, the database becomes FDatabase.
  explicit TzvContext(TComponent* AOwner = nullptr);
  ~TzvContext() override;

  // Called when the database closes: the surrogate counter starts again.
  void Close();

  // One more nesting level; at depth 0 a new transaction (Reset). "Transaction aborted"
  // after a granted safe abort or inside a transaction doomed by an inner rollback.
  void StartTrans();
  // Ends one nesting level; the outermost one commits. When the commit fails the error
  // passes on with the depth unchanged and the caller rolls back.
  void CommitTrans(TFlushMode Flush = fmDefault, bool ShowProgress = false);
  void RollbackTrans();
  void AbortTrans();
  bool InTransaction(bool Commit) const;
  // The one call allowed from another thread: true when the transaction was not writing
  // and no table write of the process was in progress, and the context is now marked
  // aborted for good. Asked again after a grant it answers true, unless a write is in
  // progress at that moment.
  bool TrySafeAbort();

  Integer NextSurrogate();
  // -1 - the counter after incrementing it: -2, -3, ... for the cursors' new records.
  Integer NextAddNumber() { return -1 - ++FAddCount; }
  Integer MapSurrogate(Integer Value) const;
  void MapSurrogate(const String& TableName, IzvSurrogateField& Field, bool Check) const;

  void AfterCommit(const TzvNotifyEvent& Event);
  void RemoveCommit(const TzvNotifyEvent& Event);
  void AddAfterTable(TComponent* Table);
  void RemoveAfterTable(TComponent* Table);
  void EnlistTable(IzvContextTable* Table, bool Locks);
  void EnlistCursor(IzvContextTable* Table);
  void DisableImmediate() { ++FDisableImmedCount; }
  void EnableImmediate();
  bool ImmediateDisabled() const { return FDisableImmedCount > 0; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Checks used by the cursors and the commit.
  void CheckActive() const;
  void CheckAborted() const;
  void CheckInactive(const IzvCursor* Cursor) const;

  // State steps of the commit phases.
  void StateToAcquire();  // the capture begins: "Transaction aborted" when it cannot
  void StateToCommit();   // the writes begin: "Transaction aborted" when it cannot

  // Phase runners: each does its state step and calls the registered phases.
  void Collect();
  void Capture();
  void CommitAll();
  void RevertAll();
  void ReleaseAll();
  void RefreshMemTables();
  void SendAllEvents();
  void SendAfterCommit();
  void EndTrans(TFlushMode Flush);
  void CancelTables();
  void RevertEvents();

  // Read access for the commit phases and the database layer.
  TzvContextState GetState() const { return static_cast<TzvContextState>(FState.load()); }
  Integer GetTransactionDepth() const { return FDepth; }
  Integer GetSection() const { return FSection; }
  void SetSection(Integer Value) { FSection = Value; }
  const String& GetStackTrace() const { return FStackTrace; }
  const TzvNowTime& GetNowTime() const { return FNowTime; }
  IzvContextDatabase* GetDatabase() const { return FDatabase; }
  IzvCommitPhases& GetPhases() const { return *FPhases; }
  TzvShareList* GetShareList() const { return FPhases->ShareList(); }
  TzvAutoMap* GetAutoMap() const { return FPhases->AutoMap(); }
  // The database when the context was made without it as owner (the stand-ins of tests).
  void SetDatabase(IzvContextDatabase* Database) { FDatabase = Database; }
  TFlushMode GetDefFlushMode() const { return FDefFlushMode; }
  void SetDefFlushMode(TFlushMode Value) { FDefFlushMode = Value; }
  Integer GetDefFlushBatch() const { return FDefFlushBatch; }
  void SetDefFlushBatch(Integer Value) { FDefFlushBatch = Value; }
  bool GetDefFlushForce() const { return FDefFlushForce; }
  void SetDefFlushForce(bool Value) { FDefFlushForce = Value; }
  Cardinal GetCommitCount() const { return FCommitCount; }
  Cardinal GetCommitTimes() const { return FCommitTimes; }
  Integer GetTranSpace() const { return FTranSpace; }
  void SetTranSpace(Integer Value) { FTranSpace = Value; }

  // Change-tracking names (with their heat) and word-index names gathered for the commit;
  // both sorted, duplicates ignored.
  void AddChange(const String& Name, Integer Heat);
  Integer ChangeCount() const { return FChangeList.Count(); }
  String ChangeName(Integer Index) const { return FChangeList.Get(Index); }
  Integer ChangeHeat(Integer Index) const;
  TStringList& WordList() { return FWordList; }
  std::vector<IzvContextTable*>& TableList() { return FTableList; }
  std::vector<TComponent*>& OwnerList() { return FOwnerList; }
  const std::vector<TComponent*>& AfterTableList() const { return FAfterTableList; }
  Integer AfterCommitCount() const { return static_cast<Integer>(FEvents.size()); }

 protected:
  void Reset();

  IzvContextDatabase* FDatabase = nullptr;
  Integer FDepth = 0;               // 0 = no transaction
  Integer FDisableImmedCount = 0;
  std::atomic<Byte> FState{zvStart};  // written only by compare-and-swap
  Integer FAddCount = 0;            // temporary record numbers handed out; 0 at Reset
  Integer FSurrCount = 1;           // odd; 1 at creation and Close, kept across Reset
  Integer FSection = 0;
  TStringList FChangeList{true};    // objects: the tracking heat, owned
  TStringList FWordList;
  std::vector<TComponent*> FOwnerList;       // not owned
  std::vector<IzvContextTable*> FTableList;  // not owned
  std::vector<TComponent*> FAfterTableList;  // not owned; memory tables remove themselves
  std::vector<TzvNotifyEvent> FEvents;       // in registration order
  TFlushMode FDefFlushMode = fmAll;
  Integer FDefFlushBatch = 10;
  bool FDefFlushForce = false;
  Integer FFlushBatch = 10;         // commits left before the next batched flush
  TzvNowTime FNowTime;
  String FStackTrace;
  Integer FTranSpace = 0;           // kilobytes the commit grows the table files by
  Cardinal FCommitCount = 0, FCommitTimes = 0;  // both wrap

 private:
  void DoFlush();
  void DropEventLink(TComponent* Component);
  std::unique_ptr<IzvCommitPhases> FPhases;
  std::optional<TzvWriteGuard> FWriteGuard;  // held from the write phase to the commit's end
};

}  // namespace ledgora
