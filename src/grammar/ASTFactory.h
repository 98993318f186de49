// TASTFactory: creates syntax-tree nodes of the class registered for a token type (or named
// explicitly), initialises them from a token, a type and text, or another node, and links them
// into trees for generated rules; TASTPair (a rule's current root and last child) and
// TASTArray (the nodes of one tree-construction action).
//
// Node classes are found by name through TClassRegistry and made generically (default
// constructor, then AfterConstruction). A node for a type comes, in this order, from a creator
// stored under the type in decimal, from the class set for the type, from the default creator,
// or from the default class.
//
// Tree building by generated rules (tree building is off while guessing):
//   a rule sets returnAST to nullptr and uses a fresh pair (TRuleASTPair does both);
//   a token that yields a node: addASTChild(pair, createAST(LT(1))) or makeASTRoot for a root
//   token, then match;
//   after a sub-rule: addASTChild(pair, returnAST);
//   a tree action: root = make(TASTArray(2).add(createAST(type, text)).add(pair.root));
//   pair.root = root, pair.child = root's first child (or root), advanceChildToEnd;
//   on success returnAST = pair.root; on a recognition error the rule deletes pair.root (with
//   its siblings) and returnAST becomes nullptr.
// Nodes returned by createAST, dup and make belong to the caller until linked into a tree.
#pragma once

#include <memory>

#include "AST.h"
#include "HashTable.h"
#include "RuntimeTypes.h"

namespace ledgora {

class TASTPair {
 public:
  virtual ~TASTPair() = default;
  // Moves child along its next-sibling links to the last sibling.
  void advanceChildToEnd();
  virtual TASTPair copy() const { return *this; }
  // "[root,child]" with the texts, "null" for none.
  virtual String ToString() const;

  AST* root = nullptr;   // not owned
  AST* child = nullptr;  // not owned
};

// The pair of one rule invocation that owns its partial tree until the rule succeeds. Made
// with the parser's returnAST, which it clears: the rule's start. release() hands the tree
// over on success (returnAST = pair.release()); discard() frees it when the rule recovers from
// a recognition error; leaving the rule by any exception without either frees the tree and
// clears returnAST, which may then point into the freed tree, so neither leaks nor dangles.
class TRuleASTPair : public TASTPair {
 public:
  explicit TRuleASTPair(AST*& aReturnAST) : FReturnAST(aReturnAST) { FReturnAST = nullptr; }
  ~TRuleASTPair() override {
    if (!FDone) {
      delete root;
      FReturnAST = nullptr;
    }
  }
  TRuleASTPair(const TRuleASTPair&) = delete;
  TRuleASTPair& operator=(const TRuleASTPair&) = delete;

  AST* release() {
    AST* Result = root;
    root = nullptr;
    child = nullptr;
    FDone = true;
    return Result;
  }
  void discard() {
    delete root;
    root = nullptr;
    child = nullptr;
    FReturnAST = nullptr;
    FDone = true;
  }

 private:
  AST*& FReturnAST;
  bool FDone = false;
};

class TASTArray {
 public:
  explicit TASTArray(Integer capacity);
  // Stores node (nullptr allowed) at the next index and returns the array, so adds chain;
  // beyond the capacity raises the range error.
  TASTArray& add(AST* node);

  Integer size = 0;     // entries added
  TArrayOfAST _array;   // capacity entries, nullptr at creation
};

class TASTFactory {
 public:
  // Default class "TCommonAST".
  TASTFactory();
  // Default class nodeTypeName (TypeLoadException when not registered); the creator table
  // holds "antlr.CommonAST" and "antlr.CommonASTWithHiddenTokens".
  explicit TASTFactory(StringView nodeTypeName);
  virtual ~TASTFactory();
  TASTFactory(const TASTFactory&) = delete;
  TASTFactory& operator=(const TASTFactory&) = delete;

