#include "uParserTool.h"

#include <gtest/gtest.h>

#include "Exception.h"
#include "Strings.h"
#include "uQueryExceptions.h"
#include "uSqlNodeClasses.h"
#include "uPsm92Tables.h"

namespace ledgora::sql {
namespace {

// Class names of the nodes of a tree, in pre-order.
void Collect(const AST* n, std::vector<std::string>& out) {
  for (; n; n = n->getNextSibling()) {
    out.push_back(StringToUTF8(n->ClassName()));
    Collect(n->getFirstChild(), out);
  }
}

bool Has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(ParserTool, BuildsTheRegisteredNodeClasses) {
  TParserTool tool;
  auto parser = tool.CreateParser(u"SELECT A.CODE, COUNT(*) FROM DEBTORS A WHERE A.BAL > 10 ORDER BY 1", u"sql_start_rule");
  ASSERT_NE(parser->getAST(), nullptr);
  std::vector<std::string> classes;
  Collect(parser->getAST(), classes);
  for (const char* c : {"TQuerySpec", "TSelectList", "TWhereClause", "TTessarineASTNode"}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(Has(classes, c));
  }
  // Every node of the tree is a syntax-tree node with its parent set.
  std::vector<const AST*> work{parser->getAST()};
  while (!work.empty()) {
    const AST* n = work.back();
    work.pop_back();
    for (const AST* c = n->getFirstChild(); c; c = c->getNextSibling()) {
      auto* node = dynamic_cast<const TTessarineASTNode*>(c);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->GetParent(), n);
      work.push_back(c);
    }
  }
  EXPECT_FALSE(tool.GetError());
}

TEST(ParserTool, OtherStartRulesAndErrors) {
  TParserTool tool;
  EXPECT_NE(tool.CreateParser(u"A.X = 1 AND B LIKE 'a%'", u"search_condition")->getAST(), nullptr);
  EXPECT_NE(tool.CreateParser(u"GLACCT.Code DESC", u"sort_spec")->getAST(), nullptr);
  try {
    tool.CreateParser(u"SELECT FROM WHERE", u"sql_start_rule");
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_FALSE(e.Message().empty());
    EXPECT_EQ(e.Message(), tool.GetErrors());
  }
  try {
    tool.CreateParser(u"SELECT 1", u"SQL_START_RULE");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Unknown Parser Rule SQL_START_RULE", 0), 0u);
  }
}

TEST(TessarineASTNode, SearchesAndEditing) {
  RegisterSqlNodeClasses();
  // root(a:1, b:2(c:1, d:3), e:1)
  auto* root = new TTessarineASTNode();
  auto mk = [](int type, const char16_t* text) {
    auto* n = new TTessarineASTNode();
    n->initialize(type, text);
    return n;
  };
  auto *a = mk(1, u"a"), *b = mk(2, u"b"), *c = mk(1, u"c"), *d = mk(3, u"d"), *e = mk(1, u"e");
  root->AddChild(a);
  root->AddChild(b);
  root->AddChild(e);
  b->AddChild(c);
  b->AddChild(d);
  EXPECT_EQ(root->GetNodeCount(1), 2);
  EXPECT_EQ(root->GetNthNode(1, 1), e);
  EXPECT_EQ(root->FindNode(3), nullptr);  // only along first children
  EXPECT_EQ(b->FindNode(3), d);
  EXPECT_EQ(d->FindParent(2), b);
  EXPECT_EQ(b->FindParent(2), nullptr);
  EXPECT_EQ(a->GetNode(1), nullptr);
  EXPECT_EQ(a->GetNodeCount(1), 0);
  auto found = root->SearchForNodes(1);
  EXPECT_EQ(found, (std::vector<TTessarineASTNode*>{a, e, c}));

  root->DeleteNode(a);
  EXPECT_EQ(root->getFirstChild(), b);
  EXPECT_EQ(a->getNextSibling(), nullptr);
  root->InsertAsFirstChild(a);
  EXPECT_EQ(root->getFirstChild(), a);
  EXPECT_EQ(a->getNextSibling(), b);

  auto* f = mk(4, u"f");
  root->ReplaceNode(b, f);
  EXPECT_EQ(a->getNextSibling(), f);
  EXPECT_EQ(f->getNextSibling(), e);
  EXPECT_EQ(f->GetParent(), root);
  b->SetNextSibling(nullptr);
  delete b;

  a->Visited = a->Processed = a->Ignored = true;
  root->ResetProcessed();
  EXPECT_FALSE(a->Visited);
  EXPECT_FALSE(a->Processed);
  EXPECT_TRUE(a->Ignored);
  a->Ignored = true;
  EXPECT_EQ(StringToUTF8(root->ToTreeText()),
            " a      [TTessarineASTNode]  [I]\r\n f      [TTessarineASTNode]\r\n e      [TTessarineASTNode]\r\n");
  delete root;
}

}  // namespace
}  // namespace ledgora::sql
