// Resolution of expressions against the statement's tables: binding column references to the
// FROM tables (through dictionary field aliases too), the ambiguity check and the copying of
// a field definition's description into a column. The walks are iterative.
#include <algorithm>

#include "DB.h"
#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlCatalogue.h"
#include "uSqlEngineUtils.h"
#include "uSubQueryExpression.h"
#include "uTable.h"

namespace ledgora::sql {

namespace {

// The nodes of a subtree, each before its operands.
std::vector<TExpression*> PreOrder(const TExpression* Root) {
  std::vector<TExpression*> out, work{const_cast<TExpression*>(Root)};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    out.push_back(e);
    std::vector<TExpression*> ops = e->GetOperands();
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) work.push_back(*it);
  }
  return out;
}

bool IsPlainColumn(const TExpression* E) {
  return E->GetExpType() == etColumn && E->GetNodeType() == ntLeaf && E->GetColumn();
}

const TSelectStatement* StatementOf(const TSqlTreeNode* Node) {
  for (const TSqlTreeNode* n = Node; n; n = n->GetParent())
    if (auto* s = dynamic_cast<const TSelectStatement*>(n)) return s;
  return nullptr;
}

// The table name written before the column matches the table (by alias, else name), the
// statement's sub-query number appended where the table was renamed for a sub-query.
bool TableMatches(const String& Written, const TTable& Table, const TSelectStatement* Statement, bool UseSuffix) {
  if (Written.empty()) return true;
  String suffix;
  if (UseSuffix && Statement && Statement->SubQueryID != 0 &&
      Table.GetAlias() == Table.GetName() + IntToStr(Statement->SubQueryID))
    suffix = IntToStr(Statement->SubQueryID);
  return SameText(Written + suffix, Table.GetTableAlias());
}

}  // namespace

std::vector<TExpression*> TExpression::GetColumnNodes() const {
  std::vector<TExpression*> out;
  for (TExpression* e : PreOrder(this))
    if (IsPlainColumn(e)) out.push_back(e);
  return out;
}

std::vector<TExpression*> TExpression::GetSubQueryExpressions() const {
  std::vector<TExpression*> out;
  for (TExpression* e : PreOrder(this))
    if (e->GetExpType() == etQuery) out.push_back(e);
  return out;
}

std::vector<TExpression::TColumnPlace> TExpression::GetColumnPlaces() const {
  struct TState {
    TExpression* Node;
    bool InAggregate, CaseAbove, AggregateInCase;
  };
  std::vector<TColumnPlace> out;
  std::vector<TState> work{{const_cast<TExpression*>(this), false, false, false}};
  while (!work.empty()) {
    TState s = work.back();
    work.pop_back();
    TExpression* e = s.Node;
    if (e->GetNodeType() == ntAggregateFunc || e->GetNodeType() == ntAggregateDistinct) {
      s.InAggregate = true;
      s.AggregateInCase = s.CaseAbove;
    }
    if (e->GetExpType() == etCase || e->GetExpType() == etCaseWhen || e->GetExpType() == etCaseElse) s.CaseAbove = true;
    if (IsPlainColumn(e)) out.push_back({e, s.InAggregate, s.AggregateInCase});
    std::vector<TExpression*> ops = e->GetOperands();
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) work.push_back({*it, s.InAggregate, s.CaseAbove, s.AggregateInCase});
  }
  return out;
}

void TExpression::ResolveTables(const TTableList& Tables, bool DoCheck) {
  // Every node of the subtree lies in the statement that holds its root.
  const TSelectStatement* statement = StatementOf(this);
  for (TExpression* e : PreOrder(this)) {
    if (auto* sub = dynamic_cast<TSubQueryExpression*>(e)) {
      sub->ResolveSubQuery(Tables);
      continue;
    }
    if (!IsPlainColumn(e) || e->GetColumn()->Table) continue;
    if (DoCheck) e->CheckColumns(Tables);
    TColumn* c = e->GetColumn();
    if (c->GetColumnName() == u"*") continue;
    const String written = c->GetTableName();
    const String name = c->GetColumnName();
    for (Integer i = 0; i < Tables.Count(); ++i) {
      TTable* t = Tables.GetTable(i);
      if (!TableMatches(written, *t, statement, true)) continue;
      TRowSource* rs = t->GetRowSource();
      if (!rs) continue;
      TFieldDef* def = rs->FindFieldDef(name);
      TField* field = def ? rs->GetFieldByName(name) : nullptr;
      if (!def) {
        if (TSqlCatalogue* catalogue = SqlCatalogue()) {
          String real = catalogue->FieldAliasTarget(t->GetName(), name);
          if (!real.empty() && (def = rs->FindFieldDef(real)) != nullptr) {
            field = rs->GetFieldByName(real);
            // The result column keeps the name the user wrote.
            if (c->GetColumnAlias().empty()) c->SetColumnAlias(name);
          }
        }
      }
      if (def && !def->Attributes.Contains(faHiddenCol)) e->SetColumnTableAttributes(*def, field, t);
    }
  }
}

void TExpression::CheckColumns(const TTableList& Tables) {
  for (TExpression* e : PreOrder(this)) {
    if (!IsPlainColumn(e)) continue;
    TColumn* c = e->GetColumn();
    if (c->GetColumnName() == u"*") continue;
    bool found = false;
    for (Integer i = 0; i < Tables.Count(); ++i) {
      TTable* t = Tables.GetTable(i);
      if (!TableMatches(c->GetTableName(), *t, nullptr, false) || !t->GetRowSource()) continue;
      if (!t->GetRowSource()->FieldExists(c->GetColumnName())) continue;
      if (found) throw ZervaneSqlException(u"Ambiguous column reference: %s", {c->GetColumnName()});
      found = true;
    }
  }
}

void TExpression::SetColumnTableAttributes(const TFieldDef& FieldDef, TField* Field, TTable* Table) {
  SetDataType(FieldDef.DataType);
  if (!FColumn) FColumn = std::make_unique<TColumn>();
  TColumn* c = FColumn.get();
  c->SrcField = Field;
  c->SetTableName(Table->GetTableAlias());
  c->Table = Table;
  c->SetColumnName(FieldDef.Name);
  c->ColumnIndex = FieldDef.FieldNo - 1;
  c->Required = FieldDef.Attributes.Contains(faRequired) || FieldDef.Required;
  c->IsUpper = FieldDef.Attributes.Contains(faLink);
  c->LeftPadded = FieldDef.Attributes.Contains(faFixed);
  if (IsStringType(FieldDef.DataType) || FieldDef.DataType == ftVariant) {
    c->ColumnSize = FieldDef.Size;
    c->DataSize = Field ? Field->GetDataSize() : FieldDef.Size;
  } else {
    c->ColumnSize = c->DataSize = SqlDataTypeSize(FieldDef.DataType);
  }
  c->ColumnScale = FieldDef.Precision;
  if (TRowSource* rs = Table->GetRowSource()) c->DomainName = rs->GetFieldDomainName(FieldDef.Name);
  SetDataSize(0);
  ClearCaches();
}

}  // namespace ledgora::sql
