// Memory tables sharing rows: clones and lookup cursors see each other's changes, row locks
// between cursors, key conflicts leaving every index as it was, emptying with unposted
// changes elsewhere, new native orders, bookmarks across an emptying and a reused row, and
// the record-size limit.
#include "nMemTable.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "MemTableFixture.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::AddMemField;
using test::AppendMemRow;
using test::ErrorText;

// Code (text 6, unique index ByCode), Name (text 10, unique index ByName), Qty (integer,
// index ByQty); record name "Customer"; rows C1..C5 with names N1..N5 and Qty 50..10.
struct Shared : ::testing::Test {
  TnMemTable table{nullptr};
  TnStringField* code = AddMemField<TnStringField>(table, u"Code", 6);
  TnStringField* name = AddMemField<TnStringField>(table, u"Name", 10);
  TnIntegerField* qty = AddMemField<TnIntegerField>(table, u"Qty");

  void SetUp() override {
    table.SetName(u"Customers");
    table.SetRecordName(u"Customer");
    table.IndexDefs().Add(u"ByQty", u"Qty", TIndexOptions());
    table.IndexDefs().Add(u"ByCode", u"Code", TIndexOptions{ixUnique});
    table.IndexDefs().Add(u"ByName", u"Name", TIndexOptions{ixUnique});
    table.Open();
    for (int i = 1; i <= 5; ++i)
      AppendMemRow(table, {code, name, qty},
                   {Variant(u"C" + IntToStr(i)), Variant(u"N" + IntToStr(i)), Variant(60 - 10 * i)});
  }
  std::unique_ptr<TnCustomMemTable> Clone() {
    return std::unique_ptr<TnCustomMemTable>(table.CreateCloneTable(nullptr, false));
  }
  static std::string Codes(TnCustomMemTable& T) {
    std::string r;
    T.First();
    while (!T.Eof()) {
      r += StringToUTF8(T.FieldByName(u"Code")->GetAsString()) + " ";
      T.Next();
    }
    return r;
  }
  Integer Entries(const char16_t* Index) { return table.GetShared()->IndexDefs().Find(Index)->GetTree()->GetCount(); }
};

TEST_F(Shared, AChangeThroughOneCloneIsSeenAtOnceByTheOthersAndTheirLookupCursors) {
  auto a = Clone();
  auto b = Clone();
  b->SetIndexName(u"ByQty");
  // A's lookup cursor on Name exists before the change.
  ASSERT_TRUE(a->Locate(u"Name", Variant(u"N2"), {}));
  ASSERT_NE(a->LookupCursor(), nullptr);
  TnMemCursor* lookup = a->LookupCursor();

  AppendMemRow(*b, {b->FieldByName(u"Code"), b->FieldByName(u"Name"), b->FieldByName(u"Qty")},
               {Variant(u"C9"), Variant(u"N9"), Variant(5)});
  EXPECT_TRUE(a->Locate(u"Name", Variant(u"N9"), {}));
  EXPECT_EQ(a->LookupCursor(), lookup);  // the same cursor served both searches
  EXPECT_EQ(a->FieldByName(u"Code")->GetAsString(), u"C9");
  EXPECT_EQ(Codes(table), "C1 C2 C3 C4 C5 C9 ");
  EXPECT_EQ(Codes(*b), "C9 C5 C4 C3 C2 C1 ");  // its own order

  // A rewrite through the source reaches the clones' searches on the new key only.
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"C3"), {}));
  table.Edit();
  name->SetAsString(u"Renamed");
  table.Post();
  EXPECT_FALSE(a->Locate(u"Name", Variant(u"N3"), {}));
  EXPECT_TRUE(a->Locate(u"Name", Variant(u"Renamed"), {}));
  EXPECT_EQ(a->FieldByName(u"Code")->GetAsString(), u"C3");

  // A delete through the source moves a browsing clone off the row.
  ASSERT_TRUE(b->Locate(u"Code", Variant(u"C2"), {}));
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"C2"), {}));
  table.Delete();
  b->Refresh();
  EXPECT_EQ(b->FieldByName(u"Code")->GetAsString(), u"C1");  // the next row in its order
  EXPECT_FALSE(a->Locate(u"Code", Variant(u"C2"), {}));
  EXPECT_EQ(a->GetRecordCount(), 5);
}

