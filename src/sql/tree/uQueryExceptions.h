// The SQL engine's errors. Every one is a NoLogException: refused or unrunnable SQL reaches
// the caller as a user error and is never written to the diagnostic log. Broken invariants
// inside the engine are not these: they raise SqlAssertionFailed, which is logged.
#pragma once

#include <optional>

#include "uException.h"
#include "uSqlFieldType.h"

namespace ledgora::sql {

class ZervaneSqlException : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

// No plan can be made for the statement.
class CannotExecuteSqlException : public ZervaneSqlException {
 public:
  using ZervaneSqlException::ZervaneSqlException;
};

// One operand's identity text and data type, as the type-mismatch messages name it.
struct TSqlOperandInfo {
  String Text;
  TFieldType DataType = ftUnknown;
};

// Operands of an operation with the wrong data type.
class DataTypeMismatchException : public ZervaneSqlException {
 public:
  // Operation is the operation's symbol ("+", "=", "Between", ...); Expected names the type
  // or types the operation wanted. Without a right operand the shorter message is used.
  DataTypeMismatchException(const String& Operation, const String& Expected,
                            const TSqlOperandInfo& Left,
                            const std::optional<TSqlOperandInfo>& Right = std::nullopt);
  DataTypeMismatchException(const String& Operation, TFieldType Expected,
                            const TSqlOperandInfo& Left,
                            const std::optional<TSqlOperandInfo>& Right = std::nullopt);
};

class FunctionException : public ZervaneSqlException {
 public:
  using ZervaneSqlException::ZervaneSqlException;
};

// "Unknown function: %s".
class InvalidFunctionException : public FunctionException {
 public:
  explicit InvalidFunctionException(const String& FunctionName);
};

// Too few or too many arguments for the registry's minimum and maximum of the function.
class WrongNumberOfArguments : public FunctionException {
 public:
  WrongNumberOfArguments(const String& FunctionName, int MinArgs, int MaxArgs, int Given);
};

// "Datatype for %s function expected to be %s but %s has datatype %s."
class WrongArgumentType : public FunctionException {
 public:
  WrongArgumentType(const String& FunctionName, TFieldType Expected, const TSqlOperandInfo& Argument);
};

// A join condition that names a table outside the join.
class InvalidJoinCondition : public ZervaneSqlException {
 public:
  InvalidJoinCondition(const String& ConditionText, const String& ExpressionText);
};

// An aggregate over DISTINCT selected beside other columns; AggregateName is "Count", "Sum",
// "Min", "Max" or "Avg".
class AggregateDistinctConflict : public ZervaneSqlException {
 public:
  explicit AggregateDistinctConflict(const String& AggregateName);
};

// An internal invariant of the engine failed: Msg followed by the unit and line, raised as an
// ordinary (logged) assertion error whatever the build's assertion setting.
[[noreturn]] void SqlAssertionFailed(const String& Msg, const char* UnitName, int Line);

}  // namespace ledgora::sql
