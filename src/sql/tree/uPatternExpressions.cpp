// LIKE and SIMILAR TO predicates: pattern loading, compiling and matching.
#include "uPatternExpressions.h"

#include <cstring>

#include "Strings.h"
#include "uQueryExceptions.h"
#include "uSqlRegEx.h"

namespace ledgora::sql {

namespace {

// The text of a literal operand's value buffer; empty without a value.
String LiteralText(const TExpression* E) {
  const Byte* v = E ? E->GetPValueData() : nullptr;
  if (!v) return String();
  if (E->GetDataType() == ftWideString) return String(reinterpret_cast<const char16_t*>(v));
  return AnsiToString(AnsiStringView(reinterpret_cast<const char*>(v)));
}

bool IsLiteralLeaf(const TExpression* E) {
  return E && E->GetNodeType() == ntLeaf && E->GetExpType() == etValue && E->GetVariableSpec().empty();
}

}  // namespace

TPatternMatchingExpression::TPatternMatchingExpression(TExpType ExpType)
    : TExpression(ntLogicalOperation, ExpType, ftBoolean) {}

bool TPatternMatchingExpression::PatternIsDynamic() const { return !IsLiteralLeaf(GetRight()) && GetRight(); }

void TPatternMatchingExpression::LoadStaticPattern() { FPattern = LiteralText(GetRight()); }

TLikeExpression::TLikeExpression() : TPatternMatchingExpression(etLike) {}

void TLikeExpression::Assign(TExpression* Expression) {
  if (GetLeft() && GetRight()) {
    FEscapeExpression = Expression;
    if (Expression) Expression->SetParent(this);
    ClearCaches();
    return;
  }
  TExpression::Assign(Expression);
}

String TLikeExpression::GetEscapeChar() const {
  const Byte* v = FEscapeExpression ? FEscapeExpression->GetPValueData() : nullptr;
  if (!v) return String();
  return String(1, AnsiCharToWide(v[0]));
}

void TLikeExpression::CompileStatic() {
  LoadStaticPattern();
  FCompiled.Compile(FPattern, GetEscapeChar());
  FIsCompiled = true;
}

const TLikePattern& TLikeExpression::StaticPattern() {
  if (!FIsCompiled) CompileStatic();
  return FCompiled;
}

bool TLikeExpression::Compare(const String& Value, const String& Pattern) {
  if (PatternIsDynamic() && !Pattern.empty()) {
    FPattern = Pattern;
    FCompiled.Compile(FPattern, GetEscapeChar());
    FIsCompiled = true;
  } else if (!FIsCompiled) {
    CompileStatic();
  }
  return FCompiled.Match(Value);
}

TSimilarToExpression::TSimilarToExpression() : TPatternMatchingExpression(etSimilarTo) {}

TSimilarToExpression::~TSimilarToExpression() = default;

bool TSimilarToExpression::Compare(const String& Value, const String& Pattern) {
  try {
    if (PatternIsDynamic() && !Pattern.empty()) {
      FPattern = Pattern;
      FRegExpr = std::make_unique<TSqlRegEx>(FPattern);
    } else if (!FRegExpr) {
      LoadStaticPattern();
      FRegExpr = std::make_unique<TSqlRegEx>(FPattern);
    }
    return FRegExpr->Search(Value);
  } catch (const Exception& e) {
    FRegExpr.reset();
    throw ZervaneSqlException(u"Invalid Regular Expression: " + e.Message());
  }
}

}  // namespace ledgora::sql
