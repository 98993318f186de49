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

 private:
  std::vector<TExpression*> FWhenClauseList;  // the expressions belong to their statement
};

// CASE WHEN condition THEN result ... [ELSE result] END.
class TSearchedCaseExp : public TCaseExp {};

// CAST to a data type (or a dictionary domain): node type ntSystemFunc, kind etConvert, the
// converted value its left child.
class TConvertExpression : public TExpression {
 public:
  TConvertExpression();
  String Domain;            // the target domain; empty for a plain data type
  bool FixedWidth = false;  // converted text is padded to the full target width (CHAR, NCHAR)
};

}  // namespace ledgora::sql
