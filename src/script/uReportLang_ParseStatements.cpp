// The statement half of the parser: blocks and lines, every statement form, Sub, Function
// and Property definitions, and Imports; and the engine's ParseStatements.
#include <algorithm>

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uFileUtils_FileSystem.h"
#include "uReportLang_Parser.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

bool In(Word Token, std::initializer_list<Word> Set) { return std::find(Set.begin(), Set.end(), Token) != Set.end(); }

String Unquoted(const String& Token) { return Token.size() >= 2 ? Token.substr(1, Token.size() - 2) : String(); }

}  // namespace

// ---- blocks and lines ----

void TScriptParser::ParseBlock(TStatementList* List, std::initializer_list<Word> Closers) {
  Nest nest(this);
  for (;;) {
    if (Tok() == tkEOF) return;
    if (Tok() == tkEOL) {
      Next();
      continue;
    }
    if (In(Tok(), Closers)) return;
    ParseLine(List, {tkEOF});
  }
}

TStatementListPtr TScriptParser::ParseBlockList(std::initializer_list<Word> Closers, bool IncStatementLevel) {
  auto list = std::make_unique<TStatementList>(E);
  list->FSourcePos = Pos();
  ParseBlock(list.get(), Closers);
  list->FIncStatementLevel = IncStatementLevel;
  return list;
}

void TScriptParser::ParseLine(TStatementList* List, std::initializer_list<Word> Closers) {
  auto* root = dynamic_cast<TRootStatementList*>(List);
  for (;;) {
    if (TStatementPtr s = ParseStatement(root)) List->AddStatement(std::move(s));
    if (Tok() == tkEOF || Tok() == tkEOL) return;
    if (Tok() == tkColon) {
      Next();
      if (Tok() == tkEOF || Tok() == tkEOL) return;
      continue;
    }
    if (Tok() == tkApostrophe) {
      L()->EatUntilTheEndOfTheLine();
      return;
    }
    if (In(Tok(), Closers)) return;
    FailFmt(u"Unexpected token '%s'", {Text()});
  }
}

void TScriptParser::ExpectStatementEnd(bool Advance) {
  if (Advance) Next();
  SkipComment();
  if (Tok() == tkColon) {
    Next();
    return;
  }
  if (Tok() == tkEOF) Fail(u"Unexpected end of input");
  if (Tok() == tkEOL) return;
  FailFmt(u"Unexpected token '%s'", {Text()});
}

TExpressionType TScriptParser::ParseTypeName() {
  L()->CheckToken(tkAs);
  Next();
  const String& w = Text();
  TExpressionType t;
  if (SameName(w, u"boolean")) t = etBoolean;
  else if (SameName(w, u"number")) t = etNumber;
  else if (SameName(w, u"date")) t = etDate;
  else if (SameName(w, u"string")) t = etString;
  else if (SameName(w, u"object")) t = etCOMObject;
  else FailFmt(u"Unexpected token '%s'", {w});
  Next();
  return t;
}

// ---- statements ----

TStatementPtr TScriptParser::ParseStatement(TRootStatementList* Root) {
  switch (Tok()) {
    case tkSymbol: {
      if (SameName(Text(), u"select")) {
        const TLexerState state = L()->GetLexerState();
        Next();
        if (Tok() == tkCase) {
          TStatementPtr s = ParseSelect();
          s->FSourcePos = state.TokenPos;
          return s;
        }
        L()->SetLexerState(state);
      }
      return ParseAssign();
    }
    case tkIf: return ParseIf();
    case tkRem:
    case tkApostrophe: L()->EatUntilTheEndOfTheLine(); return nullptr;
    case tkPrint: return ParsePrint(false);
    case tkPrintReplace: return ParsePrint(true);
    case tkFor: return ParseFor();
    case tkExit: return ParseExit();
    case tkDim: Next(); return ParseDim(dsPrivate);
    case tkPublic:
    case tkPrivate: {
      const TDimScope scope = Tok() == tkPublic ? dsPublic : dsPrivate;
      Next();
      if (Tok() == tkSub || Tok() == tkFunction) return ParseDefinition(Root, scope);
      if (Tok() == tkProperty) return ParseProperty(Root, scope);
      return ParseDim(scope);
    }
    case tkSub:
    case tkFunction: return ParseDefinition(Root, dsPrivate);
    case tkProperty: return ParseProperty(Root, dsPublic);
    case tkRedim: return ParseRedim();
    case tkCall:
    case tkError:
    case tkThrow: {
      const Word kind = Tok();
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr e = ParseFullExpression();
      TStatementPtr s;
      if (kind == tkCall) {
        auto c = std::make_unique<TCallStatement>(E);
        c->FExpression = std::move(e);
        s = std::move(c);
      } else if (kind == tkError) {
        auto c = std::make_unique<TErrorStatement>(E);
        c->FExpression = std::move(e);
        s = std::move(c);
      } else {
        auto c = std::make_unique<TThrowStatement>(E);
        c->FExpression = std::move(e);
        s = std::move(c);
      }
      s->FSourcePos = pos;
      return s;
    }
    case tkDo: return ParseDo();
    case tkOption: return ParseOption();
    case tkTry: return ParseTry();
    case tkErase: return ParseErase();
    case tkReturn: return ParseReturn();
    case tkImports:
    case tkResImports: ParseImports(Root, Tok() == tkResImports); return nullptr;
    case tkConst: return ParseConst();
    default: FailFmt(u"Unexpected token '%s'", {Text()});
  }
}

