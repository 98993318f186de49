// TnCustomMemTable: the indexed dataset whose records live in memory, over the shared rows of
// one TnMemCursor. Every document being edited, grid, list result, script table and cache of
// a stored table is one of these or a subclass. A table can be a clone of another (it shares
// the other's rows through a cursor of its own, with its own index, range, filter and
// position), searches other indexes through cached lookup cursors, and reorders its rows.
//
// Record buffer of the dataset:
//   offset                           size               content
//   0                                FRecordSize        the row image
//   FRecInfoOfs (= FRecordSize)      16 (FRecCalcOfs)   [0] bookmark flag, [8..15] row node
//   FRecordSize + 16                 CalcFieldsSize     calculated fields
//   FBookmarkOfs                     FBookmarkSize      the cursor's bookmark
//
// States: closed (no cursor) -> open (cursor, record layout, private definitions of the
// calculated fields) by Open, back by Close. A row lock exists from InternalEdit or PostEdit
// until InternalPost, InternalCancel or a delete. EmptyTable keeps the table open at no record.
//
// Clones, key search, ordering and GotoCurrent are in nMemTable_Clones.cpp.
#pragma once

#include <memory>
#include <vector>

#include "ExtendedDataSet.h"
#include "nIndexDataSet.h"
#include "nMemCursor.h"

namespace ledgora {

class TnCustomMemTable : public TnIndexDataSet, public IExtendedDataSet {
 public:
  explicit TnCustomMemTable(TComponent* AOwner);
  ~TnCustomMemTable() override;

  // ---- public operations ----
  // Open: OnBeforeEmptyTable, then every row goes; closed: nothing.
  void EmptyTable();
  // Stores the pending insert or edit and stays in that state on the stored row.
  void PostEdit();
  bool GotoRecNo(Integer Value);
  bool GotoSeqNo(Integer Value, bool Filter);
  Integer GetSeqNo();
  void SetSeqNo(Integer Value) { GotoSeqNo(Value, false); }
  TKeyString GetCurrentKey();
  // "Index does not exist. Index: %s".
  TKeyString GetIndexKey(const String& Value);
  Integer GetIndexKeySize(const String& Value);
  String UniqueIndexName(const String& BaseName) override;
  TuIndexMode GetIndexMode() const { return FIndexMode; }
  void SetIndexMode(TuIndexMode Value);
  bool GetAllCustomIndexes() const { return FAllCustomIndexes; }
  void SetAllCustomIndexes(bool Value);
  bool GetAllowNavigation() const { return FAllowNavigation; }
  void SetAllowNavigation(bool Value) { FAllowNavigation = Value; }
  bool GetPostUnmodified() const { return FPostUnmodified; }
  void SetPostUnmodified(bool Value) { FPostUnmodified = Value; }
  bool GetCustomFields() const { return FCustomFields; }
  TnMemCursor* Cursor() const { return FCursor.get(); }
  TnMemShared* GetShared() const { return FCursor ? FCursor->Shared() : nullptr; }
  bool GetCurrentRecord(Byte* Buffer);
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  bool IsSequenced();
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override { GotoRecNo(Value); }

  // ---- clones (nMemTable_Clones.cpp) ----
  TnCustomMemTable* GetCloneTable() const { return FCloneTable; }
  // "Table cannot clone itself".
  void SetCloneTable(TnCustomMemTable* Value);
  bool GetCloneIsPersistent() const { return FCloneIsPersistent; }
  void SetCloneIsPersistent(bool Value) { FCloneIsPersistent = Value; }
  TnCustomMemTable* CreateCloneTable(TComponent* AOwner, bool DontOpen) override;
  TnCustomMemTable* ClonedFrom() const override { return FCloneTable; }
  bool IsCurrent(TDataSet* DataSet);
  bool GotoCurrent(TDataSet* DataSet) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- key search (nMemTable_Clones.cpp) ----
  bool LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                    bool Move) override;
  // Keys the current record's row into a custom index; false without a current record.
  bool CreateIndexEntry(const String& Name);
  // The cursor's range and position while a temporary sort is in force.
  void SaveSortState();
  void RestoreSortState();
  // The cached lookup cursor for these fields, for tests and callers that reuse it.
  TnMemCursor* LookupCursor() const { return FLookupCursor.get(); }

  // ---- ordering (nMemTable_Clones.cpp) ----
  void SwapRecord(TGetMode Direction) override;
  bool CheckCanSwapUp() override;
  bool CheckCanSwapDown() override;
  bool DoCheckCanSwapRecord();
  void NativeOrder();
  void ApplyOrder(const std::vector<Integer>& Lines);
  bool CheckCanInsert() override { return TnIndexDataSet::CheckCanInsert(); }
  bool CheckCanDelete() override { return TnIndexDataSet::CheckCanDelete(); }
  void Duplicate() override {}
  void RefreshCursorState() override { Resync(TResyncMode()); }

