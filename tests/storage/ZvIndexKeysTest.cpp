#include "ZvIndexKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "DBTypes.h"
#include "KeyTable.h"
#include "Strings.h"
#include "ZvField.h"
#include "ZvMemIndex.h"
#include "uFileUtils.h"

namespace ledgora {
namespace {

std::string ErrorOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const Exception& e) {
    return StringToUTF8(e.Message());
  }
  return "no error";
}

using test::TKeyTable;

// A stand-in for a stored index with unique keys: it refuses a key it holds (whatever the
// record), can be told to raise, and logs its locks into a journal shared by all indexes.
class TUniqueIndex : public TzvIndexDef {
 public:
  TUniqueIndex(TzvIndexDefs* Defs, const String& Name, const String& Fields, std::vector<std::string>* Journal)
      : TzvIndexDef(Defs, nullptr, Name, Fields, String(), {ixUnique}, {}, {}), FJournal(Journal) {}
  void LockKey(Integer LockOp) override {
    FJournal->push_back("lock " + StringToUTF8(FName) + (LockOp == loExcl ? " excl" : " ?"));
  }
  void UnlockKey(Integer LockOp) override {
    FJournal->push_back("unlock " + StringToUTF8(FName) + (LockOp == loExcl ? " excl" : " ?"));
  }
  bool AddKey(const Byte* Key, Integer RecNo) override {
    if (FRaise) throw EDatabaseError(u"disk full");
    if (!Key[FIndexDesc.FKeySize]) return true;
    return FKeys.emplace(K(Key), RecNo).second;
  }
  bool DeleteKey(const Byte* Key, Integer RecNo) override {
    if (!Key[FIndexDesc.FKeySize]) return true;
    auto it = FKeys.find(K(Key));
    if (it == FKeys.end() || it->second != RecNo) return false;
    FKeys.erase(it);
    return true;
  }
  bool UpdateKey(const Byte* Old, const Byte* New, Integer RecNo) override {
    if (Old[FIndexDesc.FKeySize] && !DeleteKey(Old, RecNo)) return false;
    if (New[FIndexDesc.FKeySize] && !AddKey(New, RecNo)) {
      if (Old[FIndexDesc.FKeySize]) AddKey(Old, RecNo);
      return false;
    }
    return true;
  }
  std::string K(const Byte* Key) const { return std::string(reinterpret_cast<const char*>(Key), FIndexDesc.FKeySize); }

  std::map<std::string, Integer> FKeys;
  bool FRaise = false;
  std::vector<std::string>* FJournal;
};

std::vector<std::pair<std::string, Integer>> Entries(TzvMemIndexDef* Ix) {
  std::vector<std::pair<std::string, Integer>> out;
  TuTBEnum e;
  e.Init(Ix->FTree.get(), nullptr, nullptr);
  while (e.MoveNext())
    out.emplace_back(std::string(reinterpret_cast<const char*>(TzvMemIndexDef::ElemKey(e.FItem)),
                                 Ix->FIndexDesc.FKeySize),
                     TzvMemIndexDef::ElemRecNo(e.FItem));
  return out;
}

TEST(ZvIndexKeys, KeyOffsetsFollowEachOtherWithOneHasKeyByte) {
  TKeyTable t;
  t.Add(u"Name", zvString, 10);
  t.Add(u"Qty", zvLong);
  t.Add(u"Note", zvString, 20);
  auto* a = new TzvMemIndexDef(&t.FIndexes, u"A", u"Name", String(), {}, {}, {}, nullptr);
  auto* b = new TzvMemIndexDef(&t.FIndexes, u"B", u"Qty", String(), {}, {}, {}, nullptr);
  auto* c = new TzvMemIndexDef(&t.FIndexes, u"C", u"Note", String(), {}, {}, {}, nullptr);
  EXPECT_EQ((std::vector<Integer>{a->FOffset, b->FOffset, c->FOffset}), (std::vector<Integer>{0, 11, 16}));
  EXPECT_EQ(t.FIndexes.FKeyBufSize, 37);
  std::vector<Byte> buf(37, 1);
  ClearKeys(t.FIndexes, buf.data());
  for (Integer at : {10, 15, 36}) EXPECT_EQ(buf[at], 0) << at;
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 3);
}

