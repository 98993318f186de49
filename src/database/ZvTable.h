// TzvCustomTable, TzvTable: the business dataset over one table file of a database. The
// dataset framework keeps the record buffers, fields, keys and ranges; an engine cursor reads,
// searches, locks and writes the records, inside the database's transaction unless the
// table's transact mode is tmNone.
//
// Record buffer (the framework's layout, see TnBaseDataSet):
//   0                     the cursor's record (table record, record number behind it)
//   FRecInfoOfs           one byte: the bookmark flag
//   FRecInfoOfs + 1       calculated and lookup fields
//   FBookmarkOfs          4 bytes: the record number
// A bookmark is the record number and the record's key in the active index (padded to the
// table's longest key): going to it finds the record by its number, and when the record has
// gone, the next one in key order.
//
// Datasets of one process on one table file share the engine's open file (and so its record
// locks and its share context in a transaction); the file closes with the last of them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ZvCommit.h"
#include "ZvCursorOwner.h"
#include "ZvWordDests.h"
#include "nIndexDataSet.h"

namespace ledgora {

class TDbMemCache;
class TnBits;
class TzvCursor;
class TzvDatabase;
class TzvFieldDef;
class TzvFieldDefs;
class TzvIndexDefs;
class TzvSession;
class TzvShared;
struct TzvRecordStamp;

class TzvCustomTable;
using TzvDataEventHandler =
    std::function<void(TzvCustomTable* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer, TzvDataEvents Events)>;
using TzvTableUpdatedEvent = std::function<void(TzvCustomTable* Sender, TzvDataEvents Events)>;

class TzvCustomTable : public TnIndexDataSet, public IzvCursorOwner, public IzvCommitOwner {
 public:
  explicit TzvCustomTable(TComponent* AOwner = nullptr);
  ~TzvCustomTable() override;

  // ---- naming and opening ----
  // Each refuses an open table ("Cannot perform this operation on an open database").
  void SetSessionName(const String& Value);
  void SetDatabaseName(const String& Value);
  void SetTableName(const String& Value);
  const String& GetSessionName() const { return FSessionName; }
  const String& GetDatabaseName() const { return FDatabaseName; }
  const String& GetTableName() const { return FTableName; }
  // A database given directly, in place of the names (nil: by name).
  void SetDatabase(TzvDatabase* Value);
  // The database the names resolve to (the session "Default" when none is named); "Database
  // missing '%s'" when there is none of that name.
  TzvDatabase* GetDatabase();
  bool GetExclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  void SetTransactMode(TzvTransactMode Value) { FTransactMode = Value; }
  TzvCursor* GetCursor() const { return FCursor.get(); }
  // The record name of messages: the one set, else the table file's, else the table name.
  String GetRecordName() override;

  // ---- definitions ----
  // The table file's field and index definitions (the table must be open).
  TzvFieldDefs& GetFieldDefs();
  TzvIndexDefs& GetIndexDefs();
  // The framework's field class of a table field, by its type and attributes; nil for a type
  // the framework has no field for.
  static TnField* CreateFieldClassEx(const TzvFieldDef& Def, TComponent* AOwner);
  // The record value of a table field in the active record, read without a field object
  // ("Field '%s' not found").
  Variant RawFieldByName(const String& Name);

  // The logged-in user's field access from the data dictionary's security entries of the
  // table: a field whose read access is refused becomes unviewable, one whose write access is
  // refused read-only; each rule also covers the field's "Bs" twin when the table has one. An
  // entry naming a data field the table lacks raises "Unknown field %s in table %s security
  // access definition".
  void CheckFieldAccess();

  // ---- record locks ----
  // Lock: the current record is locked for this dataset ("%s locked by another user" with the
  // record name when another holds it). TryLock answers false instead of raising.
  void Lock();
  bool TryLock();
  void Unlock();
  void UnlockAll();
  // The data head lock around a group of changes another process must not interleave.
  void LockHead();
  void UnlockHead();
  // Hands the record lock of this dataset's current record to Dest, which stands on the same
  // record of the same table.
  void TransferLocks(TzvCustomTable* Dest);

