// TnIndexDataSet: the business dataset whose records are kept in an index order (memory
// tables, stored tables). It keeps the index definitions and the active index, eight key
// buffers in which search keys and range limits are edited with the dataset's own fields,
// key search, ranges, the forced-empty state and a counted suspension of record reads. It
// stores no records: the cursor work is the subclasses' (the abstract operations below).
//
// Key buffers, by index: 0 the lookup key; 1, 2 the range start and end being edited; 3, 4
// the applied range (what the cursor is ranged on); 5, 6 the applied range saved while a
// temporary sort is applied; 7 the copy taken when key editing starts, restored by Cancel.
//
// States: dsBrowse -> dsSetKey (SetKey, EditKey, SetRangeStart/End, EditRangeStart/End)
// -> dsBrowse by Post (key kept, Modified stored) or Cancel (key restored from buffer 7).
// Unranged -> ranged when SetCursorRange answers true (ApplyRange and friends); back by
// RelaxRange, CancelRange, EnsureUnranged. Forced empty: set only by ForceEmpty(true);
// cleared by ForceEmpty(false), the range operations and a found key.
#pragma once

#include <array>
#include <memory>

#include "FilterLanguage.h"
#include "ZvIndexSchema.h"
#include "nDataSet.h"

namespace ledgora {

class TStrings;
class TBaseFiltSort;
class TFiltSort;

struct TKeyBuffer {
  bool Modified = false;   // at least one key field was assigned
  bool Exclusive = false;  // the limit itself is outside the range
  Integer FieldCount = 0;  // leading key fields used; 0: all
  std::vector<Byte> Data;  // a record buffer whose key fields hold the key
};

// The cursor's description of the active index (TnIndexDesc, shared with the storage's
// cursors) is filled by the subclasses in SwitchToIndex.

class TnIndexDataSet : public TnDataSet {
 public:
  static constexpr Integer KeyBufferCount = 8;
  enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSaveRangeStart,
                   kiSaveRangeEnd, kiRestore };

  explicit TnIndexDataSet(TComponent* AOwner);
  ~TnIndexDataSet() override;

  void Post() override;
  void Cancel() override;
  void LookupDefault(Variant& Result) override;
  bool GetActiveRecBuf(TRecordBuffer& Buffer) override;

  // ---- index definitions ----
  TIndexDefs& IndexDefs() { return FIndexDefs; }
  // Open: builds the index ("A record already exists with that %s code" when duplicate keys
  // refuse it). Closed: records its definition.
  void AddIndex(const String& Name, const String& Fields, TIndexOptions Options, const String& DescFields = {});
  void DeleteIndex(const String& Name);
  void EmptyIndex(const String& Name);
  void GetIndexNames(std::vector<String>& List);
  bool IndexExists(const String& FieldNames, bool CaseInsensitive);
  bool IndexNameExists(const String& Name);
  // The definition that serves Fields; null, or "No index for fields '%s'" with Check.
  TIndexDef* IndexForFields(const String& Fields, bool Check);
  // Keys the current record into a custom index ("A record already exists with that %s
  // code" when refused).
  void AddIndexEntry(const String& Name);
  String PrimaryIndexName();
  String PrimaryFieldName();

  // ---- the active index ----
  String GetIndexName() const { return FFieldsIndex ? String() : FIndexName; }
  virtual void SetIndexName(const String& Value);
  String GetIndexFieldNames() const { return FFieldsIndex ? FIndexName : String(); }
  void SetIndexFieldNames(const String& Value);
  bool GetIndexFieldAuto() const { return FIndexFieldAuto; }
  void SetIndexFieldAuto(bool Value) { FIndexFieldAuto = Value; }
  TIndexOptions GetIndexFieldOptions() const { return FIndexFieldOptions; }
  void SetIndexFieldOptions(TIndexOptions Value) { FIndexFieldOptions = Value; }
  Integer GetIndexFieldCount() const { return FIndexDesc.FFieldCount; }
  const TnIndexDesc& GetIndexDesc() const { return FIndexDesc; }
  // The visible key field at Index ("Field index out of range", "Cannot access index
  // field '%s'").
  TField* GetIndexField(Integer Index);
  void SetIndexField(Integer Index, TField* Value);
  bool IndexFieldExists(Integer Index);
  bool GetIsIndexField(TField* Field) const;
  // The visible key fields' texts joined by blanks; the record number without an index.
  String IndexValue();
  // Whether Fields are exactly the leading visible key fields of the active index.
  bool CanLocateByIndex(const TFieldArray& Fields, Integer High, bool CaseInsensitive);

