// TnIndexDataSet: filters and the filter and sort object. The platform filter text, the
// user filter and OnFilterRecord are evaluated against each record the storage reads
// (FilterRecord), together with the condition of a locate in progress. Compiled conditions
// exist only while the dataset is open; a text that does not compile leaves the previous
// filter and its text in force. Sorts are in nIndexDataSet_Sorts.cpp.
#include "FiltSort.h"
#include "LVDataset.h"
#include "SysUtils.h"
#include "nIndexDataSet.h"

namespace ledgora {

namespace {

// Sets a flag for a scope and puts the old value back, also on failure.
class FlagScope {
 public:
  FlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
  ~FlagScope() { FFlag = FSaved; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
  bool FSaved;
};

}  // namespace

// ---- changing a filter ----

void TnIndexDataSet::FilterChanged() {
  if (!GetActive() || !GetFiltered()) return;
  ResetCursorFilter();
  First();
  DataEvent(deTotalChange, 0);
}

void TnIndexDataSet::UpdateFilterText(const String& Text, TFilterOptions Options) {
  if (GetActive()) CheckBrowseMode();
  if (Text == GetFilterText() && Options == GetFilterOptions()) return;
  if (GetActive()) FFilterExpr = CompileFilter(this, Options, Text);
  TnDataSet::SetFilterText(Text);
  TnDataSet::SetFilterOptions(Options);
  FilterChanged();
}

void TnIndexDataSet::SetFilterText(const String& Value) { UpdateFilterText(Value, GetFilterOptions()); }

void TnIndexDataSet::SetFilterOptions(TFilterOptions Value) { UpdateFilterText(GetFilterText(), Value); }

void TnIndexDataSet::SetUserFilter(const String& Value) {
  if (GetActive()) CheckBrowseMode();
  if (Value == FUserFilter) return;
  // Compiled first, so that an error leaves the old filter in force.
  if (GetActive()) FUserFilterExpr = CompileFilter(this, GetFilterOptions(), Value);
  FUserFilter = Value;
  FilterChanged();
}

void TnIndexDataSet::SetFiltered(bool Value) {
  if (GetActive()) CheckBrowseMode();
  if (Value == GetFiltered()) return;
  FFilterActive = Value;
  TnDataSet::SetFiltered(Value);
  if (!GetActive()) return;
  ResetCursorFilter();
  First();
}

void TnIndexDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  // Handlers are compared by their target: the same function set again changes nothing.
  const TFilterRecordEvent& old = GetOnFilterRecord();
  if (!old && !Value) return;
  if (old && Value && old.target_type() == Value.target_type() && old.target<void (*)(TDataSet*, bool&)>() &&
      Value.target<void (*)(TDataSet*, bool&)>() &&
      *old.target<void (*)(TDataSet*, bool&)>() == *Value.target<void (*)(TDataSet*, bool&)>())
    return;
  TnDataSet::SetOnFilterRecord(Value);
  FilterChanged();
}

void TnIndexDataSet::ClearUserFilter() {
  SetFiltered(false);
  SetUserFilter(String());
}

bool TnIndexDataSet::Filtering() const {
  return GetFiltered() && (FFilterExpr || FUserFilterExpr || GetOnFilterRecord());
}

void TnIndexDataSet::CheckFilter(const String& Value) {
  if (!Value.empty()) CheckFilterLanguage().CreateText(this, GetFilterOptions(), Value);
}

void TnIndexDataSet::ResetCursorFilter() {
  CancelCursorFilter();
  ApplyCursorFilter();
}

// ---- evaluating ----

bool TnIndexDataSet::FilterRecord(TRecordBuffer Buffer) {
  if (!FFilterActive && FFilterClone) {
    if (auto* source = dynamic_cast<TnIndexDataSet*>(ClonedFrom())) return source->FilterRecord(Buffer);
  }
  bool accept = true;
  if (!FFilterActive && !FLookupExpr) return accept;
  const bool modified = GetModified();
  TRecordBuffer savedBuffer = FFilterBuffer;
  FFilterBuffer = Buffer;
  const TDataSetState saved = SetTempState(dsFilter);
  auto restore = [&] {
    RestoreState(saved);
    FFilterBuffer = savedBuffer;
    SetModified(modified);
  };
  try {
    if (FFilterActive) {
      if (FFilterExpr && !FFilterExpr->Evaluate()) accept = false;
      if (accept && FUserFilterExpr && !FUserFilterExpr->Evaluate()) accept = false;
      if (accept && GetOnFilterRecord()) {
        // A failing handler is reported and its verdict so far stands.
        try {
          GetOnFilterRecord()(this, accept);
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& E) {
          InternalHandleException(E);
        }
      }
    }
    if (accept && FLookupExpr && !FLookupExpr->Evaluate()) accept = false;
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return accept;
}

bool TnIndexDataSet::IsFiltered() {
  CheckActive();
  FlagScope force(FFilterActive, true);
  TRecordBuffer buffer = ActiveBuffer();
  if (GetActiveRecord() >= GetBufferRecordCount()) return false;
  return !FilterRecord(buffer);
}

void TnIndexDataSet::SetFilterClone(bool Value) {
  if (Value == FFilterClone) return;
  FFilterClone = Value;
  if (!GetActive()) return;
  if (auto* source = dynamic_cast<TnIndexDataSet*>(ClonedFrom()))
    if (source->GetFiltered()) First();
}

bool TnIndexDataSet::FieldInFilterSort(TField* Field) {
  if (FieldInSort(Field)) return true;
  bool found = false;
  auto walk = [&](const IFilterCondition* Condition) {
    if (Condition)
      Condition->ForEachField([&](TField* Node) { found = found || ExpressionIsField(Node, Field); });
  };
  if (GetActive()) {
    walk(FFilterExpr.get());
    walk(FUserFilterExpr.get());
  } else {
    walk(CompileFilter(this, GetFilterOptions(), GetFilterText()).get());
    walk(CompileFilter(this, GetFilterOptions(), FUserFilter).get());
  }
  return found;
}

bool TnIndexDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  FlagScope force(FFilterActive, true);
  if (Restart) {
    if (GoForward) First();
    else Last();
    // The record that First or Last shows already passed the filters.
    if (!IsEmpty()) {
      DoAfterScroll();
      return true;
    }
    return false;
  }
  UpdateCursorPos();
  CursorPosChanged();
  TRecordBuffer buffer = TempBuffer();
  if (GetRecord(buffer, GoForward ? gmNext : gmPrior, true) != grOK) return false;
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// ---- the filter and sort object ----

TBaseFiltSort* TnIndexDataSet::GetFiltSort() {
  if (!FFiltSort) {
    FFiltSort = NewFiltSort();
    FFiltSort->SetDataSet(this);
    FFiltSort->FreeNotification(this);
  }
  return FFiltSort;
}

TFiltSort* TnIndexDataSet::NewFiltSort() { return new TFiltSort(nullptr); }

bool TnIndexDataSet::CheckFilterSort() { return FFiltSort && !FFiltSort->IsEmpty(); }

void TnIndexDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TnDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFiltSort) FFiltSort = nullptr;
}

}  // namespace ledgora
