#include "nVariantStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Exception.h"
#include "RowDataSet.h"
#include "VarForEx.h"
#include "uMathUtils.h"
#include "nVariantField.h"

namespace ledgora {
namespace {

std::vector<Byte> Store(const Variant& V, Integer MaxLen) {
  std::vector<Byte> slot(static_cast<size_t>(MaxLen) + 4, 0xCC);
  WriteVariantFieldData(V, slot.data(), MaxLen);
  return slot;
}

std::vector<Byte> Head(const std::vector<Byte>& Slot) {
  const size_t len = Slot[2] | (Slot[3] << 8);
  return std::vector<Byte>(Slot.begin(), Slot.begin() + 4 + static_cast<long>(len));
}

TEST(StoredVariant, GoldenBytesForEveryPayloadType) {
  InitVarForEx();
  TVarData b;
  b.VType = varBoolean;
  b.VBoolean = 0xFFFF;
  struct Case {
    const char* Name;
    Variant Value;
    std::vector<Byte> Bytes;
  } cases[] = {
      {"money", VarFXCreate(12.345, u"EUR", u"A"),
       {0x0F, 0x01, 14, 0, 3, 'E', 'U', 'R', 0x71, 0x3D, 0x0A, 0xD7, 0xA3, 0xB0, 0x28, 0x40, 1, 'A'}},
      {"8-bit string", Variant(AnsiString("ab")), {0x00, 0x01, 2, 0, 'a', 'b'}},
      {"empty", Variant(), {0, 0, 0, 0}},
      {"unicode string", Variant(String(u"a\u20AC")), {0x02, 0x01, 4, 0, 'a', 0, 0xAC, 0x20}},
      {"short int", Variant(ShortInt(-2)), {0x10, 0, 1, 0, 0xFE}},
      {"byte", Variant(Byte(7)), {0x11, 0, 1, 0, 7}},
      {"small int", Variant(SmallInt(-300)), {0x02, 0, 2, 0, 0xD4, 0xFE}},
      {"boolean", Variant::FromData(b), {0x0B, 0, 2, 0, 0xFF, 0xFF}},
      {"word", Variant(Word(513)), {0x12, 0, 2, 0, 1, 2}},
      {"integer", Variant(Integer(0x01020304)), {0x03, 0, 4, 0, 4, 3, 2, 1}},
      {"single", Variant(1.5f), {0x04, 0, 4, 0, 0, 0, 0xC0, 0x3F}},
      {"long word", Variant(Cardinal(0x80000001u)), {0x13, 0, 4, 0, 1, 0, 0, 0x80}},
      {"double", Variant(-2.0), {0x05, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
      {"date", Variant::FromDate(1.5), {0x07, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"int64", Variant(static_cast<long long>(-1)), {0x14, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"uint64", Variant(static_cast<unsigned long long>(1)), {0x15, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"currency has no payload", Variant(Currency(3)), {0x06, 0, 0, 0}},
      {"null", Variant::Null(), {0x01, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<Byte> slot = Store(c.Value, 16);
    EXPECT_EQ(Head(slot), c.Bytes);
    Variant back;
    ReadVariantFieldData(back, slot.data(), 16);
    if (VarType(c.Value) == varCurrency) {
      EXPECT_EQ(VarType(back), varCurrency);
      EXPECT_EQ(back.AsDouble(), 0);  // no payload: the type comes back with 0
    } else if (VarIsFX(c.Value)) {
      EXPECT_EQ(VarFXCurrency(back), u"EUR");
      EXPECT_EQ(VarFXKind(back), u"A");
      EXPECT_EQ(VarFXAsFloat(back, u"EUR"), 12.345);
    } else {
      EXPECT_EQ(VarType(back), VarType(c.Value) == varOleStr ? TVarType(varString) : VarType(c.Value));
      EXPECT_TRUE(VarSameValue(back, c.Value) || VarIsNull(c.Value) || VarIsEmpty(c.Value));
    }
  }
}

TEST(StoredVariant, TextIsCutToTheSlotAndMoneyNeedsFourteenBytes) {
  const std::vector<Byte> slot = Store(Variant(String(u"abcdefghij")), 8);
  Variant back;
  ReadVariantFieldData(back, slot.data(), 8);
  EXPECT_EQ(VarToStr(back), u"abcd");
  EXPECT_EQ(Store(Variant(String(u"abc")), 5)[2], 4);  // rounded down to whole characters
  std::vector<Byte> small(12 + 4);
  try {
    WriteVariantFieldData(VarFXCreate(1, u"NZD", u"A"), small.data(), 12);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Variant field too small to store FX Value");
  }
  // A stored length that does not match the type's size reads back as Empty.
  std::vector<Byte> odd = Store(Variant(Integer(5)), 8);
  odd[2] = 2;
  ReadVariantFieldData(back, odd.data(), 8);
  EXPECT_TRUE(VarIsEmpty(back));
}

TEST(StoredVariant, DamagedSlotsNeverReadPastTheirEnd) {
  // The slot sits at the very end of its allocation, so any over-read is caught by the
  // address sanitizer as well as by the checks.
  struct Case {
    const char* Name;
    std::vector<Byte> Slot;
    bool Raises;
  } cases[] = {
      {"length word above the slot", {0x02, 0x01, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}, true},
      {"8-bit text one byte too long", {0x00, 0x01, 5, 0, 'a', 'b', 'c', 'd'}, true},
      {"money with a short payload", {0x0F, 0x01, 4, 0, 3, 'E', 'U', 'R'}, true},
      {"unknown type code", {0x99, 0x09, 4, 0, 1, 2, 3, 4}, false},
      {"array flag", {0x0C, 0x20, 4, 0, 1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<Byte[]> exact(new Byte[c.Slot.size()]);
    std::memcpy(exact.get(), c.Slot.data(), c.Slot.size());
    Variant v;
    if (c.Raises) {
      try {
        ReadVariantFieldData(v, exact.get(), 4, u"Memo");
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Stored value of field 'Memo' is damaged");
      }
    } else {
      ReadVariantFieldData(v, exact.get(), 4, u"Memo");
      EXPECT_TRUE(VarIsEmpty(v));
    }
  }
}

std::vector<Byte> KeyOf(const Variant& V, Integer KeySize = 16, TIndexOptions Options = {}) {
  const std::vector<Byte> slot = Store(V, 16);
  std::vector<Byte> key(static_cast<size_t>(KeySize) + 4);
  VariantFieldToKey(slot.data(), key.data(), KeySize, Options);
  return key;
}

TEST(StoredVariant, KeyBytesOrderAsTheValuesOverRandomValues) {
  const unsigned seed = 20261218;
  std::printf("variant key seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> real(-1e9, 1e9);
  std::uniform_int_distribution<int> integer(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int> shortint(-128, 127);
  for (int round = 0; round < 2000; ++round) {
    const double a = RoundToDecimals(real(rng), 4), b = RoundToDecimals(real(rng), 4);
    EXPECT_EQ(KeyOf(Variant(a)) < KeyOf(Variant(b)), a < b) << a << " " << b;
    const Integer i = integer(rng), j = integer(rng);
    EXPECT_EQ(KeyOf(Variant(i)) < KeyOf(Variant(j)), i < j) << i << " " << j;
    const long long x = static_cast<long long>(integer(rng)) * integer(rng), y = static_cast<long long>(integer(rng)) * integer(rng);
    EXPECT_EQ(KeyOf(Variant(x)) < KeyOf(Variant(y)), x < y);
    const ShortInt s = static_cast<ShortInt>(shortint(rng)), t = static_cast<ShortInt>(shortint(rng));
    EXPECT_EQ(KeyOf(Variant(s)) < KeyOf(Variant(t)), s < t);
    const Word w = static_cast<Word>(integer(rng)), z = static_cast<Word>(integer(rng));
    EXPECT_EQ(KeyOf(Variant(w)) < KeyOf(Variant(z)), w < z);
    const double m = RoundToDecimals(real(rng), 2), n = RoundToDecimals(real(rng), 2);
    EXPECT_EQ(KeyOf(VarFXCreate(m, u"NZD", u"A")) < KeyOf(VarFXCreate(n, u"NZD", u"A")), m < n);
  }
  EXPECT_LT(KeyOf(Variant(-1.5)), KeyOf(Variant(0.0)));
  EXPECT_LT(KeyOf(Variant(0.0)), KeyOf(Variant(2.0)));
  // Text keys hold the bytes up to the first zero byte: for plain ASCII UTF-16, one letter.
  const std::vector<Byte> text = KeyOf(Variant(String(u"ab")));
  EXPECT_EQ(text, (std::vector<Byte>{0x01, 0x02, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyOf(Variant(AnsiString("ab")), 4, TIndexOptions{ixCaseInsensitive}),
            (std::vector<Byte>{0x01, 0x00, 0, 0, 'A', 'B', 0, 0}));
  EXPECT_THROW(KeyOf(Variant(1.5f)), EAssertionFailed);
}

TEST(VariantField, StoresThroughTheRecordAndNamesItselfWhenDamaged) {
  test::TRowDataSet ds;
  auto* v = ds.Add<TnVariantField>(u"Any", 8);
  ds.Open();
  ds.Append();
  v->SetAsVariant(Variant(String(u"abcdefghij")));
  EXPECT_EQ(v->GetAsString(), u"abcd");
  v->SetAsInteger(42);
  EXPECT_EQ(VarType(v->GetAsVariant()), varInteger);
  EXPECT_EQ(v->GetAsFloat(), 42);
  ds.ActiveBuffer()[1 + 2] = 200;  // the length word of the stored value
  try {
    (void)v->GetAsVariant();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Stored value of field 'Any' is damaged");
  }
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