TEST_F(Shared, ARowLockedByOneCursorIsRefusedToAnother) {
  auto clone = Clone();
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"C2"), {}));
  ASSERT_TRUE(clone->Locate(u"Code", Variant(u"C2"), {}));
  table.Edit();
  EXPECT_EQ(ErrorText([&] { clone->Edit(); }), "Customer locked");
  EXPECT_EQ(clone->GetState(), dsBrowse);
  EXPECT_EQ(ErrorText([&] { clone->Delete(); }), "Customer locked");
  // Reading without a lock still works.
  EXPECT_EQ(clone->FieldByName(u"Name")->GetAsString(), u"N2");
  table.Cancel();
  clone->Edit();
  clone->FieldByName(u"Name")->SetAsString(u"Mine");
  clone->Post();
  table.Refresh();
  EXPECT_EQ(name->GetAsString(), u"Mine");

  // The cursors themselves: a locked read answers gnLocked while another cursor holds it.
  TnMemCursor* a = table.Cursor();
  TnMemCursor* b = clone->Cursor();
  std::vector<Byte> buffer(static_cast<size_t>(a->FieldBufSize()), 0);
  a->MoveToCursor(b);
  EXPECT_EQ(a->GetRecord(true, false, buffer.data()), gnOK);
  EXPECT_EQ(b->GetRecord(true, false, buffer.data()), gnLocked);
  EXPECT_EQ(b->GetRecord(false, false, buffer.data()), gnOK);
  EXPECT_EQ(a->GetRecord(true, false, buffer.data()), gnOK);  // the lock it holds: no second lock
  a->ReleaseRecord();
  EXPECT_EQ(b->GetRecord(true, false, buffer.data()), gnOK);
  b->ReleaseRecord();
}

TEST_F(Shared, ACollidingKeyLeavesEveryIndexAsBefore) {
  auto clone = Clone();
  struct Case {
    const char* name;
    const char16_t *code, *nm;
    const char* message;
  };
  const Case cases[] = {
      {"first unique index", u"C1", u"Fresh", "Customer record already exists with that ByCode (C1) code"},
      // ByQty takes the entry before ByName refuses: it must be taken out again.
      {"second unique index", u"C8", u"N4", "Customer record already exists with that ByName (N4) code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TnCustomMemTable* t : {static_cast<TnCustomMemTable*>(&table), clone.get()}) {
      bool violation = false;
      std::string message;
      try {
        AppendMemRow(*t, {t->FieldByName(u"Code"), t->FieldByName(u"Name"), t->FieldByName(u"Qty")},
                     {Variant(c.code), Variant(c.nm), Variant(7)});
      } catch (const EAddKeyViolationException& e) {
        violation = true;
        message = StringToUTF8(e.Message());
      }
      EXPECT_TRUE(violation);
      EXPECT_EQ(message, c.message);
      t->Cancel();
      for (const char16_t* index : {u"ByQty", u"ByCode", u"ByName"}) EXPECT_EQ(Entries(index), 5) << StringToUTF8(index);
      EXPECT_EQ(table.GetRecordCount(), 5);
      EXPECT_EQ(table.GetShared()->RowTree().GetCount(), 5);
    }
  }
  // A rewrite that collides keeps the row and its keys.
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"C2"), {}));
  table.Edit();
  qty->SetAsInteger(99);
  name->SetAsString(u"N5");
  EXPECT_EQ(ErrorText([&] { table.Post(); }), "Customer record already exists with that ByName (N5) code");
  table.Cancel();
  table.SetIndexName(u"ByQty");
  EXPECT_EQ(Codes(table), "C5 C4 C3 C2 C1 ");
}

TEST_F(Shared, EmptyingWithUnpostedChangesElsewhereIsRefused) {
  auto clone = Clone();
  clone->Insert();
  EXPECT_EQ(ErrorText([&] { table.EmptyTable(); }), "MemTable " + StringToUTF8(clone->GetName()) + " emptied with unposted changes");
  EXPECT_EQ(table.GetRecordCount(), 5);
  clone->Cancel();
  Integer before = 0;
  table.OnBeforeEmptyTable = [&](TDataSet*) { ++before; };
  table.EmptyTable();
  EXPECT_EQ(before, 1);
  EXPECT_EQ(table.GetRecordCount(), 0);
  EXPECT_TRUE(table.IsEmpty());
  clone->Refresh();
  EXPECT_TRUE(clone->Eof());
  table.EmptyTable();  // already empty: the event fires again
  EXPECT_EQ(before, 2);
  table.Close();
  table.EmptyTable();  // closed: nothing
  EXPECT_EQ(before, 2);
}

