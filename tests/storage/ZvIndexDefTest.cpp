#include "ZvIndexDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "ZvField.h"
#include "ZvIndexKeys.h"
#include "ZvFileFormat.h"
#include "HexText.h"

namespace ledgora {
namespace {

using test::Hex;

// A table of a few fields with record buffers and one accessor.
class TTable {
 public:
  explicit TTable(Integer DataLevel = 13) : FIndexes(&FFields, DataLevel) {}
  TzvFieldDef* Add(const String& Name, TzvFieldType Type, SmallInt Size = 0) {
    return new TzvFieldDef(&FFields, Name, Name, Type, String(), Size, 0, 0, zvData, {}, {}, String(), "");
  }
  std::vector<Byte> NewRecord() {
    if (!FLaidOut) FFields.CalcOffsets(0), FLaidOut = true;
    std::vector<Byte> rec(FFields.FDefSize, 0);
    for (Integer i = 0; i < FFields.Count(); ++i) FFields.GetItem(i)->Clear(rec.data());
    return rec;
  }
  TzvField& F(std::vector<Byte>& Rec, const String& Name) {
    return FField.Using(Rec.data()).Using(FFields.FieldByName(Name));
  }
  std::vector<Byte> Key(TzvIndexDef* Ix, const std::vector<Byte>& Rec) {
    std::vector<Byte> key(Ix->FIndexDesc.FKeySize);
    Ix->MakeKey(Rec.data(), key.data(), nullptr);
    return key;
  }

