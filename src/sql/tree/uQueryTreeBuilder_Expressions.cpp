// The query-tree builder's value expressions, literals, parameters, functions, CASE, CAST,
// sub-queries and search conditions. Statements, FROM and clauses are in uQueryTreeBuilder.cpp.
//
// Chains are built left to right without recursion per link: a sum or product is left-deep
// ((a op b) op c), OR and AND chains nest to the right, p1 OR (p2 OR p3).
#include <algorithm>
#include <cstring>

#include "DateTime.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uCaseConvertExpressions.h"
#include "Exception.h"
#include "uColumn.h"
#include "uFunctionExpression.h"
#include "uPatternExpressions.h"
#include "uPredicateExpressions.h"
#include "uQueryExceptions.h"
#include "uQueryTreeBuilder_Walk.h"
#include "uSelectStatement.h"
#include "uSqlNodeClasses.h"
#include "uSubQueryExpression.h"

namespace ledgora::sql {

String TokenText(const TTessarineASTNode* N) {
  if (!N || Child(N) || !IsBase(N)) return String();
  return N->getText();
}

String IdentifierText(const TTessarineASTNode* N) {
  if (!N) return String();
  if (!Child(N)) return N->getText();
  return IdentifierText(Child(N));
}

String LastIdentifier(const TTessarineASTNode* N) {
  String name;
  FindInSubtree(N, true, [&name](const TTessarineASTNode* n) {
    if (Is<TIdentifier>(n) || Is<TReservedWord>(n)) name = IdentifierText(n);
    return false;
  });
  return name;
}

namespace {

TExpression* Binary(TNodeType Type, TExpType Kind, TExpression* Left, TExpression* Right) {
  auto* e = new TExpression(Type, Kind);
  e->Assign(Left);
  if (Right) e->Assign(Right);
  return e;
}

// The text of the last token below N.
String LastToken(const TTessarineASTNode* N) {
  String text;
  FindInSubtree(N, true, [&text](const TTessarineASTNode* n) {
    if (!Child(n)) text = n->getText();
    return false;
  });
  return text;
}

TExpression* Negated(TExpression* E) { return Binary(ntLogicalOperation, etNot, E, nullptr); }

// The node a wrapper stands for: its first child that is not a bare token.
TTessarineASTNode* Content(const TTessarineASTNode* N) {
  for (TTessarineASTNode* c = Child(N); c; c = Sibling(c))
    if (!IsBase(c)) return c;
  return nullptr;
}

// The word is a token among N's children, or the token of a generic child node (a set
// quantifier, an ordering or trim specification).
bool HasWord(const TTessarineASTNode* N, const char16_t* Word) {
  for (TTessarineASTNode* c = Child(N); c; c = Sibling(c)) {
    if (SameText(TokenText(c), Word)) return true;
    if (IsBase(c) && Child(c) && SameText(TokenText(Child(c)), Word)) return true;
  }
  return false;
}

// The value operands of a function form in source order: its children that are not tokens.
std::vector<TTessarineASTNode*> Operands(const TTessarineASTNode* N) {
  std::vector<TTessarineASTNode*> out;
  for (TTessarineASTNode* c = Child(N); c; c = Sibling(c))
    if (!IsBase(c)) out.push_back(c);
  return out;
}

// Day number (0001-01-01 is day 1) of a "yyyy-mm-dd" text; the conversion error otherwise.
Integer DayNumberOf(const String& Text) {
  Integer y = 0, m = 0, d = 0;
  size_t a = Text.find(u'-'), b = a == String::npos ? a : Text.find(u'-', a + 1);
  if (b == String::npos || !TryStrToInt(Text.substr(0, a), y) || !TryStrToInt(Text.substr(a + 1, b - a - 1), m) ||
      !TryStrToInt(Text.substr(b + 1), d) || y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
    throw EConvertError(u"'" + Text + u"' is not a valid date");
  TDateTime date = EncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d));
  return static_cast<Integer>(date) + 693594;
}

// Milliseconds since midnight of a "hh:nn[:ss[.zzz]]" text.
Integer MillisecondsOf(const String& Text) {
  Integer h = 0, n = 0, sec = 0, ms = 0;
  std::vector<String> parts;
  size_t start = 0;
  for (size_t i = 0; i <= Text.size(); ++i)
    if (i == Text.size() || Text[i] == u':' || Text[i] == u'.') {
      parts.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  Integer* fields[] = {&h, &n, &sec, &ms};
  if (parts.size() < 2 || parts.size() > 4) throw EConvertError(u"'" + Text + u"' is not a valid time");
  for (size_t i = 0; i < parts.size(); ++i)
    if (!TryStrToInt(parts[i], *fields[i])) throw EConvertError(u"'" + Text + u"' is not a valid time");
  if (h > 23 || n > 59 || sec > 59 || ms > 999 || h < 0 || n < 0 || sec < 0 || ms < 0)
    throw EConvertError(u"'" + Text + u"' is not a valid time");
  return ((h * 60 + n) * 60 + sec) * 1000 + ms;
}

TExpression* DateTimeLiteral(const TTessarineASTNode* Literal) {
  const TTessarineASTNode* kind = Content(Literal) ? Content(Literal) : Literal;
  String text;
  for (TTessarineASTNode* c = Child(kind); c; c = Sibling(c))
    if (!c->getText().empty() && (c->getText()[0] == u'\'' || c->getText()[0] == u'{')) text = c->getText();
  String bare;
  for (char16_t ch : text)
    if (ch != u'\'' && ch != u'{' && ch != u'}') bare.push_back(ch);
  bare = Trim(bare);
  // ODBC escapes carry their kind letter first: {d '...'}
  if (!bare.empty() && (bare[0] == u'd' || bare[0] == u'D') && bare.size() > 1 && bare[1] == u' ') bare = Trim(bare.substr(1));
  Byte value[8] = {};
  TExpression* e;
  if (Is<TDateLit>(kind) || Is<TODBCDateLit>(kind)) {
    e = new TExpression(ntLeaf, etValue, ftDate);
    Integer day = DayNumberOf(bare);
    std::memcpy(value, &day, sizeof day);
  } else if (Is<TTimeLit>(kind)) {
    e = new TExpression(ntLeaf, etValue, ftTime);
    Integer ms = MillisecondsOf(bare);
    std::memcpy(value, &ms, sizeof ms);
  } else if (Is<TTimeStampLit>(kind)) {
    e = new TExpression(ntLeaf, etValue, ftDateTime);
    size_t space = bare.find(u' ');
    double stamp = static_cast<double>(DayNumberOf(bare.substr(0, space))) * 86400000.0 +
                   (space == String::npos ? 0 : MillisecondsOf(Trim(bare.substr(space + 1))));
    std::memcpy(value, &stamp, sizeof stamp);
  } else {
    throw Exception(u"Invalid Date Time ast node");
  }
  e->SetValueData(value, sizeof value);
  return e;
}

TExpression* StringLiteral(const String& Text) {
  String value = Text;
  if (!value.empty() && (value[0] == u'\'' || value[0] == u'"')) {
    const char16_t quote = value[0];
    String out;
    for (size_t i = 1; i < value.size(); ++i) {
      if (value[i] == quote) {
        if (i + 1 < value.size() && value[i + 1] == quote) {
          out.push_back(quote);
          ++i;
          continue;
        }
        break;
      }
      out.push_back(value[i]);
    }
    value = out;
  }
  AnsiString ansi = StringToAnsi(value);
  if (AnsiToString(ansi) == value) {
    auto* e = new TExpression(ntLeaf, etValue, ftString);
    std::vector<char> bytes(ansi.begin(), ansi.end());
    bytes.push_back(0);
    e->SetValueData(bytes.data(), static_cast<Integer>(bytes.size()));
    return e;
  }
  auto* e = new TExpression(ntLeaf, etValue, ftWideString);
  e->SetValueData(value.c_str(), static_cast<Integer>((value.size() + 1) * 2));
  return e;
}

TExpression* NumberLiteral(const String& Text) {
  Int64 i64;
  if (TryStrToInt64(Text, i64)) {
    if (i64 >= INT32_MIN && i64 <= INT32_MAX) {
      auto* e = new TExpression(ntLeaf, etValue, ftInteger);
      Integer v = static_cast<Integer>(i64);
      e->SetValueData(&v, sizeof v);
      return e;
    }
    auto* e = new TExpression(ntLeaf, etValue, ftLargeint);
    e->SetValueData(&i64, sizeof i64);
    return e;
  }
  double d = StrToFloat(Text);  // raises the conversion error for a text it refuses
  auto* e = new TExpression(ntLeaf, etValue, ftFloat);
  e->SetValueData(&d, sizeof d);
  return e;
}

TExpType ComparisonKind(const String& Op) {
  if (Op == u"=") return etEqual;
  if (Op == u">=") return etBiggerEqual;
  if (Op == u">") return etBigger;
  if (Op == u"<") return etSmaller;
  if (Op == u"<=") return etSmallerEqual;
  if (Op == u"<>") return etNotEqual;
  throw Exception(u"Comparitor %s is invalid.", {Op});
}

}  // namespace

TExpression* TBuildWalk::BuildCondition(TTessarineASTNode* Condition) {
  std::vector<TExpression*> terms;
  for (TTessarineASTNode* t = Child(Condition); t; t = Sibling(t)) {
    if (!Is<TBooleanTerm>(t)) continue;
    std::vector<TExpression*> factors;
    for (TTessarineASTNode* f = Child(t); f; f = Sibling(f))
      if (Is<TBooleanFactor>(f)) factors.push_back(BuildFactor(f));
    if (factors.empty()) continue;
    TExpression* term = factors.back();
    for (size_t i = factors.size() - 1; i-- > 0;) term = Binary(ntLogicalOperation, etAnd, factors[i], term);
    terms.push_back(term);
  }
  if (terms.empty()) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
  TExpression* result = terms.back();
  for (size_t i = terms.size() - 1; i-- > 0;) result = Binary(ntLogicalOperation, etOr, terms[i], result);
  return result;
}

TExpression* TBuildWalk::BuildFactor(TTessarineASTNode* Factor) {
  const bool negated = HasWord(Factor, u"not");
  TTessarineASTNode* n = Content(Factor);
  // boolean test and primary wrap either a predicate or a parenthesised condition
  while (n && (Is<TBooleanTest>(n) || Is<TBooleanPrimary>(n))) n = Content(n);
  if (!n) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
  TExpression* e = Is<TSqlCondition>(n) ? BuildCondition(n) : BuildPredicate(n);
  return negated ? Negated(e) : e;
}

TExpression* TBuildWalk::BuildPredicate(TTessarineASTNode* P) {
  std::vector<TTessarineASTNode*> values;  // the value expressions in source order
  TTessarineASTNode* hint = nullptr;       // a selectivity hint written after the predicate
  for (TTessarineASTNode* c = Child(P); c; c = Sibling(c)) {
    if (Is<TSelectivityHint>(c))
      hint = c;
    else if (!TokenText(c).size() && !IsBase(c))
      values.push_back(c);
  }
  // The hinted fraction overrides the estimate of the predicate node itself.
  auto hinted = [hint](TExpression* E) {
    if (TTessarineASTNode* number = hint ? FindFirst<TUnsignedNumLit>(hint) : nullptr)
      E->SetSelectivityOverride(StrToFloat(Child(number) ? Child(number)->getText() : number->getText()));
    return E;
  };
  auto value = [&](size_t i) {
    if (i >= values.size()) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
    return BuildValue(values[i]);
  };
  const bool negated = HasWord(P, u"not");
  TExpression* e = nullptr;
  if (Is<TComparisonPredicate>(P)) {
    String op;
    for (TTessarineASTNode* c = Child(P); c; c = Sibling(c))
      if (IsBase(c) && Child(c))
        for (TTessarineASTNode* k = Child(c); k; k = Sibling(k)) op += k->getText();
    auto* cmp = new TExpression(ntLogicalOperation, ComparisonKind(op));
    cmp->Assign(value(0));
    cmp->Assign(value(1));
    return hinted(cmp);
  }
  if (Is<TBetweenPredicate>(P)) {
    auto* between = new TBetweenExpression();
    between->SetOperand(value(0));
    between->Assign(value(1));
    between->Assign(value(2));
    e = between;
  } else if (Is<TLikePredicate>(P) || Is<TSimilarToPredicate>(P)) {
    TExpression* pattern = Is<TLikePredicate>(P) ? static_cast<TExpression*>(new TLikeExpression())
                                                  : static_cast<TExpression*>(new TSimilarToExpression());
    for (size_t i = 0; i < values.size(); ++i) pattern->Assign(value(i));
    e = pattern;
  } else if (Is<TNullPredicate>(P)) {
    e = Binary(ntLogicalOperation, etIsNull, value(0), nullptr);
  } else if (Is<TInPredicate>(P)) {
    auto* list = new TInValueListExpression();
    TExpression* tested = value(0);
    if (TTessarineASTNode* in = FindFirst<TSqlValueExpressionList>(P))
      for (TTessarineASTNode* v = Child(in); v; v = Sibling(v))
        if (Is<TSqlValueExpression>(v)) list->AddValue(BuildValue(v));
    e = Binary(ntLogicalOperation, etIn, tested, list);
  } else if (Is<TBooleanPredicate>(P)) {
    return hinted(new TExpression(ntLogicalOperation, HasWord(P, u"true") ? etTrue : etFalse));
  } else {
    throw Exception(u"Not (yet) Implemented for " + P->ClassName());
  }
  hinted(e);
  return negated ? Negated(e) : e;
}

TExpression* TBuildWalk::BuildColumnRef(TTessarineASTNode* ColumnRef) {
  std::vector<String> parts;
  for (TTessarineASTNode* c = Child(ColumnRef); c; c = Sibling(c))
    if (Is<TIdentifier>(c) || Is<TReservedWord>(c)) parts.push_back(IdentifierText(c));
  auto* e = new TExpression(ntLeaf, etColumn);
  auto column = std::make_unique<TColumn>();
  const size_t n = parts.size();
  if (n >= 1) column->SetColumnName(parts[n - 1]);
  if (n >= 2) column->SetTableName(parts[n - 2]);
  if (n >= 3) column->Schema = parts[n - 3];
  if (n >= 4) column->Catalog = parts[n - 4];
  e->SetColumn(std::move(column));
  ColumnRef->Expression = e;
  return e;
}

TExpression* TBuildWalk::BuildValue(TTessarineASTNode* Node) {
  TTessarineASTNode* n = Node;
  for (;;) {
    if (!n) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
    if (Is<TSqlValueExpression>(n) || Is<TTerm>(n)) {
      // a chain of + - || (or * /) with its first term
      TExpression* acc = nullptr;
      for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) {
        if (Is<TTermIteration>(c) || Is<TFactorIteration>(c)) {
          String op;
          TTessarineASTNode* operand = nullptr;
          // The operator is a token, or a generic node holding the operator's tokens.
          for (TTessarineASTNode* k = Child(c); k; k = Sibling(k)) {
            if (!IsBase(k))
              operand = k;
            else if (!Child(k))
              op += k->getText();
            else
              for (TTessarineASTNode* t = Child(k); t; t = Sibling(t)) op += t->getText();
          }
          TExpType kind;
          if (Is<TTermIteration>(c)) {
            if (op == u"||") kind = etConcat;
            else if (op == u"+") kind = etAdd;
            else if (op == u"-") kind = etSubtract;
            else SqlAssertionFailed(u"Invalid Operation for Term " + op, "uQueryTreeBuilder", __LINE__);
          } else {
            if (op == u"*") kind = etMultiply;
            else if (op == u"/") kind = etDivide;
            else SqlAssertionFailed(u"Invalid Operation for Factor " + op, "uQueryTreeBuilder", __LINE__);
          }
          acc = Binary(ntOperation, kind, acc, BuildValue(operand));
        } else if (!IsBase(c) && !acc) {
          acc = BuildValue(c);
        }
      }
      if (!acc) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
      return acc;
    }
    if (Is<TFactor>(n)) {
      bool minus = false;
      TTessarineASTNode* primary = nullptr;
      for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) {
        if (Is<TGenPrimary>(c))
          primary = c;
        else if (c->getText() == u"-" || (Child(c) && Child(c)->getText() == u"-"))
          minus = !minus;  // two minus signs cancel
        else if (!primary && !IsBase(c))
          primary = c;
      }
      TExpression* v = BuildValue(primary);
      return minus ? Binary(ntOperation, etNegate, v, nullptr) : v;
    }
    if (Is<TColumnRef>(n)) return BuildColumnRef(n);
    if (Is<TUnsignedNumLit>(n)) return NumberLiteral(Child(n) ? Child(n)->getText() : n->getText());
    if (Is<TCharStringLit>(n)) return StringLiteral(Child(n) ? Child(n)->getText() : n->getText());
    if (Is<TGeneralValueSpec>(n)) return BuildParameter(n);
    if (Is<TSetFctSpec>(n)) return BuildAggregate(n);
    if (Is<TRoutineInvocation>(n)) return BuildFunction(n);
    if (Is<TCastSpec>(n)) return BuildCast(n);
    if (Is<TCaseSpec>(n) || Is<TNullIfCaseAbbreviation>(n) || Is<TCoalesceCaseAbbreviation>(n)) return BuildCase(n);
    if (Is<TSubQuery>(n)) return BuildSubQuery(n);
    if (Is<TDateTimeLit>(n)) return DateTimeLiteral(n);
    if (TExpression* call = BuildFunctionForm(n)) return call;
    if (Is<TGenPrimary>(n) || Is<TValueExpPrimary>(n) || Is<TUnsignedValueSpec>(n) || Is<TUnsignedLit>(n) ||
        Is<TGeneralLit>(n) || Is<TRowValueConstructor>(n) || Is<TRowValueConstructorElem>(n) || Is<TCaseExpression>(n) ||
        Is<TCastOperand>(n) || Is<TCaseResult>(n) || Is<TSqlArgument>(n) || Is<TCharValueExpression>(n) ||
        Is<TStringValueExpression>(n) || Is<TNumValueExpression>(n) || Is<TScalarSubQuery>(n) ||
        Is<TStringValueFct>(n) || Is<TCharValueFct>(n) || Is<TNumValueFct>(n) || Is<TLengthExp>(n) ||
        Is<TDateTimeValueFct>(n) || Is<TExtractSource>(n) || Is<TTrimOperandsWithSpec>(n) ||
        Is<TTrimOperandsNoSpec>(n) || Is<TTrimOperandsNoSpecFrom>(n) || Is<TDateTimeValueExp>(n)) {
      TTessarineASTNode* inner = Content(n);
      if (!inner) {
        // a bare keyword: NULL
        for (TTessarineASTNode* c = Child(n); c; c = Sibling(c))
          if (SameText(c->getText(), u"null")) return new TExpression(ntLeaf, etValue);
        if (SameText(n->getText(), u"null")) return new TExpression(ntLeaf, etValue);
      }
      n = inner;
      continue;
    }
    if (IsBase(n) && SameText(n->getText(), u"null")) return new TExpression(ntLeaf, etValue);
    throw Exception(u"Unimplemented Expression Type for Class Type " + n->ClassName());
  }
}