  // ---- stamps, revision and auto numbers ----
  // Write the user and time into the modified or created stamp of the record being edited.
  void StampModified();
  void StampCreated();
  // Ticks the revision of the record being edited once per edit; 2,147,483,647 wraps to 1.
  void TickRevision();
  // Count > 0 reserves Count numbers of the table's counter and answers the highest; 0 reads
  // the counter. "Table '%s' at AutoInc limit %d" when the counter would pass 2,147,483,647.
  Integer RecordAuto(Integer Count);
  // Posts the record being edited and puts it straight back into edit with its lock.
  void PostEdit();
  // Removes every record ("Transaction active" inside a transaction).
  void EmptyTable();
  // A held post of a transaction ends: CommitPost returns to browse with the record kept,
  // RollbackPost takes the record back and cancels.
  void CommitPost() override;
  void RollbackPost() override;

  // ---- views ----
  // Shows only the records whose first key field of the active index equals Value (empty:
  // all) and moves to the first.
  void SetSubType(const String& Value);
  const String& GetSubType() const { return FSubType; }
  // Bit-set ranges by record number: the records whose bits are set (include) or clear
  // (exclude); Cancel lifts them.
  void SetIncludeBits(const TnBits& Bits);
  void SetExcludeBits(const TnBits& Bits);
  void CancelBits();
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  Integer GetRecordCount() override;
  Integer RecordMax() override;
  Integer RecordMarker() override;
  // Re-reads the data head and the buffers after other processes' changes.
  void RefreshTable();

  // ---- clones and copies ----
  // Opens this closed dataset on Source's table file (same database, table and index); with
  // Full also on Source's record.
  void CloneCursor(TzvCustomTable* Source, bool Full);
  TzvCustomTable* GetCloneTable() const { return FCloneTable; }
  // Copies the fields that Dest has by the same name and domain into Dest's record being
  // edited; others are skipped. "Field types do not match - copying %s (%s) to %s (%s)" for a
  // matched pair of different types.
  void CopyCustomFieldsTo(TzvCustomTable* Dest);

  // ---- memory cache ----
  // The memory cache that hears this table's record events (nil: none).
  void SetMemCache(TDbMemCache* Value) { FMemCache = Value; }
  TDbMemCache* GetMemCache() const { return FMemCache; }

  // ---- word index ----
  // The table's word destination for Manager, nil when the table does not feed it.
  TzvWordDest* WordDest(IzvWordManager* Manager);
  // Takes the current record's words out of Manager's index (the manager must be started).
  void WordUndo(IzvWordManager* Manager);
  // Counts the current record's words into Dest's index (its manager must be started).
  void WordAdd(TzvWordDest* Dest);

  // ---- events ----
  TzvDataEventHandler OnDataEvent;
  TzvTableUpdatedEvent OnTableUpdated;
  std::function<void(TzvCustomTable* Sender, bool& Accept)> OnRebuildEvent;

