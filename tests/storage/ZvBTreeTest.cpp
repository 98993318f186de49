#include "ZvBTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "SysUtils.h"
#include "ZvEngineFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define LEDGORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEDGORA_SANITIZED 1
#endif
#endif

namespace ledgora {
namespace {

using test::EngineFixture;
using test::ErrorOf;

class BTree : public EngineFixture {
 protected:
  static std::string K(Integer Size, const std::string& Prefix) {
    std::string k = Prefix;
    k.resize(Size, ' ');
    return k;
  }
  static const Byte* B(const std::string& S) { return reinterpret_cast<const Byte*>(S.data()); }
};

TEST_F(BTree, NodeOrderOfTheFileGeometry) {
  struct Row { Integer Level, KeySize, Order; };
  for (Row r : {Row{13, 12, 51}, Row{13, 300, 4}, Row{8, 12, (4090 - 4) / 20 + 1}, Row{7, 12, (510 - 4) / 20 + 1}}) {
    SCOPED_TRACE(r.Level * 1000 + r.KeySize);
    const String path = MakeKeyTable("ORD" + std::to_string(r.Level) + "_" + std::to_string(r.KeySize) + ".DAT", r.Level,
                                     r.KeySize, false);
    auto s = Open(path);
    EXPECT_EQ(s->GetTree(0)->NodeOrder(), r.Order);
  }
}

TEST_F(BTree, SplitOfAFullLeafWithOrderFour) {
  auto s = Open(MakeKeyTable("SPLIT.DAT", 13, 300, false));
  TzvTree* t = s->GetTree(0);
  ASSERT_EQ(t->NodeOrder(), 4);
  // the first key makes a root leaf of two links through the new-root step
  ASSERT_TRUE(t->AddKey(B(K(300, "A")), 1));
  EXPECT_EQ(s->FKeyHead.LastNode, 1);
  for (const char* k : {"B", "C", "D"}) ASSERT_TRUE(t->AddKey(B(K(300, k)), 1));
  // the fourth key split the leaf: 2 keys, C promoted into a new root, 1 key
  EXPECT_EQ(s->FKeyHead.LastNode, 3);
  const std::string idx = ReadFile("SPLIT.IDX");
  auto node = [&](Integer Id) { return reinterpret_cast<const Byte*>(idx.data()) + Id * 1024; };
  const Integer root = t->FTreeHead.RootNode;
  EXPECT_EQ(GetU16(node(root) + 4), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(node(root)) + 6 + 8, 1), "C");
  EXPECT_EQ(GetU16(node(GetI32(node(root) + 6)) + 4), 3);
  EXPECT_EQ(GetU16(node(GetI32(node(root) + 6 + 308)) + 4), 2);
  EXPECT_EQ(t->CheckConsistency(), u"");
}

TEST_F(BTree, UniqueAndDuplicateKeys) {
  auto u = Open(MakeKeyTable("UNI.DAT", 13, 4, true));
  EXPECT_TRUE(u->GetTree(0)->AddKey(B("KKKK"), 5));
  const Integer gen = u->GetTree(0)->FTreeHead.GenKeys;
  EXPECT_FALSE(u->GetTree(0)->AddKey(B("KKKK"), 6));
  EXPECT_EQ(u->GetTree(0)->FTreeHead.GenKeys, gen);  // a refused add changes nothing
  auto d = Open(MakeKeyTable("DUP.DAT", 13, 4, false));
  TzvTree* t = d->GetTree(0);
  for (Integer r : {7, -2, 3, -4, static_cast<Integer>(0x80000000) + 1, 0x7FFFFFFF}) EXPECT_TRUE(t->AddKey(B("KKKK"), r));
  EXPECT_FALSE(t->AddKey(B("KKKK"), 3));
  std::vector<Integer> order;
  for (auto& e : t->Entries()) order.push_back(e.second);
  // real numbers first, temporary numbers after them by magnitude
  EXPECT_EQ(order, (std::vector<Integer>{3, 7, 0x7FFFFFFF, -2, -4, static_cast<Integer>(0x80000001)}));
  // a probe that ignores the record number lands on the first of the equal keys
  EXPECT_TRUE(t->FindKey(B("KKKK"), kzvAnyRecNo, false));
  EXPECT_EQ(t->FCurRecNo, 3);
}

TEST_F(BTree, DeletingTheOnlyKeyFreesTheRoot) {
  auto s = Open(MakeKeyTable("ONE.DAT", 13, 4, false));
  TzvTree* t = s->GetTree(0);
  ASSERT_TRUE(t->AddKey(B("AAAA"), 1));
  const Integer root = t->FTreeHead.RootNode;
  EXPECT_FALSE(t->DeleteKey(B("AAAA"), 2));
  ASSERT_TRUE(t->DeleteKey(B("AAAA"), 1));
  EXPECT_EQ(t->FTreeHead.RootNode, 0);
  EXPECT_EQ(s->FKeyHead.FreeNode, root);
  // the freed node is taken again first
  ASSERT_TRUE(t->AddKey(B("BBBB"), 1));
  EXPECT_EQ(t->FTreeHead.RootNode, root);
  EXPECT_EQ(s->FKeyHead.FreeNode, 0);
}

TEST_F(BTree, KeyGenerationMovesWithEveryChangeAndWraps) {
  auto s = Open(MakeKeyTable("GEN.DAT", 13, 4, false));
  TzvTree* t = s->GetTree(0);
  const Integer g0 = t->FTreeHead.GenKeys;
  ASSERT_TRUE(t->AddKey(B("AAAA"), 1));
  ASSERT_TRUE(t->AddKey(B("AAAB"), 1));
  ASSERT_TRUE(t->DeleteKey(B("AAAA"), 1));
  EXPECT_EQ(t->FTreeHead.GenKeys, g0 + 3);
  // after 2147483647 comes 0
  t->ReadTree(loExcl, false);
  t->FTreeHead.GenKeys = 0x7FFFFFFF;
  t->WriteTreeHead(true);
  t->UnlockTree(loExcl, false);
  ASSERT_TRUE(t->AddKey(B("CCCC"), 1));
  EXPECT_EQ(t->FTreeHead.GenKeys, 0);
}

TEST_F(BTree, RangeStepsAndBatches) {
  auto s = Open(MakeKeyTable("RNG.DAT", 13, 4, false));
  TzvTree* t = s->GetTree(0);
  for (Integer i = 0; i < 300; ++i) {
    char k[5];
    std::snprintf(k, sizeof k, "%04d", i);
    ASSERT_TRUE(t->AddKey(B(std::string(k, 4)), i + 1));
  }
  TzvRange r{"0100", "0149"};
  // batches over the range: every record once, in order
  TKeyString key = "0100";
  Integer rec = kzvAnyRecNo;
  ASSERT_TRUE(t->FindNextRange(key, rec, false, r));
  std::vector<Integer> list{rec};
  while (t->NextKeyRangeList(key, rec, r, list)) {
  }
  ASSERT_EQ(list.size(), 50u);
  for (Integer i = 0; i < 50; ++i) EXPECT_EQ(list[i], 101 + i);
  // the batch that met the end of the range left the tree on the first key outside it
  EXPECT_EQ(t->FCurKey, "0150");
  std::vector<bool> bits;
  key = "0100";
  rec = 101;
  while (t->NextKeyRangeBits(key, rec, r, bits)) {
  }
  EXPECT_EQ(std::count(bits.begin(), bits.end(), true), 49);
  // prior steps from the end of the range back to its start
  key = "0149";
  rec = kzvAnyRecNo;
  ASSERT_TRUE(t->FindPriorRange(key, rec, false, TzvRange{"0100", "0149\xff"}));
  Integer n = 1;
  while (t->PriorKeyRange(key, rec, r)) ++n;
  EXPECT_EQ(n, 50);
  EXPECT_EQ(key, "0100");
  // a probe between keys finds its neighbours; exact on a unique miss fails
  key = "014:";
  rec = kzvAnyRecNo;
  EXPECT_TRUE(t->FindNextRange(key, rec, false, TzvRange{}));
  EXPECT_EQ(key, "0150");
  key = "9999";
  EXPECT_FALSE(t->FindNextRange(key, rec, false, TzvRange{}));
  EXPECT_EQ(key, "9999");
}

// Random inserts and deletes with many duplicate keys, checked against an ordered set and the
// tree's own invariants.
TEST_F(BTree, RandomOperationsAgainstAnOrderedSet) {
#ifdef LEDGORA_SANITIZED
  const Integer ops = 20000;
#else
  const Integer ops = 200000;
#endif
  const unsigned seed = 20261217;
  std::printf("random B-tree seed %u, %d operations\n", seed, ops);
  std::mt19937 rng(seed);
  const Integer keySize = 180;  // order 6: splits, borrows and merges at every level
  auto s = Open(MakeKeyTable("RND.DAT", 13, keySize, false));
  TzvTree* t = s->GetTree(0);
  ASSERT_EQ(t->NodeOrder(), 6);
  using Entry = std::pair<std::string, Integer>;  // record numbers here are positive
  std::set<Entry> model;
  std::vector<Entry> live;
  const char alphabet[] = {'\x01', 'A', 'b', 'z', '\x7f', '\x80', '\xf0', '\xff'};
  auto randomKey = [&] {
    std::string k(keySize, ' ');
    for (int i = 0; i < 4; ++i) k[i] = alphabet[rng() % 8];  // 4096 distinct keys
    return k;
  };
  Integer nextRec = 1;
  for (Integer op = 1; op <= ops; ++op) {
    const bool grow = live.size() < 3000 || (live.size() < 12000 && rng() % 100 < 55);
    if (grow || live.empty()) {
      Entry e{randomKey(), (rng() % 8 == 0 && nextRec > 1) ? Integer(rng() % nextRec) + 1 : nextRec++};
      const bool fresh = !model.count(e);
      ASSERT_EQ(t->AddKey(B(e.first), e.second), fresh) << "op " << op;
      if (fresh) {
        model.insert(e);
        live.push_back(e);
      }
    } else if (rng() % 20 == 0) {
      Entry e{randomKey(), Integer(rng() % 1000000) + 2000000};  // never present
      ASSERT_FALSE(t->DeleteKey(B(e.first), e.second));
    } else {
      const size_t i = rng() % live.size();
      const Entry e = live[i];
      live[i] = live.back();
      live.pop_back();
      model.erase(e);
      ASSERT_TRUE(t->DeleteKey(B(e.first), e.second)) << "op " << op;
    }
    if (op % 1000 == 0) {
      ASSERT_EQ(t->CheckConsistency(), u"") << "op " << op;
      const auto entries = t->Entries();
      ASSERT_EQ(entries.size(), model.size()) << "op " << op;
      ASSERT_TRUE(std::equal(entries.begin(), entries.end(), model.begin())) << "op " << op;
      // a random range: the count and the first and last entries
      // a range over one or two leading bytes: a few hundred entries
      std::string lo = randomKey(), hi = lo;
      const size_t fixed = 1 + rng() % 2;
      for (size_t i = fixed; i < hi.size(); ++i) hi[i] = '\xff';
      for (size_t i = fixed + 1; i < lo.size(); ++i) lo[i] = '\0';
      const TzvRange range{lo, hi};
      auto first = model.lower_bound({lo, 0});
      auto end = model.upper_bound({hi, 0x7FFFFFFF});
      const size_t expect = std::distance(first, end);
      TKeyString key = lo;
      Integer rec = kzvAnyRecNo;
      size_t n = 0;
      if (t->FindNextRange(key, rec, false, range)) {
        ASSERT_EQ(Entry(key, rec), *first);
        // a few single steps, then the rest in leaf batches
        auto it = first;
        for (n = 1; n < 20 && t->NextKeyRange(key, rec, range); ++n) ASSERT_EQ(Entry(key, rec), *++it);
        if (n == 20) {
          std::vector<Integer> batch;
          while (t->NextKeyRangeList(key, rec, range, batch)) {
          }
          for (Integer r : batch) ASSERT_EQ(r, (++it)->second);
          n += batch.size();
        }
        key = hi;
        rec = 0x7FFFFFFF;
        ASSERT_TRUE(t->FindPriorRange(key, rec, false, range));
        ASSERT_EQ(Entry(key, rec), *std::prev(end));
      }
      ASSERT_EQ(n, expect) << "op " << op;
    }
  }
  // empty it again: every merge up to a free root
  for (const Entry& e : live) ASSERT_TRUE(t->DeleteKey(B(e.first), e.second));
  EXPECT_EQ(t->FTreeHead.RootNode, 0);
  EXPECT_EQ(t->CheckConsistency(), u"");
}

// The bottom-up build from sorted keys gives the same entries as inserting them one by one,
// and a tree that later changes keep sound.
TEST_F(BTree, BulkBuildEqualsInsertByInsert) {
  const unsigned seed = 77;
  std::printf("bulk build seed %u\n", seed);
  for (Integer count : {0, 1, 3, 4, 15, 16, 17, 63, 64, 65, 500, 2000}) {
    SCOPED_TRACE(count);
    std::mt19937 rng(seed + count);
    const std::string name = "BLD" + std::to_string(count) + ".DAT";
    auto s = Open(MakeKeyTable(name, 13, 300, false));  // order 4: the deepest trees
    TzvTree* t = s->GetTree(0);
    std::vector<std::vector<TzvShared::TKeyEntry>> keys(1);
    for (Integer i = 1; i <= count; ++i) {
      std::string k = K(300, std::to_string(rng() % 97));
      ASSERT_TRUE(t->AddKey(B(k), i));
      keys[0].push_back({k, i});
    }
    const auto inserted = t->Entries();
    s->FDataHead.NumRecs = count;  // the keys stand for that many records
    s->CreateBTree(keys);
    t = s->GetTree(0);
    EXPECT_EQ(t->CheckConsistency(), u"");
    EXPECT_EQ(t->Entries(), inserted);
    // the built tree takes deletes down to nothing
    for (auto& [k, r] : inserted) ASSERT_TRUE(t->DeleteKey(B(k), r));
    EXPECT_EQ(t->FTreeHead.RootNode, 0);
  }
}

}  // namespace
}  // namespace ledgora
