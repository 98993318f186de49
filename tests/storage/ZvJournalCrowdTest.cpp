// Crash recovery as the service meets it: two long-lived writer processes keep two account
// tables (data levels 9 and 13) open across hundreds of commits, each commit moving an
// amount from a row of one table to a row of the other; a verifier process keeps reading
// every row under record locks inside a transaction and checks the total. One writer at a
// time is killed at a random moment and started again, while the other writer and the
// verifier go on with their tables open. After every 20 kills everything stops and a fresh
// open checks the books: the total is unchanged, the two tables' change counts agree (each
// commit counts once in each), the row counts hold, and every index holds exactly the keys
// of its records.
//
// Kills per seed: 100 by default (three seeds), LEDGORA_CRASH_KILLS for longer local runs.
#include "ZvCommit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "ZvEngineFixture.h"
#include "ZvJournal.h"
#include "ZvTransferTables.h"
#include "uDiagLog.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::QuickLockRefusals;
using test::SharedPtr;
using test::ReadTransferRows;
using test::TransferRow;
using test::TransferTables;

constexpr Integer kRows = 24;
constexpr Integer kOpening = 1000;
constexpr Integer kCheckEvery = 20;

Integer KillsPerSeed() {
  const char* e = std::getenv("LEDGORA_CRASH_KILLS");
  const long n = e ? std::strtol(e, nullptr, 10) : 0;
  return n > 0 ? Integer(n) : 100;
}

void WriteText(const std::string& Path, const std::string& Text) { std::ofstream(Path) << Text; }

bool Retryable(const Exception& E);

// Opens the tables, waiting out a recovery another process holds as a worker would: an open
// that gave up waiting is tried again.
std::unique_ptr<TransferTables> OpenTables(const String& A, const String& B, std::mt19937& Rng) {
  for (;;) {
    try {
      return std::make_unique<TransferTables>(std::vector<String>{A, B});
    } catch (const Exception& e) {
      if (!Retryable(e)) throw;
      std::this_thread::sleep_for(std::chrono::microseconds(100 + Rng() % 1500));
    }
  }
}

bool Retryable(const Exception& E) {
  if (dynamic_cast<const LockException*>(&E)) return true;
  const std::string m = StringToUTF8(E.Message());
  auto ends = [&](const std::string& T) { return m.size() >= T.size() && m.compare(m.size() - T.size(), T.size(), T) == 0; };
  return ends(" locked by another user") || ends(" locked by another window") || ends(" unavailable") ||
         m.rfind("Lock failed '", 0) == 0;
}

// A writer: moves amounts between the tables until it is killed. Failures other than lock
// refusals are written to ErrorPath and end it.
int RunWriter(const String& A, const String& B, unsigned Seed, const std::string& ErrorPath, ChildProcess& Self) {
  try {
    std::mt19937 rng(Seed);
    auto tables = OpenTables(A, B, rng);
    TransferTables& t = *tables;
    Self.Signal('r');
    for (;;) {
      TzvContext& ctx = t.Context();
      const Integer ra = Integer(rng() % kRows), rb = Integer(rng() % kRows);
      const Integer amount = 1 + Integer(rng() % 50);
      const bool toB = rng() % 2 == 0;
      for (;;) {
        ctx.StartTrans();
        try {
          t.Change(0, ra, toB ? -amount : amount);
          t.Change(1, rb, toB ? amount : -amount);
          ctx.CommitTrans(fmNone);
          break;
        } catch (const Exception& e) {
          if (ctx.InTransaction(false)) ctx.RollbackTrans();
          if (!Retryable(e)) throw;
          std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 1500));
        }
      }
    }
  } catch (const Exception& e) {
    WriteText(ErrorPath, "writer: " + StringToUTF8(e.Message()));
  } catch (const std::exception& e) {
    WriteText(ErrorPath, std::string("writer: ") + e.what());
  }
  return 3;
}

// The verifier: reads every row of both tables under record locks inside one transaction and
// checks the total, until StopPath exists. Exits 0 after at least one whole round, 3 with
// the reason in ErrorPath.
int RunVerifier(const String& A, const String& B, const std::string& StopPath, const std::string& ErrorPath,
                ChildProcess& Self) {
  try {
    std::mt19937 rng(7);
    auto tables = OpenTables(A, B, rng);
    TransferTables& v = *tables;
    Self.Signal('r');
    long rounds = 0;
    while (!std::filesystem::exists(StopPath) || rounds == 0) {
      TzvContext& ctx = v.Context();
      ctx.StartTrans();
      try {
        Integer total = 0;
        for (size_t tab = 0; tab < 2; ++tab)
          for (Integer r = 0; r < kRows; ++r) total += v.Balance(tab, r);
        ctx.RollbackTrans();
        if (total != 2 * kRows * kOpening) {
          WriteText(ErrorPath, "verifier: total " + std::to_string(total) + " under record locks");
          return 3;
        }
        ++rounds;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));  // lets the writers in
      } catch (const Exception& e) {
        if (ctx.InTransaction(false)) ctx.RollbackTrans();
        if (!Retryable(e)) throw;
        std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 1000));
      }
    }
    return 0;
  } catch (const Exception& e) {
    WriteText(ErrorPath, "verifier: " + StringToUTF8(e.Message()));
  } catch (const std::exception& e) {
    WriteText(ErrorPath, std::string("verifier: ") + e.what());
  }
  return 3;
}

