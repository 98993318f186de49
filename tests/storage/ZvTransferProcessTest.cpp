// Eight processes move amounts between random rows of two shared account tables, each move
// one transaction: locking reads of both rows, an update of each, a commit. A refused lock
// rolls the transaction back, and it is tried again after a short random back-off. At the
// end the books must balance: the sum over both tables is unchanged, every row holds its
// opening balance plus exactly the moves the processes report as committed (no update
// lost), the change counts agree, no process hung (a watchdog kills the children by their
// process ids), and every refusal a process met carried one of the lock messages.
#include "ZvTransferTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "ZvCipher.h"
#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "uFileUtils.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::QuickLockRefusals;
using test::ReadTransferRows;
using test::TransferRow;
using test::TransferTables;

constexpr Integer kProcs = 8;
constexpr Integer kMoves = 500;      // committed moves per process
constexpr Integer kRows = 24;        // rows per table: few enough that the processes collide
constexpr Integer kOpening = 100000;
constexpr int kWatchdogMs = 150000;  // far beyond a healthy run; only a hang gets here
constexpr unsigned kSeed = 20261217;

// The lock messages a refused read or capture may carry, as the tails and heads they have.
bool IsLockMessage(const std::string& M) {
  auto endsWith = [&](const std::string& T) { return M.size() >= T.size() && M.compare(M.size() - T.size(), T.size(), T) == 0; };
  return endsWith(" locked by another user") || endsWith(" locked by another window") || endsWith(" unavailable") ||
         M.rfind("Lock failed '", 0) == 0 || M.find(" locked from another table") != std::string::npos;
}

class TransferProcess : public EngineFixture {
 public:
  using EngineFixture::Path;
  using EngineFixture::PathA;
  using EngineFixture::Open;

 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    // a refused lock comes back at once: the test's own back-off does the waiting
    FQuick = std::make_unique<QuickLockRefusals>();
  }
  void TearDown() override {
    FQuick.reset();
    EngineFixture::TearDown();
  }
  std::unique_ptr<QuickLockRefusals> FQuick;
};

// What one child did, written to its report file: the net change it committed to each row,
// its commits and retries, and the messages of the refusals it met.
struct Report {
  std::map<std::pair<int, int>, long> Net;  // (table, row) -> committed change
  long Commits = 0, Retries = 0;
  std::vector<std::string> Refusals;
  std::string Error;  // an unexpected failure that ended the child
};

void WriteReport(const std::string& Path, const Report& R) {
  std::ofstream out(Path);
  out << "commits " << R.Commits << "\nretries " << R.Retries << "\n";
  for (const auto& [k, v] : R.Net) out << "net " << k.first << " " << k.second << " " << v << "\n";
  for (const auto& m : R.Refusals) out << "refusal " << m << "\n";
  if (!R.Error.empty()) out << "error " << R.Error << "\n";
  out << "end\n";
}

Report ReadReport(const std::string& Path) {
  Report r;
  std::ifstream in(Path);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "commits") ls >> r.Commits;
    else if (tag == "retries") ls >> r.Retries;
    else if (tag == "net") {
      int t, row;
      long v;
      ls >> t >> row >> v;
      r.Net[{t, row}] = v;
    } else if (tag == "refusal") r.Refusals.push_back(line.substr(8));
    else if (tag == "error") r.Error = line.substr(6);
    else if (tag == "end") ended = true;
  }
  if (!ended && r.Error.empty()) r.Error = "report incomplete";
  return r;
}

// How the children work: committed moves per process, and every how many moves a process
// closes its tables and opens them again (0: never), as datasets of a worker come and go
// while the other processes commit.
struct MoverPlan {
  Integer Moves = kMoves;
  Integer ReopenEvery = 0;
  Integer Level = 13;  // data level of the tables: byte-range record locks below 10, lock groups from 10
};

