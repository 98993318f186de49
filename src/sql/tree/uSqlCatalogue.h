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
  // For a known domain that is not an enumeration: true, with the table its values are drawn
  // from (empty for none).
  virtual bool GetDomainMetaTable(const String& DomainName, String& MetaTable) = 0;
  // The table an ID field refers to (through the dictionary's reverse ID relations); false
  // when the field is no ID field.
  virtual bool GetIdRelationTable(const String& TableName, const String& FieldName, String& RelatedTable) = 0;
  // The number of records in the table, read from its file.
  virtual Integer GetRawRecordCount(TzvDatabase* Database, const String& TableName) = 0;
  // The user may read the field of the table; a catalogue without field security allows it.
  virtual bool FieldReadAccess(const String& /*TableName*/, const String& /*FieldName*/) { return true; }
};

// The process's catalogue; none until installed (not owned). With none, every FROM name is
// taken as a stored table and opened straight through the row-source creator.
TSqlCatalogue* SqlCatalogue();
void SetSqlCatalogue(TSqlCatalogue* Catalogue);

// Row counts of tables, read once per process (through the catalogue) and then served from a
// cache, by name without regard to case, until the cache is cleared; guarded for use from
// several threads. Without a catalogue every count is 0.
Integer GetTableRowCount(TzvDatabase* Database, const String& TableName);
void ClearTableRowCountCache();

class TExpression;
class TTable;
// An estimator for BETWEEN consulted before the fixed fraction; -1 from it means no estimate.
using TBetweenSelectivityHook = double (*)(const TExpression& Between, const TTable* Relation);
void SetBetweenSelectivityHook(TBetweenSelectivityHook Hook);
TBetweenSelectivityHook BetweenSelectivityHook();

}  // namespace ledgora::sql
