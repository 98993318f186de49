// Record changes through a cursor inside a transaction: temporary record and auto-increment
// numbers, the transaction's added and deleted key sets, captured records and their states,
// and what the commit makes of them; and the tracking calls of changes made outside.
#include "ZvCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "ZvAutoInc.h"
#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvShareContext.h"
#include "ZvStandIns.h"

namespace ledgora::test {
namespace {

// The database with the commit's services and a record of the tracking calls it hears.
class TransDb : public TestDatabase, public IzvCommitDatabase {
 public:
  TransDb() { Context()->SetDatabase(this); }
  IzvWritePermission* CommitPermission() override { return &FSession; }
  std::vector<IzvCursorOwner*> Datasets() override { return FDatasets; }
  void ChangeTrack(TzvShared*, const Byte*, const Byte*, WideChar ChangeType, Integer ChangeSize) override {
    FChanges.push_back(std::string(1, static_cast<char>(ChangeType)) + std::to_string(ChangeSize));
  }
  void WordTrack(TzvShared*, const Byte* Buffer, const Byte* OldBuffer) override {
    FWords.push_back(std::string(Buffer ? "new" : "-") + "/" + (OldBuffer ? "old" : "-"));
  }
  std::vector<IzvCursorOwner*> FDatasets;
  std::vector<std::string> FChanges, FWords;
};

class CursorTransTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    FDb = std::make_unique<TransDb>();
    FShared = Open(MakeChangeTable("trn.dat"));
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursors go
    FTable = std::make_unique<TestTable>(u"Trans", FDb.get());
    FTable->FState = dsInsert;
    FDb->FDatasets.push_back(FTable.get());
    FCursor = std::make_unique<TzvCursor>(FShared.get());
    FCursor->FOwner = FTable.get();
    FCursor->FDatabase = FDb.get();
    FCursor->FContext = FDb->Context();
    FCursor->InitCursor();
  }
  void TearDown() override {
    if (Ctx().GetTransactionDepth() > 0) Ctx().AbortTrans();
    FCursor.reset();
    FShared.reset();
    FDb.reset();
    SetCommitPhasesFactory(nullptr);
    EngineFixture::TearDown();
  }

