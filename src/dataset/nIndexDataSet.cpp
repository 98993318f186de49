// TnIndexDataSet: index definitions, the active index, key buffers, key search and ranges.
#include "nIndexDataSet.h"

#include <cstring>
#include <exception>

#include "FiltSort.h"
#include "LVDataset.h"
#include "SysUtils.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

[[noreturn]] void DuplicateKey(const String& Name) {
  DatabaseErrorFmt(u"A record already exists with that %s code", {Name});
}

// Blank values leave a key field unset: Null, Empty, blank text, and numbers that are 0.
bool IsBlank(const Variant& V) {
  if (VarIsClear(V)) return true;
  if (VarIsStr(V)) return Trim(V.AsString()).empty();
  if (VarIsNumeric(V)) return V.AsDouble() == 0;
  return false;
}

}  // namespace

// Suspends the temporary sort for a scope: range keys are edited and applied on the
// dataset's own index, and the sort is made again afterwards (also after a failure).
class TnIndexDataSet::SortSuspension {
 public:
  explicit SortSuspension(TnIndexDataSet* DataSet) : FDataSet(DataSet) { FDataSet->DisableCursorState(); }
  ~SortSuspension() noexcept(false) {
    if (std::uncaught_exceptions() > FUncaught) {
      try {
        FDataSet->EnableCursorState();
      } catch (...) {
        // The first failure is the one to report.
      }
      return;
    }
    FDataSet->EnableCursorState();
  }
  SortSuspension(const SortSuspension&) = delete;
  SortSuspension& operator=(const SortSuspension&) = delete;

 private:
  TnIndexDataSet* FDataSet;
  int FUncaught = std::uncaught_exceptions();
};

TnIndexDataSet::TnIndexDataSet(TComponent* AOwner)
    : TnDataSet(AOwner), FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  FMasterLink->OnMasterChange = [this](TMasterDataLink*) { MasterChanged(); };
  FMasterLink->OnMasterDisable = [this](TMasterDataLink*) { MasterDisabled(); };
}

TnIndexDataSet::~TnIndexDataSet() {
  Destroying();
  FMasterLink->SetDataSource(nullptr);
  if (TFiltSort* filtSort = FFiltSort) {
    FFiltSort = nullptr;
    filtSort->RemoveFreeNotification(this);
    delete filtSort;
  }
}

// ---- open and close ----

void TnIndexDataSet::InternalOpen() {
  TnDataSet::InternalOpen();
  for (auto& b : FKeyBuffers) {
    b = std::make_unique<TKeyBuffer>();
    b->Data.assign(static_cast<size_t>(FRecBufSize), 0);
    InitKeyBuffer(*b);
  }
  if (!FIndexName.empty()) SwitchToIndex(ResolveIndexName(FIndexName, FFieldsIndex), false);
  CheckMasterRange();
  FixupFieldRelationships();
  FFilterExpr = CompileFilter(this, GetFilterOptions(), GetFilterText());
  FUserFilterExpr = CompileFilter(this, GetFilterOptions(), FUserFilter);
  FFilterActive = GetFiltered();
  ResetCursorFilter();
}

void TnIndexDataSet::InternalClose() {
  TnDataSet::InternalClose();
  FFilterExpr.reset();
  FUserFilterExpr.reset();
  FLookupExpr.reset();
  for (auto& b : FKeyBuffers) b.reset();
  FKeyBuffer = nullptr;
  FIndexDesc.FFieldCount = 0;
  FIndexDesc.FFieldMap.clear();
  FIndexDesc.FDescFieldMap.clear();
  FIndexDesc.FKeySize = 0;
}

void TnIndexDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == dePropertyChange) FIndexDefs.Updated = false;
  TnDataSet::DataEvent(Event, Info);
}

void TnIndexDataSet::LookupDefault(Variant& Result) { Result = Variant(u"(Unknown " + GetRecordName() + u")"); }

bool TnIndexDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) {
  if (GetState() == dsSetKey) {
    Buffer = FKeyBuffer ? FKeyBuffer->Data.data() : nullptr;
    return Buffer != nullptr;
  }
  if (GetState() == dsFilter && FFilterBuffer) {
    Buffer = FFilterBuffer;
    return true;
  }
  return TnDataSet::GetActiveRecBuf(Buffer);
}

// ---- index definitions ----

