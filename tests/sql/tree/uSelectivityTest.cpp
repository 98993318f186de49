#include "uSqlCatalogue.h"

#include <gtest/gtest.h>

#include "SqlTreeStandIn.h"
#include "uColumn.h"
#include "uQueryTree.h"
#include "uSelectStatement.h"
#include "uTable.h"

namespace ledgora::sql {
namespace {

// The WHERE clause's estimate, optionally for one FROM table of the statement.
struct TFixture : standin::TStandInFixture {
  double Where(const String& Sql, Integer RelationIndex = -1) {
    Statement = Prepare(Sql);
    const TTable* relation = RelationIndex >= 0 ? Statement->GetTable(RelationIndex) : nullptr;
    return Statement->GetWhereClause()->GetSelectivityForTable(relation);
  }
  std::unique_ptr<TSelectStatement> Statement;
};

TEST(Selectivity, FixedFractionsByKind) {
  TFixture fx;
  struct TCase {
    const char* Name;
    const char16_t* Sql;
    double Expected;
  } cases[] = {
      {"AND multiplies", u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A' AND POSTED = POSTED", 0.05},
      {"OR adds less the overlap", u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A' OR POSTED = POSTED", 0.55},
      {"NOT", u"SELECT AMOUNT FROM SALES WHERE NOT AGENT = 'A'", 0.9},
      {"BETWEEN", u"SELECT AMOUNT FROM SALES WHERE AMOUNT BETWEEN 1 AND 2", 0.25},
      {"range", u"SELECT AMOUNT FROM SALES WHERE AMOUNT > 1", 1.0 / 3},
      {"not equal", u"SELECT AMOUNT FROM SALES WHERE AGENT <> 'A'", 0.9},
      {"is null", u"SELECT AMOUNT FROM SALES WHERE AGENT IS NULL", 0.1},
      {"in list of three", u"SELECT AMOUNT FROM SALES WHERE AGENT IN ('A', 'B', 'C')", 0.3},
      {"in list of nine", u"SELECT AMOUNT FROM SALES WHERE AGENT IN ('A','B','C','D','E','F','G','H','I')", 0.5},
      {"like an equality", u"SELECT AMOUNT FROM SALES WHERE AGENT LIKE 'ABC'", 0.1},
      {"like a prefix", u"SELECT AMOUNT FROM SALES WHERE AGENT LIKE 'AB%'", 1.0 / 3},
      {"like anything", u"SELECT AMOUNT FROM SALES WHERE AGENT LIKE '%'", 0.1},
      {"document type N", u"SELECT AMOUNT FROM SALES WHERE DOCUMENTTYPE = 'N'", 0.01},
      {"document type H", u"SELECT AMOUNT FROM SALES WHERE DOCUMENTTYPE = 'H'", 0.99},
      {"document type lower case", u"SELECT AMOUNT FROM SALES WHERE DOCUMENTTYPE = 'n'", 0.1},
      {"boolean column", u"SELECT AMOUNT FROM SALES WHERE POSTED = POSTED", 0.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(fx.Where(c.Sql), c.Expected, 1e-12);
  }
}

TEST(Selectivity, IndexesTableSizesAndTheDictionary) {
  TFixture fx;
  // A unique single-field index: one row in the table's count; none of an empty table.
  EXPECT_EQ(fx.Where(u"SELECT NAME FROM GLACCT WHERE CODE = 'X'"), 0);
  fx.Catalogue.AddTable(u"GLACCT").Rows = 1000;
  EXPECT_NEAR(fx.Where(u"SELECT NAME FROM GLACCT WHERE CODE = 'X'"), 0.001, 1e-12);

  // A join equality for the table whose column has no unique index: one row of the other.
  fx.Catalogue.AddTable(u"GLACCT").Rows = 50;
  fx.Catalogue.AddTable(u"DEBTORS").Rows = 400;
  EXPECT_NEAR(fx.Where(u"SELECT G.NAME FROM GLACCT G, DEBTORS D WHERE D.GLCODE = G.CODE", 1), 0.02, 1e-12);

  // The dictionary: a domain drawing from a table of 9 rows, a module code, ID relations.
  fx.Catalogue.AddTable(u"AGENTS").Rows = 9;
  fx.Catalogue.AddTable(u"DEBTORS").Rows = 4;
  fx.Catalogue.Domains[u"Agent Code"] = u"AGENTS";
  fx.Catalogue.Domains[u"Module Code"] = u"";
  fx.Catalogue.IdRelations[u"SALES.ACCOUNT"] = u"DEBTORS";
  fx.Catalogue.IdRelations[u"SALES.AGENT"] = u"DEBTORS";
  ClearTableRowCountCache();
  struct TCase {
    const char* Name;
    const char16_t* Sql;
    const char16_t* Domain;
    double Expected;
  } cases[] = {
      {"meta domain", u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A'", u"Agent Code", 0.1},
      {"module code", u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A'", u"Module Code", 0.9},
      {"required ID field", u"SELECT AMOUNT FROM SALES WHERE ACCOUNT = 'A'", u"", 0.25},
      {"optional ID field", u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A'", u"", 0.2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fx.Statement = fx.Prepare(c.Sql);
    TExpression* where = fx.Statement->GetWhereClause();
    where->GetLeft()->GetColumn()->DomainName = c.Domain;
    EXPECT_NEAR(where->GetSelectivityForTable(nullptr), c.Expected, 1e-12);
  }

  // The row source names a field's domain; resolution gives it to the column.
  fx.Catalogue.AddTable(u"SALES").FieldDomains[u"AGENT"] = u"Agent Code";
  EXPECT_NEAR(fx.Where(u"SELECT AMOUNT FROM SALES WHERE AGENT = 'A'"), 0.1, 1e-12);
  EXPECT_EQ(fx.Statement->GetWhereClause()->GetLeft()->GetColumn()->DomainName, u"Agent Code");

  // Counts are read once and served from the cache until it is cleared (the statement reads
  // them through the same cache).
  fx.Catalogue.AddTable(u"DEBTORS").Rows = 9;
  EXPECT_NEAR(fx.Where(u"SELECT AMOUNT FROM SALES WHERE ACCOUNT = 'A'"), 0.25, 1e-12);
  EXPECT_EQ(fx.Statement->GetTableRowCount(u"debtors"), 4);
  ClearTableRowCountCache();
  EXPECT_NEAR(fx.Where(u"SELECT AMOUNT FROM SALES WHERE ACCOUNT = 'A'"), 1.0 / 9, 1e-12);
  EXPECT_EQ(fx.Statement->GetTableRowCount(u"DEBTORS"), 9);
}

// A selectivity hint wins over every estimate, from both entries.
TEST(Selectivity, HintOverridesTheEstimate) {
  TFixture fx;
  fx.Where(u"SELECT AMOUNT FROM SALES WHERE AMOUNT > 1 AND AGENT = 'A'");
  TExpression* where = fx.Statement->GetWhereClause();
  EXPECT_NEAR(where->GetSelectivity(), 1.0 / 30, 1e-12);
  where->GetLeft()->SetSelectivityOverride(0.7);
  EXPECT_NEAR(where->GetLeft()->GetSelectivity(), 0.7, 1e-12);
  EXPECT_NEAR(where->GetLeft()->GetSelectivityForTable(fx.Statement->GetTable(0)), 0.7, 1e-12);
  EXPECT_NEAR(where->GetSelectivityForTable(nullptr), 0.07, 1e-12);
}

}  // namespace
}  // namespace ledgora::sql
