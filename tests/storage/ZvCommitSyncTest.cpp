// How many syncs a commit costs: the commit journals every range it will change before its
// first write, so one journal sync covers the whole commit however the rows of its tables
// interleave, each written file is synced once (the flush mode does not sync it again), and
// a kept journal spares the folder sync of a new journal name.
#include "ZvTransferTables.h"

#include <gtest/gtest.h>

#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "ZvJournal.h"
#include "uFileUtils.h"

namespace ledgora {
namespace {

using test::EngineFixture;
using test::ReadTransferRows;
using test::TransferTables;

constexpr Integer kRows = 1200;
constexpr Integer kOpening = 1000;

class CommitSyncs : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    FReuse = JournalReuse;
  }
  void TearDown() override {
    JournalReuse = FReuse;
    EngineFixture::TearDown();
  }
  bool FReuse = false;
};

struct SyncCase {
  const char* Name;
  Integer Rows;    // rows changed by the commit
  Integer Tables;  // row k goes to table k mod Tables, rows spread over each table
  bool Reuse;      // journals kept between commits
  TFlushMode Flush;
  bool Force;      // forced flushes sync every written file again, on the caller's thread
  Int64 MaxSyncs;  // every sync of the commit (journal, folder, table files), after a warm-up
};

TEST_F(CommitSyncs, ACommitSyncsItsJournalOnceAndEachFileOnce) {
  const SyncCase cases[] = {
      // journal entries + each data file + the journal's invalidation (+ a new name's folder)
      {"1000 rows over 3 tables", 1000, 3, false, fmAll, false, 1 + 3 + 1 + 1},
      {"1000 rows over 3 tables, kept journal", 1000, 3, true, fmAll, false, 1 + 3 + 1},
      {"1000 rows in 1 table", 1000, 1, true, fmAll, false, 1 + 1 + 1},
      {"1 row, flushed, kept journal", 1, 1, true, fmAll, false, 3},
      {"1 row, no flush, kept journal", 1, 1, true, fmNone, false, 3},
      {"1 row, flushed, new journal", 1, 1, false, fmAll, false, 4},
      {"1 row, forced flush, kept journal", 1, 1, true, fmAll, true, 4},
  };
  int caseNo = 0;
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ++caseNo;
    JournalReuse = c.Reuse;
    std::vector<String> paths;
    for (Integer t = 0; t < c.Tables; ++t) {
      paths.push_back(Path("SYNC" + std::to_string(caseNo) + "_" + std::to_string(t) + ".DAT"));
      test::MakeTransferTable(paths.back(), 13, kRows, kOpening);
    }
    {
      TransferTables tables(paths);
      TzvContext& ctx = tables.Context();
      ctx.SetDefFlushForce(c.Force);
      // Rows far apart in each table, so no two written slots touch.
      auto commit = [&](Integer Delta) {
        ctx.StartTrans();
        for (Integer k = 0; k < c.Rows; ++k) {
          const Integer table = k % c.Tables, nth = k / c.Tables;
          tables.Change(static_cast<size_t>(table), (nth * 7) % kRows, Delta);
        }
        ctx.CommitTrans(c.Flush);
      };
      commit(1);  // warm-up: the journal of the folder exists from here when kept
      const Int64 entries = JournalEntrySyncs(), all = JournalAllSyncs(), flushes = OSFileSyncs();
      commit(2);
      // a later flush of the process finds nothing the commit left unsynced
      FlushDirtyFiles(false);
      EXPECT_EQ(JournalEntrySyncs() - entries, 1);
      EXPECT_LE(JournalAllSyncs() - all + (OSFileSyncs() - flushes), c.MaxSyncs);
    }
    for (Integer t = 0; t < c.Tables; ++t) {
      const std::vector<test::TransferRow> rows = ReadTransferRows(paths[static_cast<size_t>(t)], kRows);
      Int64 sum = 0, count = 0;
      for (const test::TransferRow& r : rows) {
        sum += r.Balance;
        count += r.Count;
      }
      const Integer mine = c.Rows / c.Tables + (t < c.Rows % c.Tables ? 1 : 0);
      EXPECT_EQ(sum, Int64(kOpening) * kRows + 3 * mine);
      EXPECT_EQ(count, 2 * mine);
    }
  }
  JournalReuse = FReuse;
}

}  // namespace
}  // namespace ledgora
