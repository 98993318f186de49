// Commits killed at random moments: a child process commits transactions over three tables
// in a loop and is killed with SIGKILL after a random delay, hundreds of times. After every
// kill the tables open (rolling back the journal the child left, if any) with no rebuild,
// every index holds exactly the keys of the records, and every commit is wholly present or
// wholly absent: the sums the commits keep across the three tables agree.
#include "ZvCommit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "File.h"
#include "SysUtils.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvJournal.h"
#include "ZvStandIns.h"
#include "uDiagLog.h"
#include "TableCheck.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::SharedPtr;

class CrashDb : public test::TestDatabase, public IzvCommitDatabase {
 public:
  CrashDb() { Context()->SetDatabase(this); }
  IzvWritePermission* CommitPermission() override { return &FSession; }
};

struct TableState {
  std::map<std::string, std::pair<Integer, Integer>> Rows;  // code -> (record number, count)
  std::string SumName;
};

class JournalCrash : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    SetDiagLogFolder(UTF8ToString(FDir));
  }
  void TearDown() override {
    SetDiagLogFolder(String());
    DoneDiagLog();
    EngineFixture::TearDown();
  }

  // The table as a fresh open sees it, after checking that every index holds exactly the keys
  // of the records in use and its tree is sound.
  static TableState Read(const String& Path) {
    SharedPtr s = Open(Path);
    s->ReadHead(false, true);
    TableState out;
    TzvField f;
    test::CheckTableKeys(*s, [&](Integer r, std::vector<Byte>& buf) {
      f.Using(buf.data());
      const std::string code = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString());
      EXPECT_EQ(out.Rows.count(code), 0u) << code;
      out.Rows[code] = {r, f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger()};
      if (code == "SUM") out.SumName = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Name")).GetAsString());
    });
    return out;
  }

  // Commits over the three tables: commit k inserts "T<k>" with count k into A and with
  // count -k into B and adds k to the sum record of C (whose name carries k); every fourth
  // commit also deletes "T<k-2>" from A and B and takes k-2 off the sum.
  class Committer {
   public:
    Committer(const String& PA, const String& PB, const String& PC)
        : FA(Open(PA)), FB(Open(PB)), FC(Open(PC)), FCtx(*FDb.Context()) {
      for (TzvShared* s : {FA.get(), FB.get(), FC.get()}) s->AddRef(nullptr);
      const TableState sa = Read(PA), sb = Read(PB), sc = Read(PC);
      FK = std::stoi(sc.SumName) + 1;
      FSum = sc.Rows.at("SUM").second;
      FSumRec = sc.Rows.at("SUM").first;
      for (auto& [code, row] : sa.Rows) FRecA[code] = row.first;
      for (auto& [code, row] : sb.Rows) FRecB[code] = row.first;
    }
    ~Committer() {
      if (FCtx.GetTransactionDepth() > 0) FCtx.AbortTrans();
    }
    TzvContext& Ctx() { return FCtx; }

    // Captures commit FK into a new transaction and commits it; the tables' bookkeeping
    // moves on only when the commit succeeds.
    void CommitNext() {
      const std::string code = "T" + std::to_string(FK);
      const std::string gone = "T" + std::to_string(FK - 2);
      const bool drop = FK % 4 == 0 && FRecA.count(gone);
      FCtx.StartTrans();
      Insert(*FA, Record(*FA, UTF8ToString(code), u"a", 0, FK));
      Insert(*FB, Record(*FB, UTF8ToString(code), u"b", 0, -FK));
      if (drop) {
        Capture(*FA, FRecA[gone], zvDeleted);
        Capture(*FB, FRecB[gone], zvDeleted);
      }
      const Integer sum = FSum + FK - (drop ? FK - 2 : 0);
      TzvRecElem* e = Capture(*FC, FSumRec, zvUpdated);
      const auto rec = Record(*FC, u"SUM", IntToStr(FK), 0, sum);
      std::copy(rec.begin(), rec.end(), e->FBuffer.begin());
      e->UpdateCrc();
      FCtx.CommitTrans();
      FSum = sum;
      if (drop) {
        FRecA.erase(gone);
        FRecB.erase(gone);
      }
      FRecA[code] = FindNew(*FA, code);
      FRecB[code] = FindNew(*FB, code);
      ++FK;
    }

   private:
    TzvShareContext* Share(TzvShared& S) {
      if (auto* x = static_cast<TzvShareContext*>(S.FShareCtx)) return x;
      return TzvShareContext::Create(&S, &FCtx);
    }
    void Insert(TzvShared& S, const std::vector<Byte>& Buf) {
      TzvShareContext* x = Share(S);
      const Integer temp = FCtx.NextAddNumber();
      TzvRecElem* e = x->FRecMap.CaptureRec(temp, nullptr, zvInserted);
      std::copy(Buf.begin(), Buf.end(), e->FBuffer.begin());
      TzvIndexDefs& defs = *x->FAddNewDefs;
      std::vector<Byte> keys(size_t(defs.FKeyBufSize));
      TBoolArray changed;
      MakeKeys(defs, e->FBuffer.data(), keys.data(), nullptr);
      CheckKeys(defs, keys.data(), changed);
      AddKeys(defs, keys.data(), temp, changed);
      e->UpdateCrc();
    }
    TzvRecElem* Capture(TzvShared& S, Integer RecNo, TzvUpdateState State) {
      TzvShareContext* x = Share(S);
      if (S.LockRec(RecNo, false, u"crash") != zvOK) throw Exception(u"record lock refused");
      TzvRecElem* e = x->FRecMap.CaptureRec(RecNo, nullptr, State);
      if (S.ReadRec({}, false, false, {zvInUse}, RecNo, e->FOldBuffer.data()) != zvOK) throw Exception(u"read");
      e->FBuffer = e->FOldBuffer;
      return e;
    }
    // The record number of a new row, from a scan from the end: this process is the only
    // writer, so the scan of the new slots is short.
    static Integer FindNew(TzvShared& S, const std::string& Code) {
      S.ReadHead(false, true);
      std::vector<Byte> buf(size_t(S.FRecBufSize));
      TzvField f;
      f.Using(buf.data());
      for (Integer r = S.FDataHead.LastRec; r >= 1; --r) {
        if (S.ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
        if (StringToUTF8(f.Using(S.FFieldDefs->FieldByName(u"Code")).GetAsString()) == Code) return r;
      }
      throw Exception(u"new row not found");
    }

    SharedPtr FA, FB, FC;
    CrashDb FDb;
    TzvContext& FCtx;
    Integer FK = 1, FSum = 0, FSumRec = 0;
    std::map<std::string, Integer> FRecA, FRecB;  // rows present, by code
  };

  // The child's loop: commits until it is killed.
  static int CommitLoop(ChildProcess& Self, const String& PA, const String& PB, const String& PC, bool Reuse) {
    InitCommitPhases();
    JournalReuse = Reuse;
    Committer c(PA, PB, PC);
    Self.Signal('s');
    for (;;) c.CommitNext();
  }

  // Checks the three tables as a fresh open sees them and returns the last commit's number.
  static Integer CheckWhole(const String& PA, const String& PB, const String& PC) {
    const TableState a = Read(PA), b = Read(PB), c = Read(PC);
    const Integer k = std::stoi(c.SumName);
    const Integer sum = c.Rows.at("SUM").second;
    Integer sa = 0, sb = 0;
    std::set<std::string> ca, cb;
    for (auto& [code, row] : a.Rows) {
      sa += row.second;
      ca.insert(code);
    }
    for (auto& [code, row] : b.Rows) {
      sb += row.second;
      cb.insert(code);
    }
    EXPECT_EQ(sa, sum) << "commit " << k;
    EXPECT_EQ(sb, -sum) << "commit " << k;
    EXPECT_EQ(ca, cb) << "commit " << k;
    if (k > 0) { EXPECT_EQ(ca.count("T" + std::to_string(k)), 1u) << "commit " << k; }
    EXPECT_EQ(ca.count("T" + std::to_string(k + 1)), 0u) << "commit " << k;
    return k;
  }

  // Every byte of the table files of the folder.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::directory_iterator(FDir)) {
      const std::string n = e.path().filename();
      if (n != "DIAG.LOG" && !IsJournalName(UTF8ToString(n))) out[n] = ReadFile(n);
    }
    return out;
  }

  void MakeTables() {
    FPA = MakeTable("CA.DAT", 13);
    FPB = MakeTable("CB.DAT", 13);
    FPC = MakeTable("CC.DAT", 9);
    SharedPtr c = Open(FPC);
    auto r = Record(*c, u"SUM", u"0", 0, 0);
    AddRecord(*c, r);
  }
  String FPA, FPB, FPC;

  // True when the folder holds a journal; with Marked, only one whose header still carries
  // its mark (a kept journal stays between commits without it).
  bool JournalLeft(bool Marked) const {
    for (auto& e : std::filesystem::directory_iterator(FDir)) {
      const std::string n = e.path().filename().string();
      if (!IsJournalName(UTF8ToString(n))) continue;
      if (!Marked || ReadFile(n).compare(0, 4, "LGJ1") == 0) return true;
    }
    return false;
  }

  // Kills a committing child Kills times at random moments (see the test below); Reuse: the
  // child keeps its journal between commits.
  void KillCommits(bool Reuse, unsigned Seed, int Kills);
};

