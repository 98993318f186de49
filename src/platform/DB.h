// The record-buffer dataset base: TDataSet with its fields, field and index definitions,
// data sources and data links. Storage is left to descendants through a small protocol.
//
// Semantics the rest of the system relies on:
// - Buffer ring. The dataset keeps BufferCount record buffers (the most any attached link
//   asks for, at least 1) plus one spare at index BufferCount, used as the temporary buffer
//   and as the landing place of each fetch. RecordCount of them hold records, ActiveRecord is
//   the current one, CurrentRecord the one the storage cursor stands on (-1: unknown, the next
//   movement first puts the cursor back with InternalSetToRecord/InternalFirst/InternalLast by
//   the buffer's bookmark flag). Each buffer also carries a calculated-field area of
//   CalcFieldsSize bytes at the offset the descendant gives (GetCalcFieldsOffset).
// - Fetching. GetRecord(Buffer, gmCurrent/gmNext/gmPrior) answers grOK, grBOF, grEOF or
//   grError; after each grOK the base computes the buffer's calculated and lookup fields.
//   Lookup fields are computed there, and again on a data-field change while AutoCalcFields
//   is on (together with the calculated fields).
// - Resync(Mode): rmExact refetches the current record and fails "Record not found" when it
//   is gone; without it the current, next or prior record is taken, in that order, and an
//   empty result clears the buffers. rmCenter puts the record in the middle of the ring,
//   otherwise it keeps its buffer index. rmEOF (with a failed current and next fetch but a
//   prior one) lands on that prior record with Eof true. Resync ends with deDataSetChange.
// - MoveBy(N) posts or cancels pending changes, runs the scroll events, moves within the
//   ring first and fetches beyond it; it answers the distance moved and sets Eof/Bof when
//   the storage ran out. First and Last refill the ring from the storage's ends.
// - Insert places the new record before the current one (its buffer takes the current
//   record's bookmark, bfBOF on an empty dataset); Append places it after the last record
//   (bfEOF) with the ring refilled backwards. The descendant's InternalPost reads the flag.
// - Cancel of an insert runs the scroll events; Cancel and Post both end with Resync([]).
//   Post order: UpdateRecord (deUpdateRecord), deCheckBrowseMode, BeforePost, InternalPost,
//   state dsBrowse, Resync, AfterPost. A failed InternalPost leaves the state as it was.
// - Modified is set by a change of a data or internal-calculated field in an edit state,
//   and cleared by every state change.
// - DisableControls is counted; while it is above 0 no data event reaches the data sources.
//   The last EnableControls sends deUpdateState when the state changed meanwhile and then
//   deDataSetChange (deLayoutChange when the dataset was closed meanwhile).
// - Temporary states (SetTempState/RestoreState, used for dsCalcFields, dsSetKey, dsFilter,
//   dsOldValue, dsCurValue, dsNewValue) keep Modified and send no state event.
// - deTotalChange follows the other events whenever the set of visible records changes as
//   a whole; links treat it as a dataset change.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Component.h"
#include "DBTypes.h"
#include "DateTime.h"
#include "Format.h"
#include "Object.h"
#include "Set.h"
#include "Types.h"
#include "Variant.h"

namespace ledgora {

class TDataSet;
class TField;
class TDataSource;
class TDataLink;
class TStream;


// The platform's name of a field type ("String", "Integer", ...), used in messages.
String FieldTypeName(TFieldType Type);
bool IsBlobType(TFieldType Type);  // ftBlob .. ftTypedBinary, ftOraBlob, ftOraClob, ftWideMemo

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange,
  deTotalChange
};

enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeItem { rmExact, rmCenter, rmEOF };
using TResyncMode = Set<TResyncModeItem, 8>;
enum TDataAction { daFail, daAbort, daRetry };
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = Set<TLocateOption, 8>;
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = Set<TFilterOption, 8>;
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

using TRecordBuffer = Byte*;
using TBookmark = std::vector<Byte>;
// The characters a field accepts as typed input (byte values of the ANSI code page).
using TFieldChars = Set<Byte, 256>;

using TDataSetNotifyEvent = std::function<void(TDataSet*)>;
using TFieldNotifyEvent = std::function<void(TField*)>;
using TFieldGetTextEvent = std::function<void(TField*, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField*, const String& Text)>;
using TFilterRecordEvent = std::function<void(TDataSet*, bool& Accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet*, const Exception& E, TDataAction& Action)>;

