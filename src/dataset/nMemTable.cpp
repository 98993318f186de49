// TnCustomMemTable: building the definitions and the cursor, the platform's record protocol,
// counts and numbers, key navigation, ranges, index switching and emptying. Clones, key
// search and ordering are in nMemTable_Clones.cpp.
#include "nMemTable.h"

#include <cstring>

#include "SysUtils.h"
#include "nField.h"

namespace ledgora {

TnCustomMemTable::TnCustomMemTable(TComponent* AOwner) : TnIndexDataSet(AOwner) {
  SetIndexFieldAuto(true);
  SetIsDomainNamesPersisted(true);
}

TnCustomMemTable::~TnCustomMemTable() {
  Destroying();
  if (GetActive()) Close();
  if (FCloneTable) RemoveFreeNotification(FCloneTable);
}

// ---- building and opening ----

bool TnCustomMemTable::BuildFieldDefs(bool) {
  bool any = false;
  for (TField* f : Fields())
    if (f->GetFieldKind() == fkData || f->GetFieldKind() == fkInternalCalc) any = true;
  if (!any) return false;
  FieldDefsFromFields();
  return true;
}

void TnCustomMemTable::Build(bool InfoQuery) {
  AddAllFields(InfoQuery);
  AddAllCustomFields();
  if (FCloneTable) {
    if (OnBuildFields || OnBuildIndexes) DatabaseError(u"Build invalid for clones", this);
    if (!InfoQuery) {
      FCloneTable->Open();
      FCloneTable->UpdateCursorPos();
    }
    TFieldDefs& defs = FieldDefs();
    defs.Clear();
    const TFieldDefs& source = FCloneTable->FieldDefs();
    for (Integer i = 0; i < source.Count(); ++i) {
      const TFieldDef* s = source.GetItem(i);
      TFieldDef* d = defs.Add(s->Name, s->DataType, s->Size, s->Required);
      d->Attributes = s->Attributes;
      d->InternalCalcField = s->InternalCalcField;
    }
    if (!InfoQuery) {
      FCursor = std::make_unique<TnMemCursor>(this, FCloneTable->FCursor.get());
      FCursor->GetIndexDefs(IndexDefs());
      IndexDefs().Updated = true;
    }
  } else {
    if (OnBuildFields) {
      FieldDefs().Clear();
      OnBuildFields(this);
    } else {
      BuildFieldDefs(InfoQuery);
    }
    if (OnBuildIndexes) {
      IndexDefs().Clear();
      OnBuildIndexes(this);
    } else {
      BuildIndexDefs(InfoQuery);
    }
    AddAllCustomIndexes();
    if (!InfoQuery) {
      if (FieldDefs().Count() == 0) DatabaseErrorFmt(u"No fields defined for '%s'", {GetName()});
      auto cursor = std::make_unique<TnMemCursor>(this);
      cursor->SetFieldDefs(FieldDefs());
      cursor->InitCursor();
      FCursor = std::move(cursor);
      FCursor->SetIndexDefs(IndexDefs());
      IndexDefs().Updated = true;
    }
  }
  if (FCursor && FCursor->Shared()->RowList().IndexMode() < FIndexMode) FCursor->Shared()->RowList().SetIndexMode(FIndexMode);
}

void TnCustomMemTable::CalcRecordLayout(bool SetSizes) {
  if (SetSizes) {
    FRecordSize = static_cast<Word>(FCursor->MemBufSize());
    FBookmarkSize = FCursor->BookmarkSize();
  }
  FRecInfoOfs = FRecordSize;
  FRecCalcOfs = TnMemCursor::RecInfoSize;
  FBookmarkOfs = FRecordSize + FRecCalcOfs + GetCalcFieldsSize();
  FRecBufSize = FBookmarkOfs + FBookmarkSize;
}

void TnCustomMemTable::InitCalcFields() {
  CalcRecordLayout(true);
  for (TField* f : Fields()) {
    auto* nf = dynamic_cast<TnField*>(f);
    if (nf && nf->GetTransient()) DatabaseErrorFmt(u"Field '%s' should not be transient", {f->GetFieldName()});
  }
  FPrivDefs = std::make_unique<TnFieldDefs>(true);
  if (!HasCalcFields()) return;
  for (TField* f : Fields()) {
    if (f->GetFieldKind() != fkCalculated && f->GetFieldKind() != fkLookup) continue;
    // A calculated field of a type without a row slot cannot be keyed; it gets no definition.
    if (TnFieldDef::DataSizeFor(f->GetDataType(), f->GetSize(), true) < 0) continue;
    TnFieldDef* d = FPrivDefs->Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), GetFieldAttributes(f),
                                   GetFieldDecimals(f));
    d->SetOffset(FRecordSize + FRecCalcOfs + f->GetOffset());
    d->SetExternalCalc(true);
  }
  FCursor->SetCalcBufSize(GetCalcFieldsSize());
  FCursor->InitBufs();
}

