// The table dataset beside the bare engine cursor doing the same work on the same file.
//
//   BM_Table_Scan / BM_Cursor_Scan      read 100,000 records in key order, 5 fields of each.
//       Target: the dataset within 2x of the cursor.
//   BM_Table_Locate / BM_Cursor_Locate  10,000 searches by the unique key, reading the record.
//       Target: the dataset within 2x of the cursor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BenchRatioReporter.h"
#include "SchemaBuilder.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvCipher.h"
#include "ZvCursor.h"
#include "ZvDatabase.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvFixtureBuilder.h"
#include "ZvIndexDef.h"
#include "ZvMetaRegistration.h"
#include "ZvSession.h"
#include "ZvTable.h"
#include "ZvTableCreator.h"
#include "nField.h"

namespace {

using namespace ledgora;
using namespace ledgora::test;

constexpr int kRecords = 100000;
constexpr int kLocates = 10000;

String CodeOf(int I) {
  char b[16];
  std::snprintf(b, sizeof b, "C%07d", I);
  return UTF8ToString(b);
}

struct Fixture {
  Fixture() {
    InitCipherSet(TCipherKeys::Defaults());
    RegisterDataDictionary();
    char tmpl[] = "/tmp/zvbench-XXXXXX";
    Root = mkdtemp(tmpl);
    TzvFixtureOptions o;
    BuildFixture(UTF8ToString(Root), o);
    const String company = UTF8ToString(Root + "/DEMO/");
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8).Attributes({faRequired}));
    AddField(fields, u"Name", zvString, FieldSpec().Size(30));
    AddField(fields, u"Grp", zvString, FieldSpec().Size(4));
    AddField(fields, u"Num", zvLong);
    AddField(fields, u"Amount", zvReal);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions co;
    co.Version = ReleaseOfEdition(o.Product);
    CreateTableFiles(company + u"ZBENCH.DAT", fields, indexes, co);

