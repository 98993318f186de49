// Resolution and validation of a select statement: opening the FROM tables, expanding "*",
// binding columns, ORDER BY positions and select-list aliases, typing, locating aggregates,
// the GROUP BY, HAVING, DISTINCT and UNION rules with their fixed messages, join conditions
// and the cross joins between tables that nothing joins. Building and the dump are in
// uSelectStatement.cpp.
#include <algorithm>
#include <cstring>

#include "DB.h"
#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryExceptions.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlCatalogue.h"
#include "uTable.h"
#include "uTableJoin.h"

namespace ledgora::sql {

namespace {

const char* const UnitName = "uSelectStatement_Resolve";

bool IsPlainLeaf(const TExpression* E) { return E->GetNodeType() == ntLeaf; }

bool IsPlainColumn(const TExpression* E) {
  return E->GetNodeType() == ntLeaf && E->GetExpType() == etColumn && E->GetColumn();
}

// The column's nearest aggregate stands inside a CASE.
void CheckAggregateInCase(const TExpression::TColumnPlace& Place) {
  if (Place.AggregateInCase)
    throw ZervaneSqlException(u"Column '%s' not allowed as aggregate within case expression.",
                              {Place.Column->GetColumn()->ToText()});
}

bool EqualsAnyColumn(const TColumn& Column, const TExpressionList& List) {
  for (Integer i = 0; i < List.Count(); ++i)
    if (const TColumn* c = List.GetExpression(i)->GetColumn(); c && Column.IsEqual(*c)) return true;
  return false;
}

bool SameAlias(const TExpression* A, const TExpressionList& List) {
  if (!A->GetColumn() || A->GetColumn()->GetColumnAlias().empty()) return false;
  for (Integer i = 0; i < List.Count(); ++i)
    if (const TColumn* c = List.GetExpression(i)->GetColumn(); c && c->GetColumnAlias() == A->GetColumn()->GetColumnAlias())
      return true;
  return false;
}

}  // namespace

void TSelectStatement::ResolveAll(const TTableList* ParentTables, TCompatibiltyModes CompatibilityMode, bool AllowEnumDesc) {
  PushCurrentStatement(this);
  OpenTables();
  ResolveStatement(ParentTables, CompatibilityMode, AllowEnumDesc);
  RefreshSelectList();
  if (!FUnionList.empty()) ResolveUnion(ParentTables, CompatibilityMode);
  PushCurrentStatement(this);
}

void TSelectStatement::OpenTables() {
  TSqlCatalogue* catalogue = SqlCatalogue();
  if (catalogue && !FDatabase) SqlAssertionFailed(u"Ledgora database must be set", UnitName, __LINE__);
  if (FRowSourceCreator) FRowSourceCreator->SetDatabase(FDatabase);
  for (Integer i = 0; i < FFromClause->Count(); ++i) {
    TTable* t = FFromClause->GetTable(i);
    if (t->GetTableType() == ttSystemSubQuery) {
      if (TSelectStatement* sub = t->GetSubQuery()) {
        if (!sub->FDatabase) sub->SetDatabase(FDatabase);
        if (!sub->FRowSourceCreator) sub->SetRowSourceCreator(FRowSourceCreator);
        sub->ResolveAll(nullptr, {}, false);
        PushCurrentStatement(this);
      }
      continue;
    }
    if (t->GetRowSource()) continue;
    if (catalogue && t->GetTableType() == ttSystemTable) {
      const bool stored = t->GetName().size() <= 8 && catalogue->IsTableIdentifier(t->GetName());
      if (!stored) t->SetTableType(ttCustomTable);
      const String file = t->GetName() + (stored ? u".zdb" : u".ldb");
      if (!catalogue->TableFileExists(FDatabase, file)) throw ZervaneSqlException(u"Table not found: %s", {t->GetName()});
      if (CheckPermissions && t->GetTableType() == ttSystemTable &&
          !catalogue->IsQueryPermitted(t->GetModuleCode() + u"\\Perm\\Reports\\Queries"))
        throw ZervaneSqlException(u"No permission to query table: %s", {t->GetName()});
    }
    t->Open();
    if (!t->GetRowSource()) throw ZervaneSqlException(u"Table not found: %s", {t->GetName()});
  }
}

void TSelectStatement::ResolveStatement(const TTableList* ParentTables, TCompatibiltyModes Modes, bool AllowEnumDesc) {
  const bool strict = !Modes.Contains(cmDBIsam);
  const TTableList& from = *FFromClause;
  // A. sub-queries in ORDER BY
  for (Integer i = 0; i < FOrderByClause.Count(); ++i)
    if (FOrderByClause.GetExpression(i)->GetHasSubQuery())
      throw ZervaneSqlException(u"Sub Query expressions not supported in Order by");
  // B. select list
  ExpandSelectList();
  // C, D, E. ORDER BY, GROUP BY and HAVING names
  ResolveOrderByItems();
  ResolveGroupByAliases();
  ResolveHavingAliases();
  // F, G. every clause against the FROM tables, then the outer query's
  for (const TTableList* tables : {&from, ParentTables}) {
    if (!tables) continue;
    if (FWhereClause) FWhereClause->ResolveTables(*tables, true);
    for (Integer i = 0; i < FGroupByClause.Count(); ++i) FGroupByClause.GetExpression(i)->ResolveTables(*tables, true);
    if (FHavingClause) FHavingClause->ResolveTables(*tables, true);
    for (Integer i = 0; i < FTableJoins->Count(); ++i) FTableJoins->GetTableJoin(i)->ResolveTables(*tables);
    if (tables == ParentTables) {
      for (Integer i = 0; i < FSelectList.Count(); ++i) FSelectList.GetExpression(i)->ResolveTables(*tables, true);
      for (Integer i = 0; i < FOrderByClause.Count(); ++i) FOrderByClause.GetExpression(i)->ResolveTables(*tables, true);
    }
  }
  // H. nothing unbound
  for (TExpression* e : AllClauses()) e->CheckResolved();
  // I. types
  for (Integer i = 0; i < FSelectList.Count(); ++i) FSelectList.GetExpression(i)->ResolveTypes(Modes, false);
  if (FWhereClause) {
    FWhereClause->ResolveTypes(Modes, AllowEnumDesc);
    // An ODBC truth test may have taken the whole clause's place.
    while (auto* p = dynamic_cast<TExpression*>(FWhereClause->GetParent())) SetWhereClause(p);
  }
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) FOrderByClause.GetExpression(i)->ResolveTypes(Modes, false);
  for (Integer i = 0; i < FGroupByClause.Count(); ++i) FGroupByClause.GetExpression(i)->ResolveTypes(Modes, false);
  if (FHavingClause) {
    FHavingClause->ResolveTypes(Modes, false);
    while (auto* p = dynamic_cast<TExpression*>(FHavingClause->GetParent())) SetHavingClause(p);
  }
  for (Integer i = 0; i < FTableJoins->Count(); ++i)
    if (TExpression* c = FTableJoins->GetTableJoin(i)->GetJoinCondition()) c->ResolveTypes(Modes, false);
  // J. aggregates
  for (Integer i = 0; i < FSelectList.Count(); ++i) FSelectList.GetExpression(i)->ResolveAggregate();
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) FOrderByClause.GetExpression(i)->ResolveAggregate();
  if (FHavingClause) FHavingClause->ResolveAggregate();
  // K to O. the statement's rules
  if (strict) CheckGroupedColumns(FOrderByClause, u"ORDER BY Clause");
  CheckDistinctOrderBy();
  for (Integer i = 0; i < FTableJoins->Count(); ++i) FTableJoins->GetTableJoin(i)->CheckCondition();
  if (FHavingClause) CheckHavingColumns();
  if (strict) CheckGroupedColumns(FSelectList, u"select list");
  // P. cross joins
  AddCrossJoins();
  if (HasHint(htAdvancedJoinOpt)) ResolveCrossJoins();
}

