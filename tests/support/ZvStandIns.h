// Small stand-ins for the database layer in the engine tests: a session that counts its write
// permission, a database that owns a transaction context, and a table dataset that owns a
// cursor. Tests set the public fields to shape them.
#pragma once

#include <memory>
#include <vector>

#include "Exception.h"
#include "ZvContext.h"
#include "ZvCursor.h"
#include "ZvCursorOwner.h"
#include "ZvShared.h"
#include "uException.h"

namespace ledgora::test {

class TestSession : public IzvWritePermission {
 public:
  void AcquireWrite() override {
    if (Snapshot) throw ESnapshotException(u"Snapshot in Progress");
    ++WriteCount;
    ++Acquired;
  }
  void ReleaseWrite() override { --WriteCount; }
  bool Snapshot = false;
  Integer WriteCount = 0;  // held now
  Integer Acquired = 0;    // taken in all
};

class TestDatabase : public TComponent,
                     public IzvCursorDatabase,
                     public IzvContextDatabase,
                     public IzvTableDatabase {
 public:
  TestDatabase() : FContextObj(std::make_unique<TzvContext>(nullptr)) {}
  // IzvCursorDatabase
  TzvContext* Context() override { return FContextObj.get(); }
  IzvWritePermission* Session() override { return &FSession; }
  String StampUser() const override { return FStampUser; }
  Integer DisableTrackCount() const override { return FDisableTrack; }
  IzvTrackDatabase* TrackDatabase() override { return FTrack; }
  IzvTableDatabase* TableDatabase() override { return this; }
  // IzvContextDatabase
  bool TranTrace() const override { return false; }
  void UpdateCaches(bool) override {}
  void CheckCaches(bool) override {}
  Cardinal LockLongMSecs() const override { return FLockLong; }
  // IzvTableDatabase
  bool IsSystemDatabase() const override { return false; }

  TestSession FSession;
  String FStampUser;
  Integer FDisableTrack = 0;
  IzvTrackDatabase* FTrack = nullptr;
  Cardinal FLockLong = 60000;
  std::unique_ptr<TzvContext> FContextObj;
};

// A table dataset: its state and settings are plain fields; its buffers are sized when a
// test calls SizeBuffers with the table's record buffer size.
class TestTable : public IzvCursorOwner {
 public:
  explicit TestTable(String Name, IzvCursorDatabase* Db = nullptr) : FName(std::move(Name)), FDb(Db) {}

