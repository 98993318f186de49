// What resolving a statement needs to know about a company's tables beyond their row sources:
// which names are the dictionary's table identifiers, whether a table file exists, the field
// aliases the dictionary gives a table, and whether the user may query a module's tables.
// The company layer installs its implementation once at start; tests install a stand-in.
#pragma once

#include "Types.h"

namespace ledgora {
class TzvDatabase;
}

namespace ledgora::sql {

class TSqlCatalogue {
 public:
  virtual ~TSqlCatalogue() = default;
  // The name is one of the data dictionary's table identifiers (stored ".zdb" tables).
  virtual bool IsTableIdentifier(const String& TableName) = 0;
  // A table file of the name (with its extension) exists in the database's table folder.
  virtual bool TableFileExists(TzvDatabase* Database, const String& FileName) = 0;
  // The real field that FieldName stands for as a field alias of the table; empty for none.
  virtual String FieldAliasTarget(const String& TableName, const String& FieldName) = 0;
  // The user holds at least Read on the permission path (such as GL\Perm\Reports\Queries).
  virtual bool IsQueryPermitted(const String& PermissionPath) = 0;
};

// The process's catalogue; none until installed (not owned). With none, every FROM name is
// taken as a stored table and opened straight through the row-source creator.
TSqlCatalogue* SqlCatalogue();
void SetSqlCatalogue(TSqlCatalogue* Catalogue);

}  // namespace ledgora::sql