TEST_F(JournalCrash, KilledCommitsLeaveEveryCommitWhollyPresentOrAbsent) { KillCommits(false, 20261217, 300); }

// The same with the journal kept between commits: a kill inside a commit leaves the kept
// file marked and it is rolled back; a kill between commits leaves it unmarked and ignored.
TEST_F(JournalCrash, KilledCommitsWithAKeptJournalLeaveEveryCommitWhollyPresentOrAbsent) {
  KillCommits(true, 20261218, 200);
}

void JournalCrash::KillCommits(bool Reuse, unsigned Seed, int Kills) {
  MakeTables();
  const unsigned seed = Seed;
  std::printf("crash test seed %u\n", seed);
  std::mt19937 rng(seed);
  // Kills land over the child's first few commits (each takes some milliseconds with its
  // syncs): some before any commit, most inside one or between two. On a loaded machine a
  // commit can take longer than the whole window: while the commits made fall behind the
  // kills, each kill that found no new commit widens the window, so the test keeps making
  // progress whatever the load; a kill that finds several new commits narrows it again.
  int maxDelayUs = 60000;
  const int kills = Kills;
  int inside = 0;
  Integer lastK = 0;
  for (int i = 0; i < kills; ++i) {
    SCOPED_TRACE(i);
    ChildProcess child([&](ChildProcess& Self) { return CommitLoop(Self, FPA, FPB, FPC, Reuse); });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Expect(), 's') << "the child did not start its commits";
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayUs)(rng)));
    ASSERT_EQ(child.Expect(0), 0) << "the child ended on its own";
    child.Kill();
    inside += JournalLeft(Reuse) ? 1 : 0;
    // the opens roll the journal back; then every commit is whole across the three tables
    const Integer k = CheckWhole(FPA, FPB, FPC);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(k, lastK);
    if (k == lastK && k <= i && maxDelayUs < 1000000) maxDelayUs += maxDelayUs / 4;
    if (k > lastK + 2) maxDelayUs = std::max(60000, maxDelayUs * 3 / 4);
    lastK = k;
  }
  std::printf("crash test: %d kills, %d inside a commit's writes, %d commits made\n", kills, inside, int(lastK));
  // the kills must have hit the window the journal protects, not only the gaps between commits
  EXPECT_GT(inside, kills / 10);
  EXPECT_GT(lastK, kills / 2);
}

