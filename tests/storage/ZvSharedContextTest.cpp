// The engine inside a transaction (through a stand-in share context), the data cache
// switches, references, version checks and whole-index operations.
#include "ZvNewIndexs.h"
#include "ZvShared.h"

#include <gtest/gtest.h>

#include <set>

#include "SysUtils.h"
#include "ZvNodeCache.h"
#include "uChecksum.h"
#include "ZvEngineFixture.h"

namespace ledgora {
namespace {

using test::EngineFixture;
using test::ErrorOf;

struct Context : IzvShareContext {
  std::set<Integer> Heads, Recs;
  bool Acquiring = true;
  std::vector<Integer> Deleted;
  bool InContext(Integer HeadID, bool Acquire) override {
    if (Acquire && Acquiring) Heads.insert(HeadID);
    return Heads.count(HeadID) != 0;
  }
  bool RecCaptured(Integer RecNo) override { return Recs.count(RecNo) != 0; }
  std::vector<Integer>& DeletedNodes() override { return Deleted; }
};

struct Cursor : IzvCursor {
  Integer Locked = 0;
  bool Joined = false;
  bool CaptureActive() const override { return Joined; }
  Integer PositionRecNo() const override { return Locked; }
  bool EditingRecord() const override { return false; }
  Integer LockedRecNo() const override { return Locked; }
};

class SharedContext : public EngineFixture {};

TEST_F(SharedContext, CapturedRecordsKeepTheirLocks) {
  const String path = MakeTable("CTX.DAT", 13);
  auto s = Open(path);
  for (int i = 1; i <= 3; ++i) {
    auto b = Record(*s, u"K" + IntToStr(i), u"n", 1, i);
    AddRecord(*s, b);
  }
  Context ctx;
  Cursor a;
  ASSERT_EQ(s->HoldLock(&a, 2, false, u"R2"), zvOK);
  const Integer locks = s->FDataHandle->LockCount();
  s->FShareCtx = &ctx;
  ctx.Recs.insert(2);
  ctx.Recs.insert(3);
  // a captured record counts as held without an OS lock
  EXPECT_EQ(s->HoldLock(&a, 3, false, u"R3"), zvOK);
  EXPECT_EQ(s->FDataHandle->LockCount(), locks);
  // releasing the cursor's locks leaves the transaction's OS lock in place
  s->ReleaseLocks(&a, false);
  EXPECT_EQ(s->FLockMap->GetCount(), 0);
  EXPECT_EQ(s->FDataHandle->LockCount(), locks);
  s->FShareCtx = nullptr;
  s->UnlockRec(2);
}

TEST_F(SharedContext, CapturedElementDropsItsLockOnlyWhenNoCursorHoldsIt) {
  const String path = MakeTable("ELEM.DAT", 12);
  auto s = Open(path);
  auto b = Record(*s, u"K", u"n", 1, 1);
  AddRecord(*s, b);
  Cursor a;
  a.Locked = 1;
  ASSERT_EQ(s->HoldLock(&a, 1, false, u"R1"), zvOK);
  const Integer held = s->FDataHandle->LockCount();
  {
    TzvRecMap captured(s.get(), true);
    captured.CaptureRec(1, &a, zvUpdated);
  }  // the cursor still holds record 1: its lock stays
  EXPECT_EQ(s->FDataHandle->LockCount(), held);
  EXPECT_EQ(s->FLockMap->GetCount(), 1);
  // the cursor moved on and went away: the element gives the lock back
  a.Locked = 0;
  s->FLockMap->Release(&a);
  {
    TzvRecMap captured(s.get(), true);
    captured.CaptureRec(1, &a, zvUpdated);
  }
  EXPECT_EQ(s->FLockMap->GetCount(), 0);
  EXPECT_LT(s->FDataHandle->LockCount(), held);
}

TEST_F(SharedContext, NodesFreedInATransactionAreReusedLastFirst) {
  auto s = Open(MakeKeyTable("NODES.DAT", 13, 4, false));
  s->LockBTree();
  const Integer a = s->AddNode(), b = s->AddNode(), c = s->AddNode();
  Context ctx;
  s->FShareCtx = &ctx;
  s->DeleteNode(a, false);
  s->DeleteNode(b, false);
  EXPECT_EQ(s->FKeyHead.FreeNode, 0);  // waiting in the transaction, not in the file
  EXPECT_EQ(s->AddNode(), b);
  EXPECT_EQ(s->AddNode(), a);
  EXPECT_EQ(s->AddNode(), c + 1);
  s->FShareCtx = nullptr;
  s->UnlockBTree(true);
}

TEST_F(SharedContext, CapturedTreeHeadIsLeftToTheTransaction) {
  auto s = Open(MakeKeyTable("TXT.DAT", 13, 4, false));
  Context ctx;
  s->FShareCtx = &ctx;
  TzvTree* t = s->GetTree(0);
  const Integer gen = t->FTreeHead.GenKeys;
  ASSERT_TRUE(t->AddKey(reinterpret_cast<const Byte*>("AAAA"), 1));
  // the change stays in memory until the commit writes the tree forced
  EXPECT_GT(t->DirtyCount(), 0);
  EXPECT_EQ(t->FLockCount, 1);
  // what the commit does: the tree and the index head written and unlocked forced
  t->WriteTree(true);
  t->UnlockTree(loExcl, true);
  s->WriteBTree(true);
  s->UnlockBTree(true);
  EXPECT_EQ(t->FTreeHead.GenKeys, gen + 1);
  s->FShareCtx = nullptr;
  s.reset();
  auto again = Open(Path("TXT.DAT"));
  EXPECT_EQ(again->GetTree(0)->Entries().size(), 1u);
}

TEST_F(SharedContext, DataCacheSwitches) {
  const String path = MakeTable("CACHE.DAT", 13);
  auto s = Open(path);
  for (int i = 1; i <= 10; ++i) {
    auto b = Record(*s, u"K" + IntToStr(i), u"n", 1, i);
    AddRecord(*s, b);
  }
  s->EnableReadCache(4);
  EXPECT_EQ(s->FCacheRecs, 4);
  EXPECT_EQ(s->FDataHandle->GetCacheSize(), 4 * s->FDiskBufSize);
  EXPECT_TRUE(s->TryReadCache(2));
  s->SpanReadCache(1, 4);
  EXPECT_FALSE(s->TryReadCache(2));
  EXPECT_FALSE(s->TryReadCache(11));  // beyond the last record
  std::vector<Byte> buf(s->FRecBufSize);
  EXPECT_EQ(s->ReadRec({cmRead}, false, false, {zvInUse}, 3, buf.data()), zvOK);
  s->DisableReadCache();
  EXPECT_EQ(s->FDataHandle->GetCacheSize(), 0);
  EXPECT_EQ(ErrorOf([&] { s->DisableReadCache(); }), "Assertion failure");
  // write-back: reads see the unflushed writes
  s->EnableWriteCache(true);
  EXPECT_EQ(s->FHeadCount, 1);
  auto b = Record(*s, u"NEW", u"n", 1, 99);
  TzvDataHead8 h = s->FDataHead;
  const Integer rec = s->AddRec({}, h, true);
  s->FDataHead = h;
  s->WriteRec({}, rec, b.data(), nullptr, -1);
  ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, rec, buf.data()), zvOK);
  TzvField f;
  EXPECT_EQ(f.Using(buf.data()).Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger(), 99);
  s->WriteHead(false);
  s->DisableWriteCache(true);
  EXPECT_EQ(s->FHeadCount, 0);
  auto other = Open(path);
  EXPECT_EQ(other->FDataHead.LastRec, 11);
}

