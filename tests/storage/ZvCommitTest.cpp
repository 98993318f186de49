// The multi-table commit over real table files: records captured into share contexts the way
// the cursors capture them, committed, rolled back or refused, and the files read back
// through a fresh open afterwards.
#include "ZvCommit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "File.h"
#include "SysUtils.h"
#include "ZvBTree.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvStandIns.h"
#include "TableCheck.h"

namespace ledgora {
namespace {

using test::AddField;
using test::FieldSpec;
using test::AddIndex;
using test::EngineFixture;
using test::ErrorOf;

// The database with the commit's services: the session's write permission, a dataset list,
// a free-space answer chosen by the test.
class CommitDb : public test::TestDatabase, public IzvCommitDatabase {
 public:
  CommitDb() { Context()->SetDatabase(this); }
  IzvWritePermission* CommitPermission() override { return &FSession; }
  std::vector<IzvCursorOwner*> Datasets() override { return FDatasets; }
  bool CrcMemory() const override { return true; }
  String DataFolder() const override { return FFolder; }
  bool FreeSpaceKB(Int64& KB) override {
    if (!FFreeSpace) return IzvCommitDatabase::FreeSpaceKB(KB);
    KB = FFreeSpace();
    return true;
  }
  String FFolder;
  Integer TrackHeat(TzvShared* Shared) override { return FTrack.count(Shared) ? FTrack[Shared] : 0; }
  String TrackName(TzvShared*) override { return u"GL"; }
  void EnlistChangeTables(const String& Name, TzvContext&) override {
    FEnlisted.push_back(StringToUTF8(Name));
    if (FOnEnlist) FOnEnlist();
  }
  void ChangeTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar Type,
                   Integer Size) override {
    if (FOnTrack) FOnTrack(Shared, Buffer, OldBuffer, Type, Size);
  }
  std::vector<String> WordDestNames(TzvShared* Shared) override {
    return FWords.count(Shared) ? std::vector<String>{u"WORDS"} : std::vector<String>{};
  }
  void WordTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer) override {
    if (FOnWords) FOnWords(Shared, Buffer, OldBuffer);
  }
  void EnlistWordTable(const String& Name, TzvContext&) override {
    FEnlisted.push_back("word " + StringToUTF8(Name));
    if (FOnEnlist) FOnEnlist();
  }
  void EnlistControlLog(TzvContext&) override { FEnlisted.push_back("control log"); }
  bool RevertControlCache(TzvShared*, const Byte*, WideChar Type) override {
    FReverted += static_cast<char>(Type);
    return true;
  }
  std::set<TzvShared*> FWords;  // tables that feed the word index
  std::function<void(TzvShared*, const Byte*, const Byte*)> FOnWords;
  std::string FReverted;
  std::vector<IzvCursorOwner*> FDatasets;
  std::function<Int64()> FFreeSpace;
  std::map<TzvShared*, Integer> FTrack;  // tracked tables and their heat
  std::vector<std::string> FEnlisted;
  std::function<void()> FOnEnlist;  // the tracker's tables join the transaction
  std::function<void(TzvShared*, const Byte*, const Byte*, WideChar, Integer)> FOnTrack;
};

// A table dataset that keeps record numbers in its buffers.
class BufferTable : public test::TestTable, public IzvCommitOwner {
 public:
  using TestTable::TestTable;
  void FixupRecNo(Integer OldRecNo, Integer NewRecNo) override {
    for (Integer& r : FRecNos)
      if (r == OldRecNo) r = NewRecNo;
  }
  std::vector<Integer> FRecNos;
};

struct Row {
  Integer RecNo;
  std::string Name;
  Integer Count;
  bool operator==(const Row&) const = default;
};
using Rows = std::map<std::string, Row>;  // by code

class CommitTest : public EngineFixture {
 public:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    FDb = std::make_unique<CommitDb>();
  }
  void TearDown() override {
    SetCommitWriteHook(nullptr);
    FileFaultClear();
    if (Ctx().GetTransactionDepth() > 0) Ctx().AbortTrans();
    FDb.reset();
    FTables.clear();
    SetCommitPhasesFactory(nullptr);
    EngineFixture::TearDown();
  }

  TzvContext& Ctx() { return *FDb->Context(); }

  // Opens a table of the standard layout; the fixture keeps one reference on it.
  TzvShared& Table(const std::string& Name, Integer Level = 13) {
    FPaths[Name] = MakeTable(Name, Level);
    FTables.push_back(Open(FPaths[Name]));
    FTables.back()->AddRef(nullptr);
    return *FTables.back();
  }

  TzvShareContext* Share(TzvShared& S) {
    if (auto* c = static_cast<TzvShareContext*>(S.FShareCtx)) return c;
    return TzvShareContext::Create(&S, &Ctx());
  }

  // What a cursor does to the transaction's added keys for a new record.
  static void AddMemKeys(TzvShareContext* C, const Byte* Buffer, Integer RecNo) {
    TzvIndexDefs& defs = *C->FAddNewDefs;
    std::vector<Byte> keys(static_cast<size_t>(defs.FKeyBufSize));
    TBoolArray changed;
    MakeKeys(defs, Buffer, keys.data(), nullptr);
    CheckKeys(defs, keys.data(), changed);
    AddKeys(defs, keys.data(), RecNo, changed);
  }

  Integer Insert(TzvShared& S, const std::vector<Byte>& Buf, TzvUpdateState State = zvInserted) {
    TzvShareContext* c = Share(S);
    const Integer temp = Ctx().NextAddNumber();
    TzvRecElem* e = c->FRecMap.CaptureRec(temp, nullptr, State);
    std::copy(Buf.begin(), Buf.end(), e->FBuffer.begin());
    AddMemKeys(c, e->FBuffer.data(), temp);
    e->UpdateCrc();
    return temp;
  }

  TzvRecElem* Capture(TzvShared& S, Integer RecNo, TzvUpdateState State) {
    TzvShareContext* c = Share(S);
    EXPECT_EQ(S.LockRec(RecNo, false, u"test"), zvOK);
    TzvRecElem* e = c->FRecMap.CaptureRec(RecNo, nullptr, State);
    EXPECT_EQ(S.ReadRec({}, false, false, {zvInUse}, RecNo, e->FOldBuffer.data()), zvOK);
    e->FBuffer = e->FOldBuffer;
    return e;
  }

  void Update(TzvShared& S, Integer RecNo, const std::vector<Byte>& Buf) {
    TzvRecElem* e = Capture(S, RecNo, zvUpdated);
    std::copy(Buf.begin(), Buf.end(), e->FBuffer.begin());
    e->UpdateCrc();
  }

  void Delete(TzvShared& S, Integer RecNo) { Capture(S, RecNo, zvDeleted); }

  Integer Add(TzvShared& S, const std::string& Code, const std::string& Name = "n", Integer Count = 0) {
    auto b = Record(S, UTF8ToString(Code), UTF8ToString(Name), 1.5, Count);
    return AddRecord(S, b);
  }
  std::vector<Byte> Rec(TzvShared& S, const std::string& Code, const std::string& Name = "n", Integer Count = 0) {
    return Record(S, UTF8ToString(Code), UTF8ToString(Name), 1.5, Count);
  }

  // The table as a fresh open sees it: the records by code, checked against the indexes
  // (every index holds exactly the keys of the records, every tree consistent).
  Rows Read(const std::string& Name) {
    auto s = Open(FPaths[Name]);
    Rows rows;
    TzvField f;
    SCOPED_TRACE(Name);
    test::CheckTableKeys(*s, [&](Integer r, std::vector<Byte>& buf) {
      f.Using(buf.data());
      const std::string code = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString());
      const std::string name = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Name")).GetAsString());
      const Integer count = f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger();
      EXPECT_EQ(rows.count(code), 0u) << code;
      rows[code] = {r, name, count};
    });
    return rows;
  }

  // Every byte of every file of the folder.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::directory_iterator(FDir)) out[e.path().filename()] = ReadFile(e.path().filename());
    return out;
  }

  std::unique_ptr<CommitDb> FDb;
  std::vector<test::SharedPtr> FTables;
  std::map<std::string, String> FPaths;
};

