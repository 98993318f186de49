#include "AST.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ClassRegistry.h"
#include "RecognitionException.h"
#include "Strings.h"

namespace ledgora {
namespace {

// A node class that counts live instances and initialises itself in the post-construction
// hook, as the syntax-tree classes of the SQL and OData parsers do.
class TCountedAST : public TCommonASTWithHiddenTokens {
  LEDGORA_ANTLR_CLASS(TCountedAST)
 public:
  TCountedAST() { ++Live; }
  ~TCountedAST() override { --Live; }
  void AfterConstruction() override {
    TCommonASTWithHiddenTokens::AfterConstruction();
    Hooked = true;
  }
  bool Hooked = false;
  static inline std::atomic<int> Live{0};
};

AST* N(Integer Type, StringView Text) {
  auto* n = new TCommonAST();
  n->initialize(Type, Text);
  return n;
}

// Builds a tree from nested lists: T(root, {children...}).
AST* T(AST* Root, std::initializer_list<AST*> Children) {
  for (AST* c : Children) Root->AddChild(c);
  return Root;
}

struct TOwned {
  explicit TOwned(AST* a) : Node(a) {}
  ~TOwned() { delete Node; }
  AST* operator->() const { return Node; }
  AST* Node;
};

TEST(AST, EqualsIgnoresAsciiCaseOfText) {
  TOwned a(N(4, u"abc")), b(N(4, u"ABC")), c(N(5, u"abc")), e1(N(4, u"")), e2(N(4, u""));
  EXPECT_TRUE(a->Equals(b.Node));
  EXPECT_FALSE(a->Equals(c.Node));
  EXPECT_FALSE(a->Equals(nullptr));
  EXPECT_TRUE(e1->Equals(e2.Node));
}

TEST(AST, TreeAndPartialEquality) {
  TOwned abc(T(N(4, u"a"), {N(5, u"b"), N(6, u"c")}));
  TOwned ab(T(N(4, u"a"), {N(5, u"b")}));
  TOwned abc2(T(N(4, u"A"), {N(5, u"B"), N(6, u"C")}));
  EXPECT_FALSE(abc->EqualsTree(ab.Node));
  EXPECT_TRUE(abc->EqualsTree(abc2.Node));
  EXPECT_TRUE(abc->EqualsTreePartial(ab.Node));
  EXPECT_FALSE(ab->EqualsTreePartial(abc.Node));
  EXPECT_TRUE(abc->EqualsTreePartial(nullptr));
  EXPECT_FALSE(abc->EqualsList(nullptr));
  EXPECT_TRUE(abc->EqualsListPartial(nullptr));
  // A leaf against a node with children: not equal as trees, but partially equal the other way.
  TOwned a(N(4, u"a"));
  EXPECT_FALSE(a->EqualsTree(ab.Node));
  EXPECT_TRUE(a->EqualsTreePartial(ab.Node));
  EXPECT_TRUE(ab->EqualsTreePartial(a.Node));
}

TEST(AST, FindAllInPreOrder) {
  // In (x (x y) z (X Y)) the tree (x y) matches the first and the last child, not the root.
  TOwned Root(T(N(4, u"x"), {T(N(4, u"x"), {N(5, u"y")}), N(6, u"z"), T(N(4, u"X"), {N(5, u"Y")})}));
  TOwned Target(T(N(4, u"x"), {N(5, u"y")}));
  auto Found = Root->findAll(Target.Node);
  ASSERT_NE(Found, nullptr);
  std::vector<AST*> Nodes;
  while (Found->hasMoreNodes()) Nodes.push_back(Found->nextNode());
  ASSERT_EQ(Nodes.size(), 2u);
  EXPECT_EQ(Nodes[0], Root->getFirstChild());
  EXPECT_EQ(Nodes[1], Root->getFirstChild()->getNextSibling()->getNextSibling());
  try {
    Found->nextNode();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"NoSuchElement:TASTEnumerator");
  }
  EXPECT_EQ(Root->findAll(nullptr), nullptr);

