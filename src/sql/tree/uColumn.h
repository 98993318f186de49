// One column reference of the query tree: the names as written and, once bound, the table and
// the description taken from the table's field definition.
#pragma once

#include "uQueryTree.h"

namespace ledgora::sql {

class TColumn : public TSqlTreeNode {
 public:
  TColumn() = default;

  // Names that begin with a double quote are stored as the quoted content (doubled quotes
  // undoubled) and the matching Quoted flag is set; others are stored unchanged.
  void SetColumnName(const String& Value);
  void SetColumnAlias(const String& Value);
  void SetTableName(const String& Value);
  const String& GetColumnName() const { return FColumnName; }
  const String& GetColumnAlias() const { return FColumnAlias; }
  // The written table name (the bound table's alias takes its place once bound).
  const String& GetTableName() const { return FTableName; }
  bool GetColumnQuoted() const { return FColumnQuoted; }
  bool GetAliasQuoted() const { return FAliasQuoted; }

  String Catalog;
  String Schema;
  Integer ColumnIndex = -1;
  Integer ColumnSize = 0;
  Integer ColumnScale = 0;
  Integer DataSize = 0;
  String DomainName;
  bool LeftPadded = false;
  bool Required = false;
  bool IsUpper = false;
  bool IsDescending = false;
  Integer OrderColumnIndex = -1;
  TSqlTreeNode* Table = nullptr;  // the bound table (a TTable); none until resolved
  TField* SrcField = nullptr;     // the row source's field; none until resolved

  // Same table and column name; or, with neither table named, one's name is the other's alias.
  bool IsEqual(const TColumn& Other) const;
  String ToText() const;
  String ToString(Integer Level, const String& Id) const override;
  std::unique_ptr<TColumn> Clone() const;
  // 1 / (rows of the domain's meta table + 1), 0.9 for a module code; -1 when not known.
  double GetDomainSelectivity() const;
  // From a reverse ID relation of the dictionary: 1 / rows of the related table; -1 otherwise.
  double GetRelationSelectivity() const;

 private:
  String FTableName;
  String FColumnName;
  String FColumnAlias;
  bool FColumnQuoted = false;
  bool FAliasQuoted = false;
};

}  // namespace ledgora::sql
