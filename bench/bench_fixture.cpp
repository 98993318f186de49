// Building a full company folder from the table catalogue (every company table of an edition,
// created empty and synced, then the seed in one transaction; target: under 10 s), beside
// SQLite creating the same tables with the same columns and indexes in one database, synced
// once at the end. Parsing the catalogue is timed on its own. After the run the engine/SQLite
// time ratios are printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchRatioReporter.h"
#include "Strings.h"
#include "ZvCatalogue.h"
#include "ZvCipher.h"
#include "ZvFixtureBuilder.h"

namespace ledgora {
const std::vector<std::pair<std::string_view, std::string_view>>& CatalogueFiles();  // generated
}

using namespace ledgora;

namespace {

std::string TempDir() {
  char tmpl[] = "/tmp/bench-fixture-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  return tmpl;
}

const char* SqlType(TzvFieldType T) {
  switch (T) {
    case zvString: case zvUString: case zvCString: case zvCUString: return "TEXT";
    case zvReal: case zvDateTime: case zvTimestamp: return "REAL";
    case zvBytes: case zvVarBytes: case zvVariant: return "BLOB";
    default: return "INTEGER";
  }
}

// One script that creates every company table of the edition and its indexes.
std::string SqlScript(WideChar Product) {
  std::string sql = "BEGIN;";
  for (const TzvCatalogueTable* t : TzvCatalogue::Default().Tables(Product)) {
    if (t->Module == u"SY") continue;
    const std::string name = StringToUTF8(t->Name);
    sql += "CREATE TABLE \"" + name + "\"(";
    bool first = true;
    for (const TzvCatalogueField& f : t->Fields) {
      if (!f.InEdition(Product)) continue;
      sql += std::string(first ? "" : ",") + "\"" + StringToUTF8(f.Name) + "\" " + SqlType(f.DataType);
      first = false;
    }
    sql += ");";
    for (const TzvCatalogueIndex& x : t->Indexes) {
      std::string keys = StringToUTF8(x.Fields);
      for (char& c : keys)
        if (c == ';') c = ',';
      sql += std::string("CREATE ") + (x.Options.Contains(ixUnique) ? "UNIQUE " : "") + "INDEX \"" + name + "_" +
             StringToUTF8(x.Name) + "\" ON \"" + name + "\"(" + keys + ");";
    }
  }
  return sql + "COMMIT;";
}

void BM_Engine_CompanyFolder(benchmark::State& St) {
  const WideChar product = St.range(0) ? u'H' : u'Q';
  InitCipherSet(TCipherKeys::Defaults());
  TzvCatalogue::Default();  // parsed before the clock runs
  const std::string dir = TempDir();
  int n = 0;
  for (auto _ : St) {
    TzvFixtureOptions o;
    o.Product = product;
    BuildCompanyFolder(UTF8ToString(dir + "/co" + std::to_string(n++)), o);
  }
  std::filesystem::remove_all(dir);
  DoneCipherSet();
}

void BM_SQLite_CompanyFolder(benchmark::State& St) {
  const WideChar product = St.range(0) ? u'H' : u'Q';
  const std::string sql = SqlScript(product);
  const std::string dir = TempDir();
  int n = 0;
  for (auto _ : St) {
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/co" + std::to_string(n++) + ".db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) St.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
  }
  std::filesystem::remove_all(dir);
}

void BM_ParseCatalogue(benchmark::State& St) {
  TzvCatalogue::Default();
  // the compiled-in files, parsed again on each pass
  for (auto _ : St) benchmark::DoNotOptimize(TzvCatalogue::Parse(CatalogueFiles()));
}

BENCHMARK(BM_Engine_CompanyFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SQLite_CompanyFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nengine / SQLite time ratios (below 1: the engine is faster)\n");
  for (const char* arg : {"0", "1"}) {
    const std::string suffix = std::string("/") + arg + "/iterations:3";
    const double ratio = reporter.Ratio("BM_Engine_CompanyFolder" + suffix, "BM_SQLite_CompanyFolder" + suffix);
    if (ratio > 0) std::printf("  company folder, edition %s %8.2f\n", arg[0] == '1' ? "H" : "Q", ratio);
  }
  benchmark::Shutdown();
  return 0;
}