void TnCustomMemTable::InternalOpen() {
  Build(false);
  BindFields(true);
  InitCalcFields();
  if (GetIndexName().empty() && GetIndexFieldNames().empty() && FCursor->ActiveIndex())
    SetIndexName(FCursor->ActiveIndex()->GetName());
  PopulateDomainInformation();
  PopulateFieldOrigins();
  if (FCloneTable) {
    for (TField* f : Fields()) {
      TField* s = FCloneTable->FindField(f->GetFieldName());
      if (s && s->GetDataType() != f->GetDataType())
        DatabaseErrorFmt(u"Clone Type mismatch %s between %s (%s) and %s (%s)",
                         {f->GetFieldName(), GetName(), FieldTypeName(f->GetDataType()), FCloneTable->GetName(),
                          FieldTypeName(s->GetDataType())});
    }
  }
  FAppliedStart = FAppliedEnd = false;
  TnIndexDataSet::InternalOpen();
}

void TnCustomMemTable::InternalClose() {
  FreeLookupCursor();
  TnIndexDataSet::InternalClose();
  FPrivDefs.reset();
  FFilterExpr.reset();
  FFilterExprText.clear();
  if (FCursor) {
    if (FCursor->LockRow()) {
      try {
        FCursor->ReleaseRecord();
      } catch (const EDatabaseError&) {
        // A lock lost to an emptying is gone already; closing goes on.
      }
    }
    FCursor.reset();
  }
}

// ---- record protocol ----

TGetResult TnCustomMemTable::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  if (ReadsSuspended()) return grEOF;
  TnGetResult r;
  switch (GetMode) {
    case gmCurrent: r = FCursor->GetRecord(false, true, Buffer); break;
    case gmNext:
    case gmPrior: r = FCursor->TraverseGetRecord(GetMode, false, true, Buffer); break;
    default: r = gnError; break;
  }
  switch (r) {
    case gnBOF: return grBOF;
    case gnEOF: return grEOF;
    case gnOK:
      Buffer[FRecInfoOfs] = static_cast<Byte>(bfCurrent);
      FCursor->GetBookMark(Buffer + FBookmarkOfs);
      return grOK;
    default:
      if (DoCheck) CheckGetResult(r);
      return grError;
  }
}

void TnCustomMemTable::CheckGetResult(TnGetResult Result) {
  if (Result == gnOK) return;
  String name = GetRecordName();
  if (name.empty()) name = GetName();
  if (Result == gnLocked) throw NoLogException(u"%s locked", {name});
  throw NoLogException(u"%s unavailable", {name});
}

void TnCustomMemTable::InternalFirst() {
  FCursor->MoveToBOF();
  DataEvent(deTotalChange, 0);
}

void TnCustomMemTable::InternalLast() { FCursor->MoveToEOF(); }

void TnCustomMemTable::InternalInitRecord(TRecordBuffer Buffer) {
  FCursor->InitRecord(Buffer);
  FCursor->SetBufferRow(Buffer, nullptr);
}

TBookmarkFlag TnCustomMemTable::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs]);
}

void TnCustomMemTable::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FRecInfoOfs] = static_cast<Byte>(Value);
}

void TnCustomMemTable::GetBookmarkData(TRecordBuffer Buffer, Byte* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, static_cast<size_t>(FBookmarkSize));
}