void TnIndexDataSet::AddIndex(const String& Name, const String& Fields, TIndexOptions Options,
                              const String& DescFields) {
  if (GetActive()) {
    CheckBrowseMode();
    CursorPosChanged();
    if (!CreateIndex(Name, Fields, DescFields, Options)) DuplicateKey(Name);
    FIndexDefs.Updated = false;
    return;
  }
  TIndexDef* def = FIndexDefs.Add(Name, Fields, DescFields.empty() ? Options : TIndexOptions());
  def->DescFields = DescFields;
}

void TnIndexDataSet::DeleteIndex(const String& Name) {
  if (GetActive()) {
    CheckBrowseMode();
    CursorPosChanged();
    if (Name == FIndexName) DatabaseError(u"Cannot delete active index", this);
    DropIndex(Name);
    const Integer i = FIndexDefs.IndexOf(Name);
    if (i >= 0) FIndexDefs.Delete(i);
    return;
  }
  const Integer i = FIndexDefs.IndexOf(Name);
  if (i >= 0) FIndexDefs.Delete(i);
}

void TnIndexDataSet::EmptyIndex(const String& Name) {
  if (GetActive() && Name == FIndexName) DatabaseError(u"Cannot delete active index", this);
  ClearIndex(Name);
}

void TnIndexDataSet::GetIndexNames(std::vector<String>& List) {
  List.clear();
  for (Integer i = 0; i < FIndexDefs.Count(); ++i)
    if (!FIndexDefs.GetItem(i)->Name.empty()) List.push_back(FIndexDefs.GetItem(i)->Name);
}

bool TnIndexDataSet::IndexExists(const String& FieldNames, bool CaseInsensitive) {
  return FIndexDefs.GetIndexForFields(FieldNames, CaseInsensitive) != nullptr;
}

bool TnIndexDataSet::IndexNameExists(const String& Name) { return FIndexDefs.IndexOf(Name) >= 0; }

TIndexDef* TnIndexDataSet::IndexForFields(const String& Fields, bool Check) {
  TIndexDef* d = FIndexDefs.GetIndexForFields(Fields, FIndexFieldOptions.Contains(ixCaseInsensitive));
  if (!d && Check) DatabaseErrorFmt(u"No index for fields '%s'", {Fields}, this);
  return d;
}

void TnIndexDataSet::AddIndexEntry(const String& Name) {
  CheckBrowseMode();
  if (!CreateIndexEntry(Name)) DuplicateKey(Name);
}

String TnIndexDataSet::PrimaryIndexName() {
  for (Integer i = 0; i < FIndexDefs.Count(); ++i)
    if (FIndexDefs.GetItem(i)->Options.Contains(ixPrimary)) return FIndexDefs.GetItem(i)->Name;
  return String();
}

String TnIndexDataSet::PrimaryFieldName() {
  for (Integer i = 0; i < FIndexDefs.Count(); ++i) {
    const TIndexDef* d = FIndexDefs.GetItem(i);
    if ((d->Options.Contains(ixPrimary) || d->Options.Contains(ixUnique)) && d->Fields.find(u';') == String::npos)
      return d->Fields;
  }
  return String();
}

// ---- the active index ----

String TnIndexDataSet::ResolveIndexName(const String& Name, bool ByFields) {
  if (!ByFields) {
    if (IsSortIndexName(Name)) DatabaseError(u"Index is a sort", this);
    return Name;
  }
  if (TIndexDef* d = FIndexDefs.GetIndexForFields(Name, FIndexFieldOptions.Contains(ixCaseInsensitive)))
    return d->Name;
  if (!FIndexFieldAuto) DatabaseErrorFmt(u"Index does not exist. Index: %s", {Name}, this);
  if (!CreateIndex(Name, Name, String(), FIndexFieldOptions)) DuplicateKey(Name);
  if (FIndexDefs.IndexOf(Name) < 0) FIndexDefs.Add(Name, Name, FIndexFieldOptions);
  return Name;
}

void TnIndexDataSet::SelectIndex(const String& Value, bool ByFields) {
  if (GetActive()) CheckBrowseMode();
  if (Value == FIndexName && ByFields == FFieldsIndex) return;
  if (GetActive()) {
    const String resolved = ResolveIndexName(Value, ByFields);
    DisableCursorState();
    try {
      SwitchToIndex(resolved, true);
      CheckMasterRange();
    } catch (...) {
      EnableCursorState();
      throw;
    }
    // The sort is made again on top of the new index, which it reselects when cancelled.
    if (Sorting()) FSaveIndexName = resolved;
    EnableCursorState();
  }
  FIndexName = Value;
  FFieldsIndex = ByFields;
  if (GetActive()) Resync(TResyncMode());
}