TStatementPtr TScriptParser::ParseAssign() {
  auto s = std::make_unique<TAssignStatement>(E);
  s->FSourcePos = Pos();
  const String name = Text();
  const TSourcePos pos = Pos();
  Variant c;
  if ((E->FParseContext && E->FParseContext->FindUserConst(name, c)) || E->FindUserConst(name, c))
    FailFmt(u"Invalid assignment to constant %s", {name});
  TExpressionPtr node;
  if (TVariable* v = E->LookupVariable(name, true)) {
    node.reset(new TVariableExpression(E, v, pos, false));
  } else if (E->FParseContext && E->FParseContext->FindArgument(name, true) != -2) {
    node.reset(new TArgumentExpression(E, E->FParseContext->FindArgument(name, true), pos));
  } else if (TSubStatement* setter = E->FindUserFunction(name, true)) {
    NoteFunctionUsage(name);
    s->FSubSet = setter;
    s->FPropertyAssign = true;
    Next();
    L()->CheckToken(tkEqual);
  } else if (TVariable* v2 = E->LookupVariable(name, false)) {
    node.reset(new TVariableExpression(E, v2, pos, false));
  }
  if (node) {
    Next();
    s->FLValue = ParseQualifiers(std::move(node), String());
  } else if (!s->FPropertyAssign) {
    const Variant obj = E->FindObject(name);
    if (obj.VType() != varEmpty) {
      Next();
      const bool qualified = Tok() == tkDot || Tok() == tkLBracket;
      s->FLValue = ParseQualifiers(TExpressionPtr(new TObjectExpression(E, obj, pos)), String());
      if (!qualified) FailFmt(u"Predefined object %s cannot be assigned to", {name});
    } else if (TSubStatement* sub = E->FindUserFunction(name, false)) {
      NoteFunctionUsage(name);
      TBaseFunctionExpression* call;
      if (E->FContext && E->FContext->FSubRoutine == sub) call = new TRecursiveSubExpression(E, sub, pos);
      else call = new TStandardSubExpression(E, sub, pos);
      s->FLValue = ParseCall(call);
      if (Tok() == tkEqual) {
        const TExpressionType t = s->FLValue->ExpressionType();
        if (t != etDynamic && t != etCOMObject) FailFmt(u"Value cannot be assigned to in %s", {s->FLValue->ClassName()});
      }
    } else if (TFunction* f = E->FindFunction(name)) {
      s->FLValue = ParseCall(f->FuncClass()(E, f, pos));
      if (Tok() == tkEqual) {
        const TExpressionType t = s->FLValue->ExpressionType();
        if (t != etDynamic && t != etCOMObject) FailFmt(u"Value cannot be assigned to in %s", {s->FLValue->ClassName()});
      }
    } else {
      Next();
      if (Tok() != tkEqual) ReportLanguageErrorFmt(u"Undeclared variable \"%s\"", {name}, pos);
      TVariable* v = E->CreateVariable(name, etDynamic, dsDim);
      s->FLValue.reset(new TVariableExpression(E, v, pos, true));
    }
  }
  if (Tok() != tkEqual) {
    s->FMethodCall = true;
    if (!s->FLValue) FailFmt(u"Unexpected token '%s'", {Text()});
    return s;
  }
  Next();
  if (Tok() == tkNothing) {
    Next();
  } else {
    s->FExpression = ParseFullExpression();
  }
  return s;
}

