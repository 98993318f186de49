// TnCustomMemTable: clones (tables sharing another's rows), positioning on another table's
// row, key search through the table's cursor or a cached lookup cursor (a filtered scan
// when no index fits), and reordering. The record protocol is in nMemTable.cpp.
#include <cstring>

#include "FilterLanguage.h"
#include "LVDataset.h"
#include "SysUtils.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nMemTable.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "nVariantField.h"
#include "uDiagLog.h"

namespace ledgora {

namespace {

// A new field of the framework's class for a data type; nil for types a clone does not copy.
TField* NewFieldFor(TFieldType Type, TComponent* Owner) {
  switch (Type) {
    case ftString: return new TnStringField(Owner);
    case ftWideString: return new TnWideStringField(Owner);
    case ftSmallint: return new TnSmallintField(Owner);
    case ftShortint: return new TnShortIntField(Owner);
    case ftByte: return new TnByteField(Owner);
    case ftWord: return new TnWordField(Owner);
    case ftAutoInc: return new TnAutoIncField(Owner);
    case ftInteger: return new TnIntegerField(Owner);
    case ftLargeint: return new TnLargeintField(Owner);
    case ftFloat: return new TnFloatField(Owner);
    case ftCurrency: return new TnCurrencyField(Owner);
    case ftBoolean: return new TnBooleanField(Owner);
    case ftDate: return new TnDateField(Owner);
    case ftTime: return new TnTimeField(Owner);
    case ftDateTime: return new TnDateTimeField(Owner);
    case ftVariant: return new TnVariantField(Owner);
    default: return nullptr;
  }
}

}  // namespace

// ---- clones ----

void TnCustomMemTable::SetCloneTable(TnCustomMemTable* Value) {
  if (Value == this || (Value && Value->FCloneTable == this)) DatabaseError(u"Table cannot clone itself", this);
  if (Value == FCloneTable) return;
  if (!(FCloneIsPersistent && FCloneTable)) Close();
  if (FCloneTable) RemoveFreeNotification(FCloneTable);
  FCloneTable = Value;
  if (Value) FreeNotification(Value);
}

TnCustomMemTable* TnCustomMemTable::CreateCloneTable(TComponent* AOwner, bool DontOpen) {
  auto* clone = new TnMemTable(AOwner);
  try {
    clone->SetCloneTable(this);
    for (TField* f : Fields()) {
      if (f->GetFieldKind() != fkData) continue;
      TField* c = NewFieldFor(f->GetDataType(), AOwner ? AOwner : clone);
      if (!c) continue;
      c->SetFieldName(f->GetFieldName());
      if (f->GetDataType() == ftString || f->GetDataType() == ftWideString || f->GetDataType() == ftVariant)
        c->SetSize(f->GetSize());
      c->SetRequired(f->GetRequired());
      c->SetDataSet(clone);
    }
    if (!GetIndexFieldNames().empty()) clone->SetIndexFieldNames(GetIndexFieldNames());
    clone->SetIndexFieldOptions(GetIndexFieldOptions());
    clone->SetRecordName(GetRecordName());
    clone->SetAllowNavigation(FAllowNavigation);
    if (!DontOpen) clone->Open();
  } catch (...) {
    if (!AOwner) delete clone;
    throw;
  }
  return clone;
}

void TnCustomMemTable::Notification(TComponent* AComponent, TOperation Operation) {
  TnIndexDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCloneTable) {
    // The source is going: its rows live on in this table's cursor when the clone is
    // persistent; the link must go before the source's memory does.
    if (FCloneIsPersistent) {
      FCloneTable = nullptr;
    } else {
      FCloneTable = nullptr;
      Close();
    }
  }
}

bool TnCustomMemTable::IsCurrent(TDataSet* DataSet) {
  auto* other = dynamic_cast<TnCustomMemTable*>(DataSet);
  if (!other || !GetActive() || !other->GetActive()) return false;
  if (GetShared() != other->GetShared()) return false;
  UpdateCursorPos();
  other->UpdateCursorPos();
  return FCursor->Position().Row == other->FCursor->Position().Row && IsRealRow(FCursor->Position().Row);
}