void TSelectStatement::ExpandSelectList() {
  for (Integer i = 0; i < FSelectList.Count(); ++i) {
    TExpression* item = FSelectList.GetExpression(i);
    if (FSelectList.Count() > 1)
      if (TExpression* distinct = item->GetAggDistinctExpression()) throw AggregateDistinctConflict(distinct->ToText());
    TColumn* c = item->GetColumn();
    if (!(IsPlainColumn(item) && c->GetColumnName() == u"*")) {
      item->ResolveTables(*FFromClause, true);
      continue;
    }
    std::vector<TExpression*> expanded;
    for (Integer k = 0; k < FFromClause->Count(); ++k) {
      TTable* t = FFromClause->GetTable(k);
      String written = c->GetTableName();
      if (!written.empty() && SubQueryID != 0 && t->GetAlias() == t->GetName() + IntToStr(SubQueryID))
        written += IntToStr(SubQueryID);
      if (!written.empty() && !SameText(written, t->GetTableAlias())) continue;
      TRowSource* rs = t->GetRowSource();
      TFieldDefs* defs = rs ? rs->GetFieldDefs() : nullptr;
      for (Integer f = 0; defs && f < defs->Count(); ++f) {
        TFieldDef* def = defs->GetItem(f);
        if (def->Attributes.Contains(faHiddenCol)) continue;
        auto* column = new TExpression(ntLeaf, etColumn);
        column->SetColumn(std::make_unique<TColumn>());
        column->SetColumnTableAttributes(*def, rs->GetFieldByName(def->Name), t);
        expanded.push_back(column);
      }
      // an empty match still counts as a match
      if (expanded.empty() && defs) expanded.push_back(nullptr);
    }
    expanded.erase(std::remove(expanded.begin(), expanded.end(), nullptr), expanded.end());
    bool matched = false;
    for (Integer k = 0; k < FFromClause->Count() && !matched; ++k) {
      String written = c->GetTableName();
      if (!written.empty() && SubQueryID != 0 &&
          FFromClause->GetTable(k)->GetAlias() == FFromClause->GetTable(k)->GetName() + IntToStr(SubQueryID))
        written += IntToStr(SubQueryID);
      matched = written.empty() || SameText(written, FFromClause->GetTable(k)->GetTableAlias());
    }
    if (!matched) throw ZervaneSqlException(u"Invalid table correlation name \"%s\".", {c->GetTableName()});
    FSelectList.DeleteExpression(i);
    for (size_t k = 0; k < expanded.size(); ++k) InsertSelectColumn(i + static_cast<Integer>(k), expanded[k]);
    i += static_cast<Integer>(expanded.size()) - 1;
  }
  FSelectList.Refresh();
}

