#include "ASTFactory.h"

#include "ClassRegistry.h"
#include "Console.h"
#include "RecognitionException.h"

namespace ledgora {

namespace {
String IntText(Integer n) { return Format(u"%d", {n}); }
}  // namespace

void TASTPair::advanceChildToEnd() {
  if (child == nullptr) return;
  while (child->getNextSibling() != nullptr) child = child->getNextSibling();
}

String TASTPair::ToString() const {
  return u"[" + (root != nullptr ? root->getText() : String(u"null")) + u"," +
         (child != nullptr ? child->getText() : String(u"null")) + u"]";
}

TASTArray::TASTArray(Integer capacity) : _array(static_cast<size_t>(capacity > 0 ? capacity : 0), nullptr) {}

TASTArray& TASTArray::add(AST* node) {
  if (size < 0 || static_cast<size_t>(size) >= _array.size()) throw ERangeError();
  _array[static_cast<size_t>(size++)] = node;
  return *this;
}

TASTFactory::TASTFactory() : TASTFactory(u"TCommonAST") {}

TASTFactory::TASTFactory(StringView nodeTypeName)
    : nodeTypeObjectList_(5, nullptr), typename2creator_(std::make_unique<TAntlrHashTable>(false)) {
  defaultASTNodeTypeObject_ = loadNodeTypeObject(nodeTypeName);
  typename2creator_->SetItemByName(u"antlr.CommonAST", TCommonASTCreator::Instance());
  typename2creator_->SetItemByName(u"antlr.CommonASTWithHiddenTokens", TCommonASTWithHiddenTokensCreator::Instance());
}

TASTFactory::~TASTFactory() = default;

TClassHandle TASTFactory::loadNodeTypeObject(StringView name) const {
  TClassHandle Result = name.empty() ? nullptr : TClassRegistry::GetClass(name);
  if (Result == nullptr) throw TypeLoadException(u"Unable to load AST Node Type: '" + String(name) + u"'");
  return Result;
}

AST* TASTFactory::createFromNodeTypeObject(TClassHandle aClass) const {
  AST* Node = nullptr;
  if (aClass->NewNode != nullptr) {
    // A node class: made typed, with no cast (this runs once per node of a parse).
    try {
      Node = aClass->CreateNode();
    } catch (const std::exception&) {
      Node = nullptr;
    }
  } else {
    std::unique_ptr<TAntlrObject> Object;
    try {
      Object.reset(aClass->CreateInstance());
    } catch (const std::exception&) {
      Object.reset();
    }
    Node = dynamic_cast<AST*>(Object.get());
    if (Node != nullptr) Object.release();
  }
  if (Node == nullptr) throw ArgumentException(u"Unable to create AST Node Type: '" + String(aClass->Name) + u"'");
  return Node;
}

AST* TASTFactory::createFromNodeName(StringView name) const {
  if (TASTNodeCreator* Creator = typename2creator_->GetObjectByName(name)) {
    AST* Node = Creator->CreateNode();
    if (Node == nullptr) throw ArgumentException(u"Unable to create AST Node Type: '" + String(name) + u"'");
    return Node;
  }
  return createFromNodeTypeObject(loadNodeTypeObject(name));
}

AST* TASTFactory::createFromAST(const AST* node) const {
  const String Name = node->ClassName();
  if (TASTNodeCreator* Creator = typename2creator_->GetObjectByName(Name)) {
    AST* Node = Creator->CreateNode();
    if (Node == nullptr) throw ArgumentException(u"Unable to create AST Node Type: '" + Name + u"'");
    return Node;
  }
  return createFromNodeTypeObject(node->ClassType());
}

AST* TASTFactory::createFromNodeType(Integer type) const {
  // The message text is only built when the check fails (this runs once per node).
  if (type < 0 || static_cast<size_t>(type) >= nodeTypeObjectList_.size()) Assert(false, u"Invalid AST node type!");
  if (TASTNodeCreator* Creator = creatorOfType(type)) {
    AST* Node = Creator->CreateNode();
    if (Node == nullptr) throw ArgumentException(u"Unable to create AST Node Type: '" + Creator->GetASTNodeTypeName() + u"'");
    return Node;
  }
  if (TClassHandle Class = nodeTypeObjectList_[static_cast<size_t>(type)]) return createFromNodeTypeObject(Class);
  if (defaultCreator_ != nullptr) {
    AST* Node = defaultCreator_->CreateNode();
    if (Node == nullptr) {
      throw ArgumentException(u"Unable to create AST Node Type: '" + defaultCreator_->GetASTNodeTypeName() + u"'");
    }
    return Node;
  }
  return createFromNodeTypeObject(defaultASTNodeTypeObject_);
}

TClassHandle& TASTFactory::nodeTypeSlot(Integer tokenType) {
  if (tokenType < MIN_USER_TYPE) {
    throw ANTLRException(u"Internal parser error: Cannot change AST Node Type for Token ID '" + IntText(tokenType) + u"'");
  }
  if (static_cast<size_t>(tokenType) >= nodeTypeObjectList_.size()) setMaxNodeType(tokenType);
  return nodeTypeObjectList_[static_cast<size_t>(tokenType)];
}

void TASTFactory::setTokenTypeASTNodeType(Integer tokenType, StringView NodeTypeName) {
  // The table grows before the name is looked up, so a failed lookup still leaves it grown.
  TClassHandle& Slot = nodeTypeSlot(tokenType);
  Slot = loadNodeTypeObject(NodeTypeName);
}

void TASTFactory::setTokenTypeASTNodeClass(Integer tokenType, TClassHandle NodeClass) {
  nodeTypeSlot(tokenType) = NodeClass;
}

void TASTFactory::setMaxNodeType(Integer NodeType) {
  if (NodeType < -1) throw ERangeError();
  nodeTypeObjectList_.resize(static_cast<size_t>(NodeType) + 1, nullptr);
}

void TASTFactory::setTokenTypeASTNodeCreator(Integer NodeType, TASTNodeCreator* creator) {
  const String TypeName = creator->GetASTNodeTypeName();
  typename2creator_->SetItemByName(IntText(NodeType), creator);
  typename2creator_->SetItemByName(TypeName, creator);
  // Either name may be the decimal form of a type: both entries are mirrored.
  mirrorTypeCreator(IntText(NodeType));
  mirrorTypeCreator(TypeName);
}

void TASTFactory::mirrorTypeCreator(StringView name) {
  // Only the decimal form IntText gives (no sign, no leading zero) is a type's key.
  if (name.empty() || (name[0] == u'0' && name.size() > 1)) return;
  for (WideChar c : name)
    if (c < u'0' || c > u'9') return;
  constexpr size_t kMirrored = 1 << 16;  // node types in use are far below this
  size_t type = 0;
  for (WideChar c : name) {
    type = type * 10 + static_cast<size_t>(c - u'0');
    if (type >= kMirrored) {
      largeTypeKeys_ = true;
      return;
    }
  }
  if (type >= typeCreators_.size()) typeCreators_.resize(type + 1, nullptr);
  typeCreators_[type] = typename2creator_->GetObjectByName(name);
}

TASTNodeCreator* TASTFactory::creatorOfType(Integer type) const {
  if (static_cast<size_t>(type) < typeCreators_.size()) return typeCreators_[static_cast<size_t>(type)];
  if (largeTypeKeys_ && type >= 0) return typename2creator_->GetObjectByName(IntText(type));
  return nullptr;
}

void TASTFactory::setASTNodeType(StringView t) {
  if (defaultCreator_ != nullptr && defaultCreator_->GetASTNodeTypeName() != t) defaultCreator_ = nullptr;
  defaultASTNodeTypeObject_ = loadNodeTypeObject(t);
}

void TASTFactory::error(const String& e) { Console().Error().WriteLine(e); }

AST* TASTFactory::createAST() {
  if (defaultCreator_ != nullptr) {
    if (AST* Node = defaultCreator_->CreateNode()) return Node;
    throw ArgumentException(u"Unable to create AST Node Type: '" + defaultCreator_->GetASTNodeTypeName() + u"'");
  }
  return createFromNodeTypeObject(defaultASTNodeTypeObject_);
}

AST* TASTFactory::createAST(Integer Type) { return createAST(Type, StringView()); }

AST* TASTFactory::createAST(Integer Type, StringView txt) {
  std::unique_ptr<AST> Node(createFromNodeType(Type));
  Node->initialize(Type, txt);
  return Node.release();
}

AST* TASTFactory::createAST(Integer Type, StringView txt, StringView ASTNodeTypeName) {
  std::unique_ptr<AST> Node(createFromNodeName(ASTNodeTypeName));
  Node->initialize(Type, txt);
  return Node.release();
}

AST* TASTFactory::createAST(const Token* tok, StringView ASTNodeTypeName) {
  std::unique_ptr<AST> Node(createFromNodeName(ASTNodeTypeName));
  Node->initialize(tok);
  return Node.release();
}

AST* TASTFactory::createAST(const AST* aNode) {
  if (aNode == nullptr) return nullptr;
  std::unique_ptr<AST> Node(createFromAST(aNode));
  Node->initialize(aNode);
  return Node.release();
}

AST* TASTFactory::createAST(const Token* tok) {
  if (tok == nullptr) return nullptr;
  std::unique_ptr<AST> Node(createFromNodeType(tok->get_Type()));
  Node->initialize(tok);
  return Node.release();
}

AST* TASTFactory::dup(const AST* t) { return createAST(t); }

AST* TASTFactory::dupTree(const AST* t) {
  if (t == nullptr) return nullptr;
  std::unique_ptr<AST> Result(dup(t));
  if (Result && t->getFirstChild() != nullptr) Result->SetFirstChild(dupList(t->getFirstChild()));
  return Result.release();
}

AST* TASTFactory::dupList(const AST* t) {
  if (t == nullptr) return nullptr;
  std::unique_ptr<AST> Head(dupTree(t));
  AST* Tail = Head.get();
  for (const AST* n = t->getNextSibling(); n != nullptr && Tail != nullptr; n = n->getNextSibling()) {
    AST* Copy = dupTree(n);
    Tail->SetNextSibling(Copy);
    Tail = Copy;
  }
  return Head.release();
}

AST* TASTFactory::make(const TArrayOfAST& nodes) {
  if (nodes.empty()) return nullptr;
  AST* root = nodes[0];
  AST* tail = nullptr;
  if (root != nullptr) root->SetFirstChild(nullptr);
  for (size_t i = 1; i < nodes.size(); ++i) {
    AST* n = nodes[i];
    if (n == nullptr) continue;
    if (root == nullptr) {
      root = n;
      tail = n;
    } else if (tail == nullptr) {
      root->SetFirstChild(n);
      tail = n;
    } else {
      tail->SetNextSibling(n);
      tail = n;
    }
    while (tail->getNextSibling() != nullptr) tail = tail->getNextSibling();
  }
  return root;
}

void TASTFactory::makeASTRoot(TASTPair& currentAST, AST* root) {
  if (root == nullptr) return;
  root->AddChild(currentAST.root);
  currentAST.child = currentAST.root;
  currentAST.advanceChildToEnd();
  currentAST.root = root;
}

void TASTFactory::addASTChild(TASTPair& currentAST, AST* child) {
  if (child == nullptr) return;
  if (currentAST.root != nullptr) {
    if (currentAST.child != nullptr) {
      currentAST.child->SetNextSibling(child);
    } else {
      currentAST.root->SetFirstChild(child);
    }
  } else {
    currentAST.root = child;
  }
  currentAST.child = child;
  currentAST.advanceChildToEnd();
}

}  // namespace ledgora