TEST_F(SharedContext, ReferencesFreeTheObjectAtTheLastRelease) {
  const String path = MakeTable("REF.DAT", 13);
  auto* s = new TzvShared(nullptr, nullptr, true);
  s->FBaseName = path;
  s->Open(true);
  Cursor a, clone;
  s->AddRef(&a);
  s->AddRef(&clone);
  s->Release(&clone);
  EXPECT_TRUE(s->IsOpen());
  EXPECT_EQ(s->FCursors.size(), 1u);
  s->Release(&a);  // frees it; the sanitizer runs would report a leak otherwise
}

TEST_F(SharedContext, ClientAndFileReleases) {
  struct Row { const char16_t* Client; const char* Expect; };
  const String path = MakeTable("VER.DAT", 12);  // written by "7.0H"
  for (Row r : {Row{u"7.0H", ""}, Row{u"7.0Q", "You can not use a Quennet client to access a Halvex server."},
                Row{u"6.0H", "You must perform a server upgrade to access this data."},
                Row{u"080H", "You must use an earlier client to access this data."}}) {
    SCOPED_TRACE(StringToUTF8(r.Client));
    TzvSessionParams p;
    p.FVersion = r.Client;
    const std::string err = ErrorOf([&] { Open(path, &p); });
    if (*r.Expect == 0)
      EXPECT_EQ(err, "");
    else
      EXPECT_EQ(err.rfind(r.Expect, 0), 0u) << err;
  }
}