void TnCustomMemTable::SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, static_cast<size_t>(FBookmarkSize));
}

void TnCustomMemTable::InternalGotoBookmark(const Byte* Bookmark) { FCursor->MoveToBookmark(Bookmark); }

void TnCustomMemTable::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(Buffer + FBookmarkOfs); }

void TnCustomMemTable::InternalAddRecord(const Byte* Buffer, bool Append) {
  std::vector<Byte> copy(static_cast<size_t>(FRecBufSize), 0);
  std::memcpy(copy.data(), Buffer, static_cast<size_t>(FRecordSize));
  FCursor->AddRecord(copy.data(), Append, false);
}

void TnCustomMemTable::InternalEdit() {
  UpdateCursorPos();
  CheckGetResult(FCursor->GetRecord(true, true, ActiveBuffer()));
}

void TnCustomMemTable::StoreActiveBuffer(bool KeepLock) {
  TRecordBuffer buffer = ActiveBuffer();
  const TBookmarkFlag flag = GetBookmarkFlag(buffer);
  if (GetState() == dsEdit || flag == bfCurrent) {
    FCursor->MoveToBookmark(buffer + FBookmarkOfs);
    FCursor->UpdateRecord(buffer, KeepLock);
  } else if (flag == bfEOF) {
    FCursor->AddRecord(buffer, true, KeepLock);
  } else {
    // An insert goes in front of the record it was started on.
    if (flag == bfInserted) FCursor->MoveToBookmark(buffer + FBookmarkOfs);
    else FCursor->MoveToBOF();
    FCursor->AddRecord(buffer, false, KeepLock);
  }
}

void TnCustomMemTable::InternalPost() { StoreActiveBuffer(false); }

void TnCustomMemTable::PostEdit() {
  if (GetState() != dsEdit && GetState() != dsInsert) DatabaseError(SDB::NotEditing, this);
  UpdateRecord();
  CheckRequiredFields();
  StoreActiveBuffer(true);
  TRecordBuffer buffer = ActiveBuffer();
  SetBookmarkFlag(buffer, bfCurrent);
  FCursor->GetBookMark(buffer + FBookmarkOfs);
}

void TnCustomMemTable::InternalDelete() {
  UpdateCursorPos();
  CheckGetResult(FCursor->GetRecord(true, true, ActiveBuffer()));
  FCursor->DeleteRecord(ActiveBuffer(), GetState() == dsBrowse);
}

void TnCustomMemTable::InternalCancel() { FCursor->ReleaseRecord(); }

void TnCustomMemTable::InternalRefresh() { FCursor->GetRecord(false, false, ActiveBuffer()); }

void TnCustomMemTable::DoAfterInsert() {
  TnIndexDataSet::DoAfterInsert();
  if (GetState() == dsInsert && FPostUnmodified) {
    Post();
    Edit();
  }
}

void TnCustomMemTable::DataEvent(TDataEvent Event, intptr_t Info) {
  TnIndexDataSet::DataEvent(Event, Info);
  if (Event == deFieldListChange && !GetActive()) TnIndexDataSet::DataEvent(dePropertyChange, 0);
}

bool TnCustomMemTable::GetActiveRecBuf(TRecordBuffer& Buffer) {
  if (GetState() == dsFilter && FFilterBuffer) {
    Buffer = FFilterBuffer;
    return true;
  }
  return TnIndexDataSet::GetActiveRecBuf(Buffer);
}

bool TnCustomMemTable::GetStoredFieldData(TField* Field, void* Buffer) {
  TRecordBuffer rec;
  if (!FCursor || !GetActiveRecBuf(rec) || !rec) return false;
  const Integer no = Field->GetFieldNo();
  if (no < 1 || no > FCursor->FieldDefs().Count()) return false;
  return FCursor->GetField(rec, no, Buffer);
}

void TnCustomMemTable::SetStoredFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer rec;
  if (!FCursor || !GetActiveRecBuf(rec) || !rec) return;
  const Integer no = Field->GetFieldNo();
  if (no < 1 || no > FCursor->FieldDefs().Count()) return;
  FCursor->SetField(rec, no, Buffer);
}

