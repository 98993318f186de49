// CASE and CAST nodes.
#include "uCaseConvertExpressions.h"

#include <algorithm>

#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

TCaseExp::TCaseExp() : TExpression(ntSystemFunc, etCase) {}

void TCaseExp::AddWhenClause(TExpression* Clause) {
  FWhenClauseList.push_back(Clause);
  if (Clause) Clause->SetParent(this);
  ClearCaches();
}

String TCaseExp::ToText() const {
  String s = u"Case";
  for (const TExpression* c : FWhenClauseList) {
    if (c->GetExpType() == etCaseWhen)
      s += u" When " + c->GetLeft()->ToText() + u" Then " + (c->GetRight() ? c->GetRight()->ToText() : String());
    else
      s += u" Else " + (c->GetLeft() ? c->GetLeft()->ToText() : String());
  }
  return s + u" End";
}

void TCaseExp::ReplaceNode(TExpression* Old, TExpression* New) {
  if (!ReplaceInOperandList(FWhenClauseList, Old, New)) TExpression::ReplaceNode(Old, New);
}

void TCaseExp::AddOtherOperands(std::vector<TExpression*>& Out) const {
  for (TExpression* c : FWhenClauseList)
    if (c) Out.push_back(c);
}

Integer TCaseExp::GetDataSize() const {
  Integer size = 0;
  for (const TExpression* c : FWhenClauseList) {
    const TExpression* v = c->GetExpType() == etCaseWhen ? c->GetRight() : c->GetLeft();
    if (v) size = std::max(size, v->GetDataSize());
  }
  return size ? size : TExpression::GetDataSize();
}

String TCaseExp::ToString(Integer Level, const String& Id) const {
  String s = TExpression::ToString(Level, Id);
  for (const TExpression* c : FWhenClauseList) s += c->ToString(Level + 1, String());
  return s;
}

void TCaseExp::ResolveCaseTypes() {
  auto valueOf = [](TExpression* Clause) { return Clause->GetExpType() == etCaseWhen ? Clause->GetRight() : Clause->GetLeft(); };
  for (TExpression* c : FWhenClauseList)
    if (c->GetDataType() == ftUnknown && c->GetHasBindVariable()) return;
  TFieldType common = ftUnknown;
  for (TExpression* c : FWhenClauseList) {
    TFieldType t = c->GetDataType();
    if (common == ftUnknown) {
      common = t;
    } else if (t != ftUnknown) {
      TExpression* v = valueOf(c);
      if (!AreTypesComparable(t, common))
        throw DataTypeMismatchException(ExpTypeSymbol(GetExpType()), common, {v ? v->ToText() : String(), t});
      common = ResultTypeOf(t, common);
    }
  }
  if (common == ftUnknown) throw ZervaneSqlException(u"Data Type unknown for case expression.");
  for (TExpression* c : FWhenClauseList) {
    TExpression* v = valueOf(c);
    if (v && v->GetDataType() == ftUnknown) v->SetDataType(common);
    if (v && v->GetDataType() != common) v->AddCast(common);
    c->SetDataType(common);
    c->SetDataSize(0);
  }
  SetDataType(common);
  SetDataSize(0);
  ClearCaches();
}

void TCaseExp::CopyOtherOperandsTo(TExpression* Copy) const {
  // The clauses are copied whole (a simple CASE's WHENs with their comparisons).
  auto* copy = static_cast<TCaseExp*>(Copy);
  for (TExpression* c : FWhenClauseList) copy->AddWhenClause(c->CloneTree());
}

// The copy shares the operand node: its clauses hold copies of the comparisons.
TExpression* TSimpleCaseExp::NewOfSameKind() const {
  auto* copy = new TSimpleCaseExp();
  copy->FOperand = FOperand;
  copy->FWhenClauseCount = FWhenClauseCount;
  return copy;
}

void TSimpleCaseExp::Assign(TExpression* Expression) {
  if (FWhenClauseCount == -1) {
    FOperand = Expression;
    if (Expression) Expression->SetParent(this);
    FTempWhenClause = nullptr;
    FWhenClauseCount = 0;
  } else if (Expression && Expression->GetExpType() == etCaseElse) {
    AddWhenClause(Expression);
  } else if (FTempWhenClause) {
    AddWhenClause(FTempWhenClause);
    FTempWhenClause->Assign(Expression);
    FTempWhenClause = nullptr;
    ++FWhenClauseCount;
  } else {
    auto* clause = new TExpression(ntSystemFunc, etCaseWhen);
    clause->SetParent(this);
    auto* equal = new TExpression(ntLogicalOperation, etEqual);
    equal->Assign(FOperand);
    equal->Assign(Expression);
    clause->Assign(equal);
    FTempWhenClause = clause;
  }
  ClearCaches();
}

void TCoalesceCaseExp::Assign(TExpression* Expression) {
  auto* clause = new TExpression(ntSystemFunc, etCaseWhen);
  auto* isNull = new TExpression(ntLogicalOperation, etIsNull);
  isNull->Assign(Expression);
  auto* notNull = new TExpression(ntLogicalOperation, etNot);
  notNull->Assign(isNull);
  clause->Assign(notNull);
  clause->Assign(Expression);
  AddWhenClause(clause);
}

TConvertExpression::TConvertExpression() : TExpression(ntSystemFunc, etConvert) {}

TExpression* TConvertExpression::NewOfSameKind() const {
  auto* copy = new TConvertExpression();
  copy->Domain = Domain;
  copy->FixedWidth = FixedWidth;
  return copy;
}

void TConvertExpression::CheckConversion() const {
  const TExpression* from = GetLeft();
  if (!from || from->GetDataType() == ftUnknown || GetDataType() == ftUnknown) return;
  if (!CanConvertType(from->GetDataType(), GetDataType()))
    throw ZervaneSqlException(u"Cannot convert datatype %s to %s.",
                              {DataTypeDisplayName(from->GetDataType()), DataTypeDisplayName(GetDataType())});
}

String TConvertExpression::ToString(Integer Level, const String& Id) const {
  return TExpression::ToString(Level, Id) + u"\r\n" + IndentSpaces(Level + 1) + u"DataType[" +
         (Domain.empty() ? DataTypeDisplayName(GetDataType()) : Domain) + u"]" + (FixedWidth ? u" (Fixed Width)" : u"");
}

}  // namespace ledgora::sql