TStatementPtr TScriptParser::ParseIf() {
  auto s = std::make_unique<TIfStatement>(E);
  s->FSourcePos = Pos();
  Next();
  TIfRecord first;
  first.FCondition = ParseFullExpression();
  L()->CheckToken(tkThen);
  Next();
  SkipComment();
  if (Tok() == tkEOL || Tok() == tkEOF) {
    s->FIfs.push_back(std::move(first));
    for (;;) {
      Next();
      s->FIfs.back().FThen = ParseBlockList({tkEnd, tkElseIf, tkElse}, false);
      if (Tok() == tkEOF) Fail(u"Unexpected end of code. Expected end if.");
      if (Tok() == tkElseIf) {
        TIfRecord r;
        Next();
        r.FCondition = ParseFullExpression();
        L()->CheckToken(tkThen);
        Next();
        SkipComment();
        L()->CheckToken(tkEOL);
        s->FIfs.push_back(std::move(r));
        continue;
      }
      if (Tok() == tkElse) {
        Next();
        SkipComment();
        L()->CheckToken(tkEOL);
        Next();
        s->FElse = ParseBlockList({tkEnd}, false);
        if (Tok() == tkEOF) Fail(u"Unexpected end of code. Expected end if.");
      }
      // at end
      Next();
      L()->CheckToken(tkIf);
      break;
    }
    Next();
    SkipComment();
    L()->CheckToken(tkEOL);
    return s;
  }
  // single-line form
  first.FThen = std::make_unique<TStatementList>(E);
  first.FThen->FSourcePos = Pos();
  ParseLine(first.FThen.get(), {tkElse});
  s->FIfs.push_back(std::move(first));
  if (Tok() == tkElse) {
    Next();
    s->FElse = std::make_unique<TStatementList>(E);
    s->FElse->FSourcePos = Pos();
    ParseLine(s->FElse.get(), {tkEOF});
  }
  return s;
}

// A fresh parse of the Select Case selector for one Is or To test.
TExpressionPtr TScriptParser::SelectorCopy(const String& SelectText) {
  return E->ParseExpression(String(), SelectText, String(), true);
}

TStatementPtr TScriptParser::ParseSelect() {
  auto s = std::make_unique<TSelectCaseStatement>(E);
  Next();
  // The select text: the selector's own source text, so that Is and To tests compare a
  // fresh parse of the whole selector (a + 1, f(x), a.b[2]) rather than its first token.
  const TLexerState start = L()->GetLexerState();
  s->FExpression = ParseFullExpression();
  String selectText;
  {
    // re-scan the tokens of the selector to rebuild its text
    const TLexerState after = L()->GetLexerState();
    const TSourcePos afterPos = L()->SourcePos();
    L()->SetLexerState(start);
    while (L()->GetLexerState().StreamPos < after.StreamPos && Tok() != tkEOF) {
      if (!selectText.empty()) selectText += u" ";
      selectText += Tok() == tkNumber || Tok() == tkString || Tok() == tkDate || Tok() == tkSymbol
                        ? Text()
                        : L()->TokenTypeToText(Tok());
      if (Tok() == tkString) {
        // the token text has its doubled quotes collapsed: double them again
        String q;
        const String& t = Text();
        q += t.front();
        for (size_t i = 1; i + 1 < t.size(); ++i) {
          q += t[i];
          if (t[i] == t.front()) q += t[i];
        }
        q += t.back();
        selectText.resize(selectText.size() - t.size());
        selectText += q;
      }
      L()->NextToken();
    }
    L()->SetLexerState(after);
    L()->SetSourcePos(afterPos);
  }
  SkipComment();
  L()->CheckToken(tkEOL);
  Next();
  for (;;) {
    if (Tok() == tkEOL) {
      Next();
      continue;
    }
    if (Tok() == tkRem || Tok() == tkApostrophe) {
      SkipComment();
      continue;
    }
    break;
  }
  while (Tok() == tkCase) {
    Next();
    if (Tok() == tkElse) {
      Next();
      s->FElse = ParseBlockList({tkEnd}, false);
      break;
    }
    TCaseRecord entry;
    if (Tok() == tkIs) {
      Next();
      TBinaryOperator op;
      switch (Tok()) {
        case tkEqual: op = boEqual; break;
        case tkNotEqual: op = boNotEqual; break;
        case tkLess: op = boLessThan; break;
        case tkGreater: op = boGreatThan; break;
        case tkLessEqual: op = boLessEqual; break;
        case tkGreaterEqual: op = boGreatEqual; break;
        case tkLike: op = boLike; break;
        default: FailFmt(u"Unexpected token '%s'", {Text()});
      }
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr left = SelectorCopy(selectText);
      TExpressionPtr right = ParseSimpleExpression();
      entry.FConditions.push_back(MakeOperator(new TBinaryExpression(E, op, std::move(left), std::move(right), pos)));
    } else {
      const TSourcePos pos = Pos();
      TExpressionPtr first = ParseFullExpression();
      if (Tok() == tkTo) {
        const TExpressionType lt = first->ExpressionType();
        if (lt != etNumber && lt != etDate)
          FailFmt(u"Bad type for argument. Expected %s received %s", {ExpressionTypeToDesc(etNumber), ExpressionTypeToDesc(lt)});
        Next();
        if (Tok() != tkNumber && Tok() != tkDate)
          FailFmt(u"Bad type for argument. Expected %s received %s",
                  {ExpressionTypeToDesc(etNumber) + u" or " + ExpressionTypeToDesc(etDate), ExpressionTypeToDesc(lt)});
        TExpressionPtr upper = ParseFullExpression();
        TExpressionPtr ge(MakeOperator(new TBinaryExpression(E, boGreatEqual, SelectorCopy(selectText), std::move(first), pos)));
        TExpressionPtr le(MakeOperator(new TBinaryExpression(E, boLessEqual, SelectorCopy(selectText), std::move(upper), pos)));
        entry.FConditions.push_back(MakeOperator(new TBinaryExpression(E, boAnd, std::move(ge), std::move(le), pos)));
      } else {
        entry.FConditions.push_back(std::move(first));
        while (Tok() == tkComma) {
          Next();
          if (Tok() == tkEOL || Tok() == tkEOF) FailFmt(u"Unexpected token '%s'", {Text()});
          entry.FConditions.push_back(ParseFullExpression());
        }
      }
    }
    entry.FCase = ParseBlockList({tkEnd, tkCase}, false);
    s->FCases.push_back(std::move(entry));
  }
  L()->CheckToken(tkEnd);
  Next();
  L()->CheckTokenIs(u"select");
  Next();
  return s;
}