bool TnCustomMemTable::GotoCurrent(TDataSet* DataSet) {
  auto* other = dynamic_cast<TnCustomMemTable*>(DataSet);
  if (!other) DatabaseError(u"Invalid class typecast", this);
  CheckBrowseMode();
  other->CheckActive();
  if (other->GetBufferRecordCount() > 0) other->UpdateCursorPos();
  if (other->GetShared() != GetShared() && IsRealRow(other->FCursor->Position().Row))
    DatabaseError(u"Source and destination tables are incompatible", this);
  DoBeforeScroll();
  if (!FCursor->MoveToCursor(other->FCursor.get())) return false;
  CursorPosChanged();
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// ---- key search ----

TnMemCursor* TnCustomMemTable::GetLookupCursor(const TFieldArray& Fields, bool CaseInsensitive) {
  if (CanLocateByIndex(Fields, static_cast<Integer>(Fields.size()) - 1, CaseInsensitive) &&
      !IsSortIndexName(FCursor->ActiveIndex() ? FCursor->ActiveIndex()->GetName() : String()))
    return FCursor.get();
  // Only an optimisation: the same field objects as last time name the same fields.
  if (FLookupKeyFieldsSet && Fields == FLookupFields) return FLookupCursor.get();
  const String names = FieldArrayToNames(Fields);
  if (FLookupKeyFieldsSet && names == FLookupKeyFields) {
    FLookupFields = Fields;
    return FLookupCursor.get();
  }
  FreeLookupCursor();
  if (!IndexDefs().Updated) {
    FCursor->GetIndexDefs(IndexDefs());
    IndexDefs().Updated = true;
  }
  if (TIndexDef* d = IndexDefs().GetIndexForFields(names, CaseInsensitive)) {
    FLookupCursor = std::make_unique<TnMemCursor>(this, FCursor.get());
    FLookupCursor->SwitchToIndex(d->Name);
    FLookupCursor->MoveToBOF();
  } else if (Fields.size() >= 2) {
    for (Integer i = 0; i < IndexDefs().Count(); ++i) {
      const TIndexDef* d = IndexDefs().GetItem(i);
      const TIndexOptions o = d->Options;
      if (o.Contains(ixDescending) || o.Contains(ixExpression)) continue;
      if (CaseInsensitive && !o.Contains(ixCaseInsensitive)) continue;
      const std::vector<String> have = SplitFieldNames(d->Fields);
      bool all = true;
      for (TField* f : Fields) {
        bool in = false;
        for (const String& h : have) in = in || AnsiSameText(h, f->GetFieldName());
        all = all && in;
      }
      if (!all) continue;
      // Only a notice for developers: the service has no one to show it to and must not wait.
      DiagLog(u"Locate", Format(u"Locate %s via '%s' not Index '%s' Ranged %s",
                                {GetName(), names, d->Fields, String(IsRanged() ? u"Y" : u"N")}));
      break;
    }
  }
  FLookupKeyFields = names;
  FLookupFields = Fields;
  FLookupKeyFieldsSet = true;
  return FLookupCursor.get();
}

bool TnCustomMemTable::SearchWithCursor(TnMemCursor* Cursor, const TFieldArray& KeyFields,
                                        const TKeyValues& KeyValues, TnLocateOptions Options, bool Move,
                                        bool WasEdit) {
  Byte* buffer = FFilterBuffer;
  Cursor->InitRecord(buffer);
  bool allNull = true;
  for (size_t i = 0; i < KeyFields.size(); ++i) {
    const Variant& v = i < KeyValues.size() ? KeyValues[i] : Variant::Null();
    if (VarIsClear(v)) {
      KeyFields[i]->Clear();
    } else {
      allNull = false;
      KeyFields[i]->SetAsVariant(v);
    }
  }
  Integer full = static_cast<Integer>(KeyFields.size());
  Integer partial = 0;
  const bool partialKey = Options.Contains(nloPartialKey) && !KeyFields.empty() &&
                          KeyFields.back()->GetDataType() == ftString;
  if (partialKey) {
    partial = static_cast<Integer>(KeyFields.back()->GetAsString().size());
    --full;
  }
  TnMemIndexDef* index = Cursor->ActiveIndex();
  const TKeyString key = Cursor->ExtractKey(index, buffer);
  const Integer offset = Cursor == FCursor.get() ? FIndexFieldOffset : 0;
  const Integer matchLen = Cursor->KeyLength(full + offset, partial);
  TnFindOption option = fnExact;
  if (Options.Contains(nloNearestPriorKey)) option = fnPrior;
  else if (Options.Contains(nloNearestKey) || partialKey) option = fnNext;
  const bool existsCheck = Options.Contains(nloCheckExists) && !Move;
  const bool ranged = !existsCheck;
  if (allNull && option == fnExact && index && index->GetUnique()) return false;
  if (Options.Contains(nloCheckCurrent) && Cursor->IsCurrentKey(key, ranged)) {
    if (existsCheck || WasEdit) return true;
    if (Cursor->GetRecord(false, true, buffer) != gnOK) return false;
    return Cursor->ExtractKey(index, buffer) == key;
  }
  if (!Cursor->MoveToKey(key, matchLen, option, ranged)) return false;
  // A prefix search that only reached a nearest entry has found nothing: the entry must
  // start with the given text.
  if (partialKey && !Options.Contains(nloNearestKey) &&
      Cursor->Position().Key.compare(0, static_cast<size_t>(matchLen), key, 0, static_cast<size_t>(matchLen)) != 0)
    return false;
  if (existsCheck) return true;
  if (Cursor->GetRecord(false, true, buffer) == gnOK) return true;
  if (Options.Contains(nloNearestPriorKey)) return Cursor->TraverseGetRecord(gmPrior, false, true, buffer) == gnOK;
  if (Options.Contains(nloNearestKey)) return Cursor->TraverseGetRecord(gmNext, false, true, buffer) == gnOK;
  return false;
}

bool TnCustomMemTable::LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                                    bool Move) {
  const bool wasEdit = GetState() == dsEdit;
  CheckBrowseMode();
  CursorPosChanged();
  TRecordBuffer buffer = TempBuffer();
  Byte* savedBuffer = FFilterBuffer;
  FFilterBuffer = buffer;
  const TDataSetState state = SetTempState(dsFilter);
  TnMemCursorState saved;
  FCursor->SaveCursorState(saved);
  bool found = false;
  try {
    TnMemCursor* cursor = GetLookupCursor(KeyFields, Options.Contains(nloCaseInsensitive));
    if (cursor) {
      found = SearchWithCursor(cursor, KeyFields, KeyValues, Options, Move, wasEdit);
      if (found && cursor != FCursor.get() && !(Options.Contains(nloCheckExists) && !Move))
        found = FCursor->MoveToCursor(cursor);
    } else {
      // No index fits: the filter language's condition steps through the visible records.
      std::unique_ptr<IFilterCondition> condition =
          CheckFilterLanguage().CreateLookup(this, KeyFields, KeyValues, Options);
      FLookupExpr = condition.get();
      try {
        FCursor->MoveToBOF();
        found = FCursor->TraverseGetRecord(gmNext, false, true, buffer) == gnOK;
      } catch (...) {
        FLookupExpr = nullptr;
        throw;
      }
      FLookupExpr = nullptr;
    }
    // A move leaves the reading to the caller's resynchronisation; a search that stays
    // leaves the record found in the temporary buffer.
    if (found && !Move && !Options.Contains(nloCheckExists)) {
      FCursor->GetRecord(false, false, buffer);
      buffer[FRecInfoOfs] = static_cast<Byte>(bfCurrent);
      FCursor->GetBookMark(buffer + FBookmarkOfs);
    }
  } catch (...) {
    FCursor->RestoreCursorState(saved);
    RestoreState(state);
    FFilterBuffer = savedBuffer;
    throw;
  }
  if (!Move || !found) FCursor->RestoreCursorState(saved);
  RestoreState(state);
  FFilterBuffer = savedBuffer;
  return found;
}

