// TnBaseDataSet: buffers, field data per state, old and current values, Post and the
// required check.
#include "nBaseDataSet.h"

#include <cstdlib>
#include <cstring>

#include "LVDataset.h"
#include "Stream.h"
#include "uDomains.h"
#include "uException.h"
#include "nField.h"
#include "nFieldDefs.h"
#include "nFloatFields.h"
#include "nStringFields.h"

namespace ledgora {

TnBaseDataSet::TnBaseDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TnBaseDataSet::~TnBaseDataSet() {
  // Descendants close in their own destructors; a dataset left open still frees the
  // buffers this class allocated.
  Destroying();
  FreeBuffers();
  FreeRecordBuffer(FCurValueBuffer);
  FreeRecordBuffer(FOldValueBuffer);
}

void TnBaseDataSet::CheckActive() {
  if (!GetActive() && FAutoOpen && !IsDestroying()) Open();
  TDataSet::CheckActive();
}

// ---- buffers ----

TRecordBuffer TnBaseDataSet::AllocRecordBuffer() {
  return static_cast<TRecordBuffer>(std::calloc(static_cast<size_t>(FRecBufSize > 0 ? FRecBufSize : 1), 1));
}

void TnBaseDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  if (HasBufferStreams() && FRecBlobOfs > 0) {
    auto** slots = reinterpret_cast<TMemoryStream**>(Buffer + FRecBlobOfs);
    for (Integer i = 0; i < GetBlobFieldCount() && i < 4; ++i) {
      delete slots[i];
      slots[i] = nullptr;
    }
  }
  std::free(Buffer);
  Buffer = nullptr;
}

void TnBaseDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  if (GetCalcFieldsSize() > 0)
    std::memset(Buffer + FRecordSize + FRecCalcOfs, 0, static_cast<size_t>(GetCalcFieldsSize()));
}

void TnBaseDataSet::RefreshInternalCalcFields(TRecordBuffer) {
  for (TField* f : Fields())
    if (f->GetFieldKind() == fkInternalCalc) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(f));
}

TMemoryStream* TnBaseDataSet::GetBufferStream(TRecordBuffer Buffer, Integer Index) {
  Assert(FRecBlobOfs >= 1, u"Record buffers carry no blob streams");
  Assert(Index >= 0 && Index < GetBlobFieldCount(), u"Blob stream index out of range");
  return reinterpret_cast<TMemoryStream**>(Buffer + FRecBlobOfs)[Index];
}

// ---- open and close ----

void TnBaseDataSet::InternalOpen() {
  FAutoCalcFields.clear();
  for (TField* f : Fields()) {
    auto* nf = dynamic_cast<TnField*>(f);
    if (nf && f->GetFieldKind() == fkCalculated && nf->GetAutoCalc()) FAutoCalcFields.push_back(nf);
  }
}

void TnBaseDataSet::InternalClose() {
  FAutoCalcFields.clear();
  FreeRecordBuffer(FCurValueBuffer);
  FreeRecordBuffer(FOldValueBuffer);
}

// ---- state questions ----

bool TnBaseDataSet::GetCanModify() {
  bool can = FCanModify && (FIgnoreReadOnly || !FReadOnly);
  if (can && OnCanModify) OnCanModify(this, can);
  return can;
}

bool TnBaseDataSet::CheckCanInsert() {
  bool can = GetActive() && GetCanModify();
  if (can && OnCanInsert) OnCanInsert(this, can);
  return can;
}

bool TnBaseDataSet::CheckCanDelete() {
  bool can = GetActive() && GetActiveRecord() < GetBufferRecordCount() && GetCanModify();
  if (can && OnCanDelete) OnCanDelete(this, can);
  return can;
}

void TnBaseDataSet::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  if (GetActive()) CheckBrowseMode();
  FReadOnly = Value;
  ReadOnlyChanged();
}

void TnBaseDataSet::ReadOnlyChanged() {
  if (!GetActive()) return;
  // Controls re-read their read-only state on the way through dsInactive.
  SetState(dsInactive);
  SetState(dsBrowse);
  if (GetActiveRecord() < GetBufferRecordCount()) DoAfterScroll();
}

TBookmarkFlag TnBaseDataSet::BookmarkFlag() {
  CheckActive();
  return GetBookmarkFlag(ActiveBuffer());
}


// ---- events ----

void TnBaseDataSet::DoAfterEdit() {
  TDataSet::DoAfterEdit();
  SaveOldValues();
}

void TnBaseDataSet::DoAfterInsert() {
  TDataSet::DoAfterInsert();
  SaveOldValues();
}