TExpression* TSelectStatement::BindToSelectAlias(TExpression* Item, TExpressionList& List) {
  const String& name = Item->GetColumn()->GetColumnName();
  for (Integer i = 0; i < FSelectList.Count(); ++i) {
    TColumn* c = FSelectList.GetExpression(i)->GetColumn();
    if (!c || c->GetColumnAlias().empty() || c->GetColumnAlias() != name) continue;
    auto* position = new TExpression(ntLeaf, etValue, ftInteger);
    Integer n = i + 1;
    position->SetValueData(&n, sizeof n);
    Item->SetNodeType(ntLeafExpression);
    Item->Assign(position);
    return BindOrderPosition(Item, List);
  }
  return Item;
}

TExpression* TSelectStatement::BindOrderPosition(TExpression* Item, TExpressionList& List) {
  TExpression* literal = Item->GetLeft();
  if (!literal || literal->GetExpType() != etValue || literal->GetDataType() != ftInteger || !literal->GetPValueData())
    return Item;
  Integer n;
  std::memcpy(&n, literal->GetPValueData(), sizeof n);
  if (n < 1 || n > FSelectList.Count())
    throw ZervaneSqlException(u"The Order by Position number %d is out of range of the number of items in the select list.", {n});
  TExpression* s = FSelectList.GetExpression(n - 1);
  Item->ReplaceNode(literal, nullptr);
  const bool descending = Item->GetColumn() && Item->GetColumn()->IsDescending;
  if (!IsPlainLeaf(s) && (!s->GetIsLiteral() || !FUnionSelect)) {
    TExpression* copy = s->CloneTree();
    if (!copy->GetColumn()) copy->SetColumn(std::make_unique<TColumn>());
    copy->GetColumn()->IsDescending = descending;
    copy->GetColumn()->OrderColumnIndex = n - 1;
    List.SubstituteExpression(Item, copy);
    copy->SetParent(this);
    return copy;
  }
  if (s->GetDataType() == ftUnknown) s->ResolveTypes({}, false);
  Item->SetNodeType(ntLeaf);
  Item->SetExpType(etColumn);
  TColumn* c = Item->GetColumn();
  c->OrderColumnIndex = n - 1;
  if (TColumn* sc = s->GetColumn()) {
    c->SetColumnName(sc->GetColumnName());
    c->SetTableName(sc->GetTableName());
  }
  Item->SetDataType(s->GetDataType());
  c->ColumnSize = c->DataSize = s->GetDataSize();
  Item->SetDataSize(0);
  Item->ClearCaches();
  return Item;
}

