#include "ZvMemIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "DBTypes.h"
#include "KeyTable.h"
#include "Strings.h"
#include "ZvField.h"
#include "ZvUtils.h"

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

using TMemTable = test::TKeyTable;

const Byte* B(const std::string& S) { return reinterpret_cast<const Byte*>(S.data()); }

// The model's order of pairs: key bytes, then record numbers with temporary ones last.
using TPair = std::pair<std::string, Integer>;
bool PairLess(const TPair& A, const TPair& B) {
  if (A.first != B.first) return A.first < B.first;
  return SurrogateOrder(A.second) < SurrogateOrder(B.second);
}

std::vector<TPair> Sorted(const std::multimap<std::string, Integer>& Model) {
  std::vector<TPair> v(Model.begin(), Model.end());
  std::sort(v.begin(), v.end(), PairLess);
  return v;
}

bool Holds(const std::multimap<std::string, Integer>& Model, const TPair& P) {
  auto [lo, hi] = Model.equal_range(P.first);
  return std::any_of(lo, hi, [&](const auto& E) { return E.second == P.second; });
}

void Erase(std::multimap<std::string, Integer>& Model, const TPair& P) {
  auto [lo, hi] = Model.equal_range(P.first);
  for (auto it = lo; it != hi; ++it)
    if (it->second == P.second) {
      Model.erase(it);
      return;
    }
}

// Every entry by walking forward from the lowest possible position.
std::vector<TPair> WalkForward(TzvMemIndexDef* Ix) {
  std::vector<TPair> out;
  TKeyString k(Ix->FIndexDesc.FKeySize, '\0');
  Integer r = 0;
  TzvRange all;
  if (!Ix->FindNextRange(k, r, false, all)) return out;
  do out.emplace_back(k, r);
  while (Ix->NextKeyRange(k, r, all));
  return out;
}

std::vector<TPair> WalkBackward(TzvMemIndexDef* Ix) {
  std::vector<TPair> out;
  TKeyString k(Ix->FIndexDesc.FKeySize, '\xff');
  Integer r = -0x7FFFFFFF;  // orders after every record number
  TzvRange all;
  if (!Ix->FindPriorRange(k, r, false, all)) return out;
  do out.emplace_back(k, r);
  while (Ix->PriorKeyRange(k, r, all));
  std::reverse(out.begin(), out.end());
  return out;
}

// Random adds, deletes, updates, finds and neighbour searches against a multimap model.
TEST(ZvMemIndex, RandomOperationsAgreeWithAMultimap) {
  const unsigned seed = 20261217;
  std::printf("ZvMemIndex random seed %u\n", seed);
  std::mt19937 rng(seed);
  TMemTable t;
  t.Add(u"Code", zvString, 2);
  auto* ix = new TzvMemIndexDef(&t.FIndexes, u"ByCode", u"Code", String(), {}, {}, {}, nullptr);
  ASSERT_EQ(ix->FIndexDesc.FKeySize, 2);
  std::multimap<std::string, Integer> model;
  const Integer recs[] = {0, 1, 2, 3, 7, 100, 2147483647, -2, -3, -4, -1};
  auto randKey = [&] {
    std::string k(2, 'A');
    k[0] = static_cast<char>('A' + rng() % 4);
    k[1] = static_cast<char>((rng() % 5 == 0) ? 0xE0 : 'a' + rng() % 3);  // bytes above 0x7F sort last
    return k;
  };
  auto randRec = [&] { return recs[rng() % std::size(recs)]; };
  for (int step = 0; step < 6000; ++step) {
    SCOPED_TRACE(step);
    const TPair p{randKey(), randRec()};
    switch (rng() % 6) {
      case 0:
      case 1: {
        const bool expect = !Holds(model, p);
        ASSERT_EQ(ix->AddKey(B(p.first), p.second), expect);
        if (expect) model.emplace(p);
        break;
      }
      case 2: {
        const bool expect = Holds(model, p);
        ASSERT_EQ(ix->DeleteKey(B(p.first), p.second), expect);
        if (expect) Erase(model, p);
        break;
      }
      case 3: {
        const std::string to = randKey();
        const bool expect = Holds(model, p) && !Holds(model, {to, p.second});
        ASSERT_EQ(ix->UpdateKey(B(p.first), B(to), p.second), expect);
        if (expect) {
          Erase(model, p);
          model.emplace(to, p.second);
        }
        break;
      }
      case 4: {
        ASSERT_EQ(ix->FindKey(B(p.first), p.second, true), Holds(model, p));
        ASSERT_EQ(ix->FindKey(B(p.first), p.second, false), model.count(p.first) > 0);
        break;
      }
      case 5: {
        const auto all = Sorted(model);
        auto above = std::upper_bound(all.begin(), all.end(), p, PairLess);
        auto atOrAbove = std::lower_bound(all.begin(), all.end(), p, PairLess);
        TKeyString k = p.first;
        Integer r = p.second;
        ASSERT_EQ(ix->NextKeyRange(k, r, {}), above != all.end());
        if (above != all.end()) { EXPECT_EQ(TPair(k, r), *above); }
        k = p.first, r = p.second;
        ASSERT_EQ(ix->PriorKeyRange(k, r, {}), atOrAbove != all.begin());
        if (atOrAbove != all.begin()) { EXPECT_EQ(TPair(k, r), *(atOrAbove - 1)); }
        k = p.first, r = p.second;
        ASSERT_EQ(ix->FindNextRange(k, r, false, {}), atOrAbove != all.end());
        if (atOrAbove != all.end()) { EXPECT_EQ(TPair(k, r), *atOrAbove); }
        break;
      }
    }
    ASSERT_EQ(ix->Count(), static_cast<Integer>(model.size()));
    if (step % 250 == 0) {
      ASSERT_EQ(ix->FTree->CheckStructure(), u"");
      ASSERT_EQ(WalkForward(ix), Sorted(model));
      ASSERT_EQ(WalkBackward(ix), Sorted(model));
    }
  }
  EXPECT_EQ(WalkForward(ix), Sorted(model));
  ix->Empty();
  EXPECT_TRUE(ix->IsEmpty());
  EXPECT_FALSE(ix->FindKey(B("Aa"), 0, false));
}

