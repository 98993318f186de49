// The expression half of the parser: the operator ladder, factors and literals, name
// resolution, calls, argument lists and qualifiers; and the engine's ParseExpression and
// IsArrayExpression.
#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uReportLang_Parser.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

TScriptParser::Nest::Nest(TScriptParser* Parser) : P(Parser) {
  ++P->E->FParseNesting;
  if (P->E->FParseNesting > MaxParseNesting || StackNearlyFull()) {
    --P->E->FParseNesting;
    P->Fail(SNestedTooDeeply);
  }
}

void TScriptParser::Unexpected() const {
  if (Tok() == tkEOF) Fail(u"Unexpected end of input");
  FailFmt(u"Unexpected token '%s'", {Text()});
}

TExpressionPtr TScriptParser::Checked(TExpressionPtr Node) {
  if (Node->Depth() > MaxParseNesting) ReportLanguageError(SNestedTooDeeply, Node->SourcePos());
  return Node;
}

TExpressionPtr TScriptParser::MakeOperator(TOperator* Node) {
  TExpressionPtr p(Node);
  Node->CheckArguments();
  return Checked(std::move(p));
}

void TScriptParser::NoteFunctionUsage(const String& Name) {
  if (E->FFunctionUsage.IndexOf(Name) < 0) E->FFunctionUsage.Add(Name);
}

// ---- the operator ladder ----

TExpressionPtr TScriptParser::ParseFullExpression() {
  Nest nest(this);
  return ParseLevel(1);
}

TExpressionPtr TScriptParser::ParseSimpleExpression() {
  Nest nest(this);
  return ParseLevel(8);
}

namespace {

bool BinaryAt(int Level, Word Token, TBinaryOperator& Op) {
  switch (Level) {
    case 1: Op = boImp; return Token == tkImp;
    case 2: Op = boEqv; return Token == tkEqv;
    case 3: Op = boXor; return Token == tkXor;
    case 4: Op = boOr; return Token == tkOr;
    case 5: Op = boAnd; return Token == tkAnd;
    case 8: Op = boConcat; return Token == tkConcat;
    case 9:
      if (Token == tkPlus) return Op = boAdd, true;
      if (Token == tkMinus) return Op = boSubtract, true;
      return false;
    case 10: Op = boMod; return Token == tkMod;
    case 11: Op = boIntDivide; return Token == tkBackslash;
    case 12:
      if (Token == tkStar) return Op = boMultiply, true;
      if (Token == tkSlash) return Op = boDivide, true;
      return false;
    case 14: Op = boExp; return Token == tkCaret;
    default: return false;
  }
}

bool ComparisonOf(Word Token, TBinaryOperator& Op) {
  switch (Token) {
    case tkEqual: Op = boEqual; return true;
    case tkNotEqual: Op = boNotEqual; return true;
    case tkLess: Op = boLessThan; return true;
    case tkGreater: Op = boGreatThan; return true;
    case tkLessEqual: Op = boLessEqual; return true;
    case tkGreaterEqual: Op = boGreatEqual; return true;
    case tkLike: Op = boLike; return true;
    default: return false;
  }
}

}  // namespace

TExpressionPtr TScriptParser::ParseLevel(int Level) {
  if (Level == 6) {
    if (Tok() == tkNot) {
      Nest nest(this);
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr arg = ParseLevel(6);
      return MakeOperator(new TUnaryExpression(E, uoNot, std::move(arg), pos));
    }
    return ParseLevel(7);
  }
  if (Level == 7) {
    TExpressionPtr left = ParseLevel(8);
    TBinaryOperator op;
    if (ComparisonOf(Tok(), op)) {
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr right = ParseLevel(8);
      return MakeOperator(new TBinaryExpression(E, op, std::move(left), std::move(right), pos));
    }
    return left;
  }
  if (Level == 13) {
    if (Tok() == tkMinus) {
      Nest nest(this);
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr arg = ParseLevel(13);
      return MakeOperator(new TUnaryExpression(E, uoNegate, std::move(arg), pos));
    }
    return ParseLevel(14);
  }
  if (Level > 14) return ParseFactor();
  TExpressionPtr left = ParseLevel(Level + 1);
  TBinaryOperator op;
  while (BinaryAt(Level, Tok(), op)) {
    const TSourcePos pos = Pos();
    Next();
    TExpressionPtr right = ParseLevel(Level + 1);
    left = MakeOperator(new TBinaryExpression(E, op, std::move(left), std::move(right), pos));
  }
  return left;
}

// ---- factors ----

