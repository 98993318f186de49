// Temporary memory indexes of a cursor over a table written by the creator: building them
// from the cursor's records with each option, using them as the active index, custom
// entries, dropping and emptying, names, and keeping them current through the table's key
// operations.
#include "ZvCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvMemIndex.h"
#include "ZvShareContext.h"
#include "ZvStandIns.h"
#include "uSpinner.h"

namespace ledgora::test {
namespace {

// Another cursor of the table as the table file sees it: counts the index announcements.
struct EventSpy : IzvCursor {
  bool CaptureActive() const override { return false; }
  Integer PositionRecNo() const override { return 0; }
  bool EditingRecord() const override { return false; }
  Integer LockedRecNo() const override { return 0; }
  void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte*) override {
    if (Event == zvIndexesUpdated && RecNo == kzvAnyRecNo) ++IndexEvents;
  }
  Integer IndexEvents = 0;
};

using Codes = std::vector<std::string>;

class MemIndexTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    FShared = Open(MakeTable("stock.dat", 13));
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursors go
    FStored = FShared->FIndexDefs->GetCount();
  }
  void TearDown() override {
    FShared.reset();
    EngineFixture::TearDown();
  }

  // Adds a record the way a change outside a transaction does, its keys through the key
  // operations of the whole index list (so memory indexes get them too).
  Integer Add(const std::string& Code, const std::string& Name, Integer Count) {
    auto buf = Record(*FShared, UTF8ToString(Code), UTF8ToString(Name), 1.5, Count);
    TzvShared& s = *FShared;
    s.ReadHead(true, false);
    TzvDataHead8 h = s.FDataHead;
    const Integer rec = s.AddRec({}, h, false);
    s.FDataHead = h;
    s.WriteRec({}, rec, buf.data(), nullptr, -1);
    s.WriteHead(false);
    s.UnlockHead(false);
    std::vector<Byte> keys(s.FIndexDefs->FKeyBufSize);
    MakeKeys(*s.FIndexDefs, buf.data(), keys.data(), nullptr);
    TBoolArray changed;
    CheckKeys(*s.FIndexDefs, keys.data(), changed);
    EXPECT_EQ(AddKeys(*s.FIndexDefs, keys.data(), rec, changed), nullptr);
    return rec;
  }

  // The usual stock: codes A..F with names and counts that repeat.
  void AddStock() {
    Add("A", "Pear", 30);
    Add("B", "Apple", 10);
    Add("C", "Fig", 20);
    Add("D", "Apple", 40);
    Add("E", "Kiwi", 10);
    Add("F", "Date", 50);
  }

  std::unique_ptr<TzvCursor> NewCursor() {
    auto c = std::make_unique<TzvCursor>(FShared.get());
    c->InitCursor();
    return c;
  }

  std::string Code(const std::vector<Byte>& Buf) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buf.data()));
    return StringToUTF8(f.Using(FShared->FFieldDefs->FieldByName(u"Code")).GetAsString());
  }

  // The codes of the records read stepping forward from before the first.
  Codes Walk(TzvCursor& C) {
    Codes out;
    std::vector<Byte> buf(C.FBuffer.size());
    C.MoveToBOF();
    while (C.TraverseGetRecord(gmNext, {}, buf.data()) == zvOK) out.push_back(Code(buf));
    return out;
  }

  // The record numbers of a memory index's entries in key order.
  static std::vector<Integer> Entries(TzvIndexDef* Def) {
    std::vector<Integer> out;
    TKeyString key;
    Integer rec = 0;
    while (Def->NextKeyRange(key, rec, TzvRange())) out.push_back(rec);
    return out;
  }

  std::string Files() const { return ReadFile("stock.dat") + "|" + ReadFile("stock.IDX"); }

  TzvMemIndexDef* Mem(const String& Name) {
    return dynamic_cast<TzvMemIndexDef*>(Find(*FShared->FIndexDefs, Name));
  }

  SharedPtr FShared;
  Integer FStored = 0;
};

