// Whole-table operations of the cursor on tables written by the creator and damaged by hand:
// rebuild (keys, free list, counters, damaged slots, numbering, the rebuild handler, reorder),
// reclaim, head application, empty, review, resync and the index rebuild set for adds. A
// consistency check compares every index and the head with what the slots hold.
#include "ZvCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "SysUtils.h"
#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvJournal.h"
#include "ZvNewIndexs.h"
#include "ZvStandIns.h"
#include "ZvWriteGate.h"
#include "TableCheck.h"

namespace ledgora::test {
namespace {

constexpr Integer kKeep = static_cast<Integer>(0x80000000);

// A cursor that only records the data events of its table.
class EventProbe : public IzvCursor {
 public:
  bool CaptureActive() const override { return false; }
  Integer PositionRecNo() const override { return 0; }
  bool EditingRecord() const override { return false; }
  Integer LockedRecNo() const override { return 0; }
  void DataEvent(TzvDataEvent Event, Integer RecNo, const Byte*) override { Events.push_back({Event, RecNo}); }
  std::vector<std::pair<TzvDataEvent, Integer>> Events;
};

// A database whose tables are change-tracked (heat 1) and word-indexed: it records what the
// rebuild hands over, as codes of the record images.
class TrackingDatabase : public TestDatabase, public IzvCommitDatabase {
 public:
  Integer TrackHeat(TzvShared*) override { return FHeat; }
  void ChangeTrack(TzvShared*, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType,
                   Integer ChangeSize) override {
    Changes.push_back({static_cast<char>(ChangeType), Code(OldBuffer), Code(Buffer), ChangeSize});
  }
  void WordRebuild(TzvShared*, const Byte* Buffer) override { Words.push_back(Code(Buffer)); }

  struct Change {
    char Type;
    std::string Old, New;
    Integer Size;
    bool operator==(const Change&) const = default;
  };
  std::function<std::string(const Byte*)> Code;
  Integer FHeat = 1;
  std::vector<Change> Changes;
  std::vector<std::string> Words;
};

// A cursor of a dataset that keeps a memory cache: it records the record events it hears.
class CacheProbe : public IzvCursor {
 public:
  bool CaptureActive() const override { return false; }
  Integer PositionRecNo() const override { return 0; }
  bool EditingRecord() const override { return false; }
  Integer LockedRecNo() const override { return 0; }
  bool KeepsMemCache() const override { return true; }
  void CacheEvent(IzvCursor*, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) override {
    Events.push_back({Event, RecNo, Code(Buffer)});
  }
  struct Heard {
    TzvDataEvent Event;
    Integer RecNo;
    std::string Code;
    bool operator==(const Heard&) const = default;
  };
  std::function<std::string(const Byte*)> Code;
  std::vector<Heard> Events;
};

struct TableShape {
  bool Clustered = true;  // the Code index is marked clustered (else the primary ID index clusters)
  bool Indexed = true;    // false: a table without any index
  Integer PadSize = 10;   // a large pad makes the reorder window hold few slots
};

class RebuildTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    FSavedReread = ZvCrcRereadCount;
    ZvCrcRereadCount = 0;  // damaged slots are damaged at once: no other process writes them
  }
  void TearDown() override {
    FCursor.reset();
    FShared.reset();
    ZvCrcRereadCount = FSavedReread;
    EngineFixture::TearDown();
  }

