// BETWEEN and IN value lists.
#include "uPredicateExpressions.h"

namespace ledgora::sql {

TBetweenExpression::TBetweenExpression() : TExpression(ntLogicalOperation, etBetween, ftBoolean) {}

void TBetweenExpression::SetOperand(TExpression* Value) {
  FOperand = Value;
  if (Value) Value->SetParent(this);
  ClearCaches();
}

String TBetweenExpression::ToText() const {
  auto text = [](const TExpression* E) { return E ? E->ToText() : String(); };
  return text(FOperand) + u" between " + text(GetLeft()) + u" and " + text(GetRight());
}

TInValueListExpression::TInValueListExpression() : TExpression(ntLeafExpression, etValueList) {}

void TInValueListExpression::AddValue(TExpression* Value) {
  FInList.push_back(Value);
  if (Value) Value->SetParent(this);
  ClearCaches();
}

String TInValueListExpression::ToText() const {
  String s = u"(";
  for (size_t i = 0; i < FInList.size(); ++i) {
    if (i) s += u", ";
    s += FInList[i]->ToText();
  }
  return s + u")";
}

}  // namespace ledgora::sql
