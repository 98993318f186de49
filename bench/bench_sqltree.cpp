// Statements turned into the engine's syntax trees per second through the parser tool (lexer,
// parser, the registered node classes), for a point, a range, a join and a group statement,
// beside sqlite3_prepare_v2 on the same statements in the same run. Building and resolving the
// query tree are not part of this yet; SQLite compiles a full program, so the ratio bounds our
// cost from above for the work measured here.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "Strings.h"
#include "uParserTool.h"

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
BENCHMARK(BM_SqlitePrepare)->DenseRange(0, 3);
BENCHMARK_MAIN();