  // Code (8, unique), Name (20) and an auto-increment Seq with revisions; Name is the first
  // index, Code the second.
  String MakeChangeTable(const std::string& Name) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddField(fields, u"Name", zvString, FieldSpec().Size(20));
    AddField(fields, u"Seq", zvAutoInc);
    AddField(fields, u"RecordRevision", zvLong);
    AddField(fields, u"EditRevision", zvLong);
    AddIndex(indexes, u"Name", u"Name");
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions o;
    o.DataLevel = 13;
    const String path = Path(Name);
    CreateTableFiles(path, fields, indexes, o);
    return path;
  }

  TzvContext& Ctx() { return *FDb->Context(); }
  TzvShareContext* Share() { return static_cast<TzvShareContext*>(FShared->FShareCtx); }
  TzvFieldDef* Def(const String& Name) { return FShared->FFieldDefs->FieldByName(Name); }

  std::vector<Byte> Rec(const std::string& Code, const std::string& Name, Integer Seq = 0) {
    std::vector<Byte> b(FCursor->FBuffer.size(), 0);
    FCursor->InitRecord(b.data());
    TzvField f;
    f.Using(b.data());
    f.Using(Def(u"Code")).SetAsString(UTF8ToString(Code));
    f.Using(Def(u"Name")).SetAsString(UTF8ToString(Name));
    PutI32(b.data() + Def(u"Seq")->FOffset, Seq);
    return b;
  }
  Integer Int(const std::vector<Byte>& B, const String& Name) { return GetI32(B.data() + Def(Name)->FOffset); }
  std::string Str(const std::vector<Byte>& B, const String& Name) {
    TzvField f;
    f.Using(const_cast<Byte*>(B.data())).Using(Def(Name));
    return StringToUTF8(f.GetAsString());
  }
  Integer Add(const std::string& Code, const std::string& Name, Integer Seq = 0) {
    FTable->FState = dsInsert;
    auto b = Rec(Code, Name, Seq);
    FCursor->AddRecord(b.data(), false, false);
    FCursor->CacheFlush();  // the cursor must not keep the buffer, which goes with this call
    FTable->FState = dsBrowse;
    return FCursor->GetRecNo();
  }
  // Reads RecNo for a change: locked, so that inside a transaction the record is captured.
  std::vector<Byte> Edit(Integer RecNo) {
    std::vector<Byte> b(FCursor->FBuffer.size(), 0);
    EXPECT_TRUE(FCursor->MoveToRecNo(RecNo, b.data()));
    EXPECT_EQ(FCursor->GetRecord({zvLock}, b.data()), zvOK);
    std::memcpy(FCursor->FOldBuffer.data(), b.data(), b.size());
    FTable->FState = dsEdit;
    return b;
  }
  void Delete(Integer RecNo) {
    auto b = Edit(RecNo);
    FCursor->DeleteRecord(b.data());
    FTable->FState = dsBrowse;
  }
  void Post(std::vector<Byte>& B) {
    FCursor->UpdateRecord(B.data(), false);
    FTable->FState = dsBrowse;
  }
  // Whether the transaction's added (or deleted) key set of IndexName holds the key of
  // (Code, Name) under RecNo.
  bool InSet(bool Added, const String& IndexName, const std::string& Code, const std::string& Name, Integer RecNo) {
    TzvIndexDef* d = Find(*FShared->FIndexDefs, IndexName);
    TzvIndexDef* set = Added ? Share()->AddedKeys(d) : Share()->DeletedKeys(d);
    auto b = Rec(Code, Name);
    std::vector<Byte> keys(static_cast<size_t>(FShared->FIndexDefs->FKeyBufSize));
    MakeKeys(*FShared->FIndexDefs, b.data(), keys.data(), nullptr);
    return set->FindKey(keys.data() + d->FOffset, RecNo, true);
  }
  // The stored records by code: (record number, name, seq).
  std::map<std::string, std::tuple<Integer, std::string, Integer>> ReadStored() {
    auto s = Open(Path("trn.dat"));
    std::map<std::string, std::tuple<Integer, std::string, Integer>> out;
    std::vector<Byte> b(static_cast<size_t>(s->FRecBufSize));
    for (Integer r = 1; r <= s->FDataHead.LastRec; ++r)
      if (s->ReadRec({}, false, false, {zvInUse}, r, b.data()) == zvOK)
        out[Str(b, u"Code")] = {r, Str(b, u"Name"), Int(b, u"Seq")};
    EXPECT_EQ(s->FDataHead.NumRecs, static_cast<Integer>(out.size()));
    for (Integer i = 0; i < s->TreeCount(); ++i) EXPECT_EQ(s->GetTree(i)->Entries().size(), out.size()) << i;
    return out;
  }
  std::string Files() { return ReadFile("trn.dat") + "|" + ReadFile("trn.idx"); }

  std::unique_ptr<TransDb> FDb;
  SharedPtr FShared;
  std::unique_ptr<TestTable> FTable;
  std::unique_ptr<TzvCursor> FCursor;
};

TEST_F(CursorTransTest, AddsGetTemporaryNumbersAndReachTheFilesAtCommit) {
  Add("A1", "first");  // Seq 1 outside
  const std::string before = Files();
  Ctx().StartTrans();
  const Integer r1 = Add("B1", "auto");
  const Integer r2 = Add("C1", "explicit", 500);
  const Integer r3 = Add("D1", "auto too");
  EXPECT_EQ(r1, -2);
  EXPECT_EQ(r2, -3);
  EXPECT_EQ(r3, -4);
  TzvRecElem* e1 = static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(r1));
  TzvRecElem* e2 = static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(r2));
  ASSERT_NE(e1, nullptr);
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e1->FState, zvAutoInserted);
  EXPECT_EQ(e2->FState, zvInserted);
  // a temporary number stands in the auto field until the commit
  EXPECT_LT(Int(e1->FBuffer, u"Seq"), -1);
  EXPECT_EQ(Int(e1->FBuffer, u"RecordRevision"), 1);
  EXPECT_TRUE(InSet(true, u"Code", "C1", "", r2));
  EXPECT_EQ(Files(), before);
  Ctx().CommitTrans();
  const auto got = ReadStored();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(std::get<2>(got.at("C1")), 500);
  // the auto-inserted records got real numbers of their own at the commit
  for (const char* code : {"B1", "D1"}) {
    SCOPED_TRACE(code);
    EXPECT_GT(std::get<2>(got.at(code)), 1);
    EXPECT_NE(std::get<2>(got.at(code)), 500);
  }
  EXPECT_NE(std::get<2>(got.at("B1")), std::get<2>(got.at("D1")));
}

