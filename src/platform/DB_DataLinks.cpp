// Data sources and data links: how a dataset's events reach controls and detail datasets.
// The dataset is in DB.cpp, fields and definitions in DB_Fields.cpp.
#include "DB.h"

#include <algorithm>

namespace ledgora {

// ---- TDataSource ----

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Destroying();
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) {
    FDataSet->RemoveDataSource(this);
    RemoveFreeNotification(FDataSet);
  }
  FDataSet = ADataSet;
  if (FDataSet) {
    FDataSet->AddDataSource(this);
    FreeNotification(FDataSet);
  }
  NotifyState();
  for (TDataLink* l : std::vector<TDataLink*>(FDataLinks)) l->UpdateState();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
    NotifyState();
    for (TDataLink* l : std::vector<TDataLink*>(FDataLinks)) l->UpdateState();
  }
}

void TDataSource::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  NotifyState();
  for (TDataLink* l : std::vector<TDataLink*>(FDataLinks)) l->UpdateState();
}

void TDataSource::Edit() {
  if (FAutoEdit && FDataSet && FDataSet->GetState() == dsBrowse) FDataSet->Edit();
}

void TDataSource::NotifyState() {
  const TDataSetState s = (FDataSet && FEnabled) ? FDataSet->GetState() : dsInactive;
  if (s == FState) return;
  FState = s;
  if (OnStateChange && !IsDestroying()) OnStateChange(this);
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  if (FDataSet && FDataSet->GetActive()) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  auto it = std::find(FDataLinks.begin(), FDataLinks.end(), Link);
  if (it != FDataLinks.end()) FDataLinks.erase(it);
  if (FDataSet && FDataSet->GetActive() && !FDataSet->IsDestroying()) FDataSet->UpdateBufferCount();
}

void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
  for (TDataLink* l : std::vector<TDataLink*>(FDataLinks)) l->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    NotifyState();
    for (TDataLink* l : std::vector<TDataLink*>(FDataLinks)) l->UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deTotalChange:
      if (OnDataChange) OnDataChange(nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// ---- TDataLink ----

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* ADataSource) {
  if (ADataSource == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = ADataSource;
  if (FDataSource) FDataSource->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::GetDataSet() const { return FDataSource ? FDataSource->GetDataSet() : nullptr; }

void TDataLink::SetBufferCount(Integer Value) {
  if (Value < 1) Value = 1;
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  TDataSet* ds = GetDataSet();
  if (ds && ds->GetActive()) ds->UpdateBufferCount();
}

Integer TDataLink::GetActiveRecord() const {
  TDataSet* ds = GetDataSet();
  if (!ds || !ds->GetActive()) return 0;
  return std::clamp(ds->GetActiveRecord() - FFirstRecord, 0, FBufferCount - 1);
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  UpdateState();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::UpdateState() {
  const bool active = FDataSource && FDataSource->GetState() != dsInactive;
  SetActive(active);
  const TDataSetState s = FDataSource ? FDataSource->GetState() : dsInactive;
  SetEditing(active && !FReadOnly && (s == dsEdit || s == dsInsert || s == dsSetKey));
}

void TDataLink::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (FEditing == Value) return;
  FEditing = Value;
  EditingChanged();
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  TDataSet* ds = GetDataSet();
  if (ds) {
    // Keep the active record inside the link's window of records.
    const Integer active = ds->GetActiveRecord();
    if (active < FFirstRecord) FFirstRecord = active;
    else if (active >= FFirstRecord + FBufferCount) FFirstRecord = active - FBufferCount + 1;
  }
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
      break;
    case deDataSetChange:
    case deTotalChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<Integer>(Info));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(Info));
      break;
    default:
      break;
  }
}

// ---- TMasterDataLink ----

TMasterDataLink::TMasterDataLink(TDataSet* ADataSet) : FDataSet(ADataSet) {}

void TMasterDataLink::SetFieldNames(const String& Value) {
  if (FFieldNames == Value) return;
  FFieldNames = Value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (GetActive()) {
    try {
      GetDataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  if (FDataSet && FDataSet->IsDestroying()) return;
  if (GetActive() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDataSet && FDataSet->GetActive()) FDataSet->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* Field) {
  if (!GetDataSource() || GetDataSource()->GetState() == dsSetKey || !GetActive() || FFields.empty()) return;
  if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(this);
}

}  // namespace ledgora
