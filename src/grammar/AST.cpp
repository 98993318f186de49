#include "AST.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "ClassRegistry.h"
#include "NodePool.h"
#include "RecognitionException.h"
#include "Strings.h"
#include "StringUtils.h"

namespace ledgora {

namespace {

struct TVerboseSettings {
  std::mutex Lock;
  std::atomic<bool> Verbose{false};  // read without the lock: the common case is off
  std::shared_ptr<const TArrayOfString> Names = std::make_shared<const TArrayOfString>();
};

TVerboseSettings& Verbose() {
  static TVerboseSettings Instance;
  return Instance;
}

String IntText(Integer n) { return Format(u"%d", {n}); }

}  // namespace

void* BaseAST::operator new(size_t size) { return TNodePool::Allocate(size); }

void BaseAST::operator delete(void* p, size_t size) noexcept { TNodePool::Free(p, size); }

BaseAST::~BaseAST() {
  // Detach everything owned into a work list and delete nodes whose links are already cut,
  // so no destructor below this one recurses.
  std::vector<AST*> Pending;
  if (down != nullptr) Pending.push_back(down);
  if (right != nullptr) Pending.push_back(right);
  down = nullptr;
  right = nullptr;
  while (!Pending.empty()) {
    AST* Node = Pending.back();
    Pending.pop_back();
    if (AST* Child = Node->getFirstChild()) Pending.push_back(Child);
    if (AST* Next = Node->getNextSibling()) Pending.push_back(Next);
    Node->SetFirstChild(nullptr);
    Node->SetNextSibling(nullptr);
    delete Node;
  }
}

void BaseAST::AddChild(AST* node) {
  if (node == nullptr) return;
  if (down == nullptr) {
    down = node;
    return;
  }
  AST* Last = down;
  while (Last->getNextSibling() != nullptr) Last = Last->getNextSibling();
  Last->SetNextSibling(node);
}

bool BaseAST::Equals(const AST* t) const {
  if (t == nullptr) return false;
  return SameNameNoCase(getText(), t->getText()) && Get_Type() == t->Get_Type();
}

bool BaseAST::EqualsList(const AST* t) const {
  if (t == nullptr) return false;
  const AST* a = this;
  const AST* b = t;
  for (; a != nullptr && b != nullptr; a = a->getNextSibling(), b = b->getNextSibling()) {
    if (!a->Equals(b)) return false;
    if (a->getFirstChild() != nullptr) {
      if (!a->getFirstChild()->EqualsList(b->getFirstChild())) return false;
    } else if (b->getFirstChild() != nullptr) {
      return false;
    }
  }
  return a == nullptr && b == nullptr;
}

bool BaseAST::EqualsListPartial(const AST* sub) const {
  if (sub == nullptr) return true;
  const AST* a = this;
  const AST* b = sub;
  for (; a != nullptr && b != nullptr; a = a->getNextSibling(), b = b->getNextSibling()) {
    if (!a->Equals(b)) return false;
    if (a->getFirstChild() != nullptr && !a->getFirstChild()->EqualsListPartial(b->getFirstChild())) return false;
  }
  return !(a == nullptr && b != nullptr);
}

bool BaseAST::EqualsTree(const AST* t) const {
  if (!Equals(t)) return false;
  if (down != nullptr) return down->EqualsList(t->getFirstChild());
  return t->getFirstChild() == nullptr;
}

bool BaseAST::EqualsTreePartial(const AST* sub) const {
  if (sub == nullptr) return true;
  if (!Equals(sub)) return false;
  if (down == nullptr) return true;
  return down->EqualsListPartial(sub->getFirstChild());
}

namespace {

// Pre-order over the chain starting at Start and everything below it: a node, then its
// subtree, then its later siblings.
std::shared_ptr<IASTEnumeration> Search(AST* Start, const std::function<bool(const AST*)>& Matches) {
  auto Found = std::make_unique<TArrayList>(0, false);
  std::vector<AST*> Pending{Start};
  while (!Pending.empty()) {
    AST* Node = Pending.back();
    Pending.pop_back();
    if (Node == nullptr) continue;
    if (Matches(Node)) Found->Add(Node);
    Pending.push_back(Node->getNextSibling());
    Pending.push_back(Node->getFirstChild());
  }
  return std::make_shared<TASTEnumerator>(std::move(Found));
}

}  // namespace

std::shared_ptr<IASTEnumeration> BaseAST::findAll(const AST* target) {
  if (target == nullptr) return nullptr;
  return Search(this, [target](const AST* n) { return n->EqualsTree(target); });
}

std::shared_ptr<IASTEnumeration> BaseAST::findAllPartial(const AST* sub) {
  if (sub == nullptr) return nullptr;
  return Search(this, [sub](const AST* n) { return n->EqualsTreePartial(sub); });
}

Integer BaseAST::getNumberOfChildren() const {
  Integer n = 0;
  for (const AST* c = down; c != nullptr; c = c->getNextSibling()) ++n;
  return n;
}

void BaseAST::setVerboseStringConversion(bool verbose, TArrayOfString names) {
  TVerboseSettings& V = Verbose();
  std::lock_guard Guard(V.Lock);
  V.Names = std::make_shared<const TArrayOfString>(std::move(names));
  V.Verbose.store(verbose, std::memory_order_release);
}

String BaseAST::ToString() const {
  TVerboseSettings& V = Verbose();
  if (!V.Verbose.load(std::memory_order_acquire)) return getText();
  std::shared_ptr<const TArrayOfString> Names;
  {
    std::lock_guard Guard(V.Lock);
    Names = V.Names;
  }
  const Integer t = Get_Type();
  if (t < 0 || static_cast<size_t>(t) >= Names->size()) throw ERangeError();
  const String& Name = (*Names)[static_cast<size_t>(t)];
  const String Text = getText();
  if (!SameNameNoCase(Text, Name) && !SameNameNoCase(Text, TStringUtils::stripFrontBack(Name, u"\"", u"\""))) {
    return u"[" + Text + u",<" + Name + u">]";
  }
  return Text;
}

String BaseAST::ToStringTree() const {
  String s;
  if (down != nullptr) s += u" (";
  s += u" " + ToString();
  if (down != nullptr) {
    s += down->ToStringList();
    s += u" )";
  }
  return s;
}

String BaseAST::ToStringList() const {
  String s;
  for (const AST* n = this; n != nullptr; n = n->getNextSibling()) s += n->ToStringTree();
  return s;
}

namespace {

void AppendTree(const AST* First, const String& prefix, String& Out) {
  for (const AST* n = First; n != nullptr; n = n->getNextSibling()) {
    const bool More = n->getNextSibling() != nullptr;
    Out += prefix;
    Out += More ? u"|--" : u"+--";
    Out += n->ToString();
    Out += u"\r\n";
    if (n->getFirstChild() != nullptr) AppendTree(n->getFirstChild(), prefix + (More ? u"|  " : u"   "), Out);
  }
}

}  // namespace

String BaseAST::ToTree(const String& prefix) const {
  String Out;
  AppendTree(this, prefix, Out);
  return Out;
}

String BaseAST::encode(StringView text) const {
  String Out;
  Out.reserve(text.size());
  for (WideChar c : text) {
    switch (c) {
      case u'&':
        Out += u"&amp;";
        break;
      case u'<':
        Out += u"&lt;";
        break;
      case u'>':
        Out += u"&gt;";
        break;
      case u'"':
        Out += u"&quot;";
        break;
      case u'\'':
        Out += u"&apos;";
        break;
      default:
        Out += c;
    }
  }
  return Out;
}

String BaseAST::decode(StringView text) const {
  static constexpr struct {
    StringView Entity;
    WideChar Char;
  } Entities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
  String Out;
  size_t i = 0;
  while (i < text.size()) {
    bool Replaced = false;
    if (text[i] == u'&') {
      for (const auto& E : Entities) {
        if (text.substr(i, E.Entity.size()) == E.Entity) {
          Out += E.Char;
          i += E.Entity.size();
          Replaced = true;
          break;
        }
      }
    }
    if (!Replaced) Out += text[i++];
  }
  return Out;
}

namespace {
void Emit(std::string& out, const String& s) { out += StringToUTF16LEBytes(s); }
}  // namespace

void BaseAST::xmlSerializeNode(std::string& out) const {
  Emit(out, u"<" + ClassName() + u" text=\"" + encode(getText()) + u"\" type=\"" + IntText(Get_Type()) + u"\"/>");
}

void BaseAST::xmlSerializeRootOpen(std::string& out) const {
  Emit(out, u"<" + ClassName() + u" text=\"" + encode(getText()) + u"\" type=\"" + IntText(Get_Type()) + u"\">\n");
}

void BaseAST::xmlSerializeRootClose(std::string& out) const { Emit(out, u"</" + ClassName() + u">\n"); }

void BaseAST::xmlSerialize(std::string& out) const {
  for (const AST* n = this; n != nullptr; n = n->getNextSibling()) {
    const auto* b = dynamic_cast<const BaseAST*>(n);
    if (b == nullptr) continue;
    if (b->down == nullptr) {
      b->xmlSerializeNode(out);
    } else {
      b->xmlSerializeRootOpen(out);
      if (const auto* c = dynamic_cast<const BaseAST*>(b->down)) c->xmlSerialize(out);
      b->xmlSerializeRootClose(out);
    }
  }
}

namespace {

AST* CloneOne(const AST* n, bool Deep) {
  if (const auto* b = dynamic_cast<const BaseAST*>(n)) return b->Clone(Deep, false);
  return nullptr;
}

// Deep copies of First and its later siblings, linked in order; loops along the chain.
AST* CloneChain(const AST* First) {
  std::unique_ptr<AST> Head;
  AST* Tail = nullptr;
  for (const AST* n = First; n != nullptr; n = n->getNextSibling()) {
    AST* Copy = CloneOne(n, true);
    if (Copy == nullptr) continue;
    if (Tail == nullptr) {
      Head.reset(Copy);
    } else {
      Tail->SetNextSibling(Copy);
    }
    Tail = Copy;
  }
  return Head.release();
}

}  // namespace

AST* BaseAST::Clone(bool aDeepClone, bool aCloneSibling) const {
  std::unique_ptr<AST> Result(ClassType()->CreateNode());
  if (!Result) throw ArgumentException(u"Unable to create AST Node Type: '" + ClassName() + u"'");
  Result->initialize(Get_Type(), getText());
  if (aDeepClone) {
    if (down != nullptr) Result->AddChild(CloneChain(down));
    if (aCloneSibling && right != nullptr) Result->SetNextSibling(CloneChain(right));
  }
  return Result.release();
}

Integer BaseAST::GetHashCode() const {
  // Combines every node reachable from here (children and later siblings) by exclusive or.
  size_t h = 0;
  std::vector<const AST*> Pending{this};
  while (!Pending.empty()) {
    const AST* n = Pending.back();
    Pending.pop_back();
    if (n == nullptr) continue;
    h ^= std::hash<String>()(n->getText()) * 31u + static_cast<size_t>(n->Get_Type());
    Pending.push_back(n->getFirstChild());
    Pending.push_back(n->getNextSibling());
  }
  return static_cast<Integer>(h ^ (h >> 32));
}

void TCommonAST::AfterConstruction() {
  BaseAST::AfterConstruction();
  setType(0);
}

void TCommonAST::initialize(Integer t, StringView txt) {
  setType(t);
  setText(txt);
}

void TCommonAST::initialize(const AST* t) {
  if (t == nullptr) return;
  setText(t->getText());
  setType(t->Get_Type());
}

void TCommonAST::initialize(const Token* tok) {
  if (tok == nullptr) return;
  setText(tok->getText());
  setType(tok->get_Type());
}

TCommonASTWithHiddenTokens::~TCommonASTWithHiddenTokens() {
  // Collect both chains before deleting anything: a token may sit in both.
  std::unordered_set<TCommonHiddenStreamToken*> Seen;
  std::vector<TCommonHiddenStreamToken*> All;
  for (TCommonHiddenStreamToken* t = hiddenBefore; t != nullptr && Seen.insert(t).second; t = t->getHiddenBefore()) {
    All.push_back(t);
  }
  for (TCommonHiddenStreamToken* t = hiddenAfter; t != nullptr && Seen.insert(t).second; t = t->getHiddenAfter()) {
    All.push_back(t);
  }
  for (TCommonHiddenStreamToken* t : All) delete t;
}

void TCommonASTWithHiddenTokens::initialize(const Token* tok) {
  TCommonAST::initialize(tok);
  if (const auto* h = dynamic_cast<const TCommonHiddenStreamToken*>(tok)) {
    hiddenBefore = h->getHiddenBefore();
    hiddenAfter = h->getHiddenAfter();
  }
}

AST* TAntlrClass::CreateNode() const { return NewNode != nullptr ? AntlrConstructed(NewNode()) : nullptr; }

AST* TCommonASTCreator::CreateNode() { return TCommonAST::StaticClass()->CreateNode(); }

TCommonASTCreator* TCommonASTCreator::Instance() {
  static TCommonASTCreator Creator;
  return &Creator;
}

AST* TCommonASTWithHiddenTokensCreator::CreateNode() {
  return TCommonASTWithHiddenTokens::StaticClass()->CreateNode();
}

TCommonASTWithHiddenTokensCreator* TCommonASTWithHiddenTokensCreator::Instance() {
  static TCommonASTWithHiddenTokensCreator Creator;
  return &Creator;
}

}  // namespace ledgora