TEST_F(CommitTest, ChangesInThreeTablesReachTheFilesTogether) {
  TzvShared& a = Table("A.DAT");
  TzvShared& b = Table("B.DAT");
  TzvShared& c = Table("C.DAT");
  const Integer a1 = Add(a, "A1", "one", 1);
  const Integer a2 = Add(a, "A2", "two", 2);
  const Integer b1 = Add(b, "B1");
  Add(c, "C1");

  Ctx().StartTrans();
  Insert(a, Rec(a, "A3", "three", 3));
  Update(a, a1, Rec(a, "A1", "uno", 11));
  Delete(a, a2);
  Update(b, b1, Rec(b, "B9", "renamed", 5));
  Insert(c, Rec(c, "C2"), zvAppended);
  Insert(c, Rec(c, "C3"), zvAutoInserted);
  // nothing reaches the files before the commit
  auto before = Files();
  EXPECT_EQ(Read("A.DAT").count("A3"), 0u);
  ASSERT_EQ(Ctx().GetShareList()->Count(), 3);
  EXPECT_EQ(StringToUTF8(Ctx().GetShareList()->GetItem(0)->FShared->FTableName),
            StringToUTF8(a.FTableName));  // table-name order
  Ctx().CommitTrans();

  EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
  EXPECT_EQ(Ctx().GetState(), zvFinish);
  EXPECT_EQ(Ctx().GetShareList()->Count(), 0);
  EXPECT_EQ(a.FShareCtx, nullptr);
  EXPECT_EQ(FDb->FSession.Acquired, 1);  // one write permission for the whole commit
  EXPECT_EQ(FDb->FSession.WriteCount, 0);
  const Rows ra = Read("A.DAT");
  ASSERT_EQ(ra.size(), 2u);
  EXPECT_EQ(ra.at("A1"), (Row{a1, "uno", 11}));
  EXPECT_EQ(ra.at("A3").RecNo, a2);  // the deleted record's slot is reused
  const Rows rb = Read("B.DAT");
  ASSERT_EQ(rb.size(), 1u);
  EXPECT_EQ(rb.at("B9"), (Row{b1, "renamed", 5}));
  const Rows rc = Read("C.DAT");
  EXPECT_EQ(rc.size(), 3u);
  // the heads and trees are unlocked again: another open can lock them
  auto other = Open(FPaths["A.DAT"]);
  other->ReadHead(true, false);
  other->UnlockHead(true);
  (void)before;
}

TEST_F(CommitTest, OnlyTheOutermostCommitWritesAndAnInnerRollbackUndoesEverything) {
  TzvShared& a = Table("A.DAT");
  TzvShared& b = Table("B.DAT");
  Add(a, "A1");
  const auto files = Files();

  Ctx().StartTrans();
  Insert(a, Rec(a, "A2"));
  Ctx().StartTrans();
  Insert(b, Rec(b, "B1"));
  Ctx().CommitTrans();  // inner: nothing written
  EXPECT_TRUE(Files() == files);
  EXPECT_EQ(Ctx().GetTransactionDepth(), 1);
  Ctx().CommitTrans();
  EXPECT_EQ(Read("A.DAT").size(), 2u);
  EXPECT_EQ(Read("B.DAT").size(), 1u);

  // a rollback at any depth dooms the whole transaction; the files keep the last commit
  const auto committed = Files();
  for (int depth = 1; depth <= 3; ++depth) {
    SCOPED_TRACE(depth);
    Ctx().StartTrans();
    Insert(a, Rec(a, "X" + std::to_string(depth)));
    for (int d = 1; d < depth; ++d) Ctx().StartTrans();
    Update(b, 1, Rec(b, "B1", "changed"));
    Ctx().RollbackTrans();
    for (int d = 1; d < depth; ++d) {
      EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Transaction aborted");
      Ctx().RollbackTrans();
    }
    EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
    EXPECT_EQ(Ctx().GetShareList()->Count(), 0);
    EXPECT_TRUE(Files() == committed);
    EXPECT_EQ(a.FLockMap->GetCount(), 0);
  }
  // the record locks of the rolled-back transaction were given back
  auto other = Open(FPaths["B.DAT"]);
  EXPECT_EQ(other->LockRec(1, false, u"other"), zvOK);
  other->UnlockRec(1);
}

