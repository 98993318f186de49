#include "uLex.h"

#include <gtest/gtest.h>

#include <tuple>

#include "Strings.h"

namespace ledgora {
namespace {

struct TTok {
  Word Kind;
  std::string Text;
};

// Every token of Text (blanks skipped), the end of input included.
std::vector<TTok> Scan(const std::string& Text, bool SingleQuote = false, bool ExprOnly = false,
                       TTextType Type = ttUTF8, const std::string& Bytes = std::string()) {
  TScriptStringStream s(Bytes.empty() ? Text : Bytes, Type);
  TReportLexer lx(&s, u"L", 1, u"", u"");
  lx.SetSingleQuoteStrings(SingleQuote);
  lx.SetExpressionsOnly(ExprOnly);
  std::vector<TTok> out;
  for (;;) {
    lx.NextToken();
    if (lx.TokenType() == tkRem || lx.TokenType() == tkApostrophe) {
      out.push_back({lx.TokenType(), StringToUTF8(lx.Token())});
      lx.EatUntilTheEndOfTheLine();
      out.push_back({lx.TokenType(), StringToUTF8(lx.Token())});
      if (lx.TokenType() == tkEOF) break;
      continue;
    }
    out.push_back({lx.TokenType(), StringToUTF8(lx.Token())});
    if (lx.TokenType() == tkEOF) break;
  }
  return out;
}

std::string Kinds(const std::vector<TTok>& T) {
  std::string s;
  for (const TTok& t : T) s += std::to_string(t.Kind) + ":" + t.Text + " ";
  return s;
}

TEST(LexTest, TokensOfTheLanguage) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Expected;
    bool SingleQuote;
    bool ExprOnly;
  } cases[] = {
      {"comment runs to the line end", "a ' x y\nb", "105:a 118:' 3:\n 105:b 1: ", false, false},
      {"rem on the last line", "rem x", "117:rem 1: ", false, false},
      {"single-quoted string", "'it''s'", "100:'it's' 1: ", true, false},
      {"doubled double quote", "\"a\"\"b\"", "100:\"a\"b\" 1: ", false, false},
      {"string with a line break", "\"a\nb\"", "100:\"a\nb\" 1: ", false, false},
      {"colour at the line end", "#A1B2C3\nx", "101:#A1B2C3 3:\n 105:x 1: ", false, false},
      {"date constant", "#1/2/2024#", "109:#1/2/2024# 1: ", false, false},
      {"hex in either case", "&HfF &hA", "101:&HfF 101:&hA 1: ", false, false},
      {"ampersand operator", "& 1", "170:& 101:1 1: ", false, false},
      {"ampersand before Hello", "&Hello", "101:&He 105:llo 1: ", false, false},
      {"points in numbers", "1.5.2", "101:1.5 106:. 101:2 1: ", false, false},
      {"leading point", ".5", "106:. 101:5 1: ", false, false},
      {"no exponent", "1E5", "101:1 105:E5 1: ", false, false},
      {"keyword cases", "MOD Mod mod", "173:MOD 173:Mod 173:mod 1: ", false, false},
      {"expressions only", "empty if dim mod not null nothing", "105:empty 105:if 105:dim 173:mod 180:not 126:null 116:nothing 1: ", false, true},
      {"dollar names", "$imports $x", "159:$imports 105:$x 1: ", false, false},
      {"continuation joins lines", "a _\n b", "105:a 105:b 1: ", false, false},
      {"underscore starts a name", "_x", "105:_x 1: ", false, false},
      {"comparisons", "<= <> < >= > =", "165:<= 162:<> 163:< 166:>= 164:> 161:= 1: ", false, false},
      {"punctuation", "()[],.:;*+-/\\^", "102:( 103:) 107:[ 108:] 104:, 106:. 110:: 120:; 176:* 172:+ 171:- 175:/ 174:\\ 177:^ 1: ", false, false},
      {"unknown character", "@", "0:@ 1: ", false, false},
      {"blank lines give one line end", "a\r\n\r\nb", "105:a 3:\r\n\r\n 105:b 1: ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Kinds(Scan(c.Text, c.SingleQuote, c.ExprOnly)), c.Expected);
  }
}

TEST(LexTest, ErrorsCarryThePositionOfTheCurrentCharacter) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Message;
  } cases[] = {
      {"open string", "x = \"abc", "Invalid string constant (In: L Line: 1 Char: 8)"},
      {"bad colour", "#12345G\n", "Invalid color constant (In: L Line: 2 Char: 0)"},
      {"date cut by a line break", "#1/2\n", "Invalid date constant (In: L Line: 2 Char: 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      Scan(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const ELexer& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), c.Message);
    }
  }
}

