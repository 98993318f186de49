// libFuzzer target for statement preparation: the input (UTF-16 little endian) is parsed as a
// statement, built into a query tree and resolved against a small in-memory catalogue (two
// tables, a dictionary field alias), then dumped; it is also parsed and built as a search
// condition. Refused SQL, unknown names and type mismatches raise the system's errors; any
// crash, hang, leak or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../tests/support/SqlTreeStandIn.h"
#include "Exception.h"
#include "Strings.h"
#include "uFunctionRegistry.h"
#include "uParserTool.h"
#include "uQueryTreeBuilder.h"
#include "uSelectStatement.h"
#include "uSqlFunctions.h"
#include "uSqlNodeClasses.h"

using namespace ledgora;
using namespace ledgora::sql;

namespace {
standin::TStandInCatalogue& Catalogue() {
  static standin::TStandInCatalogue* catalogue = [] {
    auto* c = new standin::TStandInCatalogue();
    standin::FillStandIn(*c);
    RegisterSqlNodeClasses();
    RegisterBuiltInSqlFunctions(TFunctionRegistry::GetRegistry());
    SetSqlCatalogue(c);
    return c;
  }();
  return *catalogue;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;  // bounded work per input
  standin::TStandInCatalogue& catalogue = Catalogue();
  String text = UTF16LEBytesToString(std::string_view(reinterpret_cast<const char*>(Data), Size & ~size_t(1)));
  try {
    TParserTool tool;
    auto parser = tool.CreateParser(text, u"sql_start_rule");
    TQueryTreeBuilder builder(nullptr);
    auto statement = builder.BuildSelectStatement(dynamic_cast<TTessarineASTNode*>(parser->getAST()),
                                                  reinterpret_cast<TzvDatabase*>(&catalogue), true, u"F", Size % 3 == 0,
                                                  Size % 5 == 0, false, &catalogue);
    statement->ToString(0, String());
    statement->Initialise();
  } catch (const Exception&) {
  }
  try {
    TSelectStatement holder(nullptr);
    CreateCondition(text);
  } catch (const Exception&) {
  }
  return 0;
}