// A head table numbered by an auto-increment field and a line table that refers to it by a
// temporary surrogate: the commit gives both the committed number.
TEST_F(CommitTest, TemporarySurrogatesAreReplacedInEveryTableAndKey) {
  auto makeTable = [&](const std::string& Name, TzvFieldType IdType) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired}));
    AddField(fields, u"HeadID", IdType);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    AddIndex(indexes, u"HeadID", u"HeadID");
    TzvCreateOptions o;
    o.DataLevel = 13;
    FPaths[Name] = Path(Name);
    CreateTableFiles(FPaths[Name], fields, indexes, o);
    FTables.push_back(Open(FPaths[Name]));
    FTables.back()->AddRef(nullptr);
    return FTables.back().get();
  };
  TzvShared* head = makeTable("HEAD.DAT", zvAutoInc);
  TzvShared* line = makeTable("LINE.DAT", zvLong);
  ASSERT_EQ(head->FAutoIncs.size(), 1u);
  ASSERT_EQ(line->FAutoIncs.size(), 1u);
  auto record = [](TzvShared* S, const String& Code, Integer Id) {
    std::vector<Byte> b(static_cast<size_t>(S->FRecBufSize), 0);
    std::copy(S->FDfltBuffer.begin(), S->FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S->FFieldDefs->FieldByName(u"Code")).SetAsString(Code);
    f.Using(S->FFieldDefs->FieldByName(u"HeadID")).SetAsInteger(Id);
    return b;
  };
  const TzvFieldDef* headId = head->FFieldDefs->FieldByName(u"HeadID");

  Ctx().StartTrans();
  Ctx().StartTrans();  // nested: the numbers live until the outermost commit
  const Integer s1 = Ctx().NextSurrogate();
  const Integer s2 = Ctx().NextSurrogate();
  ASSERT_EQ(s1, -2);
  ASSERT_EQ(s2, -4);
  for (auto [code, id] : {std::pair{u"H1", s1}, std::pair{u"H2", s2}}) {
    auto b = record(head, code, id);
    Ctx().GetAutoMap()->AddAuto(head, b.data() + headId->FOffset);
    Insert(*head, b, zvAutoInserted);
  }
  for (auto [code, id] : {std::pair{u"L1", s1}, std::pair{u"L2", s2}, std::pair{u"L3", s2}})
    Insert(*line, record(line, code, id));
  Ctx().CommitTrans();
  Ctx().CommitTrans();

  // the committed numbers, through the context as the memory tables ask for them
  const Integer n1 = Ctx().MapSurrogate(s1), n2 = Ctx().MapSurrogate(s2);
  EXPECT_GT(n1, 0);
  EXPECT_GT(n2, 0);
  EXPECT_NE(n1, n2);
  auto ids = [&](const std::string& Name) {
    auto s = Open(FPaths[Name]);
    std::map<std::string, Integer> out;
    std::vector<Byte> buf(static_cast<size_t>(s->FRecBufSize));
    TzvField f;
    for (Integer r = 1; r <= s->FDataHead.LastRec; ++r) {
      if (s->ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
      f.Using(buf.data());
      out[StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString())] =
          f.Using(s->FFieldDefs->FieldByName(u"HeadID")).GetAsInteger();
    }
    // the HeadID index holds the committed numbers, never a temporary one
    std::multiset<Integer> keyed, stored;
    for (auto& [key, rec] : s->GetTree(1)->Entries()) {
      std::vector<Byte> b(static_cast<size_t>(s->FRecBufSize));
      EXPECT_EQ(s->ReadRec({}, false, false, {zvInUse}, rec, b.data()), zvOK);
      f.Using(b.data());
      keyed.insert(f.Using(s->FFieldDefs->FieldByName(u"HeadID")).GetAsInteger());
    }
    for (auto& [c, v] : out) stored.insert(v);
    EXPECT_EQ(keyed, stored);
    return out;
  };
  EXPECT_EQ(ids("HEAD.DAT"), (std::map<std::string, Integer>{{"H1", n1}, {"H2", n2}}));
  EXPECT_EQ(ids("LINE.DAT"), (std::map<std::string, Integer>{{"L1", n1}, {"L2", n2}, {"L3", n2}}));
}

TEST_F(CommitTest, CursorsAndDatasetBuffersGetTheCommittedRecordNumbers) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A1");
  BufferTable owner(u"A", FDb.get());
  TzvCursor cursor(&a);
  cursor.FOwner = &owner;
  Ctx().StartTrans();
  const Integer temp = Insert(a, Rec(a, "A2"));
  cursor.FCaptureState = dsInsert;
  cursor.FPosition.RecNo = temp;
  owner.FRecNos = {1, temp};
  Ctx().CommitTrans();
  EXPECT_EQ(cursor.FPosition.RecNo, 2);
  EXPECT_EQ(owner.FRecNos, (std::vector<Integer>{1, 2}));
  EXPECT_EQ(cursor.FCaptureState, dsInactive);  // the transaction's end releases the cursor
}

