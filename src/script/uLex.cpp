// The scanner: character decoding in the four encodings, position keeping and the
// language's tokens.
#include "uLex.h"

#include <cstring>

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

struct TKeyword {
  const char16_t* Text;
  ledgora::Word Kind;
};

// In table order: the first 13 are the only keywords of expressions-only scanners.
const TKeyword Keywords[] = {
    {u"mod", tkMod},         {u"not", tkNot},           {u"and", tkAnd},         {u"or", tkOr},
    {u"xor", tkXor},         {u"true", tkTrue},         {u"false", tkFalse},     {u"eqv", tkEqv},
    {u"imp", tkImp},         {u"like", tkLike},         {u"is", tkIs},           {u"nothing", tkNothing},
    {u"null", tkNull},       {u"empty", tkEmpty},       {u"if", tkIf},           {u"then", tkThen},
    {u"elseif", tkElseIf},   {u"else", tkElse},         {u"end", tkEnd},         {u"rem", tkRem},
    {u"print", tkPrint},     {u"for", tkFor},           {u"to", tkTo},           {u"step", tkStep},
    {u"next", tkNext},       {u"exit", tkExit},         {u"dim", tkDim},         {u"redim", tkRedim},
    {u"as", tkAs},           {u"call", tkCall},         {u"error", tkError},     {u"do", tkDo},
    {u"while", tkWhile},     {u"until", tkUntil},       {u"loop", tkLoop},       {u"option", tkOption},
    {u"public", tkPublic},   {u"private", tkPrivate},   {u"try", tkTry},         {u"catch", tkCatch},
    {u"finally", tkFinally}, {u"throw", tkThrow},       {u"erase", tkErase},     {u"sub", tkSub},
    {u"function", tkFunction}, {u"return", tkReturn},   {u"imports", tkImports}, {u"property", tkProperty},
    {u"get", tkGet},         {u"set", tkSet},           {u"let", tkLet},         {u"byref", tkByRef},
    {u"byval", tkByVal},     {u"const", tkConst},       {u"case", tkCase},       {u"each", tkEach},
    {u"in", tkIn},           {u"$imports", tkResImports}, {u"printreplace", tkPrintReplace},
};
constexpr int ExpressionKeywordCount = 13;

bool IsAsciiLetter(WideChar C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }
bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }
bool IsHexDigit(WideChar C) { return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f'); }
bool IsBlank(WideChar C) { return C == u'\t' || C == u' ' || C == 0xA0; }

bool SameAscii(StringView A, const char16_t* B) {
  size_t i = 0;
  for (; i < A.size(); ++i) {
    if (!B[i]) return false;
    WideChar c = A[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c + 32);
    if (c != B[i]) return false;
  }
  return B[i] == 0;
}

}  // namespace

TScriptStringStream::TScriptStringStream(std::string_view Bytes, TTextType TextType) : FTextType(TextType) {
  if (!Bytes.empty()) Write(Bytes.data(), static_cast<Integer>(Bytes.size()));
  Seek(Int64(0), TSeekOrigin::soBeginning);
}

String SourcePosToText(const TSourcePos& Pos) {
  String s = u"(";
  if (!Pos.Location.empty()) s += u"In: " + Pos.Location + u" ";
  if (Pos.Line != 0) s += u"Line: " + IntToStr(Pos.Line) + u" ";
  s += u"Char: " + IntToStr(Pos.Char) + u")";
  return s;
}

bool IsValidIdentifier(StringView Text) {
  if (Text.empty()) return false;
  if (!(IsAsciiLetter(Text[0]) || Text[0] == u'_')) return false;
  for (WideChar c : Text.substr(1))
    if (!(IsAsciiLetter(c) || IsDigit(c) || c == u'_')) return false;
  return true;
}

// ---- TBaseLexer ----

TBaseLexer::TBaseLexer(TStream* Stream, const String& Location, Cardinal SourceLine, const String& aSelfName,
                       const String& aScriptFileName)
    : FStream(Stream), FSelfName(aSelfName) {
  FSourcePos.FileName = aScriptFileName;
  FSourcePos.Location = Location;
  FSourcePos.Line = SourceLine;
  FSourcePos.Char = 0;
  if (auto* s = dynamic_cast<TScriptStringStream*>(Stream)) FTextType = s->GetTextType();
  else if (auto* m = dynamic_cast<TUnicodeMappedStream*>(Stream)) FTextType = m->GetTextType();
  else FTextType = ttAnsi;
  if (Stream) {
    const Int64 size = Stream->GetSize() - Stream->Seek(Int64(0), TSeekOrigin::soCurrent);
    if (size > 0) {
      FBuf.resize(static_cast<size_t>(size));
      FBuf.resize(static_cast<size_t>(Stream->Read(FBuf.data(), static_cast<Integer>(size))));
    }
  }
  NextChar();
}