void TnIndexDataSet::SetIndexName(const String& Value) { SelectIndex(Value, false); }

void TnIndexDataSet::SetIndexFieldNames(const String& Value) { SelectIndex(Value, !Value.empty()); }

void TnIndexDataSet::KeyIndexRange(Integer& Index) {
  Index += FIndexFieldOffset;
  if (Index < 0 || Index >= FIndexDesc.FFieldCount) DatabaseError(u"Field index out of range", this);
}

TField* TnIndexDataSet::GetIndexField(Integer Index) {
  KeyIndexRange(Index);
  const Integer no = FIndexDesc.FFieldMap[static_cast<size_t>(Index)];
  for (TField* f : Fields())
    if (f->GetFieldNo() == no) return f;
  const String name = no >= 1 && no <= FieldDefs().Count() ? FieldDefs().GetItem(no - 1)->Name : IntToStr(no);
  DatabaseErrorFmt(u"Cannot access index field '%s'", {name}, this);
}

void TnIndexDataSet::SetIndexField(Integer Index, TField* Value) { GetIndexField(Index)->SetAsVariant(Value->GetAsVariant()); }

bool TnIndexDataSet::IndexFieldExists(Integer Index) {
  KeyIndexRange(Index);
  const Integer no = FIndexDesc.FFieldMap[static_cast<size_t>(Index)];
  for (TField* f : Fields())
    if (f->GetFieldNo() == no) return true;
  return false;
}

bool TnIndexDataSet::GetIsIndexField(TField* Field) const {
  if (Field->GetFieldNo() <= 0) return false;
  for (Integer i = FIndexFieldOffset; i < FIndexDesc.FFieldCount; ++i)
    if (FIndexDesc.FFieldMap[static_cast<size_t>(i)] == Field->GetFieldNo()) return true;
  return false;
}

String TnIndexDataSet::IndexValue() {
  if (!GetActive()) return String();
  if (FIndexDesc.FFieldCount == 0) return IntToStr(GetRecNo());
  String result;
  for (Integer i = 0; i < FIndexDesc.FFieldCount - FIndexFieldOffset; ++i) {
    if (i) result += u' ';
    result += GetIndexField(i)->GetAsString();
  }
  return result;
}

bool TnIndexDataSet::CanLocateByIndex(const TFieldArray& Fields, Integer High, bool CaseInsensitive) {
  if (CaseInsensitive && !FIndexDesc.FOptions.Contains(ixCaseInsensitive)) return false;
  if (FIndexDesc.FFieldCount - FIndexFieldOffset < High + 1) return false;
  if (static_cast<Integer>(Fields.size()) != High + 1) return false;
  for (Integer i = 0; i <= High; ++i)
    if (FIndexDesc.FFieldMap[static_cast<size_t>(i + FIndexFieldOffset)] != Fields[static_cast<size_t>(i)]->GetFieldNo())
      return false;
  return true;
}

// ---- key editing ----

void TnIndexDataSet::BeginKey(Integer Index, bool Clear) {
  CheckBrowseMode();
  FKeyBuffer = FKeyBuffers.at(static_cast<size_t>(Index)).get();
  CopyKey(Index, kiRestore);
  if (Clear) InitKeyBuffer(*FKeyBuffer);
  SetState(dsSetKey);
  SetModified(FKeyBuffer->Modified);
  DataEvent(deDataSetChange, 0);
}