// The cursors' own changes inside a transaction, committed: adds (one auto-numbered), an
// update, a delete and a key that moves, through the cursor of a table dataset; the cursor
// stands on the committed number of the record it added last.
TEST_F(CommitTest, ChangesMadeThroughCursorsCommit) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(8));
  AddField(fields, u"Seq", zvAutoInc);
  AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
  TzvCreateOptions o;
  o.DataLevel = 13;
  FPaths["SEQ.DAT"] = Path("SEQ.DAT");
  CreateTableFiles(FPaths["SEQ.DAT"], fields, indexes, o);
  FTables.push_back(Open(FPaths["SEQ.DAT"]));
  FTables.back()->AddRef(nullptr);
  TzvShared& s = *FTables.back();
  BufferTable owner(u"Seq", FDb.get());
  TzvCursor cursor(&s);
  cursor.FOwner = &owner;
  cursor.FDatabase = FDb.get();
  cursor.FContext = &Ctx();
  cursor.InitCursor();
  TzvField f;
  auto rec = [&](const char16_t* Code, Integer Seq) {
    std::vector<Byte> b(cursor.FBuffer.size(), 0);
    cursor.InitRecord(b.data());
    f.Using(b.data());
    f.Using(s.FFieldDefs->FieldByName(u"Code")).SetAsString(Code);
    f.Using(s.FFieldDefs->FieldByName(u"Seq")).SetAsInteger(Seq);
    return b;
  };
  auto edit = [&](Integer RecNo) {
    std::vector<Byte> b(cursor.FBuffer.size(), 0);
    EXPECT_TRUE(cursor.MoveToRecNo(RecNo, b.data()));
    // the dataset's locking read joins the record to the transaction
    EXPECT_EQ(cursor.ReadRecord(true, false, b.data()), zvOK);
    std::memcpy(cursor.FOldBuffer.data(), b.data(), b.size());
    owner.FState = dsEdit;
    return b;
  };
  owner.FState = dsInsert;
  for (auto [code, seq] : {std::pair{u"A", 1}, std::pair{u"B", 2}, std::pair{u"C", 3}}) {
    auto b = rec(code, seq);
    cursor.AddRecord(b.data(), false, false);
  }
  s.ReadHead(true, false);
  s.FDataHead.AutoRec = 3;
  s.WriteHead(true);
  s.UnlockHead(true);

  test::TestTable watcher(u"Watcher", FDb.get());
  TzvCursor watching(&s);
  watching.FOwner = &watcher;
  watching.FDatabase = FDb.get();
  watching.FContext = &Ctx();
  watching.InitCursor();
  watcher.FEvents.clear();
  owner.FEvents.clear();

  Ctx().StartTrans();
  auto b = edit(1);  // A -> D
  f.Using(b.data()).Using(s.FFieldDefs->FieldByName(u"Code")).SetAsString(u"D");
  cursor.UpdateRecord(b.data(), false);
  b = edit(2);  // B goes
  cursor.DeleteRecord(b.data());
  owner.FState = dsInsert;
  auto a = rec(u"A", 0);  // A's key again, on a new auto-numbered record
  cursor.AddRecord(a.data(), false, false);
  const Integer temp = cursor.GetRecNo();
  EXPECT_LT(temp, -1);
  owner.FState = dsBrowse;
  Ctx().CommitTrans();

  EXPECT_EQ(cursor.GetRecNo(), 2);  // the slot B left
  // the other dataset of the table hears each change and then the table's summary
  using E = test::TestTable::Event;
  ASSERT_EQ(watcher.FEvents.size(), 4u);
  auto kinds = [](const E& Ev) { return std::pair{Ev.Kind, Ev.RecNo}; };
  EXPECT_EQ(kinds(watcher.FEvents[0]), std::pair(zvRecordAdded, 2));
  EXPECT_EQ(kinds(watcher.FEvents[1]), std::pair(zvRecordUpdated, 1));
  EXPECT_EQ(kinds(watcher.FEvents[2]), std::pair(zvRecordDeleted, 2));
  EXPECT_EQ(kinds(watcher.FEvents[3]), std::pair(zvTableUpdated, kzvAnyRecNo));
  EXPECT_TRUE(watcher.FEvents[3].Set == (TzvDataEvents{zvRecordAdded, zvRecordUpdated, zvRecordDeleted}));
  // the changing dataset knows its own records' changes: it hears only the summary
  ASSERT_EQ(owner.FEvents.size(), 1u);
  EXPECT_EQ(owner.FEvents[0].Kind, zvTableUpdated);
  auto fresh = Open(FPaths["SEQ.DAT"]);
  std::map<std::string, std::pair<Integer, Integer>> rows;  // code -> (record, seq)
  std::vector<Byte> buf(static_cast<size_t>(fresh->FRecBufSize));
  for (Integer r = 1; r <= fresh->FDataHead.LastRec; ++r) {
    if (fresh->ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
    f.Using(buf.data());
    rows[StringToUTF8(f.Using(fresh->FFieldDefs->FieldByName(u"Code")).GetAsString())] = {
        r, f.Using(fresh->FFieldDefs->FieldByName(u"Seq")).GetAsInteger()};
  }
  using P = std::pair<Integer, Integer>;
  EXPECT_EQ(rows, (std::map<std::string, P>{{"D", P{1, 1}}, {"A", P{2, 4}}, {"C", P{3, 3}}}));
  EXPECT_EQ(fresh->FDataHead.AutoRec, 4);
  EXPECT_EQ(StringToUTF8(fresh->GetTree(0)->CheckConsistency(false)), "");
  EXPECT_EQ(fresh->GetTree(0)->Entries().size(), 3u);
}

// A change-tracked table: the capture asks for its change records, which go into a delta
// table that joins the commit; a capture that fails after that leaves no delta behind.
TEST_F(CommitTest, ChangeRecordsJoinTheCommitAndGoWithAFailedCapture) {
  TzvShared& a = Table("A.DAT");
  TzvShared& delta = Table("GLDELTA.DAT");
  Add(a, "A1", "one", 1);
  Add(a, "A2", "two", 2);
  FDb->FTrack[&a] = 5;
  FDb->FOnEnlist = [&] { Share(delta); };
  std::vector<std::string> calls;
  FDb->FOnTrack = [&](TzvShared*, const Byte* Buffer, const Byte* OldBuffer, WideChar Type, Integer Size) {
    calls.push_back(std::string(1, static_cast<char>(Type)) + (Buffer ? "+" : "-") + (OldBuffer ? "+" : "-") +
                    (Size > 0 ? "s" : ""));
    // the tracker's own table takes a row for the change, inside the same commit
    Insert(delta, Rec(delta, "D" + std::to_string(calls.size()), std::string(1, static_cast<char>(Type))));
  };
  const auto files = Files();
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail);
    calls.clear();
    FDb->FEnlisted.clear();
    Ctx().StartTrans();
    Insert(a, Rec(a, "A3", "three"));
    Update(a, 1, Rec(a, "A1", "uno", 1));
    Delete(a, 2);
    if (fail) Insert(a, Rec(a, "A1"));  // refused when the keys are taken, after the tracking
    const std::string error = ErrorOf([&] { Ctx().CommitTrans(); });
    EXPECT_EQ(FDb->FEnlisted, (std::vector<std::string>{"GL"}));
    if (fail) {
      EXPECT_NE(error, "");
      Ctx().RollbackTrans();
      EXPECT_TRUE(Files() == files);
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(calls, (std::vector<std::string>{"A+-", "U++s", "D-+"}));
    const Rows rows = Read("GLDELTA.DAT");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at("D1").Name, "A");
    EXPECT_EQ(rows.at("D2").Name, "U");
    EXPECT_EQ(rows.at("D3").Name, "D");
  }
}

