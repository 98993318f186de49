// CASE (its WHEN and ELSE clauses in order) and the explicit conversion CAST.
#pragma once

#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

// A CASE: node type ntSystemFunc, kind etCase. A clause is an etCaseWhen expression (left the
// condition, right the result) or an etCaseElse expression (left the result).
class TCaseExp : public TExpression {
 public:
  TCaseExp();
  void AddWhenClause(TExpression* Clause);
  TExpression* GetWhenClause(Integer Index) const { return FWhenClauseList.at(static_cast<size_t>(Index)); }
  Integer GetWhenClauseCount() const { return static_cast<Integer>(FWhenClauseList.size()); }
  String ToText() const override;
  String ToString(Integer Level, const String& Id) const override;
  void Assign(TExpression* Expression) override { AddWhenClause(Expression); }
  void ReplaceNode(TExpression* Old, TExpression* New) override;
  void AddOtherOperands(std::vector<TExpression*>& Out) const override;
  // The clauses' common type, each clause value cast to it; raises when results cannot meet.
  void ResolveCaseTypes();
  Integer GetDataSize() const override;
  void CopyOtherOperandsTo(TExpression* Copy) const override;

 protected:
  std::vector<TExpression*> FWhenClauseList;  // the expressions belong to their statement
};

// CASE WHEN condition THEN result ... [ELSE result] END.
class TSearchedCaseExp : public TCaseExp {
 public:
  TExpression* NewOfSameKind() const override { return new TSearchedCaseExp(); }
};

// CASE operand WHEN value THEN result ... [ELSE result] END: each WHEN compares the one
// operand node with its value. The builder assigns the operand, then value and result of each
// WHEN in turn, then the ELSE clause.
class TSimpleCaseExp : public TCaseExp {
 public:
  void Assign(TExpression* Expression) override;
  TExpression* GetOperand() const { return FOperand; }
  TExpression* NewOfSameKind() const override;

 private:
  TExpression* FOperand = nullptr;
  TExpression* FTempWhenClause = nullptr;  // the WHEN awaiting its result
  Integer FWhenClauseCount = -1;           // -1 until the operand is given
};

// COALESCE(a, b, ...): CASE WHEN NOT a IS NULL THEN a WHEN NOT b IS NULL THEN b ... END.
class TCoalesceCaseExp : public TCaseExp {
 public:
  void Assign(TExpression* Expression) override;
  TExpression* NewOfSameKind() const override { return new TCoalesceCaseExp(); }
};

// CAST to a data type (or a dictionary domain): node type ntSystemFunc, kind etConvert, the
// converted value its left child.
class TConvertExpression : public TExpression {
 public:
  TConvertExpression();
  // Raises "Cannot convert datatype %s to %s." when the operand's type cannot become the target.
  void CheckConversion() const;
  TExpression* NewOfSameKind() const override;
  String ToString(Integer Level, const String& Id) const override;
  String Domain;            // the target domain; empty for a plain data type
  bool FixedWidth = false;  // converted text is padded to the full target width (CHAR, NCHAR)
};

}  // namespace ledgora::sql
