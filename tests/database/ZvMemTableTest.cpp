// The memory table with a table's layout: columns and rows taken from its cache table on open.
#include "ZvMemTable.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "MemTableFixture.h"
#include "TableFixture.h"
#include "nStringFields.h"

namespace ledgora::test {
namespace {

using ZvMemTableFill = TableFixture;

TEST_F(ZvMemTableFill, OpensWithTheCacheTablesColumnsOrTheDeclaredOnesAndItsRows) {
  auto table = Co().Table();
  Add(*table, u"B", u"second", u"K", u"G", 2);
  Add(*table, u"A", u"first", u"K", u"G", 1);

  TzvMemTable all(nullptr);
  all.SetCacheTable(table.get());
  EXPECT_EQ(all.GetTableName(), table->GetTableName());
  all.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
  all.Open();
  EXPECT_EQ(all.GetRecordCount(), 2);
  ASSERT_NE(all.FindField(u"Num"), nullptr);
  ASSERT_TRUE(all.Locate(u"Code", Variant(String(u"B")), {}));
  EXPECT_EQ(all.FieldByName(u"Name")->GetAsString(), u"second");
  EXPECT_EQ(all.FieldByName(u"Num")->GetAsInteger(), 2);
  EXPECT_EQ(ErrorText([&] { all.SetTableName(u"OTHER"); }), "Cannot perform this operation on an open dataset");

  // Declared fields: only those are filled.
  TzvMemTable some(nullptr);
  AddMemField<TnStringField>(some, u"Code", 8);
  some.SetCacheTable(table.get());
  some.Open();
  EXPECT_EQ(some.GetRecordCount(), 2);
  EXPECT_EQ(some.FindField(u"Name"), nullptr);

  // A freed cache table is forgotten; the rows stay.
  table.reset();
  EXPECT_EQ(all.GetCacheTable(), nullptr);
  EXPECT_EQ(all.GetRecordCount(), 2);
}

}  // namespace
}  // namespace ledgora::test
