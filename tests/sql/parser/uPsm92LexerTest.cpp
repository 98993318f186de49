#include "uPsm92Lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "RecognitionException.h"
#include "Stream.h"

#include "Strings.h"
#include "uPsm92Parser.h"
#include "uPsm92Tables.h"

using namespace ledgora;

namespace {

struct TLexed {
  std::string Tokens;  // "TYPE_NAME[text] ..." up to, not including, EOF
  std::string Errors;  // "L:C message; ..."
};

TLexed Lex(StringView Text, bool Compat = false) {
  TPsm92Lexer lexer(Text);
  lexer.SetCompatibilityMode(Compat);
  TLexed out;
  lexer.OnError = [&](int Line, int Column, const String& Message) {
    out.Errors += std::to_string(Line) + ":" + std::to_string(Column) + " " +
                  StringToUTF8(Message) + "; ";
  };
  for (int guard = 0; guard < 1000; ++guard) {
    TPsm92Token t = lexer.nextPsmToken();
    if (t.Type == psm92::TT_EOF) break;
    if (!out.Tokens.empty()) out.Tokens += ' ';
    out.Tokens += StringToUTF8(TPsm92Parser::TokenName(t.Type)) + "[" + StringToUTF8(t.Text) + "]";
  }
  return out;
}

struct TLexCase {
  const char* Name;
  const char16_t* Input;
  const char* Tokens;
  const char* Errors;
};

// Token types and texts of every lexical form, and the characters the filter drops (each
// reported at its own position).
const TLexCase kLexCases[] = {
    {"empty", u"", "", ""},
    {"keyword any case", u"select SeLeCt SELECT", "select[select] select[SeLeCt] select[SELECT]", ""},
    {"mixed-case keyword name", u"similar Similar", "Similar[similar] Similar[Similar]", ""},
    {"keyword comment is not the comment token", u"comment", "comment[comment]", ""},
    {"word that starts with a keyword", u"selected select1 select_", "REGULAR_ID[selected] REGULAR_ID[select1] REGULAR_ID[select_]", ""},
    {"not equals is reported, never silently equals", u"a != b",
     "REGULAR_ID[a] EQUALS_OP[=] REGULAR_ID[b]", "1:3 unexpected char: '!'; "},
    {"line comment", u"x--y\nz", "REGULAR_ID[x] REGULAR_ID[z]", ""},
    {"line comment at end without line break", u"t -- note",
     "REGULAR_ID[t] MINUS_SIGN[-] REGULAR_ID[note]", "1:3 unexpected char: '-'; "},
    {"empty line comment", u"a --\nb", "REGULAR_ID[a] REGULAR_ID[b]", ""},
    {"hint sign with dashes", u"--&FORCEINDEX", "HINT_SIGN[--&] FORCEINDEX[FORCEINDEX]", ""},
    {"hint sign with solidi", u"//&HINT", "HINT_SIGN[//&] HINT[HINT]", ""},
    {"block comment with ampersand is a comment", u"/*&x*/y", "REGULAR_ID[y]", ""},
    {"block comment over lines", u"/* a\r\n* b */c", "REGULAR_ID[c]", ""},
    {"unterminated block comment", u"/*a", "ASTERISK[*] REGULAR_ID[a]", "1:1 unexpected char: '/'; "},
    {"doubled apostrophe", u"'It''s'", "CHAR_STRING['It''s']", ""},
    {"empty string", u"''", "CHAR_STRING['']", ""},
    {"string with line break", u"'a\nb' c", "CHAR_STRING['a\nb'] REGULAR_ID[c]", ""},
    // The b before the closing apostrophe opens a bit string that fails in turn.
    {"string with euro sign", u"'a\u20ACb'", "REGULAR_ID[a] CHAR_STRING[']",
     "1:1 unexpected char: '''; 1:3 unexpected char: 0x20AC; 1:4 unexpected char: 'b'; "},
    {"string with typographic quote", u"'a\u2019 c'", "REGULAR_ID[a] REGULAR_ID[c] CHAR_STRING[']",
     "1:1 unexpected char: '''; 1:3 unexpected char: 0x2019; "},
    {"national string", u"n'abc' N'abc'", "NATIONAL_CHAR_STRING_LIT[n'abc'] NATIONAL_CHAR_STRING_LIT[N'abc']", ""},
    {"hex and bit strings", u"X'0f' B'0110'", "HEX_STRING_LIT[X'0f'] BIT_STRING_LIT[B'0110']", ""},
    {"bad bit string", u"B'012'", "CHAR_STRING['012']", "1:1 unexpected char: 'B'; "},
    {"numbers", u"12 12. 12.5 .5", "UNSIGNED_INTEGER[12] EXACT_NUM_LIT[12.] EXACT_NUM_LIT[12.5] EXACT_NUM_LIT[.5]", ""},
    {"approximate numbers", u"1e5 1.5E-3 .5e+2", "APPROXIMATE_NUM_LIT[1e5] APPROXIMATE_NUM_LIT[1.5E-3] APPROXIMATE_NUM_LIT[.5e+2]", ""},
    {"qualified name", u"t.c", "REGULAR_ID[t] PERIOD[.] REGULAR_ID[c]", ""},
    {"two full stops", u"..", "EXACT_NUM_LIT[..]", ""},
    {"exponent without digits", u"12ex", "REGULAR_ID[ex]",
     "1:1 unexpected char: '1'; 1:2 unexpected char: '2'; "},
    {"embedded variables", u":name :a.b", "EMBDD_VARIABLE_NAME[:name] EMBDD_VARIABLE_NAME[:a.b]", ""},
    {"colon then name", u": x ::", "COLON[:] REGULAR_ID[x] COLON[:] COLON[:]", ""},
    {"comparison operators", u"<> <= >= || | < >",
     "NOT_EQUALS_OP[<>] LESS_THAN_OR_EQUALS_OP[<=] GREATER_THAN_OR_EQUALS_OP[>=] CONCATENATION_OP[||] VERTICAL_BAR[|] LESS_THAN_OP[<] GREATER_THAN_OP[>]", ""},
    {"odbc date", u"{d '2020-01-31'}", "LIT_ODBC_DATE_START[{d] CHAR_STRING['2020-01-31'] LIT_ODBC_DATE_END[}]", ""},
    {"odbc opener with capital D", u"{D", "REGULAR_ID[D]", "1:1 unexpected char: '{'; "},
    {"introducer", u"_utf8", "INTRODUCER[_] REGULAR_ID[utf8]", ""},
    {"underscore with space", u"_ x", "UNDERSCORE[_ ] REGULAR_ID[x]", ""},
    {"latin-1 letters", u"Gr\u00F6\u00DFe", "REGULAR_ID[Gr\u00F6\u00DFe]", ""},
    {"no-break space joins words", u"a\u00A0b", "REGULAR_ID[a\u00A0b]", ""},
    {"delimited name", u"\"select\"", "DELIMITED_ID[\"select\"]", ""},
    {"empty delimited name refused", u"\"\"", "", "1:1 unexpected char: '\"'; 1:2 unexpected char: '\"'; "},
    {"byte-order mark", u"\uFEFFa", "REGULAR_ID[a]", "1:1 unexpected char: 0xFEFF; "},
    {"end-of-input unit inside text", u"a\uFFFFb", "REGULAR_ID[a] REGULAR_ID[b]", "1:2 unexpected char: 0xFFFF; "},
    {"other punctuation", u"% & [ ] ? ; ,", "PERCENT[%] AMPERSAND[&] LEFT_BRACKET[[] RIGHT_BRACKET[]] QUESTION_MARK[?] SEMICOLON[;] COMMA[,]", ""},
    {"control character", u"a\u0001b", "REGULAR_ID[a] REGULAR_ID[b]", "1:2 unexpected char: 0x1; "},
};

TEST(Psm92Lexer, TokenTable) {
  for (const TLexCase& c : kLexCases) {
    SCOPED_TRACE(c.Name);
    TLexed r = Lex(c.Input);
    EXPECT_EQ(r.Tokens, c.Tokens);
    EXPECT_EQ(r.Errors, c.Errors);
  }
}

TEST(Psm92Lexer, PositionsCountTabsAndLines) {
  struct TCase {
    const char* Name;
    const char16_t* Input;
    int Line, Column;  // of the first token
  } cases[] = {
      {"tab at column 1", u"\tx", 1, 9},
      {"tab at column 5", u"abc \tx", 1, 9},  // second token checked below
      {"line feed", u"\n  x", 2, 3},
      {"carriage return and line feed count once", u"\r\nx", 2, 1},
      {"lone carriage return", u"\rx", 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPsm92Lexer lexer(c.Input);
    TPsm92Token t = lexer.nextPsmToken();
    if (t.Text == u"abc") t = lexer.nextPsmToken();
    EXPECT_EQ(t.Line, c.Line);
    EXPECT_EQ(t.Column, c.Column);
  }
}

TEST(Psm92Lexer, EndOfInputRepeatsAtLastPosition) {
  TPsm92Lexer lexer(u"");
  TPsm92Token t = lexer.nextPsmToken();
  EXPECT_EQ(t.Type, psm92::TT_EOF);
  EXPECT_EQ(t.Line, 1);
  EXPECT_EQ(t.Column, 1);
  EXPECT_EQ(lexer.nextPsmToken().Type, psm92::TT_EOF);
}

TEST(Psm92Lexer, PositionsAfterADroppedCharacterStayExact) {
  // The unterminated string is abandoned; the name after it keeps its own column.
  TPsm92Lexer lexer(u"'ab");
  lexer.OnError = [](int, int, const String&) {};
  TPsm92Token t = lexer.nextPsmToken();
  EXPECT_EQ(t.Text, u"ab");
  EXPECT_EQ(t.Column, 2);
}

TEST(Psm92Lexer, CompatibilityModeReturnsCommentsAndEmptyNames) {
  TLexed r = Lex(u"a -- c\n/* b */ \"\" //x\n", true);
  EXPECT_EQ(r.Tokens,
            "REGULAR_ID[a] COMMENT[-- c\n] ML_COMMENT[/* b */] DELIMITED_ID[\"\"] CPP_COMMENT[//x\n]");
  EXPECT_EQ(r.Errors, "");
}

TEST(Psm92Lexer, Utf16LittleEndianBytes) {
  std::string bytes("s\0e\0l\0e\0c\0t\0 \0x\0", 16);
  bytes += 'y';  // an odd trailing byte is dropped
  TPsm92Lexer lexer = TPsm92Lexer::FromUTF16LE(bytes);
  EXPECT_EQ(lexer.nextPsmToken().Type, psm92::TT_SELECT);
  EXPECT_EQ(lexer.nextPsmToken().Text, u"x");
  EXPECT_EQ(lexer.nextPsmToken().Type, psm92::TT_EOF);
}

}  // namespace

namespace {

// A stream that hands out its bytes in reads of at most Chunk bytes, and fails every read that
// starts at or after byte FailAt.
class TChunkStream : public TStream {
 public:
  TChunkStream(std::string Data, int Chunk, size_t FailAt = SIZE_MAX)
      : FData(std::move(Data)), FChunk(Chunk), FFailAt(FailAt) {}
  Integer Read(void* Buffer, Integer Count) override {
    if (FPos >= FFailAt) throw EReadError(u"Stream read error");
    Integer n = std::min<Integer>({Count, FChunk, static_cast<Integer>(FData.size() - FPos)});
    std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += static_cast<size_t>(n);
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return static_cast<Int64>(FPos); }