  // ---- keys ----
  void SetKey() { BeginKey(kiLookup, true); }
  void EditKey() { BeginKey(kiLookup, false); }
  void SetRangeStart() { BeginKey(kiRangeStart, true); }
  void SetRangeEnd() { BeginKey(kiRangeEnd, true); }
  void EditRangeStart() { BeginKey(kiRangeStart, false); }
  void EditRangeEnd() { BeginKey(kiRangeEnd, false); }
  bool GetKeyExclusive();
  void SetKeyExclusive(bool Value);
  Integer GetKeyFieldCount();
  void SetKeyFieldCount(Integer Value);
  TKeyBuffer* GetKeyBuffer(Integer Index) { return FKeyBuffers.at(static_cast<size_t>(Index)).get(); }
  bool FindKey(const TKeyValues& KeyValues);
  void FindNearest(const TKeyValues& KeyValues);
  // Binary search by record number over records ordered by an integer field (Dir 1
  // ascending, -1 descending); records whose field is 0 count as before Value.
  Integer LocateFirst(const String& FieldName, Integer Value, Integer Dir);

  // ---- ranges ----
  void SetRange(const TKeyValues& StartValues, const TKeyValues& EndValues);
  void SetRange(const TKeyValues& Values) { SetRange(Values, Values); }
  void SetRangeLast(const TKeyValues& StartValues, const TKeyValues& EndValues);
  // Blank values are skipped; an all-blank limit stays open.
  void SetRangeEx(const TKeyValues& StartValues, const TKeyValues& EndValues);
  // The values as variants: a variant array gives one value per key field, any other
  // variant the first key field alone.
  void SetRangeVar(const Variant& StartValues, const Variant& EndValues);
  void SetRangeVar(const Variant& Values) { SetRangeVar(Values, Values); }
  void ApplyRange();
  void ApplyRangeLast();
  // Lifts the range and stays on the current record without re-reading the buffers.
  void RelaxRange();
  void CancelRange();
  void EnsureUnranged();
  bool IsRanged();
  void ForceEmpty(bool Value);
  bool GetForcedEmpty() const { return FForceEmpty; }
  void DisableReads() { ++FReadDisableCount; }
  void EnableReads() {
    if (FReadDisableCount > 0) --FReadDisableCount;
  }
  // While true, a subclass's record reading answers end of data.
  bool ReadsSuspended() const { return FForceEmpty || FReadDisableCount > 0; }
  bool GetSuppressUpper() const { return FSuppressUpper; }
  void SetSuppressUpper(bool Value);

  // ---- master-detail ----
  // The detail is ranged on its leading key fields equal to the master's MasterFields and
  // follows the master's moves; new details take the master's key.
  TDataSource* GetMasterSource() const;
  // "Circular datalinks are not allowed" when the source's dataset is this one.
  void SetMasterSource(TDataSource* Value);
  const String& GetMasterFields() const;
  void SetMasterFields(const String& Value);

  // ---- selections of reports ----
  // A range when FieldName is the first visible key field, else user-filter conditions.
  void ApplySelections(const String& aFieldName, const String& aFrom, const String& aTo);
  void ApplyTransactionSelection(const Variant& aPeriodFrom, const Variant& aPeriodTo, bool aAll);

  // ---- temporary sort ----
  // Shows the dataset in the order of Fields (DescFields descending) without touching its
  // index definitions: an existing index that fits carries it, else a private "$Sort" index
  // made for it. The answer is whether a "$Sort" index carries it; false, with nothing
  // moved, when the sort is the one already applied. Empty Fields re-apply the fields of the
  // sort before.
  bool ApplySort(const String& Fields, TIndexOptions Options, const String& DescFields,
                 TnIndexOptions ExOptions = TnIndexOptions());
  // Appends a field to the sort; a blank name does nothing.
  void AddToSort(const String& FieldName);
  void CancelSort();
  bool Sorting() const { return !FSortIndexFields.empty(); }
  // A "$Sort" name that no index of the dataset has.
  String UniqueSortIndexName() { return UniqueIndexName(u"$Sort"); }
  const String& GetSortIndexName() const { return FSortIndexName; }
  const String& GetSortIndexFields() const { return FSortIndexFields; }
  const String& GetSortIndexDescFields() const { return FSortIndexDescFields; }
  // Counted suspension of the sort around range and index changes: the first Disable drops
  // the sort's index; the last Enable makes it again, goes first and sends deTotalChange.
  void DisableCursorState();
  void EnableCursorState();
  // Re-makes the sort around the current record (the platform's Refresh without a sort).
  void RefreshCursorState() override;
  // Switch the cursor to the dataset's own index, or back to the sort's, without moving:
  // range keys are edited on the dataset's own index.
  void UseSavedIndex();
  void UseSortIndex();
  // At close: drops the sort's state without switching the index or notifying.
  void DiscardSortState();
  TDataSetNotifyEvent OnApplySort, OnCancelSort;