    Session = std::make_unique<TzvSession>(u"Default");
    Session->SetSysPath(UTF8ToString(Root + "/SYSTEM/"));
    Session->Probe();
    Session->Open();
    Company = std::make_unique<TzvDatabase>(u"Company", Session.get());
    Company->SetDataPath(company);
    Company->SetCompanyID(1);
    Company->Open();
    Table = std::make_unique<TzvTable>();
    Table->SetDatabase(Company.get());
    Table->SetTableName(u"ZBENCH");
    Table->SetIndexName(u"Code");
    Table->Open();
    // filled in shuffled key order, in transactions of 5,000
    std::mt19937 rng(7);
    std::vector<int> order(kRecords);
    for (int i = 0; i < kRecords; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    TField* code = Table->FieldByName(u"Code");
    TField* name = Table->FieldByName(u"Name");
    TField* grp = Table->FieldByName(u"Grp");
    TField* num = Table->FieldByName(u"Num");
    TField* amount = Table->FieldByName(u"Amount");
    for (int i = 0; i < kRecords; ++i) {
      if (i % 5000 == 0) Company->StartTrans();
      const int n = order[static_cast<size_t>(i)];
      Table->Append();
      code->SetAsString(CodeOf(n));
      name->SetAsString(u"Name of record " + IntToStr(n));
      grp->SetAsString(u"G" + IntToStr(n % 10));
      num->SetAsInteger(n);
      amount->SetAsFloat(n * 0.25);
      Table->Post();
      if (i % 5000 == 4999) Company->CommitTrans();
    }
    Cursor = std::make_unique<TzvCursor>(Table->GetCursor()->FShared);
    Cursor->InitCursor();
    Cursor->SwitchToIndex(u"Code");
    Buf.assign(Table->GetCursor()->FBuffer.size(), 0);
  }
  ~Fixture() {
    Cursor.reset();
    Table.reset();
    Company.reset();
    Session.reset();
    std::filesystem::remove_all(Root);
  }
  std::string Root;
  std::unique_ptr<TzvSession> Session;
  std::unique_ptr<TzvDatabase> Company;
  std::unique_ptr<TzvTable> Table;
  std::unique_ptr<TzvCursor> Cursor;
  std::vector<Byte> Buf;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_Table_Scan(benchmark::State& State) {
  TzvTable& t = *Shared().Table;
  TField* f[5] = {t.FieldByName(u"Code"), t.FieldByName(u"Name"), t.FieldByName(u"Grp"), t.FieldByName(u"Num"),
                  t.FieldByName(u"Amount")};
  for (auto _ : State) {
    int n = 0;
    double sum = 0;
    size_t chars = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      chars += f[0]->GetAsString().size() + f[1]->GetAsString().size() + f[2]->GetAsString().size();
      sum += f[3]->GetAsInteger() + f[4]->GetAsFloat();
      ++n;
    }
    if (n != kRecords) State.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  State.SetItemsProcessed(State.iterations() * kRecords);
}

void BM_Cursor_Scan(benchmark::State& State) {
  Fixture& fx = Shared();
  TzvCursor& c = *fx.Cursor;
  const TzvFieldDefs& defs = *c.FShared->FFieldDefs;
  const TzvFieldDef* d[5] = {defs.FieldByName(u"Code"), defs.FieldByName(u"Name"), defs.FieldByName(u"Grp"),
                             defs.FieldByName(u"Num"), defs.FieldByName(u"Amount")};
  TzvField f;
  f.Using(fx.Buf.data());
  for (auto _ : State) {
    int n = 0;
    double sum = 0;
    size_t chars = 0;
    c.MoveToBOF();
    while (c.TraverseGetRecord(gmNext, {}, fx.Buf.data()) == zvOK) {
      chars += f.Using(d[0]).GetAsString().size() + f.Using(d[1]).GetAsString().size() +
               f.Using(d[2]).GetAsString().size();
      sum += f.Using(d[3]).GetAsInteger() + f.Using(d[4]).GetAsFloat();
      ++n;
    }
    if (n != kRecords) State.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  State.SetItemsProcessed(State.iterations() * kRecords);
}

void BM_Table_Locate(benchmark::State& State) {
  TzvTable& t = *Shared().Table;
  TField* num = t.FieldByName(u"Num");
  std::mt19937 rng(11);
  std::vector<Variant> keys;
  for (int i = 0; i < kLocates; ++i) keys.emplace_back(CodeOf(static_cast<int>(rng() % kRecords)));
  for (auto _ : State) {
    Int64 sum = 0;
    for (const Variant& k : keys) {
      if (!t.Locate(u"Code", k, {})) State.SkipWithError("key not found");
      sum += num->GetAsInteger();
    }
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * kLocates);
}

void BM_Cursor_Locate(benchmark::State& State) {
  Fixture& fx = Shared();
  TzvCursor& c = *fx.Cursor;
  const TzvFieldDef* num = c.FShared->FFieldDefs->FieldByName(u"Num");
  const TzvFieldDef* code = c.FShared->FFieldDefs->FieldByName(u"Code");
  std::mt19937 rng(11);
  std::vector<String> keys;
  for (int i = 0; i < kLocates; ++i) keys.push_back(CodeOf(static_cast<int>(rng() % kRecords)));
  std::vector<Byte> keyRec(fx.Buf.size(), 0);
  TzvField f;
  for (auto _ : State) {
    Int64 sum = 0;
    for (const String& k : keys) {
      // the key made from a record buffer, as the dataset makes it
      f.Using(keyRec.data()).Using(code).SetAsString(k);
      const TKeyString key = c.ExtractKey(c.FActiveIndex, keyRec.data());
      if (!c.MoveToKey(key, c.KeyLength(1, 0), fnExact, true) || c.GetCurrentRecord({}, fx.Buf.data()) != zvOK)
        State.SkipWithError("key not found");
      sum += f.Using(fx.Buf.data()).Using(num).GetAsInteger();
    }
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * kLocates);
}

BENCHMARK(BM_Table_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cursor_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_Locate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cursor_Locate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ntable dataset / bare cursor time ratios (target: 2 or below)\n");
  for (const char* op : {"Scan", "Locate"}) {
    const double ratio = reporter.Ratio(std::string("BM_Table_") + op, std::string("BM_Cursor_") + op);
    if (ratio > 0) std::printf("  %-8s %8.2f\n", op, ratio);
  }
  benchmark::Shutdown();
  return 0;
}