TEST_F(CursorTransTest, UniqueKeyDeletedThenAddedAgainInOneTransaction) {
  // explicit auto values: a record with a temporary number has its keys checked at the commit
  const Integer r = Add("A1", "old", 11);
  Ctx().StartTrans();
  Delete(r);
  EXPECT_TRUE(InSet(false, u"Code", "A1", "", r));
  EXPECT_EQ(static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(r))->FState, zvDeleted);
  const Integer n = Add("A1", "new", 12);
  EXPECT_TRUE(InSet(true, u"Code", "A1", "", n));
  // a second new record with the key is refused at once, and leaves the sets as they were
  auto dup = Rec("A1", "dup", 13);
  FTable->FState = dsInsert;
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(dup.data(), false, false); }),
            "TRN record already exists with that Code (A1) code");
  EXPECT_FALSE(InSet(true, u"Name", "", "dup", -4));
  // and so is a key the disk index holds and the transaction did not delete
  Add("B1", "other", 14);
  Ctx().CommitTrans();
  Ctx().StartTrans();
  auto dup2 = Rec("B1", "dup", 15);
  FTable->FState = dsInsert;
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(dup2.data(), false, false); }),
            "TRN record already exists with that Code (B1) code");
  Ctx().RollbackTrans();
  const auto got = ReadStored();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<1>(got.at("A1")), "new");
}

TEST_F(CursorTransTest, SuspendedImmediateChecksLeaveDuplicatesToTheCommit) {
  Add("A1", "old");
  Ctx().StartTrans();
  Ctx().DisableImmediate();
  const Integer n = Add("A1", "twin");
  EXPECT_LT(n, -1);
  EXPECT_TRUE(InSet(true, u"Code", "A1", "", n));
  Ctx().EnableImmediate();
  EXPECT_NE(ErrorOf([&] { Ctx().CommitTrans(); }), "");
  Ctx().RollbackTrans();
  EXPECT_EQ(ReadStored().size(), 1u);
}

TEST_F(CursorTransTest, AddedAndDeletedInOneTransactionLeavesNoTrace) {
  Add("A1", "kept");
  const Integer autoBefore = FCursor->GetRecordAuto(0);
  const std::string before = Files();
  Ctx().StartTrans();
  const Integer n = Add("T1", "transient");
  auto e = static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(n));
  ASSERT_NE(e, nullptr);
  const Integer temp = Int(e->FBuffer, u"Seq");
  ASSERT_NE(Ctx().GetAutoMap()->FindAuto(temp), nullptr);
  // the cursor stands on the new record with it as its before image
  std::vector<Byte> b(FCursor->FOldBuffer);
  FCursor->DeleteRecord(b.data());
  EXPECT_EQ(Share()->FRecMap.FindRec(n), nullptr);
  EXPECT_FALSE(InSet(true, u"Code", "T1", "", n));
  EXPECT_FALSE(InSet(true, u"Name", "", "transient", n));
  EXPECT_TRUE(Ctx().GetAutoMap()->FindAuto(temp)->FDeleted);
  Ctx().CommitTrans();
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(FCursor->GetRecordAuto(0), autoBefore);
}