void TnBaseDataSet::DoAfterPost() {
  FPosting = false;
  TDataSet::DoAfterPost();
}

void TnBaseDataSet::DoBeforeDelete() {
  if (!CheckCanDelete()) throw Exception(u"Delete not allowed");
  TDataSet::DoBeforeDelete();
}

void TnBaseDataSet::DoBeforeInsert() {
  if (!CheckCanInsert()) throw Exception(u"Insert not allowed");
  TDataSet::DoBeforeInsert();
}

void TnBaseDataSet::DoOnCalcFields() {
  FInCalcFields = true;
  try {
    TDataSet::DoOnCalcFields();
    for (TnField* f : FAutoCalcFields) f->UpdateFromDataField();
  } catch (...) {
    FInCalcFields = false;
    throw;
  }
  FInCalcFields = false;
}

void TnBaseDataSet::DoOnNewRecord() {
  DisableControls();
  bool saved = false;
  SuspendAutoCalcFields(this, saved);
  try {
    TDataSet::DoOnNewRecord();
  } catch (...) {
    SetAutoCalcFields(saved);
    EnableControls();
    throw;
  }
  RestoreAutoCalcFields(this, saved);
  EnableControls();
}

void TnBaseDataSet::UserChange() {
  if (OnUserChange) OnUserChange(this);
}

void TnBaseDataSet::RefreshLookupFields(TField* Changed) {
  for (TField* f : Fields()) {
    if (f->GetFieldKind() != fkLookup || f->KeyFields != Changed->GetFieldName()) continue;
    if (!f->LookupDataSet || !f->LookupDataSet->GetActive()) continue;
    f->SetAsVariant(f->LookupDataSet->Lookup(f->LookupKeyFields, Changed->GetAsVariant(), f->LookupResultField));
  }
}

void TnBaseDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(Info);
    const TDataSetState s = GetState();
    if (s != dsSetKey && s != dsInternalCalc && !GetAutoCalcFields() && field->GetFieldKind() == fkData)
      RefreshLookupFields(field);
    if (s == dsEdit || s == dsInsert) UserChange();
  }
  TDataSet::DataEvent(Event, Info);
}

// ---- old and current values ----

void TnBaseDataSet::AsCurrent(TRecordBuffer Buffer) {
  if (!Buffer) {
    RestoreState(FCurValueState);
    return;
  }
  if (!FCurValueBuffer) FCurValueBuffer = AllocRecordBuffer();
  std::memcpy(FCurValueBuffer, Buffer, FRecordSize);
  CalculateFields(FCurValueBuffer);
  FCurValueState = SetTempState(dsCurValue);
}

void TnBaseDataSet::SaveOldValues() {
  TRecordBuffer active = ActiveBuffer();
  if (!active) return;
  if (!FOldValueBuffer) FOldValueBuffer = AllocRecordBuffer();
  std::memcpy(FOldValueBuffer, active, FRecordSize);
  CalculateFields(FOldValueBuffer);
}

// ---- field data ----

bool TnBaseDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) {
  Buffer = nullptr;
  switch (GetState()) {
    case dsBrowse:
    case dsNewValue:
      if (GetActiveRecord() < GetBufferRecordCount()) Buffer = ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
      Buffer = ActiveBuffer();
      break;
    case dsCalcFields:
      Buffer = FLookupBuffer ? FLookupBuffer : CalcBuffer();
      break;
    case dsOldValue:
      Buffer = FOldValueBuffer;
      break;
    case dsCurValue:
      Buffer = FCurValueBuffer;
      break;
    default:
      break;
  }
  return Buffer != nullptr;
}

void TnBaseDataSet::UseRowImageLayout(const TnFieldDefs& Defs) {
  FRowSlots.clear();
  for (Integer i = 0; i < Defs.Count(); ++i) {
    const TnFieldDef* d = Defs.GetItem(i);
    FRowSlots.push_back({d->GetOffset(), d->GetDataSize()});
  }
}