void TnIndexDataSet::EndKey(bool Keep) {
  if (Keep) {
    FKeyBuffer->Modified = GetModified();
  } else {
    *FKeyBuffer = *FKeyBuffers[kiRestore];
  }
  DataEvent(deCheckBrowseMode, 0);
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

void TnIndexDataSet::Post() {
  if (GetState() != dsSetKey) {
    TnDataSet::Post();
    return;
  }
  DataEvent(deCheckBrowseMode, 0);  // the controls write their pending key values
  EndKey(true);
}

void TnIndexDataSet::Cancel() {
  if (GetState() != dsSetKey) {
    TnDataSet::Cancel();
    return;
  }
  EndKey(false);
}

void TnIndexDataSet::CheckSetKeyMode() {
  if (GetState() != dsSetKey) DatabaseError(SDB::NotEditing, this);
}

bool TnIndexDataSet::GetKeyExclusive() {
  CheckSetKeyMode();
  return FKeyBuffer->Exclusive;
}

void TnIndexDataSet::SetKeyExclusive(bool Value) {
  CheckSetKeyMode();
  FKeyBuffer->Exclusive = Value;
}

Integer TnIndexDataSet::GetKeyFieldCount() {
  CheckSetKeyMode();
  return FKeyBuffer->FieldCount;
}

void TnIndexDataSet::SetKeyFieldCount(Integer Value) {
  CheckSetKeyMode();
  FKeyBuffer->FieldCount = Value;
}

bool TnIndexDataSet::SameKey(Integer A, Integer B) {
  const TKeyBuffer& a = *FKeyBuffers[static_cast<size_t>(A)];
  const TKeyBuffer& b = *FKeyBuffers[static_cast<size_t>(B)];
  return a.Modified == b.Modified && a.Exclusive == b.Exclusive && a.FieldCount == b.FieldCount && a.Data == b.Data;
}

void TnIndexDataSet::CopyKey(Integer From, Integer To) {
  if (From != To) *FKeyBuffers[static_cast<size_t>(To)] = *FKeyBuffers[static_cast<size_t>(From)];
}

// Fills key buffer KeyIndex from Values, one per key field; blank values are skipped when
// SkipBlank, and the key then uses the fields up to the last value set. The temporary state
// is restored when an assignment fails.
bool TnIndexDataSet::SetKeyFields(Integer KeyIndex, const TKeyValues& Values, bool SkipBlank) {
  if (FIndexDesc.FFieldCount == 0) DatabaseError(SDB::NoFieldIndexes, this);
  const bool savedModified = GetModified();
  TKeyBuffer* savedKey = FKeyBuffer;
  const TDataSetState saved = SetTempState(dsSetKey);
  try {
    FKeyBuffer = FKeyBuffers[static_cast<size_t>(KeyIndex)].get();
    InitKeyBuffer(*FKeyBuffer);
    SetModified(false);
    Integer count = 0;
    for (size_t i = 0; i < Values.size(); ++i) {
      if (SkipBlank && IsBlank(Values[i])) continue;
      GetIndexField(static_cast<Integer>(i))->SetAsVariant(Values[i]);
      count = static_cast<Integer>(i) + 1;
    }
    FKeyBuffer->FieldCount = SkipBlank ? count : static_cast<Integer>(Values.size());
    // Field writes in a temporary state leave the dataset's flag alone: a key is modified
    // when any value was assigned.
    FKeyBuffer->Modified = count > 0 || (!SkipBlank && !Values.empty());
  } catch (...) {
    RestoreState(saved);
    FKeyBuffer = savedKey;
    SetModified(savedModified);
    throw;
  }
  RestoreState(saved);
  FKeyBuffer = savedKey;
  SetModified(savedModified);
  return true;
}

bool TnIndexDataSet::SetKeyFieldsVar(Integer KeyIndex, const Variant& Values) {
  TKeyValues values;
  if (VarIsArray(Values)) {
    for (Integer i = VarArrayLowBound(Values); i <= VarArrayHighBound(Values); ++i)
      values.push_back(VarArrayGet(Values, i));
  } else {
    values.push_back(Values);
  }
  return SetKeyFields(KeyIndex, values, false);
}

// ---- key search ----

bool TnIndexDataSet::FindKey(const TKeyValues& KeyValues) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, KeyValues, false);
  return GotoKey();
}

void TnIndexDataSet::FindNearest(const TKeyValues& KeyValues) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, KeyValues, false);
  GotoNearest();
}

void TnIndexDataSet::KeyFound(TResyncMode Mode) {
  FForceEmpty = false;
  Resync(Mode);
  DoAfterScroll();
}

Integer TnIndexDataSet::LocateFirst(const String& FieldName, Integer Value, Integer Dir) {
  TField* field = FieldByName(FieldName);
  const bool filtered = GetFiltered();
  SetFiltered(false);
  Integer lo = 1;
  try {
    Integer hi = RecordMax() + 1;
    while (hi > lo) {
      const Integer mid = (lo + hi) / 2;
      SetRecNo(mid);
      const Integer v = field->GetAsInteger();
      if (v != 0 && static_cast<Int64>(v) * Dir >= static_cast<Int64>(Value) * Dir) hi = mid;
      else lo = mid + 1;
    }
  } catch (...) {
    SetFiltered(filtered);
    throw;
  }
  SetFiltered(filtered);
  return lo;
}