  // ---- filters ----
  void SetFiltered(bool Value) override;
  void SetFilterText(const String& Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& Value) override;
  const String& GetUserFilter() const { return FUserFilter; }
  // Compiled at once with the filter language (its errors leave the filter unchanged).
  void SetUserFilter(const String& Value);
  // Filtered off, then the user filter empty.
  void ClearUserFilter();
  bool HasFilters() const { return !GetFilterText().empty() || !FUserFilter.empty(); }
  bool Filtering() const;
  bool UserFiltering() const { return GetFiltered() && FUserFilterExpr != nullptr; }
  bool UserFilterSorting() const { return UserFiltering() || Sorting(); }
  // Compiles a non-empty text and discards it: the language's error when it is wrong.
  void CheckFilter(const String& Value);
  // Whether the current record fails the filters, asked even while Filtered is off.
  bool IsFiltered();
  // The filters' verdict on a record read by the storage: the platform filter text, the user
  // filter and OnFilterRecord while filtering, then the condition of a locate in progress.
  virtual bool FilterRecord(TRecordBuffer Buffer);
  bool GetFilterClone() const { return FFilterClone; }
  void SetFilterClone(bool Value);
  // Whether the field takes part in the sort or in either filter.
  bool FieldInFilterSort(TField* Field);
  bool FieldInSort(TField* Field) const;
  // The condition of a locate in progress; the storage sets it around its scan.
  void SetLookupExpr(std::unique_ptr<IFilterCondition> Value) { FLookupExpr = std::move(Value); }

  // ---- the filter and sort object ----
  // Made on first use and freed with the dataset; a dataset forgets one freed elsewhere.
  virtual TBaseFiltSort* GetFiltSort();
  // The object GetFiltSort makes on first use; a storage may make its own kind.
  virtual TFiltSort* NewFiltSort();
  // The object exists and is not empty.
  bool CheckFilterSort();
  // Searches from the current record (or the first/last with Restart) for one that passes
  // the filters, even while Filtered is off.
  bool FindRecord(bool Restart, bool GoForward);
  // Adds "FieldName Op literal" to the user filter (joined by "and") and switches filtering
  // on. Value is read as a value of the field's type (the type's conversion error when it
  // is not one) and written as a literal of the language; a blank Value adds nothing.
  void AddFilter(const String& FieldName, const String& Op, const String& Value);
  IFilterCondition* GetUserFilterExpr() const { return FUserFilterExpr.get(); }

