// The double-dispatch base over the SQL syntax tree: one visit operation per node class, in a
// fixed order, an entry that takes any node, and the script (a text stream) that a concrete
// visitor writes. Only the stored module's CREATE and END lines are written by the base; a
// visit operation that a concrete visitor does not override fails with the abstract-method
// error. Visiting leaves the tree unchanged.
#pragma once

#include <memory>

#include "Types.h"
#include "uSqlNodeClasses.h"

namespace ledgora {
class TMemoryStream;
class TTextStream;
}  // namespace ledgora

namespace ledgora::sql {

class TPSM92Visitor {
 public:
  // With no stream the visitor writes into a memory stream of its own, which it frees.
  TPSM92Visitor(TTextStream* OutputStream, bool DoBatchCommands);
  TPSM92Visitor(const TPSM92Visitor&) = delete;
  TPSM92Visitor& operator=(const TPSM92Visitor&) = delete;
  virtual ~TPSM92Visitor();

  // Calls the node's Accept, which calls the visit operation of the node's class.
  void visit(TTessarineASTNode* Node);
  // The script, positioned at its start; the visitor keeps it.
  TTextStream& GetScript();
  bool GetDoBatchCommands() const { return FDoBatchCommands; }

  // Visits every schema definition statement of the script in order.
  void VisitScript(TPsmScript& aNode);