// ---- ordering ----

bool TnCustomMemTable::DoCheckCanSwapRecord() {
  bool allowed = true;
  if (OnCanSwapRecord) OnCanSwapRecord(this, allowed);
  return allowed;
}

bool TnCustomMemTable::CheckCanSwap(TGetMode Direction) {
  if (!GetActive() || GetReadOnly() || GetState() != dsBrowse || GetBufferRecordCount() == 0) return false;
  UpdateCursorPos();
  TnMemCursorState state;
  FCursor->SaveCursorState(state);
  const bool neighbour = FCursor->TraverseGetRecord(Direction, false, true, FCursor->CurrentBuf()) == gnOK;
  FCursor->RestoreCursorState(state);
  return neighbour && DoCheckCanSwapRecord();
}

bool TnCustomMemTable::CheckCanSwapUp() { return CheckCanSwap(gmPrior); }

bool TnCustomMemTable::CheckCanSwapDown() { return CheckCanSwap(gmNext); }

void TnCustomMemTable::SwapRecord(TGetMode Direction) {
  if (!DoCheckCanSwapRecord()) throw NoLogException(Direction == gmPrior ? u"Cannot Swap Up" : u"Cannot Swap Down");
  CheckBrowseMode();
  if (GetBufferRecordCount() > 0) UpdateCursorPos();
  if (FCursor->SwapRecord(Direction, TempBuffer())) {
    Resync(TResyncMode());
    if (OnSwapRecord) OnSwapRecord(this);
  } else {
    CursorPosChanged();
  }
}

void TnCustomMemTable::NativeOrder() {
  CheckBrowseMode();
  if (GetBufferRecordCount() > 0) UpdateCursorPos();
  FCursor->NativeOrder();
  Resync(TResyncMode());
  if (OnNativeOrder) OnNativeOrder(this);
}

void TnCustomMemTable::ApplyOrder(const std::vector<Integer>& Lines) {
  CheckBrowseMode();
  if (GetBufferRecordCount() > 0) UpdateCursorPos();
  FCursor->ApplyOrder(Lines);
  Resync(TResyncMode());
  if (OnNativeOrder) OnNativeOrder(this);
}

}  // namespace ledgora
