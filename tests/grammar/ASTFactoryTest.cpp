#include "ASTFactory.h"

#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "Console.h"
#include "GrammarTestUtil.h"
#include "RecognitionException.h"

namespace ledgora {
namespace {

class TSelectNode : public TCommonAST {
  LEDGORA_ANTLR_CLASS(TSelectNode)
};

class TFailingNode : public TCommonAST {
  LEDGORA_ANTLR_CLASS(TFailingNode)
 public:
  void AfterConstruction() override { throw Exception(u"no"); }
};

class TNullCreator : public TASTNodeCreator {
 public:
  String GetASTNodeTypeName() const override { return u"TNothing"; }
  AST* CreateNode() override { return nullptr; }
};

class TSelectCreator : public TASTNodeCreator {
 public:
  String GetASTNodeTypeName() const override { return u"TSelectNode"; }
  AST* CreateNode() override {
    ++Made;
    return new TSelectNode();
  }
  int Made = 0;
};

class ASTFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGrammarRuntime();
    TClassRegistry::RegisterClass(TSelectNode::StaticClass());
    TClassRegistry::RegisterClass(TFailingNode::StaticClass());
  }
  TASTFactory F;
};

template <class E>
String MessageOf(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const E& e) {
    return e.Message();
  }
  return u"(no error)";
}

TEST_F(ASTFactoryTest, TypeTable) {
  EXPECT_EQ(F.getMaxNodeType(), 4);  // 5 entries at creation
  EXPECT_EQ(MessageOf<ANTLRException>([&] { F.setTokenTypeASTNodeType(3, u"TSelectNode"); }),
            u"Internal parser error: Cannot change AST Node Type for Token ID '3'");
  F.setTokenTypeASTNodeType(5, u"TSelectNode");
  EXPECT_EQ(F.getMaxNodeType(), 5);
  F.registerFactory(9, u"TCommonAST");
  EXPECT_EQ(F.getMaxNodeType(), 9);
  std::unique_ptr<AST> Five(F.createAST(5, u"x"));
  EXPECT_EQ(Five->ClassName(), u"TSelectNode");  // kept through the growth
  EXPECT_EQ(MessageOf<TypeLoadException>([&] { F.setTokenTypeASTNodeType(6, u"TMissing"); }),
            u"Unable to load AST Node Type: 'TMissing'");
  EXPECT_EQ(MessageOf<TypeLoadException>([&] { F.setTokenTypeASTNodeType(6, u""); }),
            u"Unable to load AST Node Type: ''");
}

TEST_F(ASTFactoryTest, LargeGrammarMapping) {
  F.setMaxNodeType(547);
  for (Integer t = 252; t <= 547; ++t) F.setTokenTypeASTNodeType(t, u"TSelectNode");
  TCommonToken Mapped(300, u"q"), Plain(10, u"p");
  std::unique_ptr<AST> A(F.createAST(&Mapped)), B(F.createAST(&Plain));
  EXPECT_EQ(A->ClassName(), u"TSelectNode");
  EXPECT_EQ(A->getText(), u"q");
  EXPECT_EQ(A->Get_Type(), 300);
  EXPECT_EQ(B->ClassName(), u"TCommonAST");
  EXPECT_EQ(MessageOf<EAssertionFailed>([&] { F.createAST(548); }), u"Invalid AST node type!");
  EXPECT_EQ(MessageOf<EAssertionFailed>([&] { F.createAST(-1); }), u"Invalid AST node type!");
  EXPECT_EQ(F.createAST(static_cast<const Token*>(nullptr)), nullptr);
}

TEST_F(ASTFactoryTest, CreatorsByNameAndType) {
  F.setMaxNodeType(9);
  std::unique_ptr<AST> ByName(F.createAST(7, u"t", u"ANTLR.COMMONASTWITHHIDDENTOKENS"));
  EXPECT_EQ(ByName->ClassName(), u"TCommonASTWithHiddenTokens");
  EXPECT_EQ(ByName->Get_Type(), 7);
  std::unique_ptr<AST> ByClass(F.createAST(7, u"t", u"TSelectNode"));
  EXPECT_EQ(ByClass->ClassName(), u"TSelectNode");

  TSelectCreator Creator;
  F.setTokenTypeASTNodeCreator(4, &Creator);
  std::unique_ptr<AST> ByType(F.createAST(4));
  EXPECT_EQ(Creator.Made, 1);
  std::unique_ptr<AST> Like(F.createAST(ByType.get()));  // by the node's class name
  EXPECT_EQ(Creator.Made, 2);
  EXPECT_EQ(Like->Get_Type(), 4);

  TNullCreator Null;
  F.setTokenTypeASTNodeCreator(6, &Null);
  EXPECT_EQ(MessageOf<ArgumentException>([&] { F.createAST(6); }), u"Unable to create AST Node Type: 'TNothing'");
  EXPECT_EQ(MessageOf<ArgumentException>([&] { F.createAST(1, u"", u"TNothing"); }),
            u"Unable to create AST Node Type: 'TNothing'");
  EXPECT_EQ(MessageOf<ArgumentException>([&] { F.createAST(1, u"", u"TFailingNode"); }),
            u"Unable to create AST Node Type: 'TFailingNode'");
}

// Creators live in one name table: under the type in decimal and under their class name. A
// creator whose class name is itself a decimal number therefore also serves that type, and a
// later creator for a type replaces the earlier one.
class TNumberedCreator : public TSelectCreator {
 public:
  String GetASTNodeTypeName() const override { return u"12"; }
};