TExpression* TBuildWalk::BuildFunctionForm(TTessarineASTNode* N) {
  String name;
  if (Is<TFold>(N)) {
    for (TTessarineASTNode* c = Child(N); c && name.empty(); c = Sibling(c))
      if (IsBase(c)) name = Child(c) ? Child(c)->getText() : c->getText();
  } else if (Is<TCharSubStringFct>(N)) {
    name = u"substring";
  } else if (Is<TReplaceFct>(N)) {
    name = u"replace";
  } else if (Is<TLeftFct>(N)) {
    name = u"Left";
  } else if (Is<TRightFct>(N)) {
    name = u"Right";
  } else if (Is<TPositionExp>(N)) {
    name = u"position";
  } else if (Is<TCharLengthExp>(N) || Is<TOctetLengthExp>(N) || Is<TBitLengthExp>(N)) {
    name = u"length";
  } else if (Is<TOccursExp>(N)) {
    name = u"occurs";
  } else if (Is<TRoundExp>(N)) {
    name = u"round";
  } else if (Is<TAbsExp>(N)) {
    name = u"abs";
  } else if (Is<TAscExp>(N)) {
    name = u"asc";
  } else if (Is<TCurrentDateValueFct>(N)) {
    name = u"current_date";
  } else if (Is<TCurrentTimeValueFct>(N)) {
    name = u"current_time";
  } else if (Is<TCurrentTimeStampValueFct>(N)) {
    name = u"current_timestamp";
  } else if (Is<TExtractExp>(N)) {
    // the date-time field word names the function
    if (TTessarineASTNode* field = FindFirst<TExtractField>(N)) name = LastToken(field);
    auto* f = new TFunctionExpression(name);
    if (TTessarineASTNode* source = FindFirst<TExtractSource>(N)) f->AddArgument(BuildValue(source));
    return f;
  } else if (Is<TTrimFct>(N)) {
    auto* f = new TFunctionExpression(u"Trim");
    TTessarineASTNode* operands = Content(N);
    for (TTessarineASTNode* c = operands ? Child(operands) : nullptr; c; c = Sibling(c)) {
      if (IsBase(c) && Child(c)) {
        f->AddArgument(StringLiteral(Child(c)->getText()));  // LEADING, TRAILING or BOTH
      } else if (!IsBase(c)) {
        f->AddArgument(BuildValue(c));
      }
    }
    return f;
  } else {
    return nullptr;
  }
  auto* f = new TFunctionExpression(name);
  for (TTessarineASTNode* operand : Operands(N))
    if (!IsBase(operand)) f->AddArgument(BuildValue(operand));
  return f;
}

