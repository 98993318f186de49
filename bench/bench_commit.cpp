// Commit cost of the table engine beside SQLite in WAL mode (and, for latency, also in
// rollback-journal mode, journal_mode=PERSIST, the design closest to the engine's), all doing
// the same work in the same run.
//
//   BM_CommitLatency/<rows>/<tables>/<durable>   one transaction that changes <rows> rows
//       spread over <tables> tables (row k goes to table k mod tables) and commits it.
//   BM_CommitThroughput/<procs>/<shared>/<durable>   <procs> forked processes, each running
//       two-row transfers in one table, each its own transaction: on disjoint rows (every
//       process its own slice) or on shared rows (all processes on the same few rows, so
//       they refuse each other's locks and retry after a short random back-off).
//
// Every change is a key look-up by the unique code and an update of two integer fields
// (balance and change count), so neither side changes an index.
//
// Flush pairing (the <durable> argument):
//   1: every engine commit is on the disk when it returns: its journal syncs each written
//      file before it lets the journal go (the flush mode fmAll then finds the files synced),
//      beside SQLite synchronous=FULL (the WAL, or the rollback journal and the database,
//      synced at every commit);
//   0: the engine does not flush the table files at commit (fmNone) beside SQLite
//      synchronous=NORMAL (the WAL synced only at checkpoints; in rollback-journal mode NORMAL
//      still syncs at every commit). Both then survive a crash of
//      the process. The engine's commit journal, when on, still syncs itself before the
//      first overwrite and the written table files before it lets the journal go, so its
//      commits stay durable in this pairing too.
//
// The engine keeps its journal file between commits (JournalReuse), as a worker process does.
//
// Counters: engine_us and sqlite_us are the time per commit (sqlite_rj_us and ratio_rj for the
// rollback-journal mode); engine_cps and sqlite_cps
// commits per second of all processes together; ratio is engine time over SQLite time
// (latency: below 1 the engine is faster) or engine rate over SQLite rate (throughput: above
// 1 the engine is faster).
//
// Child processes talk to the benchmark over pipes only; a watchdog kills children that do
// not report in time, by their process ids.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Exception.h"
#include "Strings.h"
#include "ZvCipher.h"
#include "ZvCommit.h"
#include "ZvJournal.h"
#include "uException.h"
#include "uFileUtils.h"
#include "ZvTransferTables.h"
#include "TempFolder.h"

namespace {

constexpr int kRows = 4000;            // rows per table
constexpr int kTables = 3;
constexpr int kSharedRows = 8;         // rows the processes share in the shared-row runs
constexpr int kRoundCommits = 480;     // commits of all processes together in one round
constexpr int kWatchdogMs = 180000;    // a round that takes longer has hung

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double>(B - A).count();
}

std::string CodeOf(int Row) {
  char b[16];
  std::snprintf(b, sizeof b, "C%06d", Row);
  return b;
}

// One side of the comparison: a store of kTables tables of kRows rows, each row a unique code
// with a balance and a change count.
class Store {
 public:
  virtual ~Store() = default;
  virtual void Begin() = 0;
  // Adds Delta to the row's balance and one to its change count. False when another process
  // holds the row: the caller rolls back and tries again.
  virtual bool Change(int Table, int Row, long Delta) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Sum of the balances and of the change counts of one table, outside a transaction.
  virtual void Totals(int Table, long& Balance, long& Count) = 0;
};

