// libFuzzer target for ParseExpression: the input is taken as UTF-8 expression text (a
// filter or a report formula), parsed, and when it parses, evaluated once. Syntax and run
// errors are expected; any crash, hang, leak or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "Strings.h"
#include "uReportLang.h"

using namespace ledgora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;  // bounded work per input
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TReportLanguage engine;
  try {
    TExpressionPtr e = engine.ParseExpression(u"Fuzz", text);
    // an expression has no loops or calls of its own, so evaluating it is bounded
    e->GetValue();
  } catch (const Exception&) {
  }
  return 0;
}
