// TnMemCursor: the reader and writer of a memory table's shared rows. Each open memory table
// owns one; a clone owns another over the same rows, and a table makes lookup cursors over
// its own rows for searches on other indexes.
//
// Position: a row node (or RowBOF / RowEOF, or nil) and the row's key under the active index.
// With an active index the edges carry the range bounds padded with 0x00 (start) and 0xFF
// (end); an all-descending index swaps edge rows and fill bytes.
//
// Record buffer handed to the cursor:
//   offset                 size            content
//   0                      MemBufSize      the row image
//   MemBufSize             RecInfoSize     record information: [0] bookmark flag,
//                                          [8..15] the row node read into the buffer
//   MemBufSize + 16        CalcBufSize     the owner's calculated fields
//
// Bookmark (BookmarkSize bytes):
//   0   8        row node
//   8   4        row generation (raised by every emptying)
//   12  8        row identity (never reused): a bookmark whose row was deleted and whose node
//                was reused by a new row does not land on the new row
//   20  KeySize  the row's key under the active index
//
// Lock: at most one row per cursor, from an edit or delete read (GetRecord with Locked) or
// LockRecord until UpdateRecord without Locked, DeleteRecord, ReleaseRecord or a cancel.
//
// Row changes, index upkeep and data events are in nMemCursor_Changes.cpp.
#pragma once

#include <array>
#include <vector>

#include "uException.h"
#include "nMemShared.h"

namespace ledgora {

class TnCustomMemTable;

enum TnGetResult { gnBOF, gnEOF, gnOK, gnIgnored, gnLocked, gnError };

struct TnPosition {
  PuDIListNode Row = nullptr;
  TKeyString Key;
};

struct TnMemCursorState {
  TnRange FRange;
  TnPosition FPosition;
};

// A new row whose key collides with an existing one in a unique index.
class EAddKeyViolationException : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

class TnMemCursor : public TObject {
 public:
  static constexpr Integer RecInfoSize = 16;
  static constexpr Integer MaxRecordSize = 65000;
  static constexpr Integer BookmarkHeadSize = 20;

  // A cursor over new shared rows (row positions kept: imGet, or imSet when the owner asks).
  explicit TnMemCursor(TnCustomMemTable* Owner);
  // A cursor over Cursor's rows, on its position, in its active index unless that is private.
  TnMemCursor(TnCustomMemTable* Owner, TnMemCursor* Cursor);
  ~TnMemCursor() override;
  TnMemCursor(const TnMemCursor&) = delete;
  TnMemCursor& operator=(const TnMemCursor&) = delete;

  // ---- set-up ----
  // "Record size of %d exceeds limit of %d for '%s'".
  void InitCursor();
  void CalcBookmarks();
  void InitBufs();
  void InitKeys();
  void GetFieldDefs(TFieldDefs& FieldDefs);
  void SetFieldDefs(const TFieldDefs& FieldDefs);
  void GetIndexDefs(TIndexDefs& IndexDefs);
  void SetIndexDefs(const TIndexDefs& IndexDefs);
  String UniqueIndexName(const String& BaseName);
  void SwitchToTree(TnMemIndexDef* Index);
  void SwitchToIndex(const String& IndexName);
  // Copies what the caller's description holds; a private active index leaves it unchanged.
  void GetIndexDesc(TnMemIndexDesc& IndexDesc);
  Integer KeyLength(Integer Count, Integer PartialLen) const;
  TKeyString ExtractKey(TnMemIndexDef* IndexDef, const Byte* Buffer);

  // ---- positions ----
  void MoveToBOF();
  void MoveToEOF();
  void MoveToNode(PuDIListNode Node);
  void ResyncKey();
  bool MoveToCursor(TnMemCursor* Cursor);
  void GetBookMark(Byte* Bookmark);
  // An outdated bookmark (other generation, row gone, other row identity) leaves the position.
  bool MoveToBookmark(const Byte* Bookmark);
  void SaveCursorState(TnMemCursorState& State) const;
  void RestoreCursorState(const TnMemCursorState& State);
  void SetRange(const TKeyString& StartKey, Integer StartCount, bool StartExcl, const TKeyString& EndKey,
                Integer EndCount, bool EndExcl);
  void ResetRange();
  bool IsCurrentKey(const TKeyString& Key, bool Ranged);
  bool MoveToKey(const TKeyString& KeyValue, Integer MatchLen, TnFindOption Option, bool Ranged);
  bool MoveToRecNo(Integer Value, bool TableScan);
  bool MoveToSeqNo(Integer Value);

  // ---- reading ----
  void ReadRecord(PnRowElem RowElem, Byte* Buffer);
  TnGetResult GetRecord(bool Locked, bool Filter, Byte* Buffer);
  TnGetResult TraverseRecord(TGetMode GetMode);
  TnGetResult TraverseGetRecord(TGetMode GetMode, bool Locked, bool Filter, Byte* Buffer);
  Integer GetRecordCount(bool TableScan);
  Integer GetRecNo(const TKeyString& Key, PuDIListNode Row, bool TableScan);
  Integer GetSeqNo(PuDIListNode Row);
  // FieldNo is 1-based; the answer is the null flag (nonzero for a value).
  bool GetField(const Byte* RecBuf, Integer FieldNo, void* Buffer);
  void SetField(Byte* RecBuf, Integer FieldNo, const void* Buffer);
  void InitRecord(Byte* Buffer);