// One child: Plan.Moves committed moves from a random row of one table to a random row of the
// other (direction and the table read first random too, so the processes take their locks in
// every order). Only lock refusals are retried; any other failure ends the child.
int RunMover(Integer Proc, const MoverPlan& Plan, const String& PathA, const String& PathB,
             const std::string& ReportPath, ChildProcess& Self) {
  Report rep;
  try {
    auto tables = std::make_unique<TransferTables>(std::vector<String>{PathA, PathB});
    std::mt19937 rng(kSeed + static_cast<unsigned>(Proc) * 7919u);
    Self.Signal('r');
    if (Self.WaitFor() != 'g') return 2;
    for (Integer i = 0; i < Plan.Moves; ++i) {
      if (Plan.ReopenEvery > 0 && i > 0 && i % Plan.ReopenEvery == 0) {
        tables.reset();
        tables = std::make_unique<TransferTables>(std::vector<String>{PathA, PathB});
      }
      TzvContext& ctx = tables->Context();
      const int from = static_cast<int>(rng() % 2);
      const Integer rowFrom = static_cast<Integer>(rng() % kRows);
      const Integer rowTo = static_cast<Integer>(rng() % kRows);
      const Integer amount = 1 + static_cast<Integer>(rng() % 500);
      const bool fromFirst = rng() % 2 == 0;
      for (;;) {
        ctx.StartTrans();
        try {
          if (fromFirst) {
            tables->Change(static_cast<size_t>(from), rowFrom, -amount);
            tables->Change(static_cast<size_t>(1 - from), rowTo, amount);
          } else {
            tables->Change(static_cast<size_t>(1 - from), rowTo, amount);
            tables->Change(static_cast<size_t>(from), rowFrom, -amount);
          }
          ctx.CommitTrans(fmNone);
        } catch (const Exception& e) {
          ctx.RollbackTrans();
          const std::string m = StringToUTF8(e.Message());
          if (!IsLockMessage(m)) throw;
          rep.Refusals.push_back(m);
          ++rep.Retries;
          std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 3000));
          continue;
        }
        break;
      }
      rep.Net[{from, rowFrom}] -= amount;
      rep.Net[{1 - from, rowTo}] += amount;
      ++rep.Commits;
    }
  } catch (const Exception& e) {
    rep.Error = StringToUTF8(e.Message());
  } catch (const std::exception& e) {
    rep.Error = std::string("std: ") + e.what();
  }
  WriteReport(ReportPath, rep);
  Self.Signal('d');
  return rep.Error.empty() ? 0 : 1;
}

// Runs kProcs movers on fresh tables and checks the books against their reports.
void RunTransfers(TransferProcess& F, const MoverPlan& Plan) {
  std::cout << "transfer seed " << kSeed << ", data level " << Plan.Level << "\n";
  const std::string level = std::to_string(Plan.Level);
  const String pathA = F.Path("ACCTA" + level + ".DAT");
  const String pathB = F.Path("ACCTB" + level + ".DAT");
  test::MakeTransferTable(pathA, Plan.Level, kRows, kOpening);
  test::MakeTransferTable(pathB, Plan.Level, kRows, kOpening);

  std::vector<std::unique_ptr<ChildProcess>> kids;
  for (Integer p = 0; p < kProcs; ++p) {
    const std::string report = F.PathA("report" + level + "-" + std::to_string(p));
    kids.push_back(std::make_unique<ChildProcess>(
        [&, p, report](ChildProcess& Self) { return RunMover(p, Plan, pathA, pathB, report, Self); }));
    ASSERT_TRUE(kids.back()->Started());
  }
  for (auto& k : kids) ASSERT_EQ(k->Expect(), 'r') << "a child did not open its tables";
  for (auto& k : kids) k->Send('g');

  // Watchdog: every child must be done before the deadline; otherwise the children are
  // killed by their ids (the ChildProcess destructors) and the test fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
  for (Integer p = 0; p < kProcs; ++p) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    ASSERT_EQ(kids[static_cast<size_t>(p)]->Expect(static_cast<int>(std::max<long>(1, left.count()))), 'd')
        << "process " << p << " hung or died";
  }
  for (Integer p = 0; p < kProcs; ++p) EXPECT_EQ(kids[static_cast<size_t>(p)]->Wait(), 0) << "process " << p;

  std::map<std::pair<int, int>, long> net;
  long commits = 0, retries = 0;
  std::set<std::string> refusals;
  for (Integer p = 0; p < kProcs; ++p) {
    const Report r = ReadReport(F.PathA("report" + level + "-" + std::to_string(p)));
    EXPECT_EQ(r.Error, "") << "process " << p;
    EXPECT_EQ(r.Commits, Plan.Moves) << "process " << p;
    commits += r.Commits;
    retries += r.Retries;
    for (const auto& [k, v] : r.Net) net[k] += v;
    for (const auto& m : r.Refusals) {
      EXPECT_TRUE(IsLockMessage(m)) << m;
      refusals.insert(m);
    }
  }
  std::cout << "commits " << commits << ", retries after a refusal " << retries << "\n";
  EXPECT_GT(retries, 0) << "the processes never met on a row: nothing was tested";
  for (const auto& m : refusals) std::cout << "  refusal: " << m << "\n";

  const std::vector<TransferRow> a = ReadTransferRows(pathA, kRows);
  const std::vector<TransferRow> b = ReadTransferRows(pathB, kRows);
  long total = 0, countA = 0, countB = 0;
  for (Integer r = 0; r < kRows; ++r) {
    SCOPED_TRACE(r);
    const TransferRow& ra = a[static_cast<size_t>(r)];
    const TransferRow& rb = b[static_cast<size_t>(r)];
    EXPECT_EQ(ra.Balance, kOpening + net[std::make_pair(0, r)]) << "table A";
    EXPECT_EQ(rb.Balance, kOpening + net[std::make_pair(1, r)]) << "table B";
    total += ra.Balance + rb.Balance;
    countA += ra.Count;
    countB += rb.Count;
  }
  EXPECT_EQ(total, 2L * kRows * kOpening);
  // each committed move changed one row of each table once
  EXPECT_EQ(countA, commits);
  EXPECT_EQ(countB, commits);

  // the code index still names every row once, in order
  for (const String& p : {pathA, pathB}) {
    auto s = TransferProcess::Open(p);
    EXPECT_EQ(s->GetTree(0)->CheckConsistency(), u"");
    EXPECT_EQ(s->GetTree(0)->Entries().size(), static_cast<size_t>(kRows));
  }
}