TStatementPtr TScriptParser::ParsePrint(bool Replace) {
  TStatementPtr s = Replace ? TStatementPtr(new TPrintReplaceStatement(E)) : TStatementPtr(new TPrintStatement(E));
  s->FSourcePos = Pos();
  Next();
  SkipComment();
  if (Tok() != tkEOL && Tok() != tkEOF) static_cast<TPrintStatement*>(s.get())->FExpression = ParseFullExpression();
  return s;
}

TStatementPtr TScriptParser::ParseFor() {
  auto s = std::make_unique<TForStatement>(E);
  s->FSourcePos = Pos();
  Next();
  if (Tok() == tkEach) {
    Next();
    L()->CheckToken(tkSymbol);
    E->CreateVariable(Text(), etDynamic, dsDim);
    s->FCounterName = Text();
    Next();
    L()->CheckToken(tkIn);
    Next();
    s->FListObject = ParseFullExpression();
  } else {
    L()->CheckToken(tkSymbol);
    E->CreateVariable(Text(), etDynamic, dsDim);
    s->FCounterName = Text();
    Next();
    L()->CheckToken(tkEqual);
    Next();
    s->FStart = ParseFullExpression();
    L()->CheckToken(tkTo);
    Next();
    s->FEnd = ParseFullExpression();
    if (Tok() == tkStep) {
      Next();
      s->FStep = ParseFullExpression();
    }
  }
  ExpectStatementEnd(false);
  s->FStatements = ParseBlockList({tkNext}, false);
  L()->CheckToken(tkNext);
  Next();
  if (Tok() == tkSymbol) {
    TVariable* counter = E->LookupVariable(s->FCounterName, false);
    if (E->CreateVariable(Text(), etDynamic, dsDim) != counter)
      FailFmt(u"Next counter '%s' does not match starting for counter '%s'", {Text(), s->FCounterName});
    Next();
  }
  return s;
}

TStatementPtr TScriptParser::ParseExit() {
  auto s = std::make_unique<TExitStatement>(E);
  s->FSourcePos = Pos();
  Next();
  TSubStatement* sub = E->FParseContext;
  switch (Tok()) {
    case tkFor: s->FExitClass = ecFor; break;
    case tkDo: s->FExitClass = ecDo; break;
    case tkTry: s->FExitClass = ecTry; break;
    case tkSub:
      if (!sub || sub->FFunction || sub->FPropertyType != ptNone) Fail(u"Exit Sub not allowed outside of Sub routines");
      s->FExitClass = ecSub;
      break;
    case tkFunction:
      if (!sub || !sub->FFunction || sub->FPropertyType != ptNone) Fail(u"Exit Function not allowed outside of Functions");
      s->FExitClass = ecSub;
      break;
    case tkProperty:
      if (!sub || sub->FPropertyType == ptNone) Fail(u"Exit Property not allowed outside of Property routines");
      s->FExitClass = ecProperty;
      break;
    default: FailFmt(u"Unexpected token '%s'", {Text()});
  }
  Next();
  return s;
}

// "[" upper "]" or "[" lower "to" upper "]", the current token being "[".
void TScriptParser::ParseBounds(TDimStatement* D) {
  Next();
  D->FUBound = ParseFullExpression();
  if (Tok() == tkTo) {
    Next();
    D->FLBound = std::move(D->FUBound);
    D->FUBound = ParseFullExpression();
  }
  L()->CheckToken(tkRBracket);
  Next();
}

