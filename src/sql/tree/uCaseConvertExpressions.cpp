// CASE and CAST nodes.
#include "uCaseConvertExpressions.h"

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

TConvertExpression::TConvertExpression() : TExpression(ntSystemFunc, etConvert) {}

}  // namespace ledgora::sql
