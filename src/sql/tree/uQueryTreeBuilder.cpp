// The query-tree builder: the refusals of unsupported SQL, then statements, select lists, FROM
// tables and joins, clauses and ordering. Value expressions, literals, parameters, functions
// and predicates are in uQueryTreeBuilder_Expressions.cpp.
#include "uQueryTreeBuilder.h"

#include "SysUtils.h"
#include "uColumn.h"
#include "uParserTool.h"
#include "uQueryExceptions.h"
#include "uQueryTreeBuilder_Walk.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlNodeClasses.h"
#include "uTable.h"
#include "uTableJoin.h"

namespace ledgora::sql {

namespace {

// The statement-level query expression and its ORDER BY clause; none for other statements.
TTessarineASTNode* FindQuery(TTessarineASTNode* Root, TTessarineASTNode*& OrderBy) {
  OrderBy = nullptr;
  for (TTessarineASTNode* n = Root; n; n = Child(n)) {
    if (Is<TQueryExp>(n)) return n;
    if (Is<TSelectStmt>(n) || Is<TSelectOrderByClauseStmt>(n)) {
      TTessarineASTNode* q = nullptr;
      for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) {
        if (Is<TQueryExp>(c)) q = c;
        if (Is<TOrderByClause>(c)) OrderBy = c;
      }
      return q;
    }
    if (!Is<TSqlScript>(n) && !Is<TSqlDataStatement>(n)) return nullptr;
  }
  return nullptr;
}

bool IsPredicateNode(const TTessarineASTNode* N) {
  return Is<TComparisonPredicate>(N) || Is<TBetweenPredicate>(N) || Is<TLikePredicate>(N) || Is<TNullPredicate>(N) ||
         Is<TInPredicate>(N) || Is<TExistsPredicate>(N) || Is<TQuantifiedCompPredicate>(N) ||
         Is<TSimilarToPredicate>(N) || Is<TSqlCondition>(N);
}

bool HasChildOfClass(const TTessarineASTNode* N, bool (*Test)(const TTessarineASTNode*)) {
  for (TTessarineASTNode* c = Child(N); c; c = Sibling(c))
    if (Test(c)) return true;
  return false;
}

// A sub-query as a value is accepted where it becomes an operand of arithmetic, a function,
// CASE, CAST or a select item; inside an aggregate or a predicate it is refused.
void CheckValueSubQuery(const TTessarineASTNode* SubQuery) {
  for (const TTessarineASTNode* p = SubQuery->GetParent(); p; p = p->GetParent()) {
    if (Is<TSetFctSpec>(p))
      throw ZervaneSqlException(u"Cannot perform an aggregate function on an expression containing an aggregate or a subquery.");
    if (Is<TTermIteration>(p) || Is<TFactorIteration>(p) || Is<TRoutineInvocation>(p) || Is<TCaseSpec>(p) ||
        Is<TCastSpec>(p) || Is<TDerivedColumn>(p) || Is<TSortKey>(p) || Is<TCoalesceCaseAbbreviation>(p) ||
        Is<TNullIfCaseAbbreviation>(p) || Is<TCaseResult>(p))
      return;
    if (Is<TSqlValueExpression>(p) && HasChildOfClass(p, [](const TTessarineASTNode* c) { return Is<TTermIteration>(c); }))
      return;
    if (Is<TTerm>(p) && HasChildOfClass(p, [](const TTessarineASTNode* c) { return Is<TFactorIteration>(c); })) return;
    if (IsPredicateNode(p) || Is<TInPredicateValue>(p))
      throw ZervaneSqlException(u"Ledgora Sql does not currently support this form of subquery.");
  }
}

}  // namespace