// The platform's error texts.
namespace SDB {
inline constexpr const char16_t* FieldNotFound = u"Field '%s' not found";
inline constexpr const char16_t* DataSetClosed = u"Cannot perform this operation on a closed dataset";
inline constexpr const char16_t* DataSetOpen = u"Cannot perform this operation on an open dataset";
inline constexpr const char16_t* NotEditing = u"Dataset not in edit or insert mode";
inline constexpr const char16_t* DataSetReadOnly = u"Cannot modify a read-only dataset";
inline constexpr const char16_t* DataSetEmpty = u"Cannot perform this operation on an empty dataset";
inline constexpr const char16_t* FieldReadOnly = u"Field '%s' cannot be modified";
inline constexpr const char16_t* RecordNotFound = u"Record not found";
inline constexpr const char16_t* FieldAccessError = u"Cannot access field '%s' as type %s";
inline constexpr const char16_t* InvalidFieldSize = u"Invalid field size";
inline constexpr const char16_t* DuplicateFieldName = u"Duplicate field name '%s'";
inline constexpr const char16_t* FieldNameMissing = u"Field name missing";
inline constexpr const char16_t* IndexNotFound = u"Index '%s' not found";
inline constexpr const char16_t* NoFieldIndexes = u"No index currently active";
inline constexpr const char16_t* CircularDataLink = u"Circular datalinks are not allowed";
inline constexpr const char16_t* FieldRequired = u"Field '%s' must have a value";
inline constexpr const char16_t* NotBrowsing = u"Dataset not in browse mode";
inline constexpr const char16_t* InvalidCalcType = u"Field '%s' cannot be a calculated or lookup field";
inline constexpr const char16_t* FieldTypeMismatch = u"Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char16_t* FieldValueError = u"Invalid value for field '%s'";
}  // namespace SDB