  // Partially every x matches: the root first, then the nodes of its subtree in order.
  TOwned Sub(N(4, u"x"));
  auto Partial = Root->findAllPartial(Sub.Node);
  std::vector<AST*> P;
  while (Partial->hasMoreNodes()) P.push_back(Partial->nextNode());
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[0], Root.Node);
  EXPECT_EQ(P[1], Root->getFirstChild());
}

TEST(AST, StringForms) {
  TOwned Plus(T(N(4, u"PLUS"), {N(5, u"1"), N(5, u"2")}));
  EXPECT_EQ(Plus->ToStringTree(), u" ( PLUS 1 2 )");
  EXPECT_EQ(Plus->getNumberOfChildren(), 2);
  EXPECT_EQ(Plus->getFirstChild()->getNumberOfChildren(), 0);
  Plus->SetNextSibling(N(6, u"tail"));
  EXPECT_EQ(Plus->ToStringList(), u" ( PLUS 1 2 ) tail");
  EXPECT_EQ(Plus->ToStringTree(), u" ( PLUS 1 2 )");

  TOwned r(T(N(4, u"r"), {N(5, u"a"), T(N(5, u"b"), {N(6, u"c")})}));
  EXPECT_EQ(static_cast<BaseAST*>(r.Node)->ToTree(), u"+--r\r\n   |--a\r\n   +--b\r\n      +--c\r\n");
  EXPECT_EQ(static_cast<BaseAST*>(Plus.Node)->ToTree(u">"), u">|--PLUS\r\n>|  |--1\r\n>|  +--2\r\n>+--tail\r\n");
}

TEST(AST, VerboseStrings) {
  TOwned Sel(N(2, u"select")), Quoted(N(2, u"SeLeCt")), Other(N(1, u"x")), Out(N(7, u"y"));
  BaseAST::setVerboseStringConversion(true, {u"NONE", u"ID", u"\"select\""});
  EXPECT_EQ(Sel->ToString(), u"select");  // equals the name without its quotes
  EXPECT_EQ(Quoted->ToString(), u"SeLeCt");
  EXPECT_EQ(Other->ToString(), u"[x,<ID>]");
  EXPECT_THROW(Out->ToString(), ERangeError);
  BaseAST::setVerboseStringConversion(false, {});
  EXPECT_EQ(Other->ToString(), u"x");
}

TEST(AST, EncodeDecode) {
  TOwned n(N(4, u""));
  auto* b = static_cast<BaseAST*>(n.Node);
  struct Row {
    const char16_t* Text;
    const char16_t* Encoded;
  } Rows[] = {
      {u"a&b'c\\d", u"a&amp;b&apos;c\\d"},
      {u"<x y=\"1\">", u"&lt;x y=&quot;1&quot;&gt;"},
      {u"", u""},
      {u"&&", u"&amp;&amp;"},
  };
  for (const Row& r : Rows) {
    SCOPED_TRACE(StringToUTF8(r.Text));
    EXPECT_EQ(b->encode(r.Text), r.Encoded);
    EXPECT_EQ(b->decode(r.Encoded), r.Text);
  }
  // An ampersand that starts no known entity stays, also near the end.
  EXPECT_EQ(b->decode(u"a&b;&am"), u"a&b;&am");
  EXPECT_EQ(b->decode(u"&amp;lt;"), u"&lt;");
}

TEST(AST, XmlSerialize) {
  TOwned Root(T(N(4, u"a<b"), {N(5, u"x")}));
  std::string Out;
  static_cast<BaseAST*>(Root.Node)->xmlSerialize(Out);
  EXPECT_EQ(UTF16LEBytesToString(Out),
            u"<TCommonAST text=\"a&lt;b\" type=\"4\">\n<TCommonAST text=\"x\" type=\"5\"/></TCommonAST>\n");
}

