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
  String ToString(Integer Level, const String& Id) const override;
  // Appends the next argument.
  void Assign(TExpression* Expression) override { AddArgument(Expression); }
  void ReplaceNode(TExpression* Old, TExpression* New) override;
  void AddOtherOperands(std::vector<TExpression*>& Out) const override;
  // Checks the call against the registry and gives it the registered types (arguments cast to
  // their declared types); stays untyped while an argument is an unbound parameter.
  void ResolveCallTypes();
  TExpression* NewOfSameKind() const override { return new TFunctionExpression(FName); }
  void CopyOtherOperandsTo(TExpression* Copy) const override;
  Integer GetDataSize() const override;

 private:
  String FName;
  std::vector<TExpression*> FArguments;  // owned by the statement, like every expression
};

}  // namespace ledgora::sql
