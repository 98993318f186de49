// A call of a registered scalar function: its name and its argument expressions in order.
#pragma once

#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

class TFunctionExpression : public TExpression {
 public:
  explicit TFunctionExpression(const String& Name);
  const String& GetName() const { return FName; }
  const std::vector<TExpression*>& GetArguments() const { return FArguments; }
  void AddArgument(TExpression* Argument);
  String ToText() const override;

 private:
  String FName;
  std::vector<TExpression*> FArguments;  // owned by the statement, like every expression
};

}  // namespace ledgora::sql
