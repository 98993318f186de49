// Record changes through a cursor outside transactions: adds, updates and deletes with their
// keys, auto-increment numbers, stamps and revisions, the record lock, the write permission,
// appended deleted slots and the exchange of neighbours, on real table files.
#include "ZvCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZvEngineFixture.h"
#include "File.h"
#include "ZvBTree.h"
#include "ZvIndexKeys.h"
#include "ZvNewIndexs.h"
#include "ZvStandIns.h"
#include "ZvWriteGate.h"
#include "uException.h"
#include "uFileUtils.h"

namespace ledgora::test {
namespace {

// A session whose write permission also notes how many table writes were in progress when it
// was taken.
class GateSession : public TestSession {
 public:
  void AcquireWrite() override {
    TestSession::AcquireWrite();
    GateSeen = WritesInProgress();
  }
  Integer GateSeen = -1;
};

class GateDatabase : public TestDatabase {
 public:
  IzvWritePermission* Session() override { return &FGate; }
  GateSession FGate;
};

class CursorChangesTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    FShared = Open(MakeChangeTable("chg.dat"));
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursors go
    FTable = std::make_unique<TestTable>(u"Changes", &FDb);
    FTable->FState = dsInsert;
    FCursor = MakeCursor();
  }
  void TearDown() override {
    FCursor.reset();
    FShared.reset();
    EngineFixture::TearDown();
  }

  // Code (8, unique, second index so that a refusal has an earlier index to undo), Name (20,
  // first index), Seq auto-increment, revisions and both stamps.
  String MakeChangeTable(const std::string& Name) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddField(fields, u"Name", zvString, FieldSpec().Size(20));
    AddField(fields, u"Seq", zvAutoInc);
    AddField(fields, u"RecordRevision", zvLong);
    AddField(fields, u"EditRevision", zvLong);
    AddField(fields, u"CreatedUserCode", zvString, FieldSpec().Size(6));
    AddField(fields, u"CreatedDate", zvDate);
    AddField(fields, u"CreatedTime", zvTime);
    AddField(fields, u"CreatedTimestamp", zvTimestamp);
    AddField(fields, u"ModifiedUserCode", zvString, FieldSpec().Size(6));
    AddField(fields, u"ModifiedDate", zvDate);
    AddField(fields, u"ModifiedTime", zvTime);
    AddField(fields, u"ModifiedTimestamp", zvTimestamp);
    AddIndex(indexes, u"Name", u"Name");
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions o;
    o.DataLevel = 13;
    const String path = Path(Name);
    CreateTableFiles(path, fields, indexes, o);
    return path;
  }

  std::unique_ptr<TzvCursor> MakeCursor() {
    auto c = std::make_unique<TzvCursor>(FShared.get());
    c->FOwner = FTable.get();
    c->FDatabase = &FDb;
    c->FContext = FDb.Context();
    c->InitCursor();
    return c;
  }

  std::vector<Byte> Rec(const std::string& Code, const std::string& Name, Integer Seq = 0) {
    std::vector<Byte> b(FCursor->FBuffer.size(), 0);
    FCursor->InitRecord(b.data());
    Set(b, u"Code", UTF8ToString(Code));
    Set(b, u"Name", UTF8ToString(Name));
    SetInt(b, u"Seq", Seq);
    return b;
  }
  TzvFieldDef* Def(const String& Name) { return FShared->FFieldDefs->FieldByName(Name); }
  void Set(std::vector<Byte>& B, const String& Name, const String& V) {
    TzvField f;
    f.Using(B.data()).Using(Def(Name)).SetAsString(V);
  }
  void SetInt(std::vector<Byte>& B, const String& Name, Integer V) { PutI32(B.data() + Def(Name)->FOffset, V); }
  Integer Int(const std::vector<Byte>& B, const String& Name) { return GetI32(B.data() + Def(Name)->FOffset); }
  std::string Str(const std::vector<Byte>& B, const String& Name) {
    TzvField f;
    f.Using(const_cast<Byte*>(B.data())).Using(Def(Name));
    return StringToUTF8(f.GetAsString());
  }
  std::vector<Byte> Read(Integer RecNo) {
    std::vector<Byte> b(FShared->FRecBufSize, 0);
    EXPECT_EQ(FShared->ReadRec({}, false, false, {zvInUse}, RecNo, b.data()), zvOK);
    return b;
  }
  // Adds through the cursor and returns the new record number.
  Integer Add(const std::string& Code, const std::string& Name, Integer Seq = 0) {
    auto b = Rec(Code, Name, Seq);
    FCursor->AddRecord(b.data(), false, false);
    FCursor->CacheFlush();  // the cursor must not keep the buffer, which goes with this call
    return FCursor->GetRecNo();
  }
  // The cursor stands on RecNo and holds it as its before image, as the dataset leaves it
  // before a change.
  std::vector<Byte> Edit(Integer RecNo) {
    std::vector<Byte> b(FCursor->FBuffer.size(), 0);
    EXPECT_TRUE(FCursor->MoveToRecNo(RecNo, b.data()));
    std::memcpy(FCursor->FOldBuffer.data(), b.data(), b.size());
    FTable->FState = dsEdit;
    return b;
  }
  // Record number of Key in index IndexName, 0 when absent.
  Integer Lookup(const String& IndexName, const std::string& Code, const std::string& Name) {
    TzvIndexDef* d = Find(*FShared->FIndexDefs, IndexName);
    auto b = Rec(Code, Name);
    TKeyString k = FCursor->ExtractKey(d, b.data());
    Integer r = kzvAnyRecNo;
    TKeyString found = k;
    if (!d->FindNextRange(found, r, true, TzvRange()) || found != k) return 0;
    return r;
  }
  void SetAutoRec(Integer Value) {
    FShared->ReadHead(true, false);
    FShared->FDataHead.AutoRec = Value;
    FShared->WriteHead(false);
    FShared->UnlockHead(false);
  }
  std::string Files() { return ReadFile("chg.dat") + "|" + ReadFile("chg.idx"); }
  // Record B2 for another handle of the table.
  std::vector<Byte> Record2(TzvShared& S) {
    std::vector<Byte> b(static_cast<size_t>(S.FRecBufSize), 0);
    std::copy(S.FDfltBuffer.begin(), S.FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data()).Using(S.FFieldDefs->FieldByName(u"Code")).SetAsString(u"B2");
    PutI32(b.data() + S.FFieldDefs->FieldByName(u"Seq")->FOffset, 2);
    return b;
  }

  TestDatabase FDb;
  SharedPtr FShared;
  std::unique_ptr<TestTable> FTable;
  std::unique_ptr<TzvCursor> FCursor;
};