TEST(ZvIndexKeys, MakeKeysAndTheFlagsOfChangedIndexes) {
  TKeyTable t;
  t.Add(u"Code", zvString, 4);
  t.Add(u"Ref", zvString, 4);
  new TzvMemIndexDef(&t.FIndexes, u"Code", u"Code", String(), {}, {}, {}, nullptr);
  new TzvMemIndexDef(&t.FIndexes, u"Ref", u"Ref", String(), {}, {}, {zixExcludeNull}, nullptr);
  new TzvMemIndexDef(&t.FIndexes, u"Lazy", u"Code", String(), {ixNonMaintained}, {}, {}, nullptr);
  auto hasKeys = [&](const std::vector<Byte>& Buf) {
    std::vector<bool> v;
    for (Integer k = 0; k < t.FIndexes.GetCount(); ++k) v.push_back(t.FIndexes.GetItem(k)->HasKey(Buf.data()));
    return v;
  };
  auto blank = t.NewRecord();
  auto withRef = t.NewRecord();
  t.F(withRef, u"Ref").SetAsString(u"R1");
  auto otherRef = withRef;
  t.F(otherRef, u"Ref").SetAsString(u"R2");
  auto otherCode = withRef;
  t.F(otherCode, u"Code").SetAsString(u"C9");
  // an all-null key is kept unless the index excludes nulls; unmaintained indexes never key
  EXPECT_EQ(hasKeys(t.Keys(blank)), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(hasKeys(t.Keys(withRef)), (std::vector<bool>{true, true, false}));

  TBoolArray changed;
  CheckKeys(t.FIndexes, t.Keys(withRef).data(), changed);
  EXPECT_EQ(changed, (TBoolArray{true, true, false}));
  AllKeys(t.FIndexes, changed);
  EXPECT_EQ(changed, (TBoolArray{true, true, true}));

  struct Row { const char* Name; std::vector<Byte> Old, New; TBoolArray Changed; };
  for (const Row& r : {Row{"same record", withRef, withRef, {false, false, false}},
                       Row{"null excluded key gets a value", blank, withRef, {false, true, false}},
                       Row{"value goes back to null", withRef, blank, {false, true, false}},
                       Row{"excluded key changes value", withRef, otherRef, {false, true, false}},
                       Row{"code changes", withRef, otherCode, {true, false, false}}}) {
    SCOPED_TRACE(r.Name);
    CheckKeys(t.FIndexes, t.Keys(r.Old).data(), t.Keys(r.New).data(), changed);
    EXPECT_EQ(changed, r.Changed);
  }
}

class KeyChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Add(u"A", zvString, 2);
    t.Add(u"B", zvString, 2);
    t.Add(u"C", zvString, 2);
    first = new TzvMemIndexDef(&t.FIndexes, u"First", u"A", String(), {}, {}, {}, nullptr);
    unique = new TUniqueIndex(&t.FIndexes, u"Unique", u"B", &journal);
    last = new TzvMemIndexDef(&t.FIndexes, u"Last", u"C", String(), {}, {}, {}, nullptr);
  }
  std::vector<Byte> Rec(const String& A, const String& B, const String& C) {
    auto r = t.NewRecord();
    t.F(r, u"A").SetAsString(A);
    t.F(r, u"B").SetAsString(B);
    t.F(r, u"C").SetAsString(C);
    return t.Keys(r);
  }
  using TEntries = std::vector<std::pair<std::string, Integer>>;

  TKeyTable t;
  std::vector<std::string> journal;
  TzvMemIndexDef* first = nullptr;
  TUniqueIndex* unique = nullptr;
  TzvMemIndexDef* last = nullptr;
  const TBoolArray all{true, true, true};
};

TEST_F(KeyChanges, AddingADuplicateToTheUniqueIndexLeavesEveryIndexAsItWas) {
  ASSERT_EQ(AddKeys(t.FIndexes, Rec(u"a1", u"u1", u"c1").data(), 1, all), nullptr);
  journal.clear();
  EXPECT_EQ(AddKeys(t.FIndexes, Rec(u"a2", u"u1", u"c2").data(), 2, all), unique);
  EXPECT_EQ(Entries(first), (TEntries{{"a1", 1}}));
  EXPECT_EQ(unique->FKeys, (std::map<std::string, Integer>{{"u1", 1}}));
  EXPECT_EQ(Entries(last), (TEntries{{"c1", 1}}));
  // locks in index order, all given back; the memory indexes take none
  EXPECT_EQ(journal, (std::vector<std::string>{"lock Unique excl", "unlock Unique excl"}));
  // only the flagged indexes are touched
  EXPECT_EQ(AddKeys(t.FIndexes, Rec(u"a2", u"u1", u"c2").data(), 2, {true, false, true}), nullptr);
  EXPECT_EQ(Entries(first), (TEntries{{"a1", 1}, {"a2", 2}}));
  EXPECT_EQ(Entries(last), (TEntries{{"c1", 1}, {"c2", 2}}));
}

