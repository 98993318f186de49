// TzvCursor: one view of a shared table file: the active index, the position, the range and
// the record reads and steps that a table dataset makes. A cursor keeps no state in the files.
//
// Positions with an active index stand between entries by sentinel record numbers: before
// the first entry (0, start key padded with 0x00) and after the last (0x80000001, end key
// padded with 0xFF); an all-descending index swaps the two. Without an index the position
// before the first record is the start record number - 1 and after the last LastRec + 1.
//
// A cursor with an owner (a table dataset) takes its settings from it when created, works
// inside the owner's database transaction (unless the owner is tmNone) and hands the data
// events of the table's other cursors on to it.
//
// Join state (FCaptureState): dsInactive until the first capturing InContext of an open
// transaction records the owner's state; back to dsInactive when the transaction lets the
// cursor go (the share context's Finish) or the cursor is freed (the share context keeps
// the records it captured, and its own reference keeps the table open for the commit).
//
// Inside a transaction the keys the transaction added or deleted are not yet in the disk
// index; a key search merges in the share context's added and deleted key sets.
#pragma once

#include <vector>

#include "DBTypes.h"
#include "nBits.h"
#include "Types.h"
#include "ZvCursorOwner.h"
#include "ZvField.h"
#include "ZvIndexDef.h"
#include "ZvShared.h"
#include "ZvUtils.h"

namespace ledgora {

struct TzvPosition {
  Integer RecNo = 0;
  Integer Index = 0;
  TKeyString Key;
};

enum TzvTraverse { zvRecNo, zvKey, zvList, zvLink };
enum TzvGetOpt { zvLock, zvFilter, zvCheck, zvTry };
using TzvGetOpts = Set<TzvGetOpt, 8>;

class TzvShareContext;
class TzvNewIndexs;


// The open transaction's key sets for an index of the table: the keys it added and the keys
// it deleted that the disk index does not show yet (nil for an index without key sets). The
// share context answers them; the cursor's own key search reads the share context directly.
class IzvCursorKeySets {
 public:
  virtual ~IzvCursorKeySets() = default;
  virtual TzvIndexDef* AddedKeys(const TzvIndexDef* Index) = 0;
  virtual TzvIndexDef* DeletedKeys(const TzvIndexDef* Index) = 0;
};

class TzvCursor : public IzvCursor {
 public:
  // A bare cursor over an open shared file; registers with it (AddRef) and releases it when
  // freed.
  explicit TzvCursor(TzvShared* Shared);
  // The cursor of Owner's table (Owner may be nil). It copies the owner's settings and takes
  // the database's transaction context unless the owner is tmNone. Shared nil: the cursor
  // makes a closed shared file for Session (the owner opens it before InitCursor), writable
  // when CanWrite (the session's write flag) or the table is temporary.
  TzvCursor(IzvCursorOwner* Owner, const TzvSessionParams* Session, bool CanWrite, TzvShared* Shared);
  ~TzvCursor() override;
  TzvCursor(const TzvCursor&) = delete;
  TzvCursor& operator=(const TzvCursor&) = delete;

  // A cursor of Owner on Cursor's shared file and session; with FullClone also its index and
  // position.
  static TzvCursor* Clone(IzvCursorOwner* Owner, TzvCursor* Cursor, bool FullClone);
  static TzvCursor* Clone(TzvCursor* Cursor, bool FullClone) { return Clone(nullptr, Cursor, FullClone); }

  void InitCursor();
  void InitBufs();
  void InitKeys();
  bool CanModify() const { return !FShared->FReadOnly; }

  void SwitchToIndex(const String& IndexName);
  void SwitchToTree(TzvIndexDef* Index);
  Integer KeyLength(Integer Count, Integer PartialLen) const;
  TKeyString ExtractKey(TzvIndexDef* Index, const Byte* Buffer) const;
  bool IsCurrentKey(const TKeyString& Key, bool Ranged) const;

  void MoveToBOF();
  void MoveToEOF();
  TzvGetResult TraverseRecord(TGetMode GetMode);
  TzvGetResult GetRecord(TzvGetOpts GetOpts, Byte* Buffer);
  TzvGetResult TraverseGetRecord(TGetMode GetMode, TzvGetOpts GetOpts, Byte* Buffer);
  TzvGetResult ReadRecord(bool Locked, bool Retry, Byte* Buffer);
  // Re-reads the current record for an edit: with zvLock the buffer also becomes FOldBuffer,
  // and a failed read drops the record lock. The position's key follows the record's key
  // while it stays inside the range.
  TzvGetResult GetCurrentRecord(TzvGetOpts GetOpts, Byte* Buffer);