TStatementPtr TScriptParser::ParseDim(TDimScope Scope) {
  auto list = std::make_unique<TStatementList>(E);
  list->FSourcePos = Pos();
  for (;;) {
    L()->CheckToken(tkSymbol);
    auto d = std::make_unique<TDimStatement>(E);
    d->FSourcePos = Pos();
    d->FName = Text();
    d->FScope = Scope;
    Next();
    if (Tok() == tkLBracket) {
      ParseBounds(d.get());
      d->FArrayDefn = true;
    }
    if (Tok() == tkAs) d->FType = ParseTypeName();
    d->CreateVariable(E, true);
    list->AddStatement(std::move(d));
    if (Tok() != tkComma) break;
    Next();
  }
  return list;
}

TStatementPtr TScriptParser::ParseRedim() {
  auto list = std::make_unique<TStatementList>(E);
  list->FSourcePos = Pos();
  for (;;) {
    Next();
    L()->CheckToken(tkSymbol);
    auto d = std::make_unique<TRedimStatement>(E);
    if (SameName(Text(), u"preserve")) {
      d->FPreserve = true;
      Next();
      L()->CheckToken(tkSymbol);
    }
    d->FSourcePos = Pos();
    d->FName = Text();
    d->FArrayDefn = true;
    Next();
    L()->CheckToken(tkLBracket);
    ParseBounds(d.get());
    if (Tok() == tkAs) d->FType = ParseTypeName();
    d->CreateVariable(E, true);
    list->AddStatement(std::move(d));
    if (Tok() != tkComma) break;
  }
  return list;
}

void TScriptParser::ParseSubBody(TSubStatement* Sub, bool IncStatementLevel, Word CloseWord) {
  TSubContext context(E);
  context.FSubRoutine = Sub;
  TSubStatement* savedParse = E->FParseContext;
  E->FParseContext = Sub;
  struct Restore {
    TReportLanguage* E;
    TSubStatement* Saved;
    ~Restore() { E->FParseContext = Saved; }
  } restore{E, savedParse};
  if (IncStatementLevel) {
    // a Property's body becomes its list only once parsed, so its own Consts are not yet
    // found while the body is parsed
    TStatementListPtr body = ParseBlockList({tkEnd}, true);
    Sub->FStatements = std::move(body);
  } else {
    Sub->FStatements = std::make_unique<TStatementList>(E);
    Sub->FStatements->FSourcePos = Pos();
    ParseBlock(Sub->FStatements.get(), {tkEnd});
  }
  L()->CheckToken(tkEnd);
  Next();
  L()->CheckToken(CloseWord);
  Next();
}

// name ["(" [ByRef|ByVal] arg [As type] {"," ...} ")"]; ByRef and ByVal only when
// WithPassing (Properties take their arguments by value).
void TScriptParser::ParseHeading(TSubStatement* Sub, TDimScope Scope, bool WithPassing) {
  L()->CheckToken(tkSymbol);
  Sub->FName = Text();
  Sub->FScope = Scope;
  Next();
  if (Tok() != tkLParen) return;
  do {
    Next();
    TSubArgument a;
    if (WithPassing && (Tok() == tkByRef || Tok() == tkByVal)) {
      a.ByRef = Tok() == tkByRef;
      Next();
    }
    L()->CheckToken(tkSymbol);
    a.Name = Text();
    a.SourcePos = Pos();
    Next();
    if (Tok() == tkAs) a.ArgType = ParseTypeName();
    Sub->FArgs.push_back(a);
  } while (Tok() == tkComma);
  L()->CheckToken(tkRParen);
  Next();
}

TStatementPtr TScriptParser::ParseDefinition(TRootStatementList* Root, TDimScope Scope) {
  if (!Root || E->FParseContext) Fail(u"Sub routines and Functions must be top level statements");
  auto owned = std::make_unique<TSubStatement>(E);
  TSubStatement* sub = owned.get();
  sub->FSourcePos = Pos();
  sub->FFunction = Tok() == tkFunction;
  sub->FRootStatementList = Root;
  Root->AddSubRoutine(std::move(owned));
  try {
    Next();
    ParseHeading(sub, Scope, true);
    if (sub->FFunction && Tok() == tkAs) sub->FFunctionType = ParseTypeName();
    ExpectStatementEnd(false);
    ParseSubBody(sub, false, sub->FFunction ? tkFunction : tkSub);
  } catch (...) {
    Root->RemoveSubRoutine(sub);
    throw;
  }
  return nullptr;
}