TEST_F(CursorChangesTest, AddWritesRecordKeysAndHeadAndStandsOnTheRecord) {
  const Integer r1 = Add("B1", "Bert");
  const Integer r2 = Add("A1", "Anna");
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(r2, 2);
  EXPECT_EQ(FCursor->GetRecordCount(), 2);
  EXPECT_EQ(Lookup(u"Code", "A1", ""), 2);
  EXPECT_EQ(Lookup(u"Name", "", "Bert"), 1);
  const auto b = Read(2);
  EXPECT_EQ(Str(b, u"Code"), "A1");
  // the first revision values and the record-info slot of the cursor's current record
  EXPECT_EQ(Int(b, u"RecordRevision"), 1);
  EXPECT_EQ(Int(b, u"EditRevision"), 1);
  EXPECT_EQ(GetI32(FCursor->FOldBuffer.data() + FShared->FFieldBufSize), 2);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_EQ(FDb.FSession.Acquired, 2);
  EXPECT_EQ(FShared->FHeadCount, 0);
}

TEST_F(CursorChangesTest, AutoIncrementNumbersFollowTheHighestValue) {
  SetAutoRec(120);
  const Integer r1 = Add("E", "explicit", 500);
  EXPECT_EQ(FCursor->GetRecordAuto(0), 500);
  const Integer r2 = Add("N", "next", 0);
  EXPECT_EQ(Int(Read(r1), u"Seq"), 500);
  EXPECT_EQ(Int(Read(r2), u"Seq"), 501);
  // a lower explicit value leaves the counter alone
  Add("L", "lower", 7);
  EXPECT_EQ(FCursor->GetRecordAuto(0), 501);

  struct Case {
    const char* Name;
    Integer Seq;
    std::string Message;
  } cases[] = {
      {"minus one", -1, "CHG AutoInc -1 invalid"},
      {"other negative", -9, "CHG AutoInc -9 invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = Files();
    auto b = Rec("X", "x", c.Seq);
    EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(b.data(), false, false); }), c.Message);
    EXPECT_EQ(Files(), before);
  }
  SetAutoRec(2147483647);
  auto b = Rec("Y", "y", 0);
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(b.data(), false, false); }), "Table 'Changes' at AutoInc limit 2147483647");
  EXPECT_EQ(FShared->FHeadCount, 0);
  EXPECT_EQ(FCursor->GetRecordCount(), 3);
}

TEST_F(CursorChangesTest, GetRecordAutoReservesUpToTheLimit) {
  struct Case {
    const char* Name;
    Integer Start, Count;
    Integer Result;
    std::string Message;
  } cases[] = {
      {"read only", 40, 0, 40, ""},
      {"negative count reads", 40, -3, 40, ""},
      {"reserve ten", 40, 10, 50, ""},
      {"last reservable", 2147483636, 10, 2147483646, ""},
      {"one too many", 2147483637, 10, 0, "Table 'CHG' at AutoInc limit 2147483637"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetAutoRec(c.Start);
    Integer got = 0;
    EXPECT_EQ(ErrorOf([&] { got = FCursor->GetRecordAuto(c.Count); }), c.Message);
    if (c.Message.empty()) {
      EXPECT_EQ(got, c.Result);
    }
    // what the file holds, read back
    EXPECT_EQ(FCursor->GetRecordAuto(0), c.Message.empty() ? c.Result : c.Start);
    EXPECT_EQ(FShared->FHeadCount, 0);
  }
}

TEST_F(CursorChangesTest, RefusedUniqueKeyLeavesTheFilesAsTheyWere) {
  Add("A1", "Anna");
  Add("B1", "Bert");
  const std::string before = Files();
  const Integer acquired = FDb.FSession.Acquired;
  auto b = Rec("A1", "Zed");
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(b.data(), false, false); }),
            "CHG record already exists with that Code (A1) code");
  // the Name key went in first and was taken out again; no slot, no head change
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Lookup(u"Name", "", "Zed"), 0);
  EXPECT_EQ(FShared->FHeadCount, 0);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_EQ(FDb.FSession.Acquired, acquired + 1);
  // the table still takes records
  EXPECT_EQ(Add("C1", "Carl"), 3);

  // the same refusal on a change
  auto e = Edit(3);
  Set(e, u"Code", u"B1");
  Set(e, u"Name", u"Other");
  const std::string before2 = Files();
  EXPECT_EQ(ErrorOf([&] { FCursor->UpdateRecord(e.data(), false); }),
            "CHG record already exists with that Code (B1) code");
  EXPECT_EQ(Files(), before2);
  EXPECT_EQ(Lookup(u"Name", "", "Carl"), 3);
}

