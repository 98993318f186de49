// The memory table's record protocol: storing without leaving edit, posting unmodified
// inserts, record and sequence numbers with filters and indexes, key sizes and bookmark
// sizes, indexes over calculated fields kept by clones, and searches that choose their cursor.
#include "nMemTable.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "FilterLanguageStandIn.h"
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

// Code (text 4), Qty (integer); rows A:3, B:1, C:2 in that native order; index ByQty.
struct Protocol : ::testing::Test {
  TnMemTable table{nullptr};
  TnStringField* code = AddMemField<TnStringField>(table, u"Code", 4);
  TnIntegerField* qty = AddMemField<TnIntegerField>(table, u"Qty");

  void SetUp() override {
    table.SetName(u"Lines");
    table.IndexDefs().Add(u"ByQty", u"Qty", TIndexOptions());
    table.IndexDefs().Add(u"ByCode", u"Code;Qty", TIndexOptions{ixUnique});
    table.Open();
    AppendMemRow(table, {code, qty}, {Variant(u"A"), Variant(3)});
    AppendMemRow(table, {code, qty}, {Variant(u"B"), Variant(1)});
    AppendMemRow(table, {code, qty}, {Variant(u"C"), Variant(2)});
  }
  std::string Codes() {
    std::string r;
    table.First();
    while (!table.Eof()) {
      r += StringToUTF8(code->GetAsString());
      table.Next();
    }
    return r;
  }
};

TEST_F(Protocol, PostEditStoresAndStaysInTheState) {
  table.Insert();
  code->SetAsString(u"D");
  qty->SetAsInteger(9);
  table.PostEdit();
  EXPECT_EQ(table.GetState(), dsInsert);
  EXPECT_EQ(table.GetShared()->RowList().Count(), 4);
  qty->SetAsInteger(8);
  table.Post();
  EXPECT_EQ(table.GetRecordCount(), 4);  // rewritten, not added again
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"D"), {}));
  EXPECT_EQ(qty->GetAsInteger(), 8);

  table.Edit();
  qty->SetAsInteger(7);
  table.PostEdit();
  table.Cancel();  // the stored values stay
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"D"), {}));
  EXPECT_EQ(qty->GetAsInteger(), 7);
  EXPECT_EQ(table.Cursor()->LockRow(), nullptr);
  EXPECT_EQ(ErrorText([&] { table.PostEdit(); }), "Lines: Dataset not in edit or insert mode");
}

TEST_F(Protocol, PostUnmodifiedStoresANewRecordAtOnce) {
  table.SetPostUnmodified(true);
  table.Append();
  EXPECT_EQ(table.GetState(), dsEdit);
  EXPECT_EQ(table.GetShared()->RowList().Count(), 4);
  code->SetAsString(u"E");
  table.Post();
  EXPECT_EQ(Codes(), "ABCE");
}

TEST_F(Protocol, NumbersFollowIndexRangeAndFilter) {
  test::TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  table.SetIndexName(u"ByQty");
  EXPECT_EQ(Codes(), "BCA");
  ASSERT_TRUE(table.GotoRecNo(3));
  EXPECT_EQ(code->GetAsString(), u"A");
  EXPECT_EQ(table.GetRecNo(), 3);
  EXPECT_EQ(table.GetSeqNo(), 1);  // native position, whatever the index
  table.SetFilterText(u"Code=C");
  table.SetFiltered(true);
  EXPECT_EQ(table.GetRecordCount(), 1);
  ASSERT_TRUE(table.GotoRecNo(1));
  EXPECT_EQ(code->GetAsString(), u"C");
  EXPECT_FALSE(table.GotoRecNo(2));
  EXPECT_FALSE(table.GotoSeqNo(1, true));   // A does not pass the filter
  EXPECT_TRUE(table.GotoSeqNo(3, true));
  table.SetFiltered(false);
  EXPECT_TRUE(table.GotoSeqNo(1, false));
  EXPECT_EQ(code->GetAsString(), u"A");
  RegisterFilterLanguage(nullptr);
}

TEST_F(Protocol, KeySizesAndBookmarkSizes) {
  EXPECT_EQ(table.GetIndexKeySize(u"ByQty"), 5);
  EXPECT_EQ(table.GetIndexKeySize(u"ByCode"), 6 + 5);
  EXPECT_EQ(ErrorText([&] { table.GetIndexKeySize(u"Nope"); }), "Index does not exist. Index: Nope");
  table.First();
  EXPECT_EQ(table.GetIndexKey(u"ByQty").size(), 5u);
  const TBookmark native = table.GetBookmark();
  table.SetIndexName(u"ByCode");
  const TBookmark indexed = table.GetBookmark();
  EXPECT_EQ(indexed.size(), native.size() + 11);
  table.Last();
  table.GotoBookmark(indexed);
  EXPECT_EQ(code->GetAsString(), u"A");
  table.Close();
  EXPECT_EQ(table.GetIndexKeySize(u"ByQty"), 5);  // closed: built for information
}

