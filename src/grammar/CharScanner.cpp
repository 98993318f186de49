#include "CharScanner.h"

namespace ledgora {

TCharScanner::TCharScanner()
    : tokenCreator(std::make_unique<TCommonTokenCreator>()), errorList(std::make_shared<TParseErrorList>()) {}

TCharScanner::TCharScanner(std::unique_ptr<TInputBuffer> cb) : TCharScanner() {
  inputState = std::make_unique<TLexerSharedInputState>(std::move(cb));
}

TCharScanner::TCharScanner(std::unique_ptr<TLexerSharedInputState> sharedState) : TCharScanner() {
  inputState = std::move(sharedState);
}

TCharScanner::~TCharScanner() = default;

void TCharScanner::append(WideChar c) {
  if (saveConsumedInput) text += c;
}

void TCharScanner::append(StringView s) {
  if (saveConsumedInput) text += s;
}

void TCharScanner::consume() {
  if (inputState->guessing == 0) {
    const WideChar c = LA(1);
    if (caseSensitive) {
      append(c);
    } else {
      append(inputState->input->LA(1));  // the character in its own case
    }
    if (c == u'\t') {
      tab();
    } else {
      ++inputState->column;
    }
  }
  inputState->input->consume();
}

void TCharScanner::consumeUntil(WideChar c) {
  for (WideChar la = LA(1); la != EOF_CHAR && la != c; la = LA(1)) consume();
}

void TCharScanner::consumeUntil(const TBitSet& set) {
  for (WideChar la = LA(1); la != EOF_CHAR && !set.Member(la); la = LA(1)) consume();
}

WideChar TCharScanner::LA(Integer i) {
  const WideChar c = inputState->input->LA(i);
  if (caseSensitive || c == EOF_CHAR) return c;
  return toLower(c);
}

void TCharScanner::match(WideChar c) {
  if (LA(1) != c) throw MismatchedCharException(LA(1), c, false, this);
  consume();
}

void TCharScanner::match(const TBitSet& b) {
  if (!b.Member(LA(1))) throw MismatchedCharException(LA(1), b, false, this);
  consume();
}

void TCharScanner::match(StringView s) {
  for (WideChar c : s) {
    if (LA(1) != c) throw MismatchedCharException(LA(1), c, false, this);
    consume();
  }
}

void TCharScanner::matchNot(WideChar c) {
  if (LA(1) == c) throw MismatchedCharException(LA(1), c, true, this);
  consume();
}

void TCharScanner::matchRange(WideChar c1, WideChar c2) {
  const WideChar c = LA(1);
  if (c < c1 || c > c2) throw MismatchedCharException(c, c1, c2, false, this);
  consume();
}

void TCharScanner::newline() {
  ++inputState->line;
  inputState->column = 1;
}

void TCharScanner::tab() {
  if (tabsize <= 0) {
    ++inputState->column;  // a tab size of 0 would divide by zero: count the tab as one column
    return;
  }
  inputState->column = ((inputState->column - 1) / tabsize + 1) * tabsize + 1;
}

void TCharScanner::panic(const String& s) { throw ANTLRPanicException(u"TCharScanner.panic: " + s); }

void TCharScanner::reportError(const RecognitionException& ex) {
  if (errorList) errorList->Add(ex);
  Console().Error().WriteLine(ex.ToString());
}

void TCharScanner::reportError(const String& s) {
  TParseError Item = TParseError::Plain(inputState ? inputState->filename : String(), s, false);
  Console().Error().WriteLine(Item.Text);
  if (errorList) errorList->Add(std::move(Item));
}

void TCharScanner::reportWarning(const String& s) {
  TParseError Item = TParseError::Plain(inputState ? inputState->filename : String(), s, true);
  Console().Error().WriteLine(Item.Text);
  if (errorList) errorList->Add(std::move(Item));
}

void TCharScanner::resetState(std::unique_ptr<TInputBuffer> ib) {
  text.clear();
  traceDepth = 0;
  inputState->resetInput(std::move(ib));
}

void TCharScanner::resetState(TByteInput& s) { resetState(std::make_unique<TByteBuffer>(s)); }

void TCharScanner::resetText() {
  text.clear();
  inputState->tokenStartColumn = inputState->column;
  inputState->tokenStartLine = inputState->line;
}

void TCharScanner::setText(StringView s) {
  resetText();
  text = String(s);
}

void TCharScanner::setTokenObjectClass(StringView cl) {
  tokenCreator = std::make_unique<TReflectionBasedTokenCreator>(this, cl);
}

Integer TCharScanner::testLiteralsTable(StringView someText, Integer ttype) const {
  if (someText.empty() || !literals) return ttype;
  const Integer t = literals->GetItemByName(someText);
  return t != 0 ? t : ttype;
}

void TCharScanner::traceIndent() {
  for (Integer i = 0; i < traceDepth; ++i) Console().Write(u" ");
}

void TCharScanner::traceIn(const String& rname) {
  ++traceDepth;
  traceIndent();
  Console().WriteLine(u"> lexer " + rname + u"; c==" + String(1, LA(1)));
}

void TCharScanner::traceOut(const String& rname) {
  traceIndent();
  Console().WriteLine(u"< lexer " + rname + u"; c==" + String(1, LA(1)));
  --traceDepth;
}

std::unique_ptr<Token> TCharScanner::makeToken(Integer t) {
  std::unique_ptr<Token> Result;
  try {
    Result = tokenCreator ? tokenCreator->CreateToken() : nullptr;
    if (Result) {
      Result->setType(t);
      Result->setColumn(inputState->tokenStartColumn);
      Result->setLine(inputState->tokenStartLine);
      Result->setFilename(inputState->filename);
    }
  } catch (const std::exception&) {
    Result.reset();
  }
  if (!Result) {
    // A creator that yields nothing is treated as failing: the caller would set the text of
    // a token that does not exist.
    panic(u"Can't create Token object '" + (tokenCreator ? tokenCreator->GetTokenTypeName() : String()) + u"'");
    // Only an overridden panic returns: hand out an invalid token the caller may own.
    Result = std::make_unique<Token>(INVALID_TYPE);
  }
  return Result;
}

}  // namespace ledgora
