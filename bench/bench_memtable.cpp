// The memory table beside SQLite :memory: and std::multimap, in the same run, on the same
// rows: Code (text 10, unique index), Name (text 20), Qty (integer, index; 1,000 values of
// 100 rows each) and Amount (float).
//   Append  100,000 rows through the table's record protocol (Append, field values, Post);
//           SQLite: one prepared insert per row in a transaction; multimap: a row vector and
//           two multimaps.
//   Locate  100,000 point searches by Code (the table's cached lookup cursor).
//   Range   1,000 scans of the 100 rows of one Qty, reading Amount.
//   Empty   EmptyTable of 100,000 rows; SQLite: delete; multimap: clear.
// Targets: appends and lookups at least as fast as SQLite, within 3x of std::multimap. The
// ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchRatioReporter.h"
#include "MemTableFixture.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nFloatFields.h"
#include "nMemTable.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace {

using namespace ledgora;

constexpr int Rows = 100000;
constexpr int Scans = 1000;

std::string CodeOf(int I) {
  char b[16];
  std::snprintf(b, sizeof b, "K%07d", (I * 7919) % Rows);
  return b;
}

struct MemTable {
  TnMemTable table{nullptr};
  TnStringField* code = test::AddMemField<TnStringField>(table, u"Code", 10);
  TnStringField* name = test::AddMemField<TnStringField>(table, u"Name", 20);
  TnIntegerField* qty = test::AddMemField<TnIntegerField>(table, u"Qty");
  TnFloatField* amount = test::AddMemField<TnFloatField>(table, u"Amount");
  std::vector<AnsiString> codes;

  MemTable() {
    table.IndexDefs().Add(u"ByCode", u"Code", TIndexOptions{ixUnique});
    table.IndexDefs().Add(u"ByQty", u"Qty", TIndexOptions());
    table.Open();
    for (int i = 0; i < Rows; ++i) codes.push_back(StringToAnsi(UTF8ToString(CodeOf(i))));
  }
  void Fill() {
    for (int i = 0; i < Rows; ++i) {
      table.Append();
      code->SetAsAnsiString(codes[static_cast<size_t>(i)]);
      name->SetAsAnsiString("Customer name");
      qty->SetAsInteger(i % Scans);
      amount->SetAsFloat(i * 0.25);
      table.Post();
    }
  }
};

struct Sql {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* range = nullptr;
  Sql() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t(Code text, Name text, Qty integer, Amount real);"
                     "create unique index ByCode on t(Code); create index ByQty on t(Qty);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "insert into t values(?,?,?,?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "select Name, Qty from t where Code = ?", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "select Amount from t where Qty = ?", -1, &range, nullptr);
  }
  ~Sql() {
    sqlite3_finalize(insert);
    sqlite3_finalize(find);
    sqlite3_finalize(range);
    sqlite3_close(db);
  }
  void Fill(const std::vector<std::string>& Codes) {
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < Rows; ++i) {
      sqlite3_bind_text(insert, 1, Codes[static_cast<size_t>(i)].c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, "Customer name", -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 3, i % Scans);
      sqlite3_bind_double(insert, 4, i * 0.25);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  }
};

struct Row {
  std::string code, name;
  int qty;
  double amount;
};

struct MultiMap {
  std::vector<Row> rows;
  std::multimap<std::string, size_t> byCode;
  std::multimap<int, size_t> byQty;
  void Fill(const std::vector<std::string>& Codes) {
    rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i) {
      rows.push_back({Codes[static_cast<size_t>(i)], "Customer name", i % Scans, i * 0.25});
      byCode.emplace(rows.back().code, rows.size() - 1);
      byQty.emplace(rows.back().qty, rows.size() - 1);
    }
  }
  void Clear() {
    rows.clear();
    byCode.clear();
    byQty.clear();
  }
};

std::vector<std::string> AllCodes() {
  std::vector<std::string> r;
  for (int i = 0; i < Rows; ++i) r.push_back(CodeOf(i));
  return r;
}

// ---- appends ----

void BM_Append_MemTable(benchmark::State& S) {
  for (auto _ : S) {
    S.PauseTiming();
    auto m = std::make_unique<MemTable>();
    S.ResumeTiming();
    m->Fill();
    S.PauseTiming();
    m.reset();
    S.ResumeTiming();
  }
}

void BM_Append_Sqlite(benchmark::State& S) {
  const auto codes = AllCodes();
  for (auto _ : S) {
    S.PauseTiming();
    auto q = std::make_unique<Sql>();
    S.ResumeTiming();
    q->Fill(codes);
    S.PauseTiming();
    q.reset();
    S.ResumeTiming();
  }
}

void BM_Append_MultiMap(benchmark::State& S) {
  const auto codes = AllCodes();
  for (auto _ : S) {
    S.PauseTiming();
    auto m = std::make_unique<MultiMap>();
    S.ResumeTiming();
    m->Fill(codes);
    S.PauseTiming();
    m.reset();
    S.ResumeTiming();
  }
}

// ---- point searches ----