// ---- ranges ----

void TnIndexDataSet::SetRange(const TKeyValues& StartValues, const TKeyValues& EndValues) {
  CheckBrowseMode();
  SortSuspension suspend(this);
  SetKeyFields(kiRangeStart, StartValues, false);
  SetKeyFields(kiRangeEnd, EndValues, false);
  ApplyRange();
}

void TnIndexDataSet::SetRangeLast(const TKeyValues& StartValues, const TKeyValues& EndValues) {
  CheckBrowseMode();
  SortSuspension suspend(this);
  SetKeyFields(kiRangeStart, StartValues, false);
  SetKeyFields(kiRangeEnd, EndValues, false);
  ApplyRangeLast();
}

void TnIndexDataSet::SetRangeVar(const Variant& StartValues, const Variant& EndValues) {
  CheckBrowseMode();
  SortSuspension suspend(this);
  SetKeyFieldsVar(kiRangeStart, StartValues);
  SetKeyFieldsVar(kiRangeEnd, EndValues);
  ApplyRange();
}

void TnIndexDataSet::SetRangeEx(const TKeyValues& StartValues, const TKeyValues& EndValues) {
  CheckBrowseMode();
  SortSuspension suspend(this);
  SetKeyFields(kiRangeStart, StartValues, true);
  SetKeyFields(kiRangeEnd, EndValues, true);
  ApplyRange();
}

void TnIndexDataSet::ApplyRange() {
  FForceEmpty = false;
  CheckBrowseMode();
  {
    SortSuspension suspend(this);
    SetCursorRange();
  }
  First();
  DataEvent(deTotalChange, 0);
}

void TnIndexDataSet::ApplyRangeLast() {
  FForceEmpty = false;
  CheckBrowseMode();
  {
    SortSuspension suspend(this);
    SetCursorRange();
  }
  Last();
  DataEvent(deTotalChange, 0);
}

void TnIndexDataSet::RelaxRange() {
  FForceEmpty = false;
  CheckBrowseMode();
  UpdateCursorPos();
  SortSuspension suspend(this);
  ResetCursorRange();
}

void TnIndexDataSet::CancelRange() {
  RelaxRange();
  Resync(TResyncMode());
  DataEvent(deTotalChange, 0);
}

void TnIndexDataSet::EnsureUnranged() {
  if (IsRanged() || FForceEmpty) CancelRange();
}

bool TnIndexDataSet::IsRanged() {
  if (!FKeyBuffers[kiCurRangeStart]) return false;
  return FKeyBuffers[kiCurRangeStart]->Modified || FKeyBuffers[kiCurRangeEnd]->Modified;
}

void TnIndexDataSet::ForceEmpty(bool Value) {
  if (GetActive()) CheckBrowseMode();
  FForceEmpty = Value;
  if (GetActive()) First();
}

// ---- master-detail ----

TDataSource* TnIndexDataSet::GetMasterSource() const { return FMasterLink->GetDataSource(); }

void TnIndexDataSet::SetMasterSource(TDataSource* Value) {
  if (Value && Value->GetDataSet() == this) DatabaseError(SDB::CircularDataLink, this);
  FMasterLink->SetDataSource(Value);
}

const String& TnIndexDataSet::GetMasterFields() const { return FMasterLink->GetFieldNames(); }

void TnIndexDataSet::SetMasterFields(const String& Value) { FMasterLink->SetFieldNames(Value); }

bool TnIndexDataSet::MasterLinked() const { return FMasterLink->GetActive() && !FMasterLink->GetFields().empty(); }

void TnIndexDataSet::UpdateRange() { SetLinkRanges(FMasterLink->GetFields()); }

void TnIndexDataSet::CheckMasterRange() {
  if (!MasterLinked()) return;
  UpdateRange();
  SetCursorRange();
}

