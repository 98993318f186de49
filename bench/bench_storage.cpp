// The table engine beside SQLite on the same 100,000 records: inserts one at a time and many
// in one go, random point look-ups by a unique key, and range scans of 100 keys. Both keep
// their files in one temporary folder; SQLite runs without syncs (the engine's writes here
// are not synced either). After the run the engine/SQLite time ratios are printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "BenchRatioReporter.h"
#include "SchemaBuilder.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvBTree.h"
#include "ZvCipher.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"
#include "ZvShared.h"
#include "ZvTableCreator.h"
#include "TempFolder.h"

using namespace ledgora;
using ledgora::test::AddField;
using ledgora::test::AddIndex;
using ledgora::test::FieldSpec;

namespace {

constexpr int kRecords = 100000;

std::string CodeOf(int I) {
  char b[16];
  std::snprintf(b, sizeof b, "C%07d", I);
  return b;
}

struct Deleter {
  void operator()(TzvShared* S) const { delete S; }
};

class Engine {
 public:
  explicit Engine(const std::string& Path) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired}));
    AddField(fields, u"Name", zvString, FieldSpec().Size(30));
    AddField(fields, u"Amount", zvReal);
    AddField(fields, u"Count", zvLong);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions o;
    o.DataLevel = 13;
    CreateTableFiles(UTF8ToString(Path), fields, indexes, o);
    S.reset(new TzvShared(&Params, nullptr, true));
    S->FBaseName = UTF8ToString(Path);
    S->Open(true);
    Buf.assign(S->FRecBufSize, 0);
    Key.assign(S->FKeyBufSize + 8, 0);
  }
  void Fill(int I) {
    std::copy(S->FDfltBuffer.begin(), S->FDfltBuffer.end(), Buf.begin());
    TzvField f;
    f.Using(Buf.data());
    f.Using(S->FFieldDefs->GetItem(0)).SetAsString(UTF8ToString(CodeOf(I)));
    f.Using(S->FFieldDefs->GetItem(1)).SetAsString(u"Name of record");
    f.Using(S->FFieldDefs->GetItem(2)).SetAsFloat(I * 0.25);
    f.Using(S->FFieldDefs->GetItem(3)).SetAsInteger(I);
  }
  // One record under the head lock the caller holds (or takes here when Lock).
  void Insert(int I, bool Lock) {
    Fill(I);
    if (Lock) S->ReadHead(true, false);
    TzvDataHead8 h = S->FDataHead;
    const Integer rec = S->AddRec({}, h, true);
    S->FDataHead = h;
    S->WriteRec({}, rec, Buf.data(), nullptr, -1);
    S->WriteHead(false);
    if (Lock) S->UnlockHead(false);
    S->FIndexDefs->GetItem(0)->MakeKey(Buf.data(), Key.data(), nullptr);
    S->GetTree(0)->AddKey(Key.data(), rec);
  }
  bool Find(int I) {
    const std::string k = CodeOf(I);
    if (!S->GetTree(0)->FindKey(reinterpret_cast<const Byte*>(k.data()), kzvAnyRecNo, false)) return false;
    return S->ReadRec({}, false, false, {zvInUse}, S->GetTree(0)->FCurRecNo, Buf.data()) == zvOK;
  }
  int Scan(int From, int Count) {
    TKeyString key = CodeOf(From);
    TzvRange range{CodeOf(From), CodeOf(From + Count - 1)};
    Integer rec = kzvAnyRecNo;
    if (!S->GetTree(0)->FindNextRange(key, rec, false, range)) return 0;
    std::vector<Integer> recs{rec};
    while (S->GetTree(0)->NextKeyRangeList(key, rec, range, recs)) {
    }
    // the records of a key range lie together here: one read fills the data cache window
    const auto [lo, hi] = std::minmax_element(recs.begin(), recs.end());
    S->EnableReadCache(256);
    if (*hi - *lo < 256) S->SpanReadCache(*lo, *hi);
    for (Integer r : recs) S->ReadRec({cmRead}, false, false, {zvInUse}, r, Buf.data());
    S->DisableReadCache();
    return static_cast<int>(recs.size());
  }

  TzvSessionParams Params;
  std::unique_ptr<TzvShared, Deleter> S;
  std::vector<Byte> Buf, Key;
};

