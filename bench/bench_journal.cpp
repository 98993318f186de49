// Commit latency of the table engine with and without the write journal, in the same run.
//
//   BM_JournalCommit/<rows>/<durable>   one transaction that changes <rows> rows spread over
//       three tables and commits it, timed three ways in turn on the same tables:
//         plain_us    journal off;
//         nosync_us   journal on without syncs (whole commits after a killed process);
//         journal_us  journal on with syncs, the default (whole commits after a machine stop
//                     as well: the journal is on the disk before the tables change, and the
//                     tables before it goes).
//       <durable> 1: forced flushes at every commit (fmAll, each enlisted file synced);
//       0: no flush at commit (fmNone).
//   Counters: the three times per commit, and ratio = journal_us / plain_us and
//   nosync_ratio = nosync_us / plain_us (the journal's cost as a factor of the plain commit).
//   BM_JournalSlots/<rows>   see below: the cost of one journal sync per scattered slot, and
//       what naming the slots first saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Strings.h"
#include "ZvCipher.h"
#include "ZvCommit.h"
#include "ZvJournal.h"
#include "ZvWriteGate.h"
#include "ZvTransferTables.h"
#include "TempFolder.h"

namespace {

constexpr int kRows = 4000;  // rows per table
constexpr int kTables = 3;

using Clock = std::chrono::steady_clock;

ledgora::test::TempFolder& TheFolder() {
  static ledgora::test::TempFolder f("bench-journal");
  return f;
}

std::vector<ledgora::String> Paths() {
  static bool made = false;
  std::vector<ledgora::String> paths;
  for (int t = 0; t < kTables; ++t)
    paths.push_back(ledgora::UTF8ToString(TheFolder().Path() + "/JRNL" + std::to_string(t) + ".DAT"));
  if (!made) {
    ledgora::InitCipherSet(ledgora::TCipherKeys::Defaults());
    ledgora::InitCommitPhases();
    for (const auto& p : paths) ledgora::test::MakeTransferTable(p, 13, kRows, 1000);
    made = true;
  }
  return paths;
}

// Microseconds per commit of Rows changes, averaged over Count transactions.
double CommitMicros(ledgora::test::TransferTables& T, int Rows, int Count, bool Durable, int& Next) {
  double total = 0;
  for (int i = 0; i < Count; ++i) {
    const auto t0 = Clock::now();
    T.Context().StartTrans();
    for (int k = 0; k < Rows; ++k) {
      T.Change(static_cast<size_t>(k % kTables), Next, 1);
      Next = (Next + 1) % kRows;
    }
    T.Context().CommitTrans(Durable ? ledgora::fmAll : ledgora::fmNone);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  return total * 1e6 / Count;
}

void BM_JournalCommit(benchmark::State& St) {
  const int rows = static_cast<int>(St.range(0));
  const bool durable = St.range(1) != 0;
  const int count = rows >= 1000 ? 3 : 20;
  ledgora::test::TransferTables tables(Paths());
  tables.Context().SetDefFlushForce(durable);
  int next = 0;
  double plain = 0, nosync = 0, journal = 0;
  int rounds = 0;
  for (auto _ : St) {
    ledgora::JournalEnabled = false;
    plain += CommitMicros(tables, rows, count, durable, next);
    ledgora::JournalEnabled = true;
    ledgora::JournalSync = false;
    nosync += CommitMicros(tables, rows, count, durable, next);
    ledgora::JournalSync = true;
    journal += CommitMicros(tables, rows, count, durable, next);
    ++rounds;
  }
  ledgora::JournalEnabled = true;
  ledgora::JournalSync = true;
  St.counters["plain_us"] = plain / rounds;
  St.counters["nosync_us"] = nosync / rounds;
  St.counters["journal_us"] = journal / rounds;
  St.counters["ratio"] = journal / plain;
  St.counters["nosync_ratio"] = nosync / plain;
}

// Scattered slot writes of one table under a write guard (every third slot, as a commit of
// scattered rows writes them), with the journal on and syncs: each slot write waits for its
// own journal sync, unless the writer names the slots first (TzvShared::JournalSlots), when
// they share one. Counters: per guard, plain_us (journal off), each_us (one sync per slot),
// named_us (slots named first), and named_ratio = named_us / plain_us.
double SlotMicros(ledgora::TzvShared& S, int Rows, int Count, bool Named, int& Next) {
  std::vector<ledgora::Byte> buf(static_cast<size_t>(S.FRecBufSize));
  double total = 0;
  for (int i = 0; i < Count; ++i) {
    std::vector<ledgora::Integer> slots;
    for (int k = 0; k < Rows; ++k) {
      slots.push_back(1 + Next);
      Next = (Next + 3) % kRows;
    }
    const auto t0 = Clock::now();
    {
      ledgora::TzvWriteGuard g;
      if (Named) S.JournalSlots(slots);
      for (ledgora::Integer r : slots) {
        S.ReadRaw(r, buf.data());
        S.WriteRaw(r, buf.data());
      }
    }
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  return total * 1e6 / Count;
}

void BM_JournalSlots(benchmark::State& St) {
  const int rows = static_cast<int>(St.range(0));
  const int count = rows >= 1000 ? 3 : 20;
  std::unique_ptr<ledgora::TzvShared, void (*)(ledgora::TzvShared*)> s(new ledgora::TzvShared(nullptr, nullptr, true),
                                                                       [](ledgora::TzvShared* S) { delete S; });
  s->FBaseName = Paths()[0];
  s->Open(true);
  int next = 0;
  double plain = 0, each = 0, named = 0;
  int rounds = 0;
  for (auto _ : St) {
    ledgora::JournalEnabled = false;
    plain += SlotMicros(*s, rows, count, false, next);
    ledgora::JournalEnabled = true;
    each += SlotMicros(*s, rows, count, false, next);
    named += SlotMicros(*s, rows, count, true, next);
    ++rounds;
  }
  ledgora::JournalEnabled = true;
  St.counters["plain_us"] = plain / rounds;
  St.counters["each_us"] = each / rounds;
  St.counters["named_us"] = named / rounds;
  St.counters["named_ratio"] = named / plain;
  St.counters["each_ratio"] = each / plain;
}

BENCHMARK(BM_JournalSlots)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_JournalCommit)
    ->ArgsProduct({{1, 10, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