  bool MoveToKey(const TKeyString& KeyValue, Integer MatchLen, TnFindOption Option, bool Ranged);
  bool FindNextKey(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged);
  bool FindPriorKey(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged);
  bool NextKey(TKeyString& Key, Integer& RecNo);
  bool PriorKey(TKeyString& Key, Integer& RecNo);

  bool MoveToRecNo(Integer Value, Byte* Buffer);
  bool MoveToCursor(TzvCursor* Cursor, Byte* Buffer);
  // Finds the record of Buffer again by its key after a change (nothing without an index).
  void ResyncKey(Byte* Buffer);
  // Unless Accept, moves to the next readable record, else the prior, else the start.
  void SyncRecord(Byte* Buffer, bool Accept);
  // Takes a buffer read elsewhere as the current record RecNo.
  void PositionRecord(Byte* Buffer, Integer RecNo);
  // A blank new record: the table's default record with its calculated fields.
  void InitRecord(Byte* Buffer);
  void CacheRecord(Byte* Buffer);
  void CacheFlush() { FCacheBuffer = nullptr; FCacheRecNo = kzvAnyRecNo; }
  Integer GetRecNo() const { return FPosition.RecNo; }

  // Field values between a record buffer and the dataset's value format (FieldNo 1-based).
  // Text comes as 8-bit or 16-bit cells with a terminator, dates as day numbers, booleans as
  // 16-bit -1/0, times and stamps as 32/64-bit milliseconds, a variant field as a Variant.
  // GetField with a nil Buffer only tells whether the field is not empty; SetField with a nil
  // Buffer clears it.
  bool GetField(const Byte* RecBuf, Integer FieldNo, void* Buffer) const;
  void SetField(Byte* RecBuf, Integer FieldNo, const void* Buffer) const;
  // The active index's description; empty without one or for a private index.
  void GetIndexDesc(TnIndexDesc& Desc) const;

  Integer GetRecordCount();
  Integer GetRecordFree();
  Integer GetRecordMax();
  Integer GetRecordMin();
  Integer GetRecordBad();
  Integer GetRecordLimit() const { return FShared->FRecLimit; }
  // The mark of a record buffer (-1 for nil) and its check word (0 for nil or a table
  // without check words).
  Integer GetRecordMarker(const Byte* Buffer) const;
  Word GetRecordCrc(const Byte* Buffer) const;

