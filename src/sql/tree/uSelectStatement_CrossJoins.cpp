// Cross-join placement under the advanced join hint: a cross join between two tables that no
// WHERE predicate links multiplies rows for nothing, so it is traded for cross joins of tables
// that WHERE does link, placed next to a join that shares a table.

#include <algorithm>
#include <memory>
#include <vector>

#include "uColumn.h"
#include "uSelectStatement.h"
#include "uTable.h"
#include "uTableJoin.h"

namespace ledgora::sql {

namespace {

bool IsWholePredicate(TExpType Kind) {
  switch (Kind) {
    case etTrue: case etFalse: case etColumn: case etNot: case etEqual: case etBiggerEqual:
    case etBigger: case etSmaller: case etSmallerEqual: case etBetween: case etNotEqual:
    case etLike: case etOr: case etIn: case etIsNull:
      return true;
    default:
      return false;
  }
}

// The tables whose columns the subtree reads, without repeats.
std::vector<const TSqlTreeNode*> TablesOf(const TExpression* E) {
  std::vector<const TSqlTreeNode*> out;
  if (!E) return out;
  for (TExpression* c : E->GetColumnNodes()) {
    const TSqlTreeNode* t = c->GetColumn()->Table;
    if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

bool Holds(const std::vector<const TSqlTreeNode*>& Tables, const TTable* T) {
  return std::find(Tables.begin(), Tables.end(), static_cast<const TSqlTreeNode*>(T)) != Tables.end();
}

std::unique_ptr<TTableJoin> NewCrossJoin(TSqlTreeNode* Left, TSqlTreeNode* Right, TSqlTreeNode* Parent) {
  auto j = std::make_unique<TTableJoin>(jtCrossJoin);
  j->Assign(Left);
  j->Assign(Right);
  j->SetParent(Parent);
  return j;
}

// Places J beside a join that shares one of its tables; false when none does.
bool InsertLinkedJoin(TTableJoinList& Joins, TTableJoin* J) {
  const Integer n = Joins.Count();
  for (Integer k = 0; k < n; ++k)
    if (Joins.GetTableJoin(k)->GetLeft() == J->GetRight()) return Joins.InsertTableJoin(k, J), true;
  TSqlTreeNode* left = J->GetLeft();
  TSqlTreeNode* right = J->GetRight();
  for (Integer k = 0; k < n; ++k)
    if (Joins.GetTableJoin(k)->GetLeft() == left) {
      J->SetLeft(right);
      J->SetRight(left);
      Joins.InsertTableJoin(k, J);
      return true;
    }
  for (Integer k = 0; k < n; ++k)
    if (Joins.GetTableJoin(k)->GetRight() == right) {
      J->SetLeft(right);
      J->SetRight(left);
      Joins.InsertTableJoin(k + 1, J);
      return true;
    }
  for (Integer k = 0; k < n; ++k)
    if (Joins.GetTableJoin(k)->GetRight() == left) return Joins.InsertTableJoin(k + 1, J), true;
  return false;
}

}  // namespace

bool TSelectStatement::IsLinkedByWhere(const TTable* A, const TTable* B) const {
  if (!FWhereClause || A == B) return false;
  // Walked with an explicit stack: a WHERE of thousands of terms must not exhaust the stack.
  std::vector<const TExpression*> work{FWhereClause};
  while (!work.empty()) {
    const TExpression* e = work.back();
    work.pop_back();
    if (IsWholePredicate(e->GetExpType())) {
      std::vector<const TSqlTreeNode*> tables = TablesOf(e);
      if (tables.size() == 2 && Holds(tables, A) && Holds(tables, B)) return true;
      continue;
    }
    if (TablesOf(e).empty()) continue;
    if (e->GetRight()) work.push_back(e->GetRight());
    if (e->GetLeft()) work.push_back(e->GetLeft());
  }
  return false;
}

void TSelectStatement::ResolveCrossJoins() {
  TTableJoinList& joins = *FTableJoins;
  std::vector<std::unique_ptr<TTableJoin>> collected;
  auto isCross = [&](Integer k) { return joins.GetTableJoin(k)->GetJoinType() == jtCrossJoin; };
  for (Integer i = joins.Count() - 1; i >= 0; --i) {
    if (i >= joins.Count()) continue;
    TTableJoin* j = joins.GetTableJoin(i);
    if (j->GetJoinType() != jtCrossJoin) continue;
    if (i > 0 && i + 1 < joins.Count() && !isCross(i - 1) && !isCross(i + 1)) continue;
    auto* left = dynamic_cast<TTable*>(j->GetLeft());
    auto* right = dynamic_cast<TTable*>(j->GetRight());
    if (!left || !right || IsLinkedByWhere(left, right)) continue;
    Integer forLeft = 0, forRight = 0;
    for (Integer k = 0; k < FFromClause->Count(); ++k) {
      TTable* t = FFromClause->GetTable(k);
      if (t != left && IsLinkedByWhere(left, t)) {
        collected.push_back(NewCrossJoin(left, t, this));
        ++forLeft;
      }
      if (t != right && IsLinkedByWhere(t, right)) {
        collected.push_back(NewCrossJoin(t, right, this));
        ++forRight;
      }
    }
    const Integer last = joins.Count() - 1;
    if (forLeft == 0) {
      if (i == last) continue;
      TSqlTreeNode* tail = joins.GetTableJoin(last)->GetRight();
      joins.DeleteTableJoin(i);
      joins.AddTableJoin(NewCrossJoin(tail, left, this).release());
    } else if (forRight > 0) {
      joins.DeleteTableJoin(i);
    }
  }
  for (auto& j : collected) {
    auto* l = dynamic_cast<TTable*>(j->GetLeft());
    auto* r = dynamic_cast<TTable*>(j->GetRight());
    if (joins.IsJoined(l, r)) continue;
    if (InsertLinkedJoin(joins, j.get())) j.release();
  }
}

}  // namespace ledgora::sql
