// The commit's phases over the share list (see ZvCommit.h for their order). Every phase
// visits the share contexts in table-name order, so the locks of several tables are always
// requested in the same order by every process.
#include "ZvCommit.h"

#include <algorithm>
#include <mutex>

#include <sys/statvfs.h>

#include "DBTypes.h"
#include "Exception.h"
#include "Strings.h"
#include "ZvCursor.h"
#include "ZvUtils.h"
#include "uDiagLog.h"
#include "uException.h"
#include "uFileUtils.h"

namespace ledgora {

namespace {

std::mutex gWriteHookLock;
TzvCommitWriteHook gWriteHook;

bool IsDataState(TDataSetState State) { return State == dsEdit || State == dsInsert || State == dsSetKey; }

// The share contexts as they are now: steps that make tables join walk a snapshot and then
// the list again.
std::vector<TzvShareContext*> Snapshot(const TzvShareList& List) { return {List.begin(), List.end()}; }

// The cursor of a table dataset among the share contexts' files; nil when none.
TzvCursor* CursorOf(const TzvShareList& List, const IzvCursorOwner* Table) {
  for (TzvShareContext* ctx : List)
    for (IzvCursor* c : ctx->FShared->FCursors)
      if (auto* cursor = dynamic_cast<TzvCursor*>(c); cursor && cursor->FOwner == Table) return cursor;
  return nullptr;
}

}  // namespace

bool IzvCommitDatabase::FreeSpaceKB(Int64& KB) {
  const String folder = DataFolder();
  if (folder.empty()) return false;
  struct statvfs st;
  if (statvfs(StringToUTF8(folder).c_str(), &st) != 0) return false;
  KB = static_cast<Int64>(static_cast<unsigned long long>(st.f_bavail) * st.f_frsize / 1024);
  return true;
}

void InitCommitPhases() {
  SetCommitPhasesFactory([](TzvContext& Context) { return std::make_unique<TzvCommitPhases>(Context); });
}

void SetCommitWriteHook(TzvCommitWriteHook Hook) {
  std::lock_guard<std::mutex> g(gWriteHookLock);
  gWriteHook = std::move(Hook);
}

TzvCommitPhases::~TzvCommitPhases() {
  // The contexts refer to the auto map's fields and the record maps; they go first.
  FShareList.Clear();
}

IzvCommitDatabase* TzvCommitPhases::Database() const {
  return dynamic_cast<IzvCommitDatabase*>(FContext.GetDatabase());
}

bool TzvCommitPhases::CrcMemory() const {
  IzvCommitDatabase* db = Database();
  return db && db->CrcMemory();
}

bool TzvCommitPhases::FindSurrogate(Integer Temp, Integer& Committed) const {
  auto& map = const_cast<TzvAutoMap&>(FAutoMap);
  TzvAutoElem* e = map.FindAuto(Temp);
  if (!e) return false;
  Committed = e->FNewVal;
  return true;
}

void TzvCommitPhases::VerifyAll() {
  if (!CrcMemory()) return;
  for (TzvShareContext* ctx : FShareList) ctx->CheckRecs();
}

// ---- Collect ---------------------------------------------------------------------------------

void TzvCommitPhases::Collect() {
  std::vector<IzvContextTable*>& tables = FContext.TableList();
  if (tables.empty())
    for (TzvShareContext* ctx : FShareList) ctx->Examine();
  IzvCommitDatabase* db = Database();
  if (!db) return;
  // A table of the same owner still being edited takes part, so the capture refuses it.
  const std::vector<TComponent*>& owners = FContext.OwnerList();
  for (IzvCursorOwner* ds : db->Datasets()) {
    if (!ds || ds->TransactMode() != tmFull || !IsDataState(ds->State())) continue;
    if (std::find(tables.begin(), tables.end(), static_cast<IzvContextTable*>(ds)) != tables.end()) continue;
    TComponent* owner = ds->OwnerComponent();
    if (owner && std::find(owners.begin(), owners.end(), owner) != owners.end()) tables.push_back(ds);
  }
}

// ---- Capture ---------------------------------------------------------------------------------

// A table whose folder saw a rollback since it joined the transaction may have been read
// half-written (by reads that took no lock): the commit fails as a lock refusal, which the
// caller retries, rather than write what it computed from those rows.
void TzvCommitPhases::CheckRecoveries(bool Recover) {
  for (TzvShareContext* ctx : Snapshot(FShareList)) {
    if (Recover) ctx->FShared->CheckJournals();
    if (ctx->FShared->RecoveryGen() != ctx->FRecoveryGen)
      throw LockException(u"%s was rolled back after a failed writer while this transaction read it: try again",
                          {ctx->FShared->FTableName});
  }
}

void TzvCommitPhases::AcquireStep(TzvUpdatePhase Phase) {
  std::vector<TzvShareContext*> list = Snapshot(FShareList);
  for (TzvShareContext* ctx : list)
    if (ctx->FPhase == Phase) ctx->AcqRecs();
  for (TzvShareContext* ctx : list)
    if (ctx->FPhase == Phase) ctx->CheckRevs();
  for (TzvShareContext* ctx : list)
    if (ctx->FPhase == Phase) ctx->AcqSurrs();
}

void TzvCommitPhases::Capture() {
  String pending;
  for (IzvContextTable* t : FContext.TableList()) {
    auto* table = dynamic_cast<IzvCursorOwner*>(t);
    if (table && table->TransactMode() == tmFull && IsDataState(table->State())) pending += u"\r\n" + table->TableName();
  }
  if (!pending.empty()) throw EDatabaseError(u"Tables have pending updates: %s", {pending});
  FContext.StateToAcquire();
  for (TzvShareContext* ctx : Snapshot(FShareList)) ctx->Prepare();
  IzvCommitDatabase* db = Database();
  if (db) {
    for (Integer i = 0; i < FContext.ChangeCount(); ++i) {
      if (FContext.ChangeHeat(i) < 0)
        db->EnlistControlLog(FContext);
      else
        db->EnlistChangeTables(FContext.ChangeName(i), FContext);
    }
    TStringList& words = FContext.WordList();
    for (Integer i = 0; i < words.Count(); ++i) db->EnlistWordTable(words.Get(i), FContext);
  }
  CheckRecoveries(true);
  for (TzvShareContext* ctx : Snapshot(FShareList)) ctx->AcqHeads();
  FAutoMap.Acquire();
  FContext.SetTranSpace(0);
  for (TzvShareContext* ctx : FShareList) ctx->FRecMap.FPhase = ctx->FPhase;
  AcquireStep(upDefault);
  for (TzvShareContext* ctx : Snapshot(FShareList)) ctx->TrackWords();
  AcquireStep(upWords);
  for (TzvShareContext* ctx : Snapshot(FShareList)) ctx->TrackRecs();
  AcquireStep(upChanges);
  VerifyAll();
  // From here to the end of the writes the session's shared write permission is held: a
  // snapshot cannot start between the capture of the keys and the last write.
  if (db)
    if (IzvWritePermission* permission = db->CommitPermission()) {
      permission->AcquireWrite();
      FWriteHeld = permission;
    }
  try {
    for (TzvShareContext* ctx : FShareList) ctx->AcqKeys();
    CheckRecoveries(false);
    Int64 freeKB = 0;
    if (db && db->FreeSpaceKB(freeKB) && freeKB < static_cast<Int64>(FContext.GetTranSpace()) + 1024)
      throw EDatabaseError(u"Insufficient disk space");
  } catch (...) {
    ReleaseWrite();
    throw;
  }
}

// ---- Commit ----------------------------------------------------------------------------------

void TzvCommitPhases::CommitAll() {
  VerifyAll();
  // Every range the writes below change is journaled first, so the whole commit waits for
  // one journal sync, however the rows of its tables lie.
  for (TzvShareContext* ctx : FShareList) ctx->JournalWrites();
  for (TzvShareContext* ctx : FShareList) ctx->WriteRecs();
  TzvCommitWriteHook hook;
  {
    std::lock_guard<std::mutex> g(gWriteHookLock);
    hook = gWriteHook;
  }
  if (hook) hook();
  VerifyAll();
  for (TzvShareContext* ctx : FShareList) ctx->WriteKeys();
  for (TzvShareContext* ctx : FShareList) ctx->Fixup();
  if (IzvCommitDatabase* db = Database())
    db->MapCachedDeltas([this](Integer Value, const String& Table, const String& Field) {
      if (!IsTempSurrogate(Value)) return Value;
      Integer committed = 0;
      if (!FindSurrogate(Value, committed))
        throw EDatabaseError(u"%s %s surrogate %d unknown", {Table, Field, Value});
      return committed;
    });
  for (IzvContextTable* t : FContext.TableList()) {
    auto* table = dynamic_cast<IzvCursorOwner*>(t);
    if (table && table->TransactMode() == tmPartial && (table->State() == dsEdit || table->State() == dsInsert))
      table->CommitPost();
  }
}

void TzvCommitPhases::ReleaseWrite() {
  if (IzvWritePermission* p = FWriteHeld) {
    FWriteHeld = nullptr;
    p->ReleaseWrite();
  }
}

// ---- Revert and release ----------------------------------------------------------------------

void TzvCommitPhases::RevertAll() {
  FAutoMap.Revert();
  for (TzvShareContext* ctx : FShareList) ctx->Revert();
  if (IzvCommitDatabase* db = Database()) db->DropTempDeltas();
  for (TzvShareContext* ctx : FShareList)
    if (ctx->FPhase == upWords || ctx->FPhase == upChanges) ctx->Cleanup();
}

// Every step runs for every context even when one fails; the first error passes on.
void TzvCommitPhases::ReleaseAll() {
  std::exception_ptr first;
  auto guard = [&first](auto&& Fn) {
    try {
      Fn();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  for (TzvShareContext* ctx : FShareList) ctx->FRecMap.FPhase = upDefault;
  for (TzvShareContext* ctx : FShareList) guard([ctx] { ctx->RelKeys(); });
  for (TzvShareContext* ctx : FShareList) guard([ctx] { ctx->RelHeads(); });
  guard([this] { FAutoMap.Release(); });
  for (TzvShareContext* ctx : FShareList) ctx->FRevMap.reset();
  if (first) std::rethrow_exception(first);
}

void TzvCommitPhases::RefreshMemTables() {
  if (IzvCommitDatabase* db = Database()) db->RefreshMemTables(FContext, FContext.AfterTableList());
}

void TzvCommitPhases::SendAllEvents() {
  for (TzvShareContext* ctx : FShareList) ctx->SendEvents();
  if (IzvContextDatabase* db = FContext.GetDatabase()) db->UpdateCaches(true);
}

void TzvCommitPhases::RelRecsAll() {
  for (TzvShareContext* ctx : FShareList) ctx->RelRecs();
}

void TzvCommitPhases::FlushFiles(bool Force) {
  for (TzvShareContext* ctx : FShareList) ctx->FShared->Flush(Force);
  FlushDirtyFiles(Force);
}

void TzvCommitPhases::DropFiles() {
  for (TzvShareContext* ctx : FShareList) ctx->FShared->Drop();
}

// ---- Abort -----------------------------------------------------------------------------------

void TzvCommitPhases::CancelTables() {
  for (IzvContextTable* t : FContext.TableList()) {
    auto* table = dynamic_cast<IzvCursorOwner*>(t);
    if (!table) continue;
    TzvCursor* cursor = CursorOf(FShareList, table);
    if (table->TransactMode() != tmFull && cursor && IsDataState(cursor->FCaptureState))
      table->RollbackPost();
    else if (IsDataState(table->State()))
      table->Cancel();
    else
      table->RollbackPost();
  }
}

void TzvCommitPhases::RevertEvents() {
  for (TzvShareContext* ctx : FShareList) {
    ctx->RelRecs();
    try {
      TzvCursor::SharedDataEvent(ctx->FShared, nullptr, zvTableReverted, kzvAnyRecNo, nullptr, TzvDataEvents{});
    } catch (const std::exception& E) {
      DiagLogException(E, String());
    } catch (...) {
    }
  }
}

}  // namespace ledgora