// A built index is an index of the table like the stored ones: the cursor steps through it
// in its key order, with descending fields and equal keys in record order.
TEST_F(MemIndexTest, BuildsFromTheTableAndServesAsTheActiveIndex) {
  AddStock();
  struct Case {
    const char* Name;
    const char16_t* Fields;
    const char16_t* Desc;
    TIndexOptions Options;
    Codes Expected;
  } cases[] = {
      {"one field, equal keys in record order", u"Count", u"", {}, {"B", "E", "C", "A", "D", "F"}},
      {"two fields", u"Name;Count", u"", {}, {"B", "D", "F", "C", "E", "A"}},
      {"second field descending", u"Name;Count", u"Count", {}, {"D", "B", "F", "C", "E", "A"}},
      {"all descending", u"Count", u"Count", {}, {"F", "D", "A", "C", "E", "B"}},
      {"unique over distinct values", u"Code", u"", {ixUnique}, {"A", "B", "C", "D", "E", "F"}},
  };
  FShared->Flush(true);
  const std::string files = Files();
  ASSERT_FALSE(ReadFile("stock.IDX").empty());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = NewCursor();
    ASSERT_TRUE(c->AddIndex(u"Sort", k.Fields, k.Desc, k.Options, {}));
    ASSERT_EQ(FShared->FIndexDefs->GetCount(), FStored + 1);
    TzvMemIndexDef* def = Mem(u"SORT");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Count(), 6);
    EXPECT_TRUE(def->FMemory);
    c->SwitchToIndex(u"Sort");
    EXPECT_EQ(Walk(*c), k.Expected);
    // the cursor's key buffers cover the new index
    EXPECT_GE(c->FNewKeys.size(), static_cast<size_t>(FShared->FIndexDefs->FKeyBufSize));
    c->SwitchToTree(nullptr);
    c->DeleteIndex(u"Sort");
    EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored);
  }
  // nothing of it reached the files, and the busy sections are closed
  FShared->Flush(true);
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(GetSpinDepth(), 0u);
}

TEST_F(MemIndexTest, KeySearchFindsEntriesOfAMemoryIndex) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"ByName", u"Name", u"", {}, {}));
  c->SwitchToIndex(u"ByName");
  std::vector<Byte> buf(c->FBuffer.size());
  auto probe = Record(*FShared, u"", u"Fig", 0, 0);
  const TKeyString fig = c->ExtractKey(c->FActiveIndex, probe.data());
  ASSERT_TRUE(c->MoveToKey(fig, c->FKeySize, fnExact, true));
  ASSERT_EQ(c->GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(Code(buf), "C");
  // "Cherry" is missing: the exact search fails, the next one lands on Date
  probe = Record(*FShared, u"", u"Cherry", 0, 0);
  const TKeyString cherry = c->ExtractKey(c->FActiveIndex, probe.data());
  EXPECT_FALSE(c->MoveToKey(cherry, c->FKeySize, fnExact, true));
  ASSERT_TRUE(c->MoveToKey(cherry, c->FKeySize, fnNext, true));
  ASSERT_EQ(c->GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(Code(buf), "F");
  // a range on the memory index bounds the walk
  c->FRange.StartKey = "D";
  c->FRange.EndKey = "K";
  EXPECT_EQ(Walk(*c), (Codes{"F", "C", "E"}));
}

// A unique index over repeated values is refused: the list is as before and the table's
// cursors heard of the index twice, once for its coming and once for its going.
TEST_F(MemIndexTest, AUniqueIndexOverRepeatedValuesIsRefused) {
  AddStock();
  EventSpy spy;
  FShared->AddRef(&spy);
  auto c = NewCursor();
  const Integer keyBuf = FShared->FIndexDefs->FKeyBufSize;
  EXPECT_FALSE(c->AddIndex(u"Names", u"Name", u"", {ixUnique}, {}));
  EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored);
  EXPECT_EQ(FShared->FIndexDefs->IndexOf(u"Names"), -1);
  EXPECT_EQ(FShared->FIndexDefs->FKeyBufSize, keyBuf);
  EXPECT_EQ(spy.IndexEvents, 2);
  // the same fields without uniqueness are taken
  EXPECT_TRUE(c->AddIndex(u"Names", u"Name", u"", {}, {}));
  EXPECT_EQ(spy.IndexEvents, 3);
  EXPECT_EQ(Mem(u"Names")->Count(), 6);
  c->DeleteIndex(u"Names");
  EXPECT_EQ(spy.IndexEvents, 4);
  EXPECT_EQ(GetSpinDepth(), 0u);
  FShared->Release(&spy);
}