// A line table whose changes count against its head table's record revision: a line may
// change only with its head record in the same transaction.
TEST_F(CommitTest, LinesChangeOnlyTogetherWithTheirHeadRecord) {
  auto makeTable = [&](const std::string& Name) -> TzvShared& {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddField(fields, u"CustomerCode", zvString, FieldSpec().Size(8));
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions o;
    o.DataLevel = 13;
    FPaths[Name] = Path(Name);
    CreateTableFiles(FPaths[Name], fields, indexes, o);
    FTables.push_back(Open(FPaths[Name]));
    FTables.back()->AddRef(nullptr);
    return *FTables.back();
  };
  TzvShared& line = makeTable("ARADDR.DAT");
  TzvShared& head = makeTable("ARCUST.DAT");
  ASSERT_EQ(StringToUTF8(line.FRawTableName), "ARADDR");
  auto rec = [](TzvShared& S, const char16_t* Code, const char16_t* Customer) {
    std::vector<Byte> b(static_cast<size_t>(S.FRecBufSize), 0);
    std::copy(S.FDfltBuffer.begin(), S.FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S.FFieldDefs->FieldByName(u"Code")).SetAsString(Code);
    f.Using(S.FFieldDefs->FieldByName(u"CustomerCode")).SetAsString(Customer);
    return b;
  };
  for (auto [code, customer] : {std::pair{u"C1", u"C1"}, std::pair{u"C2", u"C2"}}) {
    auto b = rec(head, code, customer);
    AddRecord(head, b);
  }
  auto l1 = rec(line, u"L1", u"C1");
  AddRecord(line, l1);
  const std::string table = StringToUTF8(line.FTableName);
  struct Case {
    const char* Name;
    const char16_t* HeadChanged;  // nil: the head table is not touched
    std::string Error;
  };
  for (const Case& k : {Case{"head table untouched", nullptr, table + " 0 missing Record Revision update on ARCUST"},
                        Case{"another head record changed", u"C2",
                             table + " 1 missing Record Revision update on ARCUST"},
                        Case{"its head record changed", u"C1", ""}}) {
    SCOPED_TRACE(k.Name);
    Ctx().StartTrans();
    Update(line, 1, rec(line, u"L1", u"C1"));
    if (k.HeadChanged) Update(head, k.HeadChanged == std::u16string_view(u"C1") ? 1 : 2, rec(head, k.HeadChanged, k.HeadChanged));
    EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), k.Error);
    if (!k.Error.empty()) Ctx().RollbackTrans();
  }
}

// A table that feeds a word index: its words are counted into the word table, which joins
// the commit and is written with it.
TEST_F(CommitTest, WordUpkeepJoinsTheCommit) {
  TzvShared& a = Table("A.DAT");
  TzvShared& words = Table("ARWORD.DAT");
  Add(a, "A1", "old words");
  FDb->FWords.insert(&a);
  FDb->FOnEnlist = [&] { Share(words); };
  std::vector<std::string> seen;
  FDb->FOnWords = [&](TzvShared*, const Byte* Buffer, const Byte* OldBuffer) {
    seen.push_back(std::string(Buffer ? "new" : "-") + "/" + (OldBuffer ? "old" : "-"));
    Insert(words, Rec(words, "W" + std::to_string(seen.size())));
  };
  Ctx().StartTrans();
  Insert(a, Rec(a, "A2", "some words"));
  Update(a, 1, Rec(a, "A1", "other words"));
  Ctx().CommitTrans();
  EXPECT_EQ(FDb->FEnlisted, (std::vector<std::string>{"word WORDS"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"new/-", "new/old"}));
  EXPECT_EQ(Read("ARWORD.DAT").size(), 2u);
  EXPECT_EQ(Read("A.DAT").size(), 2u);
}

// A control table (negative heat) brings the control log into the commit; when the commit
// fails, the control cache hears the undo of each change.
TEST_F(CommitTest, ControlTableRevertsTheControlCacheOnFailure) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A1");
  Add(a, "A2");
  FDb->FTrack[&a] = -1;
  Ctx().StartTrans();
  Insert(a, Rec(a, "A3"));
  Update(a, 1, Rec(a, "A1", "changed"));
  Delete(a, 2);
  Insert(a, Rec(a, "A1"));  // a duplicate: the capture fails after the tracking
  EXPECT_NE(ErrorOf([&] { Ctx().CommitTrans(); }), "");
  Ctx().RollbackTrans();
  EXPECT_EQ(FDb->FEnlisted, (std::vector<std::string>{"control log"}));
  // the failed commit and the rollback's revert each undo the inserts, the update and the delete
  EXPECT_EQ(FDb->FReverted, "DDUADDUA");
}

TEST_F(CommitTest, ShareListKeepsTableNameOrderAndOneContextPerTable) {
  TzvShared& c = Table("C.DAT");
  TzvShared& a = Table("A.DAT");
  TzvShared& b = Table("B.DAT");
  Ctx().StartTrans();
  for (TzvShared* s : {&c, &a, &b}) Share(*s);
  TzvShareList& list = *Ctx().GetShareList();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->FShared, &a);
  EXPECT_EQ(list.GetItem(1)->FShared, &b);
  EXPECT_EQ(list.GetItem(2)->FShared, &c);
  EXPECT_EQ(list.FindCtx(b.FTableName), list.GetItem(1));
  EXPECT_EQ(list.FindCtx(u"NONE"), nullptr);
  // a second open of a table already in the transaction cannot join under the same name
  auto again = Open(FPaths["A.DAT"]);
  again->AddRef(nullptr);
  const Integer refs = again->FRefCount;
  EXPECT_THROW(TzvShareContext::Create(again.get(), &Ctx()), Exception);
  EXPECT_EQ(again->FShareCtx, nullptr);
  EXPECT_EQ(again->FRefCount, refs);
  EXPECT_EQ(list.Count(), 3);
  Ctx().RollbackTrans();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(a.FShareCtx, nullptr);
}

TEST_F(CommitTest, SlotsOfDeletedRecordsAreReusedButNeverByAppendedOnes) {
  struct Case {
    const char* Name;
    TzvUpdateState State;
    Integer Expected;  // the slot the new record gets: 2 is the deleted one, 4 a new one
  };
  int round = 0;
  for (const Case& k : {Case{"inserted", zvInserted, 2}, Case{"appended", zvAppended, 4},
                        Case{"auto-inserted", zvAutoInserted, 2}}) {
    SCOPED_TRACE(k.Name);
    const std::string name = "T" + std::to_string(++round) + ".DAT";
    TzvShared& a = Table(name);
    for (const char* code : {"K1", "K2", "K3"}) Add(a, code);
    Ctx().StartTrans();
    Delete(a, 2);
    Insert(a, Rec(a, "NEW"), k.State);
    Ctx().CommitTrans();
    const Rows rows = Read(name);
    EXPECT_EQ(rows.count("K2"), 0u);
    EXPECT_EQ(rows.at("NEW").RecNo, k.Expected);
  }
}

