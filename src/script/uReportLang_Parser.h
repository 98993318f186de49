// The recursive-descent parser of expressions and statements (internal to the engine).
// It works on the engine's parse fields (scanner, parse context, root list, context) and
// resolves every name while parsing.
#pragma once

#include "uReportLang_Internal.h"

namespace ledgora {

class TScriptParser {
 public:
  explicit TScriptParser(TReportLanguage* Engine) : E(Engine) {}

  // ---- expressions ----
  TExpressionPtr ParseFullExpression();
  TExpressionPtr ParseSimpleExpression();
  TExpressionPtr ParseFactor();
  TExpressionPtr ParseQualifiers(TExpressionPtr Node, const String& ObjectName);

  // ---- statements ----
  void ParseBlock(TStatementList* List, std::initializer_list<Word> Closers);
  TStatementListPtr ParseBlockList(std::initializer_list<Word> Closers, bool IncStatementLevel);
  void ParseLine(TStatementList* List, std::initializer_list<Word> Closers);
  TStatementPtr ParseStatement(TRootStatementList* Root);
  void ExpectStatementEnd(bool Advance);
  TExpressionType ParseTypeName();
  void ParseStatementsInto(const String& Location, TStream* Stream, TRootStatementList* Root, const String& aSelfName,
                           const String& aScriptFileName);

 private:
  TReportLexer* L() const { return E->FLexer; }
  Word Tok() const { return E->FLexer->TokenType(); }
  const String& Text() const { return E->FLexer->Token(); }
  const TSourcePos& Pos() const { return E->FLexer->TokenPos(); }
  void Next() { E->FLexer->NextToken(); }
  void SkipComment() {
    if (Tok() == tkRem || Tok() == tkApostrophe) E->FLexer->EatUntilTheEndOfTheLine();
  }
  [[noreturn]] void Unexpected() const;
  [[noreturn]] void Fail(const String& Msg) const { ReportLanguageError(Msg, Pos()); }
  [[noreturn]] void FailFmt(const String& Fmt, std::initializer_list<TVarRec> Args) const {
    ReportLanguageErrorFmt(Fmt, Args, Pos());
  }
  // Entered by every nesting parse rule; refuses nesting that could exhaust the stack.
  struct Nest {
    TScriptParser* P;
    explicit Nest(TScriptParser* Parser);
    ~Nest() { --P->E->FParseNesting; }
  };
  TExpressionPtr Checked(TExpressionPtr Node);
  void NoteFunctionUsage(const String& Name);

  TExpressionPtr ParseLevel(int Level);
  TExpressionPtr ParseNumber();
  TExpressionPtr ParseIdentifier();
  TExpressionPtr ParseCall(TBaseFunctionExpression* Node);
  void ParseArguments(const std::function<void(TExpressionPtr)>& Add);
  TExpressionPtr ParseAddressOf();
  TExpressionPtr MakeOperator(TOperator* Node);

  TStatementPtr ParseAssign();
  TStatementPtr ParseIf();
  TStatementPtr ParseSelect();
  TStatementPtr ParsePrint(bool Replace);
  TStatementPtr ParseFor();
  TStatementPtr ParseExit();
  TStatementPtr ParseDim(TDimScope Scope);
  TStatementPtr ParseRedim();
  void ParseBounds(TDimStatement* D);
  TStatementPtr ParseDefinition(TRootStatementList* Root, TDimScope Scope);
  TStatementPtr ParseProperty(TRootStatementList* Root, TDimScope Scope);
  void ParseHeading(TSubStatement* Sub, TDimScope Scope, bool WithPassing);
  TStatementPtr ParseDo();
  TStatementPtr ParseOption();
  TStatementPtr ParseTry();
  TStatementPtr ParseErase();
  TStatementPtr ParseReturn();
  TStatementPtr ParseConst();
  void ParseImports(TRootStatementList* Root, bool Resource);
  void ParseSubBody(TSubStatement* Sub, bool IncStatementLevel, Word CloseWord);
  TExpressionPtr SelectorCopy(const String& SelectText);

  TReportLanguage* E;
};

}  // namespace ledgora