// ---- SQLite ----

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& Path, bool Durable, bool RollbackJournal = false) {
    if (sqlite3_open(Path.c_str(), &FDb) != SQLITE_OK) throw std::runtime_error("sqlite open");
    sqlite3_busy_timeout(FDb, kWatchdogMs);
    Exec(RollbackJournal ? "PRAGMA journal_mode=PERSIST" : "PRAGMA journal_mode=WAL");
    Exec(Durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    for (int t = 0; t < kTables; ++t) {
      const std::string name = "T" + std::to_string(t);
      Exec("CREATE TABLE IF NOT EXISTS " + name +
           "(Id INTEGER PRIMARY KEY, Code TEXT NOT NULL UNIQUE, Name TEXT, Balance INTEGER, Count INTEGER)");
      FUpdate.push_back(Prepare("UPDATE " + name + " SET Balance=Balance+?1, Count=Count+1 WHERE Code=?2"));
      FTotals.push_back(Prepare("SELECT SUM(Balance), SUM(Count) FROM " + name));
    }
  }
  ~SqliteStore() override {
    for (auto* s : FUpdate) sqlite3_finalize(s);
    for (auto* s : FTotals) sqlite3_finalize(s);
    sqlite3_close(FDb);
  }

  void Fill() {
    Exec("BEGIN");
    for (int t = 0; t < kTables; ++t) {
      sqlite3_stmt* ins =
          Prepare("INSERT INTO T" + std::to_string(t) + "(Code, Name, Balance, Count) VALUES(?1, ?2, 1000, 0)");
      for (int r = 0; r < kRows; ++r) {
        const std::string code = CodeOf(r);
        sqlite3_bind_text(ins, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, "Name of the row", -1, SQLITE_STATIC);
        Step(ins);
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
    }
    Exec("COMMIT");
  }

  // IMMEDIATE takes the write lock at the start, so two writers wait for each other through
  // the busy timeout instead of failing in the middle.
  void Begin() override { Exec("BEGIN IMMEDIATE"); }
  bool Change(int Table, int Row, long Delta) override {
    sqlite3_stmt* s = FUpdate[static_cast<size_t>(Table)];
    const std::string code = CodeOf(Row);
    sqlite3_bind_int64(s, 1, Delta);
    sqlite3_bind_text(s, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    Step(s);
    sqlite3_reset(s);
    if (sqlite3_changes(FDb) != 1) throw std::runtime_error("sqlite row missing");
    return true;
  }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override { Exec("ROLLBACK"); }
  void Totals(int Table, long& Balance, long& Count) override {
    sqlite3_stmt* s = FTotals[static_cast<size_t>(Table)];
    if (sqlite3_step(s) != SQLITE_ROW) throw std::runtime_error("sqlite totals");
    Balance = static_cast<long>(sqlite3_column_int64(s, 0));
    Count = static_cast<long>(sqlite3_column_int64(s, 1));
    sqlite3_reset(s);
  }

 private:
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error("sqlite: " + m + " in " + Sql);
    }
  }
  sqlite3_stmt* Prepare(const std::string& Sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(FDb));
    return s;
  }
  void Step(sqlite3_stmt* S) {
    if (sqlite3_step(S) != SQLITE_DONE) throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(FDb));
  }

  sqlite3* FDb = nullptr;
  std::vector<sqlite3_stmt*> FUpdate, FTotals;
};

// ---- The two sides' files ----

// One temporary folder per run; each side's files are made once per durability setting and
// reopened by every round (and by every child process).
class Folder {
 public:
  const std::string& Path() const { return FPath; }

  // RollbackJournal: the database file of the rollback-journal mode.
  std::string SqlitePath(bool RollbackJournal = false) {
    const std::string p = FPath + (RollbackJournal ? "/literj.db" : "/lite.db");
    bool& made = RollbackJournal ? FSqliteRjMade : FSqliteMade;
    if (!made) {
      SqliteStore s(p, false, RollbackJournal);
      s.Fill();
      made = true;
    }
    return p;
  }

