// The SQL lexer's rules. Each mXXX rule consumes the characters of one token from the current
// position and returns its type (or kSkip for white space and skipped comments); a rule that
// does not fit throws TFail and nextToken drops one character (reporting it) and starts again.
#include "uPsm92Lexer.h"

#include <cstring>

#include "RecognitionException.h"
#include "Stream.h"
#include "uPsm92Tables.h"

namespace ledgora {

using namespace psm92;

namespace {

constexpr WideChar kEnd = 0xFFFF;
constexpr int kSkip = -1;
constexpr int kTabSize = 8;

// The lexer knows the code units U+0000 to U+1FFF; later units match no set.
bool InVocab(WideChar c) { return c <= 0x1FFF; }
bool IsLetter(WideChar c) {  // set 1
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x7F && c <= 0xFF);
}
bool IsDigit(WideChar c) { return c >= '0' && c <= '9'; }
bool IsSeparatorStart(WideChar c) {  // set 2
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-' || c == '/';
}
bool IsStringBody(WideChar c) {  // set 4
  return InVocab(c) && c != '\'' && c != '\n' && c != '\r';
}
bool IsLineBody(WideChar c) { return InVocab(c) && c != '\n' && c != '\r'; }  // set 5
bool IsDelimitedBody(WideChar c) {  // set 6
  return InVocab(c) && c != '"' && c != '\n' && c != '\r';
}
bool IsVariableChar(WideChar c) {  // set 7
  return c == '#' || c == '$' || c == '%' || c == '&' || c == '.' || IsDigit(c) || c == '@' ||
         (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0x7F && c <= 0xFF);
}
bool IsCommentStart(WideChar c) { return InVocab(c) && c != '&'; }  // set 8
bool IsBlockBody(WideChar c) {  // set 9
  return InVocab(c) && c != '*' && c != '\n' && c != '\r';
}
bool IsBit(WideChar c) { return c == '0' || c == '1'; }
bool IsHex(WideChar c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

String CharDescription(WideChar c) {
  String s = u"unexpected char: ";
  if (c >= 0x20 && c <= 0x7E) {
    s += u'\'';
    s += c;
    s += u'\'';
    return s;
  }
  static const char kHex[] = "0123456789ABCDEF";
  s += u"0x";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    int d = (c >> shift) & 0xF;
    if (d != 0 || started || shift == 0) {
      s += static_cast<WideChar>(kHex[d]);
      started = true;
    }
  }
  return s;
}

}  // namespace

TPsm92Lexer::TPsm92Lexer(StringView Text) { FInput.assign(Text); }

TPsm92Lexer TPsm92Lexer::FromUTF16LE(std::string_view Bytes) {
  String text;
  text.reserve(Bytes.size() / 2);
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    text += static_cast<WideChar>(static_cast<uint8_t>(Bytes[i]) |
                                  (static_cast<uint8_t>(Bytes[i + 1]) << 8));
  return TPsm92Lexer(text);
}

TPsm92Lexer::TPsm92Lexer(TStream& Stream) : FStream(&Stream) {}

// Reads blocks from the stream until the code unit at At is there or the input has ended.
WideChar TPsm92Lexer::Fill(size_t At) {
  while (FStream && At >= FInput.size()) {
    char block[512];
    Integer got;
    try {
      got = FStream->Read(block, sizeof block);
    } catch (const Exception& e) {
      throw TokenStreamIOException(IOException(e.Message()));
    }
    for (Integer k = 0; k + 1 < got; k += 2)
      FInput += static_cast<WideChar>(static_cast<uint8_t>(block[k]) |
                                      (static_cast<uint8_t>(block[k + 1]) << 8));
    if (got < static_cast<Integer>(sizeof block)) FStream = nullptr;  // a short read ends the input
  }
  return At < FInput.size() ? FInput[At] : kEnd;
}

bool TPsm92Lexer::AtEnd() {
  LA(1);
  return FPos >= FInput.size();
}

