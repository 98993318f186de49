// TnDbMemTable: the lookup cache filled on demand and the after-commit registration.
#include "nDbMemTable.h"

#include "DbMemCache.h"
#include "LVDataset_Copy.h"
#include "ZvDatabase.h"
#include "uException.h"

namespace ledgora {

TnDbMemTable::~TnDbMemTable() { SetAfterDatabase(nullptr); }

void TnDbMemTable::SetAfterDatabase(TzvDatabase* Database) {
  if (Database == FAfterDatabase) return;
  if (FAfterDatabase) {
    FAfterDatabase->RemoveAfterTable(this);
    RemoveFreeNotification(FAfterDatabase);
  }
  FAfterDatabase = Database;
  if (FAfterDatabase) FreeNotification(FAfterDatabase);
}

void TnDbMemTable::Notification(TComponent* AComponent, TOperation Operation) {
  TnCustomMemTable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAfterDatabase) FAfterDatabase = nullptr;
}

void TnDbMemTable::UpdateCache() {
  if (TDbMemCache* cache = GetMemCache()) cache->Update(true);
}

bool TnDbMemTable::CachedLocate(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                                TnBaseDataSet* CacheTable, TFieldArray& CacheFields, TFieldArray& MemFields) {
  if (LocateEx(KeyFields, KeyValues, Options)) return true;
  if (!CacheTable->LocateEx(KeyFields, KeyValues, Options)) return false;
  InitFieldMaps(CacheTable, this, CacheFields, MemFields);
  Append();
  try {
    CopyFieldMap(CacheFields, MemFields);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
  return true;
}

void TnDbMemTable::CachedCheckLocate(StringView KeyField, TField* Field, TnBaseDataSet* CacheTable,
                                     TFieldArray& CacheFields, TFieldArray& MemFields) {
  const String text = Field->GetAsString();
  if (!CachedLocate(KeyField, TKeyValues{Variant(text)}, {}, CacheTable, CacheFields, MemFields))
    RecordNotFoundError(text, Field);
}

void TnDbMemTable::CachedCheckActive(StringView KeyField, TField* Field, TnBaseDataSet* CacheTable,
                                     TFieldArray& CacheFields, TFieldArray& MemFields) {
  CachedCheckLocate(KeyField, Field, CacheTable, CacheFields, MemFields);
  TField* inactive = FindField(u"Inactive");
  if (inactive && inactive->GetAsBoolean())
    throw FieldException(u"%s is inactive", {GetRecordName() + u" '" + Field->GetAsString() + u"'"}, Field);
}

}  // namespace ledgora