 private:
  ledgora::test::TempFolder FTemp{"zvcommit"};
  std::string FPath = FTemp.Path();
  bool FSqliteMade = false;
  bool FSqliteRjMade = false;
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

using StoreFactory = std::function<std::unique_ptr<Store>()>;

StoreFactory SqliteFactory(bool Durable, bool RollbackJournal = false) {
  const std::string path = TheFolder().SqlitePath(RollbackJournal);
  return [path, Durable, RollbackJournal] {
    return std::unique_ptr<Store>(std::make_unique<SqliteStore>(path, Durable, RollbackJournal));
  };
}

// ---- The engine ----

// The engine's tables ACCT0..ACCT2 in the same folder, opened through cursors owned by
// stand-in datasets of one stand-in database, whose transaction context commits them.
class EngineStore : public Store {
 public:
  EngineStore(const std::vector<ledgora::String>& Paths, bool Durable) : FTables(Paths), FDurable(Durable) {
    // durable: the journal's end has synced every written file; the flush is not forced to
    // sync them once more
    FTables.Context().SetDefFlushForce(false);
  }
  void Begin() override { FTables.Context().StartTrans(); }
  bool Change(int Table, int Row, long Delta) override {
    try {
      FTables.Change(static_cast<size_t>(Table), Row, static_cast<ledgora::Integer>(Delta));
    } catch (const ledgora::LockException&) {
      return false;
    } catch (const ledgora::NoLogException& e) {
      // another cursor of this process holds the row: a refusal as well
      if (e.Message().find(u" locked by another window") == ledgora::String::npos) throw;
      return false;
    }
    return true;
  }
  void Commit() override { FTables.Context().CommitTrans(FDurable ? ledgora::fmAll : ledgora::fmNone); }
  void Rollback() override { FTables.Context().RollbackTrans(); }
  void Totals(int Table, long& Balance, long& Count) override {
    Balance = Count = 0;
    for (const auto& r : ledgora::test::ReadTransferRows(FTables.Path(static_cast<size_t>(Table)), kRows)) {
      Balance += r.Balance;
      Count += r.Count;
    }
  }