TEST_F(CommitTest, EqualInsertsAndDeletesLeaveTheDataHeadAlone) {
  TzvShared& a = Table("A.DAT");
  for (int i = 1; i <= 6; ++i) Add(a, "K" + std::to_string(i));
  const TzvDataHead8 head = Read("A.DAT").size() == 6 ? a.FDataHead : TzvDataHead8{};
  std::vector<bool> captured;
  SetCommitWriteHook([&] { captured = static_cast<TzvShareContext*>(a.FShareCtx)->FHeadsCaptured; });
  Ctx().StartTrans();
  for (Integer r : {1, 3, 5}) Delete(a, r);
  for (const char* code : {"N1", "N2", "N3"}) Insert(a, Rec(a, code));
  Ctx().CommitTrans();
  ASSERT_FALSE(captured.empty());
  EXPECT_FALSE(captured[0]);
  auto fresh = Open(FPaths["A.DAT"]);
  EXPECT_EQ(fresh->FDataHead, head);  // free list and counts unchanged
  EXPECT_EQ(Read("A.DAT").size(), 6u);

  // one auto-numbered record makes the capture take the head
  Ctx().StartTrans();
  Insert(a, Rec(a, "N4"), zvAutoInserted);
  Ctx().CommitTrans();
  EXPECT_TRUE(captured[0]);
  EXPECT_EQ(Read("A.DAT").size(), 7u);
}

TEST_F(CommitTest, DeletedAndInsertedAgainUnderTheSameKey) {
  TzvShared& a = Table("A.DAT");
  Add(a, "K1", "same", 1);
  Add(a, "K2", "old", 2);
  const auto files = Files();
  // the same bytes: nothing is written at all
  Ctx().StartTrans();
  Delete(a, 1);
  Insert(a, Rec(a, "K1", "same", 1));
  Ctx().CommitTrans();
  EXPECT_TRUE(Files() == files);
  // other bytes: an update of the old slot
  Ctx().StartTrans();
  Delete(a, 2);
  Insert(a, Rec(a, "K2", "new", 3));
  Ctx().CommitTrans();
  const Rows rows = Read("A.DAT");
  EXPECT_EQ(rows.at("K2"), (Row{2, "new", 3}));
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(Open(FPaths["A.DAT"])->FDataHead.LastRec, 2);
}

TEST_F(CommitTest, AKeyMovesFromOneRecordToAnother) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A", "first");
  Add(a, "B", "second");
  Ctx().StartTrans();
  Update(a, 1, Rec(a, "C", "first"));   // A -> C
  Update(a, 2, Rec(a, "A", "second"));  // B -> A
  Ctx().CommitTrans();
  const Rows rows = Read("A.DAT");
  EXPECT_EQ(rows.at("C").RecNo, 1);
  EXPECT_EQ(rows.at("A").RecNo, 2);
  EXPECT_EQ(rows.count("B"), 0u);
}

TEST_F(CommitTest, KeyRefusalsInTheCaptureLeaveEveryFileUnchanged) {
  struct Case {
    const char* Name;
    std::function<void(CommitTest&, TzvShared&, TzvShared&)> Change;
    std::string Error;
  };
  const std::vector<Case> cases = {
      {"two inserts of one key",
       [](CommitTest& T, TzvShared& A, TzvShared& B) {
         T.Insert(B, T.Rec(B, "B2"));
         T.Insert(A, T.Rec(A, "DUP"));
         T.Insert(A, T.Rec(A, "DUP"));
       },
       "A record already exists with that Code (DUP) code"},
      {"insert of a stored key",
       [](CommitTest& T, TzvShared& A, TzvShared&) { T.Insert(A, T.Rec(A, "A1")); },
       "A record already exists with that Code (A1) code"},
      {"update onto a stored key",
       [](CommitTest& T, TzvShared& A, TzvShared& B) {
         T.Update(B, 1, T.Rec(B, "B7"));
         T.Update(A, 1, T.Rec(A, "A2"));
       },
       "A record already exists with that Code (A2) code"},
  };
  TzvShared& a = Table("A.DAT");
  TzvShared& b = Table("B.DAT");
  Add(a, "A1");
  Add(a, "A2");
  Add(b, "B1");
  a.FRawTableName = u"A";
  const auto files = Files();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Ctx().StartTrans();
    k.Change(*this, a, b);
    EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), k.Error);
    EXPECT_EQ(Ctx().GetTransactionDepth(), 1);
    EXPECT_EQ(FDb->FSession.WriteCount, 0);  // the write permission went back
    Ctx().RollbackTrans();
    EXPECT_TRUE(Files() == files);
    EXPECT_EQ(Read("A.DAT").size(), 2u);
  }
  // the trees the failed captures touched were read back: a good commit still works
  Ctx().StartTrans();
  Insert(a, Rec(a, "A3"));
  Ctx().CommitTrans();
  EXPECT_EQ(Read("A.DAT").size(), 3u);
}

TEST_F(CommitTest, SnapshotInProgressRefusesTheCommitBeforeAnyWrite) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A1");
  const auto files = Files();
  FDb->FSession.Snapshot = true;
  Ctx().StartTrans();
  Insert(a, Rec(a, "A2"));
  Update(a, 1, Rec(a, "A1", "changed"));
  EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Snapshot in Progress");
  Ctx().RollbackTrans();
  EXPECT_TRUE(Files() == files);
  EXPECT_EQ(FDb->FSession.WriteCount, 0);
  // once the snapshot is over the same changes commit
  FDb->FSession.Snapshot = false;
  Ctx().StartTrans();
  Insert(a, Rec(a, "A2"));
  Ctx().CommitTrans();
  EXPECT_EQ(Read("A.DAT").size(), 2u);
}

TEST_F(CommitTest, SectionNamedInTheDuplicateMessage) {
  TzvShared& a = Table("A.DAT");
  a.FRawTableName = u"A";
  Add(a, "A1");
  Ctx().StartTrans();
  Ctx().SetSection(7);
  Insert(a, Rec(a, "A1"));
  EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Section 7 A record already exists with that Code (A1) code");
  Ctx().RollbackTrans();
}