  // ID (auto-increment), Code (6), RecordRevision, Pad; index "ID" (primary) on ID and index
  // "Code" (unique) on Code.
  void MakeAndOpen(const TableShape& Shape = TableShape()) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"ID", zvAutoInc);
    AddField(fields, u"Code", zvString, FieldSpec().Size(6));
    AddField(fields, u"RecordRevision", zvLong);
    AddField(fields, u"Pad", zvString, FieldSpec().Size(static_cast<SmallInt>(Shape.PadSize)));
    if (Shape.Indexed) {
      AddIndex(indexes, u"ID", u"ID", {ixPrimary});
      TzvIndexOptions zv;
      if (Shape.Clustered) zv.Include(zixClustered);
      AddIndex(indexes, u"Code", u"Code", {ixUnique}, zv);
    }
    TzvCreateOptions o;
    o.DataLevel = 13;
    const String path = Path("rebuild.dat");
    CreateTableFiles(path, fields, indexes, o);
    FShared = Open(path);
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursor goes
    FCursor = std::make_unique<TzvCursor>(FShared.get());
    FCursor->InitCursor();
    FTable.SizeBuffers(static_cast<size_t>(FShared->FRecBufSize + FShared->FCalcBufSize));
    FCursor->FOwner = &FTable;
    FCursor->FDatabase = &FDb;
  }

  TzvShared& S() { return *FShared; }

  std::vector<Byte> Rec(const std::string& Code, Integer ID) {
    std::vector<Byte> b(S().FRecBufSize, 0);
    std::copy(S().FDfltBuffer.begin(), S().FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S().FFieldDefs->FieldByName(u"Code")).SetAsString(UTF8ToString(Code));
    PutI32(b.data() + S().FAutoOffset, ID);
    return b;
  }
  Integer Add(const std::string& Code, Integer ID) {
    auto b = Rec(Code, ID);
    return AddRecord(S(), b);
  }
  // Adds Prefix + the numbers 0 .. Count - 1 (Digits wide) in an order shuffled by Rng; with
  // Numbered each record's ID is its number + 1, else 0.
  void AddShuffled(const char* Prefix, int Digits, Integer Count, std::mt19937& Rng, bool Numbered) {
    std::vector<Integer> codes(static_cast<size_t>(Count));
    for (Integer i = 0; i < Count; ++i) codes[static_cast<size_t>(i)] = i;
    std::shuffle(codes.begin(), codes.end(), Rng);
    char name[16];
    for (Integer c : codes) {
      std::snprintf(name, sizeof name, "%s%0*d", Prefix, Digits, static_cast<int>(c));
      Add(name, Numbered ? c + 1 : 0);
    }
  }
  std::string CodeOf(const Byte* Buf) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buf));
    return StringToUTF8(f.Using(S().FFieldDefs->FieldByName(u"Code")).GetAsString());
  }
  Integer IDOf(const Byte* Buf) { return GetI32(Buf + S().FAutoOffset); }
  Integer RevOf(const Byte* Buf) { return GetI32(Buf + S().FLayout.RevisionOffset); }

  // Slot RecNo as the file holds it after deciphering (no state check).
  std::vector<Byte> Raw(Integer RecNo) {
    std::vector<Byte> b(S().FRecBufSize, 0);
    S().ReadRaw(RecNo, b.data());
    return b;
  }
  Cardinal MarkAt(Integer RecNo) { return static_cast<Cardinal>(GetI32(Raw(RecNo).data() + S().FMarkOffset)); }
  void SetMarkAt(Integer RecNo, Cardinal Mark) {
    auto b = Raw(RecNo);
    PutI32(b.data() + S().FMarkOffset, static_cast<Integer>(Mark));
    S().WriteRaw(RecNo, b.data());
  }
  // Spoils the slot's check word: its last data byte changes behind the check word's back.
  void SpoilSlot(Integer RecNo) {
    Byte b = 0;
    const Int64 at = S().RecordOfs(RecNo) + S().FDiskBufSize - 1;
    S().FDataHandle->ReadFrom(at, &b, 1);
    b ^= 0x5A;
    S().FDataHandle->WriteFrom(at, &b, 1);
  }
  void WriteHeadAs(const TzvDataHead8& H) {
    S().LockHead();
    S().FDataHead = H;
    S().WriteHead(true);
    S().UnlockHead(true);
  }
  TzvDataHead8 Head() {
    S().ReadHead(false, true);
    return S().FDataHead;
  }
  // Frees a slot without touching its keys (the keys then point at a free slot).
  void FreeSlotOnly(Integer RecNo) {
    S().ReadHead(true, false);
    TzvDataHead8 h = S().FDataHead;
    const Integer link = S().DeleteRec({}, h, RecNo);
    S().FDataHead = h;
    SetMarkAt(RecNo, static_cast<Cardinal>(link));
    S().WriteHead(false);
    S().UnlockHead(false);
  }
  void KeyOp(Integer Index, const std::vector<Byte>& Buf, Integer RecNo, bool Add) {
    TzvIndexDef* d = S().FIndexDefs->GetItem(Index);
    std::vector<Byte> key(d->FIndexDesc.FKeySize + 1);
    d->MakeKey(Buf.data(), key.data(), nullptr);
    if (Add)
      ASSERT_TRUE(S().GetTree(Index)->AddKey(key.data(), RecNo));
    else
      ASSERT_TRUE(S().GetTree(Index)->DeleteKey(key.data(), RecNo));
  }

  // Live records with sound check words in slot order: slot -> code.
  std::map<Integer, std::string> LiveSlots() {
    std::map<Integer, std::string> out;
    const Integer last = Head().LastRec;
    for (Integer i = 1; i <= last; ++i) {
      std::vector<Byte> b(S().FRecBufSize, 0);
      S().ReadRec({}, false, false, {zvInUse, zvDelete, zvCorrupt}, i, b.data());
      if (GetI32(b.data() + S().FMarkOffset) == kzvMarkInUse) out[i] = CodeOf(b.data());
    }
    return out;
  }

  // What every index and the head must say about the slots: the file holds exactly LastRec
  // slots; NumRecs, FirstRec and BadRecs count what the slots are; the free list links every
  // free slot once, inside the file; each index holds exactly the keys of the live records.
  void CheckConsistent() {
    const TzvDataHead8 h = Head();
    EXPECT_EQ(S().FDataHandle->Length(), S().RecordOfs(h.LastRec + 1)) << "file length";
    Integer live = 0, bad = 0, first = 0;
    std::set<Integer> free;
    for (Integer i = 1; i <= h.LastRec; ++i) {
      std::vector<Byte> b(S().FRecBufSize, 0);
      ASSERT_EQ(S().ReadRec({}, false, false, {zvInUse, zvDelete, zvCorrupt}, i, b.data()), zvOK);
      const Cardinal m = static_cast<Cardinal>(GetI32(b.data() + S().FMarkOffset));
      if (m == 0xFFFFFFFFu) {
        ++live;
        if (first == 0) first = i;
      } else if (m > 0xFFFD0000u) {
        ++bad;
      } else {
        free.insert(i);
      }
    }
    EXPECT_EQ(h.NumRecs, live) << "NumRecs";
    // FirstRec is a hint where scans may start; 0 (no hint) starts at slot 1 like the hint 1
    if (!(h.FirstRec == 0 && first == 1)) {
      EXPECT_EQ(h.FirstRec, first) << "FirstRec";
    }
    EXPECT_EQ(h.BadRecs, bad) << "BadRecs";
    std::set<Integer> chain;
    for (Integer f = h.FreeRec; f != 0;) {
      ASSERT_TRUE(free.count(f)) << "free list names slot " << f << " that is not free";
      ASSERT_TRUE(chain.insert(f).second) << "free list loops at " << f;
      f = static_cast<Integer>(MarkAt(f));
    }
    EXPECT_EQ(chain, free) << "free slots outside the free list";
    test::CheckTableKeys(S());
  }

  Integer FSavedReread = 0;
  SharedPtr FShared;
  std::unique_ptr<TzvCursor> FCursor;
  TestDatabase FDb;
  TestTable FTable{u"Rebuilt", &FDb};
};

