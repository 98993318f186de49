// The query tree of one SELECT: select list, FROM tables and joins, WHERE, GROUP BY, HAVING and
// ORDER BY, the optimiser hints written in it, and the chain of statements combined with it by
// UNION. It owns every expression created while it is the current statement.
//
// Life: made by the builder (current from its creation), filled through Assign and the Add
// operations, resolved by ResolveAll; the first member of a union chain owns the next, which
// owns the one after it; freeing the first frees the chain and all their expressions.
#pragma once

#include <memory>
#include <vector>

#include "uExpressionList.h"
#include "uQueryTree.h"

namespace ledgora {
class TComponent;
class TField;
class TzvDatabase;
}  // namespace ledgora

namespace ledgora::sql {

class TTable;
class TTableList;
class TTableJoin;
class TTableJoinList;
class TRowSourceCreator;

enum TAssignMode { amFrom, amWhere, amGroupBy, amHaving, amOrderBy };
enum TUnionType { utNoUnion, utUnion, utUnionAll, utIntersect, utIntersectAll, utExcept, utExceptAll };
enum THintType { htNoJoinSwap, htAdvancedJoinOpt, htDatePeriod, htExcludeIndex, htForceIndex };

struct TIndexHint {
  String TableName;
  String IndexName;
};

class TSelectStatement : public TSqlStatementBase {
 public:
  // The new statement becomes the current one.
  explicit TSelectStatement(TComponent* QueryOwner);
  ~TSelectStatement() override;

  // ---- building ----
  // Files the expression by AssignMode: WHERE, HAVING, a GROUP BY or an ORDER BY item.
  void Assign(TExpression* Expression);
  void AddSelectColumn(TExpression* Column);
  void InsertSelectColumn(Integer Index, TExpression* Column);
  void RemoveSelectColumn(TExpression* Column);
  void AppendOrderBy(TExpression* Column);
  void PrePendOrderBy(TExpression* Column);
  void AddTable(TTable* Table);  // the statement owns it from now on
  void AddTableJoin(TTableJoin* Join);  // likewise
  // Makes Statement the next union member (owned) and files it in the chain's union list.
  void SetUnionSelect(std::unique_ptr<TSelectStatement> Statement);
  void RemoveWhereClause() { FWhereClause = nullptr; }
  void RemoveHavingClause() { FHavingClause = nullptr; }
  void SetWhereClause(TExpression* Value);  // replaces the clause (resolution's rewrites)
  void SetHavingClause(TExpression* Value);
  void AddHint(THintType Hint) { FHints.push_back(Hint); }
  void AddHint(THintType Hint, const String& TableName, const String& IndexName);
  bool HasHint(THintType Hint) const;
  // Adds a search condition, written as SQL, to the WHERE clause: (criteria AND old clause).
  // A union chain gets a copy in every later member, its columns naming that member's one
  // table; "Queries with UNION can only be filtered if 1 table is involved." otherwise.
  void AddCriteria(const String& SqlCriteria, bool AllowEnumDesc);
  void AddCriteriaExpression(TExpression* Expression, bool AllowEnumDesc);

  // ---- resolution ----
  // Opens the tables, binds and types every clause and enforces the statement's rules; raises
  // at the first violation and leaves the statement partly resolved (its caller frees it).
  void ResolveAll(const TTableList* ParentTables, TCompatibiltyModes CompatibilityMode, bool AllowEnumDesc);
  void RefreshSelectList() { FSelectList.Refresh(); }
  // A copy that becomes current: clauses and join conditions copied deep, the same FROM tables
  // (in a list that does not own them), the union chain copied member by member; UnionParent,
  // when given, becomes the copy's next union member (owned).
  std::unique_ptr<TSelectStatement> Clone(TSelectStatement* UnionParent) const;
  // Widens the WHERE and HAVING clauses of the chain to NULL rows, once.
  void Initialise();
  void BindParams(const std::vector<TSqlParam>& Params);
  bool GetBindNeedsRebuild() const;