TEST_F(CommitTest, FreeDiskSpaceBoundary) {
  TzvShared& a = Table("A.DAT");
  Integer tranSpace = -1;
  for (Int64 delta : {Int64(-1), Int64(0)}) {
    SCOPED_TRACE(delta);
    FDb->FFreeSpace = [&] {
      tranSpace = Ctx().GetTranSpace();
      return tranSpace + 1024 + delta;
    };
    const auto files = Files();
    Ctx().StartTrans();
    for (int i = 0; i < 40; ++i) Insert(a, Rec(a, "K" + std::to_string(i) + "x" + std::to_string(delta)));
    if (delta < 0) {
      EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Insufficient disk space");
      Ctx().RollbackTrans();
      EXPECT_TRUE(Files() == files);
      EXPECT_EQ(FDb->FSession.WriteCount, 0);
    } else {
      Ctx().CommitTrans();
      EXPECT_EQ(Read("A.DAT").size(), 40u);
    }
    EXPECT_GT(tranSpace, 0);  // the new slots count
  }
}

// The commit runs above normal priority when the process may raise it, and gives the old
// priority back afterwards.
TEST_F(CommitTest, CommitRunsAboveNormalPriority) {
  TzvShared& a = Table("A.DAT");
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, tid);
  ASSERT_EQ(errno, 0);
  const bool mayRaise = before > -1 && setpriority(PRIO_PROCESS, tid, -1) == 0;
  if (mayRaise) setpriority(PRIO_PROCESS, tid, before);
  int during = 100;
  SetCommitWriteHook([&] { during = getpriority(PRIO_PROCESS, tid); });
  Ctx().StartTrans();
  Insert(a, Rec(a, "A1"));
  Ctx().CommitTrans();
  EXPECT_EQ(during, mayRaise ? -1 : before);
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), before);
}

TEST_F(CommitTest, FreeSpaceOfTheDatabaseFolder) {
  Int64 kb = -1;
  EXPECT_FALSE(FDb->FreeSpaceKB(kb));  // no folder: no check
  FDb->FFolder = UTF8ToString(FDir);
  ASSERT_TRUE(FDb->FreeSpaceKB(kb));
  EXPECT_GT(kb, 0);
  FDb->FFolder = UTF8ToString(FDir + "/missing");
  EXPECT_FALSE(FDb->FreeSpaceKB(kb));
}

TEST_F(CommitTest, TableOfTheSameOwnerLeftInEditFailsTheCapture) {
  TzvShared& a = Table("A.DAT");
  TComponent form;
  test::TestTable joined(u"Joined", FDb.get()), editing(u"Editing", FDb.get()), stranger(u"Other", FDb.get());
  joined.FOwnerComp = &form;
  editing.FOwnerComp = &form;
  editing.FState = dsEdit;
  stranger.FState = dsEdit;  // another owner's edit is not this transaction's business
  FDb->FDatasets = {&joined, &editing, &stranger};
  TzvCursor cursor(&a);
  cursor.FOwner = &joined;
  Ctx().StartTrans();
  Insert(a, Rec(a, "A1"));
  cursor.FCaptureState = dsBrowse;
  EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Tables have pending updates: \r\nEditing");
  Ctx().RollbackTrans();
  EXPECT_EQ(editing.FCancels, 1);  // the abort cancels the edit
  EXPECT_EQ(Read("A.DAT").size(), 0u);
}

// A partial-transaction dataset holds its post until the commit, which finishes it; an
// abort undoes it instead.
TEST_F(CommitTest, HeldPostsOfPartialTablesFinishAtTheCommitOrGoWithTheAbort) {
  TzvShared& a = Table("A.DAT");
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    test::TestTable partial(u"Partial", FDb.get());
    partial.FMode = tmPartial;
    TzvCursor cursor(&a);
    cursor.FOwner = &partial;
    Ctx().StartTrans();
    Insert(a, Rec(a, commit ? "C" : "R"));
    partial.FState = dsEdit;  // a partial table in edit does not hold the commit up
    cursor.FCaptureState = dsEdit;
    if (commit) {
      Ctx().CommitTrans();
      EXPECT_EQ(partial.FCommitPosts, 1);
      EXPECT_EQ(partial.FRollbackPosts, 0);
    } else {
      Ctx().RollbackTrans();
      EXPECT_EQ(partial.FCommitPosts, 0);
      EXPECT_EQ(partial.FRollbackPosts, 1);
    }
  }
  EXPECT_EQ(Read("A.DAT").size(), 1u);
}

// A memory cache of the table hears the undo of every captured change when a commit fails.
TEST_F(CommitTest, MemoryCachesHearTheUndoOfAFailedCommit) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A1");
  Add(a, "A2");
  struct CacheCursor : IzvCursor {
    bool CaptureActive() const override { return false; }
    Integer PositionRecNo() const override { return 0; }
    bool EditingRecord() const override { return false; }
    Integer LockedRecNo() const override { return 0; }
    bool KeepsMemCache() const override { return true; }
    void CacheEvent(IzvCursor*, TzvDataEvent Event, Integer RecNo, const Byte*) override {
      Heard.push_back({Event, RecNo});
    }
    std::vector<std::pair<TzvDataEvent, Integer>> Heard;
  } cache;
  a.AddRef(&cache);
  Ctx().StartTrans();
  const Integer added = Insert(a, Rec(a, "A3"));
  Update(a, 1, Rec(a, "A1", "changed"));
  Delete(a, 2);
  Insert(a, Rec(a, "A2", "again"));  // deleted and added again: merged into an update of record 2
  Insert(a, Rec(a, "A3"));  // a duplicate: the capture fails
  EXPECT_NE(ErrorOf([&] { Ctx().CommitTrans(); }), "");
  using H = std::vector<std::pair<TzvDataEvent, Integer>>;
  const H heard = cache.Heard;
  Ctx().RollbackTrans();
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0], std::pair(zvRecordDeleted, added));  // the new record under its own number
  EXPECT_TRUE(std::find(heard.begin(), heard.end(), std::pair(zvRecordUpdated, 1)) != heard.end());
  EXPECT_TRUE(std::find(heard.begin(), heard.end(), std::pair(zvRecordUpdated, 2)) != heard.end());
  for (auto& [event, recNo] : heard) EXPECT_NE(event, zvRecordAdded) << recNo;
  a.Release(&cache);
}

TEST_F(CommitTest, ErrorOfAnAfterCommitEventDoesNotFailTheCommit) {
  TzvShared& a = Table("A.DAT");
  struct Thrower {
    void Fire(TzvContext*) { throw EDatabaseError(u"listener failed"); }
  } thrower;
  Ctx().StartTrans();
  Insert(a, Rec(a, "A1"));
  Ctx().AfterCommit(MakeNotifyEvent<&Thrower::Fire>(&thrower));
  Ctx().CommitTrans();
  EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
  EXPECT_EQ(Read("A.DAT").size(), 1u);
}

