// Syntax-tree nodes in first-child / next-sibling form: the abstract AST, BaseAST (linking,
// structural comparison and search, string and tree forms, XML output, cloning), TCommonAST
// (type and text), TCommonASTWithHiddenTokens (also the hidden tokens around the node), and
// the node creators.
//
// Ownership: a node owns its first child and its next sibling, so deleting a node deletes its
// subtree and every later sibling with theirs. Linking operations (AddChild, SetFirstChild,
// SetNextSibling, removeChildren) never free anything. Deletion is iterative: a chain of a
// million siblings or a tree 100,000 levels deep is freed without one stack frame per node.
// The other walks loop along sibling chains and recurse only into children, so their stack
// depth is the tree's depth, which the parser's nesting guard bounds.
//
// Node classes derived from TCommonAST carry LEDGORA_ANTLR_CLASS(TName), register with
// TClassRegistry, and do their initialisation in AfterConstruction (calling the inherited
// hook): the factory creates them generically.
#pragma once

#include <memory>
#include <string>

#include "ArrayList.h"
#include "RuntimeTypes.h"
#include "Token.h"

namespace ledgora {

class AST : public TAntlrObject {
  LEDGORA_ANTLR_CLASS(AST)
 public:
  virtual Integer Get_Type() const = 0;
  virtual void Set_Type(Integer Value) = 0;
  virtual void AddChild(AST* node) = 0;
  virtual bool Equals(const AST* t) const = 0;
  virtual bool EqualsList(const AST* t) const = 0;
  virtual bool EqualsListPartial(const AST* sub) const = 0;
  virtual bool EqualsTree(const AST* t) const = 0;
  virtual bool EqualsTreePartial(const AST* sub) const = 0;
  virtual std::shared_ptr<IASTEnumeration> findAll(const AST* target) = 0;
  virtual std::shared_ptr<IASTEnumeration> findAllPartial(const AST* sub) = 0;
  virtual AST* getFirstChild() const = 0;
  virtual AST* getNextSibling() const = 0;
  virtual String getText() const = 0;
  virtual Integer getNumberOfChildren() const = 0;
  virtual void initialize(Integer t, StringView txt) = 0;
  virtual void initialize(const AST* t) = 0;
  virtual void initialize(const Token* tok) = 0;
  virtual void SetFirstChild(AST* c) = 0;
  virtual void SetNextSibling(AST* n) = 0;
  virtual void setText(StringView text) = 0;
  virtual void setType(Integer ttype) = 0;
  virtual String ToString() const = 0;
  virtual String ToStringList() const = 0;
  virtual String ToStringTree() const = 0;
  TClassHandle GetClassType() const { return ClassType(); }
  AST* GetObject() { return this; }
};

class BaseAST : public AST {
  LEDGORA_ANTLR_CLASS(BaseAST)
 public:
  BaseAST() = default;
  // Deletes the first child and the next sibling with everything they own, iteratively.
  ~BaseAST() override;
  BaseAST(const BaseAST&) = delete;
  BaseAST& operator=(const BaseAST&) = delete;

  // Node memory comes from TNodePool (a parse makes and frees thousands of nodes).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  Integer Get_Type() const override { return 0; }
  void Set_Type(Integer) override {}
  String getText() const override { return String(); }
  void setText(StringView) override {}
  void setType(Integer t) override { Set_Type(t); }

  // nullptr does nothing; otherwise node (with its siblings) goes after the last child.
  void AddChild(AST* node) override;
  // Same type, and texts equal ignoring ASCII case; false for nullptr.
  bool Equals(const AST* t) const override;
  // The sibling chains from here and from t match node for node, children included.
  bool EqualsList(const AST* t) const override;
  // Like EqualsList, but missing children on sub's side match and this chain may be longer.
  bool EqualsListPartial(const AST* sub) const override;
  bool EqualsTree(const AST* t) const override;
  bool EqualsTreePartial(const AST* sub) const override;
  // The nodes from here (this chain and below) matching target, in pre-order; nullptr for a
  // nullptr target. The enumeration refers to the nodes, which stay owned by their tree.
  std::shared_ptr<IASTEnumeration> findAll(const AST* target) override;
  std::shared_ptr<IASTEnumeration> findAllPartial(const AST* sub) override;
  AST* getFirstChild() const override { return down; }
  AST* getNextSibling() const override { return right; }
  Integer getNumberOfChildren() const override;
  void SetFirstChild(AST* c) override { down = c; }
  void SetNextSibling(AST* n) override { right = n; }
  // The text, or in verbose mode "[text,<NAME>]" when the text differs from the type's name.
  String ToString() const override;
  // " ( text children )" for this node and each later sibling; without children " text".
  String ToStringList() const override;
  // The same for this node alone.
  String ToStringTree() const override;

