// TnBaseDataSet: the framework's first dataset class. It fixes the record-buffer layout,
// reads and writes field data for every dataset state, keeps old and current values, checks
// required fields, and answers the can-insert, can-delete and can-modify questions.
//
// Record buffer (FRecBufSize bytes, zero-filled when allocated):
//   offset                          length               content
//   0                               FRecordSize          the stored record (descendant's format)
//   FRecInfoOfs (= FRecordSize)     FRecCalcOfs          record information; byte 0 the bookmark flag
//   FRecordSize + FRecCalcOfs       CalcFieldsSize       calculated/lookup slots: null flag, value
//   FBookmarkOfs                    FBookmarkSize        the bookmark
//   FRecBlobOfs (when not 0)        4 pointers           blob memory streams, one per blob field
//
// Buffer per state (GetActiveRecBuf): dsBrowse and dsNewValue the active buffer while on a
// record; dsEdit, dsInsert the active buffer; dsCalcFields the calculation buffer; dsOldValue
// the old-value snapshot; dsCurValue the current-value copy; otherwise none.
//
// Descendants implement the platform's storage protocol, GetStoredFieldData and
// SetStoredFieldData, and set the geometry (FRecordSize, FRecInfoOfs, FRecCalcOfs,
// FBookmarkOfs, FBookmarkSize, FRecBufSize) in their InternalOpen before calling the base's.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "DB.h"
#include "nDatasetServices.h"

namespace ledgora {

class TnField;
class TMemoryStream;
class TnFieldDefs;

using TCanChangeEvent = std::function<void(TDataSet*, bool& CanChange)>;

// How a key search runs (see LocateRecord).
enum TnLocateOption {
  nloCaseInsensitive,  // text keys compare without regard to case
  nloPartialKey,       // the last key field, when text, matches as a prefix of its value's length
  nloNearestKey,       // no exact match: the next record in key order
  nloNearestPriorKey,  // no exact match: the prior record in key order
  nloCheckCurrent,     // the current record is tried first
  nloCheckExists,      // only existence matters; the record need not be read
  nloFilter,           // a sequential scan is expected
  nloNoCache           // a caching memory table answers from its cached rows only
};
using TnLocateOptions = Set<TnLocateOption, 8>;
using TFieldArray = std::vector<TField*>;
// Key values, one per key field in order.
using TKeyValues = std::vector<Variant>;

// The platform's options in the framework's terms.
TnLocateOptions LocateOptionsToN(TLocateOptions Options);

// The display kinds of money (forms, reports, general-ledger reports, documents, scripts).
enum TDisplayType { dtForm, dtReport, dtGLReport, dtDocument, dtVexbasic };

class TnBaseDataSet : public TDataSet {
 public:
  explicit TnBaseDataSet(TComponent* AOwner);
  ~TnBaseDataSet() override;

  void CheckActive() override;
  void Post() override;
  void DataEvent(TDataEvent Event, intptr_t Info) override;

  bool GetReadOnly() const { return FReadOnly; }
  // Posts or cancels pending changes first on an open dataset; then ReadOnlyChanged.
  void SetReadOnly(bool Value);
  bool GetIgnoreReadOnly() const { return FIgnoreReadOnly; }
  void SetIgnoreReadOnly(bool Value) { FIgnoreReadOnly = Value; }
  bool GetAutoOpen() const { return FAutoOpen; }
  virtual void SetAutoOpen(bool Value) { FAutoOpen = Value; }
  bool GetPosting() const { return FPosting; }
  bool GetInCalcFields() const { return FInCalcFields; }

  // With a buffer: shows a copy of its stored record (calculated fields computed on the
  // copy) in dsCurValue. With null: returns to the state that was active before.
  void AsCurrent(TRecordBuffer Buffer);
  // Snapshot of the active record for dsOldValue.
  void SaveOldValues();
  TBookmarkFlag BookmarkFlag();
  TMemoryStream* GetBufferStream(TRecordBuffer Buffer, Integer Index);

  bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat = true) override;
  // The read of a stored field that browse, edit and insert do on a row image layout, without
  // a call: -1 when it does not apply (no layout, another state, not a stored field: ask
  // GetFieldData), 0 for null or no record, 1 when the value bytes were copied into Buffer.
  int ReadRowSlot(Integer FieldNo, void* Buffer) const {
    if (FieldNo < 1 || static_cast<size_t>(FieldNo) > FRowSlots.size()) return -1;
    const TDataSetState state = GetState();
    if (state == dsBrowse) {
      if (GetActiveRecord() >= GetBufferRecordCount()) return 0;
    } else if (state != dsEdit && state != dsInsert) {
      return -1;
    }
    const Slot& s = FRowSlots[static_cast<size_t>(FieldNo - 1)];
    const Byte* slot = ActiveBuffer() + s.Offset;
    if (slot[0] == 0) return 0;
    if (Buffer) {
      // Fixed sizes copy without a library call.
      switch (s.Size) {
        case 8: std::memcpy(Buffer, slot + 1, 8); break;
        case 4: std::memcpy(Buffer, slot + 1, 4); break;
        case 2: std::memcpy(Buffer, slot + 1, 2); break;
        default: std::memcpy(Buffer, slot + 1, static_cast<size_t>(s.Size)); break;
      }
    }
    return 1;
  }
  void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat = true) override;

  // The buffer the fields read and write in the current state. Descendants add buffers for
  // their own states (dsSetKey, dsFilter) and leave browse, edit and insert to the base.
  virtual bool GetActiveRecBuf(TRecordBuffer& Buffer);
  virtual void CheckRequiredFields();
  virtual bool CheckCanInsert();
  virtual bool CheckCanDelete();
  // The storage's key search. It deals with pending changes its own way, shows the key
  // values to the key fields in the temporary buffer under dsFilter, searches, and restores
  // the state. With Move the found record becomes the cursor position; without, the cursor
  // stays and the found record is left in the temporary buffer. The base finds nothing.
  virtual bool LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                            bool Move);
  virtual void LookupDefault(Variant& Result) { Result = Variant::Null(); }

  // ---- key search family ----
  // Moves to the record with the key: before-scroll always, after-scroll when found; the
  // buffer ring is rebuilt around the record in dsBrowse.
  bool LocateEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options);
  bool LocateEx(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options);
  // The platform's search: LocateEx with the mapped options and nloCheckCurrent.
  bool Locate(StringView KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  bool Locate(StringView KeyFields, const TKeyValues& KeyValues, TLocateOptions Options);
  // Moves to the bookmark, or to its neighbour when its record has gone; nothing for an
  // empty bookmark.
  void BookmarkNearest(const TBookmark& Bookmark);
  // Values of the record with the key, read without moving; LookupDefault when none. The
  // platform form answers one result field (several: "Lookup returns one field").
  Variant Lookup(StringView KeyFields, const Variant& KeyValues, StringView ResultFields) override;
  Variant LookupEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TField* ResultField);
  // Several result fields: their values in order, or LookupDefault alone when not found.
  TKeyValues LookupEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues, const TFieldArray& ResultFields);
  // Whether the key exists; no events, the cursor stays.
  bool Exists(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options = {});
  bool Exists(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options = {});
  // Found: false, on the record. Not found: appends and posts a record with the key, true.
  bool Probe(StringView KeyFields, const TKeyValues& KeyValues);
  bool Probe(const TFieldArray& KeyFields, const TKeyValues& KeyValues);
  // Found: false, the record in dsEdit. Not found: true, a new record with the key in
  // dsInsert, unposted.
  bool Ensure(StringView KeyFields, const TKeyValues& KeyValues);
  bool Ensure(const TFieldArray& KeyFields, const TKeyValues& KeyValues);
  // Inserts and posts a record with each value in the field named at its position; the
  // insert is cancelled when anything fails. AddRecordOpt skips names that are no field.
  void AddRecord(const std::vector<String>& Names, const TKeyValues& Values);
  void AddRecordOpt(const std::vector<String>& Names, const TKeyValues& Values);
  // The fields of a ";"-separated list, names trimmed ("Field '%s' not found").
  void GetFieldArray(TFieldArray& Fields, StringView FieldNames) const;
  static String FieldArrayToNames(const TFieldArray& Fields);
  // "Field '%s' does not belong to '%s'" for a field of another dataset.
  void CheckFields(const TFieldArray& Fields) const;

  // Attribute bits and decimals of a definition made from a field.
  TFieldAttributes GetFieldAttributes(TField* Field);
  Integer GetFieldDecimals(TField* Field);
  // The platform field definitions from the data and internal-calculated fields.
  void FieldDefsFromFields();

  // What the business dataset layer refines; the defaults are those of a plain framework
  // dataset.
  virtual bool GetDisableDomains() const { return false; }
  virtual bool GetForceDomains() const { return true; }
  virtual bool GetIsDomainNamesPersisted() const { return false; }
  virtual bool GetBypassStored() const { return false; }
  // Whether a form stores its fields' Origin; database tables fill it in themselves.
  virtual bool IsFieldOriginStored() const { return true; }
  virtual bool GetReadonlyAffectsLayout() const { return false; }
  virtual TDisplayType GetAmountFormatting() const { return dtForm; }
  // The table file's definitions, for the "Custom" domains; null for other datasets.
  virtual ITableFieldSource* GetTableFieldSource() { return nullptr; }

  TCanChangeEvent OnCanDelete, OnCanInsert, OnCanModify;
  TDataSetNotifyEvent OnUserChange;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  Integer GetRecordSize() override { return FRecordSize; }
  Integer GetCalcFieldsOffset() override { return FRecordSize + FRecCalcOfs; }
  bool GetCanModify() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void RefreshInternalCalcFields(TRecordBuffer Buffer) override;
  void InternalOpen() override;
  void InternalClose() override;
  void DoAfterEdit() override;
  void DoAfterInsert() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoBeforeInsert() override;
  void DoOnCalcFields() override;
  void DoOnNewRecord() override;

  // Descendants whose stored record is a row image laid out by Defs (memory tables, query
  // rows) declare it here: stored fields are then read from the slots directly instead of
  // through GetStoredFieldData, and in browse, edit and insert the framework's fields read
  // the active buffer's slots without calling GetFieldData at all (ReadRowSlot). Only an
  // optimisation; the bytes read are the same.
  void UseRowImageLayout(const TnFieldDefs& Defs);

  virtual bool HasBufferStreams() { return false; }
  virtual void ReadOnlyChanged();
  // Moves the storage cursor to the bookmark or, when its record has gone, next to where it
  // stood. The base goes to the bookmark exactly.
  virtual void InternalGotoBookmarkNearest(const Byte* Bookmark);
  // Reads the stored field (FieldNo >= 1) of the GetActiveRecBuf buffer into Buffer
  // (nothing copied when Buffer is null); true when not null.
  virtual bool GetStoredFieldData(TField* Field, void* Buffer) = 0;
  // Writes Buffer (null: null) into the stored field of the active buffer.
  virtual void SetStoredFieldData(TField* Field, const void* Buffer) = 0;

  Word FRecordSize = 0;
  Integer FRecInfoOfs = 0;
  Integer FRecCalcOfs = 0;
  Integer FRecBlobOfs = 0;
  Integer FBookmarkOfs = 0;
  Integer FRecBufSize = 0;
  bool FCanModify = true;

 private:
  void UserChange();
  void RefreshLookupFields(TField* Changed);
  void AppendWithKey(const TFieldArray& KeyFields, const TKeyValues& KeyValues);
  void AddRecordNamed(const std::vector<String>& Names, const TKeyValues& Values, bool SkipUnknown);

  struct Slot {
    Integer Offset;  // of the null-flag byte in the stored record
    Integer Size;    // value bytes
  };
  std::vector<Slot> FRowSlots;  // by FieldNo - 1; empty: ask GetStoredFieldData
  bool FReadOnly = false;
  bool FIgnoreReadOnly = false;
  bool FInCalcFields = false;
  std::vector<TnField*> FAutoCalcFields;
  bool FAutoOpen = false;
  bool FPosting = false;
  TDataSetState FCurValueState = dsInactive;
  TRecordBuffer FCurValueBuffer = nullptr;
  TRecordBuffer FOldValueBuffer = nullptr;
  TRecordBuffer FLookupBuffer = nullptr;  // read under dsCalcFields while a lookup reads its results
};

}  // namespace ledgora