void TSelectStatement::ResolveOrderByItems() {
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) {
    TExpression* item = FOrderByClause.GetExpression(i);
    if (IsPlainColumn(item)) {
      item->ResolveTables(*FFromClause, true);
      if (!item->GetColumn()->Table && item->GetColumn()->GetTableName().empty()) BindToSelectAlias(item, FOrderByClause);
    } else if (item->GetLeft() && item->GetLeft()->GetExpType() == etValue && item->GetLeft()->GetIsLiteral()) {
      BindOrderPosition(item, FOrderByClause)->ResolveTables(*FFromClause, true);
    } else if (item->GetLeft()) {
      item->ResolveTables(*FFromClause, true);
    }
  }
}

void TSelectStatement::ResolveGroupByAliases() {
  for (Integer i = 0; i < FGroupByClause.Count(); ++i) {
    TExpression* item = FGroupByClause.GetExpression(i);
    if (!IsPlainColumn(item)) continue;
    item->ResolveTables(*FFromClause, true);
    if (!item->GetColumn()->Table && item->GetColumn()->GetTableName().empty()) BindToSelectAlias(item, FGroupByClause);
  }
}

void TSelectStatement::ResolveHavingAliases() {
  if (!FHavingClause) return;
  for (TExpression* c : FHavingClause->GetColumnNodes()) {
    c->ResolveTables(*FFromClause, true);
    if (c->GetColumn()->Table || !c->GetColumn()->GetTableName().empty()) continue;
    for (Integer i = 0; i < FSelectList.Count(); ++i) {
      TExpression* s = FSelectList.GetExpression(i);
      TColumn* sc = s->GetColumn();
      if (!sc || sc->GetColumnAlias().empty() || sc->GetColumnAlias() != c->GetColumn()->GetColumnName()) continue;
      TExpression* copy = IsPlainLeaf(s) ? s->CloneTree() : (s->GetLeft() ? s->GetLeft()->CloneTree() : s->CloneTree());
      if (auto* parent = dynamic_cast<TExpression*>(c->GetParent()))
        parent->ReplaceNode(c, copy);
      else if (FHavingClause == c)
        SetHavingClause(copy);
      break;
    }
  }
}

