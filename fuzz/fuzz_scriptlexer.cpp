// libFuzzer target for the script scanner: the input bytes are scanned in each of the four
// encodings and in both scanner modes until the end of input or a scanner error. Any crash,
// hang or sanitizer report is a fault; scanner errors are expected.
#include <cstddef>
#include <cstdint>

#include "uLex.h"

using namespace ledgora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;  // bounded work per input
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  for (TTextType type : {ttAnsi, ttUTF8, ttUTF16LE, ttUTF16BE}) {
    for (int mode = 0; mode < 2; ++mode) {
      TScriptStringStream stream(bytes, type);
      TReportLexer lexer(&stream, u"Fuzz", mode ? 0 : 1, u"Me", u"");
      lexer.SetSingleQuoteStrings(mode != 0);
      lexer.SetExpressionsOnly(mode != 0);
      try {
        // every token consumes at least one character, so this ends
        for (size_t n = 0; n <= Size + 1; ++n) {
          lexer.NextToken();
          if (lexer.TokenType() == tkRem || lexer.TokenType() == tkApostrophe) lexer.EatUntilTheEndOfTheLine();
          if (lexer.TokenType() == tkEOF) break;
          if (n == Size + 1) __builtin_trap();
        }
      } catch (const ELexer&) {
      }
    }
  }
  return 0;
}