class Lite {
 public:
  explicit Lite(const std::string& Path) {
    sqlite3_open(Path.c_str(), &Db);
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=WAL");
    Exec("CREATE TABLE t(code TEXT PRIMARY KEY, name TEXT, amount REAL, count INTEGER)");
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?,?,?,?)", -1, &Ins, nullptr);
    sqlite3_prepare_v2(Db, "SELECT * FROM t WHERE code=?", -1, &Sel, nullptr);
    sqlite3_prepare_v2(Db, "SELECT * FROM t WHERE code BETWEEN ? AND ? ORDER BY code", -1, &Rng, nullptr);
  }
  ~Lite() {
    sqlite3_finalize(Ins);
    sqlite3_finalize(Sel);
    sqlite3_finalize(Rng);
    sqlite3_close(Db);
  }
  void Exec(const char* Sql) { sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr); }
  void Insert(int I) {
    const std::string c = CodeOf(I);
    sqlite3_bind_text(Ins, 1, c.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(Ins, 2, "Name of record", -1, SQLITE_STATIC);
    sqlite3_bind_double(Ins, 3, I * 0.25);
    sqlite3_bind_int(Ins, 4, I);
    sqlite3_step(Ins);
    sqlite3_reset(Ins);
  }
  bool Find(int I) {
    const std::string c = CodeOf(I);
    sqlite3_bind_text(Sel, 1, c.c_str(), -1, SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(Sel) == SQLITE_ROW;
    sqlite3_reset(Sel);
    return ok;
  }
  int Scan(int From, int Count) {
    const std::string a = CodeOf(From), b = CodeOf(From + Count - 1);
    sqlite3_bind_text(Rng, 1, a.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(Rng, 2, b.c_str(), -1, SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(Rng) == SQLITE_ROW) ++n;
    sqlite3_reset(Rng);
    return n;
  }
  sqlite3* Db = nullptr;
  sqlite3_stmt *Ins = nullptr, *Sel = nullptr, *Rng = nullptr;
};

struct World {
  World() {
    InitCipherSet(TCipherKeys::Defaults());
    engine = std::make_unique<Engine>(Dir + "/BENCH.DAT");
    lite = std::make_unique<Lite>(Dir + "/bench.db");
    // the same 100,000 records in both, written in one go
    engine->S->LockHead();
    for (int i = 0; i < kRecords; ++i) engine->Insert(i * 2, false);
    engine->S->UnlockHead(false);
    lite->Exec("BEGIN");
    for (int i = 0; i < kRecords; ++i) lite->Insert(i * 2);
    lite->Exec("COMMIT");
  }
  ~World() {
    engine.reset();
    lite.reset();
  }
  test::TempFolder Temp{"bench-storage"};
  std::string Dir = Temp.Path();
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Lite> lite;
  int next = 1;  // odd codes: new records that never collide with the loaded ones
};

World& W() {
  static World w;
  return w;
}

void BM_Engine_InsertOne(benchmark::State& St) {
  World& w = W();
  for (auto _ : St) w.engine->Insert(w.next += 2, true);
}
void BM_SQLite_InsertOne(benchmark::State& St) {
  World& w = W();
  for (auto _ : St) w.lite->Insert(w.next += 2);
}
void BM_Engine_InsertBatch1000(benchmark::State& St) {
  World& w = W();
  for (auto _ : St) {
    w.engine->S->LockHead();
    w.engine->S->ReadHead(false, true);
    for (int i = 0; i < 1000; ++i) w.engine->Insert(w.next += 2, false);
    w.engine->S->UnlockHead(false);
  }
  St.SetItemsProcessed(St.iterations() * 1000);
}
void BM_SQLite_InsertBatch1000(benchmark::State& St) {
  World& w = W();
  for (auto _ : St) {
    w.lite->Exec("BEGIN");
    for (int i = 0; i < 1000; ++i) w.lite->Insert(w.next += 2);
    w.lite->Exec("COMMIT");
  }
  St.SetItemsProcessed(St.iterations() * 1000);
}
void BM_Engine_PointLookup(benchmark::State& St) {
  World& w = W();
  std::mt19937 rng(1);
  for (auto _ : St) benchmark::DoNotOptimize(w.engine->Find(static_cast<int>(rng() % kRecords) * 2));
}
void BM_SQLite_PointLookup(benchmark::State& St) {
  World& w = W();
  std::mt19937 rng(1);
  for (auto _ : St) benchmark::DoNotOptimize(w.lite->Find(static_cast<int>(rng() % kRecords) * 2));
}
void BM_Engine_RangeScan100(benchmark::State& St) {
  World& w = W();
  std::mt19937 rng(2);
  for (auto _ : St) benchmark::DoNotOptimize(w.engine->Scan(static_cast<int>(rng() % (kRecords - 100)) * 2, 200));
}
void BM_SQLite_RangeScan100(benchmark::State& St) {
  World& w = W();
  std::mt19937 rng(2);
  for (auto _ : St) benchmark::DoNotOptimize(w.lite->Scan(static_cast<int>(rng() % (kRecords - 100)) * 2, 200));
}

BENCHMARK(BM_Engine_PointLookup);
BENCHMARK(BM_SQLite_PointLookup);
BENCHMARK(BM_Engine_RangeScan100);
BENCHMARK(BM_SQLite_RangeScan100);
BENCHMARK(BM_Engine_InsertOne);
BENCHMARK(BM_SQLite_InsertOne);
BENCHMARK(BM_Engine_InsertBatch1000);
BENCHMARK(BM_SQLite_InsertBatch1000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nengine / SQLite time ratios (below 1: the engine is faster)\n");
  for (const char* op : {"PointLookup", "RangeScan100", "InsertOne", "InsertBatch1000"}) {
    const double ratio = reporter.Ratio(std::string("BM_Engine_") + op, std::string("BM_SQLite_") + op);
    if (ratio > 0) std::printf("  %-16s %8.2f\n", op, ratio);
  }
  benchmark::Shutdown();
  return 0;
}