  virtual void VisitSqlScript(TSqlScript& aNode);
  virtual void VisitCreateModule(TCreateModule& aNode);
  virtual void VisitQualifiedName(TQualifiedName& aNode);
  virtual void VisitIndexName(TIndexName& aNode);
  virtual void VisitModuleContents(TModuleContents& aNode);
  virtual void VisitProcedure(TSqlProcedure& aNode);
  virtual void VisitFunction(TSqlFunction& aNode);
  virtual void VisitParameters(TParameterList& aNode);
  virtual void VisitParameter(TParameter& aNode);
  virtual void VisitDataType(TSqlDataType& aNode);
  virtual void VisitRoutineBody(TRoutineBody& aNode);
  virtual void VisitCallStatement(TSqlCallStatement& aNode);
  virtual void VisitSqlValueExpression(TSqlValueExpression& aNode);
  virtual void VisitCharValueExpression(TCharValueExpression& aNode);
  virtual void VisitStringValueExpression(TStringValueExpression& aNode);
  virtual void VisitNumValueExpression(TNumValueExpression& aNode);
  virtual void VisitItemReference(TSqlItemReference& aNode);
  virtual void VisitArguments(TSqlArguments& aNode);
  virtual void VisitIfStatement(TSqlIfStatement& aNode);
  virtual void VisitElseIfClause(TSqlElseIfClause& aNode);
  virtual void VisitElseClause(TsqlElseClause& aNode);
  virtual void VisitStatementList(TSqlStatementList& aNode);
  virtual void VisitCondition(TSqlCondition& aNode);
  virtual void VisitBooleanTerm(TBooleanTerm& aNode);
  virtual void VisitBooleanFactor(TBooleanFactor& aNode);
  virtual void VisitBooleanTest(TBooleanTest& aNode);
  virtual void VisitBooleanPrimary(TBooleanPrimary& aNode);
  virtual void VisitPredicate(TTessarineASTNode& aNode);
  virtual void VisitComparisonPredicate(TComparisonPredicate& aNode);
  virtual void VisitBetweenPredicate(TBetweenPredicate& aNode);
  virtual void VisitLikePredicate(TLikePredicate& aNode);
  virtual void VisitNullPredicate(TNullPredicate& aNode);
  virtual void VisitBooleanPredicate(TBooleanPredicate& aNode);
  virtual void VisitInPredicate(TInPredicate& aNode);
  virtual void VisitInPredicateValue(TInPredicateValue& aNode);
  virtual void VisitValueExpressionList(TSqlValueExpressionList& aNode);
  virtual void VisitQuantifiedCompPredicate(TQuantifiedCompPredicate& aNode);
  virtual void VisitExistsPredicate(TExistsPredicate& aNode);
  virtual void VisitUniquePredicate(TUniquePredicate& aNode);
  virtual void VisitMatchPredicate(TMatchPredicate& aNode);
  virtual void VisitOverlapsPredicate(TOverlapsPredicate& aNode);
  virtual void VisitTableSubQuery(TTableSubQuery& aNode);
  virtual void VisitGenPrimary(TGenPrimary& aNode);
  virtual void VisitTimeZoneSpecifier(TTimeZoneSpecifier& aNode);
  virtual void VisitCollateClause(TCollateClause& aNode);
  virtual void VisitFactor(TFactor& aNode);
  virtual void VisitFactorIteration(TFactorIteration& aNode);
  virtual void VisitTerm(TTerm& aNode);
  virtual void VisitTermIteration(TTermIteration& aNode);
  virtual void VisitBitLengthExp(TBitLengthExp& aNode);
  virtual void VisitOctetLengthExp(TOctetLengthExp& aNode);
  virtual void VisitCharLengthExp(TCharLengthExp& aNode);
  virtual void VisitLengthExp(TLengthExp& aNode);
  virtual void VisitExtractSource(TExtractSource& aNode);
  virtual void VisitPositionExp(TPositionExp& aNode);
  virtual void VisitOccursExp(TOccursExp& aNode);
  virtual void VisitRoundExp(TRoundExp& aNode);
  virtual void VisitAbsExp(TAbsExp& aNode);
  virtual void VisitAscExp(TAscExp& aNode);
  virtual void VisitExtractField(TExtractField& aNode);
  virtual void VisitExtractExp(TExtractExp& aNode);
  virtual void VisitNumValueFct(TNumValueFct& aNode);
  virtual void VisitTrimOperandsWithSpec(TTrimOperandsWithSpec& aNode);
  virtual void VisitTrimOperandsNoSpecFrom(TTrimOperandsNoSpecFrom& aNode);
  virtual void VisitTrimOperandsNoSpec(TTrimOperandsNoSpec& aNode);
  virtual void VisitTrimFct(TTrimFct& aNode);
  virtual void VisitReplaceFct(TReplaceFct& aNode);
  virtual void VisitLeftFct(TLeftFct& aNode);
  virtual void VisitRightFct(TRightFct& aNode);
  virtual void VisitCharTranslation(TCharTranslation& aNode);
  virtual void VisitFormConversion(TFormConversion& aNode);
  virtual void VisitFold(TFold& aNode);
  virtual void VisitCharSubStringFct(TCharSubStringFct& aNode);
  virtual void VisitCharValueFct(TCharValueFct& aNode);
  virtual void VisitStringValueFct(TStringValueFct& aNode);
  virtual void VisitTimePrecision(TTimePrecision& aNode);
  virtual void VisitTimeStampPrecision(TTimeStampPrecision& aNode);
  virtual void VisitCurrentTimeValueFct(TCurrentTimeValueFct& aNode);
  virtual void VisitCurrentDateValueFct(TCurrentDateValueFct& aNode);
  virtual void VisitCurrentTimeStampValueFct(TCurrentTimeStampValueFct& aNode);
  virtual void VisitDateTimeValueFct(TDateTimeValueFct& aNode);
  virtual void VisitValueExpPrimary(TValueExpPrimary& aNode);
  virtual void VisitScalarSubQuery(TScalarSubQuery& aNode);
  virtual void VisitUnsignedValueSpec(TUnsignedValueSpec& aNode);
  virtual void VisitColumnRef(TColumnRef& aNode);
  virtual void VisitCastSpec(TCastSpec& aNode);
  virtual void VisitCaseExpression(TCaseExpression& aNode);
  virtual void VisitIfNullExpression(TIfNullExp& aNode);
  virtual void VisitSetFctSpec(TSetFctSpec& aNode);
  virtual void VisitNullIfCaseAbbreviation(TNullIfCaseAbbreviation& aNode);
  virtual void VisitCoalesceCaseAbbreviation(TCoalesceCaseAbbreviation& aNode);
  virtual void VisitCaseSpec(TCaseSpec& aNode);
  virtual void VisitSimpleCase(TSimpleCase& aNode);
  virtual void VisitSimpleWhenClause(TSimpleWhenClause& aNode);
  virtual void VisitCaseElseClause(TCaseElseClause& aNode);
  virtual void VisitCaseResult(TCaseResult& aNode);
  virtual void VisitSearchedCase(TSearchedCase& aNode);
  virtual void VisitSearchedWhenClause(TSearchedWhenClause& aNode);
  virtual void VisitCastTarget(TCastTarget& aNode);
  virtual void VisitCastOperand(TCastOperand& aNode);
  virtual void VisitIdentifier(TIdentifier& aNode);
  virtual void VisitCharSetName(TCharSetName& aNode);
  virtual void VisitSqlArgument(TSqlArgument& aNode);
  virtual void VisitGeneralValueSpec(TGeneralValueSpec& aNode);
  virtual void VisitParameterSpec(TParameterSpec& aNode);
  virtual void VisitParameterName(TParameterName& aNode);
  virtual void VisitVariableSpec(TVariableSpec& aNode);
  virtual void VisitUnsignedLit(TUnsignedLit& aNode);
  virtual void VisitUnsignedNumLit(TUnsignedNumLit& aNode);
  virtual void VisitGeneralLit(TGeneralLit& aNode);
  virtual void VisitCharStringLit(TCharStringLit& aNode);
  virtual void VisitDateTimeLit(TDateTimeLit& aNode);
  virtual void VisitDateLit(TDateLit& aNode);
  virtual void VisitODBCDateLit(TODBCDateLit& aNode);
  virtual void VisitTimeLit(TTimeLit& aNode);
  virtual void VisitTimeStampLit(TTimeStampLit& aNode);
  virtual void VisitHavingClause(THavingClause& aNode);
  virtual void VisitGroupingColumnRefList(TGroupingColumnRefList& aNode);
  virtual void VisitGroupingColumnRef(TGroupingColumnRef& aNode);
  virtual void VisitGroupByClause(TGroupByClause& aNode);
  virtual void VisitWhereClause(TWhereClause& aNode);
  virtual void VisitTableRefList(TTableRefList& aNode);
  virtual void VisitFromClause(TFromClause& aNode);
  virtual void VisitTableExp(TTableExp& aNode);
  virtual void VisitNamedColumnsJoin(TNamedColumnsJoin& aNode);
  virtual void VisitJoinCondition(TJoinCondition& aNode);
  virtual void VisitJoinSpec(TJoinSpec& aNode);
  virtual void VisitStandardQualifiedJoin(TStandardQualifiedJoin& aNode);
  virtual void VisitNaturalQualifiedJoin(TNaturalQualifiedJoin& aNode);
  virtual void VisitUnionQualifiedJoin(TUnionQualifiedJoin& aNode);
  virtual void VisitCrossJoin(TCrossJoin& aNode);
  virtual void VisitJoinIteration(TJoinIteration& aNode);
  virtual void VisitDerivedColumnList(TDerivedColumnList& aNode);
  virtual void VisitQualifiedLocalTableName(TQualifiedLocalTableName& aNode);
  virtual void VisitTableName(TTableName& aNode);
  virtual void VisitTableRefAux(TTableRefAux& aNode);
  virtual void VisitTableRef(TTableRef& aNode);
  virtual void VisitExplicitTable(TExplicitTable& aNode);
  virtual void VisitTableValueConstList(TTableValueConstList& aNode);
  virtual void VisitTablevalueConstructor(TTableValueConstructor& aNode);
  virtual void VisitColumnNameList(TColumnNameList& aNode);
  virtual void VisitDerivedColumn(TDerivedColumn& aNode);
  virtual void VisitSelectSubList(TSelectSubList& aNode);
  virtual void VisitSelectList(TSelectList& aNode);
  virtual void VisitIntoClause(TIntoClause& aNode);
  virtual void VisitQuerySpec(TQuerySpec& aNode);
  virtual void VisitSimpleTable(TSimpleTable& aNode);
  virtual void VisitQueryPrimary(TQueryPrimary& aNode);
  virtual void VisitQueryPrimaryIteration(TQueryPrimaryIteration& aNode);
  virtual void VisitCorrespondingSpec(TCorrespondingSpec& aNode);
  virtual void VisitQueryTerm(TQueryTerm& aNode);
  virtual void VisitQueryTermIteration(TQueryTermIteration& aNode);
  virtual void VisitQueryExp(TQueryExp& aNode);
  virtual void VisitSubQuery(TSubQuery& aNode);
  virtual void VisitCompoundStatement(TSqlCompoundStatement& aNode);
  virtual void VisitLocalDeclarationList(TLocalDeclarationList& aNode);
  virtual void VisitLocalCursorDeclarationList(TLocalCursorDeclarationList& aNode);
  virtual void VisitLocalHandlerDeclarationList(TLocalHandlerDeclarationList& aNode);
  virtual void VisitLocalDeclaration(TLocalDeclaration& aNode);
  virtual void VisitVariableDeclaration(TVariableDeclaration& aNode);
  virtual void VisitVariableNameList(TVariableNameList& aNode);
  virtual void VisitDefaultClause(TDefaultClause& aNode);
  virtual void VisitDefaultOption(TDefaultOption& aNode);
  virtual void VisitLit(TLit& aNode);
  virtual void VisitSignedNumLit(TSignedNumLit& aNode);
  virtual void VisitConditionDeclaration(TConditionDeclaration& aNode);
  virtual void VisitStateValue(TStateValue& aNode);
  virtual void VisitDeclareCursor(TDeclareCursor& aNode);
  virtual void VisitSelectStmt(TSelectStmt& aNode);
  virtual void VisitSelectIntoClauseStmt(TSelectIntoClauseStmt& aNode);
  virtual void VisitSelectOrderByClauseStmt(TSelectOrderByClauseStmt& aNode);
  virtual void VisitSelectUpdateabilityClauseStmt(TSelectUpdateabilityClauseStmt& aNode);
  virtual void VisitOrderByClause(TOrderByClause& aNode);
  virtual void VisitSortSpecList(TSortSpecList& aNode);
  virtual void VisitSortSpec(TSortSpec& aNode);
  virtual void VisitSortKey(TSortKey& aNode);
  virtual void VisitUpdateabilityClause(TUpdateabilityClause& aNode);
  virtual void VisitHandlerAction(THandlerAction& aNode);
  virtual void VisitConditionValue(TConditionValue& aNode);
  virtual void VisitConditionValueList(TConditionValueList& aNode);
  virtual void VisitHandlerDeclaration(THandlerDeclaration& aNode);
  virtual void VisitUpdateSource(TUpdateSource& aNode);
  virtual void VisitSetClauseList(TSetClauseList& aNode);
  virtual void VisitSetClause(TSetClause& aNode);
  virtual void VisitSimpleValueSpec(TSimpleValueSpec& aNode);
  virtual void VisitExtendedCursorName(TExtendedCursorName& aNode);
  virtual void VisitDynCursorName(TDynCursorName& aNode);
  virtual void VisitDeleteStmt(TDeleteStmt& aNode);
  virtual void VisitUpdateStmt(TUpdateStmt& aNode);
  virtual void VisitInsertColumnsAndSource(TInsertColumnsAndSource& aNode);
  virtual void VisitInsertStmt(TInsertStmt& aNode);
  virtual void VisitSqlDataStatement(TSqlDataStatement& aNode);
  virtual void VisitRowValueConstructor(TRowValueConstructor& aNode);
  virtual void VisitRowValueConstList(TRowValueConstList& aNode);
  virtual void VisitRowValueConstructorElem(TRowValueConstructorElem& aNode);
  virtual void VisitReturnStatement(TReturnStatement& aNode);
  virtual void VisitReturnValue(TReturnValue& aNode);
  virtual void VisitAssignmentStatement(TAssignmentStatement& aNode);
  virtual void VisitAssignmentTarget(TAssignmentTarget& aNode);
  virtual void VisitAssignmentSource(TAssignmentSource& aNode);
  virtual void VisitLeaveStatement(TLeaveStatement& aNode);
  virtual void VisitLoopStatement(TLoopStatement& aNode);
  virtual void VisitWhileStatement(TWhileStatement& aNode);
  virtual void VisitRepeatStatement(TRepeatStatement& aNode);
  virtual void VisitForStatement(TForStatement& aNode);
  virtual void VisitCursorSpec(TCursorSpec& aNode);
  virtual void VisitDescriptorName(TDescriptorName& aNode);
  virtual void VisitUsingDescriptor(TUsingDescriptor& aNode);
  virtual void VisitUsingClause(TUsingClause& aNode);
  virtual void VisitCloseStatement(TCloseStatement& aNode);
  virtual void VisitOpenStatement(TOpenStatement& aNode);
  virtual void VisitFetchOrientation(TFetchOrientation& aNode);
  virtual void VisitFetchStatement(TFetchStatement& aNode);
  virtual void VisitAllocateCursorStatement(TAllocateCursorStatement& aNode);
  virtual void VisitExecuteImmediateStatement(TExecuteImmediateStatement& aNode);
  virtual void VisitExecuteStatement(TExecuteStatement& aNode);
  virtual void VisitDeallocatePreparedStatement(TDeallocatePreparedStatement& aNode);
  virtual void VisitSqlStmtVariable(TSqlStmtVariable& aNode);
  virtual void VisitExtendedStmtName(TExtendedStmtName& aNode);
  virtual void VisitSqlStmtName(TSqlStmtName& aNode);
  virtual void VisitPrepareStatement(TPrepareStatement& aNode);
  virtual void VisitSqlDynamicStatement(TSqlDynamicStatement& aNode);
  virtual void VisitSqlSchemaDefinitionStatement(TSqlSchemaDefinitionStatement& aNode);
  virtual void VisitSchemaProcedure(TSchemaProcedure& aNode);
  virtual void VisitSchemaFunction(TSchemaFunction& aNode);
  virtual void VisitTargetSpecification(TTargetSpecification& aNode);
  virtual void VisitExternalBodyReference(TExternalBodyReference& aNode);
  virtual void VisitJoinedTable(TJoinedTable& aNode);
  virtual void VisitSearchedCaseStatementWhenClause(TSearchedCaseStatementWhenClause& aNode);
  virtual void VisitCaseStatementElseClause(TCaseStatementElseClause& aNode);
  virtual void VisitSimpleCaseStatementWhenClause(TSimpleCaseStatementWhenClause& aNode);
  virtual void VisitCaseStatement(TCaseStatement& aNode);
  virtual void VisitSearchedCaseStatement(TSearchedCaseStatement& aNode);
  virtual void VisitSimpleCaseStatement(TSimpleCaseStatement& aNode);
  virtual void VisitRoutineInvocation(TRoutineInvocation& aNode);
  virtual void VisitDDlStatement(TDDlStatement& aNode);
  virtual void VisitDropProcedureStatement(TDropProcedureStatement& aNode);
  virtual void VisitDropFunctionStatement(TDropFunctionStatement& aNode);
  virtual void VisitReservedWord(TReservedWord& aNode);
  virtual void VisitColumnname(TColumnName& aNode);
  virtual void VisitQueryLimiter(TQueryLimiter& aNode);
  virtual void VisitQueryHint(TQueryHint& aNode);
  virtual void VisitSelectivityHint(TSelectivityHint& aNode);
  virtual void VisitExcludeIndexHint(TExcludeIndexHint& aNode);
  virtual void VisitForceIndexHint(TForceIndexHint& aNode);
  virtual void VisitSimilarToPredicate(TSimilarToPredicate& aNode);

  // The names a concrete visitor gives itself and the database dialect it writes.
  virtual String VisitorName() const;
  virtual String DatabaseName() const;

 private:
  bool FDoBatchCommands;
  bool FOwnStream;
  std::unique_ptr<TMemoryStream> FMemory;  // under an owned script
  TTextStream* FStream;
};

}  // namespace ledgora::sql