TEST_F(Shared, NewNativeOrders) {
  table.SetIndexName(u"ByQty");
  table.NativeOrder();
  table.SetIndexName(u"");
  EXPECT_EQ(Codes(table), "C5 C4 C3 C2 C1 ");
  table.ApplyOrder({2, 1, 3, 4, 5});
  EXPECT_EQ(Codes(table), "C4 C5 C3 C2 C1 ");
  struct Case {
    const char* name;
    std::vector<Integer> order;
  };
  for (const Case& c : {Case{"one short", {1, 2, 3, 4}}, Case{"past the last row", {1, 2, 3, 4, 6}},
                        Case{"a row twice", {1, 1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorText([&] { table.ApplyOrder(c.order); }), "New ordering can not be partial");
    EXPECT_EQ(Codes(table), "C4 C5 C3 C2 C1 ");
  }
  table.SetIndexName(u"ByCode");
  table.SetRange(TKeyValues{Variant(u"C2")}, TKeyValues{Variant(u"C4")});
  EXPECT_EQ(ErrorText([&] { table.NativeOrder(); }), "New ordering can not be partial");
  table.CancelRange();
  table.SetIndexName(u"");
  EXPECT_EQ(Codes(table), "C4 C5 C3 C2 C1 ");
  // Swapping moves the row with its keys; the first row cannot go up.
  table.First();
  table.SwapRecord(gmPrior);
  EXPECT_EQ(Codes(table), "C4 C5 C3 C2 C1 ");
  table.First();
  table.Next();
  table.SwapRecord(gmPrior);
  EXPECT_EQ(code->GetAsString(), u"C5");
  EXPECT_EQ(Codes(table), "C5 C4 C3 C2 C1 ");
  EXPECT_TRUE(table.Locate(u"Code", Variant(u"C4"), {}));
  EXPECT_EQ(name->GetAsString(), u"N4");
  // What the commands may do, and a handler that refuses.
  table.First();
  EXPECT_FALSE(table.CheckCanSwapUp());
  EXPECT_TRUE(table.CheckCanSwapDown());
  table.OnCanSwapRecord = [](TDataSet*, bool& Allowed) { Allowed = false; };
  EXPECT_FALSE(table.CheckCanSwapDown());
  EXPECT_EQ(ErrorText([&] { table.SwapRecord(gmPrior); }), "Cannot Swap Up");
  EXPECT_EQ(ErrorText([&] { table.SwapRecord(gmNext); }), "Cannot Swap Down");
}

TEST_F(Shared, BookmarksOfRowsThatAreGoneAreIgnored) {
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"C3"), {}));
  const TBookmark emptied = table.GetBookmark();
  table.EmptyTable();
  AppendMemRow(table, {code, name, qty}, {Variant(u"New"), Variant(u"New"), Variant(1)});
  AppendMemRow(table, {code, name, qty}, {Variant(u"Other"), Variant(u"Other"), Variant(2)});
  table.First();
  table.GotoBookmark(emptied);
  EXPECT_EQ(code->GetAsString(), u"New");
  EXPECT_FALSE(table.BookmarkValid(emptied));

  // A deleted row whose node a new row may take over: the old bookmark must not land there.
  table.Last();
  const TBookmark deleted = table.GetBookmark();
  table.Delete();
  AppendMemRow(table, {code, name, qty}, {Variant(u"Reused"), Variant(u"Reused"), Variant(3)});
  table.First();
  EXPECT_FALSE(table.BookmarkValid(deleted));
  table.GotoBookmark(deleted);
  EXPECT_EQ(code->GetAsString(), u"New");
  const TBookmark live = table.GetBookmark();
  table.Last();
  table.GotoBookmark(live);
  EXPECT_EQ(code->GetAsString(), u"New");
}

