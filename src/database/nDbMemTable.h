// TnDbMemTable: a memory table tied to the database's tables. It serves as a lookup cache
// that is filled one record at a time from a table (CachedLocate and its checking forms), and
// it can join a transaction's after-commit list (TzvDatabase::AfterTable) so that the
// temporary numbers its rows hold are replaced by the committed ones when the outermost
// commit ends. A freed table leaves that list, so the commit never reaches a dead table.
#pragma once

#include "nMemTable.h"

namespace ledgora {

class TDbMemCache;
class TzvDatabase;

class TnDbMemTable : public TnCustomMemTable {
 public:
  using TnCustomMemTable::TnCustomMemTable;
  ~TnDbMemTable() override;

  // Locates the key in this table; when absent, locates it in CacheTable and appends a copy
  // of that record through the field maps, which are built on first use and kept by the
  // caller. True when found either way; a hit here leaves CacheTable untouched.
  bool CachedLocate(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                    TnBaseDataSet* CacheTable, TFieldArray& CacheFields, TFieldArray& MemFields);
  // CachedLocate for the one key Field holds; "%s %s not found" (this table's record name,
  // naming Field) when neither table has it.
  void CachedCheckLocate(StringView KeyField, TField* Field, TnBaseDataSet* CacheTable, TFieldArray& CacheFields,
                         TFieldArray& MemFields);
  // CachedCheckLocate, then "%s is inactive" when the record found has a set Inactive field.
  void CachedCheckActive(StringView KeyField, TField* Field, TnBaseDataSet* CacheTable, TFieldArray& CacheFields,
                         TFieldArray& MemFields);

  // The cache that keeps this table a copy of a database table; nil when it has none.
  virtual TDbMemCache* GetMemCache() const { return nullptr; }
  // Refills the rows from the cache's table, which another process may have changed;
  // nothing without a cache, or while this table or the source is being edited.
  void UpdateCache();

  // The database whose transaction lists this table after the commit; nil when none.
  TzvDatabase* AfterDatabase() const { return FAfterDatabase; }
  // Called by TzvDatabase::AfterTable.
  void SetAfterDatabase(TzvDatabase* Database);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TzvDatabase* FAfterDatabase = nullptr;
};

}  // namespace ledgora
