// TzvMemTable: a database memory table that carries the layout of a table of the database.
// TableName names that table (it may be empty); with a cache table the memory table takes the
// cache table's columns when it declares no fields of its own, and fills itself with every
// record of the cache table when it opens.
#pragma once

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

 protected:
  bool BuildFieldDefs(bool InfoQuery) override;
  void DoAfterOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String FTableName;
  TzvCustomTable* FCacheTable = nullptr;
};

}  // namespace ledgora