// A failed file operation anywhere in a commit of three tables: the commit is all or
// nothing. A failure before the writes leaves the files untouched by construction; one inside
// the writes is taken back by the write journal when the process keeps one (the probe commit
// below finds out), and without it write failures are not walked. Walks the n-th operation of
// each kind until the commit gets through.
TEST_F(CommitTest, FailedFileOperationsLeaveTheTablesAllOrNothing) {
  TzvShared& a = Table("A.DAT");
  TzvShared& b = Table("B.DAT");
  TzvShared& c = Table("C.DAT");
  for (int i = 1; i <= 3; ++i) {
    Add(a, "A" + std::to_string(i));
    Add(b, "B" + std::to_string(i));
    Add(c, "C" + std::to_string(i));
  }
  bool journaled = false;
  SetCommitWriteHook([&] {
    for (auto& e : std::filesystem::directory_iterator(FDir))
      if (e.path().extension() == ".JNL") journaled = true;
  });
  Ctx().StartTrans();
  Insert(c, Rec(c, "PROBE"));
  Ctx().CommitTrans();
  SetCommitWriteHook(nullptr);
  std::printf("write journal %s\n", journaled ? "on: write failures walked" : "off: write failures skipped");

  for (TFileFault kind : {ffRead, ffLock, ffWrite}) {
    if (kind == ffWrite && !journaled) continue;
    for (Integer n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n);
      ASSERT_LT(n, 400);
      const auto files = Files();
      Ctx().StartTrans();
      const std::string tag = std::to_string(kind) + "_" + std::to_string(n);
      Update(a, 1, Rec(a, "A1", tag));
      Delete(b, 2);
      Insert(b, Rec(b, "B" + tag));
      Insert(c, Rec(c, "C" + tag), zvAppended);
      FileFaultSet(kind, n);
      const std::string error = ErrorOf([&] { Ctx().CommitTrans(); });
      const bool fired = !FileFaultPending(kind);
      FileFaultClear();
      if (error.empty()) {
        // committed, also when the commit got past a fault (a retried lock or read)
        EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
        EXPECT_EQ(Read("A.DAT").at("A1").Name, tag);
        EXPECT_EQ(Read("C.DAT").count("C" + tag), 1u);
        if (!fired) break;
      } else {
        const bool inWrites = Ctx().GetState() == zvCommit;
        EXPECT_EQ(Ctx().GetTransactionDepth(), 1);
        Ctx().RollbackTrans();
        EXPECT_TRUE(Files() == files) << error << (inWrites ? " (in the writes)" : " (in the capture)");
      }
      EXPECT_EQ(FDb->FSession.WriteCount, 0);
      EXPECT_EQ(Ctx().GetShareList()->Count(), 0);
      // whatever happened, the tables read back whole and are not left locked
      for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) Read(name);
      auto other = Open(FPaths["B.DAT"]);
      other->ReadHead(true, false);
      other->UnlockHead(true);
    }
  }
}

TEST_F(CommitTest, BatchedFlushesAndAFailedFlushOfACommittedTransaction) {
  TzvShared& a = Table("A.DAT");
  Ctx().SetDefFlushMode(fmBatch);
  Ctx().SetDefFlushBatch(10);
  Ctx().SetDefFlushForce(true);  // a flush syncs the files: a failed sync shows it
  for (int i = 1; i <= 11; ++i) {
    SCOPED_TRACE(i);
    Ctx().StartTrans();
    Insert(a, Rec(a, "K" + std::to_string(i)));
    FileFaultSet(ffSync, 1);
    const std::string error = ErrorOf([&] { Ctx().CommitTrans(); });
    FileFaultClear();
    // only the batch's flush reports its failure: letting the files go flushes them too,
    // but that flush is the background's business
    EXPECT_EQ(error.empty(), i != 11) << error;
    // committed either way: the depth is down and the record is there
    EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
    EXPECT_EQ(Ctx().GetState(), zvFinish);
    Ctx().RollbackTrans();  // what a caller does after any error: nothing left to undo
    EXPECT_EQ(Ctx().GetState(), zvFinish);
    EXPECT_EQ(Read("A.DAT").size(), static_cast<size_t>(i));
  }
}

// The watchdog asks for a safe abort while a commit is held open inside its write phase: it
// is refused there, and granted once the commit is over.
TEST_F(CommitTest, SafeAbortIsRefusedWhileTheCommitWrites) {
  TzvShared& a = Table("A.DAT");
  std::mutex m;
  std::condition_variable cv;
  bool inWrite = false, release = false;
  SetCommitWriteHook([&] {
    std::unique_lock<std::mutex> l(m);
    inWrite = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
  });
  Ctx().StartTrans();
  Insert(a, Rec(a, "A1"));
  std::atomic<int> answer{-1};
  std::thread watchdog([&] {
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [&] { return inWrite; });
    }
    answer = Ctx().TrySafeAbort() ? 1 : 0;
    std::lock_guard<std::mutex> l(m);
    release = true;
    cv.notify_all();
  });
  Ctx().CommitTrans();
  watchdog.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_EQ(Read("A.DAT").size(), 1u);
  // after the commit the watchdog gets its grant, and the next transaction is refused
  std::thread later([&] { answer = Ctx().TrySafeAbort() ? 1 : 0; });
  later.join();
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(ErrorOf([&] { Ctx().StartTrans(); }), "Transaction aborted");
}

TEST_F(CommitTest, SafeAbortBeforeTheWritesStopsTheCommitBeforeItsFirstWrite) {
  TzvShared& a = Table("A.DAT");
  Add(a, "A1");
  const auto files = Files();
  Ctx().StartTrans();
  Insert(a, Rec(a, "A2"));
  Update(a, 1, Rec(a, "A1", "changed"));
  std::atomic<bool> granted{false};
  std::thread watchdog([&] { granted = Ctx().TrySafeAbort(); });
  watchdog.join();
  ASSERT_TRUE(granted.load());
  EXPECT_EQ(ErrorOf([&] { Ctx().CommitTrans(); }), "Transaction aborted");
  EXPECT_TRUE(Files() == files);
  EXPECT_EQ(FDb->FSession.WriteCount, 0);
  // a granted abort leaves memory and locks to the end of the process: the rollback does
  // not revert anything, and the tables are freed with the database
  Ctx().RollbackTrans();
  EXPECT_EQ(Ctx().GetTransactionDepth(), 0);
  Ctx().GetShareList()->Clear();
}

}  // namespace
}  // namespace ledgora