void TPsm92Lexer::consume() {
  WideChar c = LA(1);
  if (FPos >= FInput.size()) return;
  FText += c;
  if (c == '\t')
    FColumn = ((FColumn - 1) / kTabSize + 1) * kTabSize + 1;
  else
    ++FColumn;
  ++FPos;
}

void TPsm92Lexer::match(WideChar c) {
  if (LA(1) != c) throw TFail{};
  consume();
}

void TPsm92Lexer::newline() {
  ++FLine;
  FColumn = 1;
}

int TPsm92Lexer::testLiteralsTable() const {
  // Keywords are ASCII; fold a-z only, so a word with other letters is never a keyword.
  char upper[32];
  if (FText.size() >= sizeof upper) return TT_REGULAR_ID;
  for (size_t i = 0; i < FText.size(); ++i) {
    WideChar c = FText[i];
    if (c >= 'a' && c <= 'z') c = static_cast<WideChar>(c - 'a' + 'A');
    if (c > 0x7E) return TT_REGULAR_ID;
    upper[i] = static_cast<char>(c);
  }
  upper[FText.size()] = 0;
  int lo = 0, hi = kKeywordCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = std::strcmp(kKeywords[mid].Text, upper);
    if (cmp == 0) return kKeywords[mid].Type;
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return TT_REGULAR_ID;
}

// NEWLINE_: a line feed, or a carriage return with an optional line feed.
void TPsm92Lexer::mNEWLINE_() {
  if (LA(1) == '\n') {
    consume();
  } else if (LA(1) == '\r') {
    consume();
    if (LA(1) == '\n') consume();
  } else {
    throw TFail{};
  }
  newline();
}

// One or more quoted parts written back to back: an apostrophe, a body, an apostrophe. With
// Doubling, two apostrophes inside stand for one when a vocabulary character follows them, and
// line breaks may stand in the body.
int TPsm92Lexer::mQuotedParts(bool (*Body)(WideChar), bool Doubling) {
  do {
    match('\'');
    for (;;) {
      WideChar c = LA(1);
      if (Doubling && c == '\'' && LA(2) == '\'' && InVocab(LA(3))) {
        consume();
        consume();
      } else if (Body(c)) {
        consume();
      } else if (Doubling && (c == '\n' || c == '\r')) {
        mNEWLINE_();
      } else {
        break;
      }
    }
    match('\'');
  } while (LA(1) == '\'');
  return 0;
}

// REGULAR_ID or a keyword: a letter, then letters, digits and low lines. B'..', N'..' and X'..'
// are prefixed string literals.
int TPsm92Lexer::mREGULAR_ID() {
  WideChar c = LA(1);
  if (LA(2) == '\'') {
    if (c == 'B' || c == 'b') {
      consume();
      mQuotedParts(IsBit, false);
      return TT_BIT_STRING_LIT;
    }
    if (c == 'N' || c == 'n') {
      consume();
      mQuotedParts(IsStringBody, true);
      return TT_NATIONAL_CHAR_STRING_LIT;
    }
    if (c == 'X' || c == 'x') {
      consume();
      mQuotedParts(IsHex, false);
      return TT_HEX_STRING_LIT;
    }
  }
  consume();
  while (IsLetter(LA(1)) || IsDigit(LA(1)) || LA(1) == '_') consume();
  return testLiteralsTable();
}

// DELIMITED_ID: a name in quotation marks, doubled marks standing for one. Outside
// compatibility mode the body may not be empty.
int TPsm92Lexer::mDELIMITED_ID() {
  if (FCompatibilityMode) {
    if (!IsLineBody(LA(2))) throw TFail{};
  } else if (!IsLineBody(LA(2)) || !IsLineBody(LA(3))) {
    throw TFail{};
  }
  match('"');
  int items = 0;
  for (;;) {
    if (LA(1) == '"' && LA(2) == '"') {
      consume();
      consume();
    } else if (IsDelimitedBody(LA(1))) {
      consume();
    } else {
      break;
    }
    ++items;
  }
  if (items == 0 && !FCompatibilityMode) throw TFail{};
  match('"');
  return TT_DELIMITED_ID;
}