TEST_F(RebuildTest, RebuildRepairsKeysHeadAndFreeListThatDisagreeWithTheSlots) {
  MakeAndOpen();
  for (Integer i = 1; i <= 8; ++i) Add("C" + std::to_string(i), i);
  // record 2 loses its keys; slot 4 is freed but keeps its keys; slot 6 gets a second key
  // under another code; a key names a slot the file does not hold; the head lies
  KeyOp(0, Raw(2), 2, false);
  KeyOp(1, Raw(2), 2, false);
  FreeSlotOnly(4);
  KeyOp(1, Rec("ZZ", 6), 6, true);
  KeyOp(0, Rec("C9", 9), 99, true);
  SetMarkAt(7, 500);  // a free-list link beyond the file, on a slot the head counts as live
  WriteHeadAs({3, 8, 2, 0, 5, 6});
  FCursor->Rebuild(nullptr, false);
  CheckConsistent();
  const TzvDataHead8 h = Head();
  EXPECT_EQ(h.NumRecs, 6);
  EXPECT_EQ(h.LastRec, 8);
  EXPECT_EQ(h.FirstRec, 1);
  EXPECT_EQ(h.AutoRec, 8);
  EXPECT_EQ(h.BadRecs, 0);
  // free slots link from the highest to the lowest
  EXPECT_EQ(h.FreeRec, 7);
  EXPECT_EQ(MarkAt(7), 4u);
  EXPECT_EQ(MarkAt(4), 0u);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_GT(FDb.FSession.Acquired, 0);
  // a second rebuild of a sound table changes nothing
  const std::string before = ReadFile("rebuild.dat");
  FCursor->Rebuild(nullptr, false);
  EXPECT_EQ(ReadFile("rebuild.dat"), before);
}

