// Function call nodes.
#include "uFunctionExpression.h"

namespace ledgora::sql {

TFunctionExpression::TFunctionExpression(const String& Name) : TExpression(ntLeafExpression, etFunction), FName(Name) {}

void TFunctionExpression::AddArgument(TExpression* Argument) {
  FArguments.push_back(Argument);
  if (Argument) Argument->SetParent(this);
  ClearCaches();
}

String TFunctionExpression::ToText() const {
  String s = FName + u"(";
  for (size_t i = 0; i < FArguments.size(); ++i) {
    if (i) s += u", ";
    if (FArguments[i]) s += FArguments[i]->ToText();
  }
  return s + u")";
}

}  // namespace ledgora::sql
