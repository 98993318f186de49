#include "RecognitionException.h"

#include <gtest/gtest.h>

#include <thread>

#include "AST.h"
#include "CharScanner.h"
#include "ClassRegistry.h"
#include "Console.h"
#include "GrammarTestUtil.h"
#include "Strings.h"

namespace ledgora {
namespace {

TTokenNames Names() {
  TArrayOfString n(10);
  n[0] = u"<0>";
  n[1] = u"EOF";
  n[4] = u"SEMICOLON";
  n[5] = u"FROM";
  n[9] = u"\"select\"";
  return std::make_shared<const TArrayOfString>(std::move(n));
}

TCommonToken At(Integer Type, StringView Text, Integer Line, Integer Col) {
  TCommonToken t(Type, Text);
  t.setLine(Line);
  t.setColumn(Col);
  return t;
}

TEST(Console, WritersPassTextToTheirHandler) {
  grammar::TWriter w;
  w.WriteLine(u"nobody listens");  // no handler: nothing happens
  String Got;
  w.FWriteEvent = [&Got](const String& s) { Got += s; };
  w.Write(u"a");
  w.WriteLine(u"b");
  EXPECT_EQ(Got, String(u"ab\n\r"));  // line feed first, then carriage return

  testing::TLineCollector Errors;
  testing::TLineCollector Out(testing::TLineCollector::Out);
  Console().WriteLine(u"trace");
  Console().Error().WriteLine(u"oops");
  Console().Warning().WriteLine(u"nobody");
  EXPECT_EQ(Out.Text, u"trace\n\r");
  EXPECT_EQ(Errors.Text, u"oops\n\r");
}

TEST(Console, ScopeRestoresThePreviousHandler) {
  String Outer, Inner;
  TErrorWriteScope A([&Outer](const String& s) { Outer += s; });
  try {
    TErrorWriteScope B([&Inner](const String& s) { Inner += s; });
    Console().Error().Write(u"1");
    throw Exception(u"parse failed");
  } catch (const Exception&) {
  }
  Console().Error().Write(u"2");
  EXPECT_EQ(Inner, u"1");
  EXPECT_EQ(Outer, u"2");
}

TEST(Console, EachThreadHasItsOwn) {
  testing::TLineCollector Mine;
  String Theirs;
  std::thread T([&Theirs] {
    testing::TLineCollector Collector;
    Console().Error().WriteLine(u"from the other thread");
    Theirs = Collector.Text;
  });
  T.join();
  Console().Error().WriteLine(u"from this thread");
  EXPECT_EQ(Theirs, u"from the other thread\n\r");
  EXPECT_EQ(Mine.Text, u"from this thread\n\r");
}

TEST(FileLineFormatter, Prefixes) {
  struct Row {
    const char16_t* File;
    Integer Line, Column;
    const char16_t* Expected;
  } Rows[] = {
      {u"q.sql", 3, 7, u"q.sql:3:7: "},
      {u"", 3, 7, u"line 3:7: "},
      {u"", 3, -1, u"line 3: "},
      {u"", -1, -1, u" "},
      {u"q.sql", -1, -1, u"q.sql: "},
      {u"q.sql", 3, -1, u"q.sql:3: "},
  };
  for (const Row& r : Rows) {
    SCOPED_TRACE(StringToUTF8(r.Expected));
    EXPECT_EQ(TFileLineFormatter::getFormatter()->getFormatString(r.File, r.Line, r.Column), r.Expected);
  }
}

TEST(RecognitionException, BaseTexts) {
  ANTLRException a;
  EXPECT_EQ(a.Message(), u"");
  EXPECT_EQ(a.ToString(), u"Unknown Exception occured");
  RecognitionException r;
  EXPECT_EQ(r.Message(), u"parsing error");
  EXPECT_EQ(r.getLine(), -1);
  EXPECT_EQ(r.ToString(), u" parsing error");
  RecognitionException p(u"bad", u"f.sql", 2, 9);
  EXPECT_EQ(p.ToString(), u"f.sql:2:9: bad");
  // The family is a silent abort: boundaries that pass over aborts pass over it too.
  try {
    throw RecognitionException(u"x");
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), u"x");
  }
}