  String TableName() const override { return FName; }
  IzvCursorDatabase* Database() override { return FDb; }
  TzvTransactMode TransactMode() const override { return FMode; }
  bool Temporary() const override { return FTemporary; }
  TzvRecordStates IncludeAll() const override { return FIncludeAll; }
  bool WriteSync() const override { return FWriteSync; }
  bool PreserveStamp() const override { return FPreserveStamp; }
  TzvFieldDefs* PrivDefs() override { return FPrivDefs; }
  Integer DisableTrackCount() const override { return FDisableTrack; }
  TComponent* OwnerComponent() const override { return FOwnerComp; }
  TDataSetState State() const override { return FState; }
  void SetModified(bool Value) override { FModified = Value; }
  void SetNonIndexed(bool Value) override { FNonIndexed = Value; }
  Byte* ActiveBuffer() override { return FActive.data(); }
  Byte* SpareBuffer() override { return FSpare.data(); }
  bool Filtering() const override { return static_cast<bool>(FFilter); }
  bool RecordFilter(const Byte* Buffer) override { return !FFilter || FFilter(Buffer); }
  bool OnRebuild() override { return !FRebuildFilter || FRebuildFilter(FActive.data()); }
  bool HasRebuildHandler() const override { return static_cast<bool>(FRebuildFilter); }
  bool Modified() const override { return FModified; }
  String ClusterIndexName() const override { return FClusterIndex; }
  bool RebuildWords() const override { return FRebuildWords; }
  void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte*, TzvDataEvents Events) override {
    FEvents.push_back({Event, RecNo, Events});
  }
  // Without FCapture, the table's cursor (FCursor) joins the transaction and, with Locks,
  // hands the record locks it holds in the lock map to the transaction.
  void CaptureCursor(TzvContext& Context, bool Locks, bool CommitAware) override {
    if (FCapture) {
      FCapture(Context, Locks, CommitAware);
      return;
    }
    if (FCursor == nullptr) return;
    FCursor->InContext(true, CommitAware);
    if (Locks) FCursor->FShared->FLockMap->Release(FCursor);
  }
  bool SuppressUpper() const override { return FSuppressUpper; }
  bool Unidirectional() const override { return FUnidirectional; }
  TCacheMode CacheMode() const override { return FCacheMode; }
  bool ControlsDisabled() const override { return FControlsDisabled; }
  bool IsClone() const override { return FIsClone; }
  bool TakesDataEvents() const override { return FTakesDataEvents; }
  bool IsLookupCursor(const TzvCursor* Cursor) const override { return Cursor != nullptr && Cursor == FLookupCursor; }
  void ClearTransBuf() override { ++FClearTransBufs; }
  bool HasCalcFields() const override { return FHasCalcFields; }
  bool CalculatingFields() const override { return FState == dsCalcFields; }
  void CalculateFields(Byte* Buffer) override {
    ++FCalcCount;
    if (FCalc) FCalc(Buffer);
  }
  String DisplayName() const override { return FDisplayName.empty() ? FName : FDisplayName; }
  bool KeepsMemCache() const override { return FKeepsMemCache; }
  bool IsCacheCursor(const TzvCursor* Cursor) const override { return Cursor != nullptr && Cursor == FCacheCursor; }
  void CacheEvent(TzvDataEvent Event, Integer RecNo, const Byte*) override {
    FCacheEvents.push_back({Event, RecNo, TzvDataEvents{}});
  }
  void OnReindex(TzvIndexDef* Index) override { FReindexed.push_back({Index ? Index->FName : String(), FCursor ? FCursor->GetRecNo() : 0}); }
  void CommitPost() override { ++FCommitPosts; FState = dsBrowse; }
  void RollbackPost() override { ++FRollbackPosts; FState = dsBrowse; }
  void Cancel() override { ++FCancels; FState = dsBrowse; }

  void SizeBuffers(size_t Size) {
    FActive.assign(Size, 0);
    FSpare.assign(Size, 0);
  }

  struct Event {
    TzvDataEvent Kind;
    Integer RecNo;
    TzvDataEvents Set;
  };

  String FName;
  IzvCursorDatabase* FDb;
  TzvTransactMode FMode = tmFull;
  bool FTemporary = false;
  TzvRecordStates FIncludeAll{zvInUse};
  bool FWriteSync = false;
  bool FPreserveStamp = false;
  TzvFieldDefs* FPrivDefs = nullptr;
  Integer FDisableTrack = 0;
  TComponent* FOwnerComp = nullptr;
  TDataSetState FState = dsBrowse;
  bool FModified = false;
  bool FNonIndexed = false;
  std::vector<Byte> FActive, FSpare;
  std::function<bool(const Byte*)> FFilter;
  std::function<bool(const Byte*)> FRebuildFilter;
  String FClusterIndex;  // the dictionary's clustering index; empty: none
  bool FRebuildWords = false;
  std::function<void(TzvContext&, bool, bool)> FCapture;
  TzvCursor* FCursor = nullptr;  // the table's cursor, not owned
  bool FSuppressUpper = false;
  bool FUnidirectional = false;
  TCacheMode FCacheMode{};
  bool FControlsDisabled = false;
  bool FIsClone = false;
  bool FTakesDataEvents = true;
  const TzvCursor* FLookupCursor = nullptr;
  Integer FClearTransBufs = 0;
  bool FHasCalcFields = false;
  std::function<void(Byte*)> FCalc;
  Integer FCalcCount = 0;
  String FDisplayName;
  bool FKeepsMemCache = false;
  const TzvCursor* FCacheCursor = nullptr;
  std::vector<Event> FCacheEvents;
  std::vector<Event> FEvents;
  std::vector<std::pair<String, Integer>> FReindexed;  // index and the cursor's record at each call
  Integer FCommitPosts = 0, FRollbackPosts = 0, FCancels = 0;
};

}  // namespace ledgora::test