void RefuseUnsupported(TTessarineASTNode* Root) {
  auto refuse = [](const char16_t* Message) { throw ZervaneSqlException(Message); };
  std::vector<TTessarineASTNode*> work{Root};
  while (!work.empty()) {
    TTessarineASTNode* n = work.back();
    work.pop_back();
    if (Is<TCharTranslation>(n)) refuse(u"Error in Sql Query: translate not supported");
    if (Is<TFormConversion>(n)) refuse(u"Error in Sql Query: convert not supported");
    if (Is<TTimeZoneSpecifier>(n)) refuse(u"Error in Sql Query: Time Zone not supported");
    if (Is<TCollateClause>(n)) refuse(u"Error in Sql Query: Collate not supported");
    if (Is<TCharSetName>(n)) refuse(u"Error in Sql Query: Character Set not supported.");
    if (Is<TExplicitTable>(n)) refuse(u"Error in Sql Query: Specification of Explicit Table not supported.");
    if (Is<TTableValueConstructor>(n)) refuse(u"Error in Sql Query: Values () not supported.");
    if (Is<TIntoClause>(n)) refuse(u"Error in Sql Query: Into not supported.");
    if (Is<TUpdateabilityClause>(n)) refuse(u"Error in Sql Query: for read only/update of not supported.");
    if (Is<TNamedColumnsJoin>(n)) refuse(u"Error in Sql Query: Join column list not supported.");
    if (Is<TDerivedColumnList>(n)) refuse(u"Error in Sql Query: Derived column list for correlation not supported.");
    if (Is<TNaturalQualifiedJoin>(n)) refuse(u"Error in Sql Query: Natural join not supported.");
    if (Is<TUnionQualifiedJoin>(n)) refuse(u"Error in Sql Query: Union join not supported.");
    if (Is<TCrossJoin>(n)) refuse(u"Error in Sql Query: Cross join not supported.");
    if (Is<TCorrespondingSpec>(n)) refuse(u"Error in Sql Query: Corresponding clause not supported.");
    if (Is<TRowValueConstList>(n)) refuse(u"Error in Sql Query: List not supported in this situation.");
    if (Is<TQueryTermIteration>(n) && Child(n) && SameText(Child(n)->getText(), u"except"))
      refuse(u"EXCEPT operator not supported");
    if (Is<TQueryPrimaryIteration>(n)) refuse(u"INTERSECT operator not supported");
    if (Is<TUniquePredicate>(n) || Is<TMatchPredicate>(n) || Is<TOverlapsPredicate>(n))
      throw Exception(u"Not (yet) Implemented for " + n->ClassName());
    if (Is<TTrimOperandsWithSpec>(n) || Is<TTrimOperandsNoSpecFrom>(n) || Is<TTrimOperandsNoSpec>(n)) {
      Integer values = 0;
      for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) values += !IsBase(c);
      if (values > 1 || Is<TTrimOperandsNoSpecFrom>(n)) refuse(u"Error in Sql Query: Trim char is not supported for Trim function");
    }
    if (Is<TTimePrecision>(n)) refuse(u"Error in Sql Query: Time precision not supported");
    if (Is<TTimeStampPrecision>(n)) refuse(u"Error in Sql Query: Time stamp precision not supported");
    if (Is<TParameterSpec>(n)) {
      String name;
      for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) name += TokenText(c);
      name = Trim(name);
      if (!name.empty() && name[0] == u':') name = Trim(name.substr(1));
      throw ZervaneSqlException(u"Bind variable " + name + u" must not have a space after the colon");
    }
    if (Is<TExistsPredicate>(n) || Is<TQuantifiedCompPredicate>(n))
      refuse(u"Ledgora Sql does not currently support this form of subquery.");
    if (Is<TSubQuery>(n)) {
      const TTessarineASTNode* p = n->GetParent();
      if (p && p->GetParent() && Is<TTableRefAux>(p->GetParent())) refuse(u"Table sub queries are not supported");
      if (p && Is<TTableRefAux>(p)) refuse(u"Table sub queries are not supported");
      CheckValueSubQuery(n);
    }
    for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) work.push_back(c);
  }
}

std::unique_ptr<TSelectStatement> TBuildWalk::BuildQueryExp(TTessarineASTNode* Query) {
  auto first = NewStatement();
  for (TTessarineASTNode* c = Child(Query); c; c = Sibling(c)) {
    if (Is<TQueryTerm>(c) || Is<TQueryPrimary>(c)) {
      BuildQueryTerm(c, first.get());
    } else if (Is<TQueryTermIteration>(c)) {
      bool all = false;
      TTessarineASTNode* term = nullptr;
      for (TTessarineASTNode* k = Child(c); k; k = Sibling(k)) {
        if (SameText(TokenText(k), u"all")) all = true;
        if (Is<TQueryTerm>(k) || Is<TQueryPrimary>(k)) term = k;
      }
      TSelectStatement* last = first.get();
      while (last->GetUnionSelect()) last = last->GetUnionSelect();
      last->SetUnionType(all ? utUnionAll : utUnion);
      auto member = NewStatement();
      if (term) BuildQueryTerm(term, member.get());
      last->SetUnionSelect(std::move(member));
      PushCurrentStatement(first.get());
    }
  }
  return first;
}