  // ---- reading ----
  TComponent* GetQueryOwner() const { return FQueryOwner; }
  TzvDatabase* GetDatabase() const { return FDatabase; }
  void SetDatabase(TzvDatabase* Value);
  TRowSourceCreator* GetRowSourceCreator() const { return FRowSourceCreator; }
  void SetRowSourceCreator(TRowSourceCreator* Value);
  TAssignMode GetAssignMode() const { return FAssignMode; }
  void SetAssignMode(TAssignMode Value) { FAssignMode = Value; }
  Integer GetSelectColumnCount() const { return FSelectList.Count(); }
  TExpression* GetSelectColumn(Integer Index) const { return FSelectList.GetExpression(Index); }
  const TExpressionList& GetColumns() const { return FSelectList; }
  Integer GetFromTableCount() const;
  TTable* GetTable(Integer Index) const;
  TTableList& GetFromTables() const { return *FFromClause; }
  TExpression* GetWhereClause() const { return FWhereClause; }
  TExpression* GetHavingClause() const { return FHavingClause; }
  Integer GetGroupByClauseCount() const { return FGroupByClause.Count(); }
  TExpression* GetGroupByClause(Integer Index) const { return FGroupByClause.GetExpression(Index); }
  Integer GetOrderByClauseCount() const { return FOrderByClause.Count(); }
  TExpression* GetOrderByClause(Integer Index) const { return FOrderByClause.GetExpression(Index); }
  Integer GetTableJoinCount() const;
  TTableJoin* GetTableJoin(Integer Index) const;
  TTableJoinList& GetTableJoins() const { return *FTableJoins; }
  String GetTableJoinsText() const;
  // The aggregates of the select list (each taken whole).
  std::unique_ptr<TExpressionList> GetAggregateExpressions() const { return FSelectList.GetAggregateExpressions(); }
  // The source field of the first select item whose column reads a field of that name; none
  // when no item does.
  TField* FindSrcField(const String& FieldName) const;
  // The table's row count through the process's cache.
  Integer GetTableRowCount(const String& TableName) const;
  bool GetHasAggregateColumns() const;
  bool GetIsPartOfUnion() const;
  TSelectStatement* GetUnionSelect() const { return FUnionSelect.get(); }
  TUnionType GetUnionType() const { return FUnionType; }
  void SetUnionType(TUnionType Value) { FUnionType = Value; }
  Integer GetUnionLevel() const { return FUnionLevel; }
  const std::vector<TSelectStatement*>& GetUnionList() const { return FUnionList; }
  const std::vector<THintType>& GetHints() const { return FHints; }
  const std::vector<TIndexHint>& GetIndexExclusions() const { return FIndexExclusions; }
  const std::vector<TIndexHint>& GetForcedIndexes() const { return FForcedIndexes; }

  String ToString(Integer Level, const String& Id) const override;

  bool CheckPermissions = false;
  bool CheckRestrictions = false;
  bool Initialised = false;
  bool IsDistinctSelect = false;
  Integer LimitTo = -1;  // -1 for no limit
  Integer SubQueryID = 0;

 private:
  void OpenTables();
  void ResolveStatement(const TTableList* ParentTables, TCompatibiltyModes Modes, bool AllowEnumDesc);
  void ExpandSelectList();
  void ResolveOrderByItems();
  TExpression* BindToSelectAlias(TExpression* Item, TExpressionList& List);
  TExpression* BindOrderPosition(TExpression* Item, TExpressionList& List);
  void ResolveGroupByAliases();
  void ResolveHavingAliases();
  void CheckGroupedColumns(const TExpressionList& List, const String& ClauseName);
  void CheckDistinctOrderBy();
  void CheckHavingColumns();
  void AddCrossJoins();
  // Replaces cross joins of tables that WHERE does not link by cross joins of linked tables.
  void ResolveCrossJoins();
  bool IsLinkedByWhere(const TTable* A, const TTable* B) const;
  void ResolveUnion(const TTableList* ParentTables, TCompatibiltyModes Modes);
  // Select items, WHERE, ORDER BY items, GROUP BY items, HAVING and join conditions, in order.
  std::vector<TExpression*> AllClauses() const;

  TComponent* FQueryOwner;
  TzvDatabase* FDatabase = nullptr;
  TRowSourceCreator* FRowSourceCreator = nullptr;
  TAssignMode FAssignMode = amFrom;
  std::vector<THintType> FHints;
  std::vector<TIndexHint> FIndexExclusions;
  std::vector<TIndexHint> FForcedIndexes;
  TExpressionList FSelectList;
  std::unique_ptr<TTableList> FFromClause;
  TExpression* FWhereClause = nullptr;
  TExpressionList FGroupByClause;
  TExpression* FHavingClause = nullptr;
  TExpressionList FOrderByClause;
  std::unique_ptr<TTableJoinList> FTableJoins;
  std::vector<TSelectStatement*> FUnionList;  // on the first member only; not owning
  std::unique_ptr<TSelectStatement> FUnionSelect;
  TUnionType FUnionType = utNoUnion;
  Integer FUnionLevel = 0;
};

}  // namespace ledgora::sql