void TSelectStatement::CheckGroupedColumns(const TExpressionList& List, const String& ClauseName) {
  if (FGroupByClause.Count() == 0 && !GetHasAggregateColumns()) return;
  if (FGroupByClause.Count() == 0) {
    for (Integer i = 0; i < List.Count(); ++i)
      for (const TExpression::TColumnPlace& place : List.GetExpression(i)->GetColumnPlaces()) {
        if (!place.InAggregate)
          throw ZervaneSqlException(
              u"Column '%s' is invalid in the %s because it is not contained in an aggregate function and there is no GROUP BY clause.",
              {place.Column->GetColumn()->ToText(), ClauseName});
        CheckAggregateInCase(place);
      }
    return;
  }
  for (Integer i = List.Count() - 1; i >= 0; --i) {
    TExpression* item = List.GetExpression(i);
    if (SameAlias(item, FGroupByClause)) continue;
    if (IsPlainLeaf(item) && item->GetColumn() && EqualsAnyColumn(*item->GetColumn(), FGroupByClause)) continue;
    if (item->GetIsLiteral()) continue;
    for (const TExpression::TColumnPlace& place : item->GetColumnPlaces()) {
      if (place.InAggregate) {
        CheckAggregateInCase(place);
      } else if (!EqualsAnyColumn(*place.Column->GetColumn(), FGroupByClause)) {
        throw ZervaneSqlException(
            u"Column '%s' is invalid in the %s because it is not contained in either an aggregate function or the GROUP BY clause.",
            {place.Column->GetColumn()->ToText(), ClauseName});
      }
    }
  }
}

void TSelectStatement::CheckDistinctOrderBy() {
  if (!IsDistinctSelect) return;
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) {
    TExpression* item = FOrderByClause.GetExpression(i);
    if (SameAlias(item, FSelectList)) continue;
    if (item->GetColumn() && item->GetColumn()->OrderColumnIndex >= 0) continue;
    if (IsPlainLeaf(item) && item->GetColumn() && EqualsAnyColumn(*item->GetColumn(), FSelectList)) continue;
    if (item->GetIsLiteral()) continue;
    auto fail = [&](const TExpression* Offender) {
      const TColumn* c = Offender->GetColumn() ? Offender->GetColumn() : item->GetColumn();
      throw ZervaneSqlException(
          u"Column name '%s' is invalid in the ORDER BY clause because it must appear in the select list if SELECT DISTINCT is specified.",
          {c ? c->ToText() : item->ToText()});
    };
    if (item->GetIsAggregate()) {
      if (!FSelectList.Exists(item)) fail(item);
      continue;
    }
    for (const TExpression::TColumnPlace& place : item->GetColumnPlaces()) {
      if (place.InAggregate)
        CheckAggregateInCase(place);
      else if (!EqualsAnyColumn(*place.Column->GetColumn(), FSelectList))
        fail(place.Column);
    }
  }
}

void TSelectStatement::CheckHavingColumns() {
  std::vector<TExpression*> work{FHavingClause};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    if (e->GetNodeType() == ntAggregateFunc || e->GetNodeType() == ntAggregateDistinct) continue;
    if (IsPlainColumn(e) && !EqualsAnyColumn(*e->GetColumn(), FGroupByClause))
      throw ZervaneSqlException(
          u"Column '%s' is invalid in the HAVING clause because it is not contained in either an aggregate function or the GROUP BY clause.",
          {e->GetColumn()->ToText()});
    for (TExpression* o : e->GetOperands()) work.push_back(o);
  }
}

void TSelectStatement::AddCrossJoins() {
  for (Integer i = 0; i + 1 < FFromClause->Count(); ++i) {
    TTable* left = FFromClause->GetTable(i);
    TTable* right = FFromClause->GetTable(i + 1);
    if (FTableJoins->IsJoined(left, right)) continue;
    auto* cross = new TTableJoin(jtCrossJoin);
    cross->Assign(left);
    cross->Assign(right);
    cross->SetParent(this);
    Integer a = -1, b = -1;
    for (Integer k = 0; k < FTableJoins->Count() && !(a >= 0 && b >= 0); ++k) {
      TTableJoin* j = FTableJoins->GetTableJoin(k);
      if (j->GetJoinType() == jtCrossJoin) continue;
      if (j->IsTableInJoin(left)) a = k;
      if (j->IsTableInJoin(right)) b = k;
    }
    if (a < 0 && b < 0)
      FTableJoins->AddTableJoin(cross);
    else if (a >= 0 && (b < 0 || a <= b))
      FTableJoins->InsertTableJoin(a + 1, cross);
    else
      FTableJoins->InsertTableJoin(b, cross);
  }
}

