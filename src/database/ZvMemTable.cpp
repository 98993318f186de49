// TzvMemTable: the layout and the first fill from the cache table.
#include "ZvMemTable.h"

#include "DbMemCache.h"
#include "LVDataset_Copy.h"
#include "SysUtils.h"
#include "ZvFieldAccess.h"
#include "ZvFiltSort_Object.h"
#include "ZvTable.h"

namespace ledgora {

// An open table may be freed: the cache and the notification go without the closed-table
// check that SetCacheTable makes.
TzvMemTable::~TzvMemTable() {
  FMemCache.reset();
  if (FCacheTable) RemoveFreeNotification(FCacheTable);
  FCacheTable = nullptr;
}

void TzvMemTable::SetTableName(const String& Value) {
  CheckInactive();
  FTableName = Value;
}

void TzvMemTable::SetCacheTable(TzvCustomTable* Value) {
  if (Value == FCacheTable) return;
  CheckInactive();
  if (FCacheTable) RemoveFreeNotification(FCacheTable);
  FCacheTable = Value;
  if (FCacheTable) {
    FreeNotification(FCacheTable);
    if (FTableName.empty()) FTableName = FCacheTable->GetTableName();
  }
}

void TzvMemTable::Notification(TComponent* AComponent, TOperation Operation) {
  TnDbMemTable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCacheTable) {
    if (FMemCache) FMemCache->TableFreed();
    FCacheTable = nullptr;
  }
}

bool TzvMemTable::BuildFieldDefs(bool InfoQuery) {
  if (TnDbMemTable::BuildFieldDefs(InfoQuery) || !FCacheTable) return true;
  // No declared fields: the cache table's data columns, as fields of this table.
  FCacheTable->Open();
  TFieldDefs& defs = FieldDefs();
  defs.Clear();
  for (TField* f : FCacheTable->Fields())
    if (f->GetFieldKind() == fkData) defs.Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), false);
  if (!InfoQuery) CreateFields();
  return true;
}

void TzvMemTable::AddAllFields(bool InfoQuery) {
  (void)InfoQuery;
  if (!GetAllFields() || !FCacheTable || Fields().empty()) return;
  FCacheTable->Open();
  for (TField* f : FCacheTable->Fields()) {
    if (f->GetFieldKind() != fkData || FindField(f->GetFieldName())) continue;
    TField* added = CloneField(f, this);
    added->SetVisible(false);
    added->SetRequired(false);
  }
}

void TzvMemTable::DoAfterOpen() {
  if (FCacheTable) {
    FCacheTable->Open();
    TFieldArray sourceFields, destFields;
    InitFieldMaps(FCacheTable, this, sourceFields, destFields);
    CopyRecords(FCacheTable, this, sourceFields, destFields);
    First();
    FMemCache = std::make_unique<TDbMemCache>(FCacheTable, this, FCacheTable->GetDatabase());
  }
  TnDbMemTable::DoAfterOpen();
}

void TzvMemTable::CheckFieldAccess() {
  CheckActive();
  if (!FTableName.empty()) ApplyFieldAccess(this, FTableName, false);
}

bool TzvMemTable::IsSystem() const { return UpperCase(FTableName).starts_with(u"SY"); }

TFiltSort* TzvMemTable::NewFiltSort() { return new TzvFiltSort(nullptr); }

void TzvMemTable::DoBeforeClose() {
  FMemCache.reset();
  TnDbMemTable::DoBeforeClose();
}

}  // namespace ledgora