TEST_F(KeyChanges, AnUpdateRefusedAtTheLastIndexPutsTheEarlierKeysBack) {
  const auto r1 = Rec(u"a1", u"u1", u"c1");
  ASSERT_EQ(AddKeys(t.FIndexes, r1.data(), 1, all), nullptr);
  const auto moved = Rec(u"a9", u"u9", u"c9");
  TBoolArray changed;
  CheckKeys(t.FIndexes, r1.data(), moved.data(), changed);
  ASSERT_EQ(changed, all);
  // the last index already holds (c9, 1): the first two move and are moved back
  ASSERT_TRUE(last->AddKey(moved.data() + last->FOffset, 1));
  EXPECT_EQ(UpdateKeys(t.FIndexes, r1.data(), moved.data(), 1, all), last);
  EXPECT_EQ(Entries(first), (TEntries{{"a1", 1}}));
  EXPECT_EQ(unique->FKeys, (std::map<std::string, Integer>{{"u1", 1}}));
  EXPECT_EQ(Entries(last), (TEntries{{"c1", 1}, {"c9", 1}}));
  // a memory index refuses an update whose old pair it lacks (another record's key)
  EXPECT_EQ(UpdateKeys(t.FIndexes, r1.data(), moved.data(), 7, all), first);
  EXPECT_EQ(Entries(first), (TEntries{{"a1", 1}}));
  ASSERT_TRUE(last->DeleteKey(moved.data() + last->FOffset, 1));
  EXPECT_EQ(UpdateKeys(t.FIndexes, r1.data(), moved.data(), 1, all), nullptr);
  EXPECT_EQ(Entries(first), (TEntries{{"a9", 1}}));
  EXPECT_EQ(unique->FKeys, (std::map<std::string, Integer>{{"u9", 1}}));
  EXPECT_EQ(Entries(last), (TEntries{{"c9", 1}}));
  // back again, but the unique index now holds u1 for another record: refused, all kept
  ASSERT_TRUE(unique->FKeys.emplace("u1", 5).second);
  EXPECT_EQ(UpdateKeys(t.FIndexes, moved.data(), r1.data(), 1, all), unique);
  EXPECT_EQ(Entries(first), (TEntries{{"a9", 1}}));
  EXPECT_EQ(unique->FKeys, (std::map<std::string, Integer>{{"u1", 5}, {"u9", 1}}));
  EXPECT_EQ(Entries(last), (TEntries{{"c9", 1}}));
}

TEST_F(KeyChanges, ADeleteRefusedPutsTheDeletedKeysBack) {
  const auto r1 = Rec(u"a1", u"u1", u"c1");
  ASSERT_EQ(AddKeys(t.FIndexes, r1.data(), 1, all), nullptr);
  ASSERT_TRUE(last->DeleteKey(r1.data() + last->FOffset, 1));
  EXPECT_EQ(DeleteKeys(t.FIndexes, r1.data(), 1, all), last);
  EXPECT_EQ(Entries(first), (TEntries{{"a1", 1}}));
  EXPECT_EQ(unique->FKeys, (std::map<std::string, Integer>{{"u1", 1}}));
  EXPECT_EQ(DeleteKeys(t.FIndexes, r1.data(), 1, {true, true, false}), nullptr);
  EXPECT_TRUE(first->IsEmpty());
  EXPECT_TRUE(unique->FKeys.empty());
}

TEST_F(KeyChanges, LocksAreGivenBackWhenAnIndexRaises) {
  unique->FRaise = true;
  EXPECT_EQ(ErrorOf([&] { AddKeys(t.FIndexes, Rec(u"a1", u"u1", u"c1").data(), 1, all); }), "disk full");
  EXPECT_EQ(journal, (std::vector<std::string>{"lock Unique excl", "unlock Unique excl"}));
  TBoolArray locked;
  LockKeys(t.FIndexes, {false, true, true}, locked);
  EXPECT_EQ(locked, (TBoolArray{false, true, true}));
  UnlockKeys(t.FIndexes, locked);
}