 private:
  ledgora::test::TransferTables FTables;
  bool FDurable;
};

std::vector<ledgora::String> EnginePaths() {
  static bool made = false;
  std::vector<ledgora::String> paths;
  for (int t = 0; t < kTables; ++t)
    paths.push_back(ledgora::UTF8ToString(TheFolder().Path() + "/ACCT" + std::to_string(t) + ".DAT"));
  if (!made) {
    for (const auto& p : paths) ledgora::test::MakeTransferTable(p, 13, kRows, 1000);
    made = true;
  }
  return paths;
}

StoreFactory EngineFactory(bool Durable) {
  const std::vector<ledgora::String> paths = EnginePaths();
  return [paths, Durable] {
    // a forked child starts without the parent's threads: it gets its own flush and unlock
    // threads here, as a worker process has them from its start
    ledgora::InitFileUtils();
    ledgora::JournalReuse = true;
    return std::unique_ptr<Store>(std::make_unique<EngineStore>(paths, Durable));
  };
}

// Sum of the balances of table 0: transfers must leave it as it was.
long BalanceOf(const StoreFactory& Factory) {
  long balance = 0, count = 0;
  Factory()->Totals(0, balance, count);
  return balance;
}

// ---- Latency ----

// Time of one commit of Rows changes over Tables tables, averaged over Count transactions;
// Next is the row cursor that keeps successive transactions on fresh rows.
double CommitMicros(Store& S, int Rows, int Tables, int Count, int& Next) {
  double total = 0;
  for (int i = 0; i < Count; ++i) {
    const auto t0 = Clock::now();
    S.Begin();
    for (int k = 0; k < Rows; ++k) {
      if (!S.Change(k % Tables, Next, 1)) throw std::runtime_error("row refused in a single process");
      Next = (Next + 1) % kRows;
    }
    S.Commit();
    total += Seconds(t0, Clock::now());
  }
  return total * 1e6 / Count;
}

void BM_CommitLatency(benchmark::State& St) {
  const int rows = static_cast<int>(St.range(0));
  const int tables = static_cast<int>(St.range(1));
  const bool durable = St.range(2) != 0;
  auto lite = SqliteFactory(durable)();
  auto liteRj = SqliteFactory(durable, true)();
  auto engine = EngineFactory(durable);
  std::unique_ptr<Store> eng = engine ? engine() : nullptr;
  // A few transactions per side per iteration, alternating, so all see the same machine.
  const int count = rows >= 1000 ? 1 : 5;
  int nextLite = 0, nextLiteRj = 0, nextEngine = 0;
  double liteUs = 0, liteRjUs = 0, engineUs = 0;
  try {
    for (auto _ : St) {
      liteUs += CommitMicros(*lite, rows, tables, count, nextLite);
      liteRjUs += CommitMicros(*liteRj, rows, tables, count, nextLiteRj);
      if (eng) engineUs += CommitMicros(*eng, rows, tables, count, nextEngine);
    }
  } catch (const std::exception& e) {
    St.SkipWithError(e.what());
    return;
  }
  const double n = static_cast<double>(St.iterations());
  St.counters["sqlite_us"] = liteUs / n;
  St.counters["sqlite_rj_us"] = liteRjUs / n;
  if (eng) {
    St.counters["engine_us"] = engineUs / n;
    St.counters["ratio"] = engineUs / liteUs;
    St.counters["ratio_rj"] = engineUs / liteRjUs;
  }
}

// ---- Throughput over processes ----

struct ChildReport {
  long Commits = 0;
  long Retries = 0;
  int Failed = 0;  // 0 when the child ran to the end
  char Error[200] = {};
};

struct RoundResult {
  double Seconds = 0;
  long Commits = 0;
  long Retries = 0;
};

// Forks Procs children that each run Body(process number, report, ready). Body prepares
// (opens its store) and then calls ready, which returns once every child is ready: the time
// runs from that start signal to the last report, so opening is not counted. A round that
// outlives the watchdog kills the children by their ids and raises, and so does a child that
// failed (after the round).
using ChildBody = std::function<void(int, ChildReport&, const std::function<void()>&)>;
RoundResult RunProcesses(int Procs, const ChildBody& Body) {
  int ready[2], start[2], results[2];
  if (pipe(ready) != 0 || pipe(start) != 0 || pipe(results) != 0) throw std::runtime_error("pipe");
  std::vector<pid_t> pids;
  for (int p = 0; p < Procs; ++p) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      close(ready[0]);
      close(start[1]);
      close(results[0]);
      ChildReport rep;
      bool readied = false;
      auto waitStart = [&] {
        readied = true;
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        if (read(start[0], &c, 1) != 1) throw std::runtime_error("no start signal");
      };
      try {
        Body(p, rep, waitStart);
      } catch (const std::exception& e) {
        rep.Failed = 1;
        std::snprintf(rep.Error, sizeof rep.Error, "%s", e.what());
      } catch (...) {
        rep.Failed = 1;
        std::snprintf(rep.Error, sizeof rep.Error, "unknown error");
      }
      if (!readied) {
        // failed while preparing: still take part in the start so the round ends at once
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        (void)!read(start[0], &c, 1);
      }
      (void)!write(results[1], &rep, sizeof rep);
      _exit(rep.Failed);
    }
    pids.push_back(pid);
  }
  close(ready[1]);
  close(start[0]);
  close(results[1]);
  auto killAll = [&] {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(start[1]);
    close(results[0]);
  };
  auto readWithin = [](int Fd, void* Buf, size_t Size, Clock::time_point Deadline) {
    size_t got = 0;
    while (got < Size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      pollfd pf{Fd, POLLIN, 0};
      if (left <= 0 || poll(&pf, 1, static_cast<int>(left)) != 1) return false;
      const ssize_t n = read(Fd, static_cast<char*>(Buf) + got, Size - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  };
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWatchdogMs);
  if (static_cast<int>(pids.size()) != Procs) {
    killAll();
    throw std::runtime_error("fork");
  }
  for (int p = 0; p < Procs; ++p) {
    char c;
    if (!readWithin(ready[0], &c, 1, deadline)) {
      killAll();
      throw std::runtime_error("a child did not start");
    }
  }
  RoundResult res;
  const std::string go(static_cast<size_t>(Procs), 'g');
  const auto t0 = Clock::now();
  (void)!write(start[1], go.data(), go.size());
  std::string failure;
  for (int p = 0; p < Procs; ++p) {
    ChildReport rep;
    if (!readWithin(results[0], &rep, sizeof rep, deadline)) {
      killAll();
      throw std::runtime_error("watchdog: a child hung or died");
    }
    if (rep.Failed && failure.empty()) failure = rep.Error;
    res.Commits += rep.Commits;
    res.Retries += rep.Retries;
  }
  res.Seconds = Seconds(t0, Clock::now());
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(start[1]);
  close(results[0]);
  if (!failure.empty()) throw std::runtime_error("child: " + failure);
  return res;
}

