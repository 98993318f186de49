// Sub-queries used as values.
#include "uSubQueryExpression.h"

#include "SysUtils.h"
#include "uSelectStatement.h"
#include "uSqlEngineUtils.h"
#include "uTable.h"

namespace ledgora::sql {

namespace {
// Numbers the sub-query expressions of the statements being built; statements are built on
// one thread at a time, each thread its own.
thread_local Integer GSubQueryCounter = 0;
const char16_t* const CRLF = u"\r\n";
}  // namespace

void ResetSubQueryCounter() { GSubQueryCounter = 0; }

TSubQueryExpression::TSubQueryExpression() : TExpression(ntLeaf, etQuery) { SetSubQueryId(++GSubQueryCounter); }

TSubQueryExpression::~TSubQueryExpression() = default;

TExpression* TSubQueryExpression::NewOfSameKind() const {
  auto* copy = new TSubQueryExpression();
  copy->SetSubQueryId(GetSubQueryId());
  copy->FSubSelect = FSubSelect;
  copy->FResolved = FResolved;
  copy->Quantifier = Quantifier;
  return copy;
}

void TSubQueryExpression::SetSubSelect(std::unique_ptr<TSelectStatement> Value) {
  FSubSelect = std::move(Value);
  if (!FSubSelect) return;
  FSubSelect->SetParent(this);
  FSubSelect->SubQueryID = GetSubQueryId();
}

void TSubQueryExpression::ResolveSubQuery(const TTableList& OuterTables) {
  if (!FSubSelect || FResolved) return;
  TSelectStatement* outer = CurrentStatement() ? dynamic_cast<TSelectStatement*>(CurrentStatement()) : nullptr;
  TTableList& tables = FSubSelect->GetFromTables();
  for (Integer i = 0; i < tables.Count(); ++i)
    if (tables.GetTable(i)->GetAlias().empty())
      tables.GetTable(i)->SetAlias(tables.GetTable(i)->GetName() + IntToStr(GetSubQueryId()));
  if (outer) {
    if (!FSubSelect->GetDatabase()) FSubSelect->SetDatabase(outer->GetDatabase());
    if (!FSubSelect->GetRowSourceCreator()) FSubSelect->SetRowSourceCreator(outer->GetRowSourceCreator());
  }
  FSubSelect->ResolveAll(&OuterTables, {}, false);
  FResolved = true;
  // Expressions made from here on belong to the outer statement again.
  if (outer) PushCurrentStatement(outer);
  if (FSubSelect->GetSelectColumnCount() > 0) {
    SetDataType(FSubSelect->GetSelectColumn(0)->GetDataType());
    SetDataSize(FSubSelect->GetSelectColumn(0)->GetDataSize());
  }
  ClearCaches();
}

String TSubQueryExpression::ToString(Integer Level, const String& Id) const {
  String s = TExpression::ToString(Level, Id);
  if (FSubSelect) s += CRLF + FSubSelect->ToString(Level + 1, QuantifierName(Quantifier) + u"SubSelect");
  return s;
}

String TSubQueryExpression::ToText() const { return u"SubQuery" + IntToStr(GetSubQueryId()); }

}  // namespace ledgora::sql