// Without nixUnRanged the fill takes the cursor's range; with it the whole table in record
// order, and the cursor is back on its index, range and position afterwards.
TEST_F(MemIndexTest, UnRangedBuildsOverTheWholeTableAndRestoresTheCursor) {
  AddStock();
  auto c = NewCursor();
  c->SwitchToIndex(u"Code");
  c->FRange.StartKey = "B";
  c->FRange.EndKey = "D";
  std::vector<Byte> buf(c->FBuffer.size());
  c->MoveToBOF();
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(Code(buf), "C");
  const TzvPosition at = c->FPosition;

  ASSERT_TRUE(c->AddIndex(u"Whole", u"Count", u"", {}, {nixUnRanged}));
  EXPECT_EQ(Entries(Mem(u"Whole")), (std::vector<Integer>{2, 5, 3, 1, 4, 6}));
  EXPECT_EQ(c->FActiveIndex, Find(*FShared->FIndexDefs, u"Code"));
  EXPECT_EQ(c->FTraverse, zvKey);
  EXPECT_EQ(c->FRange.StartKey, "B");
  EXPECT_EQ(c->FRange.EndKey, "D");
  EXPECT_EQ(c->FPosition.RecNo, at.RecNo);
  EXPECT_EQ(c->FPosition.Key, at.Key);
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(Code(buf), "D");

  // the ranged fill takes B, C and D only and leaves the cursor after the range
  ASSERT_TRUE(c->AddIndex(u"Ranged", u"Count", u"", {}, {}));
  EXPECT_EQ(Entries(Mem(u"Ranged")), (std::vector<Integer>{2, 3, 4}));
  EXPECT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvEOF);

  // an unranged fill from record order with narrowed record bounds also takes every record
  c->SwitchToTree(nullptr);
  c->FStartRecNo = 3;
  c->FEndRecNo = 4;
  ASSERT_TRUE(c->AddIndex(u"Bounds", u"Count", u"", {}, {nixUnRanged}));
  EXPECT_EQ(Mem(u"Bounds")->Count(), 6);
  EXPECT_EQ(c->FStartRecNo, 3);
  EXPECT_EQ(c->FEndRecNo, 4);
  EXPECT_EQ(c->FTraverse, zvRecNo);

  // from an all-descending active index, whose position before the first entry is the
  // highest record number
  ASSERT_TRUE(c->AddIndex(u"Down", u"Count", u"Count", {}, {}));
  c->SwitchToIndex(u"Down");
  c->MoveToBOF();
  ASSERT_TRUE(c->AddIndex(u"FromDown", u"Name", u"", {}, {nixUnRanged}));
  EXPECT_EQ(Mem(u"FromDown")->Count(), 6);
  EXPECT_EQ(c->FActiveIndex, Mem(u"Down"));
  EXPECT_EQ(c->FPosition.RecNo, kzvLastRecNo);
}

// With nixFilter the records pass the dataset's record filter; without it they all count.
TEST_F(MemIndexTest, FilterOptionReadsThroughTheDatasetFilter) {
  AddStock();
  TestTable owner(u"Stock");
  owner.FFilter = [this](const Byte* B) {
    std::vector<Byte> b(B, B + FShared->FRecBufSize);
    return Code(b) != "B" && Code(b) != "E";
  };
  auto c = NewCursor();
  c->FOwner = &owner;
  ASSERT_TRUE(c->AddIndex(u"Filtered", u"Count", u"", {}, {nixFilter}));
  EXPECT_EQ(Entries(Mem(u"Filtered")), (std::vector<Integer>{3, 1, 4, 6}));
  ASSERT_TRUE(c->AddIndex(u"All", u"Count", u"", {}, {}));
  EXPECT_EQ(Mem(u"All")->Count(), 6);
  // the filter also holds for an unranged fill
  ASSERT_TRUE(c->AddIndex(u"FilteredWhole", u"Count", u"", {}, {nixFilter, nixUnRanged}));
  EXPECT_EQ(Mem(u"FilteredWhole")->Count(), 4);
}

// A failed read during the fill passes on; the cursor's state comes back, the busy section
// is closed, and the half-filled index stays.
TEST_F(MemIndexTest, AnErrorDuringTheFillRestoresTheCursorAndKeepsTheIndex) {
  AddStock();
  TestTable owner(u"Stock");
  Integer seen = 0;
  owner.FFilter = [&seen](const Byte*) {
    if (++seen == 3) throw EDatabaseError(u"read failed");
    return true;
  };
  auto c = NewCursor();
  c->FOwner = &owner;
  c->SwitchToIndex(u"NameCount");
  c->FRange.StartKey = "B";
  c->MoveToBOF();
  const TzvPosition at = c->FPosition;
  EXPECT_EQ(ErrorOf([&] { c->AddIndex(u"Half", u"Count", u"", {}, {nixFilter, nixUnRanged}); }), "read failed");
  EXPECT_EQ(GetSpinDepth(), 0u);
  EXPECT_EQ(c->FActiveIndex, Find(*FShared->FIndexDefs, u"NameCount"));
  EXPECT_EQ(c->FTraverse, zvKey);
  EXPECT_EQ(c->FRange.StartKey, "B");
  EXPECT_EQ(c->FPosition.RecNo, at.RecNo);
  EXPECT_EQ(c->FPosition.Key, at.Key);
  ASSERT_NE(Mem(u"Half"), nullptr);
  EXPECT_EQ(Mem(u"Half")->Count(), 2);
}

