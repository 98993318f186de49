// TzvMemTable: a database memory table that carries the layout of a table of the database.
// TableName names that table (it may be empty); with a cache table the memory table takes the
// cache table's columns when it declares no fields of its own, and fills itself with every
// record of the cache table when it opens.
#pragma once

#include <memory>

#include "DbMemCache.h"
#include "nDbMemTable.h"

namespace ledgora {

class TzvCustomTable;

class TzvMemTable : public TnDbMemTable {
 public:
  using TnDbMemTable::TnDbMemTable;
  ~TzvMemTable() override;

  // Each refuses an open table ("Cannot perform this operation on an open dataset").
  void SetTableName(const String& Value);
  const String& GetTableName() const { return FTableName; }
  void SetCacheTable(TzvCustomTable* Value);
  TzvCustomTable* GetCacheTable() const { return FCacheTable; }
  // While open with a cache table: the cache that refills the rows after the table's
  // records change (see TzvDatabase::UpdateCaches).
  TDbMemCache* GetMemCache() const override { return FMemCache.get(); }

 protected:
  bool BuildFieldDefs(bool InfoQuery) override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String FTableName;
  TzvCustomTable* FCacheTable = nullptr;
  std::unique_ptr<TDbMemCache> FMemCache;
};

}  // namespace ledgora