TExpressionPtr TScriptParser::ParseNumber() {
  const String& t = Text();
  const TSourcePos pos = Pos();
  Variant v;
  if (t.size() == 7 && t[0] == u'#') {
    v = Variant(t);
  } else if (t.size() > 1 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h')) {
    v = Variant(ParseHex(StringView(t).substr(2)));
  } else {
    const TFormatSettings& fs = FormatSettings();
    if (t.find(fs.DecimalSeparator) != String::npos || t.find(fs.ThousandSeparator) != String::npos) {
      v = Variant(ParseFloatSep(t, fs.ThousandSeparator, fs.DecimalSeparator));
    } else {
      Integer i;
      Int64 i64;
      if (TryStrToInt(t, i)) v = Variant(i);
      else if (TryStrToInt64(t, i64)) v = Variant(static_cast<long long>(i64));
      else throw EConvertError(Format(u"'%s' is not a valid integer value", {t}));
    }
  }
  Next();
  return TExpressionPtr(new TConstantExpression(E, v, pos));
}

TExpressionPtr TScriptParser::ParseFactor() {
  const TSourcePos pos = Pos();
  switch (Tok()) {
    case tkEOF: Fail(u"Unexpected end of input");
    case tkString: {
      Variant v(String(StringView(Text()).substr(1, Text().size() - 2)));
      Next();
      return TExpressionPtr(new TConstantExpression(E, v, pos));
    }
    case tkNumber: return ParseNumber();
    case tkLParen: {
      Next();
      TExpressionPtr e = ParseFullExpression();
      L()->CheckToken(tkRParen);
      Next();
      e->SetBracketed(true);
      return e;
    }
    case tkSymbol: return ParseIdentifier();
    case tkDate: {
      const String inner = Text().substr(1, Text().size() - 2);
      Variant v = Trim(inner).empty() ? Variant::Null() : Variant::FromDate(ParseDateTimeDef(inner));
      Next();
      return TExpressionPtr(new TConstantExpression(E, v, pos));
    }
    case tkNull:
    case tkEmpty:
    case tkTrue:
    case tkFalse: {
      Variant v = Tok() == tkNull ? Variant::Null() : Tok() == tkEmpty ? Variant() : Variant(Tok() == tkTrue);
      Next();
      return TExpressionPtr(new TConstantExpression(E, v, pos));
    }
    default: FailFmt(u"Unexpected token '%s'", {Text()});
  }
}

// ---- names ----

TExpressionPtr TScriptParser::ParseIdentifier() {
  const String name = Text();
  const TSourcePos pos = Pos();
  if (TSubStatement* sub = E->FParseContext) {
    if (TVariable* v = E->LookupVariable(name, true)) {
      Next();
      return ParseQualifiers(TExpressionPtr(new TVariableExpression(E, v, pos, false)), String());
    }
    Variant c;
    if (sub->FindUserConst(name, c)) {
      Next();
      return TExpressionPtr(new TConstantExpression(E, c, pos));
    }
    const Integer arg = sub->FindArgument(name, false);
    if (arg >= 0) {
      Next();
      return ParseQualifiers(TExpressionPtr(new TArgumentExpression(E, arg, pos)), String());
    }
  }
  if (TExpression* r = E->ResolveIdentifier(name, pos)) {
    TExpressionPtr node(r);
    Next();
    return ParseQualifiers(std::move(node), String());
  }
  if (TVariable* v = E->LookupVariable(name, false)) {
    Next();
    return ParseQualifiers(TExpressionPtr(new TVariableExpression(E, v, pos, false)), String());
  }
  const Variant obj = E->FindObject(name);
  if (obj.VType() != varEmpty) {
    if (E->FOnObjectFound) E->FOnObjectFound(E, obj, name);
    Next();
    return ParseQualifiers(TExpressionPtr(new TObjectExpression(E, obj, pos)), name);
  }
  Variant c;
  if (E->FindUserConst(name, c)) {
    Next();
    return TExpressionPtr(new TConstantExpression(E, c, pos));
  }
  c = E->FindConstant(name);
  if (c.VType() != varNull) {
    Next();
    return TExpressionPtr(new TConstantExpression(E, c, pos));
  }
  if (TSubStatement* sub = E->FindUserFunction(name, false)) {
    NoteFunctionUsage(name);
    TBaseFunctionExpression* node;
    if (E->FContext && E->FContext->FSubRoutine == sub) node = new TRecursiveSubExpression(E, sub, pos);
    else node = new TStandardSubExpression(E, sub, pos);
    return ParseCall(node);
  }
  if (SameName(name, u"AddressOf")) return ParseAddressOf();
  if (TFunction* f = E->FindFunction(name)) return ParseCall(f->FuncClass()(E, f, pos));
  FailFmt(u"Unexpected token '%s'", {name});
}

TExpressionPtr TScriptParser::ParseCall(TBaseFunctionExpression* Node) {
  TExpressionPtr owner(Node);
  Next();
  if (Tok() == tkLParen) {
    ParseArguments([&](TExpressionPtr a) {
      Node->SetArgCount(Node->ArgCount() + 1);
      Node->SetArgument(Node->ArgCount() - 1, std::move(a));
    });
  }
  Node->CheckArguments();
  return ParseQualifiers(Checked(std::move(owner)), String());
}

