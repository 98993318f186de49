#include "ZvDiskIndex.h"

#include <gtest/gtest.h>

#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"
#include "ZvMemIndex.h"
#include "ZvNewIndexs.h"

namespace ledgora {
namespace {

using test::EngineFixture;
using test::ErrorOf;

// The standard table opened, and a second index list over its fields that holds a memory
// index and stored index definitions of their own for the table's two trees.
class DiskIndex : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    s = Open(MakeTable("STOCK.DAT", 13));
    defs = std::make_unique<TzvIndexDefs>(s->FFieldDefs.get(), s->FDataLevel);
    // stored indexes take the tree number of their position: Code = tree 1, NameCount = tree 2
    code = new TzvDiskIndexDef(defs.get(), s.get(), u"Code", {ixPrimary, ixUnique}, {}, 1, {1}, NodeSize());
    nameCount = new TzvDiskIndexDef(defs.get(), s.get(), u"NameCount", {}, {}, 2, {2, 4}, NodeSize());
    byName = new TzvMemIndexDef(defs.get(), u"ByName", u"Name", String(), {}, {}, {}, nullptr);
    for (TzvDiskIndexDef* d : {code, nameCount}) {
      d->FTree->ReadTreeHead();
      d->FTree->InitTree();
    }
  }
  void TearDown() override {
    defs.reset();
    s.reset();
    EngineFixture::TearDown();
  }
  Integer NodeSize() const { return s->GetTree(0)->FNodeSize; }
  std::vector<Byte> Keys(const String& Code, const String& Name, Integer Count) {
    auto rec = Record(*s, Code, Name, 1.5, Count);
    std::vector<Byte> buf(defs->FKeyBufSize);
    MakeKeys(*defs, rec.data(), buf.data(), nullptr);
    return buf;
  }
  using TEntries = std::vector<std::pair<TKeyString, Integer>>;
  TEntries Snapshot(TzvDiskIndexDef* D) {
    EXPECT_EQ(D->FTree->CheckConsistency(), u"");
    return D->FTree->Entries();
  }

  test::SharedPtr s;
  std::unique_ptr<TzvIndexDefs> defs;
  TzvMemIndexDef* byName = nullptr;
  TzvDiskIndexDef* code = nullptr;
  TzvDiskIndexDef* nameCount = nullptr;
  const TBoolArray all{true, true, true};
};

TEST_F(DiskIndex, TreeNumbersAndKeysFollowTheStoredFields) {
  EXPECT_EQ(code->FTree->FTreeID, 1);
  EXPECT_EQ(nameCount->FTree->FTreeID, 2);
  EXPECT_EQ(code->FFields, u"Code");
  EXPECT_EQ(nameCount->FFields, u"Name;Count");
  EXPECT_EQ(nameCount->FIndexDesc.FKeySize, 34);
  EXPECT_EQ(code->NodeOrder(), s->GetTree(0)->NodeOrder());
  EXPECT_TRUE(code->FTree->Unique());
}

TEST_F(DiskIndex, AUniqueStoredIndexRefusingADuplicateLeavesEveryOtherIndexAsItWas) {
  const auto first = Keys(u"A1", u"Bolt", 3);
  ASSERT_EQ(AddKeys(*defs, first.data(), 1, all), nullptr);
  const TEntries codes = Snapshot(code), names = Snapshot(nameCount);
  ASSERT_EQ(codes.size(), 1u);
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(byName->Count(), 1);
  // record 2 repeats code A1: the Code tree refuses it first, nothing else changes
  const auto dup = Keys(u"A1", u"Nut", 4);
  EXPECT_EQ(AddKeys(*defs, dup.data(), 2, all), code);
  EXPECT_EQ(Snapshot(code), codes);
  EXPECT_EQ(Snapshot(nameCount), names);
  EXPECT_EQ(byName->Count(), 1);
  // the memory index refusing last takes both stored keys back
  const auto other = Keys(u"B2", u"Nut", 4);
  ASSERT_TRUE(byName->AddKey(other.data() + byName->FOffset, 2));
  EXPECT_EQ(AddKeys(*defs, other.data(), 2, all), byName);
  EXPECT_EQ(Snapshot(code), codes);
  EXPECT_EQ(Snapshot(nameCount), names);
  ASSERT_TRUE(byName->DeleteKey(other.data() + byName->FOffset, 2));
  EXPECT_EQ(AddKeys(*defs, other.data(), 2, all), nullptr);
  EXPECT_EQ(Snapshot(code).size(), 2u);
  // every lock was given back
  EXPECT_EQ(code->FTree->FLockCount, 0);
  EXPECT_EQ(nameCount->FTree->FLockCount, 0);
}