TEST_F(CursorChangesTest, UpdateChangesKeysRevisionsAndReleasesTheLock) {
  Add("A1", "Anna");
  const Integer r = Add("B1", "Bert");
  auto e = Edit(r);
  ASSERT_EQ(FCursor->GetRecord({zvLock}, e.data()), zvOK);
  ASSERT_EQ(FCursor->FLockRec, r);
  Set(e, u"Name", u"Bertha");
  FCursor->UpdateRecord(e.data(), false);
  EXPECT_EQ(Lookup(u"Name", "", "Bert"), 0);
  EXPECT_EQ(Lookup(u"Name", "", "Bertha"), r);
  EXPECT_EQ(Lookup(u"Code", "B1", ""), r);
  const auto b = Read(r);
  EXPECT_EQ(Str(b, u"Name"), "Bertha");
  EXPECT_EQ(Int(b, u"RecordRevision"), 2);
  EXPECT_EQ(FCursor->FLockRec, 0);
  // another handle of the file can lock the record now
  SharedPtr other = Open(Path("chg.dat"));
  EXPECT_EQ(other->LockRec(r, false, u"probe"), zvOK);
  other->UnlockRec(r);

  // Locked keeps the lock
  auto e2 = Edit(r);
  ASSERT_EQ(FCursor->GetRecord({zvLock}, e2.data()), zvOK);
  Set(e2, u"Name", u"Berta");
  FCursor->UpdateRecord(e2.data(), true);
  EXPECT_EQ(FCursor->FLockRec, r);
  EXPECT_EQ(other->LockRec(r, false, u"probe"), zvLocked);
  FCursor->ReleaseRecord();
  EXPECT_EQ(other->LockRec(r, false, u"probe"), zvOK);
  other->UnlockRec(r);
}

TEST_F(CursorChangesTest, UpdateOfARestoredRecordAddsItsKeys) {
  const Integer r = Add("A1", "Anna");
  auto e = Edit(r);
  // the record lost its keys (as a damaged record does); its mark is no longer -1
  TBoolArray flags;
  std::vector<Byte> keys(FShared->FIndexDefs->FKeyBufSize);
  MakeKeys(*FShared->FIndexDefs, e.data(), keys.data(), nullptr);
  CheckKeys(*FShared->FIndexDefs, keys.data(), flags);
  ASSERT_EQ(DeleteKeys(*FShared->FIndexDefs, keys.data(), r, flags), nullptr);
  ASSERT_EQ(Lookup(u"Code", "A1", ""), 0);
  PutI32(e.data() + FShared->FMarkOffset, static_cast<Integer>(0xFFFD0001u));
  Set(e, u"Name", u"Anne");
  FCursor->UpdateRecord(e.data(), false);
  EXPECT_EQ(Lookup(u"Code", "A1", ""), r);
  EXPECT_EQ(Lookup(u"Name", "", "Anne"), r);
  EXPECT_EQ(Lookup(u"Name", "", "Anna"), 0);
  EXPECT_EQ(GetI32(Read(r).data() + FShared->FMarkOffset), kzvMarkInUse);
}

TEST_F(CursorChangesTest, UpdateFailuresLeaveTheFilesAlone) {
  const Integer r = Add("A1", "Anna");
  struct Case {
    const char* Name;
    std::function<void(std::vector<Byte>&)> Shape;
    std::string Message;
  } cases[] = {
      {"bad record number", [&](std::vector<Byte>&) { FCursor->FPosition.RecNo = 0; },
       "Table 'Changes' bad record no 0"},
      {"past the end", [&](std::vector<Byte>&) { FCursor->FPosition.RecNo = 5; },
       "Table 'Changes' write 5 past end 1"},
      {"negative auto value", [&](std::vector<Byte>& B) { SetInt(B, u"Seq", -4); }, "CHG AutoInc -4 invalid"},
      {"lost created stamp",
       [&](std::vector<Byte>& B) {
         std::memset(B.data() + FShared->FLayout.Created.TimestampOffset, 0, 8);
       },
       "Table 'CHG' lost Created Stamp at 1"},
      {"lost modified stamp",
       [&](std::vector<Byte>& B) {
         std::memset(B.data() + FShared->FLayout.Modified.TimestampOffset, 0, 8);
       },
       "Table 'CHG' lost Modified Stamp at 1"},
  };
  FDb.FStampUser = u"ann";
  {
    // give the record stamps to lose
    auto e = Edit(r);
    FTable->FState = dsEdit;
    TzvNowTime now;
    FCursor->GetNowTime(now);
    FCursor->ApplyStamp(e.data(), FShared->FLayout.Created, now);
    FCursor->ApplyStamp(e.data(), FShared->FLayout.Modified, now);
    FCursor->UpdateRecord(e.data(), false);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = Edit(r);
    Set(e, u"Name", u"Changed");
    c.Shape(e);
    const std::string before = Files();
    EXPECT_EQ(ErrorOf([&] { FCursor->UpdateRecord(e.data(), false); }), c.Message);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(FDb.FSession.WriteCount, 0);
  }
}

