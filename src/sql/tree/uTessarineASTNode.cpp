// Searches, editing, flags and dump of syntax-tree nodes.
#include "uTessarineASTNode.h"

#include <algorithm>
#include <unordered_set>

namespace ledgora::sql {

namespace {
TTessarineASTNode* AsNode(AST* N) { return dynamic_cast<TTessarineASTNode*>(N); }
}  // namespace

TTessarineASTNode* TTessarineASTNode::GetNode(Integer NodeType) const {
  for (AST* c = getFirstChild(); c; c = c->getNextSibling())
    if (c->Get_Type() == NodeType) return AsNode(c);
  return nullptr;
}

TTessarineASTNode* TTessarineASTNode::FindNode(Integer NodeType) const {
  for (const AST* level = this; level; level = level->getFirstChild())
    for (AST* c = level->getFirstChild(); c; c = c->getNextSibling())
      if (c->Get_Type() == NodeType) return AsNode(c);
  return nullptr;
}

TTessarineASTNode* TTessarineASTNode::GetNthNode(Integer NodeType, Integer Index) const {
  for (AST* c = getFirstChild(); c; c = c->getNextSibling())
    if (c->Get_Type() == NodeType && Index-- == 0) return AsNode(c);
  return nullptr;
}

Integer TTessarineASTNode::GetNodeCount(Integer NodeType) const {
  Integer n = 0;
  for (AST* c = getFirstChild(); c; c = c->getNextSibling()) n += c->Get_Type() == NodeType;
  return n;
}

std::vector<TTessarineASTNode*> TTessarineASTNode::SearchForNodes(Integer NodeType) const {
  // Breadth of each level first, then each child's subtree in order: an explicit stack of
  // parents to visit keeps deep trees off the call stack.
  std::vector<TTessarineASTNode*> result;
  std::unordered_set<const AST*> seen;
  std::vector<const AST*> pending{this};
  while (!pending.empty()) {
    const AST* node = pending.back();
    pending.pop_back();
    std::vector<const AST*> children;
    for (AST* c = node->getFirstChild(); c; c = c->getNextSibling()) {
      if (c->Get_Type() == NodeType && seen.insert(c).second)
        if (auto* n = AsNode(c)) result.push_back(n);
      children.push_back(c);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return result;
}

TTessarineASTNode* TTessarineASTNode::FindParent(Integer NodeType) const {
  for (TTessarineASTNode* p = FParent; p; p = p->FParent)
    if (p->Get_Type() == NodeType) return p;
  return nullptr;
}

void TTessarineASTNode::SetParent(TTessarineASTNode* Value) {
  for (AST* s = this; s; s = s->getNextSibling())
    if (auto* n = AsNode(s)) n->FParent = Value;
}

void TTessarineASTNode::AddChild(AST* Node) {
  if (!Node) return;
  if (auto* n = AsNode(Node); n && !n->FParent) n->SetParent(this);
  TCommonASTWithHiddenTokens::AddChild(Node);
  ChildrenChanged();
}

void TTessarineASTNode::SetFirstChild(AST* Child) {
  TCommonASTWithHiddenTokens::SetFirstChild(Child);
  if (auto* n = AsNode(Child)) n->SetParent(this);
}

void TTessarineASTNode::SetNextSibling(AST* Sibling) {
  TCommonASTWithHiddenTokens::SetNextSibling(Sibling);
  if (auto* n = AsNode(Sibling); n && !n->FParent) n->SetParent(FParent);
}

void TTessarineASTNode::ReplaceNode(AST* Old, AST* New) {
  AST* prev = nullptr;
  AST* c = getFirstChild();
  while (c && c != Old) {
    prev = c;
    c = c->getNextSibling();
  }
  if (!c || !New) return;
  BaseAST* newBase = static_cast<BaseAST*>(New);
  newBase->BaseAST::SetNextSibling(Old->getNextSibling());
  if (auto* n = AsNode(New)) n->FParent = this;
  if (prev)
    static_cast<BaseAST*>(prev)->BaseAST::SetNextSibling(New);
  else
    BaseAST::SetFirstChild(New);
}

void TTessarineASTNode::DeleteNode(AST* Old) {
  AST* prev = nullptr;
  AST* c = getFirstChild();
  while (c && c != Old) {
    prev = c;
    c = c->getNextSibling();
  }
  if (!c) return;
  if (prev)
    static_cast<BaseAST*>(prev)->BaseAST::SetNextSibling(Old->getNextSibling());
  else
    BaseAST::SetFirstChild(Old->getNextSibling());
  static_cast<BaseAST*>(Old)->BaseAST::SetNextSibling(nullptr);
  ChildrenChanged();
}

void TTessarineASTNode::InsertAfter(AST* Node) {
  if (auto* n = AsNode(Node)) n->FParent = FParent;
  static_cast<BaseAST*>(Node)->BaseAST::SetNextSibling(getNextSibling());
  BaseAST::SetNextSibling(Node);
}

void TTessarineASTNode::InsertAsFirstChild(AST* Node) {
  if (auto* n = AsNode(Node)) n->SetParent(this);
  static_cast<BaseAST*>(Node)->BaseAST::SetNextSibling(getFirstChild());
  BaseAST::SetFirstChild(Node);
  ChildrenChanged();
}

void TTessarineASTNode::ResetProcessed() {
  std::vector<AST*> pending{this};
  while (!pending.empty()) {
    AST* chain = pending.back();
    pending.pop_back();
    for (AST* s = chain; s; s = s->getNextSibling()) {
      auto* n = AsNode(s);
      if (!n) throw EInvalidCast(u"Invalid class typecast");
      n->Processed = n->Visited = n->Finished = false;
      if (s->getFirstChild()) pending.push_back(s->getFirstChild());
    }
  }
}

String TTessarineASTNode::ToTreeText() const {
  String out;
  // (node, depth) of every sibling chain still to dump, the chain's later siblings after the
  // node's own subtree.
  std::vector<std::pair<const AST*, Integer>> pending{{this, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    String text = node->ToString();
    if (!text.empty()) {
      out += String(static_cast<size_t>(depth), u' ') + text + u"      [" + node->ClassName() + u"]";
      if (auto* n = dynamic_cast<const TTessarineASTNode*>(node)) {
        if (n->Visited) out += u"  [V]";
        if (n->Processed) out += u"  [P]";
        if (n->Ignored) out += u"  [I]";
      }
      out += u"\r\n";
    }
    if (node->getNextSibling()) pending.push_back({node->getNextSibling(), depth});
    if (node->getFirstChild()) pending.push_back({node->getFirstChild(), depth + 1});
  }
  return out;
}

}  // namespace ledgora::sql