void TScriptParser::ParseArguments(const std::function<void(TExpressionPtr)>& Add) {
  Next();
  bool any = false;
  while (Tok() != tkRParen) {
    if (Tok() == tkComma) {
      if (!any) Fail(u"Missing expression in function call");
      Next();
      if (Tok() == tkRParen || Tok() == tkComma) Fail(u"Missing expression in function call");
      continue;
    }
    if (Tok() == tkEOF) Fail(u"Unexpected end of input");
    Add(ParseFullExpression());
    any = true;
  }
  Next();
}

TExpressionPtr TScriptParser::ParseAddressOf() {
  Next();
  L()->CheckToken(tkLParen);
  Next();
  if (Tok() == tkEOF) Fail(u"Unexpected end of input");
  String name;
  const String written = Text();
  if (Tok() == tkString) name = Trim(StringView(Text()).substr(1, Text().size() - 2));
  else if (Tok() == tkSymbol) name = Text();
  else FailFmt(u"Unexpected token '%s'", {Text()});
  TSubStatement* sub = E->FindUserFunction(name, false);
  if (!sub) FailFmt(u"Invalid function name \"%s\"", {written});
  NoteFunctionUsage(written);
  const TSourcePos pos = Pos();
  Next();
  L()->CheckToken(tkRParen);
  Next();
  std::weak_ptr<IInterface> ref = std::static_pointer_cast<IInterface>(E->FRootList->SubHandle(sub));
  return TExpressionPtr(new TSubReferenceExpression(E, std::move(ref), pos));
}

TExpressionPtr TScriptParser::ParseQualifiers(TExpressionPtr Node, const String& ObjectName) {
  TExpression* base = Node.get();
  const bool baseIsObject = dynamic_cast<TObjectExpression*>(base) != nullptr;
  while (Tok() == tkDot || Tok() == tkLBracket) {
    if (Tok() == tkLBracket) {
      const TSourcePos pos = Pos();
      Next();
      TExpressionPtr index = ParseSimpleExpression();
      L()->CheckToken(tkRBracket);
      Next();
      Node = MakeOperator(new TArrayExpression(E, std::move(Node), std::move(index), pos));
      continue;
    }
    Next();
    if (!TReportLanguage::ValidVariableName(Text())) FailFmt(u"Unexpected token '%s'", {Text()});
    const String name = Text();
    const TSourcePos pos = Pos();
    Next();
    if (Tok() != tkLParen) {
      auto* prop = new TPropertyExpression(E, std::move(Node), name, pos);
      Node = MakeOperator(prop);
      if (baseIsObject && !ObjectName.empty() && E->FOnObjectPropertyFound) {
        const Variant obj = static_cast<TObjectExpression*>(base)->GetVariant();
        E->FOnObjectPropertyFound(E, obj, prop, ObjectName, name);
      }
      continue;
    }
    const TExpressionType bt = base->ExpressionType();
    if (bt != etDynamic && bt != etObject && bt != etCOMObject) Fail(u"Invalid method call");
    auto* m = new TMethodExpression(E, std::move(Node), name, pos);
    Node.reset(m);
    ParseArguments([&](TExpressionPtr a) {
      m->SetArgCount(m->GetArgCount() + 1);
      m->SetArgument(m->GetArgCount() - 1, std::move(a));
    });
    Node = Checked(std::move(Node));
  }
  return Node;
}

// ---- entry points ----

namespace {

// Sets the engine's scanner for one parse and puts back the one to use afterwards.
struct TLexerScope {
  TReportLanguage* E;
  TReportLexer* After;
  Integer Nesting;
  ~TLexerScope() {
    E->FLexer = After;
    E->FParseNesting = Nesting;
  }
};

}  // namespace

TExpressionPtr TReportLanguage::ParseExpression(const String& Location, const String& ExprStr, const String& aSelfName,
                                                bool aSaveLexerState) {
  TScriptStringStream stream(StringToUTF8(ExprStr), ttUTF8);
  TReportLexer lexer(&stream, Location, 0, aSelfName, String());
  TLexerScope scope{this, aSaveLexerState ? FLexer : nullptr, FParseNesting};
  FLexer = &lexer;
  lexer.NextToken();
  TScriptParser parser(this);
  TExpressionPtr e = parser.ParseFullExpression();
  if (lexer.TokenType() != tkEOF) ReportLanguageErrorFmt(u"Unexpected token '%s'", {lexer.Token()}, lexer.TokenPos());
  return e;
}

bool TReportLanguage::IsArrayExpression(const String& ExprStr) {
  bool result = false;
  try {
    TExpressionPtr e = ParseExpression(String(), ExprStr, String(), false);
    result = e->ExpressionType() == etArray;
  } catch (const Exception&) {
    result = false;
  }
  FLexer = nullptr;
  return result;
}

}  // namespace ledgora
