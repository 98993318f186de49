// Memory-table keys and the cursor without a table: key bytes per type, range arithmetic,
// equal keys, index list upkeep, and record numbers and key search on a bare cursor.
#include "nMemShared.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ErrorText.h"
#include "Strings.h"
#include "nMemCursor.h"

namespace ledgora {
namespace {

using test::ErrorText;

std::string Hex(const TKeyString& K) {
  static const char* digits = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : K) {
    if (!r.empty()) r += ' ';
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

TKeyString Bytes(std::initializer_list<int> B) {
  TKeyString k;
  for (int b : B) k += static_cast<char>(b);
  return k;
}

TEST(MemKeys, RangeArithmetic) {
  struct Case {
    const char* name;
    TKeyString in;
    bool inc;
    std::string out;
  };
  const Case cases[] = {
      {"inc carries", Bytes({0x41, 0xFF}), true, "42 00"},
      {"dec borrows", Bytes({0x41, 0x00}), false, "40 FF"},
      {"dec of zeros unchanged", Bytes({0, 0}), false, "00 00"},
      {"inc of FF unchanged", Bytes({0xFF, 0xFF}), true, "FF FF"},
      {"empty unchanged", TKeyString(), true, ""},
      {"exclusive start of -1 moves to 0", Bytes({0x7F, 0xFF, 0xFF, 0xFF}), true, "80 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKeyString k = c.in;
    if (c.inc) TnMemIndexDef::IncRange(k);
    else TnMemIndexDef::DecRange(k);
    EXPECT_EQ(Hex(k), c.out);
  }
}

// A bare cursor over fields I (integer), F (float), S (text 3), W (wide text 2), B (boolean).
struct Bare : ::testing::Test {
  TnMemCursor cursor{nullptr};
  std::vector<Byte> buf;

  void SetUp() override {
    TFieldDefs defs;
    defs.Add(u"I", ftInteger);
    defs.Add(u"F", ftFloat);
    defs.Add(u"S", ftString, 3);
    defs.Add(u"W", ftWideString, 2);
    defs.Add(u"B", ftBoolean);
    cursor.SetFieldDefs(defs);
    cursor.InitCursor();
    buf.assign(static_cast<size_t>(cursor.FieldBufSize()), 0);
  }
  void Row(const Variant& I, double F, const char* S, const char16_t* W = nullptr) {
    cursor.InitRecord(buf.data());
    if (!VarIsNull(I)) {
      const Integer i = I.AsInteger();
      cursor.SetField(buf.data(), 1, &i);
    }
    cursor.SetField(buf.data(), 2, &F);
    if (S) cursor.SetField(buf.data(), 3, S);
    if (W) {
      Byte w[6] = {};
      for (int k = 0; W[k] && k < 2; ++k) {
        w[2 * k] = static_cast<Byte>(W[k] & 0xFF);
        w[2 * k + 1] = static_cast<Byte>(W[k] >> 8);
      }
      cursor.SetField(buf.data(), 4, w);
    }
  }
  TKeyString Key(const char16_t* Index) { return cursor.ExtractKey(cursor.IndexDefs().Find(Index), buf.data()); }
};

TEST_F(Bare, KeyBytesPerType) {
  ASSERT_TRUE(cursor.AddIndex(u"I", u"I", u"", TIndexOptions(), {}));
  ASSERT_TRUE(cursor.AddIndex(u"F", u"F", u"", TIndexOptions(), {}));
  ASSERT_TRUE(cursor.AddIndex(u"Sci", u"S", u"", TIndexOptions{ixCaseInsensitive}, {}));
  ASSERT_TRUE(cursor.AddIndex(u"Wci", u"W", u"", TIndexOptions{ixCaseInsensitive}, {}));
  ASSERT_TRUE(cursor.AddIndex(u"Idesc", u"I;F", u"I", TIndexOptions(), {}));
  ASSERT_TRUE(cursor.AddIndex(u"Iexpr", u"I", u"", TIndexOptions{ixExpression}, {}));
  struct Case {
    const char* name;
    Variant i;
    double f;
    const char* s;
    const char16_t* w;
    const char16_t* index;
    std::string key;
  };
  const Case cases[] = {
      {"integer sign flipped", Variant(-1), 0, "a", nullptr, u"I", "01 7F FF FF FF"},
      {"null integer", Variant::Null(), 0, "a", nullptr, u"I", "00 00 00 00 00"},
      {"null after values with ixExpression", Variant::Null(), 0, "a", nullptr, u"Iexpr", "01 00 00 00 00"},
      {"value with ixExpression", Variant(0), 0, "a", nullptr, u"Iexpr", "00 80 00 00 00"},
      {"descending field complemented", Variant(0), 1.5, "a", nullptr, u"Idesc",
       "00 7F FF FF FF 01 BF F8 00 00 00 00 00 00"},
      {"a-z folded, zero padded", Variant(0), 0, "aB{", nullptr, u"Sci", "01 41 42 7B 00"},
      {"wide text folded, high byte first", Variant(0), 0, "a", u"x\u00e9", u"Wci", "01 00 58 00 C9 00 00"},
      {"minus zero keys as zero", Variant(0), -0.0, "a", nullptr, u"F", "01 80 00 00 00 00 00 00 00"},
      {"negative float inverted", Variant(0), -2.0, "a", nullptr, u"F", "01 3F FF FF FF FF FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row(c.i, c.f, c.s, c.w);
    EXPECT_EQ(Hex(Key(c.index)), c.key);
  }
  // Rounded to 8 decimals, nearly equal floats key alike.
  Row(Variant(0), 1.000000001, "a");
  const TKeyString a = Key(u"F");
  Row(Variant(0), 1.000000002, "a");
  EXPECT_EQ(Key(u"F"), a);
}

TEST_F(Bare, KeysOrderRowsAndUniqueIndexesRefuseEqualKeysNullsToo) {
  ASSERT_TRUE(cursor.AddIndex(u"U", u"I", u"", TIndexOptions{ixUnique}, {}));
  ASSERT_TRUE(cursor.AddIndex(u"N", u"S", u"", TIndexOptions(), {}));
  Row(Variant::Null(), 0, "b");
  cursor.AddRecord(buf.data(), true, false);
  Row(Variant::Null(), 0, "a");
  EXPECT_THROW(cursor.AddRecord(buf.data(), true, false), EAddKeyViolationException);
  EXPECT_EQ(cursor.GetRecordCount(false), 1);
  for (int i = 1; i <= 3; ++i) {
    Row(Variant(i), 0, "a");
    cursor.AddRecord(buf.data(), true, false);
  }
  // Equal keys of a non-unique index keep creation order, also after a new native order.
  cursor.ApplyOrder({4, 3, 2, 1});
  cursor.SwitchToIndex(u"N");
  cursor.MoveToBOF();
  std::vector<Integer> order;
  while (cursor.TraverseGetRecord(gmNext, false, false, buf.data()) == gnOK) {
    Integer v = -1;
    cursor.GetField(buf.data(), 1, &v);
    order.push_back(v);
  }
  EXPECT_EQ(order, (std::vector<Integer>{1, 2, 3, -1}));
  // Record numbers: 0 and past the end find nothing and leave the position.
  ASSERT_TRUE(cursor.MoveToRecNo(2, false));
  const PuDIListNode at = cursor.Position().Row;
  EXPECT_FALSE(cursor.MoveToRecNo(0, false));
  EXPECT_FALSE(cursor.MoveToRecNo(5, false));
  EXPECT_EQ(cursor.Position().Row, at);
  EXPECT_EQ(cursor.GetRecNo(cursor.Position().Key, at, false), 2);
  // A nearest-prior search below every key lands on the first entry.
  cursor.SwitchToIndex(u"U");
  Row(Variant(-100), 0, "a");
  EXPECT_TRUE(cursor.MoveToKey(Key(u"U"), 0, fnPrior, true));
  Integer first = 0;
  ASSERT_EQ(cursor.GetRecord(false, false, buf.data()), gnOK);
  EXPECT_FALSE(cursor.GetField(buf.data(), 1, &first));  // the null row
}

TEST_F(Bare, IndexListUpkeep) {
  ASSERT_TRUE(cursor.AddIndex(u"A", u"I", u"", TIndexOptions(), {}));
  ASSERT_TRUE(cursor.AddIndex(u"Twice", u"S;S", u"", TIndexOptions(), {}));
  ASSERT_TRUE(cursor.AddIndex(u"C", u"F", u"", TIndexOptions(), {}));
  EXPECT_EQ(cursor.IndexDefs().Find(u"Twice")->GetKeySize(), 10);
  EXPECT_EQ(cursor.IndexDefs().Find(u"Twice")->GetOffset(), 5);
  EXPECT_EQ(cursor.IndexDefs().Find(u"C")->GetOffset(), 15);
  cursor.DeleteIndex(u"A");
  EXPECT_EQ(cursor.IndexDefs().Find(u"Twice")->GetOffset(), 0);
  EXPECT_EQ(cursor.IndexDefs().Find(u"C")->GetOffset(), 10);
  EXPECT_EQ(cursor.IndexDefs().DefSize(), 19);
  EXPECT_EQ(ErrorText([&] { cursor.AddIndex(u"twice", u"I", u"", TIndexOptions(), {}); }),
            "Duplicate index name 'twice'");
  EXPECT_EQ(ErrorText([&] { cursor.SwitchToIndex(u"Gone"); }), "Index does not exist. Index: Gone");
  // A unique index over a column with two equal values is not kept.
  for (int i = 0; i < 2; ++i) {
    Row(Variant(7), 0, "a");
    cursor.AddRecord(buf.data(), true, false);
  }
  EXPECT_FALSE(cursor.AddIndex(u"U", u"I", u"", TIndexOptions{ixUnique}, {}));
  EXPECT_EQ(cursor.IndexDefs().IndexOf(u"U"), -1);
  EXPECT_EQ(cursor.IndexDefs().DefSize(), 19);
}

}  // namespace
}  // namespace ledgora