  virtual Integer RecordMax() { return GetRecordCount(); }
  virtual Integer RecordMarker() { return -1; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void DataEvent(TDataEvent Event, intptr_t Info) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- what the storage implements ----
  virtual void InitKeyBuffer(TKeyBuffer& Buffer) = 0;
  virtual bool CreateIndex(const String&, const String&, const String&, TIndexOptions) { return false; }
  // With the framework's options (the sorts' indexes are nixPrivate); the storage that
  // honours them overrides this form.
  virtual bool CreateIndexEx(const String& Name, const String& Fields, const String& DescFields,
                             TIndexOptions Options, TnIndexOptions) {
    return CreateIndex(Name, Fields, DescFields, Options);
  }
  virtual bool CreateIndexEntry(const String&) { return false; }
  virtual void DropIndex(const String&) {}
  virtual void ClearIndex(const String&) {}
  // Ranges the cursor from buffer 1 to 2 and copies them to 3 and 4; false, with nothing
  // changed, when 1 and 2 already equal 3 and 4.
  virtual bool SetCursorRange() = 0;
  // Removes the cursor range and clears buffers 3 and 4; false when there was none.
  virtual bool ResetCursorRange() = 0;
  // Makes the named index (empty: native order) active and fills FIndexDesc; with Resync
  // the cursor stays on its record.
  virtual void SwitchToIndex(const String& IndexName, bool Resync) = 0;
  virtual String UniqueIndexName(const String& BaseName) = 0;
  // Loads range buffers 1 and 2 from the master link; here through SetLinkRanges.
  virtual void UpdateRange();
  // Ranges the cursor on the master when the link is active: UpdateRange, SetCursorRange.
  virtual void CheckMasterRange();
  // Buffers 1 and 2 become the key whose leading fields equal MasterFields.
  void SetLinkRanges(const std::vector<TField*>& MasterFields);
  void DoAfterScroll() override;
  void DoOnNewRecord() override;
  // The first record whose leading key fields equal the lookup key (buffer 0): see
  // GotoKeyFound for what a found key must do. Nothing moves when none is found.
  virtual bool GotoKey() = 0;
  virtual void GotoNearest() = 0;
  // Called by the storage's GotoKey/GotoNearest on a found record: lifts the forced-empty
  // state, resynchronises and runs the after-scroll event.
  void KeyFound(TResyncMode Mode);
  // True when key buffers a and b hold the same key.
  bool SameKey(Integer A, Integer B);
  // Copies key buffer From into To.
  void CopyKey(Integer From, Integer To);
  bool SetKeyFields(Integer KeyIndex, const TKeyValues& Values, bool SkipBlank);
  bool SetKeyFieldsVar(Integer KeyIndex, const Variant& Values);

  // ---- sort and filter hooks of the storage ----
  // An index the sort may use: not while ranged on another index. Tables refine it.
  virtual bool CanSortViaIndex(const TIndexDef& IndexDef);
  // Saves (5, 6) and restores (3, 4) the applied range around a sort; storages also keep
  // their cursor state.
  virtual void SaveSortState();
  virtual void RestoreSortState();
  // Filters the storage can apply in its cursor (bit filters); here none.
  virtual bool ApplyCursorFilter() { return false; }
  virtual void CancelCursorFilter() {}
  void ResetCursorFilter();
  // Whether a filter node reads Field.
  virtual bool ExpressionIsField(TField* Node, TField* Field) { return Node == Field; }

  TnIndexDesc FIndexDesc;
  Integer FIndexFieldOffset = 0;  // leading key fields hidden from IndexFields
  TIndexOptions FSortOptions;     // added to every temporary sort (case-insensitivity)

 private:
  void BeginKey(Integer Index, bool Clear);
  void EndKey(bool Keep);
  void CheckSetKeyMode();
  String ResolveIndexName(const String& Name, bool ByFields);
  void SelectIndex(const String& Value, bool ByFields);
  void KeyIndexRange(Integer& Index);
  void MasterChanged();
  void MasterDisabled();
  bool MasterLinked() const;
  class SortSuspension;
  void ApplyCursorState();
  void CancelCursorState();
  void ApplySortState();
  void CancelSortState();
  void ClearSortState();
  void UpdateFilterText(const String& Text, TFilterOptions Options);
  void FilterChanged();

  String FIndexName;
  bool FFieldsIndex = false;
  TIndexDefs FIndexDefs;
  bool FIndexFieldAuto = false;
  TIndexOptions FIndexFieldOptions;
  std::array<std::unique_ptr<TKeyBuffer>, KeyBufferCount> FKeyBuffers;
  TKeyBuffer* FKeyBuffer = nullptr;  // the key edited in dsSetKey
  bool FForceEmpty = false;
  Integer FReadDisableCount = 0;
  bool FSuppressUpper = false;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  // Temporary sort: FSortIndexFields empty means none. The sort fields begin with the hidden
  // leading key fields.
  Integer FSortDisableCount = 0;
  String FSortIndexName;       // the index carrying the sort: an existing one or a "$Sort" one
  String FSortIndexFields;
  String FSortIndexDescFields;
  TIndexOptions FSortIndexOptions;
  TnIndexOptions FSortIndexExOptions;
  String FSaveIndexName;       // the dataset's own index, reselected when the sort is suspended

  // Filters: compiled conditions exist only while open.
  bool FFilterActive = false;  // equals Filtered except while IsFiltered or FindRecord force it
  TRecordBuffer FFilterBuffer = nullptr;  // the record being filtered, read under dsFilter
  bool FFilterClone = false;
  TFiltSort* FFiltSort = nullptr;          // owned; see Notification
  String FUserFilter;
  std::unique_ptr<IFilterCondition> FFilterExpr;
  std::unique_ptr<IFilterCondition> FLookupExpr;
  std::unique_ptr<IFilterCondition> FUserFilterExpr;
};

}  // namespace ledgora