std::unique_ptr<TSelectStatement> TBuildWalk::NewStatement() {
  auto s = std::make_unique<TSelectStatement>(FBuilder.FQueryOwner);
  s->CheckPermissions = FBuilder.FCheckPermissions;
  return s;
}

void TBuildWalk::BuildQueryTerm(TTessarineASTNode* Term, TSelectStatement* Statement) {
  std::vector<TTessarineASTNode*> work{Term};
  while (!work.empty()) {
    TTessarineASTNode* n = work.back();
    work.pop_back();
    if (Is<TQuerySpec>(n)) return BuildQuerySpec(n, Statement);
    if (Is<TQueryExp>(n)) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
    std::vector<TTessarineASTNode*> children;
    for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back(*it);
  }
}

void TBuildWalk::BuildQuerySpec(TTessarineASTNode* Spec, TSelectStatement* Statement) {
  for (TTessarineASTNode* c = Child(Spec); c; c = Sibling(c)) {
    // the set quantifier, as a word or a node holding it
    if (SameText(TokenText(c), u"distinct") || (Child(c) && SameText(TokenText(Child(c)), u"distinct")))
      Statement->IsDistinctSelect = true;
    if (Is<TQueryLimiter>(c)) {
      for (TTessarineASTNode* k = Child(c); k; k = Sibling(k)) {
        Integer n;
        if (TryStrToInt(TokenText(k), n)) Statement->LimitTo = n;
      }
    }
    if (Is<TQueryHint>(c)) BuildQueryHint(c, Statement);
    if (Is<TSelectList>(c)) BuildSelectList(c, Statement);
    if (Is<TTableExp>(c)) BuildTableExp(c, Statement);
  }
}

// Hints by their words, without regard to case; a word that names no hint is ignored. Index
// hints are recorded per index as table and index name.
void TBuildWalk::BuildQueryHint(TTessarineASTNode* Hint, TSelectStatement* Statement) {
  for (TTessarineASTNode* option = Child(Hint); option; option = Sibling(option)) {
    TTessarineASTNode* what = IsBase(option) ? Child(option) : nullptr;
    if (!what) continue;
    const String word = TokenText(what);
    if (SameText(word, u"NOJOINSWAP")) Statement->AddHint(htNoJoinSwap);
    if (SameText(word, u"ADVANCEDJOINOPT")) Statement->AddHint(htAdvancedJoinOpt);
    if (SameText(word, u"DATEPERIOD")) Statement->AddHint(htDatePeriod);
    if (!Is<TExcludeIndexHint>(what) && !Is<TForceIndexHint>(what)) continue;
    const THintType type = Is<TExcludeIndexHint>(what) ? htExcludeIndex : htForceIndex;
    for (TTessarineASTNode* index = Child(what); index; index = Sibling(index)) {
      if (!Is<TIndexName>(index)) continue;
      std::vector<String> parts;
      for (TTessarineASTNode* p = Child(index); p; p = Sibling(p))
        if (Is<TIdentifier>(p) || TokenText(p) == u"*") parts.push_back(Is<TIdentifier>(p) ? IdentifierText(p) : String(u"*"));
      if (parts.size() == 2) Statement->AddHint(type, parts[0], parts[1]);
    }
  }
}

void TBuildWalk::BuildSelectList(TTessarineASTNode* List, TSelectStatement* Statement) {
  auto star = [](const String& TableName) {
    auto* item = new TExpression(ntLeaf, etColumn);
    auto column = std::make_unique<TColumn>();
    column->SetTableName(TableName);
    column->SetColumnName(u"*");
    item->SetColumn(std::move(column));
    return item;
  };
  for (TTessarineASTNode* c = Child(List); c; c = Sibling(c)) {
    if (TokenText(c) == u"*") {
      Statement->AddSelectColumn(star(String()));
      continue;
    }
    if (!Is<TSelectSubList>(c)) continue;
    TTessarineASTNode* first = Child(c);
    if (Is<TDerivedColumn>(first)) {
      BuildDerivedColumn(first, Statement);
    } else if (Is<TTableName>(first)) {
      Statement->AddSelectColumn(star(LastIdentifier(first)));
    }
  }
}