TStatementPtr TScriptParser::ParseProperty(TRootStatementList* Root, TDimScope Scope) {
  if (!Root || E->FParseContext) Fail(u"Properties must be top level statements");
  auto owned = std::make_unique<TSubStatement>(E);
  TSubStatement* sub = owned.get();
  sub->FSourcePos = Pos();
  sub->FRootStatementList = Root;
  Root->AddSubRoutine(std::move(owned));
  try {
    Next();
    if (Tok() == tkGet) {
      sub->FPropertyType = ptGet;
      sub->FFunction = true;
    } else if (Tok() == tkSet || Tok() == tkLet) {
      sub->FPropertyType = ptSet;
    } else {
      FailFmt(u"Unexpected token '%s'", {Text()});
    }
    Next();
    ParseHeading(sub, Scope, false);
    if (sub->FPropertyType == ptGet) {
      sub->FFunctionType = ParseTypeName();
    } else if (sub->FArgs.empty()) {
      Fail(u"Set/Let property statements must have at least one parameter");
    }
    ExpectStatementEnd(false);
    ParseSubBody(sub, true, tkProperty);
  } catch (...) {
    Root->RemoveSubRoutine(sub);
    throw;
  }
  return nullptr;
}

TStatementPtr TScriptParser::ParseDo() {
  auto s = std::make_unique<TDoStatement>(E);
  s->FSourcePos = Pos();
  Next();
  if (Tok() == tkWhile || Tok() == tkUntil) {
    s->FStartCondition = true;
    s->FWhile = Tok() == tkWhile;
    Next();
    s->FCondition = ParseFullExpression();
  }
  ExpectStatementEnd(false);
  s->FStatements = ParseBlockList({tkLoop}, false);
  L()->CheckToken(tkLoop);
  Next();
  if (Tok() == tkWhile || Tok() == tkUntil) {
    if (s->FStartCondition) Fail(u"Do/Loop must only have one conditional expression");
    s->FWhile = Tok() == tkWhile;
    Next();
    s->FCondition = ParseFullExpression();
  }
  return s;
}

TStatementPtr TScriptParser::ParseOption() {
  const TSourcePos pos = Pos();
  Next();
  const String word = Text();
  TStatementPtr result;
  if (Tok() == tkPrint) {
    auto s = std::make_unique<TOptionPrintStatement>(E);
    Next();
    SkipComment();
    if (Tok() != tkEOL && Tok() != tkEOF) {
      s->FSepExpression = ParseFullExpression();
      if (Tok() == tkComma) {
        Next();
        s->FDelimExpression = ParseFullExpression();
      }
    }
    s->FSourcePos = pos;
    return s;
  }
  if (SameName(word, u"disabledebug")) {
    Next();
    return std::make_unique<TOptionDisableDebugStatement>(E);
  }
  // the value word after the Option word, as an index into Words
  const auto choose = [&](std::initializer_list<const char16_t*> Words, const char16_t* Statement) {
    Next();
    int i = 0;
    for (const char16_t* w : Words) {
      if (SameName(Text(), w)) return i;
      ++i;
    }
    FailFmt(String(u"Unexpected token %s after Option ") + Statement + u" statement", {Text()});
  };
  if (SameName(word, u"window")) {
    auto s = std::make_unique<TOptionWindowStatement>(E);
    s->FSavedWindowType = E->FWindowType;
    s->FWindowType = choose({u"normal", u"floating"}, u"Window") == 0 ? wtNormal : wtFloating;
    result = std::move(s);
  } else if (SameName(word, u"compare")) {
    auto s = std::make_unique<TOptionCompareStatement>(E);
    s->FCompare = static_cast<TCompareType>(choose({u"binary", u"text", u"database"}, u"Compare"));
    result = std::move(s);
  } else if (SameName(word, u"format")) {
    auto s = std::make_unique<TOptionFormatStatement>(E);
    s->FCurrency = choose({u"currency", u"none"}, u"Print") == 0;
    result = std::move(s);
  } else if (SameName(word, u"DisableAutoApply")) {
    auto s = std::make_unique<TOptionDisableAutoDelayStatement>(E);
    s->FDisableAutoDelay = choose({u"true", u"false"}, u"DisableAutoApply") == 0;
    result = std::move(s);
  } else {
    FailFmt(u"Unexpected token %s after Option statement", {word});
  }
  result->FSourcePos = pos;
  Next();
  return result;
}

TStatementPtr TScriptParser::ParseTry() {
  auto s = std::make_unique<TTryStatement>(E);
  s->FSourcePos = Pos();
  ExpectStatementEnd(true);
  s->FStatements = ParseBlockList({tkCatch, tkFinally, tkEnd}, false);
  if (Tok() == tkCatch) {
    Next();
    if (Tok() == tkSymbol) {
      s->FExceptionName = Text();
      TVariable* v = E->CreateVariable(Text(), etDynamic, dsPrivate);
      if (v->VarType() != etDynamic && v->VarType() != etObject && v->VarType() != etCOMObject)
        ReportLanguageErrorFmt(u"Variable '%s' cannot accept type %s during exception handling",
                               {s->FExceptionName, String(u"object")}, s->FSourcePos);
      Next();
    }
    ExpectStatementEnd(false);
    s->FCatch = ParseBlockList({tkFinally, tkEnd}, false);
  }
  if (Tok() == tkFinally) {
    ExpectStatementEnd(true);
    s->FFinally = ParseBlockList({tkEnd}, false);
  }
  L()->CheckToken(tkEnd);
  Next();
  L()->CheckToken(tkTry);
  Next();
  return s;
}

