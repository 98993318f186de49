// libFuzzer target for ParseStatements: the input is taken as UTF-8 script text and parsed
// into a root statement list under a fresh global context (it is not run: a script may
// loop). Syntax errors are expected; any crash, hang, leak or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "Strings.h"
#include "uReportLangStatements.h"

using namespace ledgora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;  // bounded work per input
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  {
    TFunctionalLanguage engine;
    TGlobalContext context(&engine);
    try {
      std::unique_ptr<TRootStatementList> root = engine.ParseStatements(u"Fuzz", text);
    } catch (const Exception&) {
    }
  }
  // Public declarations outlive their engine; keep the process's memory bounded
  ClearPublicVariables();
  return 0;
}
