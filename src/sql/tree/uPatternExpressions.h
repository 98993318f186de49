// The pattern predicates LIKE and SIMILAR TO: a value operand (left), a pattern operand
// (right) and, for LIKE, an escape operand. A pattern given as a literal is compiled once, on
// first use, and kept; a pattern computed per row is compiled again for each row that
// supplies one.
#pragma once

#include <memory>

#include "uLikePattern.h"
#include "uQueryTree.h"

namespace ledgora::sql {

class TSqlRegEx;

class TPatternMatchingExpression : public TExpression {
 public:
  TPatternMatchingExpression(TExpType ExpType);
  // True when the value matches the pattern; Pattern is the row's pattern when the pattern
  // operand is not a literal.
  virtual bool Compare(const String& Value, const String& Pattern) = 0;
  // The pattern operand is not a literal value.
  bool PatternIsDynamic() const;

 protected:
  // The literal pattern operand's text.
  void LoadStaticPattern();
  String FPattern;
};

class TLikeExpression : public TPatternMatchingExpression {
 public:
  TLikeExpression();
  // The value, then the pattern, then the escape operand.
  void Assign(TExpression* Expression) override;
  TExpression* NewOfSameKind() const override { return new TLikeExpression(); }
  void CopyOtherOperandsTo(TExpression* Copy) const override {
    if (FEscapeExpression) Copy->Assign(FEscapeExpression->CloneTree());
  }
  TExpression* GetEscapeExpression() const { return FEscapeExpression; }
  // The first character of the escape operand's value; empty without one.
  String GetEscapeChar() const;
  bool Compare(const String& Value, const String& Pattern) override;
  // By what the pattern is equivalent to: an equality, a range (1/3), nothing (0), any value
  // (0.1); 1/3 for a pattern that differs from row to row.
  double EstimateSelectivity() const override;
  double GetSelectivityForTable(const TTable* Relation) const override;
  void AddOtherOperands(std::vector<TExpression*>& Out) const override {
    if (FEscapeExpression) Out.push_back(FEscapeExpression);
  }
  // The compiled literal pattern (compiled on first request).
  const TLikePattern& StaticPattern();

 private:
  void CompileStatic();
  TExpression* FEscapeExpression = nullptr;
  TLikePattern FCompiled;
  bool FIsCompiled = false;
};

class TSimilarToExpression : public TPatternMatchingExpression {
 public:
  TSimilarToExpression();
  TExpression* NewOfSameKind() const override { return new TSimilarToExpression(); }
  ~TSimilarToExpression() override;
  // Any failure to compile or search raises "Invalid Regular Expression: %s".
  bool Compare(const String& Value, const String& Pattern) override;
  double EstimateSelectivity() const override;
  double GetSelectivityForTable(const TTable* Relation) const override;

 private:
  std::unique_ptr<TSqlRegEx> FRegExpr;
};

}  // namespace ledgora::sql