TEST(ZvMemIndex, UpdateOfAnUnchangedOrMissingKeyIsRefusedAndChangesNothing) {
  TMemTable t;
  t.Add(u"Code", zvString, 2);
  auto* ix = new TzvMemIndexDef(&t.FIndexes, u"ByCode", u"Code", String(), {}, {}, {}, nullptr);
  ASSERT_TRUE(ix->AddKey(B("AA"), 5));
  ASSERT_TRUE(ix->AddKey(B("BB"), 6));
  struct Row { const char* Name; std::string Old, New; Integer RecNo; bool Ok; };
  for (const Row& r : {Row{"unchanged key", "AA", "AA", 5, false}, Row{"old pair absent", "CC", "DD", 5, false},
                       Row{"new pair present", "AA", "BB", 6, false},
                       Row{"absent pair with equal keys", "DD", "DD", 5, false}}) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(ix->UpdateKey(B(r.Old), B(r.New), r.RecNo), r.Ok);
    EXPECT_EQ(WalkForward(ix), (std::vector<TPair>{{"AA", 5}, {"BB", 6}}));
  }
  EXPECT_TRUE(ix->UpdateKey(B("AA"), B("CC"), 5));
  EXPECT_EQ(WalkForward(ix), (std::vector<TPair>{{"BB", 6}, {"CC", 5}}));
}

TEST(ZvMemIndex, RangesLimitTheWalksAndKeepTheArgumentsWhenNothingQualifies) {
  TMemTable t;
  t.Add(u"Code", zvString, 2);
  auto* ix = new TzvMemIndexDef(&t.FIndexes, u"ByCode", u"Code", String(), {ixUnique}, {}, {}, nullptr);
  for (auto [k, r] : std::vector<TPair>{{"AA", 1}, {"BA", 2}, {"BB", 3}, {"CA", 4}}) ASSERT_TRUE(ix->AddKey(B(k), r));
  TzvRange b{"B", "B"};  // keys beginning with B
  TKeyString k = "BA";
  Integer r = 2;
  EXPECT_TRUE(ix->NextKeyRange(k, r, b));
  EXPECT_EQ(TPair(k, r), TPair("BB", 3));
  EXPECT_FALSE(ix->NextKeyRange(k, r, b));  // CA lies outside
  EXPECT_EQ(TPair(k, r), TPair("BB", 3));
  k = "BA", r = 2;
  EXPECT_FALSE(ix->PriorKeyRange(k, r, b));  // AA lies outside
  // a unique index finds its key whatever record number the probe carries
  k = "BB", r = 99;
  EXPECT_TRUE(ix->FindNextRange(k, r, false, {}));
  EXPECT_EQ(r, 3);
  k = "BB", r = 99;
  EXPECT_FALSE(ix->FindNextRange(k, r, true, {}));
  k = "BC", r = 0;
  EXPECT_TRUE(ix->FindPriorRange(k, r, false, {}));
  EXPECT_EQ(TPair(k, r), TPair("BB", 3));
  k = "B", r = 0;  // a short key is padded with zero bytes
  EXPECT_TRUE(ix->FindNextRange(k, r, false, {}));
  EXPECT_EQ(TPair(k, r), TPair("BA", 2));
  // the batch forms take one step each and record what they found
  std::vector<bool> bits;
  std::vector<Integer> list;
  k = "AA", r = 1;
  while (ix->NextKeyRangeBits(k, r, {}, bits)) {}
  EXPECT_EQ(bits, (std::vector<bool>{false, false, true, true, true}));
  k = "AA", r = 1;
  while (ix->NextKeyRangeList(k, r, b, list)) {}
  EXPECT_EQ(list, (std::vector<Integer>{2, 3}));  // BA and BB; CA ends the range
  list.clear();
  k = "A", r = 0;
  while (ix->NextKeyRangeList(k, r, {}, list)) {}
  EXPECT_EQ(list, (std::vector<Integer>{1, 2, 3, 4}));
}

