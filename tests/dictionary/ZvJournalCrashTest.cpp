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
#include "SysUtils.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvJournal.h"
#include "ZvStandIns.h"
#include "uDiagLog.h"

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
    std::vector<std::multiset<std::pair<std::string, Integer>>> expected(size_t(s->TreeCount()));
    std::vector<Byte> buf(size_t(s->FRecBufSize));
    TzvField f;
    f.Using(buf.data());
    for (Integer r = 1; r <= s->FDataHead.LastRec; ++r) {
      if (s->ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
      const std::string code = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString());
      EXPECT_EQ(out.Rows.count(code), 0u) << code;
      out.Rows[code] = {r, f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger()};
      if (code == "SUM") out.SumName = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Name")).GetAsString());
      for (Integer i = 0; i < s->TreeCount(); ++i) {
        TzvIndexDef* d = s->FIndexDefs->GetItem(i);
        std::vector<Byte> key(size_t(d->FIndexDesc.FKeySize + 1));
        d->MakeKey(buf.data(), key.data(), nullptr);
        expected[size_t(i)].insert({std::string(reinterpret_cast<char*>(key.data()), size_t(s->GetTree(i)->KeySize())), r});
      }
    }
    EXPECT_EQ(s->FDataHead.NumRecs, Integer(out.Rows.size()));
    for (Integer i = 0; i < s->TreeCount(); ++i) {
      EXPECT_EQ(StringToUTF8(s->GetTree(i)->CheckConsistency(false)), "") << "tree " << i;
      std::multiset<std::pair<std::string, Integer>> got;
      for (auto& [key, rec] : s->GetTree(i)->Entries())
        got.insert({key.substr(0, size_t(s->GetTree(i)->KeySize())), rec});
      EXPECT_EQ(got, expected[size_t(i)]) << "tree " << i;
    }
    return out;
  }

  // The commit loop of the child: commit k inserts "T<k>" with count k into A and with count
  // -k into B and adds k to the sum record of C (whose name carries k); every fourth commit
  // also deletes "T<k-2>" from A and B and takes k-2 off the sum. Never returns.
  static int CommitLoop(ChildProcess& Self, const String& PA, const String& PB, const String& PC) {
    InitCommitPhases();
    CrashDb db;
    TzvContext& ctx = *db.Context();
    SharedPtr a = Open(PA), b = Open(PB), c = Open(PC);
    for (TzvShared* s : {a.get(), b.get(), c.get()}) s->AddRef(nullptr);
    const TableState sa = Read(PA), sb = Read(PB), sc = Read(PC);
    Integer k = std::stoi(sc.SumName) + 1;
    Integer sum = sc.Rows.at("SUM").second;
    const Integer sumRec = sc.Rows.at("SUM").first;
    std::map<std::string, Integer> recA, recB;  // rows present, by code; record numbers looked up
    for (auto& [code, row] : sa.Rows) recA[code] = row.first;
    for (auto& [code, row] : sb.Rows) recB[code] = row.first;
    auto share = [&](TzvShared& S) {
      if (auto* x = static_cast<TzvShareContext*>(S.FShareCtx)) return x;
      return TzvShareContext::Create(&S, &ctx);
    };
    auto insert = [&](TzvShared& S, const std::vector<Byte>& Buf) {
      TzvShareContext* x = share(S);
      const Integer temp = ctx.NextAddNumber();
      TzvRecElem* e = x->FRecMap.CaptureRec(temp, nullptr, zvInserted);
      std::copy(Buf.begin(), Buf.end(), e->FBuffer.begin());
      TzvIndexDefs& defs = *x->FAddNewDefs;
      std::vector<Byte> keys(size_t(defs.FKeyBufSize));
      TBoolArray changed;
      MakeKeys(defs, e->FBuffer.data(), keys.data(), nullptr);
      CheckKeys(defs, keys.data(), changed);
      AddKeys(defs, keys.data(), temp, changed);
      e->UpdateCrc();
    };
    auto capture = [&](TzvShared& S, Integer RecNo, TzvUpdateState State) {
      TzvShareContext* x = share(S);
      if (S.LockRec(RecNo, false, u"crash") != zvOK) throw Exception(u"record lock refused");
      TzvRecElem* e = x->FRecMap.CaptureRec(RecNo, nullptr, State);
      if (S.ReadRec({}, false, false, {zvInUse}, RecNo, e->FOldBuffer.data()) != zvOK) throw Exception(u"read");
      e->FBuffer = e->FOldBuffer;
      return e;
    };
    // Record numbers of new rows come from a scan after the commit: this process is the only
    // writer, so the scan of the new slots is short.
    auto findNew = [&](TzvShared& S, const std::string& Code) {
      S.ReadHead(false, true);
      std::vector<Byte> buf(size_t(S.FRecBufSize));
      TzvField f;
      f.Using(buf.data());
      for (Integer r = S.FDataHead.LastRec; r >= 1; --r) {
        if (S.ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
        if (StringToUTF8(f.Using(S.FFieldDefs->FieldByName(u"Code")).GetAsString()) == Code) return r;
      }
      throw Exception(u"new row not found");
    };
    Self.Signal('s');
    for (;; ++k) {
      const std::string code = "T" + std::to_string(k);
      ctx.StartTrans();
      insert(*a, Record(*a, UTF8ToString(code), u"a", 0, k));
      insert(*b, Record(*b, UTF8ToString(code), u"b", 0, -k));
      Integer delta = k;
      const std::string gone = "T" + std::to_string(k - 2);
      if (k % 4 == 0 && recA.count(gone)) {
        capture(*a, recA[gone], zvDeleted);
        capture(*b, recB[gone], zvDeleted);
        delta -= k - 2;
      }
      sum += delta;
      TzvRecElem* e = capture(*c, sumRec, zvUpdated);
      const auto rec = Record(*c, u"SUM", IntToStr(k), 0, sum);
      std::copy(rec.begin(), rec.end(), e->FBuffer.begin());
      e->UpdateCrc();
      ctx.CommitTrans();
      if (k % 4 == 0 && recA.count(gone)) {
        recA.erase(gone);
        recB.erase(gone);
      }
      recA[code] = findNew(*a, code);
      recB[code] = findNew(*b, code);
    }
  }
};