TEST_F(CursorChangesTest, WriteSyncReadsTheHeadThatAnotherProcessMoved) {
  Add("A1", "Anna");
  struct Case {
    const char* Name;
    bool WriteSync;
    std::string Message;
  } cases[] = {
      {"cached head", false, "Table 'Changes' write 2 past end 1"},
      {"head relocked", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // another handle of the file (as another process) adds record 2; this one has not seen it
    SharedPtr other = Open(Path("chg.dat"));
    if (other->FDataHead.LastRec < 2) {
      auto r2 = Record2(*other);
      AddRecord(*other, r2);
    }
    FShared->FDataHead.LastRec = 1;
    std::vector<Byte> e(FCursor->FBuffer.size());
    ASSERT_EQ(other->ReadRec({}, false, false, {zvInUse}, 2, e.data()), zvOK);
    std::memcpy(FCursor->FOldBuffer.data(), e.data(), e.size());
    FCursor->FPosition.RecNo = 2;
    FTable->FState = dsEdit;
    FTable->FWriteSync = c.WriteSync;
    Set(e, u"Name", UTF8ToString(std::string("by ") + c.Name));
    EXPECT_EQ(ErrorOf([&] { FCursor->UpdateRecord(e.data(), false); }), c.Message);
    FCursor->CacheFlush();
    EXPECT_EQ(FShared->FHeadCount, 0);
  }
  EXPECT_EQ(Str(Read(2), u"Name"), "by head relocked");
}

TEST_F(CursorChangesTest, DeleteFreesTheSlotAndTakesTheKeysOut) {
  Add("A1", "Anna");
  const Integer r = Add("B1", "Bert");
  Add("C1", "Carl");
  auto e = Edit(r);
  FCursor->DeleteRecord(e.data());
  EXPECT_EQ(FCursor->GetRecordCount(), 2);
  EXPECT_EQ(FCursor->GetRecordFree(), r);
  EXPECT_EQ(Lookup(u"Code", "B1", ""), 0);
  EXPECT_EQ(Lookup(u"Name", "", "Bert"), 0);
  // the bytes stay, only the mark changes; the slot is reused next
  std::vector<Byte> raw(FShared->FRecBufSize);
  EXPECT_EQ(FShared->ReadRec({}, false, false, {zvInUse, zvDelete}, r, raw.data()), zvOK);
  EXPECT_EQ(Str(raw, u"Code"), "B1");
  EXPECT_EQ(Add("D1", "Dora"), r);

  // deleting it a second time from a stale copy
  auto e2 = Edit(1);
  FCursor->DeleteRecord(e2.data());
  const std::string before = Files();
  EXPECT_EQ(ErrorOf([&] { FCursor->DeleteRecord(e2.data()); }), "CHG Record is deleted");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(FShared->FHeadCount, 0);
}

TEST_F(CursorChangesTest, DeletingADamagedRecordKeepsTheCountAndFreesTheSlot) {
  Add("A1", "Anna");
  const Integer r = Add("B1", "Bert");
  auto e = Edit(r);
  // the slot is damaged: not counted, keys left in the indexes
  {
    std::vector<Byte> raw = Read(r);
    FShared->ReadHead(true, false);
    FShared->WriteRec({}, r, raw.data(), nullptr, static_cast<Integer>(0xFFFD0002u));
    --FShared->FDataHead.NumRecs;
    FShared->WriteHead(false);
    FShared->UnlockHead(false);
  }
  const std::string before = Files();
  EXPECT_NE(ErrorOf([&] { FCursor->DeleteRecord(e.data()); }), "");
  EXPECT_EQ(Files(), before);
  FCursor->FIncludeAll = {zvInUse, zvCorrupt};
  FCursor->DeleteRecord(e.data());
  EXPECT_EQ(FCursor->GetRecordCount(), 1);
  EXPECT_EQ(FCursor->GetRecordFree(), r);
  EXPECT_EQ(Lookup(u"Code", "B1", ""), r);
}

TEST_F(CursorChangesTest, DeleteOfAMissingKeyIsRefused) {
  const Integer r = Add("A1", "Anna");
  auto e = Edit(r);
  Set(e, u"Code", u"ZZ");
  // the before image names a key the index does not hold
  std::memcpy(FCursor->FOldBuffer.data(), e.data(), e.size());
  const std::string before = Files();
  EXPECT_EQ(ErrorOf([&] { FCursor->DeleteRecord(e.data()); }), "CHG record does not exist with that Code (ZZ) code");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Lookup(u"Name", "", "Anna"), r);
}

TEST_F(CursorChangesTest, AddDeleteRecordAppendsAFreeSlot) {
  Add("A1", "Anna");
  Add("B1", "Bert");
  auto e = Edit(1);
  FCursor->DeleteRecord(e.data());  // a free slot that the append must not take
  auto b = Rec("Q", "q");
  FCursor->AddDeleteRecord(b.data());
  EXPECT_EQ(FCursor->GetRecordMax(), 3);
  EXPECT_EQ(FCursor->GetRecordCount(), 1);
  EXPECT_EQ(FCursor->GetRecordFree(), 3);
  EXPECT_EQ(GetI32(b.data() + FShared->FMarkOffset), 1);  // the free list continues at 1
  EXPECT_EQ(Lookup(u"Code", "Q", ""), 0);

  FDb.Context()->StartTrans();
  EXPECT_EQ(ErrorOf([&] { FCursor->AddDeleteRecord(b.data()); }), "Transaction active");
  FDb.Context()->RollbackTrans();
}