TEST_F(MemIndexTest, CustomIndexesTakeEntriesOneByOne) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"Pick", u"Name", u"", {ixUnique}, {nixCustom}));
  TzvMemIndexDef* pick = Mem(u"Pick");
  EXPECT_EQ(pick->Count(), 0);
  auto kiwi = Record(*FShared, u"X", u"Kiwi", 0, 0);
  auto apple = Record(*FShared, u"Y", u"Apple", 0, 0);
  EXPECT_TRUE(c->AddIndexEntry(u"pick", kiwi.data(), 5));
  EXPECT_TRUE(c->AddIndexEntry(u"Pick", apple.data(), 2));
  // the same key again: refused by the unique index, also under another record
  EXPECT_FALSE(c->AddIndexEntry(u"Pick", apple.data(), 2));
  EXPECT_FALSE(c->AddIndexEntry(u"Pick", apple.data(), 4));
  EXPECT_EQ(Entries(pick), (std::vector<Integer>{2, 5}));
  c->SwitchToIndex(u"Pick");
  EXPECT_EQ(Walk(*c), (Codes{"B", "E"}));

  // the fill reads through the active index: the custom one gives its two records
  ASSERT_TRUE(c->AddIndex(u"FromPick", u"Count", u"", {}, {}));
  EXPECT_EQ(Entries(Mem(u"FromPick")), (std::vector<Integer>{2, 5}));
  // a stored index and a filled memory index take no entries
  c->SwitchToTree(nullptr);
  ASSERT_TRUE(c->AddIndex(u"Filled", u"Name", u"", {}, {}));
  EXPECT_FALSE(c->AddIndexEntry(u"Code", kiwi.data(), 5));
  EXPECT_FALSE(c->AddIndexEntry(u"Filled", kiwi.data(), 7));
  EXPECT_EQ(Mem(u"Filled")->Count(), 6);

  // emptying clears a custom index only
  c->EmptyIndex(u"Pick");
  EXPECT_EQ(pick->Count(), 0);
  c->EmptyIndex(u"Filled");
  c->EmptyIndex(u"Code");
  EXPECT_EQ(Mem(u"Filled")->Count(), 6);
  c->SwitchToIndex(u"Pick");
  EXPECT_EQ(Walk(*c), Codes{});
}

TEST_F(MemIndexTest, ErrorsNameTheIndex) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"Mine", u"Count", u"", {}, {nixCustom}));
  const Integer count = FShared->FIndexDefs->GetCount();
  auto rec = Record(*FShared, u"X", u"X", 0, 0);
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::string Message;
  } cases[] = {
      {"stored name taken", [&] { c->AddIndex(u"Code", u"Name", u"", {}, {}); }, "Duplicate index name Code"},
      {"memory name taken, other case", [&] { c->AddIndex(u"MINE", u"Name", u"", {}, {}); },
       "Duplicate index name MINE"},
      {"unknown key field", [&] { c->AddIndex(u"Bad", u"Colour", u"", {}, {}); }, "Field 'Colour' not found"},
      {"descending field not in the key", [&] { c->AddIndex(u"Bad", u"Name", u"Count", {}, {}); },
       "Cannot access index field 'Count'"},
      {"entry for an unknown index", [&] { c->AddIndexEntry(u"Gone", rec.data(), 1); },
       "Index does not exist. Index: Gone"},
      {"drop of an unknown index", [&] { c->DeleteIndex(u"Gone"); }, "Index does not exist. Index: Gone"},
      {"empty of an unknown index", [&] { c->EmptyIndex(u"Gone"); }, "Index does not exist. Index: Gone"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(ErrorOf(k.Call), k.Message);
    EXPECT_EQ(FShared->FIndexDefs->GetCount(), count);
    EXPECT_EQ(GetSpinDepth(), 0u);
  }
}

