// TDbMemCache: a memory table kept as a copy of a database table. The table's cursors report
// every record written (in a transaction, at its commit, and when a rollback takes a change
// back); the cache then counts as dirty, and the database refills the memory table from the
// table when the transaction ends (TzvDatabase::UpdateCaches, CheckCaches), or the memory
// table asks for it (TnDbMemTable::UpdateCache). A memory table that is being edited keeps
// its rows and stays dirty until a later refresh, so a pending edit is never lost.
#pragma once

#include "LVDataset_Copy.h"
#include "ZvCursorOwner.h"

namespace ledgora {

class TnDbMemTable;
class TzvCustomTable;
class TzvDatabase;

class TDbMemCache {
 public:
  // Hooks the table's record events; the database lists the cache (nil: none).
  TDbMemCache(TzvCustomTable* Table, TnDbMemTable* MemTable, TzvDatabase* Database);
  ~TDbMemCache();
  TDbMemCache(const TDbMemCache&) = delete;
  TDbMemCache& operator=(const TDbMemCache&) = delete;

  // A record event of Owner (the cache's table): the rows no longer match it.
  void CacheEvent(TzvCustomTable* Owner, TzvDataEvent Event, Integer RecNo, const Byte* Buffer);
  bool Dirty() const { return FDirty; }
  void SetDirty() { FDirty = true; }
  // Refills the memory table from the table when dirty, or always with Force; true when it
  // did. Both datasets must be open and browsing, else the cache stays as it is.
  bool Update(bool Force);

  TzvCustomTable* Table() const { return FTable; }
  TnDbMemTable* MemTable() const { return FMemTable; }
  // The table went away first: the cache no longer refills.
  void TableFreed() { FTable = nullptr; }
  // The database went away first.
  void DatabaseFreed() { FDatabase = nullptr; }

 private:
  TzvCustomTable* FTable;
  TnDbMemTable* FMemTable;
  TzvDatabase* FDatabase;
  TFieldArray FSourceFields, FDestFields;
  bool FDirty = false;
};

}  // namespace ledgora