TEST_F(Shared, AWalkSeesRowsAClonePutsAheadAndLosesRowsItTakesAway) {
  auto clone = Clone();
  table.SetIndexName(u"ByQty");  // C5 10, C4 20, C3 30, C2 40, C1 50
  std::string seen;
  table.First();
  while (!table.Eof()) {
    seen += StringToUTF8(code->GetAsString()) + " ";
    if (code->GetAsString() == u"C5") {
      // Ahead of the walk: one row comes in between, the next one goes.
      AppendMemRow(*clone, {clone->FieldByName(u"Code"), clone->FieldByName(u"Name"), clone->FieldByName(u"Qty")},
                   {Variant(u"X"), Variant(u"X"), Variant(15)});
      ASSERT_TRUE(clone->Locate(u"Code", Variant(u"C4"), {}));
      clone->Delete();
    }
    table.Next();
  }
  EXPECT_EQ(seen, "C5 X C3 C2 C1 ");
  std::string back;
  table.Last();
  while (!table.Bof()) {
    back = StringToUTF8(code->GetAsString()) + " " + back;
    table.Prior();
  }
  EXPECT_EQ(back, seen);
}

TEST(MemTableLimits, OpeningRefusals) {
  struct Case {
    const char* name;
    std::function<void(TnMemTable&)> setUp;
    std::string message;
  };
  const Case cases[] = {
      {"record too large",
       [](TnMemTable& t) {
         for (int i = 0; i < 9; ++i) AddMemField<TnStringField>(t, u"Text" + IntToStr(i), 8000);
       },
       "Record size of 72018 exceeds limit of 65000 for 'Big'"},
      {"no fields", [](TnMemTable&) {}, "No fields defined for 'Big'"},
      {"descending field outside the index",
       [](TnMemTable& t) {
         AddMemField<TnIntegerField>(t, u"A");
         AddMemField<TnIntegerField>(t, u"B");
         t.IndexDefs().Add(u"X", u"A", TIndexOptions())->DescFields = u"B";
       },
       "Cannot access index field 'B'"},
      {"unknown index field",
       [](TnMemTable& t) {
         AddMemField<TnIntegerField>(t, u"A");
         t.IndexDefs().Add(u"X", u"Nope", TIndexOptions());
       },
       "Field 'Nope' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TnMemTable t(nullptr);
    t.SetName(u"Big");
    c.setUp(t);
    EXPECT_EQ(ErrorText([&] { t.Open(); }), c.message);
    EXPECT_FALSE(t.GetActive());
  }
}

TEST(MemTableLimits, CloneRefusals) {
  TnMemTable a(nullptr), b(nullptr);
  a.SetName(u"A");
  b.SetName(u"B");
  AddMemField<TnIntegerField>(a, u"X");
  AddMemField<TnStringField>(b, u"X", 4);
  EXPECT_EQ(ErrorText([&] { a.SetCloneTable(&a); }), "A: Table cannot clone itself");
  b.SetCloneTable(&a);
  EXPECT_EQ(ErrorText([&] { a.SetCloneTable(&b); }), "A: Table cannot clone itself");
  EXPECT_EQ(ErrorText([&] { b.Open(); }), "Clone Type mismatch X between B (String) and A (Integer)");
  b.OnBuildFields = [](TDataSet*) {};
  EXPECT_EQ(ErrorText([&] { b.Open(); }), "B: Build invalid for clones");
}

TEST(MemTableLimits, FreeingTheSourceOfAPersistentCloneKeepsItsRows) {
  for (bool persistent : {true, false}) {
    SCOPED_TRACE(persistent ? "persistent" : "not persistent");
    auto source = std::make_unique<TnMemTable>(nullptr);
    auto* x = AddMemField<TnIntegerField>(*source, u"X");
    source->Open();
    AppendMemRow(*source, {x}, {Variant(1)});
    AppendMemRow(*source, {x}, {Variant(2)});
    std::unique_ptr<TnCustomMemTable> clone(source->CreateCloneTable(nullptr, true));
    clone->SetCloneIsPersistent(persistent);
    clone->Open();
    source.reset();
    EXPECT_EQ(clone->GetActive(), persistent);
    EXPECT_EQ(clone->ClonedFrom(), nullptr);
    if (persistent) {
      EXPECT_EQ(clone->GetRecordCount(), 2);
    }
  }
}

}  // namespace
}  // namespace ledgora