TEST_F(MemIndexTest, DeleteFreesMemoryIndexesOnly) {
  AddStock();
  auto c = NewCursor();
  auto other = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"First", u"Count", u"", {}, {}));
  ASSERT_TRUE(c->AddIndex(u"Second", u"Name", u"", {}, {}));
  const Integer secondOffset = Mem(u"Second")->FOffset;
  other->SwitchToIndex(u"First");
  other->SetRangeList();  // collecting a list from the index too
  c->DeleteIndex(u"Code");  // a stored index stays
  EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored + 2);
  c->DeleteIndex(u"First");
  EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored + 1);
  EXPECT_EQ(FShared->FIndexDefs->IndexOf(u"First"), -1);
  // the later index moves down in the key buffer; a cursor on the freed one is in record order
  EXPECT_LT(Mem(u"Second")->FOffset, secondOffset);
  EXPECT_EQ(other->FActiveIndex, nullptr);
  EXPECT_EQ(other->FListIndex, nullptr);
  EXPECT_EQ(other->FTraverse, zvRecNo);
  EXPECT_EQ(Walk(*other).size(), 6u);
}

TEST_F(MemIndexTest, UniqueIndexNameTakesTheFirstFreeNumber) {
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"Temp1", u"Count", u"", {}, {nixCustom}));
  ASSERT_TRUE(c->AddIndex(u"Temp2", u"Count", u"", {}, {nixCustom}));
  ASSERT_TRUE(c->AddIndex(u"Temp4", u"Count", u"", {}, {nixCustom}));
  struct Case {
    const char16_t* Base;
    const char16_t* Expected;
  } cases[] = {{u"Temp", u"Temp3"}, {u"TEMP", u"TEMP3"}, {u"Sort", u"Sort1"}, {u"Code", u"Code1"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Base));
    EXPECT_EQ(c->UniqueIndexName(k.Base), String(k.Expected));
  }
}

// Changes through the key operations of the table's index list reach the memory index.
TEST_F(MemIndexTest, KeyOperationsOfTheIndexListKeepItCurrent) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"ByCount", u"Count", u"", {}, {}));
  const Integer g = Add("G", "Lime", 15);
  c->SwitchToIndex(u"ByCount");
  EXPECT_EQ(Walk(*c), (Codes{"B", "E", "G", "C", "A", "D", "F"}));

  TzvIndexDefs& defs = *FShared->FIndexDefs;
  auto before = Record(*FShared, u"G", u"Lime", 1.5, 15);
  auto after = Record(*FShared, u"G", u"Lime", 1.5, 60);
  std::vector<Byte> oldKeys(defs.FKeyBufSize), newKeys(defs.FKeyBufSize);
  MakeKeys(defs, before.data(), oldKeys.data(), nullptr);
  MakeKeys(defs, after.data(), newKeys.data(), nullptr);
  TBoolArray changed;
  CheckKeys(defs, oldKeys.data(), newKeys.data(), changed);
  // the stored Name;Count index and the memory index change; the slot gets the new image
  EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 2);
  ASSERT_EQ(UpdateKeys(defs, oldKeys.data(), newKeys.data(), g, changed), nullptr);
  FShared->WriteRec({}, g, after.data(), before.data(), -1);
  EXPECT_EQ(Walk(*c), (Codes{"B", "E", "C", "A", "D", "F", "G"}));

  CheckKeys(defs, newKeys.data(), changed);
  ASSERT_EQ(DeleteKeys(defs, newKeys.data(), g, changed), nullptr);
  EXPECT_EQ(Mem(u"ByCount")->Count(), 6);
  EXPECT_EQ(Walk(*c), (Codes{"B", "E", "C", "A", "D", "F"}));
}


// A dataset with one private field, Rank = 100 - Count, computed behind the record.
class RankTable : public TestTable {
 public:
  RankTable(TzvShared& S) : TestTable(u"Stock"), FShared(S) {
    FRank = new TzvFieldDef(&FPrivate, u"Rank", u"Rank", zvLong, String(), 0, 0, S.FRecBufSize, zvData, {}, {},
                            String(), "");
    FPrivDefs = &FPrivate;
  }
  bool HasCalcFields() const override { return true; }
  void CalculateFields(Byte* Buffer) override {
    TzvField f;
    f.Using(Buffer);
    const Integer count = f.Using(FShared.FFieldDefs->FieldByName(u"Count")).GetAsInteger();
    PutI32(Buffer + FRank->FOffset, 100 - count);
    ++FCalcs;
  }
  TzvShared& FShared;
  TzvFieldDefs FPrivate;
  TzvFieldDef* FRank;
  Integer FCalcs = 0;
};

