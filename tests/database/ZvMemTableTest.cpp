// The memory table with a table's layout: columns and rows taken from its cache table on open.
#include "ZvMemTable.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "MemTableFixture.h"
#include "TableFixture.h"
#include "ZvDatabase.h"
#include "ZvFiltSort_Object.h"
#include "ZvTable.h"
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

  // All fields: the undeclared columns join as hidden, non-required fields with the rows' data.
  TzvMemTable wide(nullptr);
  AddMemField<TnStringField>(wide, u"Code", 8);
  wide.SetAllFields(true);
  wide.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
  wide.SetCacheTable(table.get());
  wide.Open();
  ASSERT_TRUE(wide.Locate(u"Code", Variant(String(u"A")), {}));
  EXPECT_TRUE(wide.FieldByName(u"Code")->GetVisible());
  for (const char16_t* name : {u"Name", u"Num"}) {
    TField* f = wide.FindField(name);
    ASSERT_NE(f, nullptr) << StringToUTF8(name);
    EXPECT_FALSE(f->GetVisible());
    EXPECT_FALSE(f->GetRequired());
  }
  EXPECT_EQ(wide.FieldByName(u"Name")->GetAsString(), u"first");
  EXPECT_EQ(wide.FieldByName(u"Num")->GetAsInteger(), 1);
  wide.Close();
  wide.Open();  // reopening adds nothing twice
  EXPECT_EQ(wide.GetFieldCount(), all.GetFieldCount());
  wide.Close();

  // A freed cache table is forgotten; the rows stay.
  table.reset();
  EXPECT_EQ(all.GetCacheTable(), nullptr);
  EXPECT_EQ(all.GetRecordCount(), 2);
}

// The cache follows another dataset's committed changes, takes back a rolled-back one, keeps
// a pending edit of its own, and leaves the database's list when it closes.
TEST_F(ZvMemTableFill, CacheFollowsCommitsAndRollbacksOfAnotherDataset) {
  auto cache = Co().Table();
  auto writer = Co().Table();
  Add(*writer, u"A", u"first", u"K", u"G", 1);
  TzvMemTable mem(nullptr);
  mem.SetCacheTable(cache.get());
  mem.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
  mem.Open();
  ASSERT_EQ(mem.GetRecordCount(), 1);
  TzvDatabase& db = *Co().Company;
  ASSERT_EQ(db.MemCaches().size(), 1u);
  bool eventDirty = false;
  db.FOnUpdateCaches = [&](bool Dirty) { eventDirty = Dirty; };

  // Committed: the new row and the changed one show, and the event hears the commit.
  db.StartTrans();
  Add(*writer, u"B", u"second", u"K", u"G", 2);
  ASSERT_TRUE(writer->Locate(u"Code", Variant(String(u"A")), {}));
  writer->Edit();
  writer->FieldByName(u"Name")->SetAsString(u"renamed");
  writer->Post();
  db.CommitTrans();
  EXPECT_TRUE(eventDirty);
  EXPECT_EQ(mem.GetRecordCount(), 2);
  ASSERT_TRUE(mem.Locate(u"Code", Variant(String(u"A")), {}));
  EXPECT_EQ(mem.FieldByName(u"Name")->GetAsString(), u"renamed");
  EXPECT_FALSE(mem.GetMemCache()->Dirty());

  // Rolled back: the cache shows the committed rows only.
  db.StartTrans();
  Add(*writer, u"C", u"third", u"K", u"G", 3);
  db.RollbackTrans();
  EXPECT_EQ(mem.GetRecordCount(), 2);
  EXPECT_FALSE(mem.Locate(u"Code", Variant(String(u"C")), {}));

  // A memory table in edit keeps its edit; the refill waits for UpdateCache.
  ASSERT_TRUE(mem.Locate(u"Code", Variant(String(u"B")), {}));
  mem.Edit();
  mem.FieldByName(u"Name")->SetAsString(u"local");
  db.StartTrans();
  Add(*writer, u"D", u"fourth", u"K", u"G", 4);
  db.CommitTrans();
  EXPECT_EQ(mem.GetState(), dsEdit);
  EXPECT_EQ(mem.FieldByName(u"Name")->GetAsString(), u"local");
  EXPECT_TRUE(mem.GetMemCache()->Dirty());
  mem.Cancel();
  mem.UpdateCache();
  EXPECT_EQ(mem.GetRecordCount(), 3);
  EXPECT_FALSE(mem.GetMemCache()->Dirty());

  // Refill on demand of exactly the named tables.
  mem.Delete();
  EXPECT_EQ(mem.GetRecordCount(), 2);
  db.UpdateCaches(std::vector<TnDbMemTable*>{&mem});
  EXPECT_EQ(mem.GetRecordCount(), 3);

  mem.Close();
  EXPECT_TRUE(db.MemCaches().empty());
  EXPECT_EQ(cache->GetMemCache(), nullptr);
}

TEST(ZvMemTableLayout, SystemTablesAndTheSortObject) {
  struct Case {
    const char16_t* Name;
    bool System;
  } const cases[] = {{u"SYCTRL", true}, {u"syuser", true}, {u"Sy", true}, {u"S", false}, {u"", false},
                     {u"ARSY", false}, {u"COCTRL", false}};
  for (const Case& c : cases) {
    TzvMemTable mem(nullptr);
    mem.SetTableName(c.Name);
    EXPECT_EQ(mem.IsSystem(), c.System) << StringToUTF8(c.Name);
  }
  TzvMemTable mem(nullptr);
  EXPECT_NE(dynamic_cast<TzvFiltSort*>(mem.GetFiltSort()), nullptr);
  EXPECT_EQ(mem.GetFiltSort(), mem.GetFiltSort());
}

}  // namespace
}  // namespace ledgora::test