TEST_F(ASTFactoryTest, TypeCreatorsFollowTheNameTable) {
  F.setMaxNodeType(20);
  TNumberedCreator Numbered;
  F.setTokenTypeASTNodeCreator(5, &Numbered);
  std::unique_ptr<AST> ByType(F.createAST(5));
  std::unique_ptr<AST> ByItsName(F.createAST(12));
  EXPECT_EQ(Numbered.Made, 2);
  std::unique_ptr<AST> Other(F.createAST(13));
  EXPECT_EQ(Other->ClassName(), u"TCommonAST");
  EXPECT_EQ(Numbered.Made, 2);

  TSelectCreator Later;
  F.setTokenTypeASTNodeCreator(12, &Later);
  std::unique_ptr<AST> Replaced(F.createAST(12));
  EXPECT_EQ(Later.Made, 1);
  EXPECT_EQ(Numbered.Made, 2);
}

TEST_F(ASTFactoryTest, DefaultClassAndCreator) {
  TSelectCreator Creator;
  F.setASTNodeCreator(&Creator);
  std::unique_ptr<AST> a(F.createAST(2));
  EXPECT_EQ(Creator.Made, 1);
  F.setASTNodeType(u"TSelectNode");  // same name: the creator stays
  std::unique_ptr<AST> b(F.createAST());
  EXPECT_EQ(Creator.Made, 2);
  F.setASTNodeType(u"TCommonAST");  // another class drops it
  std::unique_ptr<AST> c(F.createAST(2));
  EXPECT_EQ(Creator.Made, 2);
  EXPECT_EQ(c->ClassName(), u"TCommonAST");
  EXPECT_THROW(F.setASTNodeType(u"TMissing"), TypeLoadException);
  EXPECT_THROW(TASTFactory(u"TMissing"), TypeLoadException);
}

TEST_F(ASTFactoryTest, Make) {
  F.setMaxNodeType(9);
  AST* a = F.createAST(4, u"a");
  AST* b = F.createAST(4, u"b");
  std::unique_ptr<AST> Flat(F.make(TASTArray(3).add(nullptr).add(a).add(b)));
  EXPECT_EQ(Flat->ToStringList(), u" a b");

  AST* r = F.createAST(5, u"r");
  AST* Old = F.createAST(4, u"old");
  r->AddChild(Old);
  AST* x = F.createAST(4, u"x");
  x->SetNextSibling(F.createAST(4, u"y"));  // an entry that brings siblings brings them all
  std::unique_ptr<AST> Tree(F.make(TASTArray(3).add(r).add(x).add(F.createAST(4, u"z"))));
  EXPECT_EQ(Tree->ToStringList(), u" ( r x y z )");
  delete Old;  // dropped, not freed: it stays the caller's

  EXPECT_EQ(F.make(TArrayOfAST{}), nullptr);
  TASTArray Two(2);
  Two.add(nullptr).add(nullptr);
  EXPECT_THROW(Two.add(nullptr), ERangeError);
}

TEST_F(ASTFactoryTest, PairBuilding) {
  F.setMaxNodeType(9);
  TASTPair Pair;
  EXPECT_EQ(Pair.ToString(), u"[null,null]");
  AST* a = F.createAST(4, u"a");
  a->SetNextSibling(F.createAST(4, u"b"));
  a->getNextSibling()->SetNextSibling(F.createAST(4, u"c"));
  F.addASTChild(Pair, a);
  EXPECT_EQ(Pair.root, a);
  EXPECT_EQ(Pair.child->getText(), u"c");  // the last of the siblings
  F.addASTChild(Pair, nullptr);
  EXPECT_EQ(Pair.ToString(), u"[a,c]");
  delete Pair.root;

  TASTPair P2;
  AST* Only = F.createAST(4, u"a");
  F.addASTChild(P2, Only);
  AST* R = F.createAST(5, u"R");
  F.makeASTRoot(P2, R);
  EXPECT_EQ(P2.root, R);
  EXPECT_EQ(P2.child, Only);
  EXPECT_EQ(R->ToStringList(), u" ( R a )");
  F.addASTChild(P2, F.createAST(4, u"b"));
  EXPECT_EQ(R->ToStringList(), u" ( R a b )");
  TASTPair Copy = P2.copy();
  EXPECT_EQ(Copy.root, R);
  delete P2.root;
}

TEST_F(ASTFactoryTest, DupTreeAndList) {
  F.setMaxNodeType(9);
  AST* r = F.createAST(5, u"r");
  r->AddChild(F.createAST(4, u"a"));
  r->getFirstChild()->AddChild(F.createAST(4, u"a1"));
  r->AddChild(F.createAST(4, u"b"));
  r->SetNextSibling(F.createAST(6, u"s"));
  std::unique_ptr<AST> Orig(r);
  std::unique_ptr<AST> Tree(F.dupTree(r));
  EXPECT_EQ(Tree->ToStringList(), u" ( r ( a a1 ) b )");
  std::unique_ptr<AST> List(F.dupList(r));
  EXPECT_EQ(List->ToStringList(), u" ( r ( a a1 ) b ) s");
  EXPECT_EQ(F.dup(nullptr), nullptr);
  EXPECT_EQ(F.dupList(nullptr), nullptr);
}

TEST_F(ASTFactoryTest, ErrorGoesToTheErrorWriter) {
  testing::TLineCollector Errors;
  F.error(u"bad node");
  EXPECT_EQ(Errors.Text, u"bad node\n\r");
}

}  // namespace
}  // namespace ledgora