TEST(AST, CloneUsesTheClassAndItsHook) {
  TClassRegistry::RegisterClass(TCountedAST::StaticClass());
  const int Before = TCountedAST::Live;
  {
    TOwned Root(dynamic_cast<AST*>(TCountedAST::StaticClass()->CreateInstance()));
    AST* r = Root.Node;
    ASSERT_NE(r, nullptr);
    r->initialize(4, u"r");
    r->AddChild(N(5, u"a"));
    r->SetNextSibling(N(6, u"s"));
    EXPECT_EQ(TCountedAST::Live, Before + 1);

    TOwned Single(static_cast<BaseAST*>(r)->Clone(false, true));
    EXPECT_EQ(Single->ClassName(), u"TCountedAST");
    EXPECT_TRUE(dynamic_cast<TCountedAST*>(Single.Node)->Hooked);
    EXPECT_EQ(Single->getFirstChild(), nullptr);
    EXPECT_EQ(Single->getNextSibling(), nullptr);
    EXPECT_EQ(Single->getText(), u"r");

    TOwned Deep(static_cast<BaseAST*>(r)->Clone(true, false));
    EXPECT_EQ(Deep->ToStringList(), u" ( r a )");
    TOwned Both(static_cast<BaseAST*>(r)->Clone(true, true));
    EXPECT_EQ(Both->ToStringList(), u" ( r a ) s");
    EXPECT_NE(Both->getFirstChild(), r->getFirstChild());
  }
  EXPECT_EQ(TCountedAST::Live, Before);
}

TEST(AST, FreeingTheFirstSiblingFreesTheChain) {
  const int Before = TCountedAST::Live;
  AST* First = new TCountedAST();
  AST* Second = new TCountedAST();
  Second->AddChild(new TCountedAST());
  First->SetNextSibling(Second);
  Second->SetNextSibling(new TCountedAST());
  EXPECT_EQ(TCountedAST::Live, Before + 4);
  delete First;
  EXPECT_EQ(TCountedAST::Live, Before);
}

// Deletion must not use a stack frame per node.
TEST(AST, MillionSiblingsAndDeepChainFreeIteratively) {
  {
    AST* Root = N(4, u"root");
    AST* Tail = nullptr;
    for (int i = 0; i < 1000000; ++i) {
      AST* n = N(5, u"");
      if (Tail == nullptr) {
        Root->SetFirstChild(n);
      } else {
        Tail->SetNextSibling(n);
      }
      Tail = n;
    }
    EXPECT_EQ(Root->getNumberOfChildren(), 1000000);
    delete Root;
  }
  {
    AST* Root = N(4, u"root");
    AST* Last = Root;
    for (int i = 0; i < 100000; ++i) {
      AST* n = N(5, u"");
      Last->SetFirstChild(n);
      Last = n;
    }
    delete Root;
  }
  SUCCEED();
}

// Node blocks are kept per thread for reuse: nodes made on one thread and freed on another,
// of two sizes, and nodes made again from the freed blocks keep their own contents.
TEST(AST, NodesFreedOnAnotherThreadAreReusedThere) {
  const int Before = TCountedAST::Live;
  std::vector<AST*> Made;
  std::thread Maker([&] {
    for (int i = 0; i < 2000; ++i) Made.push_back(i % 2 ? N(4, u"plain node text") : new TCountedAST());
  });
  Maker.join();
  EXPECT_EQ(TCountedAST::Live, Before + 1000);
  std::thread User([&] {
    for (AST* n : Made) delete n;
    std::vector<std::unique_ptr<AST>> Again;
    for (int i = 0; i < 2000; ++i) {
      Again.emplace_back(i % 2 ? N(5, u"x") : new TCountedAST());
      if (i % 2) EXPECT_EQ(Again.back()->getText(), u"x");
    }
    EXPECT_EQ(TCountedAST::Live, Before + 1000);
  });
  User.join();
  EXPECT_EQ(TCountedAST::Live, Before);
}

