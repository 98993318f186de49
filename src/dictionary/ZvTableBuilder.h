// The table builder: the definitions of one table file, taken from the file itself when it
// exists, else from the table's catalogue entry, and the operations that make or change the
// file from them (create, restructure).
//
// A custom table (a table a user designed) has no catalogue entry: with FCustomTable set only
// the file is consulted.
#pragma once

#include "Types.h"
#include "ZvTableCreator.h"

namespace ledgora {

class TzvCatalogue;
class TzvFieldSchemaDefs;
class TzvIndexSchemaDefs;

class TzvTableBuilder {
 public:
  // A builder of the table in DataFileName (its base name names the table) for Product's
  // edition; Catalogue nil: the compiled-in catalogue.
  TzvTableBuilder(String DataFileName, WideChar Product, const TzvCatalogue* Catalogue = nullptr);

  // Fills Fields (stored fields only) and Indexes (bound to Fields) from the table file when
  // it exists, else from the catalogue entry. Raises EDatabaseError "No definition of table
  // '%s': no table file and no catalogue entry" when neither exists (a custom table without
  // a file always), and whatever opening the file raises.
  void LoadDefs(TzvFieldSchemaDefs& Fields, TzvIndexSchemaDefs& Indexes) const;
  // The table file exists.
  bool HasFile() const;
  // Creates the empty table files from the catalogue entry (never overwriting a file).
  void Create(const TzvCreateOptions& Options = {}) const;
  // Restructures the existing table to Fields and Indexes (RestructureTable).
  void Restructure(const TzvFieldSchemaDefs& Fields, const TzvIndexSchemaDefs& Indexes,
                   const TzvCreateOptions& Options = {}) const;

  String TableName() const;

  // ---- configuration ----
  bool FCustomTable = false;  // the table is user-designed: no catalogue entry is consulted

 private:
  String FDataFileName;
  WideChar FProduct;
  const TzvCatalogue* FCatalogue;
};

}  // namespace ledgora
