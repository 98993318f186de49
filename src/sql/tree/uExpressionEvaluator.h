// Evaluation of query-tree expressions and conditions over the current row of a result set.
//
// Semantics shared by every plan node: a nil value pointer is NULL; logic is two-valued (a
// comparison with a NULL operand is false, its negation true); 8-bit text compares byte by
// byte, case-sensitively, trailing blanks ignored; floats compare with a tolerance of
// 0.5001e-9; an empty date compares equal to nothing. Integer results that leave their type
// raise the integer-overflow or range-check error.
//
// A value returned by Evaluate lives in the evaluated expression's own evaluation buffer and
// stays valid until that expression is evaluated again; evaluation allocates nothing per row.
#pragma once

#include <vector>

#include "Types.h"
#include "uSqlFieldType.h"

namespace ledgora::sql {

class TExpression;
class TResultSet;
class TColumn;

class TExpressionEvaluator {
 public:
  // The value of Expression over RowSet (which may be none), nil for NULL.
  const Byte* Evaluate(TExpression* Expression, const TResultSet* RowSet, bool IsAggregateEvaluation = false);
  // Converts Value of SourceType into Converted of TargetType (TargetSize bytes).
  void GetConvertedValue(const void* Value, TFieldType SourceType, TFieldType TargetType, Integer SourceSize,
                         Integer TargetSize, bool FixedWidth, void* Converted);
  void AssignValue(const TExpression* Expression, Int64 IntValue, void* Target);
  // One aggregation step over the row: CurrValue is the running value (empty for none yet),
  // updated in place. COUNT never leaves it empty; SUM, AVG (its sum), MIN and MAX skip NULLs.
  void EvaluateAggregate(TExpression* Aggregate, const TResultSet* RowSet, std::vector<Byte>& CurrValue);
  void Divide(const TExpression* Expression, const void* Left, const void* Right, void* Target);

 private:
  const Byte* EvaluateNode(TExpression* Expression, const TResultSet* RowSet, bool IsAggregateEvaluation);
  // The value of a binary operation whose left operand's value is Left.
  const Byte* EvaluateBinary(TExpression* Expression, const Byte* Left, const TResultSet* RowSet,
                             bool IsAggregateEvaluation);
};

class TConditionEvaluator {
 public:
  // Whether Condition holds for the row.
  bool Evaluate(TExpression* Condition, const TResultSet* RowSet);

  // The six comparisons: nil values order NULL first and equal to NULL; floats are tolerant;
  // an empty date on either side makes every one false.
  static bool EvaluateEqual(TFieldType Type, const void* Left, const void* Right);
  static bool EvaluateNotEqual(TFieldType Type, const void* Left, const void* Right);
  static bool EvaluateBigger(TFieldType Type, const void* Left, const void* Right);
  static bool EvaluateSmaller(TFieldType Type, const void* Left, const void* Right);
  static bool EvaluateBiggerEqual(TFieldType Type, const void* Left, const void* Right);
  static bool EvaluateSmallerEqual(TFieldType Type, const void* Left, const void* Right);
  // Exact order: NULL first, two NULLs equal; the sign of the difference for integers.
  static Integer Compare(TColumn* Column, TFieldType Type, const void* Left, const void* Right);

 private:
  bool Decide(TExpression* Condition, const TResultSet* RowSet);
  TExpressionEvaluator FExpressionEvaluator;
};

}  // namespace ledgora::sql