TEST_F(CursorChangesTest, SwapRecordMovesTheRecordOnePlace) {
  Add("A1", "Anna");
  Add("B1", "Bert");
  std::vector<Byte> b1(FCursor->FBuffer.size()), b2(FCursor->FBuffer.size());
  ASSERT_TRUE(FCursor->MoveToRecNo(1, b1.data()));
  EXPECT_TRUE(FCursor->SwapRecord(gmNext, b1.data(), b2.data()));
  EXPECT_EQ(FCursor->GetRecNo(), 2);
  EXPECT_EQ(Str(Read(1), u"Code"), "B1");
  EXPECT_EQ(Str(Read(2), u"Code"), "A1");
  EXPECT_EQ(Lookup(u"Code", "A1", ""), 2);
  EXPECT_EQ(Lookup(u"Code", "B1", ""), 1);
  EXPECT_EQ(Lookup(u"Name", "", "Anna"), 2);

  // forward from the last record: nothing to exchange
  const std::string before = Files();
  ASSERT_TRUE(FCursor->MoveToRecNo(2, b1.data()));
  EXPECT_FALSE(FCursor->SwapRecord(gmNext, b1.data(), b2.data()));
  EXPECT_EQ(Files(), before);
  // and back again
  ASSERT_TRUE(FCursor->MoveToRecNo(2, b1.data()));
  EXPECT_TRUE(FCursor->SwapRecord(gmPrior, b1.data(), b2.data()));
  EXPECT_EQ(Str(Read(1), u"Code"), "A1");
  EXPECT_EQ(Lookup(u"Code", "A1", ""), 1);

  // with an active index the order is the index's: no exchange
  FCursor->SwitchToIndex(u"Code");
  FCursor->MoveToBOF();
  ASSERT_EQ(FCursor->TraverseGetRecord(gmNext, {}, b1.data()), zvOK);
  const std::string before2 = Files();
  EXPECT_FALSE(FCursor->SwapRecord(gmNext, b1.data(), b2.data()));
  EXPECT_EQ(Files(), before2);
  FCursor->SwitchToIndex(String());

  // a neighbour another handle holds locked: the retries give up soon in this test
  SharedPtr other = Open(Path("chg.dat"));
  ASSERT_EQ(other->LockRec(2, false, u"probe"), zvOK);
  ASSERT_TRUE(FCursor->MoveToRecNo(1, b1.data()));
  {
    const Integer wait = LockRetryWait;
    const Cardinal timeout = RetryTimeout;
    LockRetryWait = 1;
    RetryTimeout = 20;
    EXPECT_FALSE(FCursor->SwapRecord(gmNext, b1.data(), b2.data()));
    LockRetryWait = wait;
    RetryTimeout = timeout;
  }
  other->UnlockRec(2);
  EXPECT_EQ(Files(), before2);
  EXPECT_EQ(other->LockRec(1, false, u"probe"), zvOK);  // the cursor gave its lock back
  other->UnlockRec(1);

  FDb.Context()->StartTrans();
  EXPECT_EQ(ErrorOf([&] { FCursor->SwapRecord(gmNext, b1.data(), b2.data()); }), "Transaction active");
  FDb.Context()->RollbackTrans();
}

TEST_F(CursorChangesTest, StampsAreAppliedClearedAndCheckedForState) {
  FDb.FStampUser = u"ann";
  TzvNowTime now;
  now.NowStamp.Date = 739000;
  now.NowStamp.Time = 3723000;
  now.UTCMSecs = 63850000000000.0;
  const TzvRecordStamp& cs = FShared->FLayout.Created;
  auto b = Rec("A", "a");
  FTable->FState = dsBrowse;
  EXPECT_EQ(ErrorOf([&] { FCursor->ApplyStamp(b.data(), cs, now); }), "Changes: Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { FCursor->TickRevision(b.data()); }), "Changes: Dataset not in edit or insert mode");
  for (TDataSetState s : {dsEdit, dsInsert, dsSetKey}) {
    FTable->FState = s;
    FCursor->ApplyStamp(b.data(), cs, now);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + cs.UserOffset), 6), "ann   ");
  EXPECT_EQ(GetI32(b.data() + cs.DateOffset), 739000);
  EXPECT_EQ(GetI32(b.data() + cs.TimeOffset), 3723000);
  double ts;
  std::memcpy(&ts, b.data() + cs.TimestampOffset, 8);
  EXPECT_EQ(ts, 63850000000000.0);

  FCursor->ClearStamp(b.data(), cs);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + cs.UserOffset), 6), "      ");
  EXPECT_EQ(GetI32(b.data() + cs.DateOffset), 0);
  EXPECT_EQ(GetI32(b.data() + cs.TimeOffset), static_cast<Integer>(0x80000000u));
  EXPECT_FALSE(FShared->IsStampedTime(b.data(), cs));

  // without a stamp user nothing is written
  FDb.FStampUser.clear();
  auto c = Rec("C", "c");
  const auto copy = c;
  FCursor->ApplyStamp(c.data(), cs, now);
  EXPECT_EQ(c, copy);
}