TExpression* TBuildWalk::BuildParameter(TTessarineASTNode* Node) {
  String text;
  if (TTessarineASTNode* v = FindFirst<TVariableSpec>(Node))
    text = Child(v) ? Child(v)->getText() : v->getText();
  else if (Child(Node))
    text = Child(Node)->getText();
  // USER and the like are functions of their name.
  if (text != u"?" && (text.empty() || text[0] != u':')) return new TFunctionExpression(text);
  auto* e = new TExpression(ntLeaf, etValue);
  e->SetVariableSpec(text == u"?" ? u"Anon_" + IntToStr(++FBuilder.FAnonParamsCount) : text.substr(1));
  return e;
}

TExpression* TBuildWalk::BuildAggregate(TTessarineASTNode* Node) {
  TTessarineASTNode* name = Child(Node);
  const String word = name ? name->getText() : String();
  TExpType kind;
  if (SameText(word, u"count")) kind = etCount;
  else if (SameText(word, u"avg")) kind = etAvg;
  else if (SameText(word, u"max")) kind = etMax;
  else if (SameText(word, u"min")) kind = etMin;
  else if (SameText(word, u"sum")) kind = etSum;
  else SqlAssertionFailed(u"Invalid Set Function Type " + word, "uQueryTreeBuilder", __LINE__);
  auto* e = new TExpression(HasWord(Node, u"distinct") ? ntAggregateDistinct : ntAggregateFunc, kind);
  if (HasWord(Node, u"*")) {
    e->Assign(new TExpression(ntLeaf, etAsterisk));
  } else if (TTessarineASTNode* v = FindFirst<TSqlValueExpression>(Node)) {
    e->Assign(BuildValue(v));
  }
  return e;
}

