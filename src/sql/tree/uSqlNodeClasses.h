// The syntax-tree node classes that the SQL parser builds, one per node type of its grammar.
// Each is a TTessarineASTNode registered under its own name, so the parser's node factory
// makes it for its node type; typed accessors are added to a class as its readers need them.
#pragma once

#include <memory>

#include "uTessarineASTNode.h"

// X(TName) for every node class the parser names.
#define LEDGORA_SQL_NODE_CLASSES(X) \
  X(TAbsExp) \
  X(TAllocateCursorStatement) \
  X(TAscExp) \
  X(TAssignmentSource) \
  X(TAssignmentTarget) \
  X(TBetweenPredicate) \
  X(TBitLengthExp) \
  X(TBooleanFactor) \
  X(TBooleanPredicate) \
  X(TBooleanPrimary) \
  X(TBooleanTerm) \
  X(TBooleanTest) \
  X(TCaseElseClause) \
  X(TCaseExpression) \
  X(TCaseResult) \
  X(TCaseSpec) \
  X(TCaseStatement) \
  X(TCaseStatementElseClause) \
  X(TCastOperand) \
  X(TCastSpec) \
  X(TCastTarget) \
  X(TCharLengthExp) \
  X(TCharSetName) \
  X(TCharStringLit) \
  X(TCharSubStringFct) \
  X(TCharTranslation) \
  X(TCharValueExpression) \
  X(TCharValueFct) \
  X(TCloseStatement) \
  X(TCoalesceCaseAbbreviation) \
  X(TCollateClause) \
  X(TColumnAlias) \
  X(TColumnName) \
  X(TColumnNameList) \
  X(TColumnRef) \
  X(TComparisonPredicate) \
  X(TConditionDeclaration) \
  X(TConditionValue) \
  X(TConditionValueList) \
  X(TCorrespondingSpec) \
  X(TCreateModule) \
  X(TCrossJoin) \
  X(TCurrentDateValueFct) \
  X(TCurrentTimeStampValueFct) \
  X(TCurrentTimeValueFct) \
  X(TCursorSpec) \
  X(TDDlStatement) \
  X(TDateLit) \
  X(TDateTimeLit) \
  X(TDateTimeValueExp) \
  X(TDateTimeValueFct) \
  X(TDeallocatePreparedStatement) \
  X(TDeclareCursor) \
  X(TDefaultClause) \
  X(TDefaultOption) \
  X(TDeleteStmt) \
  X(TDerivedColumn) \
  X(TDerivedColumnList) \
  X(TDescriptorName) \
  X(TDropFunctionStatement) \
  X(TDropProcedureStatement) \
  X(TDynCursorName) \
  X(TExcludeIndexHint) \
  X(TExecuteImmediateStatement) \
  X(TExecuteStatement) \
  X(TExistsPredicate) \
  X(TExplicitTable) \
  X(TExtendedCursorName) \
  X(TExtendedStmtName) \
  X(TExternalBodyReference) \
  X(TExtractExp) \
  X(TExtractField) \
  X(TExtractSource) \
  X(TFactor) \
  X(TFactorIteration) \
  X(TFetchOrientation) \
  X(TFetchStatement) \
  X(TFold) \
  X(TForStatement) \
  X(TForceIndexHint) \
  X(TFormConversion) \
  X(TFromClause) \
  X(TGenPrimary) \
  X(TGeneralLit) \
  X(TGeneralValueSpec) \
  X(TGroupByClause) \
  X(TGroupingColumnRef) \
  X(TGroupingColumnRefList) \
  X(THandlerAction) \
  X(THandlerDeclaration) \
  X(THavingClause) \
  X(TIdentifier) \
  X(TIfNullExp) \
  X(TInPredicate) \
  X(TInPredicateValue) \
  X(TIndexName) \
  X(TInsertColumnsAndSource) \
  X(TInsertStmt) \
  X(TIntoClause) \
  X(TJoinCondition) \
  X(TJoinIteration) \
  X(TJoinSpec) \
  X(TJoinedTable) \
  X(TLeaveStatement) \
  X(TLeftFct) \
  X(TLengthExp) \
  X(TLikePredicate) \
  X(TLit) \
  X(TLocalCursorDeclarationList) \
  X(TLocalDeclaration) \
  X(TLocalDeclarationList) \
  X(TLocalHandlerDeclarationList) \
  X(TLoopStatement) \
  X(TMatchPredicate) \
  X(TModuleContents) \
  X(TNamedColumnsJoin) \
  X(TNaturalQualifiedJoin) \
  X(TNullIfCaseAbbreviation) \
  X(TNullPredicate) \
  X(TNumValueExpression) \
  X(TNumValueFct) \
  X(TODBCDateLit) \
  X(TOccursExp) \
  X(TOctetLengthExp) \
  X(TOpenStatement) \
  X(TOrderByClause) \
  X(TOverlapsPredicate) \
  X(TParameter) \
  X(TParameterList) \
  X(TParameterName) \
  X(TParameterSpec) \
  X(TPositionExp) \
  X(TPrepareStatement) \
  X(TPsmScript) \
  X(TQualifiedLocalTableName) \
  X(TQualifiedName) \
  X(TQuantifiedCompPredicate) \
  X(TQueryExp) \
  X(TQueryHint) \
  X(TQueryLimiter) \
  X(TQueryPrimary) \
  X(TQueryPrimaryIteration) \
  X(TQuerySpec) \
  X(TQueryTerm) \
  X(TQueryTermIteration) \
  X(TRepeatStatement) \
  X(TReplaceFct) \
  X(TReservedWord) \
  X(TReturnStatement) \
  X(TReturnValue) \
  X(TRightFct) \
  X(TRoundExp) \
  X(TRoutineBody) \
  X(TRoutineInvocation) \
  X(TRowValueConstList) \
  X(TRowValueConstructor) \
  X(TRowValueConstructorElem) \
  X(TScalarSubQuery) \
  X(TSchemaFunction) \
  X(TSchemaProcedure) \
  X(TSearchedCase) \
  X(TSearchedCaseStatement) \
  X(TSearchedCaseStatementWhenClause) \
  X(TSearchedWhenClause) \
  X(TSelectIntoClauseStmt) \
  X(TSelectList) \
  X(TSelectOrderByClauseStmt) \
  X(TSelectStmt) \
  X(TSelectSubList) \
  X(TSelectUpdateabilityClauseStmt) \
  X(TSelectivityHint) \
  X(TSetClause) \
  X(TSetClauseList) \
  X(TSetFctSpec) \
  X(TSignedNumLit) \
  X(TSimilarToPredicate) \
  X(TSimpleCase) \
  X(TSimpleCaseStatement) \
  X(TSimpleCaseStatementWhenClause) \
  X(TSimpleTable) \
  X(TSimpleValueSpec) \
  X(TSimpleWhenClause) \
  X(TSortKey) \
  X(TSortSpec) \
  X(TSortSpecList) \
  X(TSqlArgument) \
  X(TSqlArguments) \
  X(TSqlCallStatement) \
  X(TSqlCompoundStatement) \
  X(TSqlDataStatement) \
  X(TSqlDataType) \
  X(TSqlDynamicStatement) \
  X(TSqlElseIfClause) \
  X(TSqlFunction) \
  X(TSqlIfStatement) \
  X(TSqlItemReference) \
  X(TSqlProcedure) \
  X(TSqlSchemaDefinitionStatement) \
  X(TSqlScript) \
  X(TSqlStatementList) \
  X(TSqlStmtName) \
  X(TSqlStmtVariable) \
  X(TSqlValueExpression) \
  X(TSqlValueExpressionList) \
  X(TStandardQualifiedJoin) \
  X(TStateValue) \
  X(TStringValueExpression) \
  X(TStringValueFct) \
  X(TSubQuery) \
  X(TTableExp) \
  X(TTableName) \
  X(TTableRef) \
  X(TTableRefAux) \
  X(TTableRefList) \
  X(TTableSubQuery) \
  X(TTableValueConstList) \
  X(TTableValueConstructor) \
  X(TTargetSpecification) \
  X(TTerm) \
  X(TTermIteration) \
  X(TTimeLit) \
  X(TTimePrecision) \
  X(TTimeStampLit) \
  X(TTimeStampPrecision) \
  X(TTimeZoneSpecifier) \
  X(TTrimFct) \
  X(TTrimOperandsNoSpec) \
  X(TTrimOperandsNoSpecFrom) \
  X(TTrimOperandsWithSpec) \
  X(TUnionQualifiedJoin) \
  X(TUniquePredicate) \
  X(TUnsignedLit) \
  X(TUnsignedNumLit) \
  X(TUnsignedValueSpec) \
  X(TUpdateSource) \
  X(TUpdateStmt) \
  X(TUpdateabilityClause) \
  X(TUsingClause) \
  X(TUsingDescriptor) \
  X(TValueExpPrimary) \
  X(TVariableDeclaration) \
  X(TVariableNameList) \
  X(TVariableSpec) \
  X(TWhereClause) \
  X(TWhileStatement) \
  X(TsqlElseClause)