TStatementPtr TScriptParser::ParseErase() {
  auto s = std::make_unique<TEraseStatement>(E);
  s->FSourcePos = Pos();
  do {
    Next();
    L()->CheckToken(tkSymbol);
    TVariable* v = E->LookupVariable(Text(), false);
    if (!v) ReportLanguageErrorFmt(u"Undeclared variable \"%s\"", {Text()}, s->FSourcePos);
    if (!VarIsArray(v->Value())) ReportLanguageErrorFmt(u"Variable '%s' is not an array type", {Text()}, s->FSourcePos);
    s->FVariable.push_back(Text());
    Next();
  } while (Tok() == tkComma);
  return s;
}

TStatementPtr TScriptParser::ParseReturn() {
  auto s = std::make_unique<TReturnStatement>(E);
  s->FSourcePos = Pos();
  TSubStatement* sub = E->FParseContext;
  if (!sub) Fail(u"Return not allowed outside of Sub routines and Functions");
  Next();
  SkipComment();
  if (Tok() == tkEOL || Tok() == tkEOF || Tok() == tkColon) {
    if (sub->FFunction) ReportLanguageError(u"Expression expected after Return statement", s->FSourcePos);
    return s;
  }
  if (!sub->FFunction) FailFmt(u"Unexpected token '%s'", {Text()});
  s->FReturnType = sub->FFunctionType;
  s->FExpression = ParseFullExpression();
  if (s->FReturnType != etDynamic) {
    const TExpressionType t = s->FExpression->ExpressionType();
    if (t != etDynamic && t != s->FReturnType)
      ReportLanguageErrorFmt(u"Bad type for return. Expected %s received %s",
                             {ExpressionTypeToDesc(s->FReturnType), ExpressionTypeToDesc(t)}, s->FSourcePos);
  }
  return s;
}

TStatementPtr TScriptParser::ParseConst() {
  auto s = std::make_unique<TConstStatement>(E);
  s->FSourcePos = Pos();
  Next();
  L()->CheckToken(tkSymbol);
  s->FConstName = Text();
  Next();
  L()->CheckToken(tkEqual);
  Next();
  const TFormatSettings& fs = FormatSettings();
  const auto number = [&](const String& t) -> Variant {
    if (t.find(fs.DecimalSeparator) != String::npos || t.find(fs.ThousandSeparator) != String::npos)
      return Variant(ParseFloatSep(t, fs.ThousandSeparator, fs.DecimalSeparator));
    return Variant(ParseInteger(t, false));
  };
  switch (Tok()) {
    case tkString: s->FConstValue = Variant(Unquoted(Text())); break;
    case tkNumber: s->FConstValue = number(Text()); break;
    case tkMinus: {
      Next();
      if (Tok() != tkNumber) FailFmt(u"Unexpected token '%s'", {Text()});
      s->FConstValue = VarNeg(number(Text()));
      break;
    }
    case tkDate: {
      const String inner = Unquoted(Text());
      s->FConstValue = Trim(inner).empty() ? Variant::Null() : Variant::FromDate(ParseDateTimeDef(inner));
      break;
    }
    case tkNull: s->FConstValue = Variant::Null(); break;
    case tkEmpty: s->FConstValue = Variant(); break;
    case tkTrue: s->FConstValue = Variant(true); break;
    case tkFalse: s->FConstValue = Variant(false); break;
    default: FailFmt(u"Unexpected token '%s'", {Text()});
  }
  Next();
  return s;
}

// ---- Imports ----

namespace {

// A script text stream over the rest of Stream, its byte-order mark removed.
std::unique_ptr<TScriptStringStream> ReadScriptStream(TStream& Stream) {
  std::string bytes;
  const Int64 left = Stream.GetSize() - Stream.Seek(Int64(0), TSeekOrigin::soCurrent);
  if (left > 0) {
    bytes.resize(static_cast<size_t>(left));
    bytes.resize(static_cast<size_t>(Stream.Read(bytes.data(), static_cast<Integer>(left))));
  }
  Integer bom = 0;
  const TTextType type = GetBufferTextType(bytes, bom);
  return std::make_unique<TScriptStringStream>(std::string_view(bytes).substr(static_cast<size_t>(bom)), type);
}

}  // namespace