TEST_F(CursorTransTest, ChangingAKeyBackLeavesBothSetsClean) {
  const Integer r = Add("A1", "name");
  Ctx().StartTrans();
  auto e = Edit(r);
  TzvField f;
  f.Using(e.data()).Using(Def(u"Code")).SetAsString(u"Z1");
  Post(e);
  EXPECT_TRUE(InSet(true, u"Code", "Z1", "", r));
  EXPECT_TRUE(InSet(false, u"Code", "A1", "", r));
  EXPECT_FALSE(InSet(false, u"Name", "", "name", r));  // an unchanged index is not touched
  auto e2 = Edit(r);
  f.Using(e2.data()).Using(Def(u"Code")).SetAsString(u"A1");
  Post(e2);
  EXPECT_FALSE(InSet(true, u"Code", "Z1", "", r));
  EXPECT_FALSE(InSet(false, u"Code", "A1", "", r));
  auto* elem = static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(r));
  EXPECT_EQ(elem->FState, zvUpdated);
  // the revision is raised once per transaction, however often the record changes
  EXPECT_EQ(Int(elem->FBuffer, u"RecordRevision"), 2);
  Ctx().CommitTrans();
  EXPECT_EQ(std::get<0>(ReadStored().at("A1")), r);
}

TEST_F(CursorTransTest, KeyMovedThenDeletedRemovesTheOriginalKey) {
  const Integer r = Add("A1", "name");
  Add("B1", "other");
  Ctx().StartTrans();
  auto e = Edit(r);
  TzvField f;
  f.Using(e.data()).Using(Def(u"Code")).SetAsString(u"Z1");
  Post(e);
  Delete(r);
  // the key the update added is taken back; the stored key stays deleted
  EXPECT_FALSE(InSet(true, u"Code", "Z1", "", r));
  EXPECT_TRUE(InSet(false, u"Code", "A1", "", r));
  EXPECT_FALSE(InSet(false, u"Code", "Z1", "", r));
  Ctx().CommitTrans();
  const auto got = ReadStored();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.count("B1"), 1u);
}