  // ---- changes (nMemCursor_Changes.cpp) ----
  void LockRecord();
  void ReleaseRecord();
  void AddRecord(Byte* Buffer, bool Append, bool Locked);
  void UpdateRecord(Byte* Buffer, bool Locked);
  void DeleteRecord(Byte* Buffer, bool Locked);
  void SyncRecord(Byte* Buffer, bool Accept);
  bool SwapRecord(TGetMode Direction, Byte* Buffer);
  void NativeOrder();
  void ApplyOrder(const std::vector<Integer>& Lines);
  void Empty();
  bool AddIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options,
                TnIndexOptions ExOptions);
  bool AddIndexEntry(const String& Name, const Byte* Buffer, PuDIListNode Row);
  void DeleteIndex(const String& Name);
  void EmptyIndex(const String& Name);
  void SendEvent(TnMemDataEvent Event, PuDIListNode Row);
  void DataEvent(TnMemCursor* Sender, TnMemDataEvent Event, PuDIListNode Row);

  // ---- for the index keys ----
  // The private definitions of the owner's calculated fields; nil without.
  const TnFieldDefs* PrivDefs() const;
  // A copy of Buffer in the current work buffer with the owner's calculated fields computed.
  const Byte* CalcKeySource(const Byte* Buffer);

  // ---- state ----
  TnMemShared* Shared() const { return FShared; }
  TnFieldDefs& FieldDefs() const { return FShared->FieldDefs(); }
  TnMemIndexDefs& IndexDefs() const { return FShared->IndexDefs(); }
  TnCustomMemTable* Owner() const { return FOwner; }
  const TnPosition& Position() const { return FPosition; }
  TnMemIndexDef* ActiveIndex() const { return FActiveIndex; }
  const TnRange& Range() const { return FRange; }
  Integer MemBufSize() const { return FMemBufSize; }
  Integer FieldBufSize() const { return FFieldBufSize; }
  Integer CalcBufSize() const { return FCalcBufSize; }
  void SetCalcBufSize(Integer Value) { FCalcBufSize = Value; }
  Integer BookmarkSize() const { return FBookmarkSize; }
  PnRowElem LockRow() const { return FLockRow; }
  Byte* CurrentBuf() { return FFieldBuf[static_cast<size_t>(FFieldBufDepth)].data(); }
  // The row node stored in a record buffer's record information.
  PuDIListNode BufferRow(const Byte* Buffer) const;
  void SetBufferRow(Byte* Buffer, PuDIListNode Row) const;
  // The name used in messages: the owner's record name, else its component name.
  String GetErrorName(const String& Default = String()) const;

 private:
  // Whether the position's row still exists; a row this cursor reached itself since the last
  // removal needs no search of the row tree.
  bool PositionLive();
  bool PosNodeCurrent() const;
  void MarkLive() {
    FLiveRow = FPosition.Row;
    FLiveCount = FShared->RemoveCount();
  }
  // Steps through the visible records from the first under a pushed work buffer and puts the
  // position back (also on an exception): stops after Limit records (below 1: no limit), at
  // StopRow, or at the end (AtEnd). The answer is the number of records read; Reached the
  // last one.
  Integer ScanVisible(Integer Limit, PuDIListNode StopRow, PuDIListNode& Reached, bool& AtEnd);
  void PushBuf();
  void PopBuf();
  bool FilterAccepts(Byte* Buffer);
  bool EdgeOrIndexed() const;
  [[noreturn]] void LockingFailure() const;
  void MakeKeys(const Byte* Buffer, Byte* KeyBuf);
  TnMemIndexDef* AddKeys(const Byte* KeyBuf, PuDIListNode Row);
  TnMemIndexDef* DeleteKeys(const Byte* KeyBuf, PuDIListNode Row);
  TnMemIndexDef* UpdateKeys(const Byte* OldKeyBuf, const Byte* NewKeyBuf, PuDIListNode Row, TnKeyResult& Result);
  void RelinkRows(const std::vector<PuDIListNode>& Order);

  TnCustomMemTable* FOwner;
  TnMemShared* FShared;
  TnPosition FPosition;
  Integer FMemBufSize = 0;
  Integer FFieldBufSize = 0;
  Integer FCalcBufSize = 0;
  Integer FBookmarkSize = BookmarkHeadSize;
  std::array<std::vector<Byte>, 3> FFieldBuf;
  Integer FFieldBufDepth = 0;
  std::vector<Byte> FOldKeys;
  std::vector<Byte> FNewKeys;
  TnMemIndexDef* FActiveIndex = nullptr;
  TnRange FRange;
  PnRowElem FLockRow = nullptr;
  bool FSuppressUpper = false;
  // The key-tree node of the position, valid while the shared key version is FPosNodeVersion
  // and the position still names that node's entry: a step then needs no tree search.
  PuRBTreeNode FPosNode = nullptr;
  TnMemIndexDef* FPosNodeIndex = nullptr;
  Int64 FPosNodeVersion = -1;
  void MarkPosNode() {
    FPosNode = FActiveIndex->LastNode();
    FPosNodeIndex = FActiveIndex;
    FPosNodeVersion = FShared->KeyVersion();
  }
  PuDIListNode FLiveRow = nullptr;  // a row known to exist while the remove count is FLiveCount
  Int64 FLiveCount = -1;
};

}  // namespace ledgora
