// Recovery while other processes keep the tables open: a writer killed inside its commit must
// never have its rollback undo a commit that another process made afterwards on rows the dead
// writer left half-written; a recovery in progress is waited for (and a wait that runs out
// raises); a zombie writer or a live process that took its id changes nothing; and journals
// that cannot be trusted are never applied, are logged, and keep the folder's tables closed.
#include "ZvCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "ChildProcess.h"
#include "DBTypes.h"
#include "File.h"
#include "ZvEngineFixture.h"
#include "ZvJournal.h"
#include "ZvTransferTables.h"
#include "uDiagLog.h"
#include "uException.h"
#include "uFileUtils.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::ReadTransferRows;
using test::TransferRow;
using test::TransferTables;

constexpr Integer kOpening = 100;

void KillSelf() { ::kill(::getpid(), SIGKILL); }

class JournalShared : public EngineFixture {
 public:
  using EngineFixture::Path;
  using EngineFixture::PathA;

 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    SetDiagLogFolder(UTF8ToString(FDir));
  }
  void TearDown() override {
    SetCommitWriteHook(nullptr);
    SetJournalRecoveryHook(nullptr);
    SetDiagLogFolder(String());
    DoneDiagLog();
    EngineFixture::TearDown();
  }

  std::vector<std::string> Journals() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(FDir))
      if (IsJournalName(UTF8ToString(e.path().filename().string()))) out.push_back(e.path().filename());
    return out;
  }
  std::string Log() const { return std::filesystem::exists(PathA("DIAG.LOG")) ? ReadFile("DIAG.LOG") : ""; }

  // One transaction of Tables moving each (row, delta) of table 0, committed with a forced
  // flush; a lock refusal (the retryable failure) rolls it back and tries again.
  static void Move(TransferTables& Tables, const std::vector<std::pair<Integer, Integer>>& Moves, Integer* Retries = nullptr) {
    for (int attempt = 0;; ++attempt) {
      TzvContext& ctx = Tables.Context();
      ctx.StartTrans();
      try {
        for (auto [row, delta] : Moves) Tables.Change(0, row, delta);
        ctx.CommitTrans(fmAll);
        return;
      } catch (const LockException&) {
        if (ctx.InTransaction(false)) ctx.RollbackTrans();
        if (Retries) ++*Retries;
        if (attempt > 50) throw;
      } catch (...) {
        if (ctx.InTransaction(false)) ctx.RollbackTrans();
        throw;
      }
    }
  }

  // A writer child that opens Table, then (on 'g') runs Moves in one transaction with a
  // forced flush. StopAtWrite 0: it stops inside the commit between its records and its keys
  // and reports 'h'; otherwise it kills itself at that table write of the commit. It reports
  // 'c' when the commit ended before that point.
  static std::unique_ptr<ChildProcess> Writer(const String& Table, std::vector<std::pair<Integer, Integer>> Moves,
                                              Integer StopAtWrite) {
    return std::make_unique<ChildProcess>([=](ChildProcess& Self) {
      TransferTables w({Table});
      Self.Signal('o');
      if (Self.WaitFor() != 'g') return 2;
      TzvContext& ctx = w.Context();
      ctx.StartTrans();
      for (auto [row, delta] : Moves) w.Change(0, row, delta);
      if (StopAtWrite == 0) {
        SetCommitWriteHook([&Self] {
          Self.Signal('h');
          Self.WaitFor();
        });
      } else {
        FileFaultSetAction(&KillSelf);
        FileFaultSet(ffWrite, StopAtWrite);
      }
      ctx.CommitTrans(fmAll);
      FileFaultClear();
      Self.Signal('c');
      Self.WaitFor();
      return 0;
    });
  }
};

Integer Total(const std::vector<TransferRow>& Rows) {
  Integer t = 0;
  for (const TransferRow& r : Rows) t += r.Balance;
  return t;
}

