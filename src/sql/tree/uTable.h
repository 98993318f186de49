// FROM entries of a statement and the lists that hold them.
//
// A table is made by the builder and added to its statement (which sets its statement, parent
// and union-level suffix); resolution opens its row source through the statement's row-source
// creator and the table holds that reference until Close or its end. A FROM list owns its
// tables; every other list (join table sets, copies) only refers to them.
#pragma once

#include <memory>
#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

class TSelectStatement;
class TRowSource;

enum TTableType { ttSystemTable, ttCustomTable, ttSystemSubQuery };

class TTable : public TSqlTreeNode {
 public:
  explicit TTable(TTableType TableType = ttSystemTable);
  ~TTable() override;  // frees the sub-query and releases the row source

  // Names beginning with a double quote are stored unquoted (doubled quotes undoubled).
  void SetName(const String& Value);
  void SetAlias(const String& Value);
  const String& GetName() const { return FName; }
  const String& GetAlias() const { return FAlias; }
  bool GetNameQuoted() const { return FNameQuoted; }
  bool GetAliasQuoted() const { return FAliasQuoted; }
  // The alias, else the name.
  const String& GetTableAlias() const { return FAlias.empty() ? FName : FAlias; }
  // The name, with the custom-table extension for a user's table.
  String GetTableName() const;
  // The first two letters of the name upper-cased; "GS" stands for "GST".
  String GetModuleCode() const;
  String GetInternalName() const;
  void SetInternalName(const String& Value) { FInternalName = Value; }
  // ParentID when set, else a number that identifies the table's parent node.
  String GetParentIDText() const;
  void SetParentID(const String& Value) { FParentID = Value; }

  TTableType GetTableType() const { return FTableType; }
  void SetTableType(TTableType Value) { FTableType = Value; }
  TRowSource* GetRowSource() const { return FRowSource; }
  TSelectStatement* GetSubQuery() const { return FSubQuery.get(); }
  void SetSubQuery(std::unique_ptr<TSelectStatement> Value);
  std::unique_ptr<TSelectStatement> TakeSubQuery();

  // A new table with the same parent, statement, names, type and suffix, and a copy of the
  // sub-query; not the row source.
  std::unique_ptr<TTable> Clone() const;

  // Opens the row source through the statement's creator under the id ParentIDText_InternalName;
  // the table must belong to a statement.
  void Open();
  void Close();

  String ToString(Integer Level, const String& Id) const override;
  String ToSqlText() const override;

  TSelectStatement* SelectStmt = nullptr;  // the statement whose FROM list holds the table
  Integer InternalSuffix = 0;              // union level of that statement

 private:
  String FName;
  String FAlias;
  String FParentID;
  String FInternalName;
  bool FNameQuoted = false;
  bool FAliasQuoted = false;
  TTableType FTableType;
  TRowSource* FRowSource = nullptr;  // one reference held while open
  std::unique_ptr<TSelectStatement> FSubQuery;
};

class TTableList : public TSqlTreeNode {
 public:
  explicit TTableList(bool OwnsObjects);
  ~TTableList() override;  // an owning list frees its tables first to last

  void AddTable(TTable* Table);  // appends without testing for repeats
  // Appends each table of Other that this list does not hold yet.
  void AddTables(const TTableList& Other);
  TTable* GetTable(Integer Index) const { return FList.at(static_cast<size_t>(Index)); }
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  bool Contains(const TTable* Table) const;
  bool Contains(const TTableList& Other) const;  // some table of Other is here
  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetParentID(const String& Value);
  String ToString(Integer Level, const String& Id) const override;

 private:
  bool FOwnsObjects;
  std::vector<TTable*> FList;
};

// Unquotes a double-quoted name (doubled quotes undoubled); false when Value is not quoted.
bool UnquoteSqlName(const String& Value, String& Out);

}  // namespace ledgora::sql
