// TDataSet: states, the buffer ring, navigation, editing, calculated fields and data
// events. The semantics are summed up at the top of DB.h; fields and definitions are in
// DB_Fields.cpp, data sources and links in DB_DataLinks.cpp.
#include "DB.h"

#include <algorithm>
#include <cstring>

#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  Destroying();
  // Descendants close in their own destructor while their storage still exists; what is
  // left here are the links to fields and sources.
  for (TField* f : FFields) f->FDataSet = nullptr;
  FFields.clear();
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
}

// ---- fields ----

void TDataSet::AddField(TField* Field) {
  FFields.push_back(Field);
  Field->FDataSet = this;
}

void TDataSet::RemoveField(TField* Field) {
  auto it = std::find(FFields.begin(), FFields.end(), Field);
  if (it != FFields.end()) FFields.erase(it);
  Field->FDataSet = nullptr;
}

TField* TDataSet::FindField(StringView Name) const {
  for (TField* f : FFields)
    if (AnsiSameText(f->GetFieldName(), Name)) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(StringView Name) const {
  TField* f = FindField(Name);
  if (!f) DatabaseErrorFmt(SDB::FieldNotFound, {String(Name)}, this);
  return f;
}

void TDataSet::GetFieldList(std::vector<TField*>& List, StringView FieldNames) const {
  for (const String& name : SplitFieldNames(FieldNames)) List.push_back(FieldByName(name));
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FInternalCalcFields = false;
  for (TField* f : FFields) {
    if (!Binding) continue;
    if (f->IsCalculated()) {
      f->FFieldNo = -1;
      f->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += f->DataSizeOf() + 1;
    } else {
      const Integer i = FFieldDefs.IndexOf(f->GetFieldName());
      if (i >= 0) f->FFieldNo = FFieldDefs.GetItem(i)->FieldNo;
      if (f->GetFieldKind() == fkInternalCalc) FInternalCalcFields = true;
    }
    if (f->IsBlob()) ++FBlobFieldCount;
  }
}

// ---- open and close ----

void TDataSet::CheckActive() {
  if (!FActive) DatabaseError(SDB::DataSetClosed, this);
}

void TDataSet::CheckInactive() {
  if (FActive) DatabaseError(SDB::DataSetOpen, this);
}

void TDataSet::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value) {
    DoBeforeOpen();
    FState = dsOpening;
    try {
      OpenCursor();
    } catch (...) {
      FState = dsInactive;
      CloseCursor();
      throw;
    }
    FActive = true;
    FState = dsInactive;
    SetState(dsBrowse);
    DoAfterOpen();
    DoAfterScroll();
  } else {
    if (!IsDestroying()) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    FActive = false;
    if (!IsDestroying()) DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // The descendant's InternalOpen binds the fields (BindFields) before it sizes its buffers.
  InternalOpen();
  UpdateBufferCount();
  FBOF = true;
  FEOF = false;
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  FBOF = true;
  FEOF = FRecordCount == 0;
}

void TDataSet::CloseCursor() {
  FreeBuffers();
  if (IsCursorOpen() || FState == dsOpening) InternalClose();
  BindFields(false);
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& b : FBuffers) FreeRecordBuffer(b);
  FBuffers.clear();
  FBufferCount = 0;
}

// ---- the ring ----