TExpression* TBuildWalk::BuildFunction(TTessarineASTNode* Node) {
  String name = u"Not Known yet";
  if (TTessarineASTNode* q = FindFirst<TQualifiedName>(Node)) name = LastIdentifier(q);
  auto* f = new TFunctionExpression(name);
  if (TTessarineASTNode* args = FindFirst<TSqlArguments>(Node))
    for (TTessarineASTNode* a = Child(args); a; a = Sibling(a))
      if (Is<TSqlArgument>(a)) f->AddArgument(BuildValue(a));
  return f;
}

TExpression* TBuildWalk::BuildCast(TTessarineASTNode* Node) {
  auto* convert = new TConvertExpression();
  if (TTessarineASTNode* operand = FindFirst<TCastOperand>(Node)) convert->Assign(BuildValue(operand));
  TTessarineASTNode* target = FindFirst<TCastTarget>(Node);
  TTessarineASTNode* type = target ? FindFirst<TSqlDataType>(target) : nullptr;
  if (!type) {
    if (target) convert->Domain = LastIdentifier(target);
    return convert;
  }
  TTessarineASTNode* word = Child(type);
  const String name = word ? LowerCase(word->getText()) : String();
  Integer length = 1;
  if (word && Child(word) && Child(Child(word))) TryStrToInt(Child(Child(word))->getText(), length);
  TFieldType ft;
  if (name == u"char" || name == u"character" || name == u"varchar") ft = ftString;
  else if (name == u"nchar" || name == u"nvarchar") ft = ftWideString;
  else if (name == u"integer" || name == u"int") ft = ftInteger;
  else if (name == u"smallint") ft = ftSmallint;
  else if (name == u"largeint" || name == u"bigint") ft = ftLargeint;
  else if (name == u"word") ft = ftWord;
  else if (name == u"numeric" || name == u"decimal" || name == u"float" || name == u"real" || name == u"double") ft = ftFloat;
  else if (name == u"datetime" || name == u"timestamp") ft = ftDateTime;
  else if (name == u"date") ft = ftDate;
  else if (name == u"time") ft = ftTime;
  else throw Exception(u"Unhandled data type");
  convert->SetDataType(ft);
  if (ft == ftString || ft == ftWideString) {
    length = std::clamp(length, 1, 32767);
    if (ft == ftString) {
      std::string blanks(static_cast<size_t>(length), ' ');
      convert->SetValueData(blanks.c_str(), length + 1);
    } else {
      String blanks(static_cast<size_t>(length), u' ');
      convert->SetValueData(blanks.c_str(), (length + 1) * 2);
    }
    convert->FixedWidth = name == u"char" || name == u"character" || name == u"nchar";
  }
  return convert;
}