bool TnBaseDataSet::GetFieldData(TField* Field, void* Buffer, bool) {
  const Integer fieldNo = Field->GetFieldNo();
  if (fieldNo >= 1) {
    const int direct = ReadRowSlot(fieldNo, Buffer);
    if (direct >= 0) return direct != 0;
    if (static_cast<size_t>(fieldNo) > FRowSlots.size()) return GetStoredFieldData(Field, Buffer);
    TRecordBuffer rec;
    if (!GetActiveRecBuf(rec)) return false;
    const Slot& s = FRowSlots[static_cast<size_t>(fieldNo - 1)];
    const Byte* slot = rec + s.Offset;
    if (slot[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, slot + 1, static_cast<size_t>(s.Size));
    return true;
  }
  const TDataSetState s = GetState();
  if (s != dsBrowse && s != dsEdit && s != dsInsert && s != dsCalcFields && s != dsFilter) return false;
  TRecordBuffer rec;
  if (!GetActiveRecBuf(rec)) return false;
  if (s == dsCalcFields) {
    auto* nf = dynamic_cast<TnField*>(Field);
    if (nf && nf->GetAutoCalc())
      DatabaseErrorFmt(u"Cannot access autocalc '%s' in OnCalcFields", {Field->GetFieldName()});
  }
  const Byte* slot = rec + FRecordSize + FRecCalcOfs + Field->GetOffset();
  const bool hasValue = slot[0] != 0;
  if (hasValue && Buffer) std::memcpy(Buffer, slot + 1, static_cast<size_t>(Field->DataSizeOf()));
  return hasValue;
}

void TnBaseDataSet::SetFieldData(TField* Field, const void* Buffer, bool) {
  const TDataSetState s = GetState();
  const bool writable = s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields || s == dsFilter ||
                        s == dsNewValue || s == dsInternalCalc;
  if (!writable) {
    auto* nf = dynamic_cast<TnField*>(Field);
    if (!(nf && nf->GetTransient())) DatabaseError(SDB::NotEditing, this);
  }
  if (Field->GetFieldNo() >= 1) {
    if (s == dsCalcFields) DatabaseError(SDB::NotEditing, this);
    if (FReadOnly && !FIgnoreReadOnly && s != dsSetKey && s != dsFilter)
      DatabaseErrorFmt(SDB::FieldReadOnly, {Field->GetDisplayName()});
    if (!FIgnoreReadOnly) Field->Validate(Buffer);
    if (Field->GetFieldKind() != fkInternalCalc) SetStoredFieldData(Field, Buffer);
  } else {
    TRecordBuffer rec;
    if (!GetActiveRecBuf(rec)) return;
    Byte* slot = rec + FRecordSize + FRecCalcOfs + Field->GetOffset();
    slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(slot + 1, Buffer, static_cast<size_t>(Field->DataSizeOf()));
  }
  if (s != dsCalcFields && s != dsFilter && s != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

// ---- post ----

void TnBaseDataSet::Post() {
  if (FPosting) throw EAssertionFailed(u"Post recursion detected");
  FPosting = true;
  try {
    UpdateRecord();
    if (GetState() == dsEdit || GetState() == dsInsert) CheckRequiredFields();
    TDataSet::Post();
  } catch (...) {
    FPosting = false;
    throw;
  }
  FPosting = false;
}

void TnBaseDataSet::CheckRequiredFields() {
  for (TField* f : Fields()) {
    if (f->GetRequired() && !f->GetReadOnly() && f->GetFieldKind() == fkData && f->GetIsNull())
      throw FieldException(u"Field '%s' must have a value", {f->GetDisplayName()}, f);
  }
}

// ---- definitions from fields ----

TFieldAttributes TnBaseDataSet::GetFieldAttributes(TField* Field) {
  TFieldAttributes a;
  if (Field->GetRequired()) a.Include(faRequired);
  if (auto* nf = dynamic_cast<TnField*>(Field); nf && nf->GetUnViewable()) a.Include(faHiddenCol);
  if (dynamic_cast<TnReferenceField*>(Field)) a.Include(faFixed);
  else if ((Field->GetDataType() == ftString || Field->GetDataType() == ftWideString) &&
           Field->GetAlignment() == taRightJustify)
    a.Include(faFixed);
  if (dynamic_cast<TnUpperField*>(Field)) a.Include(faLink);
  return a;
}

Integer TnBaseDataSet::GetFieldDecimals(TField* Field) {
  auto* ff = dynamic_cast<TnFloatField*>(Field);
  if (!ff) return 8;
  if (auto* cf = TnCurrencyField::GetCurrencyField(Field)) {
    if (!cf->GetCurrencyCode().empty()) return cf->GetDecimals();
    return GetDomainDecimals(dmUnknown);
  }
  return ff->GetDecimals();
}

void TnBaseDataSet::FieldDefsFromFields() {
  FieldDefs().Clear();
  for (TField* f : Fields()) {
    if (f->GetFieldKind() != fkData && f->GetFieldKind() != fkInternalCalc) continue;
    TFieldDef* d = FieldDefs().Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), f->GetRequired());
    d->Attributes = GetFieldAttributes(f);
    d->InternalCalcField = f->GetFieldKind() == fkInternalCalc;
  }
}

}  // namespace ledgora
