// Registration of the syntax-tree node classes with the class registry.
#include "uSqlNodeClasses.h"

#include <mutex>

#include "ClassRegistry.h"
#include "uParserTool.h"
#include "uQueryExceptions.h"

namespace ledgora::sql {

void RegisterSqlNodeClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitGrammarRuntime();
    TClassRegistry::RegisterClass(TTessarineASTNode::StaticClass());
#define LEDGORA_REGISTER_SQL_NODE(TName) TClassRegistry::RegisterClass(TName::StaticClass());
    LEDGORA_SQL_NODE_CLASSES(LEDGORA_REGISTER_SQL_NODE)
    LEDGORA_SQL_CONSTRUCTED_NODE_CLASSES(LEDGORA_REGISTER_SQL_NODE)
#undef LEDGORA_REGISTER_SQL_NODE
  });
}

namespace {

// The first node of the class in the parsed tree (the rule's root or below it), cloned with its
// subtree and without its siblings.
template <class C>
std::unique_ptr<C> ParsedNode(const String& Text, void (TPsm92Parser::*Start)()) {
  TParserTool tool;
  auto parser = tool.Parse(Text, Start);
  std::vector<AST*> work{parser->getAST()};
  while (!work.empty()) {
    AST* n = work.back();
    work.pop_back();
    if (!n) continue;
    if (auto* found = dynamic_cast<C*>(n)) return std::unique_ptr<C>(static_cast<C*>(found->Clone(true, false)));
    work.push_back(n->getNextSibling());
    work.push_back(n->getFirstChild());
  }
  throw ZervaneSqlException(u"Syntax error in: " + Text);
}

}  // namespace

std::unique_ptr<TSqlCondition> TSqlCondition::CreateCondition(const String& LHValue, const String& RHValue,
                                                              const String& Operator) {
  return ParsedNode<TSqlCondition>(LHValue + u" " + Operator + u" " + RHValue, &TPsm92Parser::search_condition);
}

std::unique_ptr<TAssignmentStatement> TAssignmentStatement::CreateAssignmentStatement(const String& LHValue,
                                                                                      const String& RHValue) {
  return ParsedNode<TAssignmentStatement>(u"set " + LHValue + u" = " + RHValue, &TPsm92Parser::sql_control_statement);
}

}  // namespace ledgora::sql