TEST_F(SharedContext, ResetAndEmptyIndexFile) {
  const String path = MakeKeyTable("RESET.DAT", 13, 4, false);
  auto s = Open(path);
  for (Integer r = 1; r <= 200; ++r) ASSERT_TRUE(s->GetTree(0)->AddKey(reinterpret_cast<const Byte*>("ABCD"), r));
  EXPECT_GT(s->FKeyHead.LastNode, 1);
  s->EmptyBTree();
  EXPECT_EQ(s->FKeyHead.LastNode, 0);
  EXPECT_EQ(ReadFile("RESET.IDX").size(), 1024u);  // only the heads' node
  EXPECT_TRUE(s->GetTree(0)->Entries().empty());
  // a rebuild over the same file continues the key generation
  ASSERT_TRUE(s->GetTree(0)->AddKey(reinterpret_cast<const Byte*>("ABCD"), 1));
  const Integer gen = s->GetTree(0)->FTreeHead.GenKeys;
  std::vector<std::vector<TzvShared::TKeyEntry>> keys(1);
  keys[0].push_back({"WXYZ", 5});
  s->FDataHead.NumRecs = 1;
  s->CreateBTree(keys);
  EXPECT_EQ(s->GetTree(0)->FTreeHead.GenKeys, gen + 2);
  ASSERT_EQ(s->GetTree(0)->Entries().size(), 1u);
  EXPECT_EQ(s->GetTree(0)->Entries()[0].second, 5);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedRebuild : public test::EngineFixture {};

// Rebuilding the indexes of a table opened without them: a missing index file is created; an
// existing one of the same kind continues each tree's key generation, one of another kind
// starts it again.
TEST_F(SharedRebuild, CreateBTreeMakesOrReusesTheIndexFile) {
  struct Row { const char* Name; int Existing; Integer Gen; };
  for (Row r : {Row{"missing", 0, 2}, Row{"same kind", 1, 0}, Row{"other kind", 2, 2}}) {
    SCOPED_TRACE(r.Name);
    const std::string base = std::string("RB") + std::to_string(r.Existing);
    const String path = MakeTable(base + ".DAT", 13);
    Integer oldGen = 0;
    {
      auto s = Open(path);
      for (int i = 1; i <= 30; ++i) {
        auto b = Record(*s, u"K" + IntToStr(i), u"N", 1, i);
        AddRecord(*s, b);
      }
      oldGen = s->GetTree(0)->FTreeHead.GenKeys;
    }
    if (r.Existing == 0) std::filesystem::remove(PathA(base + ".IDX"));
    if (r.Existing == 2) {
      MakeTable("OTHER.DAT", 9);
      std::filesystem::copy_file(PathA("OTHER.IDX"), PathA(base + ".IDX"),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::remove(PathA("OTHER.DAT"));
      std::filesystem::remove(PathA("OTHER.IDX"));
    }
    test::SharedPtr s(new TzvShared(nullptr, nullptr, true));
    s->FBaseName = path;
    s->FNonIndexed = true;
    s->Open(true);
    std::vector<std::vector<TzvShared::TKeyEntry>> keys(2);
    std::vector<Byte> buf(s->FRecBufSize);
    for (Integer rec = 1; rec <= s->FDataHead.LastRec; ++rec) {
      ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, rec, buf.data()), zvOK);
      for (Integer i = 0; i < 2; ++i) {
        TzvIndexDef* d = s->FIndexDefs->GetItem(i);
        std::string k(d->FIndexDesc.FKeySize + 1, '\0');
        d->MakeKey(buf.data(), reinterpret_cast<Byte*>(k.data()), nullptr);
        k.resize(d->FIndexDesc.FKeySize);
        keys[i].push_back({k, rec});
      }
    }
    s->CreateBTree(keys);
    const Integer gen = s->GetTree(0)->FTreeHead.GenKeys;
    EXPECT_EQ(gen, r.Existing == 1 ? oldGen + 2 : r.Gen);
    s.reset();
    auto again = Open(path);
    EXPECT_EQ(again->GetTree(0)->Entries().size(), 30u);
    EXPECT_EQ(again->GetTree(1)->Entries().size(), 30u);
    EXPECT_EQ(again->GetTree(0)->CheckConsistency(), u"");
  }
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedDebug : public test::EngineFixture {};

// A node changed in the file behind the cache's back is caught by the debug comparison; with
// the node safe check a cached node that no longer checks out is reported as damaged.
TEST_F(SharedDebug, CacheChecksCatchNodesThatDifferFromTheFile) {
  const String path = MakeKeyTable("DBG.DAT", 13, 4, false);
  TzvSessionParams p;
  auto s = Open(path, &p);
  TzvTree* t = s->GetTree(0);
  for (Integer r = 1; r <= 3; ++r) ASSERT_TRUE(t->AddKey(reinterpret_cast<const Byte*>("KKKK"), r));
  ASSERT_TRUE(t->FindKey(reinterpret_cast<const Byte*>("KKKK"), 2, true));
  // another writer's bytes, without a change of the key generation
  std::string idx = ReadFile("DBG.IDX");
  idx[1024 + 6 + 8] = 'J';
  Byte* n = reinterpret_cast<Byte*>(idx.data()) + 1024;
  PutU16(n, Crc16(n + 2, 1022, 0x5A56));
  WriteFile("DBG.IDX", idx);
  NodeCache().DebugCache = true;
  t->ReleaseTree(false);  // forget the path copies, keep nothing: the next read fills the cache
  ASSERT_TRUE(t->FindKey(reinterpret_cast<const Byte*>("JKKK"), 1, true));
  // now cached; change the file again
  idx[1024 + 6 + 8] = 'K';
  PutU16(n, Crc16(n + 2, 1022, 0x5A56));
  WriteFile("DBG.IDX", idx);
  for (auto& path_entry : t->FCache) path_entry.NodeID = 0;
  const std::string err = ErrorOf([&] { t->FindKey(reinterpret_cast<const Byte*>("KKKK"), 2, true); });
  NodeCache().DebugCache = false;
  EXPECT_NE(err.find("BTree Read mismatch DBG node 1"), std::string::npos) << err;
}

TEST_F(SharedDebug, TransferLocksGivesEntriesToTheOtherCursor) {
  struct Cur : IzvCursor {
    bool CaptureActive() const override { return false; }
    Integer PositionRecNo() const override { return 0; }
    bool EditingRecord() const override { return false; }
    Integer LockedRecNo() const override { return 0; }
  } a, b;
  const String path = MakeTable("TRF.DAT", 13);
  auto s = Open(path);
  for (int i = 1; i <= 2; ++i) {
    auto buf = Record(*s, u"K" + IntToStr(i), u"n", 1, i);
    AddRecord(*s, buf);
  }
  ASSERT_EQ(s->HoldLock(&a, 1, false, u"R1"), zvOK);
  ASSERT_EQ(s->HoldLock(&a, 2, false, u"R2"), zvOK);
  s->TransferLocks(&a, &b);
  EXPECT_EQ(s->FLockMap->FindRec(1)->FCursor, &b);
  EXPECT_NE(ErrorOf([&] { s->ReleaseLock(&a, 2); }), "");
  s->ReleaseLocks(&b, false);
  EXPECT_EQ(s->FLockMap->GetCount(), 0);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedEvents : public test::EngineFixture {};

TEST_F(SharedEvents, RecordReadsAreLoggedWithTheirOwnersAndCachesHearOfChanges) {
  struct Cur : IzvCursor {
    String Name;
    bool Cache = false;
    std::vector<Integer> Heard;
    bool CaptureActive() const override { return false; }
    Integer PositionRecNo() const override { return 0; }
    bool EditingRecord() const override { return false; }
    Integer LockedRecNo() const override { return 0; }
    String OwnerName() const override { return Name; }
    bool KeepsMemCache() const override { return Cache; }
    void CacheEvent(IzvCursor*, TzvDataEvent, Integer RecNo, const Byte*) override { Heard.push_back(RecNo); }
  } a, b, c;
  a.Name = u"Form.Customers";
  b.Name = u"Query.Sql.Lookup";
  c.Cache = true;
  const String path = MakeTable("EVT.DAT", 13);
  auto s = Open(path);
  auto rec = Record(*s, u"K", u"n", 1, 1);
  AddRecord(*s, rec);
  s->AddRef(&a);
  s->AddRef(&b);
  s->AddRef(&c);
  ClearIOEvents();
  SetIOClasses({ioData});
  SetIOLogging(true);
  std::vector<Byte> buf(s->FRecBufSize);
  ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, 1, buf.data()), zvOK);
  s->GetTree(0)->FindKey(buf.data() + 6, 1, true);  // node reads are not in the class set
  SetIOLogging(false);
  std::vector<TzvIOEvent> events;
  ForEachIOEvent([&](void*, const TzvIOEvent& E) { events.push_back(E); }, nullptr);
  ClearIOEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Op, ioReadRec);
  EXPECT_EQ(events[0].Param, 1);
  EXPECT_EQ(events[0].TableName, u"EVT");
  EXPECT_EQ(events[0].OwnerNames, u"Form.Customers, Query.Sql.Lookup");
  EXPECT_TRUE(s->IsCached());
  s->CacheEvent(&a, zvRecordUpdated, 1, buf.data());
  EXPECT_EQ(c.Heard, std::vector<Integer>{1});
  EXPECT_TRUE(a.Heard.empty());
  // the references go again without freeing the test's object
  s->FRefCount += 3;
  s->Release(&a);
  s->Release(&b);
  s->Release(&c);
  EXPECT_FALSE(s->IsCached());
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedBuildEvents : public test::EngineFixture {};