// The writer W is killed in its commit while D has the table open; D then locks the same
// rows, moves its own amounts and commits. After a fresh open D's commit is there whole and
// nothing of W's; the same with W killed at every table write of its commit in turn.
TEST_F(JournalShared, CommitAfterADeadWritersHalfWrittenRowsStaysWhole) {
  struct Case {
    Integer Level, Rows;
    std::vector<std::pair<Integer, Integer>> W, D;
  };
  const std::vector<Case> cases = {
      {13, 2, {{0, -5}, {1, 5}}, {{0, -7}, {1, 7}}},
      // rows far apart, so that the commit writes them in several calls
      {9, 4000, {{0, -3}, {1300, -4}, {2600, 2}, {3999, 5}}, {{3999, -1}, {2600, -6}, {1300, 3}, {0, 4}}},
  };
  for (const Case& c : cases) {
    for (Integer stopAt = 0;; ++stopAt) {
      SCOPED_TRACE(testing::Message() << "level " << c.Level << ", write " << stopAt);
      ASSERT_LT(stopAt, 200);
      const String table = Path("MOVE" + std::to_string(c.Level) + "-" + std::to_string(stopAt) + ".DAT");
      test::MakeTransferTable(table, c.Level, c.Rows, kOpening);
      TransferTables d({table});  // D opens first
      auto w = Writer(table, c.W, stopAt);
      ASSERT_EQ(w->Expect(), 'o');
      w->Send('g');
      const char got = w->Expect();
      bool finished = false;
      if (stopAt == 0) {
        ASSERT_EQ(got, 'h');
        w->Kill();
      } else if (got == 'c') {
        finished = true;  // the commit needs fewer writes: every point was tried
        w->Send('q');
        w->Wait();
      } else {
        ASSERT_EQ(w->Wait(), -1) << "the writer was to die at its write";
      }
      ASSERT_EQ(Journals().size(), finished ? 0u : 1u);
      Integer retries = 0;
      Move(d, c.D, &retries);
      const std::vector<TransferRow> rows = ReadTransferRows(table, c.Rows);
      EXPECT_EQ(Total(rows), kOpening * c.Rows);
      for (Integer r = 0; r < c.Rows; ++r) {
        Integer expect = kOpening, count = 0;
        for (auto [row, delta] : c.D)
          if (row == r) expect += delta, ++count;
        if (finished)
          for (auto [row, delta] : c.W)
            if (row == r) expect += delta, ++count;
        EXPECT_EQ(rows[size_t(r)].Balance, expect) << "row " << r;
        EXPECT_EQ(rows[size_t(r)].Count, count) << "row " << r;
      }
      EXPECT_TRUE(Journals().empty());
      if (finished) {
        std::cout << "level " << c.Level << ": the writer killed at each of its " << stopAt - 1 << " commit writes\n";
        break;
      }
    }
  }
}

// A transaction that read rows before a rollback of their table (here: reads outside any
// lock while the writer lay dead) fails its commit as a lock refusal; tried again, it
// commits on the restored rows.
TEST_F(JournalShared, TransactionThatReadBeforeARollbackFailsRetryably) {
  const String table = Path("GEN.DAT");
  test::MakeTransferTable(table, 13, 3, kOpening);
  TransferTables d({table});
  TzvContext& ctx = d.Context();
  ctx.StartTrans();
  d.Change(0, 2, 1);  // the table joins the transaction
  auto w = Writer(table, {{0, -50}, {1, 50}}, 0);
  ASSERT_EQ(w->Expect(), 'o');
  w->Send('g');
  ASSERT_EQ(w->Expect(), 'h');
  w->Kill();
  // another process rolls the journal back while the transaction is open
  ChildProcess r([&](ChildProcess&) { return JournalRecoverFolder(JournalFolderOf(table)) == 1 ? 0 : 1; });
  ASSERT_EQ(r.Wait(), 0);
  EXPECT_THROW(ctx.CommitTrans(fmAll), LockException);
  if (ctx.InTransaction(false)) ctx.RollbackTrans();
  Move(d, {{0, -2}, {1, 2}});
  const auto rows = ReadTransferRows(table, 3);
  EXPECT_EQ(rows[0].Balance, kOpening - 2);
  EXPECT_EQ(rows[1].Balance, kOpening + 2);
  EXPECT_EQ(rows[2].Balance, kOpening);
}

// Leaves a dead writer's journal over Table: W moves 40 from row 0 to row 1 and is killed
// between its records and its keys. Reaped unless Zombie.
std::unique_ptr<ChildProcess> LeaveJournal(const String& Table, bool Zombie) {
  auto w = std::make_unique<ChildProcess>([=](ChildProcess& Self) {
    TransferTables t({Table});
    TzvContext& ctx = t.Context();
    ctx.StartTrans();
    t.Change(0, 0, -40);
    t.Change(0, 1, 40);
    SetCommitWriteHook([&Self] {
      Self.Signal('h');
      Self.WaitFor();
    });
    ctx.CommitTrans(fmAll);
    return 0;
  });
  if (w->Expect() != 'h') return nullptr;
  if (Zombie) {
    ::kill(w->Pid(), SIGKILL);
    // dead once its end of the pipe closes; not reaped until the object goes
    while (w->Expect(1000) != 0) {
    }
  } else {
    w->Kill();
  }
  return w;
}