class JournalCrowd : public EngineFixture {
 public:
  using EngineFixture::Path;
  using EngineFixture::PathA;

 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    SetDiagLogFolder(UTF8ToString(FDir));
    FQuick = std::make_unique<QuickLockRefusals>();
    // Only killed processes are tried here, not machine stops: without the syncs the
    // writers make many commits between kills.
    FSync = JournalSync;
    JournalSync = false;
  }
  void TearDown() override {
    JournalSync = FSync;
    FQuick.reset();
    SetDiagLogFolder(String());
    DoneDiagLog();
    EngineFixture::TearDown();
  }

  // A fresh open of both tables: the books balance, the counts agree, the rows are all
  // there and every index holds exactly its records' keys. Returns the commits so far.
  long CheckBooks(const String& A, const String& B) {
    Integer total = 0;
    long counts[2] = {0, 0};
    const String paths[2] = {A, B};
    for (int t = 0; t < 2; ++t) {
      SharedPtr s = Open(paths[t]);
      s->ReadHead(false, true);
      EXPECT_EQ(s->FDataHead.NumRecs, kRows);
      std::multiset<std::pair<std::string, Integer>> expected, got;
      std::vector<Byte> buf(size_t(s->FRecBufSize));
      TzvIndexDef* d = s->FIndexDefs->GetItem(0);
      for (Integer r = 1; r <= s->FDataHead.LastRec; ++r) {
        if (s->ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
        std::vector<Byte> key(size_t(d->FIndexDesc.FKeySize + 1));
        d->MakeKey(buf.data(), key.data(), nullptr);
        expected.insert({std::string(reinterpret_cast<char*>(key.data()), size_t(s->GetTree(0)->KeySize())), r});
      }
      EXPECT_EQ(StringToUTF8(s->GetTree(0)->CheckConsistency(false)), "") << "table " << t;
      for (auto& [key, rec] : s->GetTree(0)->Entries())
        got.insert({key.substr(0, size_t(s->GetTree(0)->KeySize())), rec});
      EXPECT_EQ(got, expected) << "table " << t;
      s.reset();
      const std::vector<TransferRow> rows = ReadTransferRows(paths[t], kRows);
      for (const TransferRow& r : rows) {
        total += r.Balance;
        counts[t] += r.Count;
      }
    }
    EXPECT_EQ(total, 2 * kRows * kOpening) << "the books do not balance";
    EXPECT_EQ(counts[0], counts[1]) << "a commit is in one table and not the other";
    return counts[0];
  }

  std::unique_ptr<QuickLockRefusals> FQuick;
  bool FSync = true;
};

TEST_F(JournalCrowd, TwoWritersKilledAtRandomWhileAVerifierReadsUnderLocks) {
  const Integer kills = KillsPerSeed();
  for (unsigned seed : {20261218u, 9001u, 31337u}) {
    SCOPED_TRACE(seed);
    const std::string tag = std::to_string(seed);
    const String a = Path("CRA" + tag + ".DAT"), b = Path("CRB" + tag + ".DAT");
    test::MakeTransferTable(a, 9, kRows, kOpening);
    test::MakeTransferTable(b, 13, kRows, kOpening);
    const std::string stop = PathA("stop" + tag), error = PathA("error" + tag);
    std::mt19937 rng(seed);
    unsigned starts = 0;
    auto startWriter = [&] {
      const unsigned s = seed * 31u + ++starts;
      auto w = std::make_unique<ChildProcess>([=](ChildProcess& Self) { return RunWriter(a, b, s, error, Self); });
      EXPECT_EQ(w->Expect(), 'r') << "a writer did not open its tables";
      return w;
    };
    auto startVerifier = [&] {
      auto v = std::make_unique<ChildProcess>([=](ChildProcess& Self) { return RunVerifier(a, b, stop, error, Self); });
      EXPECT_EQ(v->Expect(), 'r') << "the verifier did not open its tables";
      return v;
    };
    auto fail = [&] { return std::filesystem::exists(error) ? ReadFile("error" + tag) : std::string(); };

    std::unique_ptr<ChildProcess> writers[2] = {startWriter(), startWriter()};
    std::unique_ptr<ChildProcess> verifier = startVerifier();
    long commits = 0;
    for (Integer k = 1; k <= kills; ++k) {
      const int victim = int(rng() % 2);
      // the moment of the kill is what is random here; nothing waits on it
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 48000));
      writers[victim]->Kill();
      ASSERT_EQ(fail(), "") << "after kill " << k;
      writers[victim] = startWriter();
      if (k % kCheckEvery == 0 || k == kills) {
        writers[0]->Kill();
        writers[1]->Kill();
        WriteText(stop, "");
        EXPECT_EQ(verifier->Wait(), 0) << fail();
        std::filesystem::remove(stop);
        ASSERT_EQ(fail(), "");
        const long now = CheckBooks(a, b);
        EXPECT_GE(now, commits);
        commits = now;
        if (HasFailure()) {
          std::cout << "seed " << seed << ": the books broke by kill " << k << "\n";
          return;
        }
        if (k < kills) {
          writers[0] = startWriter();
          writers[1] = startWriter();
          verifier = startVerifier();
        }
      }
    }
    std::cout << "seed " << seed << ": " << kills << " kills, " << commits << " commits, books whole\n";
    EXPECT_GT(commits, 0);
  }
}

}  // namespace
}  // namespace ledgora
