// The scanner of the script language: source positions, the generic character scanner and
// the language's own scanner with its 59 keywords, in four text encodings.
//
// A lexer reads the bytes of its stream from the position at creation to the end once, then
// hands out one token at a time; it always holds one character of look-ahead (FCurChar).
// GetLexerState/SetLexerState save and restore the scanner (not the position counter), so
// the parser can look ahead and back up.
#pragma once

#include <string>

#include "Stream.h"
#include "Types.h"
#include "uException.h"
#include "uStream.h"

namespace ledgora {

struct TSourcePos {
  String FileName;  // script file the text came from; used by stack traces only
  String Location;  // caller-chosen name of the text, shown as "In:"
  Cardinal Line = 0;  // 0: lines are not counted
  Cardinal Char = 0;  // 1-based position within the line
};
using PSourcePos = const TSourcePos*;

struct TLexerState {
  String CurChar;
  Integer StreamPos = 0;
  String Token;
  TSourcePos TokenPos;
  Word TokenType = 0;
};

// Token kinds.
enum : Word {
  tkUnknown = 0,
  tkEOF = 1,
  tkWhiteSpace = 2,
  tkEOL = 3,
  tkString = 100,
  tkNumber = 101,
  tkLParen = 102,
  tkRParen = 103,
  tkComma = 104,
  tkSymbol = 105,
  tkDot = 106,
  tkLBracket = 107,
  tkRBracket = 108,
  tkDate = 109,
  tkColon = 110,
  tkIf = 111,
  tkThen = 112,
  tkElseIf = 113,
  tkElse = 114,
  tkEnd = 115,
  tkNothing = 116,
  tkRem = 117,
  tkApostrophe = 118,
  tkPrint = 119,
  tkSemicolon = 120,
  tkFor = 121,
  tkTo = 122,
  tkStep = 123,
  tkNext = 124,
  tkExit = 125,
  tkNull = 126,
  tkEmpty = 127,
  tkDim = 128,
  tkAs = 129,
  tkCall = 130,
  tkError = 131,
  tkDo = 132,
  tkWhile = 133,
  tkUntil = 134,
  tkLoop = 135,
  tkOption = 136,
  tkRedim = 137,
  tkPublic = 138,
  tkPrivate = 139,
  tkTry = 140,
  tkCatch = 141,
  tkFinally = 142,
  tkThrow = 143,
  tkErase = 144,
  tkSub = 145,
  tkFunction = 146,
  tkReturn = 147,
  tkImports = 148,
  tkProperty = 149,
  tkGet = 150,
  tkSet = 151,
  tkLet = 152,
  tkByRef = 153,
  tkByVal = 154,
  tkConst = 155,
  tkCase = 156,
  tkEach = 157,
  tkIn = 158,
  tkResImports = 159,
  tkPrintReplace = 160,
  tkEqual = 161,
  tkNotEqual = 162,
  tkLess = 163,
  tkGreater = 164,
  tkLessEqual = 165,
  tkGreaterEqual = 166,
  tkLike = 167,
  tkIs = 168,
  tkConcat = 170,
  tkMinus = 171,
  tkPlus = 172,
  tkMod = 173,
  tkBackslash = 174,
  tkSlash = 175,
  tkStar = 176,
  tkCaret = 177,
  tkNot = 180,
  tkAnd = 181,
  tkOr = 182,
  tkXor = 183,
  tkEqv = 184,
  tkImp = 185,
  tkTrue = 186,
  tkFalse = 187,
};

// A scanner error: the message, a blank and the position text of the current character.
class ELexer : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

// Script bytes with a known text type (any byte-order mark already removed).
class TScriptStringStream : public TMemoryStream {
 public:
  TScriptStringStream() = default;
  TScriptStringStream(std::string_view Bytes, TTextType TextType);
  TTextType GetTextType() const { return FTextType; }
  void SetTextType(TTextType Value) { FTextType = Value; }

 private:
  TTextType FTextType = ttAnsi;
};

// "(In: <location> Line: <line> Char: <char>)", leaving out the empty parts.
String SourcePosToText(const TSourcePos& Pos);
bool IsValidIdentifier(StringView Text);

class TBaseLexer {
 public:
  TBaseLexer(TStream* Stream, const String& Location, Cardinal SourceLine, const String& aSelfName,
             const String& aScriptFileName);
  virtual ~TBaseLexer();

  String CurChar() const;
  TStream* Stream() const { return FStream; }
  const String& Token() const { return FToken; }
  const TSourcePos& TokenPos() const { return FTokenPos; }
  Word TokenType() const { return FTokenType; }
  const TSourcePos& SourcePos() const { return FSourcePos; }
  // Puts the position of the current character back after a look-ahead that must leave
  // no trace (the lexer state does not carry it).
  void SetSourcePos(const TSourcePos& Value) { FSourcePos = Value; }
  TTextType TextType() const { return FTextType; }

  void NextChar();
  WideChar GetCurChar() const { return FCurLen ? FCur[0] : 0; }
  void NextTokenRaw();
  void SkipBlanks();
  void NextToken();
  void CheckToken(Word Expected);
  void CheckTokenIs(StringView Str);
  TLexerState GetLexerState() const;
  void SetLexerState(const TLexerState& State);
  [[noreturn]] void LexerError(const String& Msg) const;

  virtual void ScanToken();
  virtual String TokenTypeToText(Word TokenType) const;

 protected:
  // The next character at the read position; Len 0 at the end (or a NUL, or bad UTF-8).
  void ReadChar(WideChar (&Ch)[2], int& Len);
  void PeekChar(WideChar (&Ch)[2], int& Len);
  // The character after the current one, without moving (its first unit; 0 at the end).
  WideChar PeekUnit();

  TStream* FStream;
  String FToken;
  WideChar FCur[2] = {0, 0};
  int FCurLen = 0;  // 0 for #0, 1, or 2 for a surrogate pair
  TSourcePos FSourcePos;
  TSourcePos FTokenPos;
  Word FTokenType = 0;
  String FSelfName;
  TTextType FTextType = ttAnsi;

  std::string FBuf;  // the stream's bytes from its position at creation
  size_t FPos = 0;   // read position in FBuf: just after the current character
};

class TReportLexer : public TBaseLexer {
 public:
  using TBaseLexer::TBaseLexer;
  bool SingleQuoteStrings() const { return FSingleQuoteStrings; }
  void SetSingleQuoteStrings(bool Value) { FSingleQuoteStrings = Value; }
  bool ExpressionsOnly() const { return FExpressionsOnly; }
  void SetExpressionsOnly(bool Value) { FExpressionsOnly = Value; }

  void EatUntilTheEndOfTheLine();
  void ScanToken() override;
  String TokenTypeToText(Word TokenType) const override;

 private:
  void ScanString(WideChar Quote);
  bool FSingleQuoteStrings = false;
  bool FExpressionsOnly = false;
};

}  // namespace ledgora