// Writes of a commit failing at every point in turn, through the file layer's fault hook:
// the failed commit leaves every byte of the tables as before it, the transaction rolls back,
// and the next commit of the same open tables succeeds and is whole.
TEST_F(JournalCrash, FailedWritesOfACommitLeaveTheTablesAsBefore) {
  MakeTables();
  InitCommitPhases();
  Committer c(FPA, FPB, FPC);
  for (Integer i = 0; i < 5; ++i) c.CommitNext();  // some rows, and the deletes begin
  Integer failed = 0;
  for (Integer n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 1000);
    const auto before = Files();
    FileFaultSet(ffWrite, n);
    const std::string error = test::ErrorOf([&] { c.CommitNext(); });
    const bool fired = !FileFaultPending(ffWrite);
    FileFaultClear();
    if (error.empty()) {
      ASSERT_FALSE(fired) << "a failed write went unnoticed";
      break;
    }
    ++failed;
    if (c.Ctx().GetTransactionDepth() > 0) c.Ctx().RollbackTrans();
    ASSERT_EQ(Files(), before) << error;
    CheckWhole(FPA, FPB, FPC);
    ASSERT_FALSE(HasFailure()) << error;
    // the same open tables go on: the next commit is whole
    c.CommitNext();
    CheckWhole(FPA, FPB, FPC);
    ASSERT_FALSE(HasFailure()) << error;
  }
  std::printf("failed commits: %d\n", int(failed));
  EXPECT_GT(failed, 10);
}

}  // namespace
}  // namespace ledgora