  TzvFieldDefs FFields;
  TzvIndexDefs FIndexes;
  TzvField FField;
  bool FLaidOut = false;
};

TEST(ZvIndexDef, TextImagesAndNulls) {
  TTable t;
  t.Add(u"Code", zvString, 4);
  auto* ci = new TzvIndexDef(&t.FIndexes, nullptr, u"Code", u"Code", String(), {ixCaseInsensitive}, {}, {});
  auto* last = new TzvIndexDef(&t.FIndexes, nullptr, u"CodeLast", u"Code", String(), {ixExpression}, {}, {});
  auto rec = t.NewRecord();
  std::vector<Byte> key(4);
  EXPECT_TRUE(ci->MakeKey(rec.data(), key.data(), nullptr));
  EXPECT_EQ(Hex(key.data(), 4), "20202020");
  EXPECT_TRUE(last->MakeKey(rec.data(), key.data(), nullptr));
  EXPECT_EQ(Hex(key.data(), 4), "ffffffff");
  t.F(rec, u"Code").SetAsString(u"ab");
  EXPECT_FALSE(ci->MakeKey(rec.data(), key.data(), nullptr));
  EXPECT_EQ(Hex(key.data(), 4), "41422020");
  EXPECT_EQ(ci->FOffset, 0);
  EXPECT_EQ(last->FOffset, 5);
  EXPECT_EQ(t.FIndexes.FKeyBufSize, 10);
  delete ci;  // later indexes move down in the key buffer
  EXPECT_EQ(last->FOffset, 0);
  EXPECT_EQ(t.FIndexes.FKeyBufSize, 5);
}

TEST(ZvIndexDef, IntegerOrderDependsOnDataLevel) {
  for (Integer level : {10, 11}) {
    SCOPED_TRACE(level);
    TTable t(level);
    t.Add(u"N", zvLong);
    auto* ix = new TzvIndexDef(&t.FIndexes, nullptr, u"N", u"N", String(), {}, {}, {});
    auto a = t.NewRecord(), b = t.NewRecord();
    t.F(a, u"N").SetAsInteger(-1);
    t.F(b, u"N").SetAsInteger(5);
    const auto ka = t.Key(ix, a), kb = t.Key(ix, b);
    const int r = ix->CompareKey(ka.data(), kb.data(), 1, 1);
    EXPECT_EQ(r, level >= 11 ? -1 : 1);
    EXPECT_EQ(ix->KeyText(ka.data()), level >= 11 ? AnsiString("-1") : AnsiString("4294967295"));
  }
}

TEST(ZvIndexDef, AutoIncrementAndRecordNumberOrder) {
  TTable t;
  t.Add(u"ID", zvAutoInc);
  auto* ix = new TzvIndexDef(&t.FIndexes, nullptr, u"ID", u"ID", String(), {}, {}, {});
  auto rec = t.NewRecord();
  std::vector<std::vector<Byte>> keys;
  for (Integer v : {1, 2147483647, -1, -2}) {
    t.F(rec, u"ID").SetAsInteger(v);
    keys.push_back(t.Key(ix, rec));
  }
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(ix->CompareKey(keys[i - 1].data(), keys[i].data(), 1, 1), 0);
  EXPECT_EQ(ix->KeyValue(0, keys[3].data()).AsInteger(), -2);

  // Equal keys: record numbers decide; a probe number compares keys only.
  EXPECT_EQ(ix->CompareKey(keys[0].data(), keys[0].data(), 7, -1), -1);
  EXPECT_EQ(ix->CompareKey(keys[0].data(), keys[0].data(), kzvAnyRecNo, -1), 0);
  auto* desc = new TzvIndexDef(&t.FIndexes, nullptr, u"IDDesc", u"ID", u"ID", {}, {}, {});
  EXPECT_TRUE(desc->AllDescending());
  EXPECT_EQ(desc->CompareKey(keys[0].data(), keys[0].data(), 7, -1), 1);
  EXPECT_EQ(t.Key(desc, rec), keys[3]);  // all descending: images stay ascending
}

TEST(ZvIndexDef, KeyTextAndDescendingParts) {
  TTable t;
  t.Add(u"Name", zvString, 6);
  t.Add(u"Qty", zvInt);
  t.Add(u"Flag", zvCBool);
  auto* ix = new TzvIndexDef(&t.FIndexes, nullptr, u"NameQty", u"Name;Qty;Flag", u"Name", {}, {}, {});
  EXPECT_FALSE(ix->AllDescending());
  EXPECT_TRUE(ix->FIndexDesc.FDescFieldMap[0]);
  auto rec = t.NewRecord();
  t.F(rec, u"Name").SetAsString(u"A");
  t.F(rec, u"Qty").SetAsInteger(12);
  t.F(rec, u"Flag").SetAsBoolean(true);
  auto key = t.Key(ix, rec);
  EXPECT_EQ(key[0], static_cast<Byte>(~'A'));  // the descending part is inverted
  const auto before = key;
  EXPECT_EQ(ix->KeyText(key.data()), AnsiString("A 12 Y"));
  EXPECT_EQ(key, before);
  EXPECT_EQ(ix->KeyValue(1, key.data()).AsInteger(), 12);
  std::vector<Byte> keyBuf(t.FIndexes.FKeyBufSize, 0);
  std::memcpy(keyBuf.data() + ix->FOffset, key.data(), key.size());
  EXPECT_EQ(ix->Describe(keyBuf.data()), u"NameQty (A 12 Y)");
  EXPECT_THROW(new TzvIndexDef(&t.FIndexes, nullptr, u"Bad", u"Nope", String(), {}, {}, {}), EDatabaseError);
}

// An index kept in a multiset, refusing keys on request.
class TSetIndex : public TzvIndexDef {
 public:
  using TzvIndexDef::TzvIndexDef;
  bool AddKey(const Byte* Key, Integer RecNo) override {
    if (FRefuseAdd) return false;
    FKeys.insert({std::string(reinterpret_cast<const char*>(Key), FIndexDesc.FKeySize), RecNo});
    return true;
  }
  bool DeleteKey(const Byte* Key, Integer RecNo) override {
    return FKeys.erase({std::string(reinterpret_cast<const char*>(Key), FIndexDesc.FKeySize), RecNo}) > 0;
  }
  std::set<std::pair<std::string, Integer>> FKeys;
  bool FRefuseAdd = false;
};

TEST(ZvIndexDef, KeyOpsCommitAndRollBack) {
  TTable t;
  t.Add(u"Code", zvString, 4);
  t.Add(u"N", zvLong);
  auto* byCode = new TSetIndex(&t.FIndexes, nullptr, u"Code", u"Code", String(), {}, {}, {});
  auto* byN = new TSetIndex(&t.FIndexes, nullptr, u"N", u"N", String(), {}, {}, {});
  auto makeBuf = [&](const String& Code, Integer N) {
    auto rec = t.NewRecord();
    t.F(rec, u"Code").SetAsString(Code);
    t.F(rec, u"N").SetAsInteger(N);
    std::vector<Byte> buf(t.FIndexes.FKeyBufSize, 0);
    for (Integer i = 0; i < t.FIndexes.GetCount(); ++i) {
      TzvIndexDef* ix = t.FIndexes.GetItem(i);
      ix->MakeKey(rec.data(), buf.data() + ix->FOffset, nullptr);
      buf[ix->FOffset + ix->FIndexDesc.FKeySize] = 1;
    }
    return buf;
  };
  const auto oldKeys = makeBuf(u"OLD", 1);
  const auto newKeys = makeBuf(u"NEW", 2);
  const std::vector<bool> all(t.FIndexes.GetCount(), true);
  ASSERT_EQ(AddKeys(t.FIndexes, oldKeys.data(), 5, all), nullptr);
  {
    TKeyOps ops(&t.FIndexes);
    ops.Add(false, oldKeys.data(), 5, all);
    ops.Add(true, newKeys.data(), 5, all);
    byN->FRefuseAdd = true;
    EXPECT_EQ(ops.Commit(), byN);
    EXPECT_TRUE(ops.GetItem(0).FDone);
    EXPECT_FALSE(ops.GetItem(1).FDone);
    // the refused add took back its own first key
    EXPECT_EQ(byCode->FKeys.size(), 0u);
    byN->FRefuseAdd = false;
  }  // destroying the list re-adds the old keys of record 5
  EXPECT_EQ(byCode->FKeys.size(), 1u);
  EXPECT_EQ(byN->FKeys.size(), 1u);
  EXPECT_EQ(byCode->FKeys.begin()->first.substr(0, 3), "OLD");

  TKeyOps keep(&t.FIndexes);
  keep.Add(false, oldKeys.data(), 5, all);
  keep.Add(true, newKeys.data(), 5, {true, false});  // only the first index changed
  EXPECT_EQ(keep.Commit(), nullptr);
  keep.Clear();  // keep the changes
  EXPECT_EQ(byCode->FKeys.begin()->first.substr(0, 3), "NEW");
  EXPECT_EQ(byN->FKeys.size(), 0u);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

// Walks a fixed list of record numbers, for the base's batch steps.
class TListIndex : public TzvIndexDef {
 public:
  using TzvIndexDef::TzvIndexDef;
  bool NextKeyRange(TKeyString&, Integer& RecNo, const TzvRange&) override {
    if (FPos >= FRecNos.size()) return false;
    RecNo = FRecNos[FPos++];
    return true;
  }
  std::vector<Integer> FRecNos{3, 9, -2};
  size_t FPos = 0;
};

TEST(ZvIndexDef, RangeWalksOfTheBase) {
  TTable t;
  t.Add(u"N", zvLong);
  auto* plain = new TzvIndexDef(&t.FIndexes, nullptr, u"Plain", u"N", String(), {}, {}, {});
  TKeyString key;
  Integer recNo = 0;
  EXPECT_THROW(plain->NextKeyRange(key, recNo, TzvRange{}), EAbstractError);
  EXPECT_THROW(plain->FindPriorRange(key, recNo, true, TzvRange{}), EAbstractError);

  auto* list = new TListIndex(&t.FIndexes, nullptr, u"List", u"N", String(), {}, {}, {});
  std::vector<bool> bits;
  while (list->NextKeyRangeBits(key, recNo, TzvRange{}, bits)) {
  }
  ASSERT_EQ(bits.size(), 10u);
  EXPECT_TRUE(bits[3]);
  EXPECT_TRUE(bits[9]);
  EXPECT_EQ(std::count(bits.begin(), bits.end(), true), 2);  // a temporary number has no bit
  list->FPos = 0;
  std::vector<Integer> found;
  while (list->NextKeyRangeList(key, recNo, TzvRange{}, found)) {
  }
  EXPECT_EQ(found, (std::vector<Integer>{3, 9, -2}));
}

}  // namespace
}  // namespace ledgora
