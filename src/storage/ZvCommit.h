// The multi-table commit over a transaction's share contexts: the context's phase steps
// (collect, capture, commit, revert, release, memory, after, end and the abort's own steps)
// behind IzvCommitPhases, and what the commit asks of the database that owns the context.
//
// InitCommitPhases registers the commit with every transaction context made after it; each
// program calls it once at start (after the shared-file layer, before any database opens),
// and so do the engine tests.
//
// Order of a successful outermost commit (TzvContext::CommitTrans drives it):
//   Collect -> Capture (state zvAcquire; ends holding the session's write permission)
//   -> CommitAll (state zvCommit; WriteRecs, WriteKeys, Fixup, deltas, held posts)
//   -> ReleaseWrite -> ReleaseAll -> RefreshMemTables -> SendAllEvents -> EndTrans.
// A failure in Capture or CommitAll runs RevertAll before ReleaseAll. Every table-file write
// of CommitAll runs under the context's process-wide write guard.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Types.h"
#include "ZvAutoInc.h"
#include "ZvContext.h"
#include "ZvCursorOwner.h"
#include "ZvShareContext.h"

namespace ledgora {

// What the commit asks of the database that owns the transaction context. Every member has a
// default for a database without that service; the database layer implements those it has.
class IzvCommitDatabase {
 public:
  virtual ~IzvCommitDatabase() = default;
  // The session's shared write permission, taken at the end of the capture; nil: none.
  virtual IzvWritePermission* CommitPermission() { return nullptr; }
  // Every table dataset of the database (its dataset list).
  virtual std::vector<IzvCursorOwner*> Datasets() { return {}; }
  // Keep and verify check words of captured images between the steps (CRCMEMORY).
  virtual bool CrcMemory() const { return false; }
  // The database's folder: the capture checks the free space of its volume. Empty: none.
  virtual String DataFolder() const { return String(); }
  // Free kilobytes available to the caller (not to the superuser's reserve) on the volume of
  // DataFolder; false when it cannot be told, and the capture then does not check.
  virtual bool FreeSpaceKB(Int64& KB);

  // Change tracking: a table's tracking heat (0: not tracked; negative: a control-log table)
  // and tracking name, and the names of its word destinations that have word fields.
  virtual Integer TrackHeat(TzvShared* Shared) { (void)Shared; return 0; }
  virtual String TrackName(TzvShared* Shared) { (void)Shared; return String(); }
  virtual std::vector<String> WordDestNames(TzvShared* Shared) { (void)Shared; return {}; }
  // The change records and word upkeep of one record ("A", "U" or "D"); they change the
  // tracking and word tables through their own cursors, which join the transaction.
  virtual void ChangeTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType,
                           Integer ChangeSize) {
    (void)Shared; (void)Buffer; (void)OldBuffer; (void)ChangeType; (void)ChangeSize;
  }
  virtual void WordTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer) {
    (void)Shared; (void)Buffer; (void)OldBuffer;
  }
  // The tables that join the commit for tracking: the control log, a change tracker's delta
  // and field tables, a word manager's word table (each through TzvContext::EnlistCursor).
  virtual void EnlistControlLog(TzvContext& Context) { (void)Context; }
  virtual void EnlistChangeTables(const String& Name, TzvContext& Context) { (void)Name; (void)Context; }
  virtual void EnlistWordTable(const String& Name, TzvContext& Context) { (void)Name; (void)Context; }
  // Every change tracker's cached delta list, each entry from the last to the first: Map
  // gives the committed value of a temporary entry (it raises when it has none).
  virtual void MapCachedDeltas(const std::function<Integer(Integer Value, const String& Table,
                                                           const String& Field)>& Map) {
    (void)Map;
  }
  // Every change tracker's cached delta list loses its temporary entries.
  virtual void DropTempDeltas() {}
  // Whether the table named in an account-file field links its records by record id.
  virtual bool IsIDLink(const String& FileName) { (void)FileName; return false; }
  // The control cache hears the undo of a control-log record ("A", "U" or "D"); false when
  // the database has no revert-caches handler.
  virtual bool RevertControlCache(TzvShared* Shared, const Byte* Buffer, WideChar ChangeType) {
    (void)Shared; (void)Buffer; (void)ChangeType;
    return false;
  }
  // The memory phase: the database's dirty memory caches, then the memory tables the
  // transaction listed, get their temporary numbers replaced (MapSurrogate of the context).
  virtual void RefreshMemTables(TzvContext& Context, const std::vector<TComponent*>& AfterTables) {
    (void)Context; (void)AfterTables;
  }
};

// A table dataset whose record buffers carry record numbers: the commit replaces the
// temporary number of a new record by its committed one in every buffer up to the first
// unused one (record information and bookmark).
class IzvCommitOwner {
 public:
  virtual ~IzvCommitOwner() = default;
  virtual void FixupRecNo(Integer OldRecNo, Integer NewRecNo) = 0;
};

class TzvCommitPhases final : public IzvCommitPhases {
 public:
  explicit TzvCommitPhases(TzvContext& Context) : FContext(Context) {}
  ~TzvCommitPhases() override;

  Integer ShareCount() const override { return FShareList.Count(); }
  void ClearShares() override { FShareList.Clear(); }
  void ClearAutoMap() override { FAutoMap.Reset(); }
  bool FindSurrogate(Integer Temp, Integer& Committed) const override;
  void Collect() override;
  void Capture() override;
  void CommitAll() override;
  void ReleaseWrite() override;
  void RevertAll() override;
  void ReleaseAll() override;
  void RefreshMemTables() override;
  void SendAllEvents() override;
  void RelRecsAll() override;
  void FlushFiles(bool Force) override;
  void DropFiles() override;
  void CancelTables() override;
  void RevertEvents() override;
  TzvShareList* ShareList() override { return &FShareList; }
  TzvAutoMap* AutoMap() override { return &FAutoMap; }

  // The database's commit services; nil when it has none.
  IzvCommitDatabase* Database() const;
  bool CrcMemory() const;
  void VerifyAll();

  TzvContext& FContext;
  TzvShareList FShareList;
  TzvAutoMap FAutoMap;
  IzvWritePermission* FWriteHeld = nullptr;  // the permission the capture took, until ReleaseWrite

 private:
  void AcquireStep(TzvUpdatePhase Phase);
  // Raises a lock refusal when a table's folder saw a rollback since the table joined;
  // Recover: first rolls back what dead writers left there.
  void CheckRecoveries(bool Recover);
};

// Registers TzvCommitPhases with the transaction contexts made from now on.
void InitCommitPhases();

// Test hook: called inside the write phase after the records of every table are written and
// before the keys (nil by default). A test holds a commit open in that phase with it.
using TzvCommitWriteHook = std::function<void()>;
void SetCommitWriteHook(TzvCommitWriteHook Hook);

}  // namespace ledgora
