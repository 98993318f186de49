// Statements prepared per second for a point, a range, a join and a group statement, beside
// sqlite3_prepare_v2 on the same statements in the same run: BM_ParserTool parses only (lexer,
// parser, the registered node classes); BM_Prepare parses, builds the query tree and resolves
// it against an in-memory catalogue of the same two tables. SQLite compiles a full program, we
// stop before planning, so the ratio bounds our preparation cost from above. The ratios are
// printed after the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatioReporter.h"
#include "SqlTreeStandIn.h"
#include "Strings.h"
#include "uFunctionRegistry.h"
#include "uParserTool.h"
#include "uQueryTreeBuilder.h"
#include "uSelectStatement.h"
#include "uSqlFunctions.h"
#include "uSqlNodeClasses.h"

using namespace ledgora;
using namespace ledgora::sql;

namespace {

struct TCase {
  const char* Name;
  const char* Sql;
};

const TCase kCases[] = {
    {"point", "SELECT CODE, NAME, BALANCE FROM DEBTORS WHERE CODE = 'ABC001'"},
    {"range", "SELECT CODE, NAME FROM DEBTORS WHERE CODE BETWEEN 'A' AND 'M' AND BALANCE > 100 ORDER BY NAME"},
    {"join",
     "SELECT D.CODE, D.NAME, T.AMOUNT FROM DEBTORS D INNER JOIN TRANS T ON T.ACCOUNT = D.CODE "
     "WHERE T.TDATE >= '2024-01-01' AND D.AREA = 'N'"},
    {"group", "SELECT AREA, COUNT(*), SUM(BALANCE) FROM DEBTORS WHERE BALANCE <> 0 GROUP BY AREA HAVING COUNT(*) > 2"},
};

void BM_ParserTool(benchmark::State& state) {
  const TCase& c = kCases[state.range(0)];
  String text = UTF8ToString(c.Sql);
  TParserTool tool;
  for (auto _ : state) {
    auto parser = tool.CreateParser(text, u"sql_start_rule");
    benchmark::DoNotOptimize(parser->getAST());
  }
  state.SetLabel(c.Name);
  state.SetItemsProcessed(state.iterations());
}

// DEBTORS and TRANS with the columns the statements read, as the SQLite run declares them.
standin::TStandInCatalogue& Catalogue() {
  static standin::TStandInCatalogue* catalogue = [] {
    auto* c = new standin::TStandInCatalogue();
    standin::TStandInTable& debtors = c->AddTable(u"DEBTORS");
    debtors.Fields.Add(u"CODE", ftString, 10, true);
    debtors.Fields.Add(u"NAME", ftString, 30);
    debtors.Fields.Add(u"BALANCE", ftFloat);
    debtors.Fields.Add(u"AREA", ftString, 4);
    debtors.Indexes.Add(u"CODE", u"CODE", TIndexOptions{ixPrimary, ixUnique});
    standin::TStandInTable& trans = c->AddTable(u"TRANS");
    trans.Fields.Add(u"ACCOUNT", ftString, 10);
    trans.Fields.Add(u"TDATE", ftDate);
    trans.Fields.Add(u"AMOUNT", ftFloat);
    RegisterSqlNodeClasses();
    RegisterBuiltInSqlFunctions(TFunctionRegistry::GetRegistry());
    SetSqlCatalogue(c);
    return c;
  }();
  return *catalogue;
}

void BM_Prepare(benchmark::State& state) {
  const TCase& c = kCases[state.range(0)];
  String text = UTF8ToString(c.Sql);
  standin::TStandInCatalogue& catalogue = Catalogue();
  TParserTool tool;
  TQueryTreeBuilder builder(nullptr);
  auto* database = reinterpret_cast<TzvDatabase*>(&catalogue);  // opaque to the stand-in
  for (auto _ : state) {
    auto parser = tool.CreateParser(text, u"sql_start_rule");
    auto statement = builder.BuildSelectStatement(dynamic_cast<TTessarineASTNode*>(parser->getAST()), database,
                                                  false, String(), false, false, false, &catalogue);
    benchmark::DoNotOptimize(statement.get());
  }
  state.SetLabel(c.Name);
  state.SetItemsProcessed(state.iterations());
}

void BM_SqlitePrepare(benchmark::State& state) {
  const TCase& c = kCases[state.range(0)];
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE DEBTORS (CODE TEXT PRIMARY KEY, NAME TEXT, BALANCE REAL, AREA TEXT);"
               "CREATE TABLE TRANS (ACCOUNT TEXT, TDATE TEXT, AMOUNT REAL);",
               nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, c.Sql, -1, &stmt, nullptr);
    benchmark::DoNotOptimize(stmt);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  state.SetLabel(c.Name);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ParserTool)->DenseRange(0, 3);
BENCHMARK(BM_Prepare)->DenseRange(0, 3);
BENCHMARK(BM_SqlitePrepare)->DenseRange(0, 3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nengine / SQLite time per prepared statement (below 1: the engine is faster)\n");
  for (int i = 0; i < 4; ++i) {
    const std::string arg = "/" + std::to_string(i);
    const double parse = reporter.Ratio("BM_ParserTool" + arg, "BM_SqlitePrepare" + arg);
    const double prepare = reporter.Ratio("BM_Prepare" + arg, "BM_SqlitePrepare" + arg);
    if (prepare > 0) std::printf("  %-6s parse %6.2f   parse, build and resolve %6.2f\n", kCases[i].Name, parse, prepare);
  }
  benchmark::Shutdown();
  return 0;
}
