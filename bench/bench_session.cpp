// Cost of what a worker pays to start serving a company, and of one login.
//
//   BM_SessionAndCompanyOpen  probe, open of the session (configuration, dictionary, slot) and
//       open of the System and Company databases on a full fixture, then closing all.
//       Target: under 100 ms.
//   BM_SqlitePeerOpen         the peer: opening an SQLite database and reading one user row.
//   BM_Login                  one login of a user with a password at the default hash settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Strings.h"
#include "ZvCipher.h"
#include "ZvDatabase.h"
#include "ZvFixtureBuilder.h"
#include "ZvMetaRegistration.h"
#include "ZvPasswords.h"
#include "ZvRowTable.h"
#include "ZvSession.h"

namespace {

using namespace ledgora;

struct Fixture {
  Fixture() {
    InitCipherSet(TCipherKeys::Defaults());
    RegisterDataDictionary();
    char tmpl[] = "/tmp/zvbench-XXXXXX";
    Root = mkdtemp(tmpl);
    BuildFixture(UTF8ToString(Root), TzvFixtureOptions());
  }
  ~Fixture() { std::filesystem::remove_all(Root); }
  String Sys() const { return UTF8ToString(Root + "/SYSTEM/"); }
  String Company() const { return UTF8ToString(Root + "/DEMO/"); }
  std::string Root;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_SessionAndCompanyOpen(benchmark::State& State) {
  Fixture& f = Shared();
  for (auto _ : State) {
    TzvSession s(u"Default");
    s.SetSysPath(f.Sys());
    s.Probe();
    s.Open();
    TzvDatabase sys(u"System", &s);
    sys.SetDataPath(f.Sys());
    sys.Open();
    TzvDatabase co(u"Company", &s);
    co.SetDataPath(f.Company());
    co.SetCompanyID(1);
    co.Open();
    benchmark::DoNotOptimize(co.DataLevel());
    co.Close();
    sys.Close();
    s.Close();
  }
}
BENCHMARK(BM_SessionAndCompanyOpen)->Unit(benchmark::kMillisecond);

void BM_SqlitePeerOpen(benchmark::State& State) {
  Fixture& f = Shared();
  const std::string name = f.Root + "/peer.db";
  {
    sqlite3* db = nullptr;
    sqlite3_open(name.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS syuser(code TEXT PRIMARY KEY, name TEXT, password TEXT);"
                     "INSERT OR REPLACE INTO syuser VALUES('ADMIN','Administrator','');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  for (auto _ : State) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM syuser WHERE code='ADMIN'", -1, &st, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(st));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_SqlitePeerOpen)->Unit(benchmark::kMillisecond);

void BM_Login(benchmark::State& State) {
  Fixture& f = Shared();
  TzvSession s(u"Default");
  s.SetSysPath(f.Sys());
  s.Open();
  TzvDatabase sys(u"System", &s);
  sys.SetDataPath(f.Sys());
  sys.Open();
  {
    TzvRowTable users(sys, u"SYUSER");
    users.Locate({{u"UserCode", u"ADMIN"}});
    users.Update({{u"Password", PassEncrypt(u"ADMIN", u"Open Sesame")}});
  }
  SetAuditSink([](const TzvAuditEvent&) {});
  String message;
  for (auto _ : State) benchmark::DoNotOptimize(sys.LoginUser(u"ADMIN", u"Open Sesame", message, ltLogged));
  SetAuditSink(nullptr);
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
