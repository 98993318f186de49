// BETWEEN and the value list of IN: the predicates that carry more than two children.
#pragma once

#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

// operand BETWEEN lower (left) AND upper (right); each bound inclusive unless its flag says
// exclusive.
class TBetweenExpression : public TExpression {
 public:
  TBetweenExpression();
  TExpression* GetOperand() const { return FOperand; }
  void SetOperand(TExpression* Value);
  bool LeftExclusive = false;
  bool RightExclusive = false;
  // Exclusivity is not shown: an exclusive and an inclusive range share one text.
  String ToText() const override;
  String ToString(Integer Level, const String& Id) const override;
  TExpression* NewOfSameKind() const override;
  void CopyOtherOperandsTo(TExpression* Copy) const override;
  void ReplaceNode(TExpression* Old, TExpression* New) override;
  void AddOtherOperands(std::vector<TExpression*>& Out) const override;

 private:
  TExpression* FOperand = nullptr;
};

// The values of an IN list in the order written; the IN predicate is an etIn expression whose
// left child is the tested value and whose right child is this list.
class TInValueListExpression : public TExpression {
 public:
  TInValueListExpression();
  void AddValue(TExpression* Value);
  TExpression* GetInValue(Integer Index) const { return FInList.at(static_cast<size_t>(Index)); }
  Integer GetInValueCount() const { return static_cast<Integer>(FInList.size()); }
  String ToText() const override;
  void Assign(TExpression* Expression) override { AddValue(Expression); }
  String ToString(Integer Level, const String& Id) const override;
  // The list takes its first value's type; every value must be comparable with it.
  void ResolveListTypes();
  TExpression* NewOfSameKind() const override { return new TInValueListExpression(); }
  void CopyOtherOperandsTo(TExpression* Copy) const override;
  // min(0.5, a tenth per value).
  double EstimateSelectivity() const override;
  // Each value is converted in its place; the list itself stays unwrapped.
  void AddCast(TFieldType ConvertTo) override;
  void ReplaceNode(TExpression* Old, TExpression* New) override;
  void AddOtherOperands(std::vector<TExpression*>& Out) const override;

 private:
  std::vector<TExpression*> FInList;  // not owning: expressions belong to their statement
};

}  // namespace ledgora::sql