TEST(AST, HiddenTokensBelongToTheNode) {
  // The token the node is made from stays its owner's; the hidden chains go with the node.
  TCommonHiddenStreamToken Main(4, u"x");
  auto* Before1 = new TCommonHiddenStreamToken(5, u"--a");
  auto* Before2 = new TCommonHiddenStreamToken(5, u"--b");
  auto* After1 = new TCommonHiddenStreamToken(5, u"/*c*/");
  Main.setHiddenBefore(Before1);
  Main.setHiddenBefore(Before2);
  Main.setHiddenAfter(After1);
  After1->setHiddenBefore(&Main);  // a link back to the main token must not free it
  auto* Node = new TCommonASTWithHiddenTokens(&Main);
  EXPECT_EQ(Node->getText(), u"x");
  EXPECT_EQ(Node->getHiddenBefore(), Before1);
  EXPECT_EQ(Node->getHiddenAfter(), After1);
  delete Node;  // the sanitizers see a leak or a bad free here
}

TEST(ArrayList, RemoveRangeAndEnumerators) {
  TArrayList l;
  for (int i = 0; i < 5; ++i) l.Add(N(4 + i, String(1, char16_t(u'a' + i))));
  EXPECT_EQ(l.GetlastElement(), 4);
  l.RemoveRange(0, 3);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(dynamic_cast<AST*>(l.GetData(0))->getText(), u"d");
  EXPECT_EQ(dynamic_cast<AST*>(l.GetData(1))->getText(), u"e");
  EXPECT_THROW(l.RemoveRange(1, 2), ERangeError);
  EXPECT_THROW(l.GetData(2), ERangeError);

  TArrayListEnumerator e(&l);
  EXPECT_TRUE(e.hasMoreElements());
  e.nextElement();
  e.nextElement();
  EXPECT_FALSE(e.hasMoreElements());
  try {
    e.nextElement();
    FAIL();
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), u"NoSuchElement: TArrayListEnumerator");
  }
  auto Nodes = l.GetEnumerator();
  EXPECT_EQ(Nodes->nextNode()->getText(), u"d");
  try {
    l.CopyTo();
    FAIL();
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), u"Non tested method called. Please debug");
  }
  TArrayList Empty;
  EXPECT_EQ(Empty.GetlastElement(), -1);
}

TEST(ClassRegistry, FirstRegistrationWinsAndNoneRemoves) {
  InitGrammarRuntime();
  EXPECT_EQ(TClassRegistry::GetClass(u"TCommonAST"), TCommonAST::StaticClass());
  EXPECT_EQ(TClassRegistry::GetClass(u"tcommonast"), TCommonAST::StaticClass());
  EXPECT_EQ(TClassRegistry::GetClass(u"TCommonToken"), TCommonToken::StaticClass());
  TClassRegistry::RegisterClass(u"TCommonAST", TCountedAST::StaticClass());
  EXPECT_EQ(TClassRegistry::GetClass(u"TCommonAST"), TCommonAST::StaticClass());
  TClassRegistry::RegisterClass(u"TCommonAST", nullptr);
  EXPECT_EQ(TClassRegistry::GetClass(u"TCommonAST"), nullptr);
  TClassRegistry::RegisterClass(u"TCommonAST", TCommonAST::StaticClass());
  EXPECT_EQ(TClassRegistry::GetClass(u"TCommonAST"), TCommonAST::StaticClass());
  // A new name registered with no class is kept but reports none.
  TClassRegistry::RegisterClass(u"TPlaceholder", nullptr);
  EXPECT_EQ(TClassRegistry::GetClass(u"TPlaceholder"), nullptr);
  EXPECT_EQ(AST::StaticClass()->CreateInstance(), nullptr);  // abstract classes make nothing
}

}  // namespace
}  // namespace ledgora
