// Parsing by one of the three start rules, with the parser's errors raised as engine errors.
#include "uParserTool.h"

#include "Console.h"
#include "uQueryExceptions.h"
#include "uTessarineASTNode.h"

namespace ledgora::sql {

std::unique_ptr<TPsm92Parser> TParserTool::CreateParser(const String& Text, const String& Rule) {
  RegisterSqlNodeClasses();
  FError = false;
  FErrors.clear();
  void (TPsm92Parser::*start)() = nullptr;
  if (Rule == u"sql_start_rule")
    start = &TPsm92Parser::sql_start_rule;
  else if (Rule == u"search_condition")
    start = &TPsm92Parser::search_condition;
  else if (Rule == u"sort_spec")
    start = &TPsm92Parser::sort_spec;
  else
    SqlAssertionFailed(u"Unknown Parser Rule " + Rule, "uParserTool", __LINE__);
  return Parse(Text, start);
}

std::unique_ptr<TPsm92Parser> TParserTool::Parse(const String& Text, void (TPsm92Parser::*Start)()) {
  RegisterSqlNodeClasses();
  FError = false;
  FErrors.clear();
  TErrorWriteScope errors([this](const String& Piece) {
    FErrors += Piece;
    FError = true;
  });
  auto parser = TPsm92Parser::Create(Text);
  parser->setASTNodeClass(u"TTessarineASTNode");
  ((*parser).*Start)();
  // A parser that refused the text without writing to the console still failed.
  if (!FError && !parser->Succeeded()) {
    FErrors = parser->ErrorText();
    FError = true;
  }
  if (FError) throw ZervaneSqlException(FErrors);
  return parser;
}

}  // namespace ledgora::sql
