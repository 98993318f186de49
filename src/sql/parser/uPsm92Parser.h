// The SQL parser: an LL(2) recursive-descent parser over the SQL lexer that builds the syntax
// tree of a script of statements, a search condition, one ordering item or one control
// statement. It stands on the grammar runtime's LLkParser (token buffer with marks, guessing
// level, node factory, recognition errors and their report). The rules are those of
// Psm92.grammar; tools/llsets.py computes their decision and follow sets into uPsm92Tables,
// and the rule engine (uPsm92Parser_Engine.cpp) walks those tables.
//
// Every rule recovers from a recognition error locally: it reports the error (one line
// "line L:C: message" into the parser's error list and on the calling thread's console error
// writer), consumes the offending token, skips to a token that may follow the rule and returns
// no tree. A trial (guess) runs a sequence with tree building and error reports off and then
// rewinds; the outcomes of guessed rules and trials are remembered per token position, so
// nested trials cost linear work. Nesting deeper than kMaxRuleDepth rule calls, or so deep that
// the thread's stack has less than a fixed headroom left, is refused with one error and no
// tree, before the stack runs out on a thread of any stack size.
//
// Life cycle: build over a lexer (owned from then on through the token buffer), optionally
// name the default node class, run one entry rule, read getAST() (owned by the parser) and
// Errors(). An entry rule returns normally whatever the text; Succeeded() tells whether the
// text parsed without a reported error.
#pragma once

#include <memory>
#include <vector>

#include "Parser.h"
#include "Types.h"
#include "uPsm92Lexer.h"

namespace ledgora {

class TPsm92Parser : public LLkParser {
 public:
  static constexpr int kMaxRuleDepth = 400;

  // Makes the runtime's process-wide objects (class registry and its plain node class) if no
  // one has yet; program start calls it, or the first parser does.
  explicit TPsm92Parser(std::shared_ptr<TPsm92Lexer> Lexer);
  ~TPsm92Parser() override;

  // Convenience: a lexer over Text and a parser over it.
  static std::unique_ptr<TPsm92Parser> Create(StringView Text);

  // Sets the highest node type and gives each node type the class registered for it. A class
  // the registry does not hold is left out, so that type's nodes get the default class.
  virtual void initializeASTFactory(TASTFactory& Factory);

  // When true a double-quoted text is a character string instead of a name, and IF(...) and
  // the three-operand IFNULL are admitted. False after construction.
  bool GetCompatibilityMode() const { return FCompatibilityMode; }
  void SetCompatibilityMode(bool Value) { FCompatibilityMode = Value; }

  // Entry rules. Each leaves its tree as getAST() and never throws on a syntax error.
  void sql_start_rule();
  void psm_start_rule();
  void search_condition();
  void sort_spec();
  void sql_control_statement();

  const std::vector<TParseError>& Errors() const { return getErrorList()->Items(); }
  int ErrorCount() const { return getErrorCount(); }
  bool Succeeded() const { return !hasErrors(); }
  // All error lines, separated by line feeds.
  String ErrorText() const { return getErrorList()->ErrorText(); }

  // The name of a token type (the names table of the vocabulary).
  static String TokenName(int Type);
  // A compact text form of a tree: a node of an input token's type prints as its text, any
  // other node as its type name; a node with children as "(name child child ...)".
  static String DumpTree(const AST* Node);

 private:
  struct TFrame;
  struct TDepthExceeded {};
  struct TMemoTable;
  class TMemoLease;
  static constexpr int kTrialMemo = 1 << 20;

  // The token buffer's lookahead and consume, without the virtual steps of LA and consume.
  int TypeAt(int i) { return inputState->input->LA(i); }
  void Next() { inputState->input->consume(); }
  bool Guessing() const { return inputState->guessing > 0; }

  void RunEntry(int Rule);
  bool RunRule(int Rule, AST*& Out);
  bool Exec(int Elem, TFrame& F);
  int Choose(int First, int Count);
  bool RunTrial(int Elem);
  bool Pred(int Id);
  void AddChild(TFrame& F, AST* Node);
  bool FailNoViableAlt();
  bool FailMismatch(int Expected);
  void SkipUntil(int Set);
  void AdvanceTo(Int64 Index);
  void ReportAt(int Line, int Column, const String& Message);
  // Remembered guesses: a rule (or kTrialMemo plus a trial element) tried at token position
  // At, with the position where it ended or -1 for failed.
  bool MemoFind(int What, Int64 At, Int64& End) const;
  void MemoStore(int What, Int64 At, Int64 End);

  std::shared_ptr<TPsm92Lexer> FLexer;  // also held by the token buffer
  bool FCompatibilityMode = false;
  int FDepth = 0;  // rule call depth
  // Outcomes of guesses while an entry rule runs (the calling thread's table, lent for the
  // run); nullptr otherwise.
  TMemoTable* FMemo = nullptr;
};

}  // namespace ledgora
