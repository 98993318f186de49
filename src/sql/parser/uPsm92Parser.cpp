// The SQL parser's frame: construction over a lexer with the names table and the node classes
// of the node types, the entry rules with their depth guard, error reports and the compact
// tree dump. The rule engine itself is in uPsm92Parser_Engine.cpp.
#include "uPsm92Parser.h"

#include <mutex>
#include <string>

#include "ClassRegistry.h"
#include "Console.h"
#include "uPsm92Memo.h"
#include "uPsm92Tables.h"

namespace ledgora {

using namespace psm92;

namespace {

String Num(int v) {
  std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

std::shared_ptr<TPsm92Lexer> Prepared(std::shared_ptr<TPsm92Lexer> Lexer) {
  InitGrammarRuntime();  // the factory of the base parser needs the runtime's node class
  return Lexer;
}

TTokenNames NamesTable() {
  static const TTokenNames names = [] {
    auto v = std::make_shared<TArrayOfString>();
    for (int t = 0; t <= kMaxTokenType; ++t) v->push_back(kTokenNames[t]);
    return TTokenNames(std::move(v));
  }();
  return names;
}

String Widen(const char* s) {
  String r;
  for (; *s; ++s) r += static_cast<WideChar>(*s);
  return r;
}

}  // namespace

TPsm92Parser::TPsm92Parser(std::shared_ptr<TPsm92Lexer> Lexer)
    : LLkParser(std::shared_ptr<TokenStream>(Prepared(Lexer)), 2), FLexer(std::move(Lexer)) {
  setTokenNames(NamesTable());
  initializeASTFactory(*getASTFactory());
  // The lexer's dropped characters are reported like the parser's own errors, in the order met.
  FLexer->OnError = [this](int Line, int Column, const String& Message) {
    ReportAt(Line, Column, Message);
  };
}

TPsm92Parser::~TPsm92Parser() {
  if (FLexer) FLexer->OnError = nullptr;
}

std::unique_ptr<TPsm92Parser> TPsm92Parser::Create(StringView Text) {
  return std::make_unique<TPsm92Parser>(std::make_shared<TPsm92Lexer>(Text));
}

namespace {

// The registered classes of the node types, looked up once for every parser until a
// registration changes the registry (parsers are made per statement; the registry rarely
// changes after start).
struct TNodeClassCache {
  std::mutex Lock;
  uint64_t Generation = ~uint64_t{0};
  std::shared_ptr<const std::vector<std::pair<int, TClassHandle>>> Classes;

  std::shared_ptr<const std::vector<std::pair<int, TClassHandle>>> Get() {
    std::lock_guard guard(Lock);
    uint64_t now = TClassRegistry::Generation();
    if (Classes && Generation == now) return Classes;
    auto v = std::make_shared<std::vector<std::pair<int, TClassHandle>>>();
    for (int t = 0; t <= kMaxTokenType; ++t)
      if (kNodeClasses[t])
        if (TClassHandle c = TClassRegistry::GetClass(Widen(kNodeClasses[t]))) v->emplace_back(t, c);
    // A registration racing with the lookups leaves the older count, so the next parser
    // looks again.
    Generation = now;
    Classes = std::move(v);
    return Classes;
  }
};

}  // namespace

void TPsm92Parser::initializeASTFactory(TASTFactory& Factory) {
  static TNodeClassCache cache;
  auto classes = cache.Get();
  Factory.setMaxNodeType(kMaxTokenType);
  for (const auto& [type, nodeClass] : *classes) Factory.setTokenTypeASTNodeClass(type, nodeClass);
}

String TPsm92Parser::TokenName(int Type) {
  if (Type < 0 || Type > kMaxTokenType) return u"<" + Num(Type) + u">";
  return kTokenNames[Type];
}

void TPsm92Parser::ReportAt(int Line, int Column, const String& Message) {
  reportError(RecognitionException(Message, getFilename(), Line, Column));
}

// Runs one entry rule. A text nested deeper than the rule depth guard allows is refused with
// one error at the token where the limit was reached, and leaves no tree. Text left unread
// after the rule is one error at its first token; the tree of what was read stays.
void TPsm92Parser::RunEntry(int Rule) {
  delete returnAST;
  returnAST = nullptr;
  TMemoLease memo(*this);
  AST* tree = nullptr;
  try {
    RunRule(Rule, tree);
    // The rules end where their loops end, without matching the end of input; text left
    // after that was never parsed, so it is reported rather than silently dropped.
    if (LA(1) != EOF_TYPE) reportError(NoViableAltException(LT(1), getFilename()));
  } catch (const TDepthExceeded&) {
    // Every trial on the way out has rewound its mark and lowered the guessing level.
    const Token* t = LT(1);
    ReportAt(t->getLine(), t->getColumn(), u"statement nested too deeply");
    tree = nullptr;
  }
  returnAST = tree;
}

void TPsm92Parser::sql_start_rule() { RunEntry(ru_sql_start_rule); }
void TPsm92Parser::psm_start_rule() { RunEntry(ru_psm_start_rule); }
void TPsm92Parser::search_condition() { RunEntry(ru_search_condition); }
void TPsm92Parser::sort_spec() { RunEntry(ru_sort_spec); }
void TPsm92Parser::sql_control_statement() { RunEntry(ru_sql_control_statement); }

String TPsm92Parser::DumpTree(const AST* Node) {
  String out;
  // Iterative, so that a long or deep tree cannot exhaust the stack.
  struct TItem {
    const AST* N;
    bool Close;
  };
  std::vector<TItem> stack;
  std::vector<const AST*> top;
  for (const AST* n = Node; n; n = n->getNextSibling()) top.push_back(n);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, false});
  bool first = true;
  while (!stack.empty()) {
    TItem item = stack.back();
    stack.pop_back();
    if (item.Close) {
      out += u')';
      continue;
    }
    if (!first && out.back() != u'(') out += u' ';
    first = false;
    const AST* n = item.N;
    int type = n->Get_Type();
    String name = (type >= TT_SEMICOLON && type <= 251) ? n->getText() : TokenName(type);
    if (!n->getFirstChild()) {
      out += name;
      continue;
    }
    out += u'(';
    out += name;
    stack.push_back({n, true});
    std::vector<const AST*> kids;
    for (const AST* c = n->getFirstChild(); c; c = c->getNextSibling()) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
  }
  return out;
}

}  // namespace ledgora