TEST_F(CursorChangesTest, AddStampsNewRecordsUnlessTheyCarryAStampOrAnAutoValue) {
  FDb.FStampUser = u"bob";
  const TzvRecordStamp& cs = FShared->FLayout.Created;
  const TzvRecordStamp& ms = FShared->FLayout.Modified;
  struct Case {
    const char* Name;
    Integer Seq;
    bool Preserve;
    bool Stamped;
  } cases[] = {
      {"plain new record", 0, false, true},
      {"explicit auto value", 9, false, false},
      {"owner preserves stamps", 0, true, false},
  };
  Integer n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FTable->FState = dsInsert;
    FTable->FPreserveStamp = c.Preserve;
    const Integer r = Add("S" + std::to_string(++n), "s", c.Seq);
    const auto b = Read(r);
    EXPECT_EQ(FShared->IsStampedTime(b.data(), cs), c.Stamped);
    EXPECT_EQ(FShared->IsStampedTime(b.data(), ms), c.Stamped);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + ms.UserOffset), 6), c.Stamped ? "bob   " : "      ");
  }
}

TEST_F(CursorChangesTest, RevisionTicksOncePerEdit) {
  const Integer r = Add("A1", "Anna");
  auto e = Edit(r);
  SetInt(e, u"RecordRevision", 40);  // the dataset's copy; the edit counts from the stored one
  FCursor->FRevised = false;
  FCursor->TickRevision(e.data());
  EXPECT_EQ(Int(e, u"RecordRevision"), 2);
  FCursor->TickRevision(e.data());
  EXPECT_EQ(Int(e, u"RecordRevision"), 2);
  FCursor->ReleaseRecord();
  FTable->FState = dsInsert;  // outside edit the buffer's own value counts
  FCursor->TickRevision(e.data());
  EXPECT_EQ(Int(e, u"RecordRevision"), 3);
  // the largest revision wraps to 1
  FCursor->ReleaseRecord();
  SetInt(e, u"RecordRevision", 2147483647);
  FCursor->TickRevision(e.data());
  EXPECT_EQ(Int(e, u"RecordRevision"), 1);
}

TEST_F(CursorChangesTest, WritePermissionAndGateSurroundEveryWrite) {
  GateDatabase db;
  FCursor->FDatabase = &db;
  FCursor->FContext = db.Context();
  Add("A1", "Anna");
  EXPECT_EQ(db.FGate.GateSeen, 1);
  EXPECT_EQ(db.FGate.WriteCount, 0);
  EXPECT_EQ(WritesInProgress(), 0);

  // a snapshot refuses the write: nothing changes and the head is free
  db.FGate.Snapshot = true;
  const std::string before = Files();
  EXPECT_EQ(ErrorOf([&] { Add("B1", "Bert"); }), "Snapshot in Progress");
  EXPECT_EQ(ErrorOf([&] { FCursor->GetRecordAuto(5); }), "Snapshot in Progress");
  auto e = Edit(1);
  EXPECT_EQ(ErrorOf([&] { FCursor->DeleteRecord(e.data()); }), "Snapshot in Progress");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(FShared->FHeadCount, 0);
  EXPECT_EQ(WritesInProgress(), 0);

  // a temporary table needs no permission
  FTable->FTemporary = true;
  FTable->FState = dsInsert;
  const Integer acquired = db.FGate.Acquired;
  EXPECT_EQ(ErrorOf([&] { Add("C1", "Carl"); }), "");
  EXPECT_EQ(db.FGate.Acquired, acquired);
}

TEST_F(CursorChangesTest, LockedAddHoldsTheRecordLock) {
  auto b = Rec("A1", "Anna");
  FCursor->AddRecord(b.data(), false, true);
  const Integer r = FCursor->GetRecNo();
  EXPECT_EQ(FCursor->FLockRec, r);
  SharedPtr other = Open(Path("chg.dat"));
  EXPECT_EQ(other->LockRec(r, false, u"probe"), zvLocked);
  // inside a transaction the lock taken outside cannot be given up, unless the owner posts at once
  FDb.Context()->StartTrans();
  EXPECT_EQ(ErrorOf([&] { FCursor->ReleaseRecord(); }), "Changes Record updated outside transaction");
  EXPECT_EQ(FCursor->FLockRec, r);
  FDb.Context()->RollbackTrans();
  FCursor->ReleaseRecord();
  EXPECT_EQ(FCursor->FLockRec, 0);
  EXPECT_EQ(other->LockRec(r, false, u"probe"), zvOK);
  other->UnlockRec(r);

  // an owner that posts at once may let go inside the transaction; the lock goes with it
  FTable->FMode = tmPartial;
  FTable->FState = dsInsert;
  auto b2 = Rec("B1", "Bert");
  FCursor->AddRecord(b2.data(), false, true);
  const Integer r2 = FCursor->GetRecNo();
  FCursor->CacheFlush();
  FDb.Context()->StartTrans();
  EXPECT_EQ(ErrorOf([&] { FCursor->ReleaseRecord(); }), "");
  EXPECT_EQ(FCursor->FLockRec, 0);
  EXPECT_EQ(other->LockRec(r2, false, u"probe"), zvOK);
  other->UnlockRec(r2);
  FDb.Context()->RollbackTrans();
}