TEST_F(DiskIndex, UpdatesMoveOnlyTheChangedKeysAndARefusalRestoresTheOldOnes) {
  const auto a = Keys(u"A1", u"Bolt", 3), b = Keys(u"B2", u"Nut", 4);
  ASSERT_EQ(AddKeys(*defs, a.data(), 1, all), nullptr);
  ASSERT_EQ(AddKeys(*defs, b.data(), 2, all), nullptr);
  const auto renamed = Keys(u"A1", u"Washer", 3);
  TBoolArray changed;
  CheckKeys(*defs, a.data(), renamed.data(), changed);
  EXPECT_EQ(changed, (TBoolArray{false, true, true}));
  const TEntries codes = Snapshot(code);
  ASSERT_EQ(UpdateKeys(*defs, a.data(), renamed.data(), 1, changed), nullptr);
  EXPECT_EQ(Snapshot(code), codes);
  TKeyString k;
  Integer r = 0;
  ASSERT_TRUE(nameCount->FindNextRange(k, r, false, {}));
  EXPECT_EQ(r, 2);  // "Nut" now sorts before "Washer"
  // moving record 1 onto record 2's code is refused by the Code tree after the name moved
  const auto clash = Keys(u"B2", u"Bolt", 3);
  CheckKeys(*defs, renamed.data(), clash.data(), changed);
  const TEntries names = Snapshot(nameCount);
  EXPECT_EQ(UpdateKeys(*defs, renamed.data(), clash.data(), 1, changed), code);
  EXPECT_EQ(Snapshot(code), codes);
  EXPECT_EQ(Snapshot(nameCount), names);
  EXPECT_TRUE(byName->FindKey(renamed.data() + byName->FOffset, 1, true));
  EXPECT_FALSE(byName->FindKey(clash.data() + byName->FOffset, 1, true));
}

TEST_F(DiskIndex, ARecordWithoutAKeyNeverReachesTheTree) {
  auto none = Keys(u"A1", u"Bolt", 3);
  ClearKeys(*defs, none.data());
  EXPECT_TRUE(code->AddKey(none.data() + code->FOffset, 9));
  EXPECT_TRUE(code->FindKey(none.data() + code->FOffset, 9, true));
  EXPECT_TRUE(code->DeleteKey(none.data() + code->FOffset, 9));
  EXPECT_TRUE(Snapshot(code).empty());
  const auto keyed = Keys(u"A1", u"Bolt", 3);
  // from no key to a key adds it; back to no key removes it
  EXPECT_TRUE(code->UpdateKey(none.data() + code->FOffset, keyed.data() + code->FOffset, 9));
  EXPECT_EQ(Snapshot(code).size(), 1u);
  EXPECT_TRUE(code->UpdateKey(keyed.data() + code->FOffset, none.data() + code->FOffset, 9));
  EXPECT_TRUE(Snapshot(code).empty());
}

TEST_F(DiskIndex, CollectedKeysRebuildEveryTreeAsTheRecordsAddedThem) {
  struct Row { const char16_t* Code; const char16_t* Name; Integer Count; };
  const Row rows[] = {{u"C3", u"b", 1}, {u"A1", u"c", 7}, {u"E5", u"z", 0}, {u"B2", u"b", 1}, {u"D4", u"d", 2}};
  for (const Row& r : rows) {
    auto rec = Record(*s, r.Code, r.Name, 0, r.Count);
    AddRecord(*s, rec);
  }
  const TEntries tree0 = s->GetTree(0)->Entries(), tree1 = s->GetTree(1)->Entries();
  TzvNewIndexs ni(s.get(), nullptr);
  ni.MirrorIndexes();
  ASSERT_EQ(ni.GetCount(), 2);
  EXPECT_TRUE(ni.FAllEmpty);
  std::vector<Byte> buf(s->FRecBufSize);
  for (Integer rec = 1; rec <= 5; ++rec) {
    ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, rec, buf.data()), zvOK);
    ni.Make(rec, buf.data());
  }
  EXPECT_FALSE(ni.FAllEmpty);
  EXPECT_EQ(ni.KeyText(ni.GetItem(1), ni.Elem(2)), AnsiString("c 7"));
  // record 3 loses its key; 1 and 4 have equal keys; key(2) < key(5)
  ni.Clear(3);
  ni.Sort(ni.GetItem(1));
  EXPECT_EQ(ni.FKeyRecs, (std::vector<Integer>{1, 4, 2, 5, 3}));
  EXPECT_EQ(ni.FKeyCount, 4);
  ni.Sort(ni.GetItem(0));
  EXPECT_EQ(ni.FKeyRecs, (std::vector<Integer>{2, 4, 1, 5, 3}));
  // record 3 gets its key back after the sort: Write must not use the stale order; the trees
  // are emptied, then rebuilt from the collection
  ni.Make(3, [&] {
    s->ReadRec({}, false, false, {zvInUse}, 3, buf.data());
    return buf.data();
  }());
  s->EmptyBTree();
  Integer calls = 0;
  ni.Write([&](TObject*, bool DidWork) { calls += DidWork ? 1 : 0; });
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(ni.FOnProgress);
  EXPECT_EQ(s->GetTree(0)->CheckConsistency(), u"");
  EXPECT_EQ(s->GetTree(1)->CheckConsistency(), u"");
  EXPECT_EQ(s->GetTree(0)->Entries(), tree0);
  EXPECT_EQ(s->GetTree(1)->Entries(), tree1);
  ni.Release();
  EXPECT_TRUE(ni.FAllEmpty);
  EXPECT_EQ(ni.ElemCount(), 0);
  EXPECT_EQ(ni.FIndexSorted, nullptr);
}

TEST(ZvDiskIndexDef, AVariantKeyFieldFailsAnAssertion) {
  TzvFieldDefs fields;
  new TzvFieldDef(&fields, u"V", u"V", zvVariant, String(), 16, 0, 0, zvData, {}, {}, String(), "");
  TzvIndexDefs defs(&fields, 13);
  EXPECT_EQ(ErrorOf([&] { new TzvDiskIndexDef(&defs, nullptr, u"V", {}, {}, 1, {1}, 1024); }), "Assertion failure");
  EXPECT_EQ(defs.GetCount(), 0);
}

}  // namespace
}  // namespace ledgora