  // ---- what the cursor asks of its owner ----
  const TnFieldDefs* GetPrivDefs() const { return FPrivDefs.get(); }
  bool HasCalcFields() const { return GetCalcFieldsSize() > 0; }
  Integer CalcAreaSize() const { return GetCalcFieldsSize(); }
  void CalcFieldsFor(Byte* Buffer) { CalculateFields(Buffer); }
  // Whether the record in Buffer passes the table's filter and a running search's condition.
  virtual bool FilterRecordBuffer(Byte* Buffer);
  void IndexDefsChanged() { IndexDefs().Updated = false; }

  TDataSetNotifyEvent OnBeforeEmptyTable, OnScriptedAfterEmptyTable, OnBuildFields, OnBuildIndexes, OnSwapRecord,
      OnNativeOrder;
  TCanChangeEvent OnCanSwapRecord;

 protected:
  // ---- the platform's record protocol ----
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FCursor != nullptr; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const Byte* Bookmark) override;
  void GetBookmarkData(TRecordBuffer Buffer, Byte* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(const Byte* Buffer, bool Append) override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  void DoAfterInsert() override;
  void DataEvent(TDataEvent Event, intptr_t Info) override;
  bool GetStoredFieldData(TField* Field, void* Buffer) override;
  void SetStoredFieldData(TField* Field, const void* Buffer) override;
  bool GetActiveRecBuf(TRecordBuffer& Buffer) override;

  // ---- the indexed dataset's storage operations ----
  void InitKeyBuffer(TKeyBuffer& Buffer) override;
  bool CreateIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options) override;
  void DropIndex(const String& Name) override;
  void ClearIndex(const String& Name) override;
  bool SetCursorRange() override;
  bool ResetCursorRange() override;
  void SwitchToIndex(const String& IndexName, bool Resync) override;
  bool GotoKey() override;
  void GotoNearest() override;

  // ---- hooks for subclasses ----
  virtual bool BuildFieldDefs(bool InfoQuery);
  virtual void BuildIndexDefs(bool) {}
  virtual void InternalEmptyTable(bool Notify);
  virtual void AddAllFields(bool) {}
  virtual void AddAllCustomFields() {}
  virtual void AddAllCustomIndexes() {}
  virtual void PopulateDomainInformation() {}
  virtual void PopulateFieldOrigins() {}
  void CalcRecordLayout(bool SetSizes);
  // "%s locked" and "%s unavailable".
  void CheckGetResult(TnGetResult Result);
  void FreeLookupCursor();

  bool FCustomFields = false;

 private:
  void Build(bool InfoQuery);
  void InitCalcFields();
  void StoreActiveBuffer(bool KeepLock);
  TnMemCursor* GetLookupCursor(const TFieldArray& Fields, bool CaseInsensitive);
  bool SearchWithCursor(TnMemCursor* Cursor, const TFieldArray& KeyFields, const TKeyValues& KeyValues,
                        TnLocateOptions Options, bool Move, bool WasEdit);
  // GotoKey and GotoNearest: the lookup key buffer's key under the active index.
  bool KeySearch(TnFindOption Option);
  // Open, writable, browsing on a record with a visible neighbour that way, and allowed.
  bool CheckCanSwap(TGetMode Direction);
  bool KeyBuffersEqual(const TKeyBuffer& A, const TKeyBuffer& B) const;

  std::unique_ptr<TnMemCursor> FCursor;
  std::unique_ptr<TnFieldDefs> FPrivDefs;
  TnCustomMemTable* FCloneTable = nullptr;
  bool FCloneIsPersistent = false;
  std::unique_ptr<TnMemCursor> FLookupCursor;
  String FLookupKeyFields;
  TFieldArray FLookupFields;  // the field objects FLookupKeyFields was made from
  bool FLookupKeyFieldsSet = false;
  bool FPostUnmodified = false;
  TnMemCursorState FSortState;
  bool FAllowNavigation = false;
  bool FAllCustomIndexes = false;
  TuIndexMode FIndexMode = imGet;
  // Configuration above; state below.
  Byte* FFilterBuffer = nullptr;                  // the record shown under dsFilter
  std::unique_ptr<IFilterCondition> FFilterExpr;  // the compiled filter text
  String FFilterExprText;                         // the text FFilterExpr was compiled from
  IFilterCondition* FLookupExpr = nullptr;        // a running scan's search condition
  bool FAppliedStart = false, FAppliedEnd = false;
};

// The memory table components create.
class TnMemTable : public TnCustomMemTable {
 public:
  using TnCustomMemTable::TnCustomMemTable;
};

}  // namespace ledgora