TEST_F(CursorChangesTest, PositionFollowsAChangedRecordWhileItStaysVisible) {
  Add("A1", "Anna");
  const Integer r = Add("B1", "Bert");
  Add("C1", "Carl");
  FCursor->SwitchToIndex(u"Name");
  struct Case {
    const char* Name;
    Integer RecNo;
    const char16_t* NewName;
    bool Filtered;
    const char* NextName;  // the record a step forward reaches after the change; "" for the end
  } cases[] = {
      // Bert becomes Dora, behind Carl: the position moves with it, so Carl is not met again
      {"visible record", r, u"Dora", false, ""},
      // Carl becomes Aaron, which the filter hides: the position stays at Carl's old key
      {"filtered record", 3, u"Aaron", true, "Dora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FTable->FFilter = nullptr;
    std::vector<Byte> e(FCursor->FBuffer.size());
    ASSERT_TRUE(FCursor->MoveToRecNo(c.RecNo, e.data()));
    std::memcpy(FCursor->FOldBuffer.data(), e.data(), e.size());
    FTable->FState = dsEdit;
    Set(e, u"Name", c.NewName);
    if (c.Filtered) FTable->FFilter = [](const Byte*) { return false; };
    FCursor->UpdateRecord(e.data(), false);
    FTable->FFilter = nullptr;
    std::vector<Byte> next(FCursor->FBuffer.size());
    const TzvGetResult got = FCursor->TraverseGetRecord(gmNext, {}, next.data());
    if (*c.NextName == 0) {
      EXPECT_EQ(got, zvEOF);
    } else {
      ASSERT_EQ(got, zvOK);
      EXPECT_EQ(Str(next, u"Name"), c.NextName);
    }
  }
}

TEST_F(CursorChangesTest, DeleteInListTraversalStepsOnToTheNextRecord) {
  Add("A1", "Anna");
  const Integer r = Add("B1", "Bert");
  Add("C1", "Carl");
  FCursor->SwitchToIndex(u"Code");
  FCursor->CollectList();
  FCursor->FTraverse = zvList;
  FCursor->MoveToBOF();
  std::vector<Byte> b(FCursor->FBuffer.size());
  ASSERT_EQ(FCursor->TraverseGetRecord(gmNext, {}, b.data()), zvOK);
  ASSERT_EQ(FCursor->TraverseGetRecord(gmNext, {}, b.data()), zvOK);
  ASSERT_EQ(FCursor->GetRecNo(), r);
  std::memcpy(FCursor->FOldBuffer.data(), b.data(), b.size());
  FCursor->DeleteRecord(b.data());
  EXPECT_EQ(FCursor->FRecNoList.size(), 2u);
  ASSERT_EQ(FCursor->TraverseGetRecord(gmNext, {}, b.data()), zvOK);
  EXPECT_EQ(Str(b, u"Code"), "C1");
  ASSERT_EQ(FCursor->TraverseGetRecord(gmPrior, {}, b.data()), zvOK);
  EXPECT_EQ(Str(b, u"Code"), "A1");
}

TEST_F(CursorChangesTest, AChangedRecordLeavesTheExcludeFilter) {
  const Integer r = Add("A1", "Anna");
  FCursor->ApplyExclude();
  FCursor->FExcludeBits->SetBit(r);
  std::vector<Byte> e(FCursor->FBuffer.size());
  FCursor->FPosition.RecNo = r;
  ASSERT_EQ(FCursor->GetRecord({zvFilter}, e.data()), zvIgnored);
  ASSERT_EQ(FCursor->GetRecord({}, e.data()), zvOK);
  std::memcpy(FCursor->FOldBuffer.data(), e.data(), e.size());
  FTable->FState = dsEdit;
  Set(e, u"Name", u"Anne");
  FCursor->UpdateRecord(e.data(), false);
  EXPECT_FALSE(FCursor->FExcludeBits->IsBitSet(r));
  std::vector<Byte> b(FCursor->FBuffer.size());
  FCursor->FPosition.RecNo = r;
  EXPECT_EQ(FCursor->GetRecord({zvFilter}, b.data()), zvOK);
}

TEST_F(CursorChangesTest, OtherCursorsHearOfEveryChangeOutsideATransaction) {
  TestTable other(u"Other", &FDb);
  TzvCursor c2(FShared.get());
  c2.FOwner = &other;
  c2.FDatabase = &FDb;
  c2.InitCursor();
  const Integer r = Add("A1", "Anna");
  auto e = Edit(r);
  Set(e, u"Name", u"Anne");
  FCursor->UpdateRecord(e.data(), false);
  auto e2 = Edit(r);
  FCursor->DeleteRecord(e2.data());
  std::vector<std::pair<TzvDataEvent, Integer>> seen;
  for (const auto& ev : other.FEvents)
    if (ev.Kind != zvTableUpdated) seen.push_back({ev.Kind, ev.RecNo});
  EXPECT_EQ(seen, (std::vector<std::pair<TzvDataEvent, Integer>>{
                      {zvRecordAdded, r}, {zvRecordUpdated, r}, {zvRecordDeleted, r}}));
  Integer tableUpdates = 0;
  for (const auto& ev : other.FEvents)
    if (ev.Kind == zvTableUpdated) ++tableUpdates;
  EXPECT_EQ(tableUpdates, 3);
}

TEST_F(CursorChangesTest, AppendCountsOnlyForLevelSevenWithoutAUniqueFirstIndex) {
  struct Case {
    const char* Name;
    Integer Level;
    bool Unique;
    Integer Expected;  // slot of the appended record after slot 1 was freed
  } cases[] = {
      {"level 7, plain index", 7, false, 3},
      {"level 7, unique index", 7, true, 1},
      {"level 13, plain index", 13, false, 1},
  };
  Integer n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SharedPtr s = Open(MakeKeyTable("app" + std::to_string(++n) + ".dat", c.Level, 4, c.Unique));
    s->AddRef(nullptr);
    TzvCursor cur(s.get());
    cur.FOwner = FTable.get();
    cur.InitCursor();
    std::vector<std::vector<Byte>> bufs;
    for (const char* k : {"AA", "BB", "CC"}) {
      bufs.emplace_back(cur.FBuffer.size(), 0);
      cur.InitRecord(bufs.back().data());
      TzvField f;
      f.Using(bufs.back().data()).Using(s->FFieldDefs->FieldByName(u"K")).SetAsString(UTF8ToString(k));
    }
    cur.AddRecord(bufs[0].data(), true, false);
    cur.AddRecord(bufs[1].data(), true, false);
    std::vector<Byte> old(cur.FBuffer.size());
    ASSERT_TRUE(cur.MoveToRecNo(1, old.data()));
    std::memcpy(cur.FOldBuffer.data(), old.data(), old.size());
    cur.DeleteRecord(old.data());
    cur.AddRecord(bufs[2].data(), true, false);
    EXPECT_EQ(cur.GetRecNo(), c.Expected);
    cur.CacheFlush();
  }
}

