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
#include "nDataSet.h"

namespace ledgora {

class TStrings;

struct TKeyBuffer {
  bool Modified = false;   // at least one key field was assigned
  bool Exclusive = false;  // the limit itself is outside the range
  Integer FieldCount = 0;  // leading key fields used; 0: all
  std::vector<Byte> Data;  // a record buffer whose key fields hold the key
};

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

  // ---- user filter ----
  const String& GetUserFilter() const { return FUserFilter; }
  // Compiled at once with the filter language (its errors leave the filter unchanged).
  void SetUserFilter(const String& Value);
  // Adds "FieldName Op literal" to the user filter (joined by "and") and switches filtering
  // on. Value is read as a value of the field's type (the type's conversion error when it
  // is not one) and written as a literal of the language; a blank Value adds nothing.
  void AddFilter(const String& FieldName, const String& Op, const String& Value);
  IFilterCondition* GetUserFilterExpr() const { return FUserFilterExpr.get(); }
  // Whether the field takes part in the user filter.
  bool FieldInFilterSort(TField* Field) const;

  virtual Integer RecordMax() { return GetRecordCount(); }
  virtual Integer RecordMarker() { return -1; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void DataEvent(TDataEvent Event, intptr_t Info) override;

  // ---- what the storage implements ----
  virtual void InitKeyBuffer(TKeyBuffer& Buffer) = 0;
  virtual bool CreateIndex(const String&, const String&, const String&, TIndexOptions) { return false; }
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

  TnIndexDesc FIndexDesc;
  Integer FIndexFieldOffset = 0;  // leading key fields hidden from IndexFields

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
  String FUserFilter;
  std::unique_ptr<IFilterCondition> FUserFilterExpr;
};

}  // namespace ledgora