// CHAR_STRING: quoted parts; a lone apostrophe when no vocabulary character follows it.
int TPsm92Lexer::mCHAR_STRING() {
  if (!InVocab(LA(2))) {
    consume();
    return TT_CHAR_STRING;
  }
  mQuotedParts(IsStringBody, true);
  return TT_CHAR_STRING;
}

void TPsm92Lexer::mUNSIGNED_INTEGER() {
  if (!IsDigit(LA(1))) throw TFail{};
  while (IsDigit(LA(1))) consume();
}

// E or e, an optional sign (none only when a digit follows directly), digits.
void TPsm92Lexer::mExponent() {
  consume();
  if (LA(1) == '+' || LA(1) == '-') consume();
  mUNSIGNED_INTEGER();
}

// Numbers and the full stop: 12 UNSIGNED_INTEGER; 12. 12.5 .5 EXACT_NUM_LIT; 1e5 1.5E-3 .5e+2
// APPROXIMATE_NUM_LIT; ".." one EXACT_NUM_LIT; a lone "." PERIOD.
int TPsm92Lexer::mEXACT_NUM_LIT() {
  int type = TT_EXACT_NUM_LIT;
  if (LA(1) == '.') {
    if (IsDigit(LA(2))) {
      consume();
      mUNSIGNED_INTEGER();
    } else if (LA(2) == '.') {
      consume();
      consume();
      return type;
    } else {
      consume();
      return TT_PERIOD;
    }
  } else {
    mUNSIGNED_INTEGER();
    if (LA(1) == '.') {
      consume();
      if (IsDigit(LA(1))) mUNSIGNED_INTEGER();
    } else {
      type = TT_UNSIGNED_INTEGER;
    }
  }
  if (LA(1) == 'E' || LA(1) == 'e') {
    mExponent();
    type = TT_APPROXIMATE_NUM_LIT;
  }
  return type;
}

// White space is skipped; a lone minus sign or solidus (comment openers ruled out before) is
// the arithmetic operator.
int TPsm92Lexer::mSEPARATOR() {
  WideChar c = LA(1);
  if (c == '-') {
    consume();
    return TT_MINUS_SIGN;
  }
  if (c == '/') {
    consume();
    return TT_SOLIDUS;
  }
  do {
    if (LA(1) == '\t' || LA(1) == ' ')
      consume();
    else
      mNEWLINE_();
  } while (LA(1) == '\t' || LA(1) == ' ' || LA(1) == '\n' || LA(1) == '\r');
  return kSkip;
}

// ":name" is one EMBDD_VARIABLE_NAME including the colon; a lone colon is COLON.
int TPsm92Lexer::mCOLON() {
  consume();
  if (!IsVariableChar(LA(1))) return TT_COLON;
  while (IsVariableChar(LA(1))) consume();
  return TT_EMBDD_VARIABLE_NAME;
}

// "_" followed by a separator start takes that separator into one UNDERSCORE token.
int TPsm92Lexer::mINTRODUCER() {
  consume();
  if (!IsSeparatorStart(LA(1))) return TT_INTRODUCER;
  mSEPARATOR();
  return TT_UNDERSCORE;
}

// "{", blanks, a lower-case d.
int TPsm92Lexer::mLIT_ODBC_DATE_START() {
  consume();
  while (LA(1) == ' ') consume();
  match('d');
  return TT_LIT_ODBC_DATE_START;
}

// Two minus signs or two solidi: with an ampersand directly after them the hint sign, else a
// line comment up to and including its line break (skipped outside compatibility mode).
int TPsm92Lexer::mLineComment(int CommentType) {
  WideChar third = LA(3);
  if (third == '&') {
    consume();
    consume();
    consume();
    return TT_HINT_SIGN;
  }
  if (!IsCommentStart(third)) throw TFail{};
  consume();
  consume();
  while (IsLineBody(LA(1))) consume();
  mNEWLINE_();
  return FCompatibilityMode ? CommentType : kSkip;
}