// Raises EDatabaseError with Msg, prefixed "Name: " when Component has a name.
[[noreturn]] void DatabaseError(const String& Msg, const TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(StringView Fmt, std::initializer_list<TVarRec> Args,
                                   const TComponent* Component = nullptr);

// ---- field and index definitions ----

class TFieldDefs;

class TFieldDef : public TObject {
 public:
  TFieldDef(TFieldDefs* Owner, const String& Name, TFieldType DataType, Integer Size, bool Required,
            Integer FieldNo);
  String Name;
  TFieldType DataType;
  Integer Size;
  Integer Precision = 0;
  bool Required;
  bool InternalCalcField = false;
  TFieldAttributes Attributes;
  Integer FieldNo;  // 1-based
};

class TFieldDefs {
 public:
  // Appends a definition numbered Count + 1; an empty or duplicate name is refused.
  TFieldDef* Add(const String& Name, TFieldType DataType, Integer Size = 0, bool Required = false);
  TFieldDef* AddFieldDef();
  void Clear();
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TFieldDef* GetItem(Integer Index) const;
  Integer IndexOf(StringView Name) const;  // case-insensitive, -1 when absent
  TFieldDef* Find(StringView Name) const;  // "Field '%s' not found"
  bool Updated = false;

 private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};


class TIndexDef : public TObject {
 public:
  String Name;
  String Fields;         // ";"-separated
  String DescFields;
  String CaseInsFields;
  TIndexOptions Options;
};

class TIndexDefs {
 public:
  TIndexDef* Add(const String& Name, const String& Fields, TIndexOptions Options);
  void Clear();
  void Delete(Integer Index);
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TIndexDef* GetItem(Integer Index) const;
  Integer IndexOf(StringView Name) const;  // case-insensitive
  TIndexDef* Find(StringView Name) const;  // "Index '%s' not found"
  // The first index whose leading fields are Fields (case-insensitive names); with
  // CaseInsensitive only a case-insensitive index serves. Null when none.
  TIndexDef* GetIndexForFields(StringView Fields, bool CaseInsensitive) const;
  bool Updated = false;

 private:
  std::vector<std::unique_ptr<TIndexDef>> FItems;
};

// Splits a ";"-separated field list into trimmed names (empty entries dropped).
std::vector<String> SplitFieldNames(StringView Names);

// ---- fields ----

// A field of a dataset: a typed view of one value of the active record. The base class
// stores nothing itself; reading and writing go through the dataset (GetData/SetData), and
// every typed accessor of the base raises "Cannot access field '%s' as type %s".
class TField : public TComponent {
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  TDataSet* GetDataSet() const { return FDataSet; }
  // Moves the field to another dataset's field list (null: none). Virtual so that fields
  // can register with their dataset.
  virtual void SetDataSet(TDataSet* ADataSet);

  const String& GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& Value) { FFieldName = Value; }
  Integer GetFieldNo() const { return FFieldNo; }
  void SetFieldNo(Integer Value) { FFieldNo = Value; }
  TFieldType GetDataType() const { return FDataType; }
  TFieldKind GetFieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  bool IsCalculated() const { return FFieldKind == fkCalculated || FFieldKind == fkLookup; }
  Integer GetSize() const { return FSize; }
  void SetSize(Integer Value);
  Integer GetDataSize() const { return DataSizeOf(); }
  Integer GetOffset() const { return FOffset; }  // offset in the calculated-field area
  void SetOffset(Integer Value) { FOffset = Value; }

  bool GetReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetRequired() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  const String& GetDisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const String& Value);
  // The display label, or the field name when there is none.
  String GetDisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  Integer GetDisplayWidth() const { return FDisplayWidth >= 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(Integer Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const TFieldChars& GetValidChars() const { return FValidChars; }
  void SetValidChars(const TFieldChars& Value) { FValidChars = Value; }
  const String& GetOrigin() const { return FOrigin; }
  void SetOrigin(const String& Value) { FOrigin = Value; }
  const String& GetEditMask() const { return FEditMask; }
  void SetEditMask(const String& Value) { FEditMask = Value; }

  // Lookup fields: the value of LookupResultField of the LookupDataSet record whose
  // LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet = nullptr;
  String KeyFields;
  String LookupKeyFields;
  String LookupResultField;
  bool GetLookup() const { return FFieldKind == fkLookup; }

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // Typed access. Null reads as the empty value of the type.
  String GetAsString() { return GetAsStringV(); }
  void SetAsString(const String& Value) { SetAsStringV(Value); }
  AnsiString GetAsAnsiString() { return GetAsAnsiStringV(); }
  void SetAsAnsiString(const AnsiString& Value) { SetAsAnsiStringV(Value); }
  Integer GetAsInteger() { return GetAsIntegerV(); }
  void SetAsInteger(Integer Value) { SetAsIntegerV(Value); }
  Int64 GetAsLargeInt() { return GetAsLargeIntV(); }
  void SetAsLargeInt(Int64 Value) { SetAsLargeIntV(Value); }
  double GetAsFloat() { return GetAsFloatV(); }
  void SetAsFloat(double Value) { SetAsFloatV(Value); }
  bool GetAsBoolean() { return GetAsBooleanV(); }
  void SetAsBoolean(bool Value) { SetAsBooleanV(Value); }
  TDateTime GetAsDateTime() { return GetAsDateTimeV(); }
  void SetAsDateTime(TDateTime Value) { SetAsDateTimeV(Value); }
  Currency GetAsCurrency() { return GetAsCurrencyV(); }
  void SetAsCurrency(Currency Value) { SetAsCurrencyV(Value); }
  Variant GetAsVariant() { return GetAsVariantV(); }
  // Null and Empty clear the field; anything else goes to SetVarValue.
  void SetAsVariant(const Variant& Value);
  String GetText() { return GetTextV(false); }
  String GetDisplayText() { return GetTextV(true); }
  // Through OnSetText when assigned, else SetAsString.
  void SetText(const String& Value);
  bool GetIsNull() { return GetIsNullV(); }
  virtual void Clear();
  // The field's value in the dataset's old-value, current-value and new-value states.
  Variant GetOldValue();
  Variant GetCurValue();

  // Raw access through the dataset. GetData answers whether the field holds a value.
  inline bool GetData(void* Buffer, bool NativeFormat = true);
  void SetData(const void* Buffer, bool NativeFormat = true);
  // Runs OnValidate with Buffer as the field's data (GetData then reads Buffer).
  virtual void Validate(const void* Buffer);
  // Called by the dataset after a change of this field's value.
  virtual void Change();
  // Whether the field can be written now: not read-only, on an open dataset that can be
  // modified (a calculated field only in dsCalcFields; key fields in dsSetKey).
  bool GetCanModify() { return GetCanModifyV(); }
  // The dataset must be able to modify it ("Field '%s' cannot be modified").
  void FocusControl();
  virtual bool IsBlob() const { return false; }
  // Frees buffers the field keeps for the current record (blob fields).
  virtual void FreeBuffers() {}
  // The bytes a value takes in a record buffer.
  virtual Integer DataSizeOf() const { return 0; }
  virtual bool IsValidChar(WideChar Ch) const;

 protected:
  // Type errors of the typed accessors: "Cannot access field '%s' as type %s".
  [[noreturn]] void AccessError(StringView TypeName) const;
  // GetData while OnValidate runs (the value about to be written) or without a dataset.
  bool GetDataSpecial(void* Buffer);
  // True while OnValidate runs: reads then see the value about to be written.
  bool IsValidating() const { return FValidating; }
  // The value as the dataset shows it in a temporary State (dsOldValue, dsCurValue).
  Variant GetValueInState(TDataSetState State);
  // Refuses a size outside what the class accepts (base: any size).
  virtual void CheckTypeSize(Integer Value);
  void SetDataType(TFieldType Value) { FDataType = Value; }
  virtual Integer GetDefaultWidth() const { return 10; }
  // Layout-affecting property change: the dataset sends deLayoutChange, else deDataSetChange.
  void PropertyChanged(bool LayoutAffected);

  virtual String GetAsStringV();
  virtual void SetAsStringV(const String& Value);
  virtual AnsiString GetAsAnsiStringV();
  virtual void SetAsAnsiStringV(const AnsiString& Value);
  virtual Integer GetAsIntegerV();
  virtual void SetAsIntegerV(Integer Value);
  virtual Int64 GetAsLargeIntV();
  virtual void SetAsLargeIntV(Int64 Value);
  virtual double GetAsFloatV();
  virtual void SetAsFloatV(double Value);
  virtual bool GetAsBooleanV();
  virtual void SetAsBooleanV(bool Value);
  virtual TDateTime GetAsDateTimeV();
  virtual void SetAsDateTimeV(TDateTime Value);
  virtual Currency GetAsCurrencyV();
  virtual void SetAsCurrencyV(Currency Value);
  virtual Variant GetAsVariantV();
  virtual void SetVarValue(const Variant& Value);
  virtual String GetTextV(bool DisplayText);
  virtual bool GetIsNullV();
  virtual bool GetCanModifyV();

  TFieldChars FValidChars;

 private:
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  String FFieldName;
  Integer FFieldNo = 0;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  Integer FSize = 0;
  Integer FOffset = 0;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  String FDisplayLabel;
  Integer FDisplayWidth = -1;  // -1: the class's default width
  TAlignment FAlignment = taLeftJustify;
  String FOrigin;
  String FEditMask;
  const void* FValidateBuffer = nullptr;  // set while OnValidate runs
  bool FValidating = false;
};

// ---- datasets ----

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // --- state ---
  TDataSetState GetState() const { return FState; }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool GetModified() const { return FModified; }
  bool IsEmpty() const { return FActive && FRecordCount == 0 && FState != dsInsert; }
  // Refuses a closed dataset ("Cannot perform this operation on a closed dataset").
  virtual void CheckActive();
  void CheckInactive();
  // Posts or cancels pending changes (dsEdit, dsInsert: Post when modified, else Cancel;
  // dsSetKey: Post).
  void CheckBrowseMode();
  // "Cannot modify a read-only dataset" unless CanModify.
  void CheckCanModifyDataSet();
  bool CanModify() { return GetCanModify(); }
  bool GetAutoCalcFields() const { return FAutoCalcFields; }
  // Computes the calculated fields of the active record once (after suspended calculation).
  void RecalculateActive();
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
  bool FResyncEOF = false;  // Delete resynchronises with rmEOF while set

  // --- navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  Integer MoveBy(Integer Distance);
  void Refresh();
  void Resync(TResyncMode Mode);
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }
  virtual Integer GetRecordCount() { return -1; }
  virtual Integer GetRecNo() { return -1; }
  virtual void SetRecNo(Integer) {}

  // --- editing ---
  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // The controls write their pending values (deUpdateRecord); needs an edit state.
  void UpdateRecord();
  void ClearFields();

  // --- bookmarks ---
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& Bookmark);
  virtual bool BookmarkValid(const TBookmark&) { return false; }
  virtual Integer CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }
  bool BookmarkAvailable();

  // --- fields ---
  Integer GetFieldCount() const { return static_cast<Integer>(FFields.size()); }
  TField* GetField(Integer Index) const { return FFields.at(static_cast<size_t>(Index)); }
  const std::vector<TField*>& Fields() const { return FFields; }
  TField* FindField(StringView Name) const;   // case-insensitive, null when absent
  TField* FieldByName(StringView Name) const; // "Field '%s' not found"
  // The fields of a ";"-separated list, in list order ("Field '%s' not found").
  void GetFieldList(std::vector<TField*>& List, StringView FieldNames) const;
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  Integer GetCalcFieldsSize() const { return FCalcFieldsSize; }
  Integer GetBufferCount() const { return FBufferCount; }
  Integer GetActiveRecord() const { return FActiveRecord; }
  Integer GetCurrentRecord() const { return FCurrentRecord; }
  // Number of records in the ring (the platform's record count of the buffers).
  Integer GetBufferRecordCount() const { return FRecordCount; }
  Integer GetBlobFieldCount() const { return FBlobFieldCount; }
  TRecordBuffer ActiveBuffer() const {
    return FBuffers.empty() ? nullptr : FBuffers[static_cast<size_t>(FActiveRecord)];
  }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FBufferCount]; }
  TRecordBuffer GetBuffer(Integer Index) const { return FBuffers.at(static_cast<size_t>(Index)); }

  // Field data: Buffer receives the field's bytes in native format (nothing copied when
  // null). The answer is whether the field holds a value.
  virtual bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat = true);
  // Buffer null writes null.
  virtual void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat = true);
  virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  virtual void CloseBlob(TField*) {}

  // --- controls and data sources ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  virtual void DataEvent(TDataEvent Event, intptr_t Info);
  // Temporary states: no events, Modified kept. RestoreState takes what SetTempState gave.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);

  // --- filters and searches ---
  bool GetFiltered() const { return FFiltered; }
  virtual void SetFiltered(bool Value) { FFiltered = Value; }
  const String& GetFilterText() const { return FFilterText; }
  virtual void SetFilterText(const String& Value) { FFilterText = Value; }
  TFilterOptions GetFilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
  const TFilterRecordEvent& GetOnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& Value) { FOnFilterRecord = Value; }
  virtual bool Locate(StringView KeyFields, const Variant& KeyValues, TLocateOptions Options);
  virtual Variant Lookup(StringView KeyFields, const Variant& KeyValues, StringView ResultFields);

  // --- events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, OnNewRecord, OnCalcFields, BeforeRefresh, AfterRefresh;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

 protected:
  friend class TField;
  friend class TDataSource;
  // --- storage protocol (descendants) ---
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual Integer GetRecordSize() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() {}
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalGotoBookmark(const Byte* Bookmark) = 0;
  virtual void GetBookmarkData(TRecordBuffer Buffer, Byte* Data) = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(const Byte* Buffer, bool Append) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalHandleException(const Exception&) {}
  // Where the calculated-field area starts in a record buffer.
  virtual Integer GetCalcFieldsOffset() { return GetRecordSize(); }
  virtual bool GetCanModify() { return true; }
  virtual void ClearCalcFields(TRecordBuffer Buffer);
  // Computes calculated and lookup fields into Buffer (state dsCalcFields meanwhile).
  virtual void CalculateFields(TRecordBuffer Buffer);
  void GetCalcFields(TRecordBuffer Buffer);
  virtual void RefreshInternalCalcFields(TRecordBuffer) {}
  // Runs Operation, retrying or aborting as ErrorEvent says for database errors.
  void CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent);

  // Event steps; descendants extend them.
  virtual void DoAfterCancel();
  virtual void DoAfterClose();
  virtual void DoAfterDelete();
  virtual void DoAfterEdit();
  virtual void DoAfterInsert();
  virtual void DoAfterOpen();
  virtual void DoAfterPost();
  virtual void DoAfterScroll();
  virtual void DoBeforeCancel();
  virtual void DoBeforeClose();
  virtual void DoBeforeDelete();
  virtual void DoBeforeEdit();
  virtual void DoBeforeInsert();
  virtual void DoBeforeOpen();
  virtual void DoBeforePost();
  virtual void DoBeforeScroll();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

  // Binds the fields to the field definitions: field numbers of data fields, offsets of
  // calculated and lookup fields in the calculated-field area and its size. Descendants call
  // it from InternalOpen before they size their record buffers.
  virtual void BindFields(bool Binding);
  void SetState(TDataSetState Value);
  void SetModified(bool Value) { FModified = Value; }
  // For moves that scroll the ring themselves (a grid's window slide).
  void ClearBofEof() { FBOF = FEOF = false; }
  // Frees the ring's buffers (closing does it; a destructor of a class that allocates them
  // calls it for a dataset that was never closed).
  void FreeBuffers();
  void InitRecord(TRecordBuffer Buffer);
  // The ring size that the attached links ask for (at least 1).
  void UpdateBufferCount();
  void SetBufferCount(Integer Value);
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer Index);
  void MoveBuffer(Integer CurIndex, Integer NewIndex);
  void CalcLookupValue(TField* Field);

  Integer FBookmarkSize = 0;
  Integer FCalcFieldsSize = 0;
  Integer FBlobFieldCount = 0;
  bool FInternalCalcFields = false;
  TRecordBuffer FCalcBuffer = nullptr;

 private:
  friend class TDataLink;
  void AddField(TField* Field);
  void RemoveField(TField* Field);
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  void OpenCursor();
  void CloseCursor();
  void BeginInsertAppend();
  void EndInsertAppend();
  TGetResult FetchRecord(TRecordBuffer Buffer, TGetMode Mode, bool DoCheck);
  void NotifySources(TDataEvent Event, intptr_t Info);

  TDataSetState FState = dsInactive;
  bool FActive = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FAutoCalcFields = true;
  std::vector<TField*> FFields;          // not owned: fields belong to their owner
  std::vector<TDataSource*> FDataSources;
  TFieldDefs FFieldDefs;
  std::vector<TRecordBuffer> FBuffers;   // FBufferCount + 1 once open
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  bool FFiltered = false;
  String FFilterText;
  TFilterOptions FFilterOptions;
  TFilterRecordEvent FOnFilterRecord;
};

