// The base of every SQL syntax-tree node: parent links, walker flags, the query-tree
// expression built for the node, searches over children, tree editing, the comments (hidden
// tokens) around it and the visitor hook.
//
// Comments move as the tree is linked: a bare node (a token without a class of its own) hands
// its comments to the structured node it is linked under as first child, and a comment after a
// bare node moves in front of the node linked after it (SetFirstChild, SetNextSibling). A
// trailing chain handed to the parent stays referenced by the child (AfterMoved) but is owned
// and freed by the parent.
//
// Parent links are set whenever a node is linked under another (AddChild, SetFirstChild,
// SetNextSibling, ReplaceNode, InsertAfter, InsertAsFirstChild). Nodes below a linked node
// keep the parents they got when they were linked themselves, so linking re-parents only the
// linked node and its later siblings: building a tree stays linear in its size.
#pragma once

#include <vector>

#include "AST.h"

namespace ledgora::sql {

class TExpression;
class TPSM92Visitor;

class TTessarineASTNode : public TCommonASTWithHiddenTokens {
  LEDGORA_ANTLR_CLASS(TTessarineASTNode)
 public:
  TTessarineASTNode() = default;
  ~TTessarineASTNode() override;

  // ---- searches (direct children unless said otherwise) ----
  TTessarineASTNode* GetNode(Integer NodeType) const;
  // Level by level along the chain of first children.
  TTessarineASTNode* FindNode(Integer NodeType) const;
  template <class C>
  C* GetNodeOfClass() const {
    for (AST* c = getFirstChild(); c; c = c->getNextSibling())
      if (auto* r = dynamic_cast<C*>(c)) return r;
    return nullptr;
  }
  template <class C>
  Integer GetNodeCountOfClass() const {
    Integer n = 0;
    for (AST* c = getFirstChild(); c; c = c->getNextSibling()) n += dynamic_cast<C*>(c) != nullptr;
    return n;
  }
  template <class C>
  C* GetNthNodeOfClass(Integer Index) const {
    for (AST* c = getFirstChild(); c; c = c->getNextSibling())
      if (auto* r = dynamic_cast<C*>(c); r && Index-- == 0) return r;
    return nullptr;
  }
  TTessarineASTNode* GetNthNode(Integer NodeType, Integer Index) const;
  Integer GetNodeCount(Integer NodeType) const;
  // Every node of the kind below this one: the direct children first, then each child's
  // findings in turn, each node once.
  std::vector<TTessarineASTNode*> SearchForNodes(Integer NodeType) const;
  // The nearest ancestor of the kind, never the node itself.
  TTessarineASTNode* FindParent(Integer NodeType) const;

  // ---- editing ----
  void AddChild(AST* Node) override;
  void SetFirstChild(AST* Child) override;
  void SetNextSibling(AST* Sibling) override;
  void SetParent(TTessarineASTNode* Value);
  TTessarineASTNode* GetParent() const { return FParent; }
  // Puts New where the child Old stands; Old is not freed and keeps its next-sibling link.
  void ReplaceNode(AST* Old, AST* New);
  // Unlinks the child Old (not freed; its next-sibling link is cleared).
  void DeleteNode(AST* Old);
  void InsertAfter(AST* Node);
  void InsertAsFirstChild(AST* Node);
  // Lets counted list nodes forget their cached counts.
  virtual void ChildrenChanged() {}
  // Calls the visit operation of the node's own class; nothing for the base.
  virtual void Accept(TPSM92Visitor&) {}

  // The leading comment chain, and the trailing one unless it was handed to the parent.
  TCommonHiddenStreamToken* GetBeforeCommentNode() const { return hiddenBefore; }
  TCommonHiddenStreamToken* GetAfterCommentNode() const { return FAfterMoved ? nullptr : hiddenAfter; }
  // Gives the node its comment chains (a node built from a token takes the token's).
  void SetCommentChains(TCommonHiddenStreamToken* Before, TCommonHiddenStreamToken* After) {
    hiddenBefore = Before;
    hiddenAfter = After;
  }

  // Clears Processed, Visited and Finished (not Ignored) here, below and on later siblings.
  void ResetProcessed();
  // The indented dump of this node, its subtree and its later siblings.
  String ToTreeText() const;

  bool Visited = false;
  bool Processed = false;
  bool Finished = false;
  bool Ignored = false;
  TExpression* Expression = nullptr;  // built for this node by the query-tree builder; not owned

 private:
  TTessarineASTNode* FParent = nullptr;
  bool FAfterMoved = false;  // the trailing chain now belongs to the parent
};

// Registers the node base and every syntax-tree node class of the SQL parser with the class
// registry, so the parser builds them. Program start calls it once; later calls do nothing.
void RegisterSqlNodeClasses();

}  // namespace ledgora::sql
