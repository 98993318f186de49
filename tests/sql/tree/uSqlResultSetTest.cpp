#include "uSqlResultSet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Exception.h"

namespace ledgora::sql {
namespace {

TSqlField* Col(const char16_t* Table, const char16_t* Name, TFieldType Type, Integer Size) {
  auto* f = new TSqlField();
  f->TableName = Table;
  f->Name = Name;
  f->FieldName = Name;
  f->DataType = Type;
  f->SetDataSize(Size);
  return f;
}

// Definitions of one column of each kind that has an empty form.
struct TFixture {
  TSqlFieldDefs Defs{true, true};
  TFixture() {
    Defs.AddField(Col(u"A", u"D", ftDate, 4), false);
    Defs.AddField(Col(u"A", u"T", ftTime, 4), false);
    Defs.AddField(Col(u"A", u"DT", ftDateTime, 8), false);
    Defs.AddField(Col(u"A", u"S", ftString, 11), false);
    Defs.AddField(Col(u"A", u"W", ftWideString, 22), false);
    Defs.AddField(Col(u"A", u"I", ftInteger, 4), false);
  }
};

TEST(SqlResultSet, OwnedRowLayoutAndEmptyValues) {
  TFixture fx;
  TResultSet row(&fx.Defs, true, false);
  row.SetFieldCount(fx.Defs.FieldCount());
  EXPECT_EQ(row.GetBufferSize(), 4 + 4 + 8 + 11 + 22 + 4 + 6);
  // Values follow one another, the flags come after all values.
  EXPECT_EQ(row.GetBufferPointer(1) - row.GetBufferPointer(0), 4);
  EXPECT_EQ(reinterpret_cast<Byte*>(row.GetIsNullPointer(0)) - row.GetBufferPointer(0), 53);
  struct Case {
    Integer Index;
    bool NullWhenZero;
  };
  for (auto [i, nullWhenZero] : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}, Case{4, true},
                                 Case{5, false}}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(row.GetIsValueNull(i));
    EXPECT_EQ(row.GetIsNull(i), nullWhenZero);
  }
  int32_t smallest = INT32_MIN;
  std::memcpy(row.GetBufferPointer(1), &smallest, 4);
  EXPECT_TRUE(row.GetIsNull(1));
  // A date-time with a zero low half is still a value.
  uint64_t bits = 0x4000000000000000ULL;
  std::memcpy(row.GetBufferPointer(2), &bits, 8);
  EXPECT_FALSE(row.GetIsNull(2));
  row.SetIsValueNull(5, true);
  EXPECT_EQ(row.GetBufferValue(5), nullptr);
  EXPECT_EQ(row.GetBufferValueByName(u"A", u"S"), row.GetBufferPointer(3));
  EXPECT_EQ(row.GetBufferValueByFieldName(u"dt"), row.GetBufferPointer(2));
  row.Reset();
  EXPECT_TRUE(row.GetIsValueNull(0));
}

TEST(SqlResultSet, NameIndexKeepsTheFirstOfAFullName) {
  TSqlFieldDefs defs(true, true);
  EXPECT_EQ(defs.GetSqlFieldByName(u"A.X"), nullptr);
  TSqlField* first = Col(u"A", u"X", ftInteger, 4);
  defs.AddField(first, true);
  defs.AddField(Col(u"A", u"X", ftInteger, 4), true);
  EXPECT_EQ(defs.FieldCount(), 2);
  EXPECT_EQ(defs.GetFieldByFullName(u"A", u"X"), first);
  EXPECT_EQ(defs.GetIndexByFullName(u"B", u"X"), -1);

  TSqlFieldDefs strict(true, false);
  strict.AddField(Col(u"A", u"X", ftInteger, 4), true);
  TSqlField* dup = Col(u"A", u"X", ftInteger, 4);
  EXPECT_THROW(strict.AddField(dup, true), EListError);
  delete dup;
  EXPECT_EQ(strict.FieldCount(), 1);
}

TEST(SqlResultSet, RemoveFromEndAndRecordSize) {
  TFixture fx;
  EXPECT_EQ(fx.Defs.RecordSize(), 53);
  try {
    fx.Defs.RemoveFromEnd(6, true);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Assertion failure", 0), 0u);
  }
  fx.Defs.RemoveFromEnd(5, true);
  EXPECT_EQ(fx.Defs.FieldCount(), 1);
  EXPECT_EQ(fx.Defs.GetFieldDataSize(0), 4);
  EXPECT_EQ(fx.Defs.GetIndexByFullName(u"A", u"S"), -1);
  EXPECT_EQ(fx.Defs.RecordSize(), 53);  // kept once computed
}

TEST(SqlResultSet, PassingRowSharesValuesCloneAndCopyToCopyThem) {
  TFixture fx;
  TResultSet left(&fx.Defs, true, false);
  left.SetFieldCount(fx.Defs.FieldCount());
  TSqlFieldDefs rightDefs(true, true);
  rightDefs.AddField(Col(u"B", u"N", ftInteger, 4), false);
  TResultSet right(&rightDefs, true, false);
  right.SetFieldCount(1);

  TResultSet join(nullptr, false, false);
  join.PrivFields()->AddFields(fx.Defs);
  join.PrivFields()->AddFields(rightDefs);
  join.SetFieldCount(join.PrivFields()->FieldCount());
  join.AppendBuffers(left, 0);
  join.AppendBuffers(right, fx.Defs.FieldCount());
  int32_t seven = 7;
  std::memcpy(right.GetBufferPointer(0), &seven, 4);
  EXPECT_EQ(join.GetBufferPointer(6), right.GetBufferPointer(0));
  EXPECT_EQ(join.GetSqlIndexByName(u"B", u"N"), 6);

  right.SetIsValueNull(0, false);
  auto kept = right.Clone();
  int32_t eight = 8;
  std::memcpy(right.GetBufferPointer(0), &eight, 4);
  int32_t got;
  std::memcpy(&got, kept->GetBufferPointer(0), 4);
  EXPECT_EQ(got, 7);
  kept->CopyTo(right);
  std::memcpy(&got, right.GetBufferPointer(0), 4);
  EXPECT_EQ(got, 7);
  EXPECT_THROW(kept->CopyTo(left), EAssertionFailed);

  // A destination with definitions of its own frees them instead of taking on ours.
  TResultSet owning(nullptr, true, false);
  std::unique_ptr<TSqlField> own(Col(u"C", u"Q", ftInteger, 4));  // its definitions do not own columns
  owning.PrivFields()->AddField(own.get(), false);
  owning.SetFieldCount(1);
  kept->CopyTo(owning);
  EXPECT_EQ(owning.PrivFields(), &rightDefs);
  EXPECT_EQ(owning.GetSqlFieldByName(u"C", u"Q"), nullptr);
}

}  // namespace
}  // namespace ledgora::sql
