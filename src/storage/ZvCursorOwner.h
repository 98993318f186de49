// What a cursor reads and asks of the table dataset that owns it, and of that dataset's
// database and session. The dataset layer sits above the engine and implements these; a bare
// cursor (no owner) uses the defaults noted on each member.
//
// Every member is called on the thread that owns the dataset.
#pragma once

#include <vector>

#include "DBTypes.h"
#include "Types.h"
#include "ZvContext.h"
#include "ZvShared.h"
#include "ZvTracking.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvCursor;
class TzvFieldDefs;
class TzvIndexDef;
class TComponent;

// How a table dataset takes part in the database's transactions: tmFull joins and holds its
// posts until the commit; tmPartial joins but posts at once; tmNone never joins.
enum TzvTransactMode { tmFull, tmPartial, tmNone };

using TzvDataEvents = Set<TzvDataEvent, 8>;

// The session's shared write permission around every table file write. AcquireWrite raises
// ESnapshotException "Snapshot in Progress" while a snapshot holds the system; the permission
// is counted, so nested takes need as many gives.
class IzvWritePermission {
 public:
  virtual ~IzvWritePermission() = default;
  virtual void AcquireWrite() = 0;
  virtual void ReleaseWrite() = 0;
};

// The database of a table dataset, as its cursor sees it.
class IzvCursorDatabase {
 public:
  virtual ~IzvCursorDatabase() = default;
  virtual TzvContext* Context() = 0;               // the database's transaction context
  virtual IzvWritePermission* Session() = 0;       // nil: no write permission is needed
  virtual String StampUser() const = 0;            // the user written into stamps; empty: none
  virtual Integer DisableTrackCount() const = 0;   // change tracking suspended while above 0
  virtual IzvTrackDatabase* TrackDatabase() = 0;   // nil: the table is never change-tracked
  virtual IzvTableDatabase* TableDatabase() = 0;   // what the shared file reads of it
  // A rebuild that keeps a record counts its words again in the table's word destinations
  // whose managers the caller has started; nothing for a database without word indexes.
  virtual void WordRebuild(TzvShared* Shared, const Byte* Buffer) { (void)Shared; (void)Buffer; }
};

// The table dataset that owns a cursor.
class IzvCursorOwner : public IzvContextTable {
 public:
  ~IzvCursorOwner() override = default;

  // Settings copied into the cursor or read on every call.
  virtual String TableName() const = 0;            // used in messages
  virtual String DisplayName() const { return TableName(); }  // "Owner.Dataset" form
  virtual IzvCursorDatabase* Database() = 0;       // nil for a table without a database
  virtual TzvTransactMode TransactMode() const = 0;
  virtual bool Temporary() const { return false; }
  virtual TzvRecordStates IncludeAll() const { return TzvRecordStates{zvInUse}; }
  virtual bool SuppressUpper() const { return false; }
  virtual TCacheMode CacheMode() const { return TCacheMode{}; }
  virtual Integer CacheRecs() const { return 0; }
  virtual bool PreserveStamp() const { return false; }
  virtual bool Unidirectional() const { return false; }
  virtual bool WriteSync() const { return false; }
  virtual TzvFieldDefs* PrivDefs() { return nullptr; }  // the dataset's private fields
  virtual Integer DisableTrackCount() const { return 0; }
  virtual TComponent* OwnerComponent() const { return nullptr; }
  // The dataset's field component of a table field, named in key errors; nil when none.
  virtual TComponent* FieldComponent(const String& FieldName) { (void)FieldName; return nullptr; }

  // Dataset state.
  virtual TDataSetState State() const = 0;
  virtual void SetModified(bool Value) = 0;
  virtual void SetNonIndexed(bool Value) = 0;
  virtual bool ControlsDisabled() const { return false; }
  virtual bool IsClone() const { return false; }      // a clone of another table dataset
  virtual bool TakesDataEvents() const { return true; }
  virtual bool IsLookupCursor(const TzvCursor* Cursor) const { (void)Cursor; return false; }
  virtual void ClearTransBuf() {}
  // The active record's buffer and the spare buffer behind the last record: rebuild and
  // reclaim work in them.
  virtual Byte* ActiveBuffer() = 0;
  virtual Byte* SpareBuffer() = 0;

  // Calculated fields and the record filter.
  virtual bool HasCalcFields() const { return false; }
  virtual bool CalculatingFields() const { return false; }
  virtual void CalculateFields(Byte* Buffer) { (void)Buffer; }
  virtual bool Filtering() const { return false; }
  virtual bool RecordFilter(const Byte* Buffer) { (void)Buffer; return true; }
  // Rebuild's record filter; true without a handler.
  virtual bool OnRebuild() { return true; }
  // Whether the dataset has a rebuild handler (OnRebuild is asked only then), and whether the
  // handler changed the active record (the dataset's modified flag).
  virtual bool HasRebuildHandler() const { return false; }
  virtual bool Modified() const { return false; }
  // The data dictionary's clustering index of the table; empty when it names none.
  virtual String ClusterIndexName() const { return String(); }
  virtual bool RebuildWords() const { return false; }
  // The bulk tree build met a repeated key of a unique index.
  virtual void OnReindex(TzvIndexDef* Index) { (void)Index; }

  // The dataset's memory cache of its table: whether it keeps one, whether Cursor is the
  // cache's own cursor (which the cache does not hear), and the record events it applies.
  virtual bool KeepsMemCache() const { return false; }
  virtual bool IsCacheCursor(const TzvCursor* Cursor) const { (void)Cursor; return false; }
  virtual void CacheEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
    (void)Event; (void)RecNo; (void)Buffer;
  }

  // Data events from the table's other cursors.
  virtual void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer, TzvDataEvents Events) = 0;

  // Held posts of a transaction.
  virtual void CommitPost() {}
  virtual void RollbackPost() {}
  virtual void Cancel() {}
};

}  // namespace ledgora