// A killed writer not yet reaped, and a journal whose name carries the id of a live
// unrelated process: neither counts as a live writer, and an open rolls it back at once.
TEST_F(JournalShared, ZombieWriterOrReusedIdDoesNotPassForALiveWriter) {
  const String table = Path("ZOMBIE.DAT");
  test::MakeTransferTable(table, 13, 2, kOpening);
  {
    auto w = LeaveJournal(table, true);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Journals().size(), 1u);
    const auto rows = ReadTransferRows(table, 2);  // opens: the journal goes back
    EXPECT_EQ(rows[0].Balance, kOpening);
    EXPECT_EQ(rows[1].Balance, kOpening);
    EXPECT_TRUE(Journals().empty());
  }
  auto w = LeaveJournal(table, false);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Journals().size(), 1u);
  ChildProcess live([](ChildProcess& Self) {
    Self.Signal('l');
    Self.WaitFor();
    return 0;
  });
  ASSERT_EQ(live.Expect(), 'l');
  char name[40];
  std::snprintf(name, sizeof name, "JRN%08X-%08X.JNL", unsigned(live.Pid()), 77u);
  std::filesystem::rename(PathA(Journals()[0]), PathA(name));
  const auto rows = ReadTransferRows(table, 2);
  EXPECT_EQ(rows[0].Balance, kOpening);
  EXPECT_EQ(rows[1].Balance, kOpening);
  EXPECT_TRUE(Journals().empty());
  live.Send('q');
}

// A recovery held in progress by another process: the opener waits for it and then reads
// only restored rows; with the wait run out, the open raises and does not go on.
TEST_F(JournalShared, OpenerWaitsForARecoveryInProgress) {
  const String table = Path("HELD.DAT");
  test::MakeTransferTable(table, 9, 2, kOpening);
  for (bool runOut : {false, true}) {
    SCOPED_TRACE(runOut);
    auto w = LeaveJournal(table, false);
    ASSERT_NE(w, nullptr);
    ChildProcess recoverer([&](ChildProcess& Self) {
      SetJournalRecoveryHook([&Self](const String&) {
        Self.Signal('r');
        Self.WaitFor();
      });
      return JournalRecoverFolder(JournalFolderOf(table)) == 1 ? 0 : 1;
    });
    ASSERT_EQ(recoverer.Expect(), 'r');
    const Cardinal timeout = RetryTimeout;
    RetryTimeout = runOut ? 200 : 60000;
    std::atomic<bool> done{false};
    std::string error;
    std::vector<TransferRow> rows;
    std::thread opener([&] {
      try {
        rows = ReadTransferRows(table, 2);
      } catch (const Exception& e) {
        error = StringToUTF8(e.Message());
      }
      done = true;
    });
    if (runOut) {
      opener.join();
      EXPECT_NE(error.find("being rolled back by another process"), std::string::npos) << error;
      recoverer.Send('g');
    } else {
      // still waiting while the recoverer holds the journal
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_FALSE(done.load());
      recoverer.Send('g');
      opener.join();
      EXPECT_EQ(error, "");
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[0].Balance, kOpening);
      EXPECT_EQ(rows[1].Balance, kOpening);
    }
    RetryTimeout = timeout;
    EXPECT_EQ(recoverer.Wait(), 0);
    EXPECT_TRUE(Journals().empty());
  }
}