  // Drops the children without freeing them.
  virtual void removeChildren() { down = nullptr; }
  // Process-wide: verbose string forms and the token-name table they use.
  static void setVerboseStringConversion(bool verbose, TArrayOfString names);
  // One line per node: prefix, "|--" (more siblings follow) or "+--" (last), the string
  // form, CR LF; children indented with "|  " or three blanks.
  virtual String ToTree() const { return ToTree(String()); }
  virtual String ToTree(const String& prefix) const;
  // The five XML entities (& < > " ').
  virtual String decode(StringView text) const;
  virtual String encode(StringView text) const;
  // XML output as UTF-16 LE bytes appended to out.
  virtual void xmlSerializeNode(std::string& out) const;
  virtual void xmlSerializeRootOpen(std::string& out) const;
  virtual void xmlSerializeRootClose(std::string& out) const;
  virtual void xmlSerialize(std::string& out) const;
  // A new node of the same class with this type and text (hidden tokens not copied); with
  // aDeepClone also the children, and with aCloneSibling the later siblings. Owned by the
  // caller.
  virtual AST* Clone(bool aDeepClone, bool aCloneSibling) const;
  virtual Integer GetHashCode() const;

 protected:
  AST* down = nullptr;   // first child (owned)
  AST* right = nullptr;  // next sibling (owned)
};

class TCommonAST : public BaseAST {
  LEDGORA_ANTLR_CLASS(TCommonAST)
 public:
  TCommonAST() = default;
  explicit TCommonAST(const Token* tok) { initialize(tok); }

  // Type 0. Derived node classes initialise themselves here and call the inherited hook.
  void AfterConstruction() override;
  Integer Get_Type() const override { return ttype; }
  void Set_Type(Integer Value) override { ttype = Value; }
  String getText() const override { return text; }
  void setText(StringView aText) override { text = String(aText); }
  void setType(Integer t) override { Set_Type(t); }
  void initialize(Integer t, StringView txt) override;
  void initialize(const AST* t) override;
  void initialize(const Token* tok) override;

 protected:
  Integer ttype = 0;
  String text;
};

class TCommonASTWithHiddenTokens : public TCommonAST {
  LEDGORA_ANTLR_CLASS(TCommonASTWithHiddenTokens)
 public:
  TCommonASTWithHiddenTokens() = default;
  explicit TCommonASTWithHiddenTokens(const Token* tok) { initialize(tok); }
  // Frees the hidden tokens along the hidden-before chain from hiddenBefore and along the
  // hidden-after chain from hiddenAfter, each once.
  ~TCommonASTWithHiddenTokens() override;

  using TCommonAST::initialize;
  // As TCommonAST; from a TCommonHiddenStreamToken the node also takes the hidden tokens,
  // which it owns from then on.
  void initialize(const Token* tok) override;
  virtual TCommonHiddenStreamToken* getHiddenAfter() const { return hiddenAfter; }
  virtual TCommonHiddenStreamToken* getHiddenBefore() const { return hiddenBefore; }

 protected:
  TCommonHiddenStreamToken* hiddenBefore = nullptr;  // owned
  TCommonHiddenStreamToken* hiddenAfter = nullptr;   // owned
};

class TASTNodeCreator {
 public:
  virtual ~TASTNodeCreator() = default;
  virtual String GetASTNodeTypeName() const = 0;
  // A new node owned by the caller, or nullptr.
  virtual AST* CreateNode() = 0;
};

class TCommonASTCreator : public TASTNodeCreator {
 public:
  String GetASTNodeTypeName() const override { return u"TCommonAST"; }
  AST* CreateNode() override;
  static TCommonASTCreator* Instance();  // process-wide, read-only
};

class TCommonASTWithHiddenTokensCreator : public TASTNodeCreator {
 public:
  String GetASTNodeTypeName() const override { return u"TCommonASTWithHiddenTokens"; }
  AST* CreateNode() override;
  static TCommonASTWithHiddenTokensCreator* Instance();  // process-wide, read-only
};

// Deletes a node created through a class handle or a factory (with its subtree and siblings).
inline void FreeAST(AST* node) { delete node; }

}  // namespace ledgora
