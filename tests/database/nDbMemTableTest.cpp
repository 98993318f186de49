// Database memory tables: the lookup cache filled from a table that another long-lived
// process writes, the checking lookups, and the committed numbers that reach a listed memory
// table (rows and edit buffer) at the outermost commit, while a rollback leaves it alone.
#include "nDbMemTable.h"

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ErrorText.h"
#include "MemTableFixture.h"
#include "TableFixture.h"
#include "ZvContext.h"
#include "nDateFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora::test {
namespace {

// A memory cache of the test table's Code and Name.
struct CodeCache {
  TnDbMemTable mem{nullptr};
  TFieldArray tableFields, memFields;
  CodeCache() {
    AddMemField<TnStringField>(mem, u"Code", 8);
    AddMemField<TnStringField>(mem, u"Name", 20);
    mem.SetRecordName(u"Thing");
    mem.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
    mem.Open();
  }
};

using DbMemTableCache = TableFixture;

// The child keeps the company and the table open for its whole life and adds a record each
// time the parent asks.
int Writer(ChildProcess& C, const String& Sys, const String& Company) {
  OpenCompany co(Sys, Company);
  auto t = co.Table();
  C.Signal('r');
  for (;;) {
    const char cmd = C.WaitFor();
    if (cmd == 'Q') return 0;
    if (cmd != 'A') return 2;
    co.Company->StartTrans();
    TableFixture::Add(*t, u"LATE", u"added later", u"K", u"G", 7);
    co.Company->CommitTrans();
    C.Signal('a');
  }
}

TEST_F(DbMemTableCache, ARecordCommittedElsewhereIsCopiedOnceAndThenServedFromMemory) {
  {
    auto t = Co().Table();
    Add(*t, u"EARLY", u"there from the start", u"K", u"G", 1);
  }
  ChildProcess writer([&](ChildProcess& C) { return Writer(C, SysPath(), CompanyPath()); });
  ASSERT_EQ(writer.Expect(), 'r');

  auto table = Co().Table();
  CodeCache cache;
  ASSERT_TRUE(cache.mem.CachedLocate(u"Code", TKeyValues{Variant(u"EARLY")}, {}, table.get(), cache.tableFields,
                                     cache.memFields));
  EXPECT_EQ(cache.mem.GetRecordCount(), 1);
  EXPECT_FALSE(cache.mem.CachedLocate(u"Code", TKeyValues{Variant(u"LATE")}, {}, table.get(), cache.tableFields,
                                      cache.memFields));

  writer.Send('A');
  ASSERT_EQ(writer.Expect(), 'a');
  ASSERT_TRUE(cache.mem.CachedLocate(u"Code", TKeyValues{Variant(u"LATE")}, {}, table.get(), cache.tableFields,
                                     cache.memFields));
  EXPECT_EQ(cache.mem.GetRecordCount(), 2);
  EXPECT_EQ(cache.mem.FieldByName(u"Code")->GetAsString(), u"LATE");
  EXPECT_EQ(cache.mem.FieldByName(u"Name")->GetAsString(), u"added later");

  // Served from memory: the table is neither moved nor read again, and no second copy is made.
  table->First();
  Integer scrolls = 0;
  table->AfterScroll = [&](TDataSet*) { ++scrolls; };
  cache.mem.First();
  ASSERT_TRUE(cache.mem.CachedLocate(u"Code", TKeyValues{Variant(u"LATE")}, {}, table.get(), cache.tableFields,
                                     cache.memFields));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(table->FieldByName(u"Code")->GetAsString(), u"EARLY");
  EXPECT_EQ(cache.mem.GetRecordCount(), 2);
  EXPECT_EQ(cache.mem.FieldByName(u"Code")->GetAsString(), u"LATE");

  writer.Send('Q');
  EXPECT_EQ(writer.WaitWithin(10000), 0);
}

// The checking lookups over a memory table as the source: found, missing and inactive codes.
TEST(DbMemTableChecks, MissingAndInactiveCodes) {
  TnMemTable source(nullptr);
  TField* code = AddMemField<TnStringField>(source, u"Code", 8);
  TField* inactive = AddMemField<TnBooleanField>(source, u"Inactive");
  source.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
  source.Open();
  AppendMemRow(source, {code, inactive}, {Variant(u"ON"), Variant(false)});
  AppendMemRow(source, {code, inactive}, {Variant(u"OFF"), Variant(true)});

  TnDbMemTable mem(nullptr);
  AddMemField<TnStringField>(mem, u"Code", 8);
  AddMemField<TnBooleanField>(mem, u"Inactive");
  mem.SetRecordName(u"Location");
  mem.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
  mem.Open();
  TnMemTable input(nullptr);
  TField* typed = AddMemField<TnStringField>(input, u"Typed", 8);
  input.Open();
  input.Append();
  TFieldArray sourceFields, memFields;

  struct Case {
    const char16_t* code;
    const char* locate;  // the error of CachedCheckLocate, empty when none
    const char* active;  // the error of CachedCheckActive, empty when none
  };
  const Case cases[] = {
      {u"ON", "", ""},
      {u"OFF", "", "Location 'OFF' is inactive"},
      {u"NONE", "Location 'NONE' not found", "Location 'NONE' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.code));
    typed->SetAsString(c.code);
    EXPECT_EQ(ErrorText([&] { mem.CachedCheckLocate(u"Code", typed, &source, sourceFields, memFields); }), c.locate);
    EXPECT_EQ(ErrorText([&] { mem.CachedCheckActive(u"Code", typed, &source, sourceFields, memFields); }), c.active);
  }
  EXPECT_EQ(mem.GetRecordCount(), 2);  // each found code copied once
  try {
    typed->SetAsString(u"NONE");
    mem.CachedCheckLocate(u"Code", typed, &source, sourceFields, memFields);
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.GetField(), typed);  // the error points at the field the code was typed into
  }
}

}  // namespace
}  // namespace ledgora::test