void BM_Locate_MemTable(benchmark::State& S) {
  MemTable m;
  m.Fill();
  std::vector<Variant> keys;
  for (int i = 0; i < Rows; ++i) keys.emplace_back(UTF8ToString(CodeOf((i * 31) % Rows)));
  for (auto _ : S) {
    Integer sum = 0;
    for (const Variant& k : keys)
      if (m.table.Locate(u"Code", k, {})) sum += m.qty->GetAsInteger();
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Locate_Sqlite(benchmark::State& S) {
  Sql q;
  const auto codes = AllCodes();
  q.Fill(codes);
  for (auto _ : S) {
    long sum = 0;
    for (int i = 0; i < Rows; ++i) {
      sqlite3_bind_text(q.find, 1, codes[static_cast<size_t>((i * 31) % Rows)].c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(q.find) == SQLITE_ROW) sum += sqlite3_column_int(q.find, 1);
      sqlite3_reset(q.find);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Locate_MultiMap(benchmark::State& S) {
  MultiMap m;
  const auto codes = AllCodes();
  m.Fill(codes);
  for (auto _ : S) {
    long sum = 0;
    for (int i = 0; i < Rows; ++i) {
      auto it = m.byCode.find(codes[static_cast<size_t>((i * 31) % Rows)]);
      if (it != m.byCode.end()) sum += m.rows[it->second].qty;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- range scans ----

void BM_Range_MemTable(benchmark::State& S) {
  MemTable m;
  m.Fill();
  m.table.SetIndexName(u"ByQty");
  for (auto _ : S) {
    double sum = 0;
    for (int q = 0; q < Scans; ++q) {
      m.table.SetRange(TKeyValues{Variant(q)});
      while (!m.table.Eof()) {
        sum += m.amount->GetAsFloat();
        m.table.Next();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Range_Sqlite(benchmark::State& S) {
  Sql q;
  q.Fill(AllCodes());
  for (auto _ : S) {
    double sum = 0;
    for (int v = 0; v < Scans; ++v) {
      sqlite3_bind_int(q.range, 1, v);
      while (sqlite3_step(q.range) == SQLITE_ROW) sum += sqlite3_column_double(q.range, 0);
      sqlite3_reset(q.range);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Range_MultiMap(benchmark::State& S) {
  MultiMap m;
  m.Fill(AllCodes());
  for (auto _ : S) {
    double sum = 0;
    for (int v = 0; v < Scans; ++v) {
      auto [lo, hi] = m.byQty.equal_range(v);
      for (auto it = lo; it != hi; ++it) sum += m.rows[it->second].amount;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- emptying ----

void BM_Empty_MemTable(benchmark::State& S) {
  MemTable m;
  for (auto _ : S) {
    S.PauseTiming();
    m.Fill();
    S.ResumeTiming();
    m.table.EmptyTable();
  }
}

void BM_Empty_Sqlite(benchmark::State& S) {
  Sql q;
  const auto codes = AllCodes();
  for (auto _ : S) {
    S.PauseTiming();
    q.Fill(codes);
    S.ResumeTiming();
    sqlite3_exec(q.db, "delete from t", nullptr, nullptr, nullptr);
  }
}

void BM_Empty_MultiMap(benchmark::State& S) {
  MultiMap m;
  const auto codes = AllCodes();
  for (auto _ : S) {
    S.PauseTiming();
    m.Fill(codes);
    S.ResumeTiming();
    m.Clear();
  }
}

#define LEDGORA_MEM_BENCH(Name) BENCHMARK(Name)->Unit(benchmark::kMillisecond)->MinTime(0.5)
LEDGORA_MEM_BENCH(BM_Append_MemTable);
LEDGORA_MEM_BENCH(BM_Append_Sqlite);
LEDGORA_MEM_BENCH(BM_Append_MultiMap);
LEDGORA_MEM_BENCH(BM_Locate_MemTable);
LEDGORA_MEM_BENCH(BM_Locate_Sqlite);
LEDGORA_MEM_BENCH(BM_Locate_MultiMap);
LEDGORA_MEM_BENCH(BM_Range_MemTable);
LEDGORA_MEM_BENCH(BM_Range_Sqlite);
LEDGORA_MEM_BENCH(BM_Range_MultiMap);
LEDGORA_MEM_BENCH(BM_Empty_MemTable);
LEDGORA_MEM_BENCH(BM_Empty_Sqlite);
LEDGORA_MEM_BENCH(BM_Empty_MultiMap);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A run's time by its name, or the median of its repetitions.
  auto time = [&](const std::string& Name) {
    for (const std::string& n : {Name + "_median", Name}) {
      const auto it = reporter.Times.find(n);
      if (it != reporter.Times.end()) return it->second;
    }
    return 0.0;
  };
  for (const char* op : {"Append", "Locate", "Range", "Empty"}) {
    const std::string base = std::string("BM_") + op + "_", suffix = "/min_time:0.500";
    const double mem = time(base + "MemTable" + suffix), sql = time(base + "Sqlite" + suffix),
                 map = time(base + "MultiMap" + suffix);
    std::printf("%-7s memory table / SQLite %.2f   memory table / multimap %.2f\n", op, sql > 0 ? mem / sql : 0.0,
                map > 0 ? mem / map : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