TEST(LexTest, PositionsAndChecks) {
  TScriptStringStream s(std::string("ab\n  cd"), ttUTF8);
  TReportLexer lx(&s, u"L", 1, u"", u"");
  lx.NextToken();
  lx.NextToken();
  EXPECT_EQ(lx.TokenType(), tkEOL);
  lx.NextToken();
  EXPECT_EQ(lx.TokenPos().Line, 2u);
  EXPECT_EQ(lx.TokenPos().Char, 3u);
  lx.NextToken();
  // an expected line end is satisfied by the end of input
  EXPECT_NO_THROW(lx.CheckToken(tkEOL));
  try {
    lx.CheckToken(tkRParen);
    ADD_FAILURE();
  } catch (const ELexer& e) {
    EXPECT_EQ(e.Message(), u"Expected ) (In: L Line: 2 Char: 4)");
  }
  // with line counting off only the character shows
  TSourcePos p;
  p.Location = u"Filter";
  p.Char = 7;
  EXPECT_EQ(SourcePosToText(p), u"(In: Filter Char: 7)");
}

TEST(LexTest, SaveAndRestoreState) {
  TScriptStringStream s(std::string("a b c"), ttUTF8);
  TReportLexer lx(&s, u"", 0, u"", u"");
  lx.NextToken();
  const TLexerState st = lx.GetLexerState();
  lx.NextToken();
  lx.NextToken();
  EXPECT_EQ(lx.Token(), u"c");
  lx.SetLexerState(st);
  EXPECT_EQ(lx.Token(), u"a");
  lx.NextToken();
  EXPECT_EQ(lx.Token(), u"b");
}

TEST(LexTest, EncodingsAndSelf) {
  // UTF-16 both ways read one unit at a time (a surrogate pair is two unknown tokens);
  // UTF-8 gives the pair as one character of two units. Self becomes the self name.
  const String text = u"Self \U0001F600";
  const std::string le = StringToUTF16LEBytes(text), be = StringToUTF16BEBytes(text), u8 = StringToUTF8(text);
  for (auto [type, bytes, units] : {std::tuple{ttUTF16LE, le, 1u}, std::tuple{ttUTF16BE, be, 1u}, std::tuple{ttUTF8, u8, 2u}}) {
    SCOPED_TRACE(type);
    TScriptStringStream s(bytes, type);
    TReportLexer lx(&s, u"", 1, u"Me", u"");
    lx.NextToken();
    EXPECT_EQ(lx.Token(), u"Me");
    size_t seen = 0;
    for (lx.NextToken(); lx.TokenType() == tkUnknown; lx.NextToken()) {
      EXPECT_EQ(lx.Token().size(), units);
      seen += lx.Token().size();
    }
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(lx.TokenType(), tkEOF);
    EXPECT_EQ(lx.SourcePos().Char, 7u);
  }
  // ANSI bytes are character codes; malformed UTF-8 and NUL end the input
  EXPECT_EQ(Kinds(Scan("", false, false, ttAnsi, "a\xE9")), "105:a 0:\xC3\xA9 1: ");
  EXPECT_EQ(Kinds(Scan("", false, false, ttUTF8, std::string("a \x80 b"))), "105:a 1: ");
  EXPECT_EQ(Kinds(Scan("", false, false, ttUTF8, std::string("a \0 b", 5))), "105:a 1: ");
}

TEST(LexTest, ValidIdentifiers) {
  EXPECT_TRUE(IsValidIdentifier(u"_a1"));
  EXPECT_FALSE(IsValidIdentifier(u""));
  EXPECT_FALSE(IsValidIdentifier(u"1a"));
  EXPECT_FALSE(IsValidIdentifier(u"a-b"));
}

}  // namespace
}  // namespace ledgora
