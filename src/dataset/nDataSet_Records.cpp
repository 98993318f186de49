// TnDataSet: synchronisation, record operations, field-change events, the JSON filter and
// the reference count. Settings and the locate-or-fail searches are in nDataSet.cpp.
#include "FiltSort.h"
#include "nDataSet.h"

namespace ledgora {

void TnDataSet::SetSynchronised(bool Value) {
  FSynchronised = Value;
  if (Value) return;
  if (!OnSynchronise) DatabaseError(u"Error setting Synchronised with missing OnSynchronise event handler", this);
  if (GetActive()) DataEvent(deConnectChange, 0);
}

void TnDataSet::Resynchronise() {
  if (TnDataSet* source = ClonedFrom()) {
    source->Resynchronise();
    return;
  }
  if (FSynchronised || FDontSynchronise) return;
  if (GetActive() && OnSynchronise) OnSynchronise(this);
  FSynchronised = true;
}

void TnDataSet::SuspendRequired(TBoolArray& ReqState) {
  ReqState.assign(Fields().size(), false);
  for (size_t i = 0; i < Fields().size(); ++i) {
    ReqState[i] = Fields()[i]->GetRequired();
    Fields()[i]->SetRequired(false);
  }
}

void TnDataSet::RestoreRequired(const TBoolArray& ReqState) {
  Assert(ReqState.size() == Fields().size(), u"Required states do not match the fields");
  for (size_t i = 0; i < Fields().size(); ++i) Fields()[i]->SetRequired(ReqState[i]);
}

void TnDataSet::PostNoRequired() {
  TBoolArray saved;
  SuspendRequired(saved);
  try {
    Post();
  } catch (...) {
    RestoreRequired(saved);
    throw;
  }
  RestoreRequired(saved);
}

void TnDataSet::ForceModified(bool Value) {
  const TDataSetState s = GetState();
  if (s != dsEdit && s != dsInsert && s != dsSetKey) DatabaseError(SDB::NotEditing, this);
  SetModified(Value);
}

void TnDataSet::DeleteNext() {
  FResyncEOF = true;
  try {
    Delete();
  } catch (...) {
    FResyncEOF = false;
    throw;
  }
  FResyncEOF = false;
}

void TnDataSet::DoBeforeFieldChanged(TField* Field) {
  if (BeforeFieldChanged) BeforeFieldChanged(this, Field);
}

void TnDataSet::DoOnFieldChanged(TField* Field) {
  if (OnFieldChanged) OnFieldChanged(this, Field);
}

void TnDataSet::DoAfterFieldChanged(TField* Field) {
  if (AfterFieldChanged) AfterFieldChanged(this, Field);
  RefreshFieldsReadOnly();
}

String TnDataSet::GetTriggerFieldName() const { return FTriggerField ? FTriggerField->GetFieldName() : String(); }

void TnDataSet::GetTaxRateFields(TField*& RegimeCodeField, TField*& DateField) {
  RegimeCodeField = nullptr;
  DateField = nullptr;
  if (OnGetTaxRateFields) {
    OnGetTaxRateFields(this, RegimeCodeField, DateField);
    return;
  }
  RegimeCodeField = FindField(u"RegimeCode");
  DateField = FindField(u"DocumentDate");
  if (!DateField) DateField = FindField(u"TransactionDate");
}

void TnDataSet::SetFilterJson(const String& Value) {
  TFiltSort filter(nullptr);
  filter.SetDataSet(this);
  filter.SetFilterJson(Value);
  SetFilterText(filter.GetFilter());
  FFilterJson = Value;
}

Integer TnDataSet::_AddRef() {
  ++FRefCount;
  return FRefCountActive ? FRefCount : -1;
}

Integer TnDataSet::_Release() {
  --FRefCount;
  if (!FRefCountActive) return -1;
  const Integer count = FRefCount;
  if (count == 0) delete this;
  return count;
}

void TnDataSet::Free() {
  if (FRefCount != 0) DatabaseErrorFmt(u"References still exist on destruction for %s", {GetName()});
  delete this;
}

}  // namespace ledgora
