// The SQL lexer: cuts UTF-16 SQL text into the tokens of the SQL vocabulary (keywords, names,
// literals, operators, the hint sign, the end of input).
//
// It runs in filter mode: a character that begins no token, or the first character of a token
// that fails part-way (an unterminated string or comment, a number whose E has no exponent),
// is dropped and cutting starts again at the next character. Unlike a silent filter, every
// dropped character is reported through OnError with its line and column, so a caller never
// mistakes "a != b" for "a = b". Keywords are found by a case-insensitive lookup of a finished
// word; every other comparison respects case. Line comments that begin with an ampersand
// yield HINT_SIGN and the rest of their line is cut into ordinary tokens.
//
// State: the input position, the line and column of the next character, the text of the
// token being cut. After the end of input every call returns an EOF token.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Token.h"
#include "Types.h"

namespace ledgora {

class TStream;

struct TPsm92Token {
  int Type = 0;
  String Text;
  int Line = 1;
  int Column = 1;
};

// The lexer implements the runtime's token stream, so a parser's token buffer reads from it
// (and, holding it, keeps it alive); nextPsmToken gives the same tokens as plain values.
class TPsm92Lexer : public TokenStream {
 public:
  // A lexer over a copy of Text. A code unit 0xFFFF inside the text is a character like any
  // other that begins no token (reported and dropped); only the text's end ends the input.
  explicit TPsm92Lexer(StringView Text);
  // A lexer over UTF-16 little-endian bytes as a caller's memory stream holds them; an odd
  // trailing byte is dropped.
  static TPsm92Lexer FromUTF16LE(std::string_view Bytes);
  // A lexer reading UTF-16 little-endian text from Stream, 512 bytes at a time, as far as the
  // tokens asked for need (an odd byte at the end of a read is dropped; a read of fewer than 512
  // bytes ends the input). The stream stays the caller's and must outlive the last read. A
  // failing read ends the parse with TokenStreamIOException.
  explicit TPsm92Lexer(TStream& Stream);

  // The next token; EOF (type 1, empty text) at the end of input and on every later call.
  TPsm92Token nextPsmToken();
  // The same as a runtime token (TCommonToken with type, text, line and column).
  std::unique_ptr<Token> nextToken() override;

  // When true, an empty pair of quotation marks is a DELIMITED_ID and comments are returned as
  // COMMENT, CPP_COMMENT and ML_COMMENT tokens instead of being skipped. False after
  // construction.
  bool GetCompatibilityMode() const { return FCompatibilityMode; }
  void SetCompatibilityMode(bool Value) { FCompatibilityMode = Value; }

  // Receives each dropped character: line, column and the message text.
  std::function<void(int, int, const String&)> OnError;

 private:
  struct TFail {};  // a token rule that does not fit; the filter drops one character

  // i >= 1; 0xFFFF past the end (and for a 0xFFFF in the text: AtEnd tells them apart)
  WideChar LA(size_t i) {
    size_t at = FPos + i - 1;
    if (at < FInput.size()) return FInput[at];
    return Fill(at);
  }
  WideChar Fill(size_t At);
  bool AtEnd();  // no character is left at the position
  void consume();
  void match(WideChar c);
  void newline();
  int testLiteralsTable() const;

  int mREGULAR_ID();
  int mQuotedParts(bool (*Body)(WideChar), bool Doubling);
  int mDELIMITED_ID();
  int mCHAR_STRING();
  int mEXACT_NUM_LIT();
  void mUNSIGNED_INTEGER();
  void mExponent();
  void mNEWLINE_();
  int mSEPARATOR();
  int mCOLON();
  int mINTRODUCER();
  int mLIT_ODBC_DATE_START();
  int mLineComment(int CommentType);
  int mML_COMMENT();
  int Dispatch();

  String FInput;        // the text read so far
  TStream* FStream = nullptr;  // source of further text, or none (not owned)
  size_t FPos = 0;      // index of the next character
  int FLine = 1;
  int FColumn = 1;
  String FText;         // text of the token being cut
  bool FCompatibilityMode = false;
  bool FAtEnd = false;  // EOF returned once
};

}  // namespace ledgora