// Journals planted in the folder: none is applied, each leaves a "Journal Refused" record
// naming it, and the folder's tables refuse to open until it is removed.
TEST_F(JournalShared, PlantedJournalsAreRefusedLoggedAndBlockTheFolder) {
  const String table = Path("PLANT.DAT");
  test::MakeTransferTable(table, 13, 2, kOpening);
  char tmpl[] = "/tmp/zvjournal-plant-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string outside = std::string(tmpl) + "/victim.dat";
  // a real journal over the table, taken from a killed writer and kept aside
  {
    auto w = LeaveJournal(table, false);
    ASSERT_NE(w, nullptr);
  }
  ASSERT_EQ(Journals().size(), 1u);
  const std::string realName = Journals()[0];
  const std::string real = ReadFile(realName);
  std::filesystem::remove(PathA(realName));
  const std::string tableBytes = ReadFile("PLANT.DAT");

  // Patches the file path (its base name) and optionally a range's offset in a copy of the
  // real journal, with every check word made good again.
  auto rebuild = [&](const std::string& NewBase, Int64 Offset) {
    std::string j = real.substr(0, 32);
    const uint64_t salt = [&] {
      uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = (v << 8) | Byte(j[8 + i]);
      return v;
    }();
    auto le = [](uint64_t V, int N) {
      std::string o;
      for (int i = 0; i < N; ++i) o.push_back(char((V >> (8 * i)) & 0xFF));
      return o;
    };
    auto fnv = [](const std::string& S, uint32_t H) {
      for (char ch : S) H = (H ^ Byte(ch)) * 16777619u;
      return H;
    };
    auto u32 = [&](size_t At) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(real[At + i]);
      return v;
    };
    size_t pos = 32;
    uint32_t seq = 0;
    while (pos + 16 <= real.size()) {
      const uint32_t kind = u32(pos), len = u32(pos + 4);
      std::string payload = real.substr(pos + 16, len);
      if (kind == 1 && !NewBase.empty()) {
        const std::string path = payload.substr(28);
        payload = payload.substr(0, 28) + path.substr(0, path.rfind('/') + 1) + NewBase;
        struct stat st {};
        if (::stat((path.substr(0, path.rfind('/') + 1) + NewBase).c_str(), &st) == 0)
          payload = payload.substr(0, 12) + le(st.st_dev, 8) + le(st.st_ino, 8) + payload.substr(28);
      }
      if (kind == 2 && Offset >= 0) payload = payload.substr(0, 4) + le(uint64_t(Offset), 8) + payload.substr(12);
      const std::string head = le(kind, 4) + le(payload.size(), 4) + le(++seq, 4);
      j += head + le(fnv(payload, fnv(head, fnv(le(salt, 8), 2166136261u))), 4) + payload;
      pos += 16 + len;
    }
    return j;
  };

  struct Plant {
    const char* What;
    std::function<void(const std::string& Name)> Make;
  };
  std::vector<Plant> plants = {
      {"far range", [&](const std::string& N) { WriteFile(N, rebuild("", Int64(1) << 40)); }},
      {"DIAG.LOG", [&](const std::string& N) { WriteFile(N, rebuild("DIAG.LOG", -1)); }},
      {"hard link", [&](const std::string& N) {
         {
           std::ofstream(outside, std::ios::binary) << tableBytes;
         }
         std::filesystem::create_hard_link(outside, PathA("LINKED.DAT"));
         WriteFile(N, rebuild("LINKED.DAT", -1));
       }},
      {"symlink", [&](const std::string& N) {
         const std::string aside = std::string(tmpl) + "/aside.jnl";
         {
           std::ofstream(aside, std::ios::binary) << real;
         }
         std::filesystem::create_symlink(aside, PathA(N));
       }},
      {"FIFO", [&](const std::string& N) { ASSERT_EQ(::mkfifo(PathA(N).c_str(), 0600), 0); }},
  };
  if (::geteuid() == 0)
    plants.push_back({"another owner", [&](const std::string& N) {
                        WriteFile(N, real);
                        ASSERT_EQ(::chown(PathA(N).c_str(), 65534, 65534), 0);
                      }});
  else
    std::cout << "another owner: not tried (needs to run as root to give a file away)\n";

  Integer n = 0;
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.What);
    char name[40];
    std::snprintf(name, sizeof name, "JRN%08X-%08X.JNL", 0x7FFFFFF0u, unsigned(++n));
    p.Make(name);
    const std::string before = ReadFile("PLANT.DAT");
    const std::string logBefore = Log();
    EXPECT_THROW(ReadTransferRows(table, 2), EDatabaseError);
    EXPECT_THROW(ReadTransferRows(table, 2), EDatabaseError);  // still refused
    EXPECT_EQ(ReadFile("PLANT.DAT"), before);
    const std::string log = Log();
    EXPECT_NE(log.find("Journal Refused"), std::string::npos);
    EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_EQ(log.find(name), log.rfind(name)) << "logged once";
    EXPECT_EQ(log.substr(0, logBefore.size()), logBefore) << "the log is never cut";
    if (std::string(p.What) == "hard link") {
      EXPECT_EQ(ReadFile("LINKED.DAT"), tableBytes);
      std::filesystem::remove(PathA("LINKED.DAT"));
    }
    std::filesystem::remove(PathA(name));
    EXPECT_NO_THROW(ReadTransferRows(table, 2));
  }
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace ledgora