// Random adds, updates and deletes of records through the key buffer operations; after each
// one every index holds exactly the keys of the records the model says exist.
TEST_F(KeyChanges, RandomChangesKeepAllIndexesInStepWithTheRecords) {
  const unsigned seed = 4242;
  std::printf("KeyChanges random seed %u\n", seed);
  std::mt19937 rng(seed);
  struct TVals { String A, B, C; };
  std::map<Integer, TVals> model;
  auto pick = [&](const char16_t* Prefix) { return String(Prefix) + static_cast<char16_t>(u'0' + rng() % 6); };
  auto randVals = [&] { return TVals{pick(u"a"), pick(u"u"), pick(u"c")}; };
  auto keysOf = [&](const TVals& V) { return Rec(V.A, V.B, V.C); };
  auto bTaken = [&](const String& B, Integer Except) {
    for (const auto& [r, v] : model)
      if (r != Except && v.B == B) return true;
    return false;
  };
  auto check = [&] {
    TEntries wantFirst, wantLast;
    std::map<std::string, Integer> wantUnique;
    for (const auto& [r, v] : model) {
      const auto k = keysOf(v);
      wantFirst.emplace_back(std::string(reinterpret_cast<const char*>(k.data()) + first->FOffset, 2), r);
      wantLast.emplace_back(std::string(reinterpret_cast<const char*>(k.data()) + last->FOffset, 2), r);
      wantUnique.emplace(std::string(reinterpret_cast<const char*>(k.data()) + unique->FOffset, 2), r);
    }
    std::sort(wantFirst.begin(), wantFirst.end());
    std::sort(wantLast.begin(), wantLast.end());
    ASSERT_EQ(Entries(first), wantFirst);
    ASSERT_EQ(Entries(last), wantLast);
    ASSERT_EQ(unique->FKeys, wantUnique);
    ASSERT_EQ(first->FTree->CheckStructure(), u"");
  };
  Integer refusals = 0;
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    const Integer r = 1 + rng() % 12;
    const auto it = model.find(r);
    if (it == model.end()) {
      const TVals v = randVals();
      const bool dup = bTaken(v.B, r);
      ASSERT_EQ(AddKeys(t.FIndexes, keysOf(v).data(), r, all), dup ? unique : nullptr);
      if (!dup) model[r] = v;
      refusals += dup;
    } else if (rng() % 4 == 0) {
      ASSERT_EQ(DeleteKeys(t.FIndexes, keysOf(it->second).data(), r, all), nullptr);
      model.erase(it);
    } else {
      TVals v = it->second;
      switch (rng() % 3) {  // change one, two or all fields
        case 0: v.B = pick(u"u"); break;
        case 1: v.A = pick(u"a"), v.C = pick(u"c"); break;
        default: v = randVals(); break;
      }
      const auto oldKeys = keysOf(it->second), newKeys = keysOf(v);
      TBoolArray changed;
      CheckKeys(t.FIndexes, oldKeys.data(), newKeys.data(), changed);
      const bool dup = v.B != it->second.B && bTaken(v.B, r);
      ASSERT_EQ(UpdateKeys(t.FIndexes, oldKeys.data(), newKeys.data(), r, changed), dup ? unique : nullptr);
      if (!dup) it->second = v;
      refusals += dup;
    }
    check();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(refusals, 50);  // the walk did meet the refusal path
}

TEST(ZvIndexKeys, FindPrimaryAndClusteredIndexes) {
  TKeyTable t;
  t.Add(u"A", zvString, 2);
  new TzvMemIndexDef(&t.FIndexes, u"Loose", u"A", String(), {ixPrimary}, {}, {zixExcludeNull}, nullptr);
  new TzvMemIndexDef(&t.FIndexes, u"Main", u"A", String(), {ixPrimary}, {}, {}, nullptr);
  new TzvMemIndexDef(&t.FIndexes, u"Cluster", u"A", String(), {}, {}, {zixClustered}, nullptr);
  EXPECT_EQ(Find(t.FIndexes, u"MAIN"), t.FIndexes.GetItem(1));
  EXPECT_EQ(ErrorOf([&] { Find(t.FIndexes, u"Nope"); }), "Index does not exist. Index: Nope");
  EXPECT_EQ(FindPrimary(t.FIndexes), 1);
  EXPECT_EQ(FindClustered(t.FIndexes, String()), 2);
  EXPECT_EQ(FindClustered(t.FIndexes, u"loose"), 0);
  EXPECT_EQ(ErrorOf([&] { FindClustered(t.FIndexes, u"Nope"); }), "Assertion failure");
  TKeyTable plain;
  plain.Add(u"A", zvString, 2);
  EXPECT_EQ(FindPrimary(plain.FIndexes), -1);
  new TzvMemIndexDef(&plain.FIndexes, u"Main", u"A", String(), {ixPrimary}, {}, {}, nullptr);
  EXPECT_EQ(FindClustered(plain.FIndexes, String()), 0);
}

}  // namespace
}  // namespace ledgora