// "/* ... */", not nested; an asterisk or line break is taken into the body only when the two
// characters after it lie in the vocabulary.
int TPsm92Lexer::mML_COMMENT() {
  consume();
  consume();
  for (;;) {
    WideChar c = LA(1);
    if (c == '*' && LA(2) != '/' && InVocab(LA(2)) && InVocab(LA(3))) {
      consume();
    } else if ((c == '\r' || c == '\n') && InVocab(LA(2)) && InVocab(LA(3))) {
      mNEWLINE_();
    } else if (IsBlockBody(c)) {
      consume();
    } else {
      break;
    }
  }
  match('*');
  match('/');
  return FCompatibilityMode ? TT_ML_COMMENT : kSkip;
}

int TPsm92Lexer::Dispatch() {
  WideChar c = LA(1);
  switch (c) {
    case '"': return mDELIMITED_ID();
    case '\'': return mCHAR_STRING();
    case '%': consume(); return TT_PERCENT;
    case '&': consume(); return TT_AMPERSAND;
    case '(': consume(); return TT_LEFT_PAREN;
    case ')': consume(); return TT_RIGHT_PAREN;
    case '*': consume(); return TT_ASTERISK;
    case '+': consume(); return TT_PLUS_SIGN;
    case ',': consume(); return TT_COMMA;
    case ':': return mCOLON();
    case ';': consume(); return TT_SEMICOLON;
    case '<':
      consume();
      if (LA(1) == '=') { consume(); return TT_LESS_THAN_OR_EQUALS_OP; }
      if (LA(1) == '>') { consume(); return TT_NOT_EQUALS_OP; }
      return TT_LESS_THAN_OP;
    case '=': consume(); return TT_EQUALS_OP;
    case '>':
      consume();
      if (LA(1) == '=') { consume(); return TT_GREATER_THAN_OR_EQUALS_OP; }
      return TT_GREATER_THAN_OP;
    case '?': consume(); return TT_QUESTION_MARK;
    case '[': consume(); return TT_LEFT_BRACKET;
    case ']': consume(); return TT_RIGHT_BRACKET;
    case '_': return mINTRODUCER();
    case '{': return mLIT_ODBC_DATE_START();
    case '|':
      consume();
      if (LA(1) == '|') { consume(); return TT_CONCATENATION_OP; }
      return TT_VERTICAL_BAR;
    case '}': consume(); return TT_LIT_ODBC_DATE_END;
    default: break;
  }
  if (c == '.' || IsDigit(c)) return mEXACT_NUM_LIT();
  if (c == '-' && LA(2) == '-') return mLineComment(TT_COMMENT_LEX);
  if (c == '/' && LA(2) == '/') return mLineComment(TT_CPP_COMMENT);
  if (c == '/' && LA(2) == '*') return mML_COMMENT();
  if (IsLetter(c)) return mREGULAR_ID();
  if (IsSeparatorStart(c)) return mSEPARATOR();
  throw TFail{};
}

std::unique_ptr<Token> TPsm92Lexer::nextToken() {
  TPsm92Token t = nextPsmToken();
  auto token = std::make_unique<TCommonToken>(t.Type, t.Text);
  token->setLine(t.Line);
  token->setColumn(t.Column);
  return token;
}

TPsm92Token TPsm92Lexer::nextPsmToken() {
  for (;;) {
    size_t startPos = FPos;
    int startLine = FLine, startColumn = FColumn;
    FText.clear();
    if (AtEnd()) {
      FAtEnd = true;
      return TPsm92Token{TT_EOF, String(), FLine, FColumn};
    }
    try {
      int type = Dispatch();
      if (type == kSkip) continue;
      return TPsm92Token{type, std::move(FText), startLine, startColumn};
    } catch (const TFail&) {
      // Back to where the token began, line and column included, so that positions reported
      // after the recovery stay exact; then drop that one character, and say so.
      FPos = startPos;
      FLine = startLine;
      FColumn = startColumn;
      if (OnError) OnError(FLine, FColumn, CharDescription(LA(1)));
      consume();
    }
  }
}

}  // namespace ledgora