TEST(MismatchedTokenException, Messages) {
  const TTokenNames N = Names();
  const TCommonToken From = At(5, u"FROM", 3, 7);
  TBitSet Set;
  Set.DoSetBit(4, true);
  Set.DoSetBit(9, true);
  struct Row {
    const char* Name;
    MismatchedTokenException Error;
    const char16_t* Expected;
  } Rows[] = {
      {"one type", MismatchedTokenException(N, &From, 4, false, u""), u"line 3:7: expecting SEMICOLON, found 'FROM'"},
      {"not type", MismatchedTokenException(N, &From, 5, true, u""),
       u"line 3:7: expecting anything but FROM; got it anyway"},
      {"range", MismatchedTokenException(N, &From, 4, 9, false, u"q"),
       u"q:3:7: expecting token in range: SEMICOLON..\"select\", found 'FROM'"},
      {"not range", MismatchedTokenException(N, &From, 4, 5, true, u""),
       u"line 3:7: expecting token NOT in range: SEMICOLON..FROM, found 'FROM'"},
      {"set", MismatchedTokenException(N, &From, Set, false, u""),
       u"line 3:7: expecting one of ( SEMICOLON \"select\"), found 'FROM'"},
      {"not set", MismatchedTokenException(N, &From, Set, true, u""),
       u"line 3:7: expecting NOT one of ( SEMICOLON \"select\"), found 'FROM'"},
      {"type 0", MismatchedTokenException(N, &From, 0, false, u""),
       u"line 3:7: expecting <Set of tokens>, found 'FROM'"},
      {"beyond the names", MismatchedTokenException(N, &From, 99, false, u""),
       u"line 3:7: expecting <99>, found 'FROM'"},
      {"negative type", MismatchedTokenException(N, &From, -1, false, u""), u"line 3:7: expecting <-1>, found 'FROM'"},
      {"no names at all", MismatchedTokenException(nullptr, &From, 4, false, u""),
       u"line 3:7: expecting <4>, found 'FROM'"},
  };
  for (const Row& r : Rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Error.ToString(), r.Expected);
    EXPECT_EQ(r.Error.Message(), u"Mismatched Token");  // the short text stays
  }
}

TEST(MismatchedTokenException, TreeFormsAndLifetime) {
  InitGrammarRuntime();
  TCommonAST Node;
  Node.initialize(5, u"FROM");
  MismatchedTokenException e(Names(), &Node, 4, false);
  EXPECT_EQ(e.ToString(), u"<AST>: expecting SEMICOLON, found 'FROM'");
  MismatchedTokenException Empty(Names(), static_cast<const AST*>(nullptr), 4, false);
  EXPECT_EQ(Empty.getErrorMessage(), u"expecting SEMICOLON, found '<empty tree>'");
  MismatchedTokenException Any;
  EXPECT_EQ(Any.Message(), u"Mismatched Token: expecting any AST node");
  EXPECT_EQ(Any.getFilename(), u"<AST>");

  // The text is taken when the error is made: freeing the token afterwards is harmless.
  auto Tok = std::make_unique<TCommonToken>(At(4, u"gone", 1, 2));
  NoViableAltException Nv(Tok.get(), u"");
  MismatchedTokenException Mt(Names(), Tok.get(), 5, false, u"");
  Tok.reset();
  EXPECT_EQ(Nv.ToString(), u"line 1:2: unexpected token: [\"gone\",<4>,line=1,col=2]");
  EXPECT_EQ(Mt.ToString(), u"line 1:2: expecting FROM, found 'gone'");
}

