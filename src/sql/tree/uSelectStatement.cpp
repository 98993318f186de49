// The select statement: building, settings that propagate, parameters and the debug dump.
// Resolution and validation are in uSelectStatement_Resolve.cpp.
#include "uSelectStatement.h"

#include <algorithm>

#include "DB.h"
#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryTreeBuilder.h"
#include "uQueryExceptions.h"
#include "uRowSource.h"
#include "uSqlCatalogue.h"
#include "uSqlEngineUtils.h"
#include "uSubQueryExpression.h"
#include "uTable.h"
#include "uTableJoin.h"

namespace ledgora::sql {

namespace {
const char16_t* const CRLF = u"\r\n";
const char* const UnitName = "uSelectStatement";
}  // namespace

TSelectStatement::TSelectStatement(TComponent* QueryOwner)
    : FQueryOwner(QueryOwner),
      FFromClause(std::make_unique<TTableList>(true)),
      FTableJoins(std::make_unique<TTableJoinList>(true)) {}

TSelectStatement::~TSelectStatement() {
  FTableJoins.reset();
  FFromClause.reset();
  FUnionSelect.reset();
}

void TSelectStatement::Assign(TExpression* Expression) {
  switch (FAssignMode) {
    case amWhere:
      if (FWhereClause) SqlAssertionFailed(u"Where clause of select statement must not already be assigned", UnitName, __LINE__);
      FWhereClause = Expression;
      break;
    case amHaving:
      if (FHavingClause) SqlAssertionFailed(u"Having clause of select statement must not already be assigned", UnitName, __LINE__);
      FHavingClause = Expression;
      break;
    case amGroupBy:
      FGroupByClause.AddExpression(Expression);
      break;
    case amOrderBy:
      FOrderByClause.AddExpression(Expression);
      break;
    case amFrom:
      throw ZervaneSqlException(u"Invalid Assign Mode for Select Statement");
  }
  if (Expression) Expression->SetParent(this);
}

void TSelectStatement::SetWhereClause(TExpression* Value) {
  FWhereClause = Value;
  if (Value) Value->SetParent(this);
}

void TSelectStatement::SetHavingClause(TExpression* Value) {
  FHavingClause = Value;
  if (Value) Value->SetParent(this);
}

void TSelectStatement::AddSelectColumn(TExpression* Column) {
  FSelectList.AddExpression(Column);
  Column->SetParent(this);
}

void TSelectStatement::InsertSelectColumn(Integer Index, TExpression* Column) {
  FSelectList.InsertExpression(Column, Index);
  Column->SetParent(this);
}

void TSelectStatement::RemoveSelectColumn(TExpression* Column) {
  Integer i = FSelectList.IndexOf(Column);
  if (i >= 0) FSelectList.DeleteExpression(i);
}

void TSelectStatement::AppendOrderBy(TExpression* Column) {
  FOrderByClause.AddExpression(Column);
  Column->SetParent(this);
}

void TSelectStatement::PrePendOrderBy(TExpression* Column) {
  FOrderByClause.InsertExpression(Column, 0);
  Column->SetParent(this);
}

void TSelectStatement::AddTable(TTable* Table) {
  if (FFromClause->Count() > 0) Table->SetParentID(FFromClause->GetTable(0)->GetParentIDText());
  FFromClause->AddTable(Table);
  Table->SetParent(this);
  Table->SelectStmt = this;
  Table->InternalSuffix = FUnionLevel;
}

void TSelectStatement::AddTableJoin(TTableJoin* Join) {
  FTableJoins->AddTableJoin(Join);
  Join->SetParent(this);
}

void TSelectStatement::SetUnionSelect(std::unique_ptr<TSelectStatement> Statement) {
  TSelectStatement* member = Statement.get();
  FUnionSelect = std::move(Statement);
  if (!member) return;
  member->SetParent(this);
  member->FUnionLevel = FUnionLevel + 1;
  TSelectStatement* first = this;
  while (auto* up = dynamic_cast<TSelectStatement*>(first->GetParent())) {
    if (up->FUnionSelect.get() != first) break;
    first = up;
  }
  first->FUnionList.push_back(member);
}

void TSelectStatement::AddHint(THintType Hint, const String& TableName, const String& IndexName) {
  (Hint == htExcludeIndex ? FIndexExclusions : FForcedIndexes).push_back({TableName, IndexName});
}

void TSelectStatement::AddCriteria(const String& SqlCriteria, bool AllowEnumDesc) {
  PushCurrentStatement(this);
  AddCriteriaExpression(CreateCondition(SqlCriteria), AllowEnumDesc);
}

void TSelectStatement::AddCriteriaExpression(TExpression* Expression, bool AllowEnumDesc) {
  PushCurrentStatement(this);
  // The statement may be resolved already: the new condition is typed at once.
  if (AllowEnumDesc) Expression->ResolveTypes({}, true);
  TExpression* combined = Expression;
  if (FWhereClause) {
    combined = new TExpression(ntLogicalOperation, etAnd, ftBoolean);
    combined->Assign(Expression);
    combined->Assign(FWhereClause);
    FWhereClause = nullptr;
  }
  FAssignMode = amWhere;
  Assign(combined);
  TSelectStatement* next = FUnionSelect.get();
  if (!next) return;
  if (next->FFromClause->Count() != 1)
    throw NoLogException(u"Queries with UNION can only be filtered if 1 table is involved.");
  PushCurrentStatement(next);
  TExpression* copy = Expression->CloneTree();
  const String table = next->FFromClause->GetTable(0)->GetTableName();
  for (TExpression* c : copy->GetColumnNodes()) {
    c->GetColumn()->SetTableName(table);
    c->GetColumn()->Table = nullptr;
  }
  next->AddCriteriaExpression(copy, AllowEnumDesc);
  PushCurrentStatement(this);
}

bool TSelectStatement::HasHint(THintType Hint) const {
  return std::find(FHints.begin(), FHints.end(), Hint) != FHints.end();
}

Integer TSelectStatement::GetFromTableCount() const { return FFromClause->Count(); }
TTable* TSelectStatement::GetTable(Integer Index) const { return FFromClause->GetTable(Index); }
Integer TSelectStatement::GetTableJoinCount() const { return FTableJoins->Count(); }
TTableJoin* TSelectStatement::GetTableJoin(Integer Index) const { return FTableJoins->GetTableJoin(Index); }
String TSelectStatement::GetTableJoinsText() const { return FTableJoins->ToSqlText(); }

TField* TSelectStatement::FindSrcField(const String& FieldName) const {
  for (Integer i = 0; i < FSelectList.Count(); ++i) {
    const TColumn* c = FSelectList.GetExpression(i)->GetColumn();
    if (c && c->SrcField && c->SrcField->GetFieldName() == FieldName) return c->SrcField;
  }
  return nullptr;
}

Integer TSelectStatement::GetTableRowCount(const String& TableName) const {
  return ::ledgora::sql::GetTableRowCount(FDatabase, TableName);
}

bool TSelectStatement::GetHasAggregateColumns() const {
  for (Integer i = 0; i < FSelectList.Count(); ++i)
    if (FSelectList.GetExpression(i)->GetIsAggregate()) return true;
  return false;
}

bool TSelectStatement::GetIsPartOfUnion() const {
  if (FUnionType != utNoUnion) return true;
  auto* parent = dynamic_cast<const TSelectStatement*>(GetParent());
  return parent && parent->FUnionType != utNoUnion;
}

namespace {
// The statements of the sub-queries that the select and ORDER BY items hold.
std::vector<TSelectStatement*> ItemSubQueries(const TExpressionList& List) {
  std::vector<TSelectStatement*> out;
  for (Integer i = 0; i < List.Count(); ++i)
    for (TExpression* e : List.GetExpression(i)->GetSubQueryExpressions())
      if (auto* s = static_cast<TSubQueryExpression*>(e)->GetSubSelect()) out.push_back(s);
  return out;
}
}  // namespace

void TSelectStatement::SetDatabase(TzvDatabase* Value) {
  FDatabase = Value;
  if (FRowSourceCreator) FRowSourceCreator->SetDatabase(Value);
  for (TSelectStatement* u : FUnionList) u->SetDatabase(Value);
  for (const TExpressionList* list : {&FSelectList, &FOrderByClause})
    for (TSelectStatement* s : ItemSubQueries(*list)) s->SetDatabase(Value);
}

void TSelectStatement::SetRowSourceCreator(TRowSourceCreator* Value) {
  FRowSourceCreator = Value;
  if (Value && FDatabase) Value->SetDatabase(FDatabase);
  for (TSelectStatement* u : FUnionList) u->SetRowSourceCreator(Value);
  for (const TExpressionList* list : {&FSelectList, &FOrderByClause})
    for (TSelectStatement* s : ItemSubQueries(*list)) s->SetRowSourceCreator(Value);
}

std::unique_ptr<TSelectStatement> TSelectStatement::Clone(TSelectStatement* UnionParent) const {
  auto copy = std::make_unique<TSelectStatement>(FQueryOwner);
  copy->CheckPermissions = CheckPermissions;
  copy->CheckRestrictions = CheckRestrictions;
  copy->SetParent(GetParent());
  copy->FDatabase = FDatabase;
  copy->FRowSourceCreator = FRowSourceCreator;
  copy->Initialised = Initialised;
  copy->IsDistinctSelect = IsDistinctSelect;
  copy->LimitTo = LimitTo;
  copy->FHints = FHints;
  copy->FUnionType = FUnionType;
  copy->FIndexExclusions = FIndexExclusions;
  copy->FForcedIndexes = FForcedIndexes;
  auto copyList = [&copy](const TExpressionList& From, TExpressionList& To) {
    for (Integer i = 0; i < From.Count(); ++i) {
      TExpression* e = From.GetExpression(i)->CloneTree();
      e->SetParent(copy.get());
      To.AddExpression(e);
    }
  };
  copyList(FSelectList, copy->FSelectList);
  copyList(FGroupByClause, copy->FGroupByClause);
  copyList(FOrderByClause, copy->FOrderByClause);
  if (FWhereClause) copy->SetWhereClause(FWhereClause->CloneTree());
  if (FHavingClause) copy->SetHavingClause(FHavingClause->CloneTree());
  copy->FFromClause = std::make_unique<TTableList>(false);
  for (Integer i = 0; i < FFromClause->Count(); ++i) copy->FFromClause->AddTable(FFromClause->GetTable(i));
  copy->FTableJoins = FTableJoins->Clone(true);
  for (Integer i = 0; i < copy->FTableJoins->Count(); ++i) copy->FTableJoins->GetTableJoin(i)->SetParent(copy.get());
  if (!FUnionList.empty()) {
    // from the last member to the first, each copy taking the one made before it as its next
    std::unique_ptr<TSelectStatement> next;
    std::vector<TSelectStatement*> copies;
    for (auto it = FUnionList.rbegin(); it != FUnionList.rend(); ++it) {
      next = (*it)->Clone(next.release());
      copies.insert(copies.begin(), next.get());
    }
    PushCurrentStatement(copy.get());
    copy->FUnionList = copies;
    copy->FUnionSelect = std::move(next);
    copy->FUnionSelect->SetParent(copy.get());
  }
  if (UnionParent) {
    copy->FUnionSelect.reset(UnionParent);
    UnionParent->SetParent(copy.get());
  }
  return copy;
}

void TSelectStatement::Initialise() {
  for (TSelectStatement* s = this; s; s = s->FUnionSelect.get()) {
    PushCurrentStatement(s);
    // A widened whole clause hangs below its new OR: the OR becomes the clause.
    if (s->FWhereClause) {
      s->FWhereClause->ResolveNullIssues();
      while (auto* p = dynamic_cast<TExpression*>(s->FWhereClause->GetParent())) s->SetWhereClause(p);
    }
    if (s->FHavingClause) {
      s->FHavingClause->ResolveNullIssues();
      while (auto* p = dynamic_cast<TExpression*>(s->FHavingClause->GetParent())) s->SetHavingClause(p);
    }
  }
  PushCurrentStatement(this);
  Initialised = true;
  ResetSubQueryCounter();
}

void TSelectStatement::BindParams(const std::vector<TSqlParam>& Params) {
  PushCurrentStatement(this);
  FSelectList.BindParams(Params, true);
  if (FWhereClause) FWhereClause->BindParams(Params, true);
  FGroupByClause.BindParams(Params, true);
  if (FHavingClause) FHavingClause->BindParams(Params, true);
  FOrderByClause.BindParams(Params, true);
  FTableJoins->BindParams(Params);
  if (FUnionSelect) FUnionSelect->BindParams(Params);
  // parameters written inside sub-queries bind with the statement that holds them
  for (TExpression* clause : AllClauses())
    for (TExpression* e : clause->GetSubQueryExpressions())
      if (TSelectStatement* sub = static_cast<TSubQueryExpression*>(e)->GetSubSelect()) sub->BindParams(Params);
  PushCurrentStatement(this);
  for (TExpression* e : AllClauses()) e->ResolveTypes({}, false);
}

std::vector<TExpression*> TSelectStatement::AllClauses() const {
  std::vector<TExpression*> out;
  for (Integer i = 0; i < FSelectList.Count(); ++i) out.push_back(FSelectList.GetExpression(i));
  if (FWhereClause) out.push_back(FWhereClause);
  for (Integer i = 0; i < FOrderByClause.Count(); ++i) out.push_back(FOrderByClause.GetExpression(i));
  for (Integer i = 0; i < FGroupByClause.Count(); ++i) out.push_back(FGroupByClause.GetExpression(i));
  if (FHavingClause) out.push_back(FHavingClause);
  for (Integer i = 0; i < FTableJoins->Count(); ++i)
    if (TExpression* c = FTableJoins->GetTableJoin(i)->GetJoinCondition()) out.push_back(c);
  return out;
}

bool TSelectStatement::GetBindNeedsRebuild() const {
  if (FSelectList.GetBindNeedsRebuild() || FGroupByClause.GetBindNeedsRebuild() || FOrderByClause.GetBindNeedsRebuild() ||
      FTableJoins->GetBindNeedsRebuild())
    return true;
  if ((FWhereClause && FWhereClause->GetBindNeedsRebuild()) || (FHavingClause && FHavingClause->GetBindNeedsRebuild()))
    return true;
  return FUnionSelect && FUnionSelect->GetBindNeedsRebuild();
}

String TSelectStatement::ToString(Integer Level, const String& Id) const {
  String s = IndentSpaces(Level) + (Id.empty() ? String(u"Select") : Id);
  for (THintType h : FHints) s += u" HINT = " + HintTypeName(h);
  auto hints = [&s](const char16_t* Title, const std::vector<TIndexHint>& List) {
    if (List.empty()) return;
    s += Title;
    for (size_t i = 0; i < List.size(); ++i) s += (i ? u", " : u"") + List[i].TableName + u"." + List[i].IndexName;
  };
  hints(u" INDEXES EXCLUDED = ", FIndexExclusions);
  hints(u" FORCED INDEXES = ", FForcedIndexes);
  if (LimitTo != -1) s += Format(u" (Limit %d) ", {LimitTo});
  if (IsDistinctSelect) s += u" (Distinct) ";
  s += CRLF + FSelectList.ToString(Level + 1, u"Column List") + CRLF + FFromClause->ToString(Level + 1, u"Table List");
  if (FWhereClause) s += CRLF + IndentSpaces(Level + 1) + u"WhereClause" + FWhereClause->ToString(Level + 2, String());
  if (FGroupByClause.Count() > 0)
    s += CRLF + IndentSpaces(Level + 1) + u"Group By " + CRLF + FGroupByClause.ToString(Level + 2, u"Column List");
  if (FHavingClause) s += CRLF + IndentSpaces(Level + 1) + u"HavingClause" + FHavingClause->ToString(Level + 2, String());
  if (FOrderByClause.Count() > 0)
    s += CRLF + IndentSpaces(Level + 1) + u"Order By " + CRLF + FOrderByClause.ToString(Level + 2, u"Column List");
  if (FUnionSelect)
    s += CRLF + FUnionSelect->ToString(Level + 1, UnionTypeName(FUnionType) + u" Select[") + CRLF +
         IndentSpaces(Level + 1) + u"]";
  if (FTableJoins->Count() > 0) s += CRLF + FTableJoins->ToString(Level + 1, String());
  return s;
}

}  // namespace ledgora::sql
