// TnDataSet: field layout customisation. The dataset keeps a snapshot of its developer's
// layout (the default field list, built at most once), can return to it, and decides when
// the installed customisation handlers run; storing and applying customisations is theirs.
// With no handler installed nothing here changes the layout.
#include "LVDataset_Copy.h"
#include "nDataSet.h"
#include "nField.h"
#include "nNumericFields.h"
#include "uFieldList.h"

namespace ledgora {

void TnDataSet::SaveDefaultFieldList() {
  if (FDefaultFieldList) return;
  if (OnSaveDefaultFieldList) OnSaveDefaultFieldList(this);
  BuildFieldList(FDefaultFieldList, this);
}

void TnDataSet::FixupDefaultFieldList() {
  if (!FDefaultFieldList) return;
  for (Integer i = FDefaultFieldList->Count() - 1; i >= 0; --i) {
    auto* f = dynamic_cast<TnField*>(FindField(FDefaultFieldList->GetItem(i)->FieldName));
    if (f && (f->GetUnViewable() || f->NonCustomisable)) FDefaultFieldList->Delete(i);
  }
}

void TnDataSet::RestoreFromDefaultFieldList() {
  SaveDefaultFieldList();
  for (TField* field : Fields()) {
    auto* f = dynamic_cast<TnField*>(field);
    if (!f) continue;
    const Integer i = FDefaultFieldList->FindField(f->GetFieldName());
    if (i < 0) continue;
    const TnFieldListItem* item = FDefaultFieldList->GetItem(i);
    f->SetVisible(item->Visible);
    f->SetDisplayLabel(item->DisplayLabel);
    f->SetDisplayWidth(item->DisplayWidth);
    if (item->Group < 0 || item->Group > 255) throw ERangeError();
    f->SetGroup(static_cast<Byte>(item->Group));
    f->SetVisible(item->Visible);
    f->SetLabelWidth(item->LabelWidth);
    f->SetRow(item->Row);
    if (auto* numeric = dynamic_cast<TnNumericField*>(f)) numeric->Total = item->Total;
    f->LabelVisible = item->LabelVisible;
    f->FreezeExcel = item->FreezeExcel;
  }
}

void TnDataSet::LoadCustomisation() {
  const TLoadCustomisationEvent& load = GetDataSetLoadCustomisationEvent(this);
  if (!load) return;
  SaveDefaultFieldList();
  if (load(this, CustomUserCode)) {
    DataEvent(deLayoutChange, 0);
    NotifyCustomised();
  }
}

void TnDataSet::NotifyCustomised() {
  if (OnCustomised) OnCustomised(this);
}

bool TnDataSet::CustomisationAvailable() {
  const TCustomisationHooks& hooks = CustomisationHooks();
  return static_cast<bool>(hooks.SystemPerform) || static_cast<bool>(hooks.CompanyPerform);
}

void TnDataSet::PerformCustomisation(const String& aVisualControlType, bool AllowTotaling, bool& Applied) {
  const TPerformCustomisationProc& perform = GetDataSetPerformCustomisationProc(this);
  if (perform) perform(this, aVisualControlType, AllowTotaling, Applied);
}

String TnDataSet::GetCustomisationJson() {
  const auto& getter = CustomisationHooks().CustomisationJsonGetter;
  return getter ? getter(this) : String();
}

void TnDataSet::SetCustomisationJson(const String& Value) {
  const auto& setter = CustomisationHooks().CustomisationJsonSetter;
  if (setter) setter(Value, this);
}

}  // namespace ledgora
