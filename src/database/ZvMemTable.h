// TzvMemTable: a database memory table that carries the layout of a table of the database.
// TableName names that table (it may be empty); with a cache table the memory table takes the
// cache table's columns when it declares no fields of its own (with AllFields, the columns
// it does not declare as hidden fields), fills itself with every record of the cache table
// when it opens, and is kept a copy of it while open (TDbMemCache).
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
  // The dictionary's field access rules of TableName over the open table's fields (rules for
  // fields it does not declare are skipped); nothing without a table name.
  void CheckFieldAccess();
  // A system table's layout: the table name, upper-cased, begins with "SY".
  bool IsSystem() const;
  // While open with a cache table: the cache that refills the rows after the table's
  // records change (see TzvDatabase::UpdateCaches).
  TDbMemCache* GetMemCache() const override { return FMemCache.get(); }

 protected:
  bool BuildFieldDefs(bool InfoQuery) override;
  // AllFields with declared fields: every data column of the cache table that the memory
  // table does not declare joins it as a hidden, non-required field (label, read-only flag
  // and domain as the table has them), so whole records copy across.
  void AddAllFields(bool InfoQuery) override;
  // Sorts resolve the dictionary's field aliases of TableName, as a table's do.
  TFiltSort* NewFiltSort() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String FTableName;
  TzvCustomTable* FCacheTable = nullptr;
  std::unique_ptr<TDbMemCache> FMemCache;
};

}  // namespace ledgora
