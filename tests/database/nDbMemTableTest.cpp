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

namespace ledgora::test {
namespace {

// A table "ZAUTO" with an auto-increment ID, whose new records hold temporary numbers until
// the outermost commit; the memory table copies them.
class DbMemTableRefresh : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"ID", zvAutoInc);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddIndex(indexes, u"ID", u"ID", {ixPrimary, ixUnique});
    AddIndex(indexes, u"Code", u"Code", {ixUnique});
    TzvCreateOptions o;
    o.Version = ReleaseOfEdition(u'Q');
    CreateTableFiles(CompanyPath() + u"ZAUTO.DAT", fields, indexes, o);
    table = Co().Table(u"Code", u"ZAUTO");
    AddMemField<TnAutoIncField>(mem, u"ID");
    AddMemField<TnStringField>(mem, u"Code", 8);
    // Keyed by the number, so rewriting it moves rows within the index being refreshed.
    mem.AddIndex(u"ID", u"ID", TIndexOptions{ixUnique});
    mem.AddIndex(u"Code", u"Code", TIndexOptions{ixUnique});
    mem.SetIndexName(u"ID");
    mem.SetName(u"Lines");
    mem.Open();
  }
  void TearDown() override {
    table.reset();
    TableFixture::TearDown();
  }
  // Adds Code to the table and returns the number it got.
  Integer AddToTable(const String& Code) {
    table->Append();
    table->FieldByName(u"Code")->SetAsString(Code);
    table->Post();
    return table->FieldByName(u"ID")->GetAsInteger();
  }
  void AddToMem(Integer ID, const String& Code) {
    AppendMemRow(mem, {mem.FieldByName(u"ID"), mem.FieldByName(u"Code")}, {Variant(ID), Variant(Code)});
  }
  // The stored number of each code of the table.
  Integer StoredID(const String& Code) {
    if (!table->Locate(u"Code", Variant(Code), {})) return 0;
    return table->FieldByName(u"ID")->GetAsInteger();
  }
  // "Code=ID" of the memory table's rows in ID order.
  std::string MemRows() {
    std::string s;
    for (mem.First(); !mem.Eof(); mem.Next())
      s += StringToUTF8(mem.FieldByName(u"Code")->GetAsString()) + "=" +
           std::to_string(mem.FieldByName(u"ID")->GetAsInteger()) + " ";
    return s;
  }

  std::unique_ptr<TzvTable> table;
  TnDbMemTable mem{nullptr};
};

TEST_F(DbMemTableRefresh, TheOutermostCommitReplacesTemporaryNumbersInRowsAndEditBuffer) {
  TzvDatabase& db = *Co().Company;
  db.StartTrans();
  db.StartTrans();
  const Integer a = AddToTable(u"A"), b = AddToTable(u"B"), c = AddToTable(u"C");
  for (Integer n : {a, b, c}) ASSERT_LT(n, -1) << "a new record's number is temporary in the transaction";
  AddToMem(a, u"A");
  AddToMem(b, u"B");
  db.AfterTable(&mem);
  db.AfterTable(&mem);  // listed once
  EXPECT_EQ(db.Context()->AfterTableList().size(), 1u);
  mem.Append();  // a pending insert holding a temporary number
  mem.FieldByName(u"ID")->SetAsInteger(c);
  mem.FieldByName(u"Code")->SetAsString(u"C");

  db.CommitTrans();  // inner: nothing written, nothing mapped
  EXPECT_EQ(mem.FieldByName(u"ID")->GetAsInteger(), c);
  db.CommitTrans();

  ASSERT_EQ(mem.GetState(), dsInsert);
  EXPECT_EQ(mem.FieldByName(u"ID")->GetAsInteger(), StoredID(u"C"));
  mem.Post();
  const std::string expected = "A=" + std::to_string(StoredID(u"A")) + " B=" + std::to_string(StoredID(u"B")) +
                               " C=" + std::to_string(StoredID(u"C")) + " ";
  EXPECT_GT(StoredID(u"A"), 0);
  EXPECT_EQ(MemRows(), expected);
}

TEST_F(DbMemTableRefresh, ARowBeingEditedIsRewrittenAndStaysTheTablesToPost) {
  TzvDatabase& db = *Co().Company;
  db.StartTrans();
  const Integer a = AddToTable(u"A"), b = AddToTable(u"B");
  AddToMem(a, u"A");
  AddToMem(b, u"B");
  db.AfterTable(&mem);
  ASSERT_TRUE(mem.Locate(u"Code", Variant(String(u"B")), {}));
  mem.Edit();
  mem.FieldByName(u"Code")->SetAsString(u"B2");
  db.CommitTrans();
  ASSERT_EQ(mem.GetState(), dsEdit);
  EXPECT_EQ(mem.FieldByName(u"ID")->GetAsInteger(), StoredID(u"B"));
  EXPECT_EQ(mem.FieldByName(u"Code")->GetAsString(), u"B2");
  mem.Cancel();  // the stored row already holds the committed number
  EXPECT_EQ(MemRows(), "A=" + std::to_string(StoredID(u"A")) + " B=" + std::to_string(StoredID(u"B")) + " ");
}

TEST_F(DbMemTableRefresh, ARollbackLeavesTheTableAsItWas) {
  TzvDatabase& db = *Co().Company;
  db.StartTrans();
  const Integer a = AddToTable(u"A");
  AddToMem(a, u"A");
  db.AfterTable(&mem);
  mem.Append();
  mem.FieldByName(u"ID")->SetAsInteger(a - 2);
  db.RollbackTrans();
  ASSERT_EQ(mem.GetState(), dsInsert);
  EXPECT_EQ(mem.FieldByName(u"ID")->GetAsInteger(), a - 2);
  mem.Cancel();
  EXPECT_EQ(MemRows(), "A=" + std::to_string(a) + " ");
  EXPECT_EQ(StoredID(u"A"), 0);
  // The rolled-back work's row refers to nothing; its owner drops it, and the table takes
  // part in the next transaction, whose temporary numbers start afresh.
  mem.First();
  mem.Delete();
  db.StartTrans();
  const Integer n = AddToTable(u"N");
  AddToMem(n, u"N");
  db.AfterTable(&mem);
  db.CommitTrans();
  EXPECT_TRUE(mem.Locate(u"Code", Variant(String(u"N")), {}));
  EXPECT_EQ(mem.FieldByName(u"ID")->GetAsInteger(), StoredID(u"N"));
}

TEST_F(DbMemTableRefresh, AFreedTableLeavesTheList) {
  TzvDatabase& db = *Co().Company;
  db.StartTrans();
  const Integer a = AddToTable(u"A");
  {
    TnDbMemTable gone(nullptr);
    AddMemField<TnAutoIncField>(gone, u"ID");
    gone.Open();
    AppendMemRow(gone, {gone.FieldByName(u"ID")}, {Variant(a)});
    db.AfterTable(&gone);
    db.AfterTable(&mem);
    EXPECT_EQ(db.Context()->AfterTableList().size(), 2u);
  }
  EXPECT_EQ(db.Context()->AfterTableList().size(), 1u);
  db.CommitTrans();
  EXPECT_GT(StoredID(u"A"), 0);
}

}  // namespace
}  // namespace ledgora::test