// An index over a private field of the dataset: the fill reads the field the dataset
// computes, and keys made by others (no cursor) are computed in the owning cursor's copy.
TEST_F(MemIndexTest, PrivateFieldsOfTheDatasetCanBeKeyFields) {
  AddStock();
  RankTable owner(*FShared);
  auto c = std::make_unique<TzvCursor>(FShared.get());
  c->FOwner = &owner;
  c->FCalcBufSize = 4;
  c->InitCursor();
  ASSERT_TRUE(c->AddIndex(u"ByRank", u"Rank", u"", {}, {}));
  // rank falls as the count rises; equal ranks in record order
  EXPECT_EQ(Entries(Mem(u"ByRank")), (std::vector<Integer>{6, 4, 1, 3, 2, 5}));
  const Integer calcs = owner.FCalcs;
  const Integer g = Add("G", "Lime", 45);  // rank 55
  EXPECT_GT(owner.FCalcs, calcs);
  EXPECT_EQ(Entries(Mem(u"ByRank")), (std::vector<Integer>{6, g, 4, 1, 3, 2, 5}));
  c->SwitchToIndex(u"ByRank");
  EXPECT_EQ(Walk(*c), (Codes{"F", "G", "D", "A", "C", "B", "E"}));
}

// The share list of a transaction and nothing of the commit: contexts can be made and are
// freed when the transaction ends.
class ShareOnly : public TzvNoCommitPhases {
 public:
  Integer ShareCount() const override { return FList.Count(); }
  void ClearShares() override { FList.Clear(); }
  TzvShareList* ShareList() override { return &FList; }
  TzvShareList FList;
};

class MemIndexTransTest : public MemIndexTest {
 protected:
  void SetUp() override {
    MemIndexTest::SetUp();
    SetCommitPhasesFactory([](TzvContext&) { return std::make_unique<ShareOnly>(); });
    FDb = std::make_unique<TestDatabase>();
  }
  void TearDown() override {
    if (FDb->Context()->GetTransactionDepth() > 0) FDb->Context()->RollbackTrans();
    FDb.reset();
    SetCommitPhasesFactory(nullptr);
    MemIndexTest::TearDown();
  }
  std::unique_ptr<TestDatabase> FDb;
};

// While a transaction is open in the table, its added-keys and deleted-keys lists get an
// index matching each memory index, at the same place, and lose it with the index.
TEST_F(MemIndexTransTest, AnOpenTransactionKeepsMatchingKeySets) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"Before", u"Count", u"", {}, {}));
  TzvContext& ctx = *FDb->Context();
  ctx.StartTrans();
  TzvShareContext* share = TzvShareContext::Create(FShared.get(), &ctx);
  ASSERT_TRUE(c->AddIndex(u"During", u"Name", u"Name", {}, {nixCustom}));
  TzvIndexDefs& defs = *FShared->FIndexDefs;
  for (TzvIndexDefs* keySet : {share->FAddNewDefs.get(), share->FDelOldDefs.get()}) {
    ASSERT_EQ(keySet->GetCount(), defs.GetCount());
    EXPECT_EQ(keySet->FKeyBufSize, defs.FKeyBufSize);
    for (Integer i = 0; i < defs.GetCount(); ++i) {
      SCOPED_TRACE(StringToUTF8(defs.GetItem(i)->FName));
      TzvIndexDef* mirror = keySet->GetItem(i);
      EXPECT_EQ(mirror->FName, defs.GetItem(i)->FName);
      EXPECT_TRUE(mirror->FMemory);
      EXPECT_EQ(mirror->FOffset, defs.GetItem(i)->FOffset);
      EXPECT_EQ(mirror->AllDescending(), defs.GetItem(i)->AllDescending());
    }
  }
  // a unique index refused during the transaction leaves the key sets alone
  EXPECT_FALSE(c->AddIndex(u"Refused", u"Name", u"", {ixUnique}, {}));
  EXPECT_EQ(share->FAddNewDefs->GetCount(), defs.GetCount());

  // a cursor that has joined may not empty an index; one that has not may
  c->FContext = &ctx;
  c->FCaptureState = dsBrowse;
  auto apple = Record(*FShared, u"Y", u"Apple", 0, 0);
  ASSERT_TRUE(c->AddIndexEntry(u"During", apple.data(), 2));
  EXPECT_EQ(ErrorOf([&] { c->EmptyIndex(u"During"); }), "Transaction active");
  EXPECT_EQ(Mem(u"During")->Count(), 1);
  c->FCaptureState = dsInactive;
  c->EmptyIndex(u"During");
  EXPECT_EQ(Mem(u"During")->Count(), 0);

  c->DeleteIndex(u"Before");
  for (TzvIndexDefs* keySet : {share->FAddNewDefs.get(), share->FDelOldDefs.get()}) {
    EXPECT_EQ(keySet->IndexOf(u"Before"), -1);
    ASSERT_EQ(keySet->GetCount(), defs.GetCount());
    EXPECT_EQ(keySet->GetItem(defs.GetCount() - 1)->FName, u"During");
  }
  c->FContext = nullptr;
}