  // Announces a change to every cursor of the table; a record event is followed by
  // zvTableUpdated (record 0x80000000, no buffer, the set holding that event).
  void SendEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer);
  // The table file's announcement to every cursor of Shared, with its sender and event set
  // (the commit sends through it too): zvIndexesUpdated first refreshes the file's key buffer
  // size. Cursors that leave the file's list during the loop are passed over safely.
  static void SharedDataEvent(TzvShared* Shared, IzvCursor* Sender, TzvDataEvent Event, Integer RecNo,
                              const Byte* Buffer, TzvDataEvents Events);
  // Receives an announcement from Sender (nil: the transaction's commit or rollback).
  void DataEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer, TzvDataEvents Events);

  // IzvCursor
  bool CaptureActive() const override { return FCaptureState != dsInactive; }
  Integer PositionRecNo() const override { return FPosition.RecNo; }
  bool EditingRecord() const override { return FOwner != nullptr && FOwner->State() == dsEdit; }
  Integer LockedRecNo() const override { return FLockRec; }
  TzvIndexDef* ActiveIndex() const override { return FActiveIndex; }
  void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer) override {
    DataEvent(nullptr, Event, RecNo, Buffer, TzvDataEvents{});
  }
  String OwnerName() const override;
  bool KeepsMemCache() const override;
  void CacheEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) override;

  // ---- transaction join and owner (navigation unit) ----
  // The open transaction's share context of the file, nil outside a transaction (with Commit,
  // also once the commit writes). Capture joins the transaction: "Transaction aborted" when it
  // was aborted or its commit has passed the capture; the file's share context is made when
  // it has none; the first join records the owner's state (an index rebuild set open then is
  // an assertion failure).
  TzvShareContext* InContext(bool Capture, bool Commit);

  // ---- ranges, filters, lists and bookmarks (ZvCursor_Ranges.cpp) ----
  // The part of the index a cursor shows and how a place in it is kept. A range is a pair of
  // key prefixes, both inclusive (an empty one is open); the prefix (the first key field's
  // value) narrows it further. Bits are indexed by record number. The list holds record
  // numbers collected from the active index's range (zvList) or read along a link field
  // (zvLink); FPosition.Index is the 1-based place in it.
  struct TzvCursorState {
    TzvTraverse Traverse = zvRecNo;
    TzvPosition Position;
    TKeyString PrefixKey;
    TzvRange Range;
    Integer StartRecNo = 1, EndRecNo = 2147483647;
  };
  // Sets the prefix (the 8-bit text of Value; one byte 1/0 for a boolean first key field,
  // 1 when Value starts with "Y" or "T"); a new prefix resets the range and moves to the start.
  void SetPrefix(const String& Value);
  // The range from the first StartCount / EndCount fields of the given keys (<= 0: whole key),
  // the padded prefix replacing their leading bytes; an exclusive end moves past (before) every
  // key that begins with the given fields. The cursor does not move.
  void SetRange(const TKeyString& StartKey, Integer StartCount, bool StartExcl, const TKeyString& EndKey,
                Integer EndCount, bool EndExcl);
  // Range = the padded prefix alone; record bounds 1 to 2147483647.
  void ResetRange();
  // The prefix as a whole value of the first key field (blank-padded); empty without an index
  // or a prefix.
  TKeyString PaddedPrefix() const;
  // An empty exclude filter sized to the table (LastRec + 1).
  void ApplyExclude();
  void AssignExclude(const TnBits& Bits);
  void AssignInclude(const TnBits& Bits);
  void CancelExclude() { FExcludeBits.reset(); }
  void CancelInclude() { FIncludeBits.reset(); }
  // Sets the bit of every stored entry in the active range (an active index is required);
  // leaves the position after the range. An exception leaves Bits partly filled.
  void CollectBits(TnBits& Bits);
  // Starts list collection from the active range and collects the first chunks (the caller
  // then switches to zvList).
  void SetRangeList();
  // Collects the whole list of the active range; the traversal mode is not changed.
  void CollectList();
  // Starts a link chain at RecNo (none when 0) in zvLink.
  void SetLinkFirst(Integer RecNo);
  // Names the 32-bit integer field that links a record to the next (empty: none).
  // "Field '%s' not found" / "Field '%s' is of an unsupported type"; unchanged then.
  void SetLinkNext(const String& Name);
  // Record number (i32), list place (i32), then exactly FKeySize key bytes (0x00-padded).
  // Bytes beyond that, up to FBookmarkSize, are left as the caller's buffer holds them.
  void GetBookmark(Byte* Bookmark) const;
  // Takes the bookmark as the position; the record is not read.
  void MoveToBookmark(const Byte* Bookmark);
  // Byte order over FBookmarkSize: meaningful for equality, not index order. Nil sorts last.
  Integer CompareBookmarks(const Byte* Bookmark1, const Byte* Bookmark2) const;
  void SaveCursorState(TzvCursorState& State) const;
  void RestoreCursorState(const TzvCursorState& State);
  // Takes Cursor's active index and traversal state (not its list, filters or link field).
  void SyncState(const TzvCursor* Cursor);
  // Another cursor added, changed or deleted RecNo: its exclude bit is cleared (it is asked
  // again), and a deleted record leaves the list of list or link traversal.
  void RangeRecordEvent(TzvDataEvent Event, Integer RecNo);

  TKeyString FPrefixKey;
  std::unique_ptr<TnBits> FExcludeBits, FIncludeBits;  // nil when off
  std::vector<Integer> FRecNoList;
  TzvIndexDef* FListIndex = nullptr;  // the index the list is collected from
  TzvPosition FListPosn;              // collecting key and record; Index: the collected watermark
  TzvRange FListRange;
  bool FListEOF = true;               // the list index has no more entries
  Integer FListChunk = 0;             // entries per collecting step
  Integer FLinkNext = 0;              // 1-based link field number, 0 when none

 private:
  // A busy section of mode 0 (its polls never raise a user interrupt), closed also when an
  // exception passes; Check polls it.
  class TzvBusySection {
   public:
    TzvBusySection();
    ~TzvBusySection();
    TzvBusySection(const TzvBusySection&) = delete;
    TzvBusySection& operator=(const TzvBusySection&) = delete;
    static void Check();
  };
  void StartList();
  // Collects one more chunk; false once the list is complete.
  bool FetchList();
  // One step in list or link traversal, and in record-number order.
  TzvGetResult TraverseList(TGetMode GetMode);
  TzvGetResult TraverseRecNo(TGetMode GetMode);
  // Pre-reads the records of the list entries that follow place FPosition.Index in the
  // direction Step (+1/-1) when the read cache would read the current record.
  void SpanListCache(Integer Step);
  // True when a filtered read must skip RecNo without reading it (exclude bit set or include
  // bit clear).
  bool FilteredOut(Integer RecNo) const;
  // A read on the last entry of a link chain appends its link unless zero or already listed.
  void ExtendLink(const Byte* Buffer);
  // The positions before the first and after the last entry without moving through records.
  void SetEOFPosition();

 public:

  // ---- record changes (ZvCursor_Changes.cpp) ----
  // Each change runs straight on the files when no transaction is open, or goes into the open
  // transaction's share context (record map and key sets) when the cursor's context has one.
  // Buffers are record buffers of the cursor's size (table record plus calculated fields).
  void InsertRecord();
  // Adds Buffer as a new record and stands on it; with Locked the cursor keeps its lock.
  void AddRecord(Byte* Buffer, bool Append, bool Locked);
  // Writes Buffer over the current record (FOldBuffer is its before image).
  void UpdateRecord(Byte* Buffer, bool Locked);
  // Deletes the current record (FOldBuffer is its last read copy, Buffer the dataset's).
  void DeleteRecord(Byte* Buffer);
  // Appends a new slot that goes onto the free list at once, holding Buffer.
  void AddDeleteRecord(Byte* Buffer);
  // Exchanges the current record with its neighbour in Direction (record order only).
  bool SwapRecord(TGetMode Direction, Byte* Buffer1, Byte* Buffer2);
  void ReleaseRecord();
  void RollbackRecord();
  // Adds a new record's keys to the transaction's added-keys set; the refusing index or nil.
  TzvIndexDef* TryAddKeys(TzvUpdateState State, const Byte* KeyBuf, Integer RecNo, const std::vector<bool>& Changed);
  // Takes a written buffer as the current record.
  void RecordInfo(Byte* Buffer);
  void GetNowTime(TzvNowTime& NowTime);
  void ApplyStamp(Byte* Buffer, const TzvRecordStamp& Stamp, const TzvNowTime& NowTime);
  void ClearStamp(Byte* Buffer, const TzvRecordStamp& Stamp);
  void TickRevision(Byte* Buffer);
  bool Untracked() const;
  void AcquireWrite();
  void ReleaseWrite();
  // Count <= 0: the data head's AutoRec; else reserves Count numbers and returns the highest.
  Integer GetRecordAuto(Integer Count);

  // ---- rebuild, reclaim and whole-table operations (ZvCursor_Rebuild.cpp) ----
  // Whole-table repairs and reshapes, run on the files directly and never inside a
  // transaction ("Transaction active"). Rebuild, Reclaim, Resize, Empty and Review hold the
  // whole-table lock and, while they write, the session's write permission; none leaves the
  // lock held. OnProgress (may be empty) is called with the owner dataset and true.
  using TProgressEvent = std::function<void(TObject* Sender, bool DidWork)>;
  // Rebuilds the indexes, the free list and the head's counters from the slots, marking
  // damaged slots; with Reorder also moves the records into clustering-index order.
  void Rebuild(TProgressEvent OnProgress, bool Reorder);
  // Moves the live records together (dropping free and damaged slots) and rebuilds indexes.
  void Reclaim(TProgressEvent OnProgress);
  // Applies NewHead: each counter that is not 0x80000000 replaces the data head's; the head is
  // written and the data file cut or grown to LastRec slots. The caller holds the head lock.
  void SetHead(const TzvDataHead8& NewHead);
  // SetHead under the whole-table lock.
  void Resize(const TzvDataHead8& NewHead);
  // Removes every record and key; the counters restart at 0.
  void Empty();
  // Cuts LastRec back to the slots the file holds.
  void Review();
  // Re-reads the heads another process changed; the position is kept.
  void Resync();
  // Opens an index rebuild set that the following adds, changes and deletions feed.
  void CreateNewIndexs();
  // Writes the open index rebuild set as the table's indexes and frees it.
  void WriteNewIndexs(TProgressEvent OnProgress);

  // ---- temporary memory indexes (ZvCursor_MemIndex.cpp) ----
  // A memory index Name over Fields (";"-separated names, private fields of the owner
  // allowed) joins the table's index list and, unless nixCustom, is filled from the cursor's
  // records (see the unit). False when a unique index met a repeated key: the index is gone.
  // "Duplicate index name %s" when the name is taken.
  bool AddIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options,
                TnIndexOptions ExOptions);
  // Adds the key of Buffer under RecNo to the custom memory index Name; false for any other
  // index, and when the key is refused.
  bool AddIndexEntry(const String& Name, const Byte* Buffer, Integer RecNo);
  // Frees the memory index Name (and its key sets in an open transaction); a stored index is
  // left alone.
  void DeleteIndex(const String& Name);
  // Removes every key of the custom memory index Name; "Transaction active" when this cursor
  // has joined an open transaction.
  void EmptyIndex(const String& Name);
  // BaseName1, BaseName2, ...: the first that names no index of the table.
  String UniqueIndexName(const String& BaseName) const;

  // The cursor as the owner of the indexes it made: their private key fields are its owner's
  // private fields. The table file hands them to a cursor using them when this one goes.
  class TzvIndexLink : public IzvIndexCursor {
   public:
    explicit TzvIndexLink(TzvCursor* Cursor) : FCursor(Cursor) {}
    const TzvFieldDefs* PrivateFieldDefs() const override;
    Byte* RecordBuffer() override;
    Integer RecordSize() const override;
    bool HasCalcFields() const override;
    bool CalculatingFields() const override;
    void CalculateFields(Byte* Buffer) override;
    void ReIndexRecord(TzvIndexDef* Index, Integer RecNo) override;

   private:
    TzvCursor* FCursor;
    std::vector<Byte> FRecord;  // scratch copy for keys made by other cursors
  };
  IzvIndexCursor* IndexCursor() override { return &FIndexLink; }
  TzvIndexLink FIndexLink{this};

  IzvCursorOwner* FOwner = nullptr;        // nil for a bare cursor
  IzvCursorDatabase* FDatabase = nullptr;  // the owner's database, nil when none
  TzvShared* FShared;
  TzvPosition FPosition;
  bool FFirstBOF = false;
  Integer FCalcBufSize = 0;
  Integer FBookmarkSize = 0;
  Integer FKeySize = 0;
  std::vector<Byte> FBuffer, FOldBuffer;
  TzvTraverse FTraverse = zvRecNo;
  TzvIndexDef* FActiveIndex = nullptr;
  TzvRange FRange;
  Integer FStartRecNo = 1, FEndRecNo = 2147483647;
  TzvRecordStates FIncludeAll{zvInUse};
  Integer FLockRec = 0;
  TzvContext* FContext = nullptr;          // nil for tables outside transactions
  TDataSetState FCaptureState = dsInactive;  // the owner's state when it joined; dsInactive: not joined
  bool FRevised = false;                   // the revision was ticked for the current edit
  Integer FReindexCount = 0;
  TzvNewIndexs* FNewIndexs = nullptr;      // an index rebuild set in progress
  bool FUnidirectional = false;            // the owner reads forward only
  bool FWriteSync = false;                 // lock the data head around updates
  TCacheMode FCacheMode{};                 // the owner's, passed to every record read and write
  TzvField FDataField;                     // a free accessor for the owner's use
  std::vector<Byte> FCtrlBuffer;           // the control block as read at InitCursor (data level 7)
  TzvField FCtrlField, FDfltField;         // over FCtrlBuffer and the table's blank default record
  std::vector<Byte> FOldKeys, FNewKeys;
  Byte* FCacheBuffer = nullptr;
  Integer FCacheRecNo = kzvAnyRecNo;
  Int64 FCacheGen = 0;  // the recovery generation when the cached record was handed over
  bool FSuppressUpper = false;  // store linked text fields as given

 private:
  bool AtRecord() const { return FPosition.RecNo != -1 && FPosition.RecNo != 0; }
  TKeyString PadKey(const TKeyString& Key, char Fill) const;
  int Compare(const TKeyString& K1, Integer R1, const TKeyString& K2, Integer R2) const;
  bool SkipDeleted(TzvIndexDef* Deleted, bool Found, TKeyString& Key, Integer& RecNo, bool Exact,
                   const TzvRange& Range, bool (TzvIndexDef::*Step)(TKeyString&, Integer&, const TzvRange&));
  bool MergedStep(TKeyString& Key, Integer& RecNo, bool Forward);
  bool MergedFind(TKeyString& Key, Integer& RecNo, bool Exact, bool Ranged, bool Forward);
  // The share context's added and deleted keys of the active index; both nil outside a
  // transaction, once its commit writes, or for an index the table file does not list.
  void TransKeySets(TzvIndexDef*& Added, TzvIndexDef*& Deleted);
  // The owner computes its calculated fields of a record just read.
  void OwnerCalcFields(Byte* Buffer);
  // Gives back the record lock this cursor holds outside a transaction.
  void DropRecordLock();
};

}  // namespace ledgora