TEST_F(CursorTransTest, ChangesOfRecordsTheTransactionNeverCaptured) {
  const Integer r = Add("A1", "name");
  struct Case {
    const char* Name;
    TzvTransactMode Mode;
    std::string Message;
  } cases[] = {
      {"full", tmFull, "Trans Record updated outside transaction"},
      {"partial", tmPartial, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FTable->FMode = c.Mode;
    Ctx().StartTrans();
    FCursor->InsertRecord();  // joined, so the table has a share context
    std::vector<Byte> b(FCursor->FBuffer.size());
    ASSERT_TRUE(FCursor->MoveToRecNo(r, b.data()));  // read without a lock: not captured
    std::memcpy(FCursor->FOldBuffer.data(), b.data(), b.size());
    FTable->FState = dsEdit;
    TzvField f;
    f.Using(b.data()).Using(Def(u"Name")).SetAsString(u"changed");
    EXPECT_EQ(ErrorOf([&] { FCursor->UpdateRecord(b.data(), false); }), c.Message);
    EXPECT_EQ(ErrorOf([&] { FCursor->RollbackRecord(); }), c.Message);
    if (c.Message.empty()) {
      auto* elem = static_cast<TzvRecElem*>(Share()->FRecMap.FindRec(r));
      ASSERT_NE(elem, nullptr);
      EXPECT_EQ(elem->FState, zvUpdated);
      EXPECT_EQ(Str(elem->FOldBuffer, u"Name"), "name");
      // the rollback of the record brings its stored copy back as the before image
      EXPECT_EQ(Str(FCursor->FOldBuffer, u"Name"), "name");
    }
    Ctx().RollbackTrans();
  }
}

TEST_F(CursorTransTest, AutoIncrementValueOfAChangeMustBeReal) {
  const Integer r = Add("A1", "name");
  Ctx().StartTrans();
  for (Integer v : {0, -1}) {
    auto e = Edit(r);
    PutI32(e.data() + Def(u"Seq")->FOffset, v);
    EXPECT_EQ(ErrorOf([&] { FCursor->UpdateRecord(e.data(), false); }), "TRN AutoInc " + std::to_string(v) + " invalid");
  }
  FTable->FState = dsInsert;
  auto b = Rec("N1", "n", -1);
  EXPECT_EQ(ErrorOf([&] { FCursor->AddRecord(b.data(), false, false); }), "TRN AutoInc -1 invalid");
  Ctx().RollbackTrans();
}

TEST_F(CursorTransTest, TransactionTimeAndJoiningAnInsert) {
  Ctx().StartTrans();
  EXPECT_EQ(FCursor->FCaptureState, dsInactive);
  FCursor->FRevised = true;
  FCursor->InsertRecord();
  EXPECT_NE(FCursor->FCaptureState, dsInactive);
  EXPECT_FALSE(FCursor->FRevised);
  TzvNowTime t;
  FCursor->GetNowTime(t);
  EXPECT_EQ(t.NowStamp.Date, Ctx().GetNowTime().NowStamp.Date);
  EXPECT_EQ(t.NowStamp.Time, Ctx().GetNowTime().NowStamp.Time);
  EXPECT_EQ(t.UTCMSecs, Ctx().GetNowTime().UTCMSecs);
  Ctx().RollbackTrans();
}

TEST_F(CursorTransTest, ChangesOutsideATransactionAreTrackedUnlessSuspended) {
  const Integer r = Add("A1", "name");
  auto e = Edit(r);
  TzvField f;
  f.Using(e.data()).Using(Def(u"Name")).SetAsString(u"other");
  Post(e);
  auto e2 = Edit(r);
  FCursor->DeleteRecord(e2.data());
  ASSERT_EQ(FDb->FChanges.size(), 3u);
  EXPECT_EQ(FDb->FChanges[0], "A0");
  EXPECT_EQ(FDb->FChanges[1].substr(0, 1), "U");
  EXPECT_NE(FDb->FChanges[1], "U0");
  EXPECT_EQ(FDb->FChanges[2], "D0");
  EXPECT_EQ(FDb->FWords, (std::vector<std::string>{"new/-", "new/old", "-/old"}));

  FDb->FChanges.clear();
  FTable->FDisableTrack = 1;
  Add("B1", "untracked");
  EXPECT_TRUE(FDb->FChanges.empty());
  EXPECT_EQ(FDb->FWords.size(), 4u);  // the word index hears every change
  FTable->FDisableTrack = 0;
  FDb->FDisableTrack = 1;
  Add("C1", "untracked");
  EXPECT_TRUE(FDb->FChanges.empty());
}

TEST_F(CursorTransTest, TransactionChangesGoToTheEventLog) {
  const Integer r = Add("A1", "name");
  SetIOClasses(TzvDiskIOs{ioTxData});
  ClearIOEvents();
  SetIOLogging(true);
  Ctx().StartTrans();
  const Integer n = Add("B1", "new", 5);
  auto e = Edit(r);
  TzvField f;
  f.Using(e.data()).Using(Def(u"Name")).SetAsString(u"changed");
  Post(e);
  Delete(r);
  Ctx().RollbackTrans();
  SetIOLogging(false);
  std::vector<std::pair<TzvEventOp, Integer>> seen;
  ForEachIOEvent(
      [&](void*, const TzvIOEvent& Ev) {
        if (Ev.Op != ioTxReadRec) seen.push_back({Ev.Op, Ev.Param});  // the locked reads log their own
      },
      nullptr);
  ClearIOEvents();
  SetIOClasses(TzvDiskIOs{ioData});
  EXPECT_EQ(seen, (std::vector<std::pair<TzvEventOp, Integer>>{
                      {ioTxInsertRec, n}, {ioTxWriteRec, r}, {ioTxDeleteRec, r}}));
}

TEST_F(CursorTransTest, ADuplicateMadeByAChangeIsRefusedByTheCommit) {
  const Integer r = Add("A1", "name");
  const std::string before = Files();
  Ctx().StartTrans();
  const Integer n = Add("X1", "new", 7);
  auto e = Edit(r);
  TzvField f;
  f.Using(e.data()).Using(Def(u"Code")).SetAsString(u"X1");
  Post(e);
  // a change is checked against the other records at the commit, not at once
  EXPECT_TRUE(InSet(true, u"Code", "X1", "", r));
  EXPECT_TRUE(InSet(true, u"Code", "X1", "", n));
  EXPECT_NE(ErrorOf([&] { Ctx().CommitTrans(); }), "");
  Ctx().RollbackTrans();
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

// The codes of the table walked through an index, from the first entry on.
std::vector<std::string> WalkCodes(TzvCursor& C, const std::function<std::string(const std::vector<Byte>&)>& CodeOf) {
  std::vector<std::string> out;
  std::vector<Byte> b(C.FBuffer.size(), 0);
  C.MoveToBOF();
  while (C.TraverseGetRecord(gmNext, {}, b.data()) == zvOK) out.push_back(CodeOf(b));
  return out;
}

// A table with a memory index of one of its cursors: a transaction over it rolls back and
// commits like any other, and the memory index ends up with the committed records.
TEST_F(CursorTransTest, AMemoryIndexOfTheTableRidesThroughRollbackAndCommit) {
  Add("B1", "bee");
  Add("A1", "ant");
  ASSERT_TRUE(FCursor->AddIndex(u"CodeDown", u"Code", u"Code", {}, {}));
  auto codeOf = [this](const std::vector<Byte>& B) { return Str(B, u"Code"); };
  auto walker = std::make_unique<TzvCursor>(FShared.get());
  walker->InitCursor();
  walker->SwitchToIndex(u"CodeDown");
  ASSERT_EQ(WalkCodes(*walker, codeOf), (std::vector<std::string>{"B1", "A1"}));

  Ctx().StartTrans();
  Add("C1", "cat");
  auto b = Edit(1);
  std::memcpy(b.data() + Def(u"Name")->FOffset, "bug", 3);
  Post(b);
  Ctx().RollbackTrans();
  EXPECT_EQ(WalkCodes(*walker, codeOf), (std::vector<std::string>{"B1", "A1"}));

  Ctx().StartTrans();
  Add("C1", "cat");
  Delete(2);
  // inside the transaction its own cursor sees the change through the memory index too;
  // the other cursor, outside it, does not yet
  FCursor->SwitchToIndex(u"CodeDown");
  EXPECT_EQ(WalkCodes(*FCursor, codeOf), (std::vector<std::string>{"C1", "B1"}));
  EXPECT_EQ(WalkCodes(*walker, codeOf), (std::vector<std::string>{"B1", "A1"}));
  FCursor->SwitchToIndex(String());
  Ctx().CommitTrans();
  EXPECT_EQ(WalkCodes(*walker, codeOf), (std::vector<std::string>{"C1", "B1"}));
  EXPECT_EQ(std::get<0>(ReadStored().at("C1")), 2);  // took the slot of the deleted record
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

// A cursor closed inside a transaction takes its memory index along, and the transaction's
// key sets of that index with it: the sets stay in step with the table's indexes and the
// commit goes through.
TEST_F(CursorTransTest, AMemoryIndexClosedWithItsCursorLeavesTheKeySets) {
  Add("A1", "ant");
  auto other = std::make_unique<TzvCursor>(FShared.get());
  other->InitCursor();
  ASSERT_TRUE(other->AddIndex(u"Tmp", u"Name", u"", {}, {}));
  Ctx().StartTrans();
  Add("B1", "bee");
  ASSERT_EQ(Share()->FAddNewDefs->GetCount(), FShared->FIndexDefs->GetCount());
  other.reset();
  EXPECT_EQ(FShared->FIndexDefs->IndexOf(u"Tmp"), -1);
  EXPECT_EQ(Share()->FAddNewDefs->GetCount(), FShared->FIndexDefs->GetCount());
  EXPECT_EQ(Share()->FDelOldDefs->GetCount(), FShared->FIndexDefs->GetCount());
  Add("C1", "cat");
  Ctx().CommitTrans();
  EXPECT_EQ(ReadStored().size(), 3u);
}

}  // namespace
}  // namespace ledgora::test