TEST_F(CursorChangesTest, FailedFileOperationsLeaveTheTableWhole) {
  Add("A1", "Anna");
  Add("B1", "Bert");
  struct Op {
    const char* Name;
    std::function<void(const std::string& Tag)> Run;
  } ops[] = {
      {"add",
       [&](const std::string& Tag) {
         FTable->FState = dsInsert;
         Add("N" + Tag, "new " + Tag);
       }},
      {"update",
       [&](const std::string& Tag) {
         auto e = Edit(2);
         Set(e, u"Code", UTF8ToString("U" + Tag));
         FCursor->UpdateRecord(e.data(), false);
         FCursor->CacheFlush();
       }},
      {"delete",
       [&](const std::string&) {
         auto e = Edit(FCursor->GetRecordMin());
         FCursor->DeleteRecord(e.data());
       }},
  };
  // a refused lock is retried: keep the waits short in this test
  const Integer wait = LockRetryWait, ioWait = IORetryWait;
  LockRetryWait = 1;
  IORetryWait = 1;
  for (const Op& op : ops) {
    for (TFileFault kind : {ffRead, ffLock, ffWrite, ffSync}) {
      for (Integer n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << op.Name << " kind " << kind << " n " << n);
        ASSERT_LT(n, 200);
        const std::string before = Files();
        const std::string tag = std::to_string(kind) + std::to_string(n);
        FileFaultSet(kind, n);
        const std::string error = ErrorOf([&] { op.Run(tag); });
        const bool fired = !FileFaultPending(kind);
        FileFaultClear();
        FTable->FState = dsBrowse;
        if (!error.empty()) {
          EXPECT_EQ(Files(), before) << error;
        }
        EXPECT_EQ(FShared->FHeadCount, 0);
        EXPECT_EQ(FDb.FSession.WriteCount, 0);
        // a fresh open reads the table whole: every live record has exactly its keys
        SharedPtr fresh = Open(Path("chg.dat"));
        for (Integer i = 0; i < fresh->TreeCount(); ++i)
          EXPECT_EQ(fresh->GetTree(i)->Entries().size(), static_cast<size_t>(fresh->FDataHead.NumRecs)) << i;
        if (error.empty() && !fired) break;
      }
    }
  }
  LockRetryWait = wait;
  IORetryWait = ioWait;
}

TEST_F(CursorChangesTest, AddsFeedAnOpenIndexRebuildSet) {
  // a set opened on an empty table takes the keys of the records added meanwhile
  FCursor->CreateNewIndexs();
  ASSERT_NE(FCursor->FNewIndexs, nullptr);
  const Integer a = Add("A1", "Anna");
  const Integer b = Add("B1", "Bert");
  EXPECT_FALSE(FCursor->FNewIndexs->FAllEmpty);
  FCursor->WriteNewIndexs(nullptr);
  EXPECT_EQ(Lookup(u"Code", "A1", ""), a);
  EXPECT_EQ(Lookup(u"Name", "", "Bert"), b);

  // one opened on a table with records refuses adds until it has keys of its own
  FCursor->CreateNewIndexs();
  ASSERT_TRUE(FCursor->FNewIndexs->FAllEmpty);
  const std::string before = Files();
  FTable->FState = dsInsert;
  auto c = Rec("C1", "Carl");
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(c.data(), false, false); }), "Table 'Changes' is Reindexed not empty");
  EXPECT_EQ(Files(), before);
}

TEST_F(CursorChangesTest, KeyErrorsNameTheFirstKeyFieldOfTheOwner) {
  // a dataset whose Code field is a component of its own
  class FieldTable : public TestTable {
   public:
    using TestTable::TestTable;
    TComponent* FieldComponent(const String& FieldName) override {
      return FieldName == u"Code" ? &FCode : nullptr;
    }
    TComponent FCode{nullptr};
  };
  FieldTable owner(u"Changes", &FDb);
  owner.FState = dsInsert;
  FCursor->FOwner = &owner;
  Add("A1", "Anna");
  auto b = Rec("A1", "Again");
  TComponent* field = nullptr;
  try {
    FCursor->AddRecord(b.data(), false, false);
  } catch (const FieldException& e) {
    field = e.GetField();
  }
  EXPECT_EQ(field, &owner.FCode);
  FCursor->FOwner = FTable.get();
}

}  // namespace
}  // namespace ledgora::test