TEST_F(RebuildTest, SlotShapesGiveTheirFreeListLastRecordAndFileLength) {
  struct Case {
    const char* name;
    std::string shape;  // per slot: L live, F free
    Integer numRecs, lastRec, freeRec, firstRec;
    std::vector<std::pair<Integer, Cardinal>> marks;  // free slot -> its link afterwards
  };
  const std::vector<Case> cases = {
      {"live free live free", "LFLF", 2, 3, 2, 1, {{2, 0}}},
      {"free slots first", "FFLL", 2, 4, 2, 3, {{2, 1}, {1, 0}}},
      {"all free", "FFF", 0, 0, 0, 0, {}},
      {"no slots", "", 0, 0, 0, 0, {}},
      {"free between and behind", "LFFLFLFF", 3, 6, 5, 1, {{5, 3}, {3, 2}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAndOpen();
    for (size_t i = 0; i < c.shape.size(); ++i) Add("K" + std::to_string(i), static_cast<Integer>(i + 1));
    for (size_t i = 0; i < c.shape.size(); ++i)
      if (c.shape[i] == 'F') DeleteRecord(S(), static_cast<Integer>(i + 1));
    FCursor->Rebuild(nullptr, false);
    CheckConsistent();
    const TzvDataHead8 h = Head();
    EXPECT_EQ(h.NumRecs, c.numRecs);
    EXPECT_EQ(h.LastRec, c.lastRec);
    EXPECT_EQ(h.FreeRec, c.freeRec);
    EXPECT_EQ(h.FirstRec, c.firstRec);
    EXPECT_EQ(S().RecordMax(), c.lastRec);
    for (const auto& [slot, link] : c.marks) EXPECT_EQ(MarkAt(slot), link) << "slot " << slot;
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
}

TEST_F(RebuildTest, DamagedSlotsAreMarkedCountedKeptOutOfTheKeysAndNeverReused) {
  MakeAndOpen();
  for (Integer i = 1; i <= 7; ++i) Add("D" + std::to_string(i), i);
  const Word stored = GetU16(Raw(2).data());  // the check word before the spoiling
  SpoilSlot(2);
  const Word spoiled = [&] {
    Byte w[2];
    S().FDataHandle->ReadFrom(S().RecordOfs(2), w, 2);
    return GetU16(w);
  }();
  EXPECT_EQ(spoiled, stored);  // the stored check word stays: only the data changed
  SetMarkAt(4, 0xFFFD1234u);   // a mark in the damaged range, with a sound check word
  DeleteRecord(S(), 6);        // a free slot between the last live slot and ...
  SpoilSlot(7);                // ... a damaged slot behind every live one
  FCursor->Rebuild(nullptr, false);
  CheckConsistent();
  const TzvDataHead8 h = Head();
  EXPECT_EQ(MarkAt(2), 0xFFFE0000u + stored);
  EXPECT_EQ(MarkAt(4), 0xFFFD1234u);
  EXPECT_EQ(h.NumRecs, 3);
  EXPECT_EQ(h.BadRecs, 2);  // slot 7 went with the cut, and so did the free slot 6
  EXPECT_EQ(h.LastRec, 5);
  EXPECT_EQ(h.FreeRec, 0);
  // a rebuild of the marked table keeps the marks and the count
  FCursor->Rebuild(nullptr, false);
  CheckConsistent();
  EXPECT_EQ(MarkAt(2), 0xFFFE0000u + stored);
  EXPECT_EQ(Head().BadRecs, 2);
  // new records never land in a damaged slot
  for (const char* code : {"N1", "N2"}) {
    const Integer at = Add(code, 20);
    EXPECT_GT(at, 5) << code;
  }
  // reads of damaged slots report the damage, not a record
  std::vector<Byte> b(S().FRecBufSize);
  EXPECT_EQ(S().ReadRec({}, false, false, {zvInUse}, 2, b.data()), zvIgnored);
}

TEST_F(RebuildTest, RecordsWithoutANumberAreNumberedInSlotOrderAfterTheHighest) {
  MakeAndOpen();
  Add("A", 0);
  Add("B", 40);
  Add("C", -3);
  Add("D", 7);
  Add("E", 0);
  const Integer revBefore = RevOf(Raw(1).data());
  FCursor->Rebuild(nullptr, false);
  CheckConsistent();
  std::vector<Integer> ids;
  for (Integer i = 1; i <= 5; ++i) ids.push_back(IDOf(Raw(i).data()));
  EXPECT_EQ(ids, (std::vector<Integer>{41, 40, 42, 7, 43}));
  EXPECT_EQ(Head().AutoRec, 43);
  EXPECT_EQ(RevOf(Raw(1).data()), revBefore + 1);
  EXPECT_EQ(RevOf(Raw(2).data()), revBefore);
}

TEST_F(RebuildTest, NumberingAtTheAutoIncrementLimitFailsWithoutWritingTheHead) {
  MakeAndOpen();
  Add("A", 2147483647);
  Add("B", 0);
  DeleteRecord(S(), 1);
  Add("C", 2147483647);  // takes slot 1 again
  const TzvDataHead8 before = Head();
  EXPECT_EQ(ErrorOf([&] { FCursor->Rebuild(nullptr, false); }), "Table 'Rebuilt' at AutoInc limit 2147483647");
  EXPECT_EQ(Head(), before);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_EQ(WritesInProgress(), 0);
  // the whole-table lock went back: another open of the file can take it
  SharedPtr other = Open(Path("rebuild.dat"));
  other->LockTable();
  other->UnlockTable();
}

TEST_F(RebuildTest, TheRebuildHandlerDropsOrChangesRecords) {
  MakeAndOpen();
  for (const char* code : {"K1", "DROP", "K3", "CHG"}) Add(code, 0);
  EventProbe probe;
  S().AddRef(&probe);
  std::vector<Integer> seen;
  FTable.FRebuildFilter = [&](const Byte* Buf) {
    seen.push_back(FCursor->GetRecNo());
    const std::string code = CodeOf(Buf);
    if (code == "DROP") return false;
    if (code == "CHG") {
      TzvField f;
      f.Using(FTable.FActive.data());
      f.Using(S().FFieldDefs->FieldByName(u"Code")).SetAsString(u"NEW");
      FTable.FModified = true;
    }
    return true;
  };
  FCursor->FPosition.RecNo = 3;
  FCursor->Rebuild(nullptr, false);
  S().Release(&probe);
  CheckConsistent();
  EXPECT_EQ(seen, (std::vector<Integer>{1, 2, 3, 4}));
  EXPECT_EQ(FCursor->GetRecNo(), 3);  // the cursor stands where it stood
  EXPECT_EQ(LiveSlots(), (std::map<Integer, std::string>{{1, "K1"}, {3, "K3"}, {4, "NEW"}}));
  EXPECT_EQ(Head().FreeRec, 2);
  EXPECT_EQ(RevOf(Raw(4).data()), RevOf(Raw(3).data()) + 1);
  // the changed record is numbered like the rest
  EXPECT_EQ(IDOf(Raw(4).data()), 3);
}

TEST_F(RebuildTest, ReorderPutsTheRecordsInClusteringOrder) {
  struct Case {
    const char* name;
    TableShape shape;
    std::string clusterName;
    std::vector<std::string> order;  // codes in slot order afterwards
  };
  const std::vector<Case> cases = {
      {"clustered code index", {true, true, 10}, "", {"A", "B", "C", "D", "E"}},
      {"primary index clusters", {false, true, 10}, "", {"C", "A", "D", "E", "B"}},
      {"dictionary names the index", {false, true, 10}, "Code", {"A", "B", "C", "D", "E"}},
      {"no index: live records first", {true, false, 10}, "", {"E", "C", "D", "A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAndOpen(c.shape);
    FTable.FClusterIndex = UTF8ToString(c.clusterName);
    // slots: E(5) free C(1) D(4) free A(3) B(9)
    Add("E", 5);
    Add("X", 99);
    Add("C", 1);
    Add("D", 4);
    Add("Y", 98);
    Add("A", 3);
    Add("B", 9);
    DeleteRecord(S(), 2);
    DeleteRecord(S(), 5);
    FCursor->FPosition.RecNo = 6;  // on A
    FCursor->Rebuild(nullptr, true);
    CheckConsistent();
    std::vector<std::string> got;
    for (const auto& [slot, code] : LiveSlots()) got.push_back(code);
    EXPECT_EQ(got, c.order);
    const TzvDataHead8 h = Head();
    EXPECT_EQ(h.NumRecs, 5);
    EXPECT_EQ(h.LastRec, 5);
    EXPECT_EQ(h.FreeRec, 0);
    EXPECT_EQ(h.FirstRec, 1);
    EXPECT_EQ(LiveSlots()[FCursor->GetRecNo()], "A") << "the cursor follows its record";
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
}

TEST_F(RebuildTest, ReorderOfATableInOrderWritesNoSlot) {
  MakeAndOpen();
  for (const char* code : {"A", "B", "C", "D"}) Add(code, 0);
  FCursor->Rebuild(nullptr, false);  // numbers the records first
  const Integer w0 = S().FDataHandle->GetStats()->Stats.WriteCount;
  FCursor->Rebuild(nullptr, false);
  const Integer plain = S().FDataHandle->GetStats()->Stats.WriteCount - w0;
  const Integer w1 = S().FDataHandle->GetStats()->Stats.WriteCount;
  FCursor->Rebuild(nullptr, true);
  EXPECT_EQ(S().FDataHandle->GetStats()->Stats.WriteCount - w1, plain);
  CheckConsistent();
}

TEST_F(RebuildTest, ReorderMovesLongCyclesThroughASmallWindow) {
  // 2000-byte records: the window holds 8 slots, so most exchanges reach outside it
  MakeAndOpen({true, true, 2000});
  ASSERT_EQ(16384 / S().FDiskBufSize, 8);  // slots the reorder window holds
  const unsigned seed = 20261217;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  AddShuffled("R", 3, 60, rng, true);
  for (Integer slot : {7, 19, 33}) DeleteRecord(S(), slot);
  const std::map<Integer, std::string> before = LiveSlots();
  Integer progress = 0;
  FCursor->Rebuild([&](TObject*, bool) { ++progress; }, true);
  CheckConsistent();
  std::vector<std::string> got;
  for (const auto& [slot, code] : LiveSlots()) got.push_back(code);
  std::vector<std::string> want;
  for (const auto& [slot, code] : before) want.push_back(code);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  // scan: one call per even slot; reorder: one per slot placed; write: one per index
  EXPECT_EQ(progress, 60 / 2 + 57 + 2);
}

TEST_F(RebuildTest, AReorderThatCannotPlaceEveryRecordFailsBeforeMovingAny) {
  // the clustering index excludes null keys: a record with an empty code has no key in it
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(6));
  AddIndex(indexes, u"Code", u"Code", {}, {zixExcludeNull});
  AddIndex(indexes, u"Other", u"Code");
  TzvCreateOptions o;
  o.DataLevel = 13;
  CreateTableFiles(Path("partial.dat"), fields, indexes, o);
  FShared = Open(Path("partial.dat"));
  FShared->AddRef(nullptr);
  FCursor = std::make_unique<TzvCursor>(FShared.get());
  FCursor->InitCursor();
  FTable.FClusterIndex = u"Code";
  FTable.SizeBuffers(static_cast<size_t>(S().FRecBufSize + S().FCalcBufSize));
  FCursor->FOwner = &FTable;
  for (const char* code : {"B", "", "A"}) {
    std::vector<Byte> b(S().FRecBufSize, 0);
    std::copy(S().FDfltBuffer.begin(), S().FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S().FFieldDefs->FieldByName(u"Code")).SetAsString(UTF8ToString(code));
    S().ReadHead(true, false);
    TzvDataHead8 h = S().FDataHead;
    const Integer rec = S().AddRec({}, h, false);
    S().FDataHead = h;
    S().WriteRec({}, rec, b.data(), nullptr, -1);
    S().WriteHead(false);
    S().UnlockHead(false);
  }
  const std::string before = ReadFile("partial.dat");
  EXPECT_EQ(ErrorOf([&] { FCursor->Rebuild(nullptr, true); }), "Unable to permute with partial ordering");
  EXPECT_EQ(ReadFile("partial.dat"), before);
}

TEST_F(RebuildTest, ReclaimMovesLiveRecordsTogetherAndKeepsEveryKeyRight) {
  MakeAndOpen();
  Add("L1", 4);
  Add("F2", 5);
  Add("L3", 0);
  Add("B4", 6);
  Add("L5", 2);
  DeleteRecord(S(), 2);
  SpoilSlot(4);
  EventProbe probe;
  S().AddRef(&probe);
  FCursor->FPosition.RecNo = 3;
  Integer progress = 0;
  FCursor->Reclaim([&](TObject*, bool DidWork) {
    EXPECT_TRUE(DidWork);
    ++progress;
  });
  S().Release(&probe);
  CheckConsistent();
  EXPECT_EQ(LiveSlots(), (std::map<Integer, std::string>{{1, "L1"}, {2, "L3"}, {3, "L5"}}));
  EXPECT_EQ(FCursor->GetRecNo(), 2);
  const TzvDataHead8 h = Head();
  EXPECT_EQ(h.NumRecs, 3);
  EXPECT_EQ(h.LastRec, 3);
  EXPECT_EQ(h.FreeRec, 0);
  EXPECT_EQ(h.BadRecs, 0);
  EXPECT_EQ(h.AutoRec, 4);
  EXPECT_EQ(h.FirstRec, 0);  // reclaim leaves no first-record hint
  EXPECT_EQ(IDOf(Raw(2).data()), 0);  // numbers below 1 stay as they are
  EXPECT_EQ(S().RecordMax(), 3);
  EXPECT_EQ(progress, 2 + 2);  // slots 2 and 4, then one per index
  ASSERT_FALSE(probe.Events.empty());
  EXPECT_EQ(probe.Events.back(), (std::pair<TzvDataEvent, Integer>{zvTableResized, 0}));
}

TEST_F(RebuildTest, ReclaimPositionsAndDroppedRecords) {
  struct Case {
    const char* name;
    Integer position, expected;
    bool dropThird;
  };
  const std::vector<Case> cases = {
      {"on a moved record", 4, 3, false},
      {"on a free slot", 2, 0, false},
      {"on a record the handler drops", 3, 0, true},
      {"before the first record", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAndOpen();
    for (const char* code : {"A", "B", "C", "D"}) Add(code, 1);
    DeleteRecord(S(), 2);
    if (c.dropThird) FTable.FRebuildFilter = [&](const Byte* Buf) { return CodeOf(Buf) != "C"; };
    FCursor->FPosition.RecNo = c.position;
    FCursor->Reclaim(nullptr);
    EXPECT_EQ(FCursor->GetRecNo(), c.expected);
    CheckConsistent();
    FTable.FRebuildFilter = nullptr;
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
}

TEST_F(RebuildTest, ProgressRunsUnderTheWritePermissionAndTheWriteGate) {
  MakeAndOpen();
  for (Integer i = 1; i <= 4; ++i) Add("P" + std::to_string(i), i);
  std::vector<TObject*> senders;
  bool gateRefused = true;
  Integer held = 0;
  FCursor->Rebuild(
      [&](TObject* Sender, bool DidWork) {
        EXPECT_TRUE(DidWork);
        senders.push_back(Sender);
        held = std::max(held, FDb.FSession.WriteCount);
        if (BeginSafeAbortCheck()) {
          gateRefused = false;
          EndSafeAbortCheck();
        }
      },
      false);
  EXPECT_EQ(senders.size(), 2u + 2u);  // slots 2 and 4, then one per index
  EXPECT_EQ(senders.front(), nullptr);  // the stand-in dataset is no object
  EXPECT_TRUE(gateRefused);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_EQ(WritesInProgress(), 0);
}

TEST_F(RebuildTest, ASnapshotRefusesTheWritesAndLeavesTheTableAlone) {
  MakeAndOpen();
  Add("S1", 1);
  Add("S2", 2);
  DeleteRecord(S(), 1);
  FDb.FSession.Snapshot = true;
  const std::string before = ReadFile("rebuild.dat");
  EXPECT_EQ(ErrorOf([&] { FCursor->Rebuild(nullptr, false); }), "Snapshot in Progress");
  EXPECT_EQ(ErrorOf([&] { FCursor->Reclaim(nullptr); }), "Snapshot in Progress");
  EXPECT_EQ(ErrorOf([&] { FCursor->Empty(); }), "Snapshot in Progress");
  EXPECT_EQ(ReadFile("rebuild.dat"), before);
  FDb.FSession.Snapshot = false;
  SharedPtr other = Open(Path("rebuild.dat"));
  other->LockTable();  // nothing was left locked
  other->UnlockTable();
}

TEST_F(RebuildTest, OperationsRefusedInsideATransactionChangeNothing) {
  MakeAndOpen();
  Add("T1", 1);
  Add("T2", 2);
  DeleteRecord(S(), 1);
  const std::string before = ReadFile("rebuild.dat");
  FDb.Context()->StartTrans();
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"Rebuild", [&] { FCursor->Rebuild(nullptr, false); }},
      {"Reorder", [&] { FCursor->Rebuild(nullptr, true); }},
      {"Reclaim", [&] { FCursor->Reclaim(nullptr); }},
      {"Review", [&] { FCursor->Review(); }},
      {"CreateNewIndexs", [&] { FCursor->CreateNewIndexs(); }},
      {"WriteNewIndexs", [&] { FCursor->WriteNewIndexs(nullptr); }},
  };
  for (const auto& [name, op] : ops) EXPECT_EQ(ErrorOf(op), "Transaction active") << name;
  FDb.Context()->RollbackTrans();
  EXPECT_EQ(FCursor->FNewIndexs, nullptr);
  EXPECT_EQ(ReadFile("rebuild.dat"), before);
}

TEST_F(RebuildTest, AWholeTableLockHeldElsewhereStopsTheOperationBeforeAnyChange) {
  MakeAndOpen();
  Add("W1", 1);
  Add("W2", 2);
  DeleteRecord(S(), 1);
  const Integer tries = LockRetryCount, wait = LockRetryWait;
  const Cardinal timeout = RetryTimeout;
  LockRetryCount = 1;
  LockRetryWait = 1;
  RetryTimeout = 20;
  SharedPtr other = Open(Path("rebuild.dat"));
  other->LockTable();
  const std::string before = ReadFile("rebuild.dat");
  const std::string rebuild = ErrorOf([&] { FCursor->Rebuild(nullptr, false); });
  const std::string reclaim = ErrorOf([&] { FCursor->Reclaim(nullptr); });
  other->UnlockTable();
  LockRetryCount = tries;
  LockRetryWait = wait;
  RetryTimeout = timeout;
  EXPECT_NE(rebuild.find("locked by another user"), std::string::npos) << rebuild;
  EXPECT_EQ(reclaim, rebuild);
  EXPECT_EQ(ReadFile("rebuild.dat"), before);
  EXPECT_EQ(FDb.FSession.Acquired, 0);
  // a record lock of another process keeps the whole table too
  LockRetryCount = 1;
  LockRetryWait = 1;
  RetryTimeout = 20;
  ASSERT_EQ(other->LockRec(2, false, u"W2"), zvOK);
  const std::string locked = ErrorOf([&] { FCursor->Rebuild(nullptr, false); });
  other->UnlockRec(2);
  LockRetryCount = tries;
  LockRetryWait = wait;
  RetryTimeout = timeout;
  EXPECT_NE(locked.find("locked by another user"), std::string::npos) << locked;
  EXPECT_EQ(ReadFile("rebuild.dat"), before);
  FCursor->Rebuild(nullptr, false);  // with the lock gone the rebuild runs
  CheckConsistent();
}

TEST_F(RebuildTest, EmptyRemovesEveryRecordAndKeyAndRestartsTheCounters) {
  MakeAndOpen();
  for (Integer i = 1; i <= 5; ++i) Add("E" + std::to_string(i), i * 10);
  FCursor->Rebuild(nullptr, false);
  EXPECT_EQ(Head().AutoRec, 50);
  FCursor->FReindexCount = 7;
  FCursor->Empty();
  EXPECT_EQ(Head(), TzvDataHead8{});
  EXPECT_EQ(S().RecordMax(), 0);
  EXPECT_EQ(FCursor->FReindexCount, 0);
  for (Integer k = 0; k < S().TreeCount(); ++k) EXPECT_TRUE(S().GetTree(k)->Entries().empty());
  CheckConsistent();
  // numbering starts again from 1
  Add("N", 0);
  FCursor->Rebuild(nullptr, false);
  EXPECT_EQ(IDOf(Raw(1).data()), 1);
}

TEST_F(RebuildTest, ResizeAppliesOnlyTheGivenCounters) {
  MakeAndOpen();
  for (Integer i = 1; i <= 4; ++i) Add("R" + std::to_string(i), i);
  WriteHeadAs({4, 4, 0, 4, 3, 1});
  FCursor->Resize({kKeep, 6, kKeep, 9, kKeep, kKeep});
  EXPECT_EQ(Head(), (TzvDataHead8{4, 6, 0, 9, 3, 1}));
  EXPECT_EQ(S().RecordMax(), 6);  // the file grew to six slots
  FCursor->Resize({kKeep, 2, kKeep, kKeep, kKeep, kKeep});
  EXPECT_EQ(S().RecordMax(), 2);
  EXPECT_EQ(Head().BadRecs, 3);
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
}

TEST_F(RebuildTest, ReviewCutsTheHeadBackToATruncatedFile) {
  MakeAndOpen();
  for (Integer i = 1; i <= 6; ++i) Add("V" + std::to_string(i), i);
  // the file loses its last two slots and half of the one before
  const Int64 cut = S().RecordOfs(4) + S().FDiskBufSize / 2;
  S().FDataHandle->Resize(cut);
  FCursor->Review();
  EXPECT_EQ(Head().LastRec, 3);
  EXPECT_EQ(S().FDataHandle->Length(), S().RecordOfs(4));
  // the records the file still holds are whole; a rebuild then sets the counters right
  FCursor->Rebuild(nullptr, false);
  EXPECT_EQ(LiveSlots(), (std::map<Integer, std::string>{{1, "V1"}, {2, "V2"}, {3, "V3"}}));
  CheckConsistent();
}

TEST_F(RebuildTest, ResyncReadsWhatAnotherProcessWrote) {
  MakeAndOpen();
  Add("A", 1);
  SharedPtr other = Open(Path("rebuild.dat"));
  std::vector<Byte> b = Rec("B", 2);
  AddRecord(*other, b);
  b = Rec("C", 3);
  AddRecord(*other, b);
  FCursor->FPosition.RecNo = 1;
  FCursor->Resync();
  EXPECT_EQ(S().FDataHead.NumRecs, 3);
  EXPECT_EQ(S().FDataHead.LastRec, 3);
  EXPECT_EQ(FCursor->GetRecNo(), 1);
  std::vector<std::string> codes;
  for (const auto& [key, rec] : S().GetTree(1)->Entries()) codes.push_back(CodeOf(Raw(rec).data()));
  EXPECT_EQ(codes, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(RebuildTest, AnIndexRebuildSetForAddsIsWrittenWholeAndFreed) {
  MakeAndOpen();
  for (const char* code : {"A", "B", "C"}) Add(code, 1);
  // the keys on file are spoiled: the set written afterwards replaces them all
  KeyOp(1, Raw(2), 2, false);
  FCursor->CreateNewIndexs();
  ASSERT_NE(FCursor->FNewIndexs, nullptr);
  TzvNewIndexs* set = FCursor->FNewIndexs;
  FCursor->CreateNewIndexs();  // a second call keeps the open set
  EXPECT_EQ(FCursor->FNewIndexs, set);
  EXPECT_EQ(FCursor->FReindexCount, 3);
  for (Integer i = 1; i <= 3; ++i) set->Make(i, Raw(i).data());
  Integer progress = 0;
  FCursor->WriteNewIndexs([&](TObject*, bool) { ++progress; });
  EXPECT_EQ(FCursor->FNewIndexs, nullptr);
  EXPECT_EQ(progress, 2);
  CheckConsistent();
  EXPECT_EQ(FDb.FSession.WriteCount, 0);
  EXPECT_EQ(FDb.FSession.Acquired, 1);
}

TEST_F(RebuildTest, AnEmptyIndexRebuildSetIsWrittenOnlyForAnEmptyTable) {
  MakeAndOpen();
  Add("A", 1);
  KeyOp(1, Raw(1), 1, false);  // a damaged index that an empty set must not "repair" away
  FCursor->CreateNewIndexs();
  FCursor->WriteNewIndexs(nullptr);
  EXPECT_EQ(FCursor->FNewIndexs, nullptr);
  EXPECT_TRUE(S().GetTree(1)->Entries().empty());
  EXPECT_EQ(S().GetTree(0)->Entries().size(), 1u);
  EXPECT_EQ(FDb.FSession.Acquired, 0);
  // on an empty table the set's (no) keys are written
  FCursor->Empty();
  FCursor->CreateNewIndexs();
  EXPECT_EQ(FCursor->FReindexCount, 0);
  FCursor->WriteNewIndexs(nullptr);
  CheckConsistent();
}

TEST_F(RebuildTest, ATrackedTableRecordsWhatTheHandlerDroppedOrChanged) {
  for (const bool suspended : {false, true}) {
    SCOPED_TRACE(suspended ? "tracking suspended" : "tracked");
    TrackingDatabase db;
    db.Code = [this](const Byte* B) { return B ? CodeOf(B) : std::string("-"); };
    db.FDisableTrack = suspended ? 1 : 0;
    MakeAndOpen();
    FCursor->FDatabase = &db;
    FTable.FDb = &db;
    FTable.FRebuildWords = true;
    for (const char* code : {"K1", "DROP", "CHG"}) Add(code, 5);
    CacheProbe cache;
    cache.Code = db.Code;
    S().AddRef(&cache);
    FTable.FRebuildFilter = [&](const Byte* Buf) {
      const std::string code = CodeOf(Buf);
      if (code == "DROP") return false;
      if (code == "CHG") {
        TzvField f;
        f.Using(FTable.FActive.data());
        f.Using(S().FFieldDefs->FieldByName(u"Code")).SetAsString(u"NEW");
        FTable.FModified = true;
      }
      return true;
    };
    FCursor->Rebuild(nullptr, false);
    S().Release(&cache);
    CheckConsistent();
    EXPECT_EQ(cache.Events, (std::vector<CacheProbe::Heard>{{zvRecordDeleted, 2, "DROP"}, {zvRecordUpdated, 3, "NEW"}}));
    EXPECT_EQ(db.Words, (std::vector<std::string>{"K1", "NEW"}));
    if (suspended) {
      EXPECT_TRUE(db.Changes.empty());
    } else {
      ASSERT_EQ(db.Changes.size(), 2u);
      EXPECT_EQ(db.Changes[0], (TrackingDatabase::Change{'D', "DROP", "-", 0}));
      EXPECT_EQ(db.Changes[1].Type, 'U');
      EXPECT_EQ(db.Changes[1].Old, "CHG");
      EXPECT_EQ(db.Changes[1].New, "NEW");
      EXPECT_GT(db.Changes[1].Size, S().FMarkOffset);  // the change reaches past the mark
    }
    FTable.FRebuildFilter = nullptr;
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
}

TEST_F(RebuildTest, AFailureAtAnyStepLosesNoRecordAndARebuildAfterwardsFinishesTheRepair) {
  const bool journalWas = JournalEnabled;
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal on: a failure undoes every write" : "journal off: writes stay");
    JournalEnabled = journal;
    MakeAndOpen({true, true, 2000});
    ASSERT_EQ(16384 / S().FDiskBufSize, 8);  // slots the reorder window holds
    const unsigned seed = 424242;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    AddShuffled("F", 2, 24, rng, false);
    for (Integer slot : {3, 11, 24}) DeleteRecord(S(), slot);
    SpoilSlot(8);
    // every record that can be read, wherever it stands in the file
    auto everyRecord = [&] {
      std::multiset<std::string> out;
      for (Integer i = 1; i <= S().RecordMax(); ++i) {
        std::vector<Byte> b(S().FRecBufSize, 0);
        S().ReadRec({}, false, false, {zvInUse, zvDelete, zvCorrupt}, i, b.data());
        if (GetI32(b.data() + S().FMarkOffset) == kzvMarkInUse) out.insert(CodeOf(b.data()));
      }
      return out;
    };
    const std::multiset<std::string> records = everyRecord();
    ASSERT_EQ(records.size(), 20u);
    SharedPtr other = Open(Path("rebuild.dat"));
    Integer failures = 0;
    for (Integer n = 1; n < 200; ++n) {
      SCOPED_TRACE("failing at progress call " + std::to_string(n));
      const std::string data = ReadFile("rebuild.dat"), index = ReadFile("rebuild.IDX");
      const TzvDataHead8 head = Head();
      FCursor->FPosition.RecNo = 5;
      Integer calls = 0;
      const std::string error = ErrorOf([&] {
        FCursor->Rebuild(
            [&](TObject*, bool) {
              if (++calls == n) throw EAbort(u"stopped");
            },
            true);
      });
      if (error.empty()) break;
      ++failures;
      EXPECT_EQ(error, "stopped");
      EXPECT_EQ(everyRecord(), records);
      EXPECT_EQ(S().FCacheReadCount, 0);
      EXPECT_EQ(FDb.FSession.WriteCount, 0);
      EXPECT_EQ(WritesInProgress(), 0);
      other->LockTable();  // the whole-table lock went back
      other->UnlockTable();
      if (journal) {
        EXPECT_EQ(ReadFile("rebuild.dat"), data);
        EXPECT_EQ(ReadFile("rebuild.IDX"), index);
        EXPECT_EQ(S().FDataHead, head) << "the head in memory was read again";
        EXPECT_EQ(FCursor->GetRecNo(), 5);
      }
    }
    EXPECT_GT(failures, 20);  // failures came in the scan, the moves and the index writes
    CheckConsistent();
    std::vector<std::string> got;
    for (const auto& [slot, code] : LiveSlots()) got.push_back(code);
    EXPECT_EQ(got, std::vector<std::string>(records.begin(), records.end()));
    for (const auto& entry : std::filesystem::directory_iterator(FDir))
      EXPECT_FALSE(IsJournalName(UTF8ToString(entry.path().filename().string()))) << "journal left behind";
    other.reset();
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
  JournalEnabled = journalWas;
}

TEST_F(RebuildTest, ReclaimAndReorderKeepEveryFieldAtEveryDataLevel) {
  // the standard table: Code (primary, unique), Name, Amount (enciphered), Count
  for (const Integer level : {7, 8, 9, 10, 11, 12, 13}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string name = "L" + std::to_string(level) + ".DAT";
    FShared = Open(MakeTable(name, level));
    FShared->AddRef(nullptr);
    FCursor = std::make_unique<TzvCursor>(FShared.get());
    FCursor->InitCursor();
    FCursor->FDatabase = &FDb;
    std::map<std::string, double> amounts;
    for (Integer i = 1; i <= 30; ++i) {
      const String code = u"C" + IntToStr(1000 - i);
      auto b = Record(S(), code, u"Name " + IntToStr(i % 7), i * 1.25, i % 5);
      AddRecord(S(), b);
      if (i % 3 != 0) amounts[StringToUTF8(code)] = i * 1.25;
    }
    for (Integer i = 3; i <= 30; i += 3) DeleteRecord(S(), i);
    auto readAll = [&] {
      std::map<std::string, double> out;
      std::vector<std::string> codes;
      for (const auto& [slot, code] : LiveSlots()) {
        std::vector<Byte> b(S().FRecBufSize, 0);
        EXPECT_EQ(S().ReadRec({}, false, false, {zvInUse}, slot, b.data()), zvOK);
        TzvField f;
        f.Using(b.data());
        out[code] = f.Using(S().FFieldDefs->FieldByName(u"Amount")).GetAsFloat();
        codes.push_back(code);
      }
      return std::make_pair(out, codes);
    };
    FCursor->Reclaim(nullptr);
    CheckConsistent();
    EXPECT_EQ(Head().LastRec, 20);
    auto [afterReclaim, reclaimOrder] = readAll();
    EXPECT_EQ(afterReclaim, amounts);
    EXPECT_FALSE(std::is_sorted(reclaimOrder.begin(), reclaimOrder.end()));
    FCursor->Rebuild(nullptr, true);
    CheckConsistent();
    auto [afterReorder, reorderOrder] = readAll();
    EXPECT_EQ(afterReorder, amounts);
    // level 7 keeps no primary mark, so no clustering index is found and nothing moves
    if (level == 7) {
      EXPECT_EQ(reorderOrder, reclaimOrder);
    } else {
      EXPECT_TRUE(std::is_sorted(reorderOrder.begin(), reorderOrder.end()));
    }
    FCursor.reset();
    FShared.reset();
  }
}

TEST_F(RebuildTest, ReorderSortsTablesOfRandomShapes) {
  const unsigned seed = 7301;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (Integer round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    MakeAndOpen({true, true, 2000});  // eight slots to the window
    const Integer count = 1 + static_cast<Integer>(rng() % 40);
    AddShuffled("S", 2, count, rng, true);
    for (Integer slot = 1; slot <= count; ++slot) {
      const unsigned roll = rng() % 8;
      if (roll == 0) DeleteRecord(S(), slot);
      if (roll == 1) SpoilSlot(slot);
    }
    std::vector<std::string> want;
    for (const auto& [slot, code] : LiveSlots()) want.push_back(code);
    std::sort(want.begin(), want.end());
    FCursor->Rebuild(nullptr, true);
    CheckConsistent();
    std::vector<std::string> got;
    for (const auto& [slot, code] : LiveSlots()) got.push_back(code);
    EXPECT_EQ(got, want);
    EXPECT_EQ(Head().LastRec, static_cast<Integer>(want.size()));
    FCursor.reset();
    FShared.reset();
    std::filesystem::remove(PathA("rebuild.dat"));
    std::filesystem::remove(PathA("rebuild.IDX"));
  }
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

// A rebuild that meets a key twice in a unique index shows each repeat to the dataset, with
// its cursor standing on the repeated record; the build goes on.
TEST_F(RebuildTest, RepeatedKeysOfAUniqueIndexReachTheDataset) {
  MakeAndOpen();
  for (Integer i = 1; i <= 3; ++i) Add("C" + std::to_string(i), i);
  auto twin = Rec("C1", 3);
  S().WriteRec({}, 3, twin.data(), nullptr, -1);
  FTable.FCursor = FCursor.get();
  FCursor->Rebuild(nullptr, false);
  ASSERT_EQ(FTable.FReindexed.size(), 1u);
  EXPECT_EQ(FTable.FReindexed[0].first, u"Code");
  EXPECT_EQ(FTable.FReindexed[0].second, 3);
}

}  // namespace
}  // namespace ledgora::test
