// TDbMemCache: dirty marking and the refill of the memory table.
#include "DbMemCache.h"

#include "ZvDatabase.h"
#include "ZvTable.h"
#include "nDbMemTable.h"

namespace ledgora {

TDbMemCache::TDbMemCache(TzvCustomTable* Table, TnDbMemTable* MemTable, TzvDatabase* Database)
    : FTable(Table), FMemTable(MemTable), FDatabase(Database) {
  FTable->SetMemCache(this);
  if (FDatabase) FDatabase->AddMemCache(this);
}

TDbMemCache::~TDbMemCache() {
  if (FTable && FTable->GetMemCache() == this) FTable->SetMemCache(nullptr);
  if (FDatabase) FDatabase->RemoveMemCache(this);
}

void TDbMemCache::CacheEvent(TzvCustomTable* Owner, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  (void)Event;
  (void)RecNo;
  (void)Buffer;
  if (Owner && Owner == FTable) FDirty = true;
}

bool TDbMemCache::Update(bool Force) {
  if (!FDirty && !Force) return false;
  if (!FMemTable->GetActive() || FMemTable->GetState() != dsBrowse) return false;
  if (!FTable || !FTable->GetActive() || FTable->GetState() != dsBrowse) return false;
  FTable->RefreshTable();
  InitFieldMaps(FTable, FMemTable, FSourceFields, FDestFields);
  FMemTable->EmptyTable();
  CopyRecords(FTable, FMemTable, FSourceFields, FDestFields);
  FMemTable->First();
  FDirty = false;
  return true;
}

}  // namespace ledgora

namespace ledgora {

// The table's cursors report written records to it while it feeds a memory cache.
void TzvCustomTable::CacheEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  if (FMemCache) FMemCache->CacheEvent(this, Event, RecNo, Buffer);
}

}  // namespace ledgora