TEST(NoViableAltException, Messages) {
  InitGrammarRuntime();
  NoViableAltException None(static_cast<const AST*>(nullptr));
  EXPECT_EQ(None.getErrorMessage(), u"unexpected end of subtree");
  EXPECT_EQ(None.Message(), u"NoViableAlt");
  TCommonAST Node;
  Node.initialize(7, u"x");
  NoViableAltException WithNode(&Node);
  EXPECT_EQ(WithNode.ToString(), u"<AST>: unexpected AST node: x");
}

TEST(NoViableAltForCharException, CharNames) {
  struct Row {
    WideChar Char;
    const char16_t* Expected;
  } Rows[] = {
      {7, u"unexpected char: 0x07"},     {200, u"unexpected char: 0xC8"}, {u' ', u"unexpected char: ' '"},
      {u'~', u"unexpected char: '~'"},   {127, u"unexpected char: 0x7F"}, {31, u"unexpected char: 0x1F"},
      {0x100, u"unexpected char: 0xG0"},  // the high part is no hexadecimal digit above 255
  };
  for (const Row& r : Rows) {
    SCOPED_TRACE(static_cast<int>(r.Char));
    NoViableAltForCharException e(r.Char, u"", 1, 4);
    EXPECT_EQ(e.getErrorMessage(), r.Expected);
    EXPECT_EQ(e.ToString(), String(u"line 1:4: ") + r.Expected);
  }
}

class TPositionScanner : public TCharScanner {
 public:
  explicit TPositionScanner(TByteInput& In) : TCharScanner(std::make_unique<TLexerSharedInputState>(In)) {
    inputState->line = 2;
    inputState->column = 5;
  }
};

TEST(MismatchedCharException, Messages) {
  auto In = TMemoryByteInput::FromString(u"");
  TPositionScanner s(*In);
  TBitSet Set;
  Set.DoSetBit(u'a', true);
  Set.DoSetBit(u'c', true);
  struct Row {
    const char* Name;
    MismatchedCharException Error;
    const char16_t* Expected;
  } Rows[] = {
      {"char at end", MismatchedCharException(EOF_CHAR, u';', false, &s), u"expecting ';', found '<EOF>'"},
      {"not char", MismatchedCharException(u'x', u'x', true, &s), u"expecting anything but ''x''; got it anyway"},
      {"range", MismatchedCharException(u'z', u'0', u'9', false, &s), u"expecting token in range: '0'..'9', found 'z'"},
      {"not range", MismatchedCharException(u'5', u'0', u'9', true, &s),
       u"expecting token NOT in range: '0'..'9', found '5'"},
      {"set", MismatchedCharException(u'\t', Set, false, &s), u"expecting one of ('a''c'), found '\t'"},
      {"not set", MismatchedCharException(u'a', Set, true, &s), u"expecting NOT one of ('a''c'), found 'a'"},
  };
  for (const Row& r : Rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Error.getErrorMessage(), r.Expected);
    EXPECT_EQ(r.Error.ToString(), String(u"line 2:5: ") + r.Expected);
    EXPECT_EQ(r.Error.Message(), u"Mismatched char");
  }
}

TEST(TokenStreamRecognitionException, KeepsOnlyTheShortText) {
  auto In = TMemoryByteInput::FromString(u"");
  TPositionScanner s(*In);
  auto Inner = std::make_unique<MismatchedCharException>(u'x', u';', false, &s);
  TokenStreamRecognitionException Wrapped(*Inner);
  Inner.reset();
  EXPECT_EQ(Wrapped.ToString(), u"line 2:5: Mismatched char");
  EXPECT_EQ(Wrapped.Message(), u"Mismatched char");

  IOException Io(u"disk gone");
  TokenStreamIOException t(Io);
  EXPECT_EQ(t.Message(), u"disk gone");
  EXPECT_EQ(t.io.Message(), u"disk gone");
  CharStreamIOException c(Io);
  EXPECT_EQ(c.io.Message(), u"disk gone");
}

}  // namespace
}  // namespace ledgora