bool TnCustomMemTable::FilterRecordBuffer(Byte* Buffer) {
  const bool filtered = GetFiltered();
  if (!filtered && !FLookupExpr) return true;
  Byte* saved = FFilterBuffer;
  FFilterBuffer = Buffer;
  const TDataSetState state = SetTempState(dsFilter);
  bool accept = true;
  try {
    if (filtered) {
      if (GetOnFilterRecord()) GetOnFilterRecord()(this, accept);
      if (accept && !GetFilterText().empty()) {
        if (!FFilterExpr || FFilterExprText != GetFilterText()) {
          FFilterExpr = CompileFilter(this, GetFilterOptions(), GetFilterText());
          FFilterExprText = GetFilterText();
        }
        accept = FFilterExpr->Evaluate();
      }
      if (accept && GetUserFilterExpr()) accept = GetUserFilterExpr()->Evaluate();
    }
    if (accept && FLookupExpr) accept = FLookupExpr->Evaluate();
  } catch (...) {
    RestoreState(state);
    FFilterBuffer = saved;
    throw;
  }
  RestoreState(state);
  FFilterBuffer = saved;
  return accept;
}

// ---- emptying ----

void TnCustomMemTable::EmptyTable() {
  if (!GetActive()) return;
  if (OnBeforeEmptyTable) OnBeforeEmptyTable(this);
  InternalEmptyTable(true);
}

void TnCustomMemTable::InternalEmptyTable(bool Notify) {
  CheckActive();
  if (GetState() == dsEdit || GetState() == dsInsert) Cancel();
  FCursor->Empty();
  ClearBuffers();
  if (Notify) DataEvent(deDataSetChange, 0);
}

// ---- counts and numbers ----

Integer TnCustomMemTable::GetRecordCount() {
  CheckActive();
  return FCursor->GetRecordCount(GetFiltered());
}

Integer TnCustomMemTable::GetRecNo() {
  if (!GetActive() || GetState() == dsInsert || GetBufferRecordCount() == 0) return -1;
  UpdateCursorPos();
  TRecordBuffer buffer = ActiveBuffer();
  const PuDIListNode row = FCursor->BufferRow(buffer);
  TKeyString key;
  if (FCursor->ActiveIndex())
    key.assign(reinterpret_cast<const char*>(buffer + FBookmarkOfs + TnMemCursor::BookmarkHeadSize),
               static_cast<size_t>(FCursor->ActiveIndex()->GetKeySize()));
  return FCursor->GetRecNo(key, row, GetFiltered());
}

