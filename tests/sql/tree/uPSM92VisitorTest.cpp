#include "uPSM92Visitor.h"

#include <gtest/gtest.h>

#include "Console.h"
#include "Exception.h"
#include "Stream.h"
#include "Strings.h"
#include "Token.h"
#include "uQueryExceptions.h"
#include "uStream.h"

namespace ledgora::sql {
namespace {

// A visitor that counts the BETWEEN and qualified-name visits and writes names to the console.
class TCountingVisitor : public TPSM92Visitor {
 public:
  using TPSM92Visitor::TPSM92Visitor;
  void VisitBetweenPredicate(TBetweenPredicate&) override { ++Betweens; }
  void VisitQualifiedName(TQualifiedName& aNode) override { Console().Write(aNode.getFirstChild()->getText()); }
  String VisitorName() const override { return u"Counting"; }
  int Betweens = 0;
};

template <class C>
C* Node(const char16_t* Text, std::initializer_list<AST*> Children = {}) {
  auto* n = new C();
  n->initialize(1, Text);
  for (AST* c : Children) n->AddChild(c);
  return n;
}

TEST(PSM92Visitor, DispatchesEachNodeToItsOwnOperation) {
  RegisterSqlNodeClasses();
  TCountingVisitor visitor(nullptr, false);
  std::unique_ptr<TBetweenPredicate> between(Node<TBetweenPredicate>(u"between"));
  visitor.visit(between.get());
  EXPECT_EQ(visitor.Betweens, 1);
  // Classes without an operation of their own, and the base, call nothing.
  std::unique_ptr<TColumnAlias> alias(Node<TColumnAlias>(u"column_alias"));
  std::unique_ptr<TTessarineASTNode> bare(Node<TTessarineASTNode>(u"x"));
  EXPECT_NO_THROW(visitor.visit(alias.get()));
  EXPECT_NO_THROW(visitor.visit(bare.get()));
  // An operation the concrete visitor does not override is the abstract-method error.
  std::unique_ptr<TLikePredicate> like(Node<TLikePredicate>(u"like"));
  EXPECT_THROW(visitor.visit(like.get()), EAbstractError);
  EXPECT_THROW(visitor.DatabaseName(), EAbstractError);
  EXPECT_EQ(visitor.VisitorName(), u"Counting");
}

TEST(PSM92Visitor, ScriptStreamOwnership) {
  TCountingVisitor own(nullptr, true);
  EXPECT_TRUE(own.GetDoBatchCommands());
  EXPECT_EQ(own.GetScript().GetPosition(), 0);
  EXPECT_EQ(own.GetScript().GetSize(), 0);
  // A caller's stream is written into and never freed by the visitor.
  TMemoryStream memory;
  TTextStream text(&memory);
  {
    TCountingVisitor borrowed(&text, false);
    borrowed.GetScript().PutString(u"abc");
  }
  // still usable after the visitor is gone
  text.PutString(u"d");
}

TEST(PSM92Visitor, ModulesAnonymousAndNamed) {
  RegisterSqlNodeClasses();
  String out;
  Console().SetOutWriteEvent([&out](const String& Piece) { out += Piece; });
  auto module = [](const char16_t* Name) {
    auto* name = Node<TQualifiedName>(u"qualified_name", {Node<TTessarineASTNode>(Name)});
    auto* contents = Node<TModuleContents>(u"module_contents", {Node<TBetweenPredicate>(u"between")});
    return std::unique_ptr<TCreateModule>(Node<TCreateModule>(u"create_module", {name, contents}));
  };
  TCountingVisitor visitor(nullptr, false);
  auto anonymous = module(u"ANONYMOUS");
  visitor.visit(anonymous.get());
  EXPECT_EQ(visitor.Betweens, 1);
  EXPECT_TRUE(out.empty());
  auto named = module(u"PAYROLL");
  visitor.visit(named.get());
  EXPECT_EQ(visitor.Betweens, 2);
  EXPECT_NE(out.find(u"CREATE package body PAYROLL"), String::npos);
  EXPECT_NE(out.find(u"END PAYROLL"), String::npos);
  Console().SetOutWriteEvent(nullptr);
}

// Comments read next to keywords end on the structured nodes around them.
TEST(SyntaxTreeComments, MoveFromBareNodesToTheirNeighbours) {
  RegisterSqlNodeClasses();
  std::unique_ptr<TSqlCondition> parent(Node<TSqlCondition>(u"condition"));
  auto* keyword = Node<TTessarineASTNode>(u"WHERE");
  auto* before = new TCommonHiddenStreamToken(1, u"/* before */");
  auto* after = new TCommonHiddenStreamToken(1, u"-- after");
  keyword->SetCommentChains(before, after);
  parent->SetFirstChild(keyword);
  EXPECT_EQ(parent->GetBeforeCommentNode(), before);
  EXPECT_EQ(parent->GetAfterCommentNode(), after);
  EXPECT_EQ(keyword->GetBeforeCommentNode(), nullptr);
  EXPECT_EQ(keyword->GetAfterCommentNode(), nullptr);
  String dump = parent->ToTreeText();
  EXPECT_NE(dump.find(u"Before Comment"), String::npos);
  EXPECT_NE(dump.find(u"After Comment"), String::npos);

  auto* term = Node<TBooleanTerm>(u"boolean_term");
  keyword->SetNextSibling(term);
  EXPECT_EQ(term->GetBeforeCommentNode(), after);
  EXPECT_EQ(parent->GetAfterCommentNode(), nullptr);
  EXPECT_EQ(keyword->GetAfterCommentNode(), nullptr);
}

// The text constructors raise the parser's error instead of giving part of a tree.
TEST(SyntaxTreeConstructors, ConditionAndAssignmentFromText) {
  auto condition = TSqlCondition::CreateCondition(u"A.CODE", u"'X'", u"=");
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->getNextSibling(), nullptr);
  EXPECT_NE(condition->ToTreeText().find(u"TComparisonPredicate"), String::npos);
  EXPECT_THROW(TSqlCondition::CreateCondition(u"A.CODE", u"", u"="), ZervaneSqlException);
  EXPECT_THROW(TSqlCondition::CreateCondition(u"A.CODE", u"1", u"=="), ZervaneSqlException);

  auto assignment = TAssignmentStatement::CreateAssignmentStatement(u"X", u"X + 1");
  ASSERT_NE(assignment, nullptr);
  EXPECT_NE(assignment->ToTreeText().find(u"TAssignmentSource"), String::npos);
  EXPECT_THROW(TAssignmentStatement::CreateAssignmentStatement(u"X", u"+"), ZervaneSqlException);
}

}  // namespace
}  // namespace ledgora::sql
