// Searches, editing, flags and dump of syntax-tree nodes.
#include "uTessarineASTNode.h"

#include <algorithm>
#include <unordered_set>

#include "SysUtils.h"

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

namespace {

bool IsBare(const AST* N) { return N && N->ClassType() == TTessarineASTNode::StaticClass(); }

// Chain appends Moved at the end of Chain along the before (or after) links; Chain may be none.
TCommonHiddenStreamToken* Joined(TCommonHiddenStreamToken* Chain, TCommonHiddenStreamToken* Moved, bool Before) {
  if (!Chain) return Moved;
  if (Moved) Before ? Chain->setHiddenBefore(Moved) : Chain->setHiddenAfter(Moved);
  return Chain;
}

}  // namespace

TTessarineASTNode::~TTessarineASTNode() {
  // The parent frees a trailing chain that was handed to it.
  if (FAfterMoved) hiddenAfter = nullptr;
}

void TTessarineASTNode::SetFirstChild(AST* Child) {
  TCommonASTWithHiddenTokens::SetFirstChild(Child);
  auto* n = AsNode(Child);
  if (!n) return;
  n->SetParent(this);
  if (!IsBare(n)) return;
  if (n->hiddenBefore) {
    hiddenBefore = Joined(hiddenBefore, n->hiddenBefore, true);
    n->hiddenBefore = nullptr;
  }
  if (n->hiddenAfter && !n->FAfterMoved) {
    hiddenAfter = Joined(hiddenAfter, n->hiddenAfter, false);
    n->FAfterMoved = true;
  }
}

void TTessarineASTNode::SetNextSibling(AST* Sibling) {
  TCommonASTWithHiddenTokens::SetNextSibling(Sibling);
  auto* n = AsNode(Sibling);
  if (n && !n->FParent) n->SetParent(FParent);
  if (!n) return;
  // A comment that followed a keyword moves in front of the next element.
  if (IsBare(this) && hiddenAfter) {
    TCommonHiddenStreamToken* moved = hiddenAfter;
    if (FAfterMoved && FParent) {
      if (FParent->hiddenAfter == moved) {
        FParent->hiddenAfter = nullptr;
      } else {
        for (TCommonHiddenStreamToken* t = FParent->hiddenAfter; t; t = t->getHiddenAfter())
          if (t->getHiddenAfter() == moved) {
            t->setHiddenAfter(nullptr);
            break;
          }
      }
    }
    FAfterMoved = false;
    hiddenAfter = nullptr;
    n->hiddenBefore = Joined(n->hiddenBefore, moved, true);
  }
  if (IsBare(n)) {
    if (n->hiddenBefore) {
      hiddenBefore = Joined(hiddenBefore, n->hiddenBefore, true);
      n->hiddenBefore = nullptr;
    }
    if (n->hiddenAfter && !n->FAfterMoved) {
      hiddenAfter = Joined(hiddenAfter, n->hiddenAfter, false);
      n->hiddenAfter = nullptr;
    }
  }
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
    if (auto* n = dynamic_cast<const TTessarineASTNode*>(node)) {
      const String indent1(static_cast<size_t>(depth + 1), u' '), indent2(static_cast<size_t>(depth + 2), u' ');
      auto comments = [&](const char16_t* Title, const char16_t* Prefix, TCommonHiddenStreamToken* Chain, bool Before) {
        if (!Chain) return;
        out += indent1 + Title + u"\r\n";
        // a comment of several lines keeps the indentation on each
        for (TCommonHiddenStreamToken* t = Chain; t; t = Before ? t->getHiddenBefore() : t->getHiddenAfter())
          out += indent2 + Prefix + StringReplace(t->ToString(), u"\r\n", u"\r\n" + indent2, {rfReplaceAll}) + u"\r\n";
      };
      comments(u"Before Comment", u"Before: ", n->GetBeforeCommentNode(), true);
      comments(u"After Comment", u"After: ", n->GetAfterCommentNode(), false);
    }
    if (node->getNextSibling()) pending.push_back({node->getNextSibling(), depth});
    if (node->getFirstChild()) pending.push_back({node->getFirstChild(), depth + 1});
  }
  return out;
}

}  // namespace ledgora::sql