TEST_F(Protocol, SearchesChooseTheirCursor) {
  test::TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  // The active index serves a search on its leading fields.
  table.SetIndexName(u"ByCode");
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"B"), {}));
  EXPECT_EQ(table.LookupCursor(), nullptr);
  // Another field: a lookup cursor over the index on it, kept for the next search.
  ASSERT_TRUE(table.Locate(u"Qty", Variant(2), {}));
  TnMemCursor* lookup = table.LookupCursor();
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(code->GetAsString(), u"C");
  EXPECT_TRUE(table.Locate(u"Qty", Variant(3), {}));
  EXPECT_EQ(table.LookupCursor(), lookup);
  // Fields in another order than any index: a scan; no cursor remembered.
  EXPECT_TRUE(table.LocateEx(u"Qty;Code", TKeyValues{Variant(1), Variant(u"B")}, {}));
  EXPECT_EQ(table.LookupCursor(), nullptr);
  EXPECT_EQ(code->GetAsString(), u"B");
  // A lookup reads the record found and leaves the table where it stands.
  const Variant c = table.Lookup(u"Qty", Variant(2), u"Code");
  EXPECT_EQ(VarToStr(c), u"C");
  EXPECT_EQ(code->GetAsString(), u"B");
  // All values null on a unique index: not found without a search.
  EXPECT_FALSE(table.LocateEx(u"Code;Qty", TKeyValues{Variant::Null(), Variant::Null()}, {}));
  // A range frees the lookup cursor.
  ASSERT_TRUE(table.Locate(u"Qty", Variant(2), {}));
  table.SetRange(TKeyValues{Variant(u"A")}, TKeyValues{Variant(u"B")});
  EXPECT_EQ(table.LookupCursor(), nullptr);
  EXPECT_FALSE(table.Locate(u"Code", Variant(u"C"), {}));  // outside the range
  RegisterFilterLanguage(nullptr);
}

TEST_F(Protocol, IsCurrentAndGotoCurrentBetweenClones) {
  std::unique_ptr<TnCustomMemTable> clone(table.CreateCloneTable(nullptr, false));
  ASSERT_TRUE(table.Locate(u"Code", Variant(u"B"), {}));
  EXPECT_TRUE(clone->GotoCurrent(&table));
  EXPECT_EQ(clone->FieldByName(u"Code")->GetAsString(), u"B");
  EXPECT_TRUE(table.IsCurrent(clone.get()));
  clone->Next();
  EXPECT_FALSE(table.IsCurrent(clone.get()));
  TnMemTable other(nullptr);
  AddMemField<TnIntegerField>(other, u"X");
  other.Open();
  AppendMemRow(other, {other.FieldByName(u"X")}, {Variant(1)});
  EXPECT_EQ(ErrorText([&] { table.GotoCurrent(&other); }), "Lines: Source and destination tables are incompatible");
}

TEST(MemTableCalculated, AnIndexOverACalculatedFieldIsKeptWhenACloneAddsRows) {
  TnMemTable table(nullptr);
  auto* qty = AddMemField<TnIntegerField>(table, u"Qty");
  auto* twice = new TnIntegerField(&table);
  twice->SetFieldName(u"Twice");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&table);
  table.OnCalcFields = [&](TDataSet*) { twice->SetAsInteger(-2 * qty->GetAsInteger()); };
  table.Open();
  table.AddIndex(u"ByTwice", u"Twice", TIndexOptions());
  table.SetIndexName(u"ByTwice");
  std::unique_ptr<TnCustomMemTable> clone(table.CreateCloneTable(nullptr, false));
  for (int q : {1, 3, 2}) AppendMemRow(*clone, {clone->FieldByName(u"Qty")}, {Variant(q)});
  std::vector<Integer> order;
  table.First();
  while (!table.Eof()) {
    order.push_back(qty->GetAsInteger());
    table.Next();
  }
  EXPECT_EQ(order, (std::vector<Integer>{3, 2, 1}));
  // Once the table that computes the field is closed, its index goes with it, and the clone
  // still adds rows.
  table.Close();
  EXPECT_EQ(clone->GetShared()->IndexDefs().IndexOf(u"ByTwice"), -1);
  AppendMemRow(*clone, {clone->FieldByName(u"Qty")}, {Variant(4)});
  EXPECT_EQ(clone->GetRecordCount(), 4);
}

}  // namespace
}  // namespace ledgora