TBaseLexer::~TBaseLexer() = default;

String TBaseLexer::CurChar() const { return FCurLen ? String(FCur, FCurLen) : String(1, u'\0'); }

void TBaseLexer::ReadChar(WideChar (&Ch)[2], int& Len) {
  Len = 0;
  const size_t left = FBuf.size() - FPos;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(FBuf[FPos + i]); };
  switch (FTextType) {
    case ttAnsi:
      if (left < 1) return;
      Ch[0] = b(0);
      FPos += 1;
      Len = 1;
      break;
    case ttUTF16LE:
    case ttUTF16BE:
      if (left < 2) return;
      Ch[0] = FTextType == ttUTF16LE ? static_cast<WideChar>(b(0) | (b(1) << 8)) : static_cast<WideChar>((b(0) << 8) | b(1));
      FPos += 2;
      Len = 1;
      break;
    case ttUTF8: {
      if (left < 1) return;
      const unsigned lead = b(0);
      size_t more;
      char32_t cp;
      if (lead < 0x80) {
        more = 0, cp = lead;
      } else if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1F;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0F;
      } else if (lead >= 0xF0 && lead <= 0xF7) {
        more = 3, cp = lead & 0x07;
      } else {
        return;  // a stray continuation or an impossible lead byte ends the input
      }
      if (left < more + 1) return;
      for (size_t i = 1; i <= more; ++i) {
        if ((b(i) & 0xC0) != 0x80) return;
        cp = (cp << 6) | (b(i) & 0x3F);
      }
      FPos += more + 1;
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        Ch[0] = static_cast<WideChar>(0xD800 + (cp >> 10));
        Ch[1] = static_cast<WideChar>(0xDC00 + (cp & 0x3FF));
        Len = 2;
      } else {
        Ch[0] = static_cast<WideChar>(cp > 0x10FFFF ? 0xFFFD : cp);
        Len = 1;
      }
      break;
    }
  }
  if (Len == 1 && Ch[0] == 0) Len = 0;  // a NUL ends the input
}

void TBaseLexer::PeekChar(WideChar (&Ch)[2], int& Len) {
  const size_t saved = FPos;
  ReadChar(Ch, Len);
  FPos = saved;
}

WideChar TBaseLexer::PeekUnit() {
  WideChar ch[2];
  int len;
  PeekChar(ch, len);
  return len ? ch[0] : 0;
}

void TBaseLexer::NextChar() {
  if (FCurLen) FToken.append(FCur, FCurLen);
  ReadChar(FCur, FCurLen);
  if (FCurLen) FSourcePos.Char += FCurLen;
  if (FSourcePos.Line != 0 && FCurLen == 1 && FCur[0] == u'\n') {
    ++FSourcePos.Line;
    FSourcePos.Char = 0;
  }
}

void TBaseLexer::NextTokenRaw() {
  FToken.clear();
  FTokenType = tkUnknown;
  FTokenPos = FSourcePos;
  ScanToken();
  if (FTokenType == tkUnknown && FCurLen) NextChar();
}

void TBaseLexer::SkipBlanks() {
  while (FTokenType == tkWhiteSpace) NextTokenRaw();
}

void TBaseLexer::NextToken() {
  NextTokenRaw();
  SkipBlanks();
}

void TBaseLexer::CheckToken(Word Expected) {
  if (FTokenType == Expected) return;
  if (Expected == tkEOL && FTokenType == tkEOF) return;
  LexerError(Format(u"Expected %s", {TokenTypeToText(Expected)}));
}

void TBaseLexer::CheckTokenIs(StringView Str) {
  if (!SameText(FToken, Str)) LexerError(Format(u"Expected %s", {String(Str)}));
}

TLexerState TBaseLexer::GetLexerState() const {
  TLexerState s;
  s.CurChar = CurChar();
  s.StreamPos = static_cast<Integer>(FPos);
  s.Token = FToken;
  s.TokenPos = FTokenPos;
  s.TokenType = FTokenType;
  return s;
}

void TBaseLexer::SetLexerState(const TLexerState& State) {
  FCurLen = 0;
  if (!State.CurChar.empty() && State.CurChar[0] != 0) {
    FCurLen = State.CurChar.size() > 1 ? 2 : 1;
    FCur[0] = State.CurChar[0];
    if (FCurLen == 2) FCur[1] = State.CurChar[1];
  }
  FPos = static_cast<size_t>(State.StreamPos);
  FToken = State.Token;
  FTokenPos = State.TokenPos;
  FTokenType = State.TokenType;
}

