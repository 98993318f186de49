// Two processes on one table: a forked writer adds records and keys while this process reads;
// the reader sees only whole records and a sound tree, and the locks keep them apart.
#include "ZvShared.h"

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "SysUtils.h"
#include "ZvEngineFixture.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::QuickLockRefusals;
using test::ErrorOf;

class SharedProcess : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    FQuick = std::make_unique<QuickLockRefusals>();
  }
  void TearDown() override {
    FQuick.reset();
    EngineFixture::TearDown();
  }
  std::unique_ptr<QuickLockRefusals> FQuick;

  // Record i carries code "R<i>", name "Name <i>" and count i: a torn read would not agree.
  static std::vector<Byte> RecordOf(TzvShared& S, Integer I) {
    return Record(S, u"R" + IntToStr(I), u"Name " + IntToStr(I), I * 0.5, I);
  }
};


TEST_F(SharedProcess, ReaderSeesWholeRecordsAndASoundTreeWhileAnotherProcessWrites) {
  for (Integer level : {9, 13}) {
    SCOPED_TRACE(level);
    const String path = MakeTable("PROC" + std::to_string(level) + ".DAT", level);
    const Integer total = 300;
    ChildProcess writer([&](ChildProcess& Self) {
      auto s = Open(path);
      Self.Signal('s');
      for (Integer i = 1; i <= total; ++i) {
        auto b = RecordOf(*s, i);
        AddRecord(*s, b);
      }
      Self.Signal('d');
      return 0;
    });
    ASSERT_TRUE(writer.Started());
    ASSERT_EQ(writer.Expect(), 's');
    auto s = Open(path);
    std::vector<Byte> buf(s->FRecBufSize);
    TzvField f;
    f.Using(buf.data());
    const TzvFieldDef* code = s->FFieldDefs->FieldByName(u"Code");
    const TzvFieldDef* name = s->FFieldDefs->FieldByName(u"Name");
    const TzvFieldDef* count = s->FFieldDefs->FieldByName(u"Count");
    bool done = false;
    Integer rounds = 0, seen = 0;
    while (!done) {
      ++rounds;
      done = writer.Expect(0) == 'd';
      s->ReadHead(false, true);
      for (Integer r = 1; r <= s->FDataHead.LastRec; ++r) {
        const TzvGetResult g = s->ReadRec({}, false, false, {zvInUse}, r, buf.data());
        if (g != zvOK) continue;
        ++seen;
        const Integer n = f.Using(count).GetAsInteger();
        ASSERT_EQ(f.Using(code).GetAsString(), u"R" + IntToStr(n));
        ASSERT_EQ(f.Using(name).GetAsString(), u"Name " + IntToStr(n));
      }
      // the code index in order, each entry naming a record that holds its key
      TKeyString key;
      Integer rec = kzvAnyRecNo;
      TzvTree* t = s->GetTree(0);
      if (t->FindNextRange(key, rec, false, TzvRange{})) {
        TKeyString prev = key;
        while (t->NextKeyRange(key, rec, TzvRange{})) {
          ASSERT_LT(prev, key);
          prev = key;
          ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, rec, buf.data()), zvOK);
          ASSERT_EQ(StringToUTF8(f.Using(code).GetAsString()), key.substr(0, key.find(' ')));
        }
      }
    }
    EXPECT_EQ(writer.Wait(), 0);
    s->ReadHead(false, true);
    EXPECT_EQ(s->FDataHead.NumRecs, total);
    EXPECT_EQ(s->GetTree(0)->CheckConsistency(), u"");
    EXPECT_EQ(s->GetTree(1)->CheckConsistency(), u"");
    EXPECT_EQ(s->GetTree(0)->Entries().size(), static_cast<size_t>(total));
    EXPECT_GT(rounds, 0);
    EXPECT_GT(seen, 0);
  }
}

TEST_F(SharedProcess, LocksKeepTheProcessesApart) {
  for (Integer level : {9, 13}) {
    SCOPED_TRACE(level);
    const String path = MakeTable("LOCKP" + std::to_string(level) + ".DAT", level);
    {
      auto s = Open(path);
      for (Integer i = 1; i <= 3; ++i) {
        auto b = RecordOf(*s, i);
        AddRecord(*s, b);
      }
    }
    // the other process holds record 2 and the data head
    ChildProcess holder([&](ChildProcess& Self) {
      auto s = Open(path);
      if (s->LockRec(2, false, u"R2") != zvOK) return 2;
      s->LockHead();
      Self.Signal('h');
      Self.WaitFor();
      s->UnlockHead(true);
      s->UnlockRec(2);
      Self.Signal('r');
      Self.WaitFor();
      return 0;
    });
    ASSERT_EQ(holder.Expect(), 'h');
    auto s = Open(path);
    std::vector<Byte> buf(s->FRecBufSize);
    EXPECT_EQ(s->LockRec(2, false, u"R2"), zvLocked);
    EXPECT_EQ(s->ReadRec({}, true, false, {zvInUse}, 2, buf.data()), zvLocked);
    EXPECT_EQ(s->LockRec(1, false, u"R1"), zvOK);
    s->UnlockRec(1);
    EXPECT_NE(ErrorOf([&] { s->LockHead(); }).find("locked by another user"), std::string::npos);
    EXPECT_EQ(s->FHeadCount, 0);
    // the whole-table lock needs the head first: refused before any record range is touched
    EXPECT_NE(ErrorOf([&] { s->LockTable(); }).find("locked by another user"), std::string::npos);
    EXPECT_EQ(s->FHeadCount, 0);
    holder.Send('x');
    ASSERT_EQ(holder.Expect(), 'r');
    EXPECT_EQ(s->ReadRec({}, true, false, {zvInUse}, 2, buf.data()), zvOK);
    s->UnlockRec(2);
    s->LockTable();
    EXPECT_EQ(s->FHeadCount, 1);
    s->UnlockTable();
    EXPECT_EQ(s->FHeadCount, 0);
    holder.Send('x');
    EXPECT_EQ(holder.Wait(), 0);
  }
}

}  // namespace
}  // namespace ledgora