  // ---- IzvCursorOwner ----
  String TableName() const override { return FTableName; }
  String DisplayName() const override;
  IzvCursorDatabase* Database() override;
  TzvTransactMode TransactMode() const override { return FTransactMode; }
  bool Temporary() const override { return false; }
  TDataSetState State() const override { return GetState(); }
  void SetModified(bool Value) override { TDataSet::SetModified(Value); }
  void SetNonIndexed(bool Value) override { FNonIndexed = Value; }
  bool ControlsDisabled() const override { return TDataSet::ControlsDisabled(); }
  bool IsClone() const override { return FCloneTable != nullptr; }
  bool IsLookupCursor(const TzvCursor* Cursor) const override { return Cursor == FLookup.get(); }
  Byte* ActiveBuffer() override { return TDataSet::ActiveBuffer(); }
  Byte* SpareBuffer() override;
  bool Modified() const override { return GetModified(); }
  bool HasRebuildHandler() const override { return static_cast<bool>(OnRebuildEvent); }
  bool OnRebuild() override;
  void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer, TzvDataEvents Events) override;
  void DataEvent(TDataEvent Event, intptr_t Info) override { TnIndexDataSet::DataEvent(Event, Info); }
  void CaptureCursor(TzvContext& Context, bool Locks, bool CommitAware) override;
  void Cancel() override;
  bool KeepsMemCache() const override { return FMemCache != nullptr; }
  void CacheEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer) override;
  // IzvCommitOwner: a record added in the transaction got its committed number.
  void FixupRecNo(Integer OldRecNo, Integer NewRecNo) override;

  bool LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                    bool Move) override;

 protected:
  // The table's filter and sort object resolves the dictionary's field aliases in sorts.
  TFiltSort* NewFiltSort() override;

  // ---- the framework's storage protocol ----
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FCursor != nullptr; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const Byte* Bookmark) override;
  void InternalGotoBookmarkNearest(const Byte* Bookmark) override;
  void GetBookmarkData(TRecordBuffer Buffer, Byte* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override;
  void InternalAddRecord(const Byte* Buffer, bool Append) override;
  bool GetActiveRecBuf(TRecordBuffer& Buffer) override;
  bool GetStoredFieldData(TField* Field, void* Buffer) override;
  void SetStoredFieldData(TField* Field, const void* Buffer) override;

  // ---- keys and ranges ----
  void InitKeyBuffer(TKeyBuffer& Buffer) override;
  bool SetCursorRange() override;
  bool ResetCursorRange() override;
  void SwitchToIndex(const String& IndexName, bool Resync) override;
  String UniqueIndexName(const String& BaseName) override;
  bool CreateIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options) override;
  void DropIndex(const String& Name) override;
  bool GotoKey() override;
  void GotoNearest() override;

  // The key of the active index in a record buffer.
  String KeyOf(const Byte* Record) const;

 private:
  void CheckClosed() const;
  void ApplyStamp(const TzvRecordStamp& Stamp);
  void OpenShared();
  void CloseShared();
  void CreateDefaultFields();
  void LoadIndexDefs();
  // Reads the current record locked into Buffer; raises the engine's lock refusal.
  void LockCurrent(Byte* Buffer);
  // The lookup cursor in this cursor's index, range and prefix.
  TzvCursor& SyncLookup();
  // Fills Record's key fields from Values as the dataset's fields would store them.
  void FillKeyRecord(Byte* Record, const TFieldArray& KeyFields, const TKeyValues& KeyValues);
  bool KeyMatches(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options);
  // Whether a key search on the active index finds KeyFields with Options: they are its
  // leading fields, and text compares as the index does.
  bool IndexServes(const TFieldArray& KeyFields, TnLocateOptions Options) const;
  // Positions the cursor where From stands.
  void PositionOn(const TzvCursor& From);
  Integer RecNoOf(const Byte* Record) const;

  String FSessionName, FDatabaseName, FTableName, FSubType;
  TzvDatabase* FDatabase = nullptr;  // while open
  TzvDatabase* FDatabaseObject = nullptr;  // given by SetDatabase
  bool FExclusive = false;
  TzvTransactMode FTransactMode = tmFull;
  bool FNonIndexed = false;
  TzvShared* FShared = nullptr;
  std::unique_ptr<TzvCursor> FCursor;
  std::unique_ptr<TzvCursor> FLookup;  // key searches that do not move, and scans
  std::vector<Byte> FScratch;          // a record read for checks, locks and searches
  TRecordBuffer FScanRow = nullptr;    // the record shown to the fields under dsFilter
  std::vector<TField*> FDefaultFields;  // made at open, freed at close
  TzvCustomTable* FCloneTable = nullptr;
  TDbMemCache* FMemCache = nullptr;
  Integer FRecordBytes = 0;  // the cursor's record buffer size
  Integer FKeyBytes = 0;     // the table's longest key
  std::unique_ptr<TzvWordDests> FWordDests;  // built on first use, dropped at close
};

// The table dataset that applications and scripts create by name.
class TzvTable : public TzvCustomTable {
 public:
  explicit TzvTable(TComponent* AOwner = nullptr) : TzvCustomTable(AOwner) {}
  // Opens TableName of the named database with the named index (empty: record order).
  void OpenTable(const String& DatabaseName, const String& TableName, const String& IndexName = String());
};

}  // namespace ledgora