void TnIndexDataSet::SetLinkRanges(const std::vector<TField*>& MasterFields) {
  TKeyBuffer* savedKey = FKeyBuffer;
  const TDataSetState saved = SetTempState(dsSetKey);
  try {
    FKeyBuffer = FKeyBuffers[kiRangeStart].get();
    InitKeyBuffer(*FKeyBuffer);
    FKeyBuffer->Modified = true;
    for (size_t i = 0; i < MasterFields.size(); ++i)
      GetIndexField(static_cast<Integer>(i))->SetAsVariant(MasterFields[i]->GetAsVariant());
    FKeyBuffer->FieldCount = static_cast<Integer>(MasterFields.size());
  } catch (...) {
    RestoreState(saved);
    FKeyBuffer = savedKey;
    throw;
  }
  RestoreState(saved);
  FKeyBuffer = savedKey;
  CopyKey(kiRangeStart, kiRangeEnd);
}

void TnIndexDataSet::MasterChanged() {
  if (!GetActive()) return;
  CheckBrowseMode();
  UpdateRange();
  ApplyRange();
}

void TnIndexDataSet::MasterDisabled() {
  if (!GetActive()) return;
  CheckBrowseMode();
  CancelRange();
}

void TnIndexDataSet::DoAfterScroll() {
  CheckMasterRange();
  TnDataSet::DoAfterScroll();
}

void TnIndexDataSet::DoOnNewRecord() {
  if (MasterLinked() && FIndexDesc.FFieldCount - FIndexFieldOffset >= 1) {
    const auto& master = FMasterLink->GetFields();
    const size_t n = std::min(master.size(), static_cast<size_t>(FIndexDesc.FFieldCount - FIndexFieldOffset));
    for (size_t i = 0; i < n; ++i) GetIndexField(static_cast<Integer>(i))->SetAsVariant(master[i]->GetAsVariant());
  }
  TnDataSet::DoOnNewRecord();
}

// ---- selections ----

void TnIndexDataSet::ApplySelections(const String& aFieldName, const String& aFrom, const String& aTo) {
  if (FIndexDesc.FFieldCount - FIndexFieldOffset >= 1 && IndexFieldExists(0) &&
      GetIndexField(0)->GetFieldName() == aFieldName) {
    SetRangeEx(TKeyValues{Variant(aFrom)}, TKeyValues{Variant(aTo)});
    return;
  }
  if (aFrom != aTo) {
    AddFilter(aFieldName, u">=", aFrom);
    AddFilter(aFieldName, u"<=", aTo);
  } else {
    AddFilter(aFieldName, u"=", aFrom);
  }
}

void TnIndexDataSet::ApplyTransactionSelection(const Variant& aPeriodFrom, const Variant& aPeriodTo, bool) {
  Assert(FIndexDesc.FFieldCount > 0, u"ApplyTransactionSelection needs an active index");
  if (IndexFieldExists(0) && GetIndexField(0)->GetFieldName() == u"PeriodID")
    SetRange(TKeyValues{aPeriodFrom}, TKeyValues{aPeriodTo});
}

// ---- user filter ----


namespace {

// Text as a value of the field's type; the type's conversion error when it is not one.
Variant CriteriaValue(TField* Field, const String& Value) {
  const String text = TrimRight(Value);
  switch (Field->GetDataType()) {
    case ftString: case ftWideString: case ftMemo:
      return Variant(Value);  // trailing blanks stay inside the literal
    case ftDate: case ftTime: case ftDateTime:
      return Variant::FromDate(ParseDateTimeDef(Value));
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
      return Variant(StrToInt(Trim(text)));
    case ftLargeint:
      return Variant(static_cast<long long>(StrToInt64(Trim(text))));
    case ftFloat: case ftBCD:
      return Variant(StrToFloat(Trim(text)));
    case ftCurrency:
      return Variant(StrToCurr(Trim(text)));
    case ftBoolean:
      return Variant(StrToBool(Trim(text)));
    default:
      return Variant(text);
  }
}

}  // namespace

void TnIndexDataSet::AddFilter(const String& FieldName, const String& Op, const String& Value) {
  if (Trim(Value).empty()) return;
  TField* field = FieldByName(FieldName);
  const String literal = CheckFilterLanguage().Literal(CriteriaValue(field, Value));
  SetUserFilter(CombineFilterText(FUserFilter, u"and", FieldName + Op + literal));
  SetFiltered(true);
}


void TnIndexDataSet::SetSuppressUpper(bool Value) {
  CheckInactive();
  FSuppressUpper = Value;
}

}  // namespace ledgora