// Adds, changes and deletions made through a table cursor outside a transaction reach a
// memory index made by another cursor of the table.
TEST_F(MemIndexTest, RecordChangesThroughACursorKeepItCurrent) {
  AddStock();
  TestDatabase db;
  TestTable owner(u"Stock", &db);
  owner.FState = dsInsert;
  auto writer = std::make_unique<TzvCursor>(FShared.get());
  writer->FOwner = &owner;
  writer->FDatabase = &db;
  writer->FContext = db.Context();
  writer->InitCursor();
  auto sorter = NewCursor();
  ASSERT_TRUE(sorter->AddIndex(u"ByCount", u"Count", u"", {}, {}));
  sorter->SwitchToIndex(u"ByCount");

  std::vector<Byte> buf(writer->FBuffer.size(), 0);
  auto g = Record(*FShared, u"G", u"Lime", 2.5, 25);
  std::copy(g.begin(), g.end(), buf.begin());
  writer->AddRecord(buf.data(), false, false);
  const Integer rec = writer->GetRecNo();
  EXPECT_EQ(Walk(*sorter), (Codes{"B", "E", "C", "G", "A", "D", "F"}));

  owner.FState = dsEdit;
  ASSERT_TRUE(writer->MoveToRecNo(rec, buf.data()));
  std::copy(buf.begin(), buf.end(), writer->FOldBuffer.begin());
  TzvField f;
  f.Using(buf.data()).Using(FShared->FFieldDefs->FieldByName(u"Count")).SetAsInteger(5);
  writer->UpdateRecord(buf.data(), false);
  EXPECT_EQ(Walk(*sorter), (Codes{"G", "B", "E", "C", "A", "D", "F"}));

  ASSERT_TRUE(writer->MoveToRecNo(rec, buf.data()));
  std::copy(buf.begin(), buf.end(), writer->FOldBuffer.begin());
  writer->DeleteRecord(buf.data());
  EXPECT_EQ(Walk(*sorter), (Codes{"B", "E", "C", "A", "D", "F"}));
  EXPECT_EQ(Mem(u"ByCount")->Count(), 6);
}

// A private index stays with the dataset that made it: a full clone does not take it and its
// description is not handed out; a shared one goes to the clone.
TEST_F(MemIndexTest, PrivateIndexesAreNotTakenByClones) {
  AddStock();
  auto c = NewCursor();
  ASSERT_TRUE(c->AddIndex(u"Mine", u"Count", u"", {}, {nixPrivate}));
  ASSERT_TRUE(c->AddIndex(u"Shared", u"Name", u"", {}, {}));
  struct Case {
    const char16_t* Index;
    bool Taken;
  } cases[] = {{u"Mine", false}, {u"Shared", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Index));
    c->SwitchToIndex(k.Index);
    TnIndexDesc desc;
    c->GetIndexDesc(desc);
    EXPECT_EQ(desc.FFieldCount, k.Taken ? 1 : 0);
    std::unique_ptr<TzvCursor> clone(TzvCursor::Clone(c.get(), true));
    EXPECT_EQ(clone->FActiveIndex, k.Taken ? c->FActiveIndex : nullptr);
  }
}