 private:
  std::string FData;
  size_t FPos = 0;
  int FChunk;
  size_t FFailAt;
};

std::string Utf16LE(const String& s) {
  std::string out;
  for (WideChar c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Text read from a stream in 512-byte blocks gives the same tokens as the same text in memory,
// whatever the block boundaries cut through (a name, a string, a line break).
TEST(Psm92Lexer, StreamInputMatchesTextInput) {
  String text;
  for (int i = 0; i < 60; ++i) text += u"SELECT name_" + String(1, static_cast<WideChar>(u'a' + i % 26)) + u", 'str\r\ning' FROM t;\n";
  TPsm92Lexer fromText(text);
  TMemoryStream stream;
  std::string bytes = Utf16LE(text);
  stream.Write(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.SetPosition(0);
  TPsm92Lexer fromStream(stream);
  for (int n = 0;; ++n) {
    TPsm92Token a = fromText.nextPsmToken(), b = fromStream.nextPsmToken();
    ASSERT_EQ(a.Type, b.Type) << "token " << n;
    ASSERT_EQ(a.Text, b.Text) << "token " << n;
    ASSERT_EQ(a.Line, b.Line) << "token " << n;
    ASSERT_EQ(a.Column, b.Column) << "token " << n;
    if (a.Type == psm92::TT_EOF) break;
  }
}

TEST(Psm92Lexer, ShortReadEndsTheInputAndOddBytesAreDropped) {
  // A first read of 7 bytes (fewer than a block) ends the input: "ab" and half of "c".
  std::string bytes = Utf16LE(u"ab c") + "x";
  TChunkStream stream(bytes, 7);
  TPsm92Lexer lexer(stream);
  EXPECT_EQ(lexer.nextPsmToken().Text, u"ab");
  EXPECT_EQ(lexer.nextPsmToken().Type, psm92::TT_EOF);
}

TEST(Psm92Lexer, FailingStreamEndsTheParse) {
  std::string bytes = Utf16LE(String(300, u' ') + u"SELECT a FROM t");  // more than one block
  TChunkStream stream(bytes, 512, 512);
  TPsm92Parser parser(std::make_shared<TPsm92Lexer>(stream));
  try {
    parser.sql_start_rule();
    FAIL() << "no error";
  } catch (const TokenStreamIOException& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
}

}  // namespace