namespace ledgora::sql {

#define LEDGORA_DECLARE_SQL_NODE(TName)              \
  class TName : public TTessarineASTNode {            \
    LEDGORA_ANTLR_CLASS(TName)                        \
   public:                                            \
    void Accept(TPSM92Visitor& Visitor) override;     \
  };
LEDGORA_SQL_NODE_CLASSES(LEDGORA_DECLARE_SQL_NODE)
#undef LEDGORA_DECLARE_SQL_NODE

// The node classes with constructors of their own beside the generated ones.
#define LEDGORA_SQL_CONSTRUCTED_NODE_CLASSES(X) \
  X(TSqlCondition)                             \
  X(TAssignmentStatement)

// A search condition: boolean terms joined by OR.
class TSqlCondition : public TTessarineASTNode {
  LEDGORA_ANTLR_CLASS(TSqlCondition)
 public:
  void Accept(TPSM92Visitor& Visitor) override;
  // "LHValue Operator RHValue" parsed as a search condition; the caller owns the result. Text
  // that does not parse raises the parser's error (never a partial tree).
  static std::unique_ptr<TSqlCondition> CreateCondition(const String& LHValue, const String& RHValue,
                                                        const String& Operator);
};

// SET target = source.
class TAssignmentStatement : public TTessarineASTNode {
  LEDGORA_ANTLR_CLASS(TAssignmentStatement)
 public:
  void Accept(TPSM92Visitor& Visitor) override;
  // "set LHValue = RHValue" parsed as a control statement; the caller owns the result. Text
  // that does not parse raises the parser's error (never a partial tree).
  static std::unique_ptr<TAssignmentStatement> CreateAssignmentStatement(const String& LHValue, const String& RHValue);
};

}  // namespace ledgora::sql