void TBaseLexer::LexerError(const String& Msg) const { throw ELexer(Msg + u" " + SourcePosToText(FSourcePos)); }

void TBaseLexer::ScanToken() {
  const WideChar c = GetCurChar();
  if (FCurLen == 0) {
    FTokenType = tkEOF;
  } else if (c == u'\t' || c == u'\n' || c == u' ' || c == 0xA0) {
    while (FCurLen && (GetCurChar() == u'\t' || GetCurChar() == u'\n' || GetCurChar() == u' ' || GetCurChar() == 0xA0))
      NextChar();
    FTokenType = tkWhiteSpace;
  }
}

String TBaseLexer::TokenTypeToText(Word TokenType) const {
  switch (TokenType) {
    case tkUnknown: return u"<unknown>";
    case tkEOF: return u"<end of input>";
    case tkWhiteSpace: return u"<white space>";
    case tkEOL: return u"<end of line>";
    default: return String();
  }
}

// ---- TReportLexer ----

void TReportLexer::EatUntilTheEndOfTheLine() {
  if (FTokenType != tkRem && FTokenType != tkApostrophe) return;
  while (FCurLen && GetCurChar() != u'\r' && GetCurChar() != u'\n') NextChar();
  NextToken();
}

void TReportLexer::ScanString(WideChar Quote) {
  NextChar();
  for (;;) {
    if (!FCurLen) LexerError(u"Invalid string constant");
    if (GetCurChar() == Quote) {
      if (PeekUnit() == Quote) {
        // a doubled quote stands for one: keep the first, drop the second
        NextChar();
        ReadChar(FCur, FCurLen);
        if (FCurLen) FSourcePos.Char += FCurLen;
        continue;
      }
      NextChar();
      break;
    }
    NextChar();
  }
  FTokenType = tkString;
}

