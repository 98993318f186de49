// libFuzzer target for the query-tree layer: the input (UTF-16 little endian) is parsed by the
// parser tool with the registered syntax-tree classes under each start rule, the tree is
// walked through the node searches and dump, and the text is cut at its first line feed into
// a value and a pattern that LIKE, SIMILAR TO and the regular-expression functions match.
// Refused SQL and bad patterns raise engine errors; any crash, hang or sanitizer report is a
// fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Exception.h"
#include "Strings.h"
#include "uLikePattern.h"
#include "uParserTool.h"
#include "uQueryExceptions.h"
#include "uSqlRegEx.h"
#include "uTessarineASTNode.h"

using namespace ledgora;
using namespace ledgora::sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;  // bounded work per input
  String text = UTF16LEBytesToString(std::string_view(reinterpret_cast<const char*>(Data), Size & ~size_t(1)));
  for (const char16_t* rule : {u"sql_start_rule", u"search_condition", u"sort_spec"}) {
    try {
      TParserTool tool;
      auto parser = tool.CreateParser(text, rule);
      if (auto* root = dynamic_cast<TTessarineASTNode*>(parser->getAST())) {
        root->SearchForNodes(root->Get_Type());
        root->ResetProcessed();
        root->ToTreeText();
      }
    } catch (const ZervaneSqlException&) {
    }
  }
  size_t cut = text.find(u'\n');
  String value = cut == String::npos ? text : text.substr(0, cut);
  String pattern = cut == String::npos ? String() : text.substr(cut + 1);
  TLikePattern like;
  like.Compile(pattern, u"\\");
  like.Match(value);
  like.IsEquivalentToBetweenPredicate();
  try {
    TSqlRegEx re(pattern);
    re.Search(value);
    re.ReplaceAll(value, u"<$1>");
  } catch (const ZervaneSqlException&) {
  }
  return 0;
}