TExpression* TBuildWalk::BuildCase(TTessarineASTNode* Node) {
  if (Is<TCaseSpec>(Node)) Node = Content(Node);
  if (Is<TCoalesceCaseAbbreviation>(Node)) {
    auto* c = new TCoalesceCaseExp();
    for (TTessarineASTNode* v = Child(Node); v; v = Sibling(v))
      if (Is<TSqlValueExpression>(v)) c->Assign(BuildValue(v));
    return c;
  }
  if (Is<TNullIfCaseAbbreviation>(Node)) {
    std::vector<TExpression*> args;
    for (TTessarineASTNode* v = Child(Node); v; v = Sibling(v))
      if (Is<TSqlValueExpression>(v)) args.push_back(BuildValue(v));
    if (args.size() != 2) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
    auto* c = new TSearchedCaseExp();
    auto* when = Binary(ntSystemFunc, etCaseWhen, Binary(ntLogicalOperation, etEqual, args[0], args[1]), nullptr);
    auto* null = new TExpression(ntLeaf, etValue, args[0]->GetDataType());
    when->Assign(null);
    c->Assign(when);
    c->Assign(Binary(ntSystemFunc, etCaseElse, args[0]->CloneTree(), nullptr));
    return c;
  }
  const bool simple = Is<TSimpleCase>(Node);
  TCaseExp* c = simple ? static_cast<TCaseExp*>(new TSimpleCaseExp()) : static_cast<TCaseExp*>(new TSearchedCaseExp());
  for (TTessarineASTNode* k = Child(Node); k; k = Sibling(k)) {
    if (simple && Is<TSqlValueExpression>(k)) {
      c->Assign(BuildValue(k));
    } else if (Is<TSearchedWhenClause>(k) || Is<TSimpleWhenClause>(k)) {
      TTessarineASTNode* result = FindFirst<TCaseResult>(k);
      if (simple) {
        TTessarineASTNode* v = nullptr;
        for (TTessarineASTNode* x = Child(k); x && !v; x = Sibling(x))
          if (Is<TSqlValueExpression>(x)) v = x;
        c->Assign(BuildValue(v));
        c->Assign(BuildValue(result));
      } else {
        TTessarineASTNode* condition = FindFirst<TSqlCondition>(k);
        if (!condition || !result) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
        c->Assign(Binary(ntSystemFunc, etCaseWhen, BuildCondition(condition), BuildValue(result)));
      }
    } else if (Is<TCaseElseClause>(k)) {
      TTessarineASTNode* result = FindFirst<TCaseResult>(k);
      c->Assign(Binary(ntSystemFunc, etCaseElse, BuildValue(result), nullptr));
    }
  }
  return c;
}

TExpression* TBuildWalk::BuildSubQuery(TTessarineASTNode* Node) {
  TSqlStatementBase* outer = CurrentStatement();
  auto* e = new TSubQueryExpression();
  TTessarineASTNode* query = FindFirst<TQueryExp>(Node);
  if (!query) throw ZervaneSqlException(u"This query cannot be executed by the Ledgora Sql Engine");
  std::unique_ptr<TSelectStatement> statement = BuildQueryExp(query);
  e->SetSubSelect(std::move(statement));
  if (outer) PushCurrentStatement(outer);
  return e;
}

}  // namespace ledgora::sql