void TSelectStatement::ResolveUnion(const TTableList* ParentTables, TCompatibiltyModes Modes) {
  std::vector<TFieldType> types;
  std::vector<Integer> sizes;
  for (Integer i = 0; i < FSelectList.Count(); ++i) {
    types.push_back(FSelectList.GetExpression(i)->GetDataType());
    sizes.push_back(FSelectList.GetExpression(i)->GetDataSize());
  }
  for (TSelectStatement* member : FUnionList) {
    member->ResolveAll(ParentTables, Modes, false);
    PushCurrentStatement(this);
    if (member->FSelectList.Count() != FSelectList.Count())
      throw ZervaneSqlException(
          u"Queries in an SQL statement containing a UNION operator must have an equal number of expressions in their target lists.");
    for (Integer i = 0; i < FSelectList.Count(); ++i) {
      TExpression* e = member->FSelectList.GetExpression(i);
      TFieldType t = e->GetDataType();
      if (!AreTypesComparable(types[i], t))
        throw ZervaneSqlException(
            u"Expression in SQL statement containing a UNION operator must have the same datatype as corresponding expression.");
      Integer size = e->GetDataSize();
      if (t != types[i]) {
        if (types[i] == ftWideString && t == ftString) size *= 2;
        if (types[i] == ftString && t == ftWideString) size /= 2;
        types[i] = ResultTypeOf(types[i], t);
      }
      if (IsStringType(types[i])) sizes[i] = std::max(sizes[i], size);
    }
  }
  // Every member's items take the combined type and the widest text size.
  for (TSelectStatement* s = this; s; s = s->FUnionSelect.get()) {
    PushCurrentStatement(s);
    for (Integer i = 0; i < s->FSelectList.Count(); ++i) {
      TExpression* e = s->FSelectList.GetExpression(i);
      if (e->GetDataType() == types[i] && (!IsStringType(types[i]) || e->GetDataSize() >= sizes[i])) continue;
      auto* cast = new TExpression(ntSystemFunc, etConvert, types[i]);
      cast->SetImplicitCreation(true);
      Integer size = IsStringType(types[i]) ? sizes[i] : 0;
      if (e->GetNodeType() == ntLeafExpression && e->GetLeft()) {
        TExpression* inner = e->GetLeft();
        e->ReplaceNode(inner, cast);
        inner->SetDetached(false);
        cast->Assign(inner);
      } else {
        auto* item = new TExpression(ntLeafExpression, etColumn);
        auto column = std::make_unique<TColumn>();
        if (e->GetColumn()) column->SetColumnAlias(e->GetColumn()->GetColumnAlias());
        item->SetColumn(std::move(column));
        cast->Assign(e);
        item->Assign(cast);
        s->FSelectList.SubstituteExpression(e, item);
        item->SetParent(s);
        e = item;
      }
      cast->SetDataSize(size);
      e->SetDataType(types[i]);
      e->SetDataSize(size ? size : cast->GetDataSize());
      e->ClearCaches();
    }
    s->FSelectList.Refresh();
  }
  PushCurrentStatement(this);
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) {
    TExpression* item = FOrderByClause.GetExpression(i);
    if (item->GetColumn() && item->GetColumn()->OrderColumnIndex >= 0) continue;
    Integer position = -1;
    for (Integer k = 0; k < FSelectList.Count() && position < 0; ++k)
      if (FSelectList.GetExpression(k)->ToText() == item->ToText() ||
          (FSelectList.GetExpression(k)->GetLeft() && FSelectList.GetExpression(k)->GetLeft()->ToText() == item->ToText()))
        position = k;
    if (position < 0)
      throw ZervaneSqlException(u"ORDER BY items must appear in the select list if the statement contains a UNION operator.");
    if (item->GetLeft()) item->ReplaceNode(item->GetLeft(), nullptr);
    item->SetNodeType(ntLeaf);
    item->GetColumn()->OrderColumnIndex = position;
    item->ClearCaches();
  }
}

}  // namespace ledgora::sql
