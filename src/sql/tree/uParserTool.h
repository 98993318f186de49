// The one entry through which the engine turns SQL text into a syntax tree.
#pragma once

#include <memory>

#include "Types.h"
#include "uPsm92Parser.h"

namespace ledgora::sql {

class TParserTool {
 public:
  // Parses Text from the rule named Rule ("sql_start_rule", "search_condition" or "sort_spec",
  // compared exactly) and returns the parser, which owns the tree (getAST). A syntax error
  // raises ZervaneSqlException with the parser's error text; an unknown rule is an assertion
  // failure "Unknown Parser Rule <name>". The parser is freed on every failure.
  std::unique_ptr<TPsm92Parser> CreateParser(const String& Text, const String& Rule);
  // The same from any entry rule of the parser (the node constructors parse statements too).
  std::unique_ptr<TPsm92Parser> Parse(const String& Text, void (TPsm92Parser::*Start)());

  const String& GetErrors() const { return FErrors; }
  bool GetError() const { return FError; }

  // Parsed texts are never kept: every call parses afresh and the caller frees each parser.
  static constexpr bool ParserCacheEnabled = false;

 private:
  String FErrors;
  bool FError = false;
};

}  // namespace ledgora::sql