TEST_F(JournalCrash, KilledCommitsLeaveEveryCommitWhollyPresentOrAbsent) {
  const String pa = MakeTable("CA.DAT", 13), pb = MakeTable("CB.DAT", 13), pc = MakeTable("CC.DAT", 9);
  {
    SharedPtr c = Open(pc);
    auto r = Record(*c, u"SUM", u"0", 0, 0);
    AddRecord(*c, r);
  }
  const unsigned seed = 20261217;
  std::printf("crash test seed %u\n", seed);
  std::mt19937 rng(seed);
  // Kills land over the child's first few commits (each takes some milliseconds with its
  // syncs): some before any commit, most inside one or between two.
  std::uniform_int_distribution<int> delayUs(0, 60000);
  const int kills = 300;
  int inside = 0, quiet = 0;
  Integer lastK = 0;
  for (int i = 0; i < kills; ++i) {
    SCOPED_TRACE(i);
    ChildProcess child([&](ChildProcess& Self) { return CommitLoop(Self, pa, pb, pc); });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Expect(), 's') << "the child did not start its commits";
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    const char early = child.Expect(0);
    ASSERT_EQ(early, 0) << "the child ended on its own";
    child.Kill();
    bool journal = false;
    for (auto& e : std::filesystem::directory_iterator(FDir))
      if (IsJournalName(UTF8ToString(e.path().filename().string()))) journal = true;
    (journal ? inside : quiet)++;
    // the opens roll the journal back; then every commit is whole across the three tables
    const TableState a = Read(pa), b = Read(pb), c = Read(pc);
    ASSERT_FALSE(HasFailure());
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
    ASSERT_EQ(sa, sum) << "commit " << k;
    ASSERT_EQ(sb, -sum) << "commit " << k;
    ASSERT_EQ(ca, cb) << "commit " << k;
    if (k > 0) ASSERT_EQ(ca.count("T" + std::to_string(k)), 1u) << "commit " << k;
    ASSERT_EQ(ca.count("T" + std::to_string(k + 1)), 0u) << "commit " << k;
    ASSERT_GE(k, lastK);
    lastK = k;
  }
  std::printf("crash test: %d kills, %d inside a commit's writes, %d commits made\n", kills, inside, int(lastK));
  // the kills must have hit the window the journal protects, not only the gaps between commits
  EXPECT_GT(inside, kills / 10);
  EXPECT_GT(lastK, kills / 2);
}

}  // namespace
}  // namespace ledgora
