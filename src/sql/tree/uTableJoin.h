// Joins of a statement: each joins two operands (tables or other joins) with a join type and an
// optional ON condition. A statement's join list holds them in the order in which plans build
// their first operator tree and owns them; the condition belongs to the statement like every
// expression.
#pragma once

#include <memory>
#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

class TTable;
class TTableList;
class TTableJoinList;

enum TJoinType { jtInner, jtFullOuter, jtLeftOuter, jtRightOuter, jtCrossJoin };

class TTableJoin : public TSqlTreeNode {
 public:
  explicit TTableJoin(TJoinType JoinType) : FJoinType(JoinType) {}

  // The left operand when empty, else the right one; a full join is an internal fault.
  void Assign(TSqlTreeNode* JoinTo);
  TSqlTreeNode* GetLeft() const { return FLeft; }
  TSqlTreeNode* GetRight() const { return FRight; }
  void SetLeft(TSqlTreeNode* Value) { FLeft = Value; }
  void SetRight(TSqlTreeNode* Value) { FRight = Value; }
  TJoinType GetJoinType() const { return FJoinType; }
  TExpression* GetJoinCondition() const { return FJoinCondition; }
  void SetJoinCondition(TExpression* Value);
  String JoinConditionSql;   // the condition as written; ToSqlText uses it when set
  bool IsPartOfJoin = false;  // the join is an operand of another join

  void ResolveTables(const TTableList& Tables);
  bool CheckResolved();
  // Every column of the condition must belong to one of the join's own tables, else
  // InvalidJoinCondition naming the first that does not.
  void CheckCondition();
  // The table operands, through nested joins, left before right.
  std::vector<TTable*> GetJoinTables() const;
  bool IsTableInJoin(const TTable* Table) const;
  bool IsJoined(const TTable* LeftSide, const TTable* RightSide) const;
  // This join or a nested one whose level-0 dump equals Other's; none otherwise.
  const TTableJoin* FindEqualTo(const TTableJoin& Other) const;
  // A copy: a join nested in another that Parent already holds a copy of is that copy; Deep
  // copies the condition and nested joins (table operands stay the same tables).
  TTableJoin* Clone(bool Deep, TTableJoinList* Parent) const;

  String ToString(Integer Level, const String& Id) const override;
  String ToSqlText() const override;

 private:
  TSqlTreeNode* FLeft = nullptr;   // not owned
  TSqlTreeNode* FRight = nullptr;  // not owned
  TJoinType FJoinType;
  TExpression* FJoinCondition = nullptr;
};

class TTableJoinList : public TSqlTreeNode {
 public:
  explicit TTableJoinList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  ~TTableJoinList() override;

  void AddTableJoin(TTableJoin* Join);
  void InsertTableJoin(Integer Index, TTableJoin* Join);
  void DeleteTableJoin(Integer Index);  // frees it when owning
  TTableJoin* GetTableJoin(Integer Index) const { return FList.at(static_cast<size_t>(Index)); }
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  const TTableJoin* FindEqualTo(const TTableJoin& Join) const;
  bool IsJoined(const TTable* LeftTable, const TTable* RightTable) const;
  void BindParams(const std::vector<TSqlParam>& Params);
  bool GetBindNeedsRebuild() const;
  // The FROM text of the joins, items separated by CR LF and ",".
  String ToSqlText() const override;
  String ToString(Integer Level, const String& Id) const override;
  // A new owning list of each join's copy, in order.
  std::unique_ptr<TTableJoinList> Clone(bool Deep) const;

 private:
  bool FOwnsObjects;
  std::vector<TTableJoin*> FList;
};

}  // namespace ledgora::sql