TEST_F(TransferProcess, EightProcessesMovingAmountsKeepTheBooksBalanced) {
  RecordProperty("seed", std::to_string(kSeed));
  for (Integer level : {9, 13}) {
    SCOPED_TRACE(level);
    RunTransfers(*this, MoverPlan{kMoves, 0, level});
  }
}

// Opening a table looks for journals that dead processes left behind; doing so while other
// processes are in the middle of their commits must neither disturb those commits nor roll
// back anything of a live process.
TEST_F(TransferProcess, ProcessesOpeningTheTablesWhileOthersCommitKeepTheBooksBalanced) {
  RecordProperty("seed", std::to_string(kSeed));
  RunTransfers(*this, MoverPlan{150, 5, 13});
}


// One process holds a row in its open transaction. The other process is refused that row
// with the lock message, but not its neighbour (the lock is the row's, not the table's); once
// the holder commits, rolls back or is killed, the row reads what the holder left (its change
// or none) and can be changed again.
TEST_F(TransferProcess, RowHeldByAnotherProcessIsRefusedUntilItsTransactionEnds) {
  enum TEnd { Commits, RollsBack, IsKilled };
  struct Case {
    const char* Name;
    TEnd End;
    Integer Expected;  // the row's balance once the holder ended, before our own change
  };
  const Case cases[] = {{"holder commits", Commits, kOpening + 7},
                        {"holder rolls back", RollsBack, kOpening},
                        {"holder is killed inside its transaction", IsKilled, kOpening}};
  Integer n = 0;
  for (Integer level : {9, 13}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      SCOPED_TRACE(level);
      const std::string nameA = "HOLDA" + std::to_string(n);
      const String pathA = Path(nameA + ".DAT");
      const String pathB = Path("HOLDB" + std::to_string(n) + ".DAT");
      ++n;
      test::MakeTransferTable(pathA, level, 4, kOpening);
      test::MakeTransferTable(pathB, level, 4, kOpening);
      ChildProcess holder([&](ChildProcess& Self) {
        TransferTables tables({pathA, pathB});
        tables.Context().StartTrans();
        tables.Change(0, 2, 7);
        tables.Change(1, 1, -7);
        Self.Signal('h');
        if (Self.WaitFor() != 'e') return 2;
        if (c.End == Commits) tables.Context().CommitTrans(fmNone);
        else tables.Context().RollbackTrans();
        Self.Signal('d');
        return 0;
      });
      ASSERT_TRUE(holder.Started());
      ASSERT_EQ(holder.Expect(), 'h');

      TransferTables tables({pathA, pathB});
      TzvContext& ctx = tables.Context();
      ctx.StartTrans();
      EXPECT_EQ(test::ErrorOf([&] { tables.Change(0, 2, 1); }), nameA + " locked by another user");
      ctx.RollbackTrans();
      ctx.StartTrans();
      EXPECT_EQ(test::ErrorOf([&] { tables.Change(0, 3, 1); }), "");
      ctx.RollbackTrans();

      if (c.End == IsKilled) {
        holder.Kill();  // by its process id; the system drops its locks with it
      } else {
        holder.Send('e');
        ASSERT_EQ(holder.Expect(), 'd');
        EXPECT_EQ(holder.Wait(), 0);
      }
      EXPECT_EQ(ReadTransferRows(pathA, 4)[2].Balance, c.Expected);
      EXPECT_EQ(ReadTransferRows(pathB, 4)[1].Balance, 2 * kOpening - c.Expected);

      ctx.StartTrans();
      tables.Change(0, 2, 1);
      tables.Change(1, 1, -1);
      ctx.CommitTrans(fmNone);
      const std::vector<TransferRow> rows = ReadTransferRows(pathA, 4);
      EXPECT_EQ(rows[2].Balance, c.Expected + 1);
      EXPECT_EQ(rows[2].Count, c.End == Commits ? 2 : 1);
      EXPECT_EQ(rows[3].Balance, kOpening);  // the rolled-back change of the neighbour left nothing
      EXPECT_EQ(ReadTransferRows(pathB, 4)[1].Balance, 2 * kOpening - c.Expected - 1);
    }
  }
}

}  // namespace
}  // namespace ledgora