TEST(ZvMemIndex, FindRecLooksUpTheKeyOfARecordBuffer) {
  TMemTable t;
  t.Add(u"Code", zvString, 4);
  t.Add(u"Qty", zvLong);
  auto* ix = new TzvMemIndexDef(&t.FIndexes, u"ByCode", u"Code", String(), {}, {}, {}, nullptr);
  auto rec = t.NewRecord();
  t.F(rec, u"Code").SetAsString(u"AB");
  std::vector<Byte> key(ix->FIndexDesc.FKeySize);
  ix->MakeKey(rec.data(), key.data(), nullptr);
  EXPECT_EQ(ix->FindRec(rec.data()), 0);
  ASSERT_TRUE(ix->AddKey(key.data(), 42));
  t.F(rec, u"Qty").SetAsInteger(7);  // not a key field
  EXPECT_EQ(ix->FindRec(rec.data()), 42);
  t.F(rec, u"Code").SetAsString(u"AC");
  EXPECT_EQ(ix->FindRec(rec.data()), 0);
}

TEST(ZvMemIndex, DescendingListsAndTheirOrder) {
  TMemTable t;
  t.Add(u"A", zvString, 1);
  t.Add(u"B", zvString, 1);
  t.Add(u"C", zvString, 1);
  auto* both = new TzvMemIndexDef(&t.FIndexes, u"Both", u"A;B", u"a;b", {}, {}, {}, nullptr);
  auto* onlyB = new TzvMemIndexDef(&t.FIndexes, u"OnlyB", u"A;B", u"B", {}, {}, {}, nullptr);
  EXPECT_TRUE(both->AllDescending());
  EXPECT_TRUE(both->FDescFields.empty());
  EXPECT_FALSE(onlyB->AllDescending());
  EXPECT_EQ(onlyB->FIndexDesc.FDescFieldMap, (std::vector<bool>{false, true}));
  EXPECT_TRUE(onlyB->FIndexDesc.FOptions.Contains(ixDescending));
  EXPECT_TRUE(both->FMemory && onlyB->FMemory);
  // records (A, B): 1 = (x, 1), 2 = (x, 2), 3 = (y, 1)
  const std::vector<std::pair<String, String>> values{{u"x", u"1"}, {u"x", u"2"}, {u"y", u"1"}};
  for (Integer i = 0; i < 3; ++i) {
    auto rec = t.NewRecord();
    t.F(rec, u"A").SetAsString(values[i].first);
    t.F(rec, u"B").SetAsString(values[i].second);
    for (TzvMemIndexDef* ix : {both, onlyB}) {
      std::vector<Byte> key(ix->FIndexDesc.FKeySize);
      ix->MakeKey(rec.data(), key.data(), nullptr);
      ASSERT_TRUE(ix->AddKey(key.data(), i + 1));
    }
  }
  auto order = [](TzvMemIndexDef* Ix) {
    std::vector<Integer> recs;
    TuTBEnum e;
    e.Init(Ix->FTree.get(), nullptr, nullptr);
    while (e.MoveNext()) recs.push_back(TzvMemIndexDef::ElemRecNo(e.FItem));
    return recs;
  };
  EXPECT_EQ(order(both), (std::vector<Integer>{3, 2, 1}));   // A descending, then B descending
  EXPECT_EQ(order(onlyB), (std::vector<Integer>{2, 1, 3}));  // A ascending, B descending
}

TEST(ZvMemIndex, BadDescendingNamesAreRefusedAndLeaveNoDefinitionBehind) {
  struct Row { const char* Name; String Desc; std::string Error; };
  for (const Row& r : {Row{"unknown field", u"B;Nope", "Field 'Nope' not found"},
                       Row{"not a key field", u"C", "Cannot access index field 'C'"}}) {
    SCOPED_TRACE(r.Name);
    TMemTable t;
    t.Add(u"A", zvString, 1);
    t.Add(u"B", zvString, 1);
    t.Add(u"C", zvString, 1);
    auto* first = new TzvMemIndexDef(&t.FIndexes, u"First", u"A", String(), {}, {}, {}, nullptr);
    EXPECT_EQ(ErrorOf([&] { new TzvMemIndexDef(&t.FIndexes, u"Bad", u"A;B", r.Desc, {}, {}, {}, nullptr); }),
              r.Error);
    EXPECT_EQ(t.FIndexes.GetCount(), 1);
    EXPECT_EQ(t.FIndexes.FKeyBufSize, first->FIndexDesc.FKeySize + 1);
  }
}

}  // namespace
}  // namespace ledgora
