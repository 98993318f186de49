// The syntax-tree visitor base, and the Accept of every node class, which calls the visit
// operation of its own class.
#include "uPSM92Visitor.h"

#include "Console.h"
#include "Exception.h"
#include "Stream.h"
#include "SysUtils.h"
#include "uStream.h"

namespace ledgora::sql {

TPSM92Visitor::TPSM92Visitor(TTextStream* OutputStream, bool DoBatchCommands)
    : FDoBatchCommands(DoBatchCommands), FOwnStream(OutputStream == nullptr), FStream(OutputStream) {
  if (!FOwnStream) return;
  FMemory = std::make_unique<TMemoryStream>();
  FStream = new TTextStream(FMemory.get());
}

TPSM92Visitor::~TPSM92Visitor() {
  if (FOwnStream) delete FStream;
}

void TPSM92Visitor::visit(TTessarineASTNode* Node) {
  if (Node) Node->Accept(*this);
}

TTextStream& TPSM92Visitor::GetScript() {
  FStream->Seek(Int64(0), TSeekOrigin::soBeginning);
  return *FStream;
}

void TPSM92Visitor::VisitScript(TPsmScript& aNode) {
  for (AST* c = aNode.getFirstChild(); c; c = c->getNextSibling())
    if (auto* statement = dynamic_cast<TSqlSchemaDefinitionStatement*>(c)) statement->Accept(*this);
}

// An anonymous module's contents are visited without a word written; a named module is
// framed by its CREATE and END lines on the console's output.
void TPSM92Visitor::VisitCreateModule(TCreateModule& aNode) {
  TTessarineASTNode* name = nullptr;
  std::vector<TTessarineASTNode*> contents;
  for (AST* c = aNode.getFirstChild(); c; c = c->getNextSibling()) {
    if (!name) name = dynamic_cast<TQualifiedName*>(c);
    if (auto* list = dynamic_cast<TModuleContents*>(c))
      for (AST* k = list->getFirstChild(); k; k = k->getNextSibling())
        if (auto* n = dynamic_cast<TTessarineASTNode*>(k)) contents.push_back(n);
  }
  String identifier;
  for (const AST* n = name; n; n = n->getFirstChild())
    if (!n->getFirstChild()) identifier = n->getText();
  if (SameText(identifier, u"Anonymous")) {
    for (TTessarineASTNode* c : contents) c->Accept(*this);
    return;
  }
  Console().Write(u"CREATE package body ");
  if (name) name->Accept(*this);
  Console().WriteLine(String());
  for (TTessarineASTNode* c : contents) c->Accept(*this);
  Console().WriteLine(String());
  Console().Write(u"END ");
  if (name) name->Accept(*this);
  Console().WriteLine(String());
}

String TPSM92Visitor::VisitorName() const { throw EAbstractError(); }
String TPSM92Visitor::DatabaseName() const { throw EAbstractError(); }

void TPSM92Visitor::VisitSqlScript(TSqlScript&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQualifiedName(TQualifiedName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitIndexName(TIndexName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitModuleContents(TModuleContents&) { throw EAbstractError(); }
void TPSM92Visitor::VisitProcedure(TSqlProcedure&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFunction(TSqlFunction&) { throw EAbstractError(); }
void TPSM92Visitor::VisitParameters(TParameterList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitParameter(TParameter&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDataType(TSqlDataType&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRoutineBody(TRoutineBody&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCallStatement(TSqlCallStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlValueExpression(TSqlValueExpression&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharValueExpression(TCharValueExpression&) { throw EAbstractError(); }
void TPSM92Visitor::VisitStringValueExpression(TStringValueExpression&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNumValueExpression(TNumValueExpression&) { throw EAbstractError(); }
void TPSM92Visitor::VisitItemReference(TSqlItemReference&) { throw EAbstractError(); }
void TPSM92Visitor::VisitArguments(TSqlArguments&) { throw EAbstractError(); }
void TPSM92Visitor::VisitIfStatement(TSqlIfStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitElseIfClause(TSqlElseIfClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitElseClause(TsqlElseClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitStatementList(TSqlStatementList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCondition(TSqlCondition&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBooleanTerm(TBooleanTerm&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBooleanFactor(TBooleanFactor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBooleanTest(TBooleanTest&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBooleanPrimary(TBooleanPrimary&) { throw EAbstractError(); }
void TPSM92Visitor::VisitPredicate(TTessarineASTNode&) { throw EAbstractError(); }
void TPSM92Visitor::VisitComparisonPredicate(TComparisonPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBetweenPredicate(TBetweenPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLikePredicate(TLikePredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNullPredicate(TNullPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBooleanPredicate(TBooleanPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitInPredicate(TInPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitInPredicateValue(TInPredicateValue&) { throw EAbstractError(); }
void TPSM92Visitor::VisitValueExpressionList(TSqlValueExpressionList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQuantifiedCompPredicate(TQuantifiedCompPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExistsPredicate(TExistsPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUniquePredicate(TUniquePredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitMatchPredicate(TMatchPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitOverlapsPredicate(TOverlapsPredicate&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableSubQuery(TTableSubQuery&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGenPrimary(TGenPrimary&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTimeZoneSpecifier(TTimeZoneSpecifier&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCollateClause(TCollateClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFactor(TFactor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFactorIteration(TFactorIteration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTerm(TTerm&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTermIteration(TTermIteration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitBitLengthExp(TBitLengthExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitOctetLengthExp(TOctetLengthExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharLengthExp(TCharLengthExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLengthExp(TLengthExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExtractSource(TExtractSource&) { throw EAbstractError(); }
void TPSM92Visitor::VisitPositionExp(TPositionExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitOccursExp(TOccursExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRoundExp(TRoundExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAbsExp(TAbsExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAscExp(TAscExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExtractField(TExtractField&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExtractExp(TExtractExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNumValueFct(TNumValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTrimOperandsWithSpec(TTrimOperandsWithSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTrimOperandsNoSpecFrom(TTrimOperandsNoSpecFrom&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTrimOperandsNoSpec(TTrimOperandsNoSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTrimFct(TTrimFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitReplaceFct(TReplaceFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLeftFct(TLeftFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRightFct(TRightFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharTranslation(TCharTranslation&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFormConversion(TFormConversion&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFold(TFold&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharSubStringFct(TCharSubStringFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharValueFct(TCharValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitStringValueFct(TStringValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTimePrecision(TTimePrecision&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTimeStampPrecision(TTimeStampPrecision&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCurrentTimeValueFct(TCurrentTimeValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCurrentDateValueFct(TCurrentDateValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCurrentTimeStampValueFct(TCurrentTimeStampValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDateTimeValueFct(TDateTimeValueFct&) { throw EAbstractError(); }
void TPSM92Visitor::VisitValueExpPrimary(TValueExpPrimary&) { throw EAbstractError(); }
void TPSM92Visitor::VisitScalarSubQuery(TScalarSubQuery&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUnsignedValueSpec(TUnsignedValueSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitColumnRef(TColumnRef&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCastSpec(TCastSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseExpression(TCaseExpression&) { throw EAbstractError(); }
void TPSM92Visitor::VisitIfNullExpression(TIfNullExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSetFctSpec(TSetFctSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNullIfCaseAbbreviation(TNullIfCaseAbbreviation&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCoalesceCaseAbbreviation(TCoalesceCaseAbbreviation&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseSpec(TCaseSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleCase(TSimpleCase&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleWhenClause(TSimpleWhenClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseElseClause(TCaseElseClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseResult(TCaseResult&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSearchedCase(TSearchedCase&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSearchedWhenClause(TSearchedWhenClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCastTarget(TCastTarget&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCastOperand(TCastOperand&) { throw EAbstractError(); }
void TPSM92Visitor::VisitIdentifier(TIdentifier&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharSetName(TCharSetName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlArgument(TSqlArgument&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGeneralValueSpec(TGeneralValueSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitParameterSpec(TParameterSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitParameterName(TParameterName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitVariableSpec(TVariableSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUnsignedLit(TUnsignedLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUnsignedNumLit(TUnsignedNumLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGeneralLit(TGeneralLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCharStringLit(TCharStringLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDateTimeLit(TDateTimeLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDateLit(TDateLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitODBCDateLit(TODBCDateLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTimeLit(TTimeLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTimeStampLit(TTimeStampLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitHavingClause(THavingClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGroupingColumnRefList(TGroupingColumnRefList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGroupingColumnRef(TGroupingColumnRef&) { throw EAbstractError(); }
void TPSM92Visitor::VisitGroupByClause(TGroupByClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitWhereClause(TWhereClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableRefList(TTableRefList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFromClause(TFromClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableExp(TTableExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNamedColumnsJoin(TNamedColumnsJoin&) { throw EAbstractError(); }
void TPSM92Visitor::VisitJoinCondition(TJoinCondition&) { throw EAbstractError(); }
void TPSM92Visitor::VisitJoinSpec(TJoinSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitStandardQualifiedJoin(TStandardQualifiedJoin&) { throw EAbstractError(); }
void TPSM92Visitor::VisitNaturalQualifiedJoin(TNaturalQualifiedJoin&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUnionQualifiedJoin(TUnionQualifiedJoin&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCrossJoin(TCrossJoin&) { throw EAbstractError(); }
void TPSM92Visitor::VisitJoinIteration(TJoinIteration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDerivedColumnList(TDerivedColumnList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQualifiedLocalTableName(TQualifiedLocalTableName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableName(TTableName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableRefAux(TTableRefAux&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableRef(TTableRef&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExplicitTable(TExplicitTable&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTableValueConstList(TTableValueConstList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTablevalueConstructor(TTableValueConstructor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitColumnNameList(TColumnNameList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDerivedColumn(TDerivedColumn&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectSubList(TSelectSubList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectList(TSelectList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitIntoClause(TIntoClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQuerySpec(TQuerySpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleTable(TSimpleTable&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryPrimary(TQueryPrimary&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryPrimaryIteration(TQueryPrimaryIteration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCorrespondingSpec(TCorrespondingSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryTerm(TQueryTerm&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryTermIteration(TQueryTermIteration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryExp(TQueryExp&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSubQuery(TSubQuery&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCompoundStatement(TSqlCompoundStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLocalDeclarationList(TLocalDeclarationList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLocalCursorDeclarationList(TLocalCursorDeclarationList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLocalHandlerDeclarationList(TLocalHandlerDeclarationList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLocalDeclaration(TLocalDeclaration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitVariableDeclaration(TVariableDeclaration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitVariableNameList(TVariableNameList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDefaultClause(TDefaultClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDefaultOption(TDefaultOption&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLit(TLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSignedNumLit(TSignedNumLit&) { throw EAbstractError(); }
void TPSM92Visitor::VisitConditionDeclaration(TConditionDeclaration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitStateValue(TStateValue&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDeclareCursor(TDeclareCursor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectStmt(TSelectStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectIntoClauseStmt(TSelectIntoClauseStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectOrderByClauseStmt(TSelectOrderByClauseStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectUpdateabilityClauseStmt(TSelectUpdateabilityClauseStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitOrderByClause(TOrderByClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSortSpecList(TSortSpecList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSortSpec(TSortSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSortKey(TSortKey&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUpdateabilityClause(TUpdateabilityClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitHandlerAction(THandlerAction&) { throw EAbstractError(); }
void TPSM92Visitor::VisitConditionValue(TConditionValue&) { throw EAbstractError(); }
void TPSM92Visitor::VisitConditionValueList(TConditionValueList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitHandlerDeclaration(THandlerDeclaration&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUpdateSource(TUpdateSource&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSetClauseList(TSetClauseList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSetClause(TSetClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleValueSpec(TSimpleValueSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExtendedCursorName(TExtendedCursorName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDynCursorName(TDynCursorName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDeleteStmt(TDeleteStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUpdateStmt(TUpdateStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitInsertColumnsAndSource(TInsertColumnsAndSource&) { throw EAbstractError(); }
void TPSM92Visitor::VisitInsertStmt(TInsertStmt&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlDataStatement(TSqlDataStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRowValueConstructor(TRowValueConstructor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRowValueConstList(TRowValueConstList&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRowValueConstructorElem(TRowValueConstructorElem&) { throw EAbstractError(); }
void TPSM92Visitor::VisitReturnStatement(TReturnStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitReturnValue(TReturnValue&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAssignmentStatement(TAssignmentStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAssignmentTarget(TAssignmentTarget&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAssignmentSource(TAssignmentSource&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLeaveStatement(TLeaveStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitLoopStatement(TLoopStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitWhileStatement(TWhileStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRepeatStatement(TRepeatStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitForStatement(TForStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCursorSpec(TCursorSpec&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDescriptorName(TDescriptorName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUsingDescriptor(TUsingDescriptor&) { throw EAbstractError(); }
void TPSM92Visitor::VisitUsingClause(TUsingClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCloseStatement(TCloseStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitOpenStatement(TOpenStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFetchOrientation(TFetchOrientation&) { throw EAbstractError(); }
void TPSM92Visitor::VisitFetchStatement(TFetchStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitAllocateCursorStatement(TAllocateCursorStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExecuteImmediateStatement(TExecuteImmediateStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExecuteStatement(TExecuteStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDeallocatePreparedStatement(TDeallocatePreparedStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlStmtVariable(TSqlStmtVariable&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExtendedStmtName(TExtendedStmtName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlStmtName(TSqlStmtName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitPrepareStatement(TPrepareStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlDynamicStatement(TSqlDynamicStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSqlSchemaDefinitionStatement(TSqlSchemaDefinitionStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSchemaProcedure(TSchemaProcedure&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSchemaFunction(TSchemaFunction&) { throw EAbstractError(); }
void TPSM92Visitor::VisitTargetSpecification(TTargetSpecification&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExternalBodyReference(TExternalBodyReference&) { throw EAbstractError(); }
void TPSM92Visitor::VisitJoinedTable(TJoinedTable&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSearchedCaseStatementWhenClause(TSearchedCaseStatementWhenClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseStatementElseClause(TCaseStatementElseClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleCaseStatementWhenClause(TSimpleCaseStatementWhenClause&) { throw EAbstractError(); }
void TPSM92Visitor::VisitCaseStatement(TCaseStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSearchedCaseStatement(TSearchedCaseStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimpleCaseStatement(TSimpleCaseStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitRoutineInvocation(TRoutineInvocation&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDDlStatement(TDDlStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDropProcedureStatement(TDropProcedureStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitDropFunctionStatement(TDropFunctionStatement&) { throw EAbstractError(); }
void TPSM92Visitor::VisitReservedWord(TReservedWord&) { throw EAbstractError(); }
void TPSM92Visitor::VisitColumnname(TColumnName&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryLimiter(TQueryLimiter&) { throw EAbstractError(); }
void TPSM92Visitor::VisitQueryHint(TQueryHint&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSelectivityHint(TSelectivityHint&) { throw EAbstractError(); }
void TPSM92Visitor::VisitExcludeIndexHint(TExcludeIndexHint&) { throw EAbstractError(); }
void TPSM92Visitor::VisitForceIndexHint(TForceIndexHint&) { throw EAbstractError(); }
void TPSM92Visitor::VisitSimilarToPredicate(TSimilarToPredicate&) { throw EAbstractError(); }

void TSqlScript::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlScript(*this); }
void TCreateModule::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCreateModule(*this); }
void TQualifiedName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQualifiedName(*this); }
void TIndexName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitIndexName(*this); }
void TModuleContents::Accept(TPSM92Visitor& Visitor) { Visitor.VisitModuleContents(*this); }
void TSqlProcedure::Accept(TPSM92Visitor& Visitor) { Visitor.VisitProcedure(*this); }
void TSqlFunction::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFunction(*this); }
void TParameterList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitParameters(*this); }
void TParameter::Accept(TPSM92Visitor& Visitor) { Visitor.VisitParameter(*this); }
void TSqlDataType::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDataType(*this); }
void TRoutineBody::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRoutineBody(*this); }
void TSqlCallStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCallStatement(*this); }
void TSqlValueExpression::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlValueExpression(*this); }
void TCharValueExpression::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharValueExpression(*this); }
void TStringValueExpression::Accept(TPSM92Visitor& Visitor) { Visitor.VisitStringValueExpression(*this); }
void TNumValueExpression::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNumValueExpression(*this); }
void TSqlItemReference::Accept(TPSM92Visitor& Visitor) { Visitor.VisitItemReference(*this); }
void TSqlArguments::Accept(TPSM92Visitor& Visitor) { Visitor.VisitArguments(*this); }
void TSqlIfStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitIfStatement(*this); }
void TSqlElseIfClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitElseIfClause(*this); }
void TsqlElseClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitElseClause(*this); }
void TSqlStatementList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitStatementList(*this); }
void TSqlCondition::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCondition(*this); }
void TBooleanTerm::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBooleanTerm(*this); }
void TBooleanFactor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBooleanFactor(*this); }
void TBooleanTest::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBooleanTest(*this); }
void TBooleanPrimary::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBooleanPrimary(*this); }
void TComparisonPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitComparisonPredicate(*this); }
void TBetweenPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBetweenPredicate(*this); }
void TLikePredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLikePredicate(*this); }
void TNullPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNullPredicate(*this); }
void TBooleanPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBooleanPredicate(*this); }
void TInPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitInPredicate(*this); }
void TInPredicateValue::Accept(TPSM92Visitor& Visitor) { Visitor.VisitInPredicateValue(*this); }
void TSqlValueExpressionList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitValueExpressionList(*this); }
void TQuantifiedCompPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQuantifiedCompPredicate(*this); }
void TExistsPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExistsPredicate(*this); }
void TUniquePredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUniquePredicate(*this); }
void TMatchPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitMatchPredicate(*this); }
void TOverlapsPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitOverlapsPredicate(*this); }
void TTableSubQuery::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableSubQuery(*this); }
void TGenPrimary::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGenPrimary(*this); }
void TTimeZoneSpecifier::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTimeZoneSpecifier(*this); }
void TCollateClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCollateClause(*this); }
void TFactor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFactor(*this); }
void TFactorIteration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFactorIteration(*this); }
void TTerm::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTerm(*this); }
void TTermIteration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTermIteration(*this); }
void TBitLengthExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitBitLengthExp(*this); }
void TOctetLengthExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitOctetLengthExp(*this); }
void TCharLengthExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharLengthExp(*this); }
void TLengthExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLengthExp(*this); }
void TExtractSource::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExtractSource(*this); }
void TPositionExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitPositionExp(*this); }
void TOccursExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitOccursExp(*this); }
void TRoundExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRoundExp(*this); }
void TAbsExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAbsExp(*this); }
void TAscExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAscExp(*this); }
void TExtractField::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExtractField(*this); }
void TExtractExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExtractExp(*this); }
void TNumValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNumValueFct(*this); }
void TTrimOperandsWithSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTrimOperandsWithSpec(*this); }
void TTrimOperandsNoSpecFrom::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTrimOperandsNoSpecFrom(*this); }
void TTrimOperandsNoSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTrimOperandsNoSpec(*this); }
void TTrimFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTrimFct(*this); }
void TReplaceFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitReplaceFct(*this); }
void TLeftFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLeftFct(*this); }
void TRightFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRightFct(*this); }
void TCharTranslation::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharTranslation(*this); }
void TFormConversion::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFormConversion(*this); }
void TFold::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFold(*this); }
void TCharSubStringFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharSubStringFct(*this); }
void TCharValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharValueFct(*this); }
void TStringValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitStringValueFct(*this); }
void TTimePrecision::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTimePrecision(*this); }
void TTimeStampPrecision::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTimeStampPrecision(*this); }
void TCurrentTimeValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCurrentTimeValueFct(*this); }
void TCurrentDateValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCurrentDateValueFct(*this); }
void TCurrentTimeStampValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCurrentTimeStampValueFct(*this); }
void TDateTimeValueFct::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDateTimeValueFct(*this); }
void TValueExpPrimary::Accept(TPSM92Visitor& Visitor) { Visitor.VisitValueExpPrimary(*this); }
void TScalarSubQuery::Accept(TPSM92Visitor& Visitor) { Visitor.VisitScalarSubQuery(*this); }
void TUnsignedValueSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUnsignedValueSpec(*this); }
void TColumnRef::Accept(TPSM92Visitor& Visitor) { Visitor.VisitColumnRef(*this); }
void TCastSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCastSpec(*this); }
void TCaseExpression::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseExpression(*this); }
void TIfNullExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitIfNullExpression(*this); }
void TSetFctSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSetFctSpec(*this); }
void TNullIfCaseAbbreviation::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNullIfCaseAbbreviation(*this); }
void TCoalesceCaseAbbreviation::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCoalesceCaseAbbreviation(*this); }
void TCaseSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseSpec(*this); }
void TSimpleCase::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleCase(*this); }
void TSimpleWhenClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleWhenClause(*this); }
void TCaseElseClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseElseClause(*this); }
void TCaseResult::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseResult(*this); }
void TSearchedCase::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSearchedCase(*this); }
void TSearchedWhenClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSearchedWhenClause(*this); }
void TCastTarget::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCastTarget(*this); }
void TCastOperand::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCastOperand(*this); }
void TIdentifier::Accept(TPSM92Visitor& Visitor) { Visitor.VisitIdentifier(*this); }
void TCharSetName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharSetName(*this); }
void TSqlArgument::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlArgument(*this); }
void TGeneralValueSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGeneralValueSpec(*this); }
void TParameterSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitParameterSpec(*this); }
void TParameterName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitParameterName(*this); }
void TVariableSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitVariableSpec(*this); }
void TUnsignedLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUnsignedLit(*this); }
void TUnsignedNumLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUnsignedNumLit(*this); }
void TGeneralLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGeneralLit(*this); }
void TCharStringLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCharStringLit(*this); }
void TDateTimeLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDateTimeLit(*this); }
void TDateLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDateLit(*this); }
void TODBCDateLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitODBCDateLit(*this); }
void TTimeLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTimeLit(*this); }
void TTimeStampLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTimeStampLit(*this); }
void THavingClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitHavingClause(*this); }
void TGroupingColumnRefList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGroupingColumnRefList(*this); }
void TGroupingColumnRef::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGroupingColumnRef(*this); }
void TGroupByClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitGroupByClause(*this); }
void TWhereClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitWhereClause(*this); }
void TTableRefList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableRefList(*this); }
void TFromClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFromClause(*this); }
void TTableExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableExp(*this); }
void TNamedColumnsJoin::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNamedColumnsJoin(*this); }
void TJoinCondition::Accept(TPSM92Visitor& Visitor) { Visitor.VisitJoinCondition(*this); }
void TJoinSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitJoinSpec(*this); }
void TStandardQualifiedJoin::Accept(TPSM92Visitor& Visitor) { Visitor.VisitStandardQualifiedJoin(*this); }
void TNaturalQualifiedJoin::Accept(TPSM92Visitor& Visitor) { Visitor.VisitNaturalQualifiedJoin(*this); }
void TUnionQualifiedJoin::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUnionQualifiedJoin(*this); }
void TCrossJoin::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCrossJoin(*this); }
void TJoinIteration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitJoinIteration(*this); }
void TDerivedColumnList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDerivedColumnList(*this); }
void TQualifiedLocalTableName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQualifiedLocalTableName(*this); }
void TTableName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableName(*this); }
void TTableRefAux::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableRefAux(*this); }
void TTableRef::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableRef(*this); }
void TExplicitTable::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExplicitTable(*this); }
void TTableValueConstList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTableValueConstList(*this); }
void TTableValueConstructor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTablevalueConstructor(*this); }
void TColumnNameList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitColumnNameList(*this); }
void TDerivedColumn::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDerivedColumn(*this); }
void TSelectSubList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectSubList(*this); }
void TSelectList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectList(*this); }
void TIntoClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitIntoClause(*this); }
void TQuerySpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQuerySpec(*this); }
void TSimpleTable::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleTable(*this); }
void TQueryPrimary::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryPrimary(*this); }
void TQueryPrimaryIteration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryPrimaryIteration(*this); }
void TCorrespondingSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCorrespondingSpec(*this); }
void TQueryTerm::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryTerm(*this); }
void TQueryTermIteration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryTermIteration(*this); }
void TQueryExp::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryExp(*this); }
void TSubQuery::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSubQuery(*this); }
void TSqlCompoundStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCompoundStatement(*this); }
void TLocalDeclarationList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLocalDeclarationList(*this); }
void TLocalCursorDeclarationList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLocalCursorDeclarationList(*this); }
void TLocalHandlerDeclarationList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLocalHandlerDeclarationList(*this); }
void TLocalDeclaration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLocalDeclaration(*this); }
void TVariableDeclaration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitVariableDeclaration(*this); }
void TVariableNameList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitVariableNameList(*this); }
void TDefaultClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDefaultClause(*this); }
void TDefaultOption::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDefaultOption(*this); }
void TLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLit(*this); }
void TSignedNumLit::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSignedNumLit(*this); }
void TConditionDeclaration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitConditionDeclaration(*this); }
void TStateValue::Accept(TPSM92Visitor& Visitor) { Visitor.VisitStateValue(*this); }
void TDeclareCursor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDeclareCursor(*this); }
void TSelectStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectStmt(*this); }
void TSelectIntoClauseStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectIntoClauseStmt(*this); }
void TSelectOrderByClauseStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectOrderByClauseStmt(*this); }
void TSelectUpdateabilityClauseStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSelectUpdateabilityClauseStmt(*this); }
void TOrderByClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitOrderByClause(*this); }
void TSortSpecList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSortSpecList(*this); }
void TSortSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSortSpec(*this); }
void TSortKey::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSortKey(*this); }
void TUpdateabilityClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUpdateabilityClause(*this); }
void THandlerAction::Accept(TPSM92Visitor& Visitor) { Visitor.VisitHandlerAction(*this); }
void TConditionValue::Accept(TPSM92Visitor& Visitor) { Visitor.VisitConditionValue(*this); }
void TConditionValueList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitConditionValueList(*this); }
void THandlerDeclaration::Accept(TPSM92Visitor& Visitor) { Visitor.VisitHandlerDeclaration(*this); }
void TUpdateSource::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUpdateSource(*this); }
void TSetClauseList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSetClauseList(*this); }
void TSetClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSetClause(*this); }
void TSimpleValueSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleValueSpec(*this); }
void TExtendedCursorName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExtendedCursorName(*this); }
void TDynCursorName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDynCursorName(*this); }
void TDeleteStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDeleteStmt(*this); }
void TUpdateStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUpdateStmt(*this); }
void TInsertColumnsAndSource::Accept(TPSM92Visitor& Visitor) { Visitor.VisitInsertColumnsAndSource(*this); }
void TInsertStmt::Accept(TPSM92Visitor& Visitor) { Visitor.VisitInsertStmt(*this); }
void TSqlDataStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlDataStatement(*this); }
void TRowValueConstructor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRowValueConstructor(*this); }
void TRowValueConstList::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRowValueConstList(*this); }
void TRowValueConstructorElem::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRowValueConstructorElem(*this); }
void TReturnStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitReturnStatement(*this); }
void TReturnValue::Accept(TPSM92Visitor& Visitor) { Visitor.VisitReturnValue(*this); }
void TAssignmentStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAssignmentStatement(*this); }
void TAssignmentTarget::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAssignmentTarget(*this); }
void TAssignmentSource::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAssignmentSource(*this); }
void TLeaveStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLeaveStatement(*this); }
void TLoopStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitLoopStatement(*this); }
void TWhileStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitWhileStatement(*this); }
void TRepeatStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRepeatStatement(*this); }
void TForStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitForStatement(*this); }
void TCursorSpec::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCursorSpec(*this); }
void TDescriptorName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDescriptorName(*this); }
void TUsingDescriptor::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUsingDescriptor(*this); }
void TUsingClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitUsingClause(*this); }
void TCloseStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCloseStatement(*this); }
void TOpenStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitOpenStatement(*this); }
void TFetchOrientation::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFetchOrientation(*this); }
void TFetchStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitFetchStatement(*this); }
void TAllocateCursorStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitAllocateCursorStatement(*this); }
void TExecuteImmediateStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExecuteImmediateStatement(*this); }
void TExecuteStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExecuteStatement(*this); }
void TDeallocatePreparedStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDeallocatePreparedStatement(*this); }
void TSqlStmtVariable::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlStmtVariable(*this); }
void TExtendedStmtName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExtendedStmtName(*this); }
void TSqlStmtName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlStmtName(*this); }
void TPrepareStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitPrepareStatement(*this); }
void TSqlDynamicStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlDynamicStatement(*this); }
void TSqlSchemaDefinitionStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSqlSchemaDefinitionStatement(*this); }
void TSchemaProcedure::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSchemaProcedure(*this); }
void TSchemaFunction::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSchemaFunction(*this); }
void TTargetSpecification::Accept(TPSM92Visitor& Visitor) { Visitor.VisitTargetSpecification(*this); }
void TExternalBodyReference::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExternalBodyReference(*this); }
void TJoinedTable::Accept(TPSM92Visitor& Visitor) { Visitor.VisitJoinedTable(*this); }
void TSearchedCaseStatementWhenClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSearchedCaseStatementWhenClause(*this); }
void TCaseStatementElseClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseStatementElseClause(*this); }
void TSimpleCaseStatementWhenClause::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleCaseStatementWhenClause(*this); }
void TCaseStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitCaseStatement(*this); }
void TSearchedCaseStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSearchedCaseStatement(*this); }
void TSimpleCaseStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimpleCaseStatement(*this); }
void TRoutineInvocation::Accept(TPSM92Visitor& Visitor) { Visitor.VisitRoutineInvocation(*this); }
void TDDlStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDDlStatement(*this); }
void TDropProcedureStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDropProcedureStatement(*this); }
void TDropFunctionStatement::Accept(TPSM92Visitor& Visitor) { Visitor.VisitDropFunctionStatement(*this); }
void TReservedWord::Accept(TPSM92Visitor& Visitor) { Visitor.VisitReservedWord(*this); }
void TColumnName::Accept(TPSM92Visitor& Visitor) { Visitor.VisitColumnname(*this); }
void TQueryLimiter::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryLimiter(*this); }
void TQueryHint::Accept(TPSM92Visitor& Visitor) { Visitor.VisitQueryHint(*this); }
void TSelectivityHint::Accept(TPSM92Visitor& Visitor) {
  TTessarineASTNode::Accept(Visitor);
  Visitor.VisitSelectivityHint(*this);
}
void TExcludeIndexHint::Accept(TPSM92Visitor& Visitor) { Visitor.VisitExcludeIndexHint(*this); }
void TForceIndexHint::Accept(TPSM92Visitor& Visitor) { Visitor.VisitForceIndexHint(*this); }
void TSimilarToPredicate::Accept(TPSM92Visitor& Visitor) { Visitor.VisitSimilarToPredicate(*this); }
void TPsmScript::Accept(TPSM92Visitor& Visitor) { Visitor.VisitScript(*this); }
void TColumnAlias::Accept(TPSM92Visitor&) {}
void TDateTimeValueExp::Accept(TPSM92Visitor&) {}

}  // namespace ledgora::sql