void TDataSet::UpdateBufferCount() {
  Integer wanted = 1;
  for (TDataSource* s : FDataSources)
    for (TDataLink* l : s->FDataLinks) wanted = std::max(wanted, l->GetBufferCount());
  SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(Integer Value) {
  if (Value == FBufferCount && !FBuffers.empty()) return;
  // Shrinking keeps the active record in the ring; growing fills the new buffers from the
  // storage below the last record.
  const Integer oldCount = FBufferCount;
  if (Value < oldCount && FRecordCount > Value) {
    const Integer drop = std::max(0, FActiveRecord - (Value - 1));
    for (Integer i = 0; i < drop; ++i) MoveBuffer(0, FRecordCount - 1);
    FActiveRecord -= drop;
    FRecordCount = Value;
    FCurrentRecord = -1;
  }
  std::vector<TRecordBuffer> buffers(static_cast<size_t>(Value) + 1, nullptr);
  for (Integer i = 0; i <= Value; ++i) {
    if (i < std::min(Value, oldCount)) buffers[static_cast<size_t>(i)] = FBuffers[static_cast<size_t>(i)];
    else buffers[static_cast<size_t>(i)] = AllocRecordBuffer();
  }
  for (Integer i = std::min(Value, oldCount); i < static_cast<Integer>(FBuffers.size()); ++i)
    FreeRecordBuffer(FBuffers[static_cast<size_t>(i)]);
  FBuffers = std::move(buffers);
  FBufferCount = Value;
  if (FActive && Value > oldCount && FRecordCount > 0) GetNextRecords();
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::MoveBuffer(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // The ring is a handful of pointers and a forward walk moves one slot per record: shift
  // them in place rather than through the general rotation.
  TRecordBuffer* b = FBuffers.data();
  TRecordBuffer moved = b[CurIndex];
  if (CurIndex < NewIndex)
    for (Integer i = CurIndex; i < NewIndex; ++i) b[i] = b[i + 1];
  else
    for (Integer i = CurIndex; i > NewIndex; --i) b[i] = b[i - 1];
  b[NewIndex] = moved;
}

void TDataSet::SetCurrentRecord(Integer Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer b = FBuffers[static_cast<size_t>(Index)];
  switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(b);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

TGetResult TDataSet::FetchRecord(TRecordBuffer Buffer, TGetMode Mode, bool DoCheck) {
  const TGetResult r = GetRecord(Buffer, Mode, DoCheck);
  if (r == grOK) GetCalcFields(Buffer);
  return r;
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // The record being inserted is not yet in the storage: the cursor stands on the record
    // it was inserted before, which is the next one to show.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  if (FetchRecord(FBuffers[static_cast<size_t>(FRecordCount)], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (FetchRecord(FBuffers[static_cast<size_t>(FRecordCount)], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

Integer TDataSet::GetNextRecords() {
  Integer n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

Integer TDataSet::GetPriorRecords() {
  Integer n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode Mode) {
  TRecordBuffer spare = FBuffers[static_cast<size_t>(FRecordCount)];
  bool landedPrior = false;
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (FetchRecord(spare, gmCurrent, true) != grOK) DatabaseError(SDB::RecordNotFound, this);
  } else if (FetchRecord(spare, gmCurrent, false) != grOK && FetchRecord(spare, gmNext, false) != grOK) {
    if (FetchRecord(spare, gmPrior, false) != grOK) {
      ClearBuffers();
      DataEvent(deDataSetChange, 0);
      return;
    }
    landedPrior = true;
  }
  Integer count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Only a prior record was left: with rmEOF the dataset stays on it at the end.
  if (landedPrior && Mode.Contains(rmEOF)) FEOF = true;
  DataEvent(deDataSetChange, 0);
}

// ---- navigation ----

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

Integer TDataSet::MoveBy(Integer Distance) {
  CheckBrowseMode();
  Integer result = 0;
  DoBeforeScroll();
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    Integer scrolled = 0;  // how far the ring's contents moved
    try {
      if (Distance > 0) {
        const Integer inRing = std::min(Distance, FRecordCount - FActiveRecord - 1);
        if (inRing > 0) {
          FActiveRecord += inRing;
          result += inRing;
          Distance -= inRing;
        }
        while (Distance > 0) {
          const bool full = FRecordCount == FBufferCount;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          if (full) ++scrolled;
          FActiveRecord = FRecordCount - 1;
          ++result;
          --Distance;
        }
      } else {
        const Integer inRing = std::min(-Distance, FActiveRecord);
        if (inRing > 0) {
          FActiveRecord -= inRing;
          result -= inRing;
          Distance += inRing;
        }
        while (Distance < 0) {
          const bool full = FRecordCount == FBufferCount;
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          if (full) --scrolled;
          FActiveRecord = 0;
          --result;
          ++Distance;
        }
      }
    } catch (...) {
      DataEvent(deDataSetChange, 0);
      throw;
    }
    if (result != 0 || scrolled != 0) DataEvent(deDataSetScroll, scrolled);
    DoAfterScroll();
  }
  return result;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(this);
  UpdateCursorPos();
  InternalRefresh();
  Resync(TResyncMode{});
  if (AfterRefresh) AfterRefresh(this);
}

// ---- editing ----

void TDataSet::CheckCanModifyDataSet() {
  if (!GetCanModify()) DatabaseError(SDB::DataSetReadOnly, this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SDB::NotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModifyDataSet();
  DoBeforeEdit();
  CheckOperation([this] { UpdateCursorPos(); InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModifyDataSet();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    for (TField* f : FFields) f->FreeBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark current;
  if (FRecordCount > 0) {
    UpdateCursorPos();
    current.resize(static_cast<size_t>(FBookmarkSize));
    if (FBookmarkSize > 0) GetBookmarkData(ActiveBuffer(), current.data());
  }
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer b = ActiveBuffer();
  InitRecord(b);
  if (FRecordCount == 0) SetBookmarkFlag(b, bfBOF);
  else if (FBookmarkSize > 0) SetBookmarkData(b, current.data());
  if (FRecordCount < FBufferCount) ++FRecordCount;
  FBOF = false;
  FEOF = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer b = FBuffers[0];
  InitRecord(b);
  SetBookmarkFlag(b, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  FEOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckOperation([this] { InternalPost(); }, OnPostError);
  for (TField* f : FFields) f->FreeBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode{});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  const bool scrollEvents = FState == dsInsert;
  if (scrollEvents) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  for (TField* f : FFields) f->FreeBuffers();
  SetState(dsBrowse);
  Resync(TResyncMode{});
  DoAfterCancel();
  if (scrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(SDB::DataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation([this] { UpdateCursorPos(); InternalDelete(); }, OnDeleteError);
  for (TField* f : FFields) f->FreeBuffers();
  SetState(dsBrowse);
  Resync(FResyncEOF ? TResyncMode{rmEOF} : TResyncMode{});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::ClearFields() {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(SDB::NotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  for (TField* f : FFields)
    if (f->GetFieldKind() == fkData) f->Clear();
}

void TDataSet::CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      Operation();
      return;
    } catch (const EDatabaseError& e) {
      TDataAction action = daFail;
      if (ErrorEvent) ErrorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

// ---- bookmarks ----

bool TDataSet::BookmarkAvailable() {
  return FActive && (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && FRecordCount > 0 &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  TBookmark b;
  if (!BookmarkAvailable()) return b;
  b.resize(static_cast<size_t>(FBookmarkSize));
  if (FBookmarkSize > 0) GetBookmarkData(ActiveBuffer(), b.data());
  return b;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark.data());
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

// ---- field data ----

bool TDataSet::GetFieldData(TField*, void*, bool) { return false; }

void TDataSet::SetFieldData(TField*, const void*, bool) {}

TStream* TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode) {
  DatabaseErrorFmt(SDB::FieldAccessError, {Field->GetDisplayName(), String(u"Blob")}, this);
}

void TDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize > 0) std::memset(Buffer + GetCalcFieldsOffset(), 0, static_cast<size_t>(FCalcFieldsSize));
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize > 0 || FInternalCalcFields) CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  TRecordBuffer savedBuffer = FCalcBuffer;
  FCalcBuffer = Buffer;
  const TDataSetState saved = SetTempState(dsCalcFields);
  try {
    ClearCalcFields(Buffer);
    for (TField* f : FFields)
      if (f->GetFieldKind() == fkLookup) CalcLookupValue(f);
    DoOnCalcFields();
  } catch (...) {
    RestoreState(saved);
    FCalcBuffer = savedBuffer;
    throw;
  }
  RestoreState(saved);
  FCalcBuffer = savedBuffer;
}

void TDataSet::RecalculateActive() {
  if (FActive && FRecordCount > 0 && (FCalcFieldsSize > 0 || FInternalCalcFields)) CalculateFields(ActiveBuffer());
}

void TDataSet::CalcLookupValue(TField* Field) {
  TDataSet* lookup = Field->LookupDataSet;
  if (!lookup || !lookup->GetActive() || Field->KeyFields.empty()) return;
  std::vector<TField*> keys;
  GetFieldList(keys, Field->KeyFields);
  Variant key;
  if (keys.size() == 1) key = keys[0]->GetAsVariant();
  else return;  // composite lookup keys are resolved by the descendants that use them
  if (VarIsNull(key)) return;
  Field->SetAsVariant(lookup->Lookup(Field->LookupKeyFields, key, Field->LookupResultField));
}

// ---- controls and events ----

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  const TDataSetState old = FState;
  FState = Value;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  --FDisableCount;
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deFieldChange) {
    TField* f = reinterpret_cast<TField*>(Info);
    // A key being edited is modified too: ending the key edit keeps it as set.
    if ((FState == dsEdit || FState == dsInsert || FState == dsSetKey) &&
        (f->GetFieldKind() == fkData || f->GetFieldKind() == fkInternalCalc))
      FModified = true;
    if (FState != dsSetKey) {
      if (FInternalCalcFields && f->GetFieldKind() == fkData)
        RefreshInternalCalcFields(ActiveBuffer());
      else if (FCalcFieldsSize != 0 && FAutoCalcFields && f->GetFieldKind() == fkData && ActiveBuffer())
        CalculateFields(ActiveBuffer());
      f->Change();
    }
  }
  if (FDisableCount == 0) {
    if (!FDataSources.empty()) NotifySources(Event, Info);
  } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::NotifySources(TDataEvent Event, intptr_t Info) {
  if (FDataSources.empty()) return;
  // A source may detach itself while it is told; walk a copy.
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources) s->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* Source) {
  FDataSources.push_back(Source);
  if (FActive) UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  auto it = std::find(FDataSources.begin(), FDataSources.end(), Source);
  if (it != FDataSources.end()) FDataSources.erase(it);
  if (FActive && !IsDestroying()) UpdateBufferCount();
}

// ---- searches ----

bool TDataSet::Locate(StringView, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(StringView, const Variant&, StringView) { return Variant::Null(); }

// ---- event steps ----

#define LEDGORA_DATASET_EVENT(Step, Event) \
  void TDataSet::Step() {                  \
    if (Event) Event(this);                \
  }
LEDGORA_DATASET_EVENT(DoAfterCancel, AfterCancel)
LEDGORA_DATASET_EVENT(DoAfterClose, AfterClose)
LEDGORA_DATASET_EVENT(DoAfterDelete, AfterDelete)
LEDGORA_DATASET_EVENT(DoAfterEdit, AfterEdit)
LEDGORA_DATASET_EVENT(DoAfterInsert, AfterInsert)
LEDGORA_DATASET_EVENT(DoAfterOpen, AfterOpen)
LEDGORA_DATASET_EVENT(DoAfterPost, AfterPost)
LEDGORA_DATASET_EVENT(DoAfterScroll, AfterScroll)
LEDGORA_DATASET_EVENT(DoBeforeCancel, BeforeCancel)
LEDGORA_DATASET_EVENT(DoBeforeClose, BeforeClose)
LEDGORA_DATASET_EVENT(DoBeforeDelete, BeforeDelete)
LEDGORA_DATASET_EVENT(DoBeforeEdit, BeforeEdit)
LEDGORA_DATASET_EVENT(DoBeforeInsert, BeforeInsert)
LEDGORA_DATASET_EVENT(DoBeforeOpen, BeforeOpen)
LEDGORA_DATASET_EVENT(DoBeforePost, BeforePost)
LEDGORA_DATASET_EVENT(DoBeforeScroll, BeforeScroll)
LEDGORA_DATASET_EVENT(DoOnCalcFields, OnCalcFields)
LEDGORA_DATASET_EVENT(DoOnNewRecord, OnNewRecord)
#undef LEDGORA_DATASET_EVENT

}  // namespace ledgora