// The common read needs no call of its own: fields read millions of values per request.
inline bool TField::GetData(void* Buffer, bool NativeFormat) {
  if (FValidating || !FDataSet) return GetDataSpecial(Buffer);
  return FDataSet->GetFieldData(this, Buffer, NativeFormat);
}

// ---- data sources and links ----

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* AOwner = nullptr);
  ~TDataSource() override;
  TDataSet* GetDataSet() const { return FDataSet; }
  virtual void SetDataSet(TDataSet* ADataSet);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetAutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  TDataSetState GetState() const { return FState; }
  // Puts the dataset in edit state when AutoEdit is on and it is browsing.
  void Edit();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TFieldNotifyEvent OnDataChange;  // the changed field, or null for a record or dataset change
  std::function<void(TDataSource*)> OnStateChange;
  std::function<void(TDataSource*)> OnUpdateData;

  const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

 protected:
  virtual void DataEvent(TDataEvent Event, intptr_t Info);

 private:
  friend class TDataSet;
  friend class TDataLink;
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  void NotifyLinks(TDataEvent Event, intptr_t Info);
  void NotifyState();

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
};

// What a control or a detail dataset learns of its data source. Active follows the
// dataset's open state; the virtual steps are told of each event.
class TDataLink : public TObject {
 public:
  TDataLink();
  ~TDataLink() override;
  TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* ADataSource);
  TDataSet* GetDataSet() const;
  bool GetActive() const { return FActive; }
  bool GetEditing() const { return FEditing; }
  Integer GetBufferCount() const { return FBufferCount; }
  void SetBufferCount(Integer Value);
  // The link's active record in its window of BufferCount records.
  Integer GetActiveRecord() const;
  bool Edit();  // puts the dataset in edit state; answers whether it is editing
  void UpdateRecord();
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField*) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, intptr_t Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);

  TDataSource* FDataSource = nullptr;
  Integer FBufferCount = 1;
  Integer FFirstRecord = 0;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

// The link of a detail dataset to its master: the master fields named by FieldNames, and
// OnMasterChange when their record changes (OnMasterDisable when the master closes).
class TMasterDataLink : public TDataLink {
 public:
  explicit TMasterDataLink(TDataSet* ADataSet);
  TDataSet* GetDetailDataSet() const { return FDataSet; }
  const String& GetFieldNames() const { return FFieldNames; }
  void SetFieldNames(const String& Value);
  const std::vector<TField*>& GetFields() const { return FFields; }
  std::function<void(TMasterDataLink*)> OnMasterChange;
  std::function<void(TMasterDataLink*)> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;

 private:
  TDataSet* FDataSet;
  String FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace ledgora