  // Types below 4 raise ANTLRException "Internal parser error: Cannot change AST Node Type for
  // Token ID '<type>'"; a type beyond the table grows it.
  void setTokenTypeASTNodeType(Integer tokenType, StringView NodeTypeName);
  // The same with a class already found (not nullptr), for callers that look classes up once
  // for many factories.
  void setTokenTypeASTNodeClass(Integer tokenType, TClassHandle NodeClass);
  void registerFactory(Integer NodeType, StringView NodeTypeName) { setTokenTypeASTNodeType(NodeType, NodeTypeName); }
  // The table gets exactly NodeType + 1 entries; entries that fit keep their classes.
  void setMaxNodeType(Integer NodeType);
  // Stores the creator (not owned) under the type in decimal and under its node type name.
  void setTokenTypeASTNodeCreator(Integer NodeType, TASTNodeCreator* creator);
  // The default creator (not owned), or nullptr.
  void setASTNodeCreator(TASTNodeCreator* creator) { defaultCreator_ = creator; }
  Integer getMaxNodeType() const { return static_cast<Integer>(nodeTypeObjectList_.size()) - 1; }

  virtual void addASTChild(TASTPair& currentAST, AST* child);
  // A default node, not initialised.
  virtual AST* createAST();
  virtual AST* createAST(Integer Type);
  virtual AST* createAST(Integer Type, StringView txt);
  virtual AST* createAST(Integer Type, StringView txt, StringView ASTNodeTypeName);
  virtual AST* createAST(const Token* tok, StringView ASTNodeTypeName);
  // nullptr for nullptr; else a node of the same class, type and text, without links.
  virtual AST* createAST(const AST* aNode);
  // nullptr for nullptr; else a node for the token's type initialised from the token.
  virtual AST* createAST(const Token* tok);
  virtual AST* dup(const AST* t);
  // Copies of t and each later sibling with their subtrees, linked in order.
  virtual AST* dupList(const AST* t);
  // A copy of t with its subtree (not its siblings).
  virtual AST* dupTree(const AST* t);
  // Entry 0 becomes the root (its earlier children are dropped, not freed: they stay the
  // caller's); each later non-null entry, with any siblings it brings, is linked as the next
  // child. Without entry 0 the first non-null entry heads a flat sibling list. nullptr for an
  // empty array.
  virtual AST* make(const TArrayOfAST& nodes);
  virtual AST* make(const TASTArray& nodes) { return make(nodes._array); }
  // root takes the pair's tree as its last child and becomes the pair's root.
  virtual void makeASTRoot(TASTPair& currentAST, AST* root);
  // Drops a default creator of another class; the default class becomes t.
  virtual void setASTNodeType(StringView t);
  // e as a line on the error writer.
  virtual void error(const String& e);

 private:
  TClassHandle loadNodeTypeObject(StringView name) const;
  AST* createFromNodeTypeObject(TClassHandle aClass) const;
  AST* createFromNodeName(StringView name) const;
  AST* createFromAST(const AST* node) const;
  AST* createFromNodeType(Integer type) const;
  // The class entry of a user type, the table grown to hold it.
  TClassHandle& nodeTypeSlot(Integer tokenType);
  // The creator stored under the type in decimal, without building the decimal text.
  TASTNodeCreator* creatorOfType(Integer type) const;
  void mirrorTypeCreator(StringView name);

  TClassHandle defaultASTNodeTypeObject_ = nullptr;  // class of nodes without their own class
  TASTNodeCreator* defaultCreator_ = nullptr;         // not owned
  TArrayOfType nodeTypeObjectList_;                   // class per token type; nullptr: default
  std::unique_ptr<TAntlrHashTable> typename2creator_; // class name or type in decimal to creator
  std::vector<TASTNodeCreator*> typeCreators_;        // typename2creator_'s decimal entries by type
  bool largeTypeKeys_ = false;                        // a decimal entry too large to mirror exists
};

}  // namespace ledgora
