// Messages of the SQL engine's errors, formatted when the error is made.
#include "uQueryExceptions.h"

#include "Exception.h"
#include "SysUtils.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {

String MismatchMessage(const String& Operation, const String& Expected, const TSqlOperandInfo& Left,
                       const std::optional<TSqlOperandInfo>& Right) {
  if (Right)
    return Format(u"Datatype for %s operation expected to be %s but %s has datatype %s and %s has datatype %s.",
                  {Operation, Expected, Left.Text, DataTypeDisplayName(Left.DataType), Right->Text,
                   DataTypeDisplayName(Right->DataType)});
  return Format(u"Datatype for %s operation expected to be %s but %s has datatype %s.",
                {Operation, Expected, Left.Text, DataTypeDisplayName(Left.DataType)});
}

String ArgumentCountMessage(const String& Name, int MinArgs, int MaxArgs, int Given) {
  if (Given < MinArgs)
    return Format(u"Function %s expects at least %d arguments but only %d arguments were specified",
                  {Name, MinArgs, Given});
  if (Given > MaxArgs)
    return Format(u"Function %s expects at most %d arguments but %d arguments were specified",
                  {Name, MaxArgs, Given});
  return String();
}

}  // namespace

DataTypeMismatchException::DataTypeMismatchException(const String& Operation, const String& Expected,
                                                     const TSqlOperandInfo& Left,
                                                     const std::optional<TSqlOperandInfo>& Right)
    : ZervaneSqlException(MismatchMessage(Operation, Expected, Left, Right)) {}

DataTypeMismatchException::DataTypeMismatchException(const String& Operation, TFieldType Expected,
                                                     const TSqlOperandInfo& Left,
                                                     const std::optional<TSqlOperandInfo>& Right)
    : DataTypeMismatchException(Operation, DataTypeDisplayName(Expected), Left, Right) {}

InvalidFunctionException::InvalidFunctionException(const String& FunctionName)
    : FunctionException(Format(u"Unknown function: %s", {FunctionName})) {}

WrongNumberOfArguments::WrongNumberOfArguments(const String& FunctionName, int MinArgs, int MaxArgs, int Given)
    : FunctionException(ArgumentCountMessage(FunctionName, MinArgs, MaxArgs, Given)) {}

WrongArgumentType::WrongArgumentType(const String& FunctionName, TFieldType Expected,
                                     const TSqlOperandInfo& Argument)
    : FunctionException(Format(u"Datatype for %s function expected to be %s but %s has datatype %s.",
                               {FunctionName, DataTypeDisplayName(Expected), Argument.Text,
                                DataTypeDisplayName(Argument.DataType)})) {}

InvalidJoinCondition::InvalidJoinCondition(const String& ConditionText, const String& ExpressionText)
    : ZervaneSqlException(Format(u"Condition %s is invalid because %s does not belong to the joined tables. ",
                                 {ConditionText, ExpressionText})) {}

AggregateDistinctConflict::AggregateDistinctConflict(const String& AggregateName)
    : ZervaneSqlException(Format(u"No other columns can be included when a %s(Distinct column is part of the "
                                 u"select. The %s(Distinct column must be put into a select sub query",
                                 {AggregateName, AggregateName})) {}

void SqlAssertionFailed(const String& Msg, const char* UnitName, int Line) {
  throw EAssertionFailed(Format(u"%s (%s, line %d)", {Msg, String(UnitName, UnitName + std::char_traits<char>::length(UnitName)), Line}));
}

}  // namespace ledgora::sql