std::string Format4(Integer R) {
  std::string s = std::to_string(R);
  return std::string(4 - s.size(), '0') + s;
}

// A rebuild reports every repeated key of a unique index, goes on when the report fails, and
// calls the progress callback as the nodes fill.
TEST_F(SharedBuildEvents, RepeatedUniqueKeysAndProgress) {
  auto s = Open(MakeKeyTable("UNIQ.DAT", 13, 4, true));
  std::vector<std::vector<TzvShared::TKeyEntry>> keys(1);
  for (Integer r = 1; r <= 400; ++r) keys[0].push_back({r % 100 == 0 ? std::string("DUPL") : Format4(r), r});
  s->FDataHead.NumRecs = 400;
  std::vector<std::pair<Integer, Integer>> repeated;
  Integer progress = 0;
  TzvShared::TzvBuildEvents events;
  events.ReIndex = [&repeated](Integer IndexNo, Integer RecNo) {
    repeated.push_back({IndexNo, RecNo});
    if (RecNo == 300) throw Exception(u"refused by the event");
  };
  events.Progress = [&progress](TzvTree*) { ++progress; };
  s->CreateBTree(keys, &events);
  // records 100, 200, 300 and 400 share one key: each after the first is reported
  EXPECT_EQ(repeated, (std::vector<std::pair<Integer, Integer>>{{0, 200}, {0, 300}, {0, 400}}));
  EXPECT_GT(progress, 0);
  EXPECT_EQ(s->GetTree(0)->Entries().size(), 400u);
  EXPECT_EQ(s->GetTree(0)->CheckConsistency(), u"");
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedPrivateIndexes : public test::EngineFixture {};

// A cursor that leaves hands each private index to a cursor that has it active; the others go.
TEST_F(SharedPrivateIndexes, PassToTheCursorUsingThemOrGo) {
  struct Cur : IzvCursor, IzvIndexCursor {
    TzvIndexDef* Active = nullptr;
    bool CaptureActive() const override { return false; }
    Integer PositionRecNo() const override { return 0; }
    bool EditingRecord() const override { return false; }
    Integer LockedRecNo() const override { return 0; }
    IzvIndexCursor* IndexCursor() override { return this; }
    TzvIndexDef* ActiveIndex() const override { return Active; }
    const TzvFieldDefs* PrivateFieldDefs() const override { return nullptr; }
    Byte* RecordBuffer() override { return nullptr; }
    Integer RecordSize() const override { return 0; }
    bool HasCalcFields() const override { return false; }
    bool CalculatingFields() const override { return false; }
    void CalculateFields(Byte*) override {}
  } a, b;
  auto s = Open(MakeKeyTable("PRIV.DAT", 13, 4, false));
  s->AddRef(&a);
  s->AddRef(&b);
  s->AddRef(nullptr);  // the test's own reference keeps the table open
  const Integer stored = s->FIndexDefs->GetCount();
  auto* kept = new TzvIndexDef(s->FIndexDefs.get(), &a, u"$SortKept", u"K", String(), {}, {}, {});
  new TzvIndexDef(s->FIndexDefs.get(), &a, u"$SortGone", u"K", String(), {}, {}, {});
  b.Active = kept;
  s->Release(&a);
  ASSERT_EQ(s->FIndexDefs->GetCount(), stored + 1);
  EXPECT_EQ(s->FIndexDefs->GetItem(stored), kept);
  EXPECT_EQ(kept->FCursor, static_cast<IzvIndexCursor*>(&b));
  s->Release(&b);
  EXPECT_EQ(s->FIndexDefs->GetCount(), stored);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedMirrors : public test::EngineFixture {};

TEST_F(SharedMirrors, NewAndMemoryIndexSetsMirrorTheTable) {
  auto s = Open(MakeKeyTable("MIRROR.DAT", 13, 6, true));
  auto fresh = s->CreateNewIndexs(nullptr);
  auto mem = s->CreateMemIndexs();
  ASSERT_EQ(fresh->GetCount(), s->FIndexDefs->GetCount());
  ASSERT_EQ(mem->GetCount(), s->FIndexDefs->GetCount());
  for (Integer i = 0; i < s->FIndexDefs->GetCount(); ++i) {
    const TzvIndexDef* table = s->FIndexDefs->GetItem(i);
    for (const TzvIndexDef* copy : {fresh->GetItem(i), mem->GetItem(i)}) {
      EXPECT_EQ(copy->FName, table->FName);
      EXPECT_EQ(copy->FFields, table->FFields);
      EXPECT_EQ(copy->FIndexDesc.FKeySize, table->FIndexDesc.FKeySize);
      EXPECT_EQ(copy->FIndexDesc.FOptions, table->FIndexDesc.FOptions);
    }
  }
  EXPECT_TRUE(fresh->FAllEmpty);
  EXPECT_EQ(mem->FKeyBufSize, s->FIndexDefs->FKeyBufSize);
}

}  // namespace
}  // namespace ledgora