// The indexes a cursor made go with it, unless another cursor has one of them active: that
// cursor then owns it, and it goes with that cursor in turn.
TEST_F(MemIndexTest, IndexesGoWithTheCursorThatMadeThemUnlessInUse) {
  AddStock();
  auto maker = NewCursor();
  auto user = NewCursor();
  ASSERT_TRUE(maker->AddIndex(u"Used", u"Count", u"", {}, {}));
  ASSERT_TRUE(maker->AddIndex(u"Unused", u"Name", u"", {}, {}));
  user->SwitchToIndex(u"Used");
  maker.reset();
  EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored + 1);
  ASSERT_NE(Mem(u"Used"), nullptr);
  EXPECT_EQ(Mem(u"Used")->FCursor, user->IndexCursor());
  EXPECT_EQ(Walk(*user), (Codes{"B", "E", "C", "A", "D", "F"}));
  user.reset();
  EXPECT_EQ(FShared->FIndexDefs->GetCount(), FStored);
}

// A record added inside a transaction reaches the memory index through the transaction's
// matching key sets when the transaction commits, under the record's committed number.
TEST_F(MemIndexTest, ATransactionsChangesReachTheIndexAtTheCommit) {
  AddStock();
  InitCommitPhases();
  struct Reset {
    ~Reset() { SetCommitPhasesFactory(nullptr); }
  } reset;
  TestDatabase db;
  TestTable owner(u"Stock", &db);
  auto writer = std::make_unique<TzvCursor>(&owner, nullptr, true, FShared.get());
  writer->InitCursor();
  auto sorter = NewCursor();
  ASSERT_TRUE(sorter->AddIndex(u"ByCount", u"Count", u"", {}, {}));
  TzvContext& ctx = *db.Context();
  ctx.StartTrans();
  owner.FState = dsInsert;
  std::vector<Byte> buf(writer->FBuffer.size(), 0);
  auto g = Record(*FShared, u"G", u"Lime", 2.5, 25);
  std::copy(g.begin(), g.end(), buf.begin());
  writer->AddRecord(buf.data(), false, false);
  EXPECT_EQ(Mem(u"ByCount")->Count(), 6);  // not before the commit
  owner.FState = dsBrowse;                  // posted
  ctx.CommitTrans();
  EXPECT_EQ(Entries(Mem(u"ByCount")), (std::vector<Integer>{2, 5, 3, 7, 1, 4, 6}));
  sorter->SwitchToIndex(u"ByCount");
  EXPECT_EQ(Walk(*sorter), (Codes{"B", "E", "C", "G", "A", "D", "F"}));
}


// The fill polls a busy section of its own whose mode never interrupts, also inside a
// caller's section that would take the user's Escape.
TEST_F(MemIndexTest, TheFillIsNotInterruptedByAWaitingEscape) {
  AddStock();
  auto c = NewCursor();
  SpinBegin(2);
  PostSpinMessage(0x0100, 27);
  bool built = false;
  EXPECT_EQ(ErrorOf([&] { built = c->AddIndex(u"Sort", u"Count", u"", {}, {}); }), "");
  EXPECT_TRUE(built);
  EXPECT_EQ(GetSpinDepth(), 1u);
  EXPECT_EQ(Mem(u"Sort")->Count(), 6);
  // the Escape is still waiting for the caller's own poll
  EXPECT_NE(ErrorOf([] { SpinCheck(); }), "");
  ClearSpinMessages();
  SpinEnd(2);
}
}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

// A transaction's key sets mirror an index over a dataset's private field too: they make
// its keys through the dataset that owns the index.
TEST_F(MemIndexTransTest, KeySetsMirrorAnIndexOverAPrivateField) {
  AddStock();
  RankTable owner(*FShared);
  auto c = std::make_unique<TzvCursor>(FShared.get());
  c->FOwner = &owner;
  c->FCalcBufSize = 4;
  c->InitCursor();
  ASSERT_TRUE(c->AddIndex(u"ByRank", u"Rank", u"", {}, {}));
  TzvContext& ctx = *FDb->Context();
  ctx.StartTrans();
  TzvShareContext* share = TzvShareContext::Create(FShared.get(), &ctx);
  ASSERT_NE(share, nullptr);
  TzvIndexDef* mirror = share->FAddNewDefs->GetItem(FShared->FIndexDefs->GetCount() - 1);
  EXPECT_EQ(mirror->FName, u"ByRank");
  auto rec = Record(*FShared, u"Z", u"Zest", 0, 25);  // rank 75
  std::vector<Byte> keys(static_cast<size_t>(share->FAddNewDefs->FKeyBufSize));
  const Integer calcs = owner.FCalcs;
  MakeKeys(*share->FAddNewDefs, rec.data(), keys.data(), nullptr);
  EXPECT_GT(owner.FCalcs, calcs);
  ctx.RollbackTrans();
}

}  // namespace
}  // namespace ledgora::test