// Each process runs its share of kRoundCommits two-row transfers in table 0. Disjoint: process
// p draws both rows from its own slice; shared: every process draws from the first
// kSharedRows rows. A refused row rolls the transaction back and retries it after a random
// back-off of up to 2 ms.
RoundResult TransferRound(const StoreFactory& Factory, int Procs, bool Shared, unsigned Seed) {
  const int perProc = kRoundCommits / Procs;
  return RunProcesses(Procs, [&](int P, ChildReport& Rep, const std::function<void()>& Ready) {
    std::unique_ptr<Store> s = Factory();
    Ready();
    std::mt19937 rng(Seed + static_cast<unsigned>(P) * 7919u);
    const int slice = Shared ? kSharedRows : kRows / Procs;
    const int base = Shared ? 0 : P * slice;
    for (int i = 0; i < perProc; ++i) {
      int a = base + static_cast<int>(rng() % static_cast<unsigned>(slice));
      int b = base + static_cast<int>(rng() % static_cast<unsigned>(slice - 1));
      if (b >= a) ++b;
      const long amount = 1 + static_cast<long>(rng() % 50);
      for (;;) {
        s->Begin();
        bool ok = false;
        try {
          ok = s->Change(0, a, -amount) && s->Change(0, b, amount);
        } catch (...) {
          s->Rollback();
          throw;
        }
        if (ok) {
          s->Commit();
          break;
        }
        s->Rollback();
        ++Rep.Retries;
        std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 1900));
      }
      ++Rep.Commits;
    }
  });
}

void BM_CommitThroughput(benchmark::State& St) {
  const int procs = static_cast<int>(St.range(0));
  const bool shared = St.range(1) != 0;
  const bool durable = St.range(2) != 0;
  const StoreFactory lite = SqliteFactory(durable);
  const StoreFactory engine = EngineFactory(durable);
  double liteSecs = 0, engineSecs = 0;
  long liteCommits = 0, engineCommits = 0, engineRetries = 0;
  unsigned seed = 20261217;
  try {
  for (auto _ : St) {
    const long liteBefore = BalanceOf(lite);
    const RoundResult l = TransferRound(lite, procs, shared, seed);
    if (BalanceOf(lite) != liteBefore) throw std::runtime_error("sqlite: balances do not add up");
    liteSecs += l.Seconds;
    liteCommits += l.Commits;
    if (engine) {
      const long engineBefore = BalanceOf(engine);
      const RoundResult e = TransferRound(engine, procs, shared, seed);
      if (BalanceOf(engine) != engineBefore) throw std::runtime_error("engine: balances do not add up");
      engineSecs += e.Seconds;
      engineCommits += e.Commits;
      engineRetries += e.Retries;
    }
    ++seed;
  }
  } catch (const std::exception& e) {
    St.SkipWithError(e.what());
    return;
  }
  const double liteCps = static_cast<double>(liteCommits) / liteSecs;
  St.counters["sqlite_cps"] = liteCps;
  if (engine) {
    const double engineCps = static_cast<double>(engineCommits) / engineSecs;
    St.counters["engine_cps"] = engineCps;
    St.counters["engine_retries"] = static_cast<double>(engineRetries) / static_cast<double>(St.iterations());
    St.counters["ratio"] = engineCps / liteCps;
  }
}

}  // namespace

BENCHMARK(BM_CommitLatency)
    ->ArgNames({"rows", "tables", "durable"})
    ->ArgsProduct({{1, 10, 1000}, {1, 3}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitThroughput)
    ->ArgNames({"procs", "shared", "durable"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {1, 0}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ledgora::InitFileUtils();
  ledgora::InitCipherSet(ledgora::TCipherKeys::Defaults());
  ledgora::InitCommitPhases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ledgora::DoneCipherSet();
  ledgora::DoneFileUtils();
  return 0;
}