void TReportLexer::ScanToken() {
  const WideChar c = GetCurChar();
  // stage 1: layout
  if (FCurLen == 0) {
    FTokenType = tkEOF;
    return;
  }
  if (IsBlank(c)) {
    while (FCurLen && IsBlank(GetCurChar())) NextChar();
    FTokenType = tkWhiteSpace;
    return;
  }
  if (c == u'\r' || c == u'\n') {
    while (FCurLen && (GetCurChar() == u'\r' || GetCurChar() == u'\n')) NextChar();
    FTokenType = tkEOL;
    return;
  }
  if (c == u'_') {
    const WideChar n = PeekUnit();
    if (n == 0) {
      NextChar();
      FTokenType = tkEOF;
      return;
    }
    if (n == u'\t' || n == u' ') {
      NextChar();
      FTokenType = tkWhiteSpace;
      while (FCurLen && IsBlank(GetCurChar())) NextChar();
      if (FCurLen && GetCurChar() == u'\r') NextChar();
      if (FCurLen && GetCurChar() == u'\n') NextChar();
      while (FCurLen && IsBlank(GetCurChar())) NextChar();
      return;
    }
    if (n == u'\r' || n == u'\n') {
      NextChar();
      NextChar();
      if (FCurLen && GetCurChar() == u'\n') NextChar();
      while (FCurLen && IsBlank(GetCurChar())) NextChar();
      FTokenType = tkWhiteSpace;
      return;
    }
  }
  // stage 2
  if (c == u'"') {
    ScanString(u'"');
    return;
  }
  if (c == u'\'') {
    if (FSingleQuoteStrings) {
      ScanString(u'\'');
    } else {
      NextChar();
      FTokenType = tkApostrophe;
    }
    return;
  }
  if (c == u'#') {
    NextChar();
    for (;;) {
      const WideChar d = GetCurChar();
      if (FCurLen == 0 || d == u'\r' || d == u'\n') {
        if (FToken.size() == 7) {
          for (size_t i = 1; i < 7; ++i)
            if (!IsHexDigit(FToken[i])) LexerError(u"Invalid color constant");
          if (FCurLen && d == u'\r') {
            // A CR that ends a colour is consumed without joining the token. A LF is left
            // to end the line: consuming it would join the next line to this statement in
            // files with LF line ends (in CR LF files the result is the same either way).
            ReadChar(FCur, FCurLen);
            if (FCurLen) FSourcePos.Char += FCurLen;
            if (FSourcePos.Line != 0 && FCurLen == 1 && FCur[0] == u'\n') {
              ++FSourcePos.Line;
              FSourcePos.Char = 0;
            }
          }
          FTokenType = tkNumber;
          return;
        }
        LexerError(u"Invalid date constant");
      }
      NextChar();
      if (d == u'#') break;
    }
    FTokenType = tkDate;
    return;
  }
  if (c == u'$' || IsAsciiLetter(c) || c == u'_') {
    if (c == u'$') NextChar();
    while (FCurLen && (IsAsciiLetter(GetCurChar()) || IsDigit(GetCurChar()) || GetCurChar() == u'_')) NextChar();
    const int count = FExpressionsOnly ? ExpressionKeywordCount : static_cast<int>(std::size(Keywords));
    // only an optimisation: a keyword must start with the token's first letter in lower case
    const WideChar first = FToken.empty() ? WideChar(0) : static_cast<WideChar>(FToken[0] | 0x20);
    for (int i = 0; i < count; ++i) {
      if (Keywords[i].Text[0] == first && SameAscii(FToken, Keywords[i].Text)) {
        FTokenType = Keywords[i].Kind;
        return;
      }
    }
    if (!FSelfName.empty() && SameAscii(FToken, u"self")) FToken = FSelfName;
    FTokenType = tkSymbol;
    return;
  }
  if (c == u'&') {
    NextChar();
    if ((GetCurChar() == u'H' || GetCurChar() == u'h') && IsHexDigit(PeekUnit())) {
      NextChar();
      while (FCurLen && IsHexDigit(GetCurChar())) NextChar();
      FTokenType = tkNumber;
    } else {
      FTokenType = tkConcat;
    }
    return;
  }
  if (IsDigit(c)) {
    bool point = false;
    while (FCurLen && (IsDigit(GetCurChar()) || (GetCurChar() == u'.' && !point))) {
      if (GetCurChar() == u'.') point = true;
      NextChar();
    }
    FTokenType = tkNumber;
    return;
  }
  if (c == u'<') {
    NextChar();
    if (GetCurChar() == u'=') {
      NextChar();
      FTokenType = tkLessEqual;
    } else if (GetCurChar() == u'>') {
      NextChar();
      FTokenType = tkNotEqual;
    } else {
      FTokenType = tkLess;
    }
    return;
  }
  if (c == u'>') {
    NextChar();
    if (GetCurChar() == u'=') {
      NextChar();
      FTokenType = tkGreaterEqual;
    } else {
      FTokenType = tkGreater;
    }
    return;
  }
  Word kind = tkUnknown;
  switch (c) {
    case u'=': kind = tkEqual; break;
    case u'(': kind = tkLParen; break;
    case u')': kind = tkRParen; break;
    case u',': kind = tkComma; break;
    case u'.': kind = tkDot; break;
    case u'[': kind = tkLBracket; break;
    case u']': kind = tkRBracket; break;
    case u':': kind = tkColon; break;
    case u';': kind = tkSemicolon; break;
    case u'*': kind = tkStar; break;
    case u'+': kind = tkPlus; break;
    case u'-': kind = tkMinus; break;
    case u'/': kind = tkSlash; break;
    case u'\\': kind = tkBackslash; break;
    case u'^': kind = tkCaret; break;
    default: break;
  }
  if (kind != tkUnknown) {
    NextChar();
    FTokenType = kind;
  }
}

String TReportLexer::TokenTypeToText(Word TokenType) const {
  switch (TokenType) {
    case tkString: return u"<string constant>";
    case tkNumber: return u"<numeric constant>";
    case tkLParen: return u"(";
    case tkRParen: return u")";
    case tkComma: return u",";
    case tkSymbol: return u"<symbol>";
    case tkDot: return u".";
    case tkLBracket: return u"[";
    case tkRBracket: return u"]";
    case tkDate: return u"<date constant>";
    case tkColon: return u":";
    case tkApostrophe: return u"'";
    case tkSemicolon: return u";";
    case tkEqual: return u"=";
    case tkNotEqual: return u"<>";
    case tkLess: return u"<";
    case tkGreater: return u">";
    case tkLessEqual: return u"<=";
    case tkGreaterEqual: return u">=";
    case tkConcat: return u"&";
    case tkMinus: return u"-";
    case tkPlus: return u"+";
    case tkBackslash: return u"\\";
    case tkSlash: return u"/";
    case tkStar: return u"*";
    case tkCaret: return u"^";
    default: break;
  }
  for (const TKeyword& k : Keywords)
    if (k.Kind == TokenType) return k.Text;
  return TBaseLexer::TokenTypeToText(TokenType);
}

}  // namespace ledgora
