// Text from outside the system cannot end a statement early or exhaust a thread's stack: a
// 0xFFFF code unit inside the text is an unreadable character at its place (never the end of
// input), and nesting is refused before the stack runs out on threads of small stacks.
#include <pthread.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Psm92TreeText.h"
#include "Strings.h"
#include "uPsm92Parser.h"

using namespace ledgora;
using namespace ledgora::test;

namespace {

std::u16string Nested(int Depth) {
  return std::u16string(size_t(Depth), u'(') + u"a = 1" + std::u16string(size_t(Depth), u')');
}

// Runs Body on a new thread with a stack of StackBytes; a stack overflow kills the test.
void OnThreadWithStack(size_t StackBytes, const std::function<void()>& Body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, StackBytes), 0);
  struct TArg {
    const std::function<void()>* Body;
  } arg{&Body};
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, &attr, [](void* A) -> void* {
    (*static_cast<TArg*>(A)->Body)();
    return nullptr;
  }, &arg), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Psm92Guards, EndOfInputUnitInsideTheTextIsReportedWhereItStands) {
  // the delete keeps its condition: the unit is dropped with an error, the statement fails
  const std::u16string text = u"DELETE FROM Accounts\uFFFF WHERE Code = 'A1'";
  for (const std::u16string& t : {text, UTF8ToString("DELETE FROM Accounts\xEF\xBF\xBF WHERE Code = 'A1'")}) {
    TParsed r = ParseText(t, eScript);
    EXPECT_EQ(r.Errors, "line 1:21: unexpected char: 0xFFFF");
    EXPECT_FALSE(r.Parser->Succeeded());
    EXPECT_NE(r.Tree.find("WHERE <(SQL_COMP_PREDICATE {Code}"), std::string::npos) << r.Tree;
  }
  // at the very end, and as the only character
  EXPECT_EQ(ParseText(u"DELETE FROM t\uFFFF", eScript).Errors, "line 1:14: unexpected char: 0xFFFF");
  EXPECT_EQ(ParseText(u"\uFFFF", eScript).Errors, "line 1:1: unexpected char: 0xFFFF");
  // read from a stream of UTF-16 bytes
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  TPsm92Lexer lexer = TPsm92Lexer::FromUTF16LE(bytes);
  std::string errors;
  lexer.OnError = [&](int Line, int Column, const String& M) {
    errors += std::to_string(Line) + ":" + std::to_string(Column) + " " + StringToUTF8(M);
  };
  int tokens = 0;
  while (lexer.nextPsmToken().Type != psm92::TT_EOF) ++tokens;
  EXPECT_EQ(errors, "1:21 unexpected char: 0xFFFF");
  EXPECT_EQ(tokens, 7);  // DELETE FROM Accounts WHERE Code = 'A1', the unit dropped
}

// 79 nested parentheses (185 bytes) once overflowed a 192 KiB stack. On small stacks the
// guard refuses such nesting in time; every stack size reaches the guard and survives it.
TEST(Psm92Guards, NestingIsRefusedBeforeTheStackRunsOut) {
  for (size_t stack : {size_t(128) * 1024, size_t(192) * 1024, size_t(256) * 1024, size_t(1024) * 1024}) {
    SCOPED_TRACE(stack);
    for (int depth : {79, 200, TPsm92Parser::kMaxRuleDepth, 2000}) {
      SCOPED_TRACE(depth);
      std::string errors;
      bool ok = false;
      OnThreadWithStack(stack, [&] {
        TParsed r = ParseText(Nested(depth), eCondition);
        errors = r.Errors;
        ok = r.Parser->Succeeded();
      });
      if (!ok) {
        EXPECT_NE(errors.find("statement nested too deeply"), std::string::npos) << errors.substr(0, 200);
      }
      if (depth >= TPsm92Parser::kMaxRuleDepth) {
        EXPECT_FALSE(ok);
      }
    }
  }
  // with 8 MiB (the threads' default) moderate nesting parses
  OnThreadWithStack(size_t(8) << 20, [] {
    TParsed r = ParseText(Nested(30), eCondition);
    EXPECT_TRUE(r.Parser->Succeeded()) << r.Errors.substr(0, 200);
  });
}

}  // namespace