void TBuildWalk::BuildDerivedColumn(TTessarineASTNode* Derived, TSelectStatement* Statement) {
  TExpression* value = nullptr;
  String alias;
  bool hasAlias = false;
  for (TTessarineASTNode* c = Child(Derived); c; c = Sibling(c)) {
    if (Is<TSqlValueExpression>(c)) value = BuildValue(c);
    if (Is<TColumnAlias>(c)) {
      alias = LastIdentifier(c);
      hasAlias = true;
    }
  }
  if (!value) SqlAssertionFailed(u"Column for column Expression was not created", "uQueryTreeBuilder", __LINE__);
  TExpression* item = value;
  if (!(value->GetNodeType() == ntLeaf && value->GetExpType() == etColumn && value->GetColumn())) {
    item = new TExpression(ntLeafExpression, etColumn);
    item->SetColumn(std::make_unique<TColumn>());
    item->Assign(value);
    Derived->Expression = value;
  }
  if (hasAlias) item->GetColumn()->SetColumnAlias(alias);
  item->SetHasAlias(hasAlias);
  Statement->AddSelectColumn(item);
}

TSqlTreeNode* TBuildWalk::BuildTableRef(TTessarineASTNode* Ref, TSelectStatement* Statement) {
  TSqlTreeNode* left = nullptr;
  for (TTessarineASTNode* c = Child(Ref); c; c = Sibling(c)) {
    if (Is<TTableRefAux>(c)) {
      auto* table = new TTable(ttSystemTable);
      Statement->AddTable(table);
      for (TTessarineASTNode* k = Child(c); k; k = Sibling(k)) {
        if (Is<TTableName>(k)) table->SetName(LastIdentifier(k));
        if (Is<TIdentifier>(k)) table->SetAlias(IdentifierText(k));
      }
      left = table;
    } else if (Is<TJoinIteration>(c)) {
      TTessarineASTNode* join = Child(c);
      if (!Is<TStandardQualifiedJoin>(join)) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
      TJoinType type = jtInner;
      TTessarineASTNode* right = nullptr;
      TTessarineASTNode* condition = nullptr;
      for (TTessarineASTNode* k = Child(join); k; k = Sibling(k)) {
        const String word = TokenText(k);
        if (SameText(word, u"full")) type = jtFullOuter;
        if (SameText(word, u"left")) type = jtLeftOuter;
        if (SameText(word, u"right")) type = jtRightOuter;
        if (Is<TTableRef>(k)) right = k;
        if (Is<TJoinSpec>(k)) condition = FindFirst<TSqlCondition>(k);
      }
      auto* tableJoin = new TTableJoin(type);
      tableJoin->Assign(left);
      Statement->AddTableJoin(tableJoin);
      if (right) tableJoin->Assign(BuildTableRef(right, Statement));
      if (condition) tableJoin->SetJoinCondition(BuildCondition(condition));
      left = tableJoin;
    }
  }
  return left;
}

void TBuildWalk::BuildTableExp(TTessarineASTNode* TableExp, TSelectStatement* Statement) {
  for (TTessarineASTNode* c = Child(TableExp); c; c = Sibling(c)) {
    if (Is<TFromClause>(c)) {
      if (TTessarineASTNode* list = FindFirst<TTableRefList>(c))
        for (TTessarineASTNode* ref = Child(list); ref; ref = Sibling(ref))
          if (Is<TTableRef>(ref)) BuildTableRef(ref, Statement);
    } else if (Is<TWhereClause>(c) || Is<THavingClause>(c)) {
      Statement->SetAssignMode(Is<TWhereClause>(c) ? amWhere : amHaving);
      if (TTessarineASTNode* condition = FindFirst<TSqlCondition>(c)) Statement->Assign(BuildCondition(condition));
    } else if (Is<TGroupByClause>(c)) {
      Statement->SetAssignMode(amGroupBy);
      if (TTessarineASTNode* list = FindFirst<TGroupingColumnRefList>(c))
        for (TTessarineASTNode* ref = Child(list); ref; ref = Sibling(ref))
          if (Is<TGroupingColumnRef>(ref))
            if (TTessarineASTNode* column = FindFirst<TColumnRef>(ref)) Statement->Assign(BuildColumnRef(column));
    }
  }
}