bool TnCustomMemTable::GotoRecNo(Integer Value) {
  CheckBrowseMode();
  DoBeforeScroll();
  if (!FCursor->MoveToRecNo(Value, GetFiltered())) return false;
  CursorPosChanged();
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

bool TnCustomMemTable::GotoSeqNo(Integer Value, bool Filter) {
  CheckBrowseMode();
  DoBeforeScroll();
  TnMemCursorState state;
  FCursor->SaveCursorState(state);
  if (!FCursor->MoveToSeqNo(Value)) return false;
  if (Filter && FCursor->GetRecord(false, true, FCursor->CurrentBuf()) != gnOK) {
    FCursor->RestoreCursorState(state);
    return false;
  }
  CursorPosChanged();
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Integer TnCustomMemTable::GetSeqNo() {
  if (!GetActive() || GetBufferRecordCount() == 0 || GetState() == dsInsert) return -1;
  return FCursor->GetSeqNo(FCursor->BufferRow(ActiveBuffer()));
}

bool TnCustomMemTable::IsSequenced() { return GetActive() && !FAllowNavigation; }

bool TnCustomMemTable::GetCurrentRecord(Byte* Buffer) {
  if (!GetActive() || GetBufferRecordCount() == 0 || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  return FCursor->GetRecord(false, false, Buffer) == gnOK;
}

Integer TnCustomMemTable::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  if (Bookmark1.empty() && Bookmark2.empty()) return 0;
  if (Bookmark1.empty()) return 1;
  if (Bookmark2.empty()) return -1;
  const size_t n = std::min({Bookmark1.size(), Bookmark2.size(), static_cast<size_t>(FBookmarkSize)});
  const int c = std::memcmp(Bookmark1.data(), Bookmark2.data(), n);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TnCustomMemTable::BookmarkValid(const TBookmark& Bookmark) {
  if (!FCursor || Bookmark.size() < static_cast<size_t>(TnMemCursor::BookmarkHeadSize)) return false;
  TnMemCursorState state;
  FCursor->SaveCursorState(state);
  const bool ok = FCursor->MoveToBookmark(Bookmark.data());
  FCursor->RestoreCursorState(state);
  return ok;
}

// ---- keys of the current record ----

TKeyString TnCustomMemTable::GetCurrentKey() {
  CheckActive();
  UpdateCursorPos();
  return FCursor->Position().Key;
}

TKeyString TnCustomMemTable::GetIndexKey(const String& Value) {
  CheckActive();
  TnMemIndexDef* index = FCursor->IndexDefs().Find(Value);
  TRecordBuffer buffer;
  if (!GetActiveRecBuf(buffer) || !buffer) return TKeyString(static_cast<size_t>(index->GetKeySize()), '\0');
  return FCursor->ExtractKey(index, buffer);
}

Integer TnCustomMemTable::GetIndexKeySize(const String& Value) {
  if (FCursor) return FCursor->IndexDefs().Find(Value)->GetKeySize();
  // Closed: the definitions are built for information with a cursor of their own.
  Build(false);
  std::unique_ptr<TnMemCursor> temporary = std::move(FCursor);
  return temporary->IndexDefs().Find(Value)->GetKeySize();
}

String TnCustomMemTable::UniqueIndexName(const String& BaseName) {
  CheckActive();
  return FCursor->UniqueIndexName(BaseName);
}

void TnCustomMemTable::SetIndexMode(TuIndexMode Value) {
  FIndexMode = Value;
  if (FCursor && FCursor->Shared()->RowList().IndexMode() < Value) FCursor->Shared()->RowList().SetIndexMode(Value);
}

void TnCustomMemTable::SetAllCustomIndexes(bool Value) {
  CheckInactive();
  FAllCustomIndexes = Value;
}

// ---- the indexed dataset's storage operations ----

void TnCustomMemTable::InitKeyBuffer(TKeyBuffer& Buffer) {
  Buffer.Modified = Buffer.Exclusive = false;
  Buffer.FieldCount = 0;
  std::fill(Buffer.Data.begin(), Buffer.Data.end(), 0);
  if (FCursor && Buffer.Data.size() >= static_cast<size_t>(FCursor->MemBufSize())) FCursor->InitRecord(Buffer.Data.data());
}

bool TnCustomMemTable::CreateIndex(const String& Name, const String& Fields, const String& DescFields,
                                   TIndexOptions Options) {
  CheckActive();
  if (!FCursor->AddIndex(Name, Fields, DescFields, Options, TnIndexOptions())) return false;
  if (IndexDefs().IndexOf(Name) < 0) {
    TIndexDef* d = IndexDefs().Add(Name, Fields, Options);
    d->DescFields = DescFields;
  }
  return true;
}

bool TnCustomMemTable::CreateIndexEntry(const String& Name) {
  CheckActive();
  if (GetBufferRecordCount() == 0 || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  TRecordBuffer buffer = ActiveBuffer();
  return FCursor->AddIndexEntry(Name, buffer, FCursor->BufferRow(buffer));
}

void TnCustomMemTable::SaveSortState() { FCursor->SaveCursorState(FSortState); }

void TnCustomMemTable::RestoreSortState() { FCursor->RestoreCursorState(FSortState); }

void TnCustomMemTable::DropIndex(const String& Name) {
  FreeLookupCursor();
  FCursor->DeleteIndex(Name);
}

void TnCustomMemTable::ClearIndex(const String& Name) { FCursor->EmptyIndex(Name); }

bool TnCustomMemTable::KeyBuffersEqual(const TKeyBuffer& A, const TKeyBuffer& B) const {
  if (A.Modified != B.Modified || A.Exclusive != B.Exclusive || A.FieldCount != B.FieldCount) return false;
  const size_t n = std::min({A.Data.size(), B.Data.size(), static_cast<size_t>(FRecordSize)});
  return std::memcmp(A.Data.data(), B.Data.data(), n) == 0;
}

bool TnCustomMemTable::SetCursorRange() {
  TKeyBuffer* start = GetKeyBuffer(kiRangeStart);
  TKeyBuffer* end = GetKeyBuffer(kiRangeEnd);
  if (KeyBuffersEqual(*start, *GetKeyBuffer(kiCurRangeStart)) && KeyBuffersEqual(*end, *GetKeyBuffer(kiCurRangeEnd)))
    return false;
  TnMemIndexDef* index = FCursor->ActiveIndex();
  const Integer all = index ? index->GetFieldCount() : 0;
  const TKeyString startKey = start->Modified ? FCursor->ExtractKey(index, start->Data.data()) : TKeyString();
  const TKeyString endKey = end->Modified ? FCursor->ExtractKey(index, end->Data.data()) : TKeyString();
  FCursor->SetRange(startKey, start->Modified ? (start->FieldCount < 1 ? all : start->FieldCount) : 0, start->Exclusive,
                    endKey, end->Modified ? (end->FieldCount < 1 ? all : end->FieldCount) : 0, end->Exclusive);
  CopyKey(kiRangeStart, kiCurRangeStart);
  CopyKey(kiRangeEnd, kiCurRangeEnd);
  FreeLookupCursor();
  return true;
}

bool TnCustomMemTable::ResetCursorRange() {
  if (!GetKeyBuffer(kiCurRangeStart)->Modified && !GetKeyBuffer(kiCurRangeEnd)->Modified) return false;
  FCursor->ResetRange();
  InitKeyBuffer(*GetKeyBuffer(kiCurRangeStart));
  InitKeyBuffer(*GetKeyBuffer(kiCurRangeEnd));
  FreeLookupCursor();
  return true;
}

void TnCustomMemTable::SwitchToIndex(const String& IndexName, bool Resync) {
  ResetCursorRange();
  FCursor->ResetRange();
  if (GetActive() && GetBufferRecordCount() > 0) UpdateCursorPos();
  FCursor->SwitchToIndex(IndexName);
  if (Resync && !ReadsSuspended()) FCursor->ResyncKey();
  else if (!IsRealRow(FCursor->Position().Row)) FCursor->MoveToBOF();
  const Integer count = GetBufferCount();
  if (count > 0) {
    try {
      SetBufferCount(0);
      CalcRecordLayout(true);
      SetBufferCount(count);
    } catch (...) {
      Close();
      throw;
    }
  } else {
    CalcRecordLayout(true);
  }
  TnMemIndexDesc desc;
  FCursor->GetIndexDesc(desc);
  FIndexDesc.FFieldCount = desc.FFieldCount;
  FIndexDesc.FFieldMap = desc.FFieldMap;
  FIndexDesc.FDescFieldMap.assign(desc.FDescFieldMap.begin(), desc.FDescFieldMap.end());
  FIndexDesc.FOptions = desc.FOptions;
  FIndexDesc.FKeySize = desc.FKeySize;
}

bool TnCustomMemTable::KeySearch(TnFindOption Option) {
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  TKeyBuffer* buffer = GetKeyBuffer(kiLookup);
  TnMemIndexDef* index = FCursor->ActiveIndex();
  const TKeyString key = FCursor->ExtractKey(index, buffer->Data.data());
  const Integer count = buffer->FieldCount < 1 ? (index ? index->GetFieldCount() : 0) : buffer->FieldCount;
  if (!FCursor->MoveToKey(key, FCursor->KeyLength(count, 0), Option, true)) return false;
  KeyFound(Option == fnExact ? TResyncMode{rmExact, rmCenter} : TResyncMode{rmCenter});
  return true;
}

bool TnCustomMemTable::GotoKey() { return KeySearch(fnExact); }

void TnCustomMemTable::GotoNearest() { KeySearch(fnNext); }

void TnCustomMemTable::FreeLookupCursor() {
  FLookupCursor.reset();
  FLookupKeyFields.clear();
  FLookupFields.clear();
  FLookupKeyFieldsSet = false;
}

}  // namespace ledgora