void TScriptParser::ParseImports(TRootStatementList* Root, bool Resource) {
  if (!Root || E->FParseContext) Fail(u"Imports statement must be top level statement");
  Next();
  L()->CheckToken(tkString);
  const String written = Text();
  const String name = Unquoted(written);
  if (Trim(name).empty()) FailFmt(u"Imported file %s not found", {written});
  std::unique_ptr<TStream> stream;
  String path;
  if (Resource) {
    if (!ResourceScriptLoader) Fail(u"Resource script loader is not hooked");
    stream = ResourceScriptLoader(name);
    if (!stream) FailFmt(u"Imported file %s not found", {written});
    path = name;
  } else {
    path = SearchFilePath(name, ImportSearchPath);
    if (path.empty()) FailFmt(u"Imported file %s not found", {written});
    // A file already on the chain of imports being parsed (itself included) would recurse
    // without end.
    for (TReportLexer* l : E->FImportChain)
      if (SameText(l->SourcePos().Location, path) || SameText(l->SourcePos().FileName, path))
        FailFmt(u"Imported file %s is importing itself", {path});
    if (SameText(L()->SourcePos().Location, path)) FailFmt(u"Imported file %s is importing itself", {path});
    if (TReportLanguage::IsEncryptedScriptFile(path)) {
      if (EncryptedScriptsPermitted && !EncryptedScriptsPermitted()) Fail(u"Encrypted scripts are not permitted");
      std::unique_ptr<TStream> deciphered = EncryptedScriptOpener ? EncryptedScriptOpener(path) : nullptr;
      if (!deciphered) FailFmt(u"Imported file %s not found", {path});
      stream = ReadScriptStream(*deciphered);
    } else {
      try {
        TMemoryStream file;
        file.LoadFromFile(path);
        stream = ReadScriptStream(file);
      } catch (const Exception& e) {
        Fail(e.Message());
      }
    }
  }
  E->ParseStatements(path, stream.get(), Root, String(), path);
  ExpectStatementEnd(true);
}

void TScriptParser::ParseStatementsInto(const String&, TStream*, TRootStatementList* Root, const String&, const String&) {
  ParseBlock(Root, {});
  if (Tok() != tkEOF) FailFmt(u"Unexpected token '%s'", {Text()});
}

// ---- entry points ----

std::unique_ptr<TRootStatementList> TReportLanguage::ParseStatements(const String& Location, TStream* Stream,
                                                                     TRootStatementList* StatementList,
                                                                     const String& aSelfName,
                                                                     const String& aScriptFileName) {
  if (!Stream || Stream->GetSize() - Stream->Seek(Int64(0), TSeekOrigin::soCurrent) <= 0) return nullptr;
  TRootStatementList* savedRoot = FRootList;
  TReportLexer* savedLexer = FLexer;
  const bool savedEncrypted = FEncryptedSource;
  const Integer savedNesting = FParseNesting;
  struct Restore {
    TReportLanguage* E;
    TRootStatementList* Root;
    TReportLexer* Lexer;
    bool Encrypted;
    Integer Nesting;
    ~Restore() {
      E->FRootList = Root;
      E->FLexer = Lexer;
      E->FEncryptedSource = Encrypted;
      E->FParseNesting = Nesting;
      if (!E->FImportChain.empty()) E->FImportChain.pop_back();
    }
  } restore{this, savedRoot, savedLexer, savedEncrypted, savedNesting};
  FEncryptedSource = IsEncryptedScriptFile(Location);
  std::unique_ptr<TRootStatementList> created;
  TRootStatementList* root = StatementList;
  TReportLexer lexer(Stream, Location, 1, aSelfName, aScriptFileName);
  FImportChain.push_back(&lexer);
  FLexer = &lexer;
  if (!root) {
    created = std::make_unique<TRootStatementList>(this);
    root = created.get();
    FRootList = root;
    if (FForceInteractiveSetting) root->FInteractive = FForcedInteractive;
  }
  lexer.NextToken();
  if (created) created->FSourcePos = lexer.TokenPos();
  FFunctionUsage.Clear();
  TScriptParser parser(this);
  parser.ParseStatementsInto(Location, Stream, root, aSelfName, aScriptFileName);
  return created;
}

std::unique_ptr<TRootStatementList> TReportLanguage::ParseStatements(const String& Location, const String& StateStr,
                                                                     const String& aSelfName,
                                                                     const String& aScriptFileName) {
  if (Trim(StateStr).empty()) return nullptr;
  TScriptStringStream stream(StringToUTF8(StateStr), ttUTF8);
  return ParseStatements(Location, &stream, nullptr, aSelfName, aScriptFileName);
}

}  // namespace ledgora
