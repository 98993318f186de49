#include "Parser.h"

#include "CharScanner.h"

namespace ledgora {

TParser::TParser()
    : inputState(new TParserSharedInputState()),
      astFactory(std::make_unique<TASTFactory>()),
      FOwnsInputState(true),
      errorList(std::make_shared<TParseErrorList>()) {}

TParser::TParser(TParserSharedInputState* state)
    : inputState(state),
      astFactory(std::make_unique<TASTFactory>()),
      FOwnsInputState(false),
      errorList(std::make_shared<TParseErrorList>()) {}

TParser::~TParser() {
  delete returnAST;
  returnAST = nullptr;
  astFactory.reset();
  if (FOwnsInputState) delete inputState;
}

void TParser::consumeUntil(Integer tokenType) {
  for (Integer la = LA(1); la != EOF_TYPE && la != tokenType; la = LA(1)) consume();
}

void TParser::consumeUntil(const TBitSet& bset) {
  for (Integer la = LA(1); la != EOF_TYPE && !bset.Member(la); la = LA(1)) consume();
}

void TParser::resetState() {
  traceDepth = 0;
  ruleDepth = 0;
  inputState->reset();
  errorList->Clear();
}

String TParser::getTokenName(Integer num) const {
  if (!tokenNames || num < 0 || static_cast<size_t>(num) >= tokenNames->size()) throw ERangeError();
  return (*tokenNames)[static_cast<size_t>(num)];
}

void TParser::match(Integer t) {
  if (LA(1) != t) throw MismatchedTokenException(tokenNames, LT(1), t, false, getFilename());
  consume();
}

void TParser::match(const TBitSet& b) {
  if (!b.Member(LA(1))) throw MismatchedTokenException(tokenNames, LT(1), b, false, getFilename());
  consume();
}

void TParser::matchNot(Integer t) {
  if (LA(1) == t) throw MismatchedTokenException(tokenNames, LT(1), t, true, getFilename());
  consume();
}

void TParser::panic() { Console().Error().WriteLine(u"TParser: panic"); }

void TParser::reportError(const RecognitionException& ex) {
  errorList->Add(ex);
  Console().Error().WriteLine(ex.ToString());
}

void TParser::reportError(const String& s) {
  TParseError Item = TParseError::Plain(getFilename(), s, false);
  Console().Error().WriteLine(Item.Text);
  errorList->Add(std::move(Item));
}

void TParser::reportWarning(const String& s) {
  TParseError Item = TParseError::Plain(getFilename(), s, true);
  Console().Error().WriteLine(Item.Text);
  errorList->Add(std::move(Item));
}

void TParser::setDebugMode(bool /*value*/) {
  if (!ignoreInvalidDebugCalls) {
    throw Exception(u"SystemException:setDebugMode() only valid if parser built for debugging");
  }
}

void TParser::traceIndent() {
  for (Integer i = 0; i < traceDepth; ++i) Console().Write(u" ");
}

namespace {
String TokenTextOf(const Token* t) { return t != nullptr ? t->getText() : String(); }
}  // namespace

void TParser::traceIn(const String& rname) {
  ++traceDepth;
  traceIndent();
  Console().WriteLine(u"> " + rname + u"; LA(1)==" + TokenTextOf(LT(1)) +
                      (inputState->guessing > 0 ? u" [guessing]" : u""));
}

void TParser::traceOut(const String& rname) {
  traceIndent();
  Console().WriteLine(u"< " + rname + u"; LA(1)==" + TokenTextOf(LT(1)) +
                      (inputState->guessing > 0 ? u" [guessing]" : u""));
  --traceDepth;
}

void TParser::enterRule() {
  if (ruleDepth >= maxRuleDepth) {
    const Token* t = LT(1);
    throw NestingTooDeepException(maxRuleDepth, getFilename(), t != nullptr ? t->getLine() : -1,
                                  t != nullptr ? t->getColumn() : -1);
  }
  ++ruleDepth;
}

LLkParser::LLkParser(Integer k_) : TParser(), k(k_) {}

LLkParser::LLkParser(std::unique_ptr<TParserSharedInputState> state, Integer k_) : TParser(state.release()), k(k_) {
  FOwnsInputState = true;
}

LLkParser::LLkParser(std::unique_ptr<TokenBuffer> tokenBuf, Integer k_) : TParser(), k(k_) {
  inputState->input = tokenBuf.release();
}

LLkParser::LLkParser(std::shared_ptr<TokenStream> lexer, Integer k_) : TParser(), k(k_) {
  if (auto* Scanner = dynamic_cast<TCharScanner*>(lexer.get())) Scanner->setErrorList(errorList);
  inputState->input = new TokenBuffer(std::move(lexer));
}

LLkParser::~LLkParser() {
  // The tree goes first: nodes may refer to tokens only by copy, but the order keeps every
  // owner alive while what it owns is freed.
  delete returnAST;
  returnAST = nullptr;
  if (inputState != nullptr) {
    delete inputState->input;
    inputState->input = nullptr;
  }
}

void LLkParser::setTokenBuffer(TokenBuffer* t) {
  if (inputState->input != t) delete inputState->input;
  inputState->input = t;
}

void LLkParser::trace(const String& ee, const String& rname) {
  traceIndent();
  Console().Write(ee + rname);
  Console().Write(inputState->guessing > 0 ? u"; [guessing]" : u"; ");
  for (Integer i = 1; i <= k; ++i) {
    if (i != 1) Console().Write(u", ");
    const Token* t = LT(i);
    if (t != nullptr) {
      Console().Write(u"LA(" + Format(u"%d", {i}) + u")==" + t->getText());
    } else {
      Console().Write(u"LA(" + Format(u"%d", {i}) + u")==ull");
    }
  }
  Console().WriteLine(String());
}

void LLkParser::traceIn(const String& rname) {
  ++traceDepth;
  trace(u"> ", rname);
}

void LLkParser::traceOut(const String& rname) {
  trace(u"< ", rname);
  --traceDepth;
}

}  // namespace ledgora