void TBuildWalk::BuildOrderBy(TTessarineASTNode* OrderBy, TSelectStatement* Statement) {
  Statement->SetAssignMode(amOrderBy);
  TTessarineASTNode* list = FindFirst<TSortSpecList>(OrderBy);
  for (TTessarineASTNode* spec = list ? Child(list) : nullptr; spec; spec = Sibling(spec)) {
    if (!Is<TSortSpec>(spec)) continue;
    bool descending = false;
    TTessarineASTNode* key = nullptr;
    for (TTessarineASTNode* k = Child(spec); k; k = Sibling(k)) {
      if (Is<TSortKey>(k)) key = k;
      if (Child(k) && SameText(TokenText(Child(k)), u"desc")) descending = true;
    }
    if (!key) continue;
    TTessarineASTNode* content = nullptr;
    for (TTessarineASTNode* x = Child(key); x && !content; x = Sibling(x))
      if (!IsBase(x)) content = x;
    if (!content) continue;
    TExpression* value = BuildValue(content);
    TExpression* item = value;
    if (!(value->GetNodeType() == ntLeaf && value->GetExpType() == etColumn && value->GetColumn())) {
      item = new TExpression(ntLeafExpression, etColumn);
      item->SetColumn(std::make_unique<TColumn>());
      item->Assign(value);
    }
    item->GetColumn()->IsDescending = descending;
    Statement->Assign(item);
  }
}

std::unique_ptr<TSelectStatement> TQueryTreeBuilder::BuildSelectStatement(TTessarineASTNode* Node, TzvDatabase* Database,
                                                                          bool CheckPermissions, const String& ParentQueryID,
                                                                          bool CompatibilityMode, bool ODBCMode,
                                                                          bool AllowEnumDesc, TRowSourceCreator* Creator) {
  FCheckPermissions = CheckPermissions;
  TTessarineASTNode* orderBy = nullptr;
  TTessarineASTNode* query = Node ? FindQuery(Node, orderBy) : nullptr;
  if (!query) throw ZervaneSqlException(u"SELECT statements only");
  RefuseUnsupported(Node);
  TBuildWalk walk(*this);
  std::unique_ptr<TSelectStatement> statement = walk.BuildQueryExp(query);
  if (orderBy) walk.BuildOrderBy(orderBy, statement.get());
  statement->SetRowSourceCreator(Creator ? Creator
                                         : (RowSourceRegistry() ? RowSourceRegistry()->ActiveRowSourceCreator() : nullptr));
  statement->SetDatabase(Database);
  if (!ParentQueryID.empty()) statement->GetFromTables().SetParentID(ParentQueryID);
  TCompatibiltyModes modes;
  if (CompatibilityMode) modes.Include(cmDBIsam);
  if (ODBCMode) modes.Include(cmODBC);
  statement->ResolveAll(nullptr, modes, AllowEnumDesc);
  return statement;
}

TExpression* TQueryTreeBuilder::BuildCondition(TTessarineASTNode* Node) {
  RefuseUnsupported(Node);
  TTessarineASTNode* condition = Is<TSqlCondition>(Node) ? Node : FindFirst<TSqlCondition>(Node);
  if (!condition) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
  TBuildWalk walk(*this);
  return walk.BuildCondition(condition);
}

TExpression* CreateCondition(const String& SqlText) {
  RegisterSqlNodeClasses();
  TParserTool tool;
  auto parser = tool.CreateParser(SqlText, u"search_condition");
  auto* root = dynamic_cast<TTessarineASTNode*>(parser->getAST());
  if (!root) throw ZervaneSqlException(u"Syntax error in search condition");
  TQueryTreeBuilder builder(nullptr);
  return builder.BuildCondition(root);
}

}  // namespace ledgora::sql
