// Shared by the two halves of the query-tree builder: syntax-tree helpers and the walk.
#pragma once

#include <memory>
#include <vector>

#include "uQueryTree.h"
#include "uQueryTreeBuilder.h"
#include "uTessarineASTNode.h"

namespace ledgora::sql {

inline TTessarineASTNode* Child(const TTessarineASTNode* N) { return static_cast<TTessarineASTNode*>(N->getFirstChild()); }
inline TTessarineASTNode* Sibling(const TTessarineASTNode* N) { return static_cast<TTessarineASTNode*>(N->getNextSibling()); }
// The node is exactly of the class (the node classes do not derive from one another); a class
// handle comparison, since the walk asks this of every node many times.
template <class C>
bool Is(const TTessarineASTNode* N) {
  return N && N->ClassType() == C::StaticClass();
}
// A node of the base class: a token, or a generic node that holds tokens.
inline bool IsBase(const TTessarineASTNode* N) { return Is<TTessarineASTNode>(N); }
// The text of a token (a node of the base class without children); empty otherwise.
String TokenText(const TTessarineASTNode* N);
// The text of an identifier node (its token).
String IdentifierText(const TTessarineASTNode* N);
// The last identifier below N (a qualified name's object name).
String LastIdentifier(const TTessarineASTNode* N);
// Walks the subtree below N (and N itself first when IncludeSelf) in pre-order, without
// recursion, until Visit answers true; the node it stopped at, else none.
template <class F>
TTessarineASTNode* FindInSubtree(const TTessarineASTNode* N, bool IncludeSelf, F&& Visit) {
  std::vector<TTessarineASTNode*> work;
  if (IncludeSelf)
    work.push_back(const_cast<TTessarineASTNode*>(N));
  else
    for (TTessarineASTNode* c = Child(N); c; c = Sibling(c)) work.insert(work.begin(), c);
  std::vector<TTessarineASTNode*> children;
  while (!work.empty()) {
    TTessarineASTNode* n = work.back();
    work.pop_back();
    if (Visit(n)) return n;
    children.clear();
    for (TTessarineASTNode* c = Child(n); c; c = Sibling(c)) children.push_back(c);
    work.insert(work.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

// The first node of the class below N, in pre-order; none when there is none.
template <class C>
TTessarineASTNode* FindFirst(const TTessarineASTNode* N) {
  return FindInSubtree(N, false, [](const TTessarineASTNode* n) { return Is<C>(n); });
}

// Raises the fixed message of the first construct of the tree that the builder does not take.
void RefuseUnsupported(TTessarineASTNode* Root);

class TSelectStatement;
class TSqlTreeNode;

class TBuildWalk {
 public:
  explicit TBuildWalk(TQueryTreeBuilder& Builder) : FBuilder(Builder) {}

  std::unique_ptr<TSelectStatement> BuildQueryExp(TTessarineASTNode* Query);
  void BuildOrderBy(TTessarineASTNode* OrderBy, TSelectStatement* Statement);
  TExpression* BuildCondition(TTessarineASTNode* Condition);
  TExpression* BuildValue(TTessarineASTNode* Node);
  TExpression* BuildColumnRef(TTessarineASTNode* ColumnRef);

 private:
  std::unique_ptr<TSelectStatement> NewStatement();
  void BuildQueryTerm(TTessarineASTNode* Term, TSelectStatement* Statement);
  void BuildQuerySpec(TTessarineASTNode* Spec, TSelectStatement* Statement);
  void BuildQueryHint(TTessarineASTNode* Hint, TSelectStatement* Statement);
  void BuildSelectList(TTessarineASTNode* List, TSelectStatement* Statement);
  void BuildDerivedColumn(TTessarineASTNode* Derived, TSelectStatement* Statement);
  TSqlTreeNode* BuildTableRef(TTessarineASTNode* Ref, TSelectStatement* Statement);
  void BuildTableExp(TTessarineASTNode* TableExp, TSelectStatement* Statement);
  TExpression* BuildFactor(TTessarineASTNode* Factor);
  TExpression* BuildPredicate(TTessarineASTNode* Predicate);
  TExpression* BuildLiteral(TTessarineASTNode* Node);
  TExpression* BuildParameter(TTessarineASTNode* Node);
  TExpression* BuildAggregate(TTessarineASTNode* Node);
  TExpression* BuildFunction(TTessarineASTNode* Node);
  TExpression* BuildCast(TTessarineASTNode* Node);
  TExpression* BuildCase(TTessarineASTNode* Node);
  TExpression* BuildSubQuery(TTessarineASTNode* Node);
  // The named function that a built-in form (UPPER, SUBSTRING, TRIM, EXTRACT, ...) stands for;
  // none for a node that is no such form.
  TExpression* BuildFunctionForm(TTessarineASTNode* Node);

  TQueryTreeBuilder& FBuilder;
};

}  // namespace ledgora::sql
