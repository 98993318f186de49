// A writer of rows into the tables of one folder, all in one transaction of the engine,
// for the fixture builder: it plays the database and the table datasets that the database
// layer plays for a session (transaction context, commit services, cursor owners).
//
// States: idle (no transaction) -> Begin -> writing (Add) -> Commit -> idle; a failure in
// Add or Commit rolls the transaction back (nothing reaches the files) and raises.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Types.h"
#include "Variant.h"

namespace ledgora {

class TSeedDatabase;
class TSeedTable;

class TzvSeedWriter {
 public:
  using TValues = std::vector<std::pair<String, Variant>>;  // field name, value

  // Folder holds the tables; DataExt is appended to table names.
  TzvSeedWriter(String Folder, String DataExt);
  ~TzvSeedWriter();
  TzvSeedWriter(const TzvSeedWriter&) = delete;
  TzvSeedWriter& operator=(const TzvSeedWriter&) = delete;

  void Begin();
  // A new record of Table (opened on first use) from its defaults and Values; raises
  // "Field '%s' not found" for a name the table lacks.
  void Add(const String& Table, const TValues& Values);
  void Commit();
  void Rollback();

 private:
  TSeedTable& Table(const String& Name);

  String FFolder, FDataExt;
  std::unique_ptr<TSeedDatabase> FDatabase;
  std::map<String, std::unique_ptr<TSeedTable>> FTables;
};

}  // namespace ledgora
