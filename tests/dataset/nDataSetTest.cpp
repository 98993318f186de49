#include "nDataSet.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "SysUtils.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// Kind (one-letter code), Code (text 10), Qty (integer), and a calculated Double of Qty.
struct Keys : ::testing::Test {
  TRowDataSet ds;
  TnStringField* kind = ds.Add<TnStringField>(u"Kind", 1);
  TnStringField* code = ds.Add<TnStringField>(u"Code", 10);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  TnIntegerField* twice = ds.Add<TnIntegerField>(u"Twice", -1, fkCalculated);
  Integer before = 0, after = 0;

  void SetUp() override {
    ds.SetName(u"Stock");
    ds.SetRecordName(u"Item");
    ds.OnCalcFields = [this](TDataSet*) {
      if (!qty->GetIsNull()) twice->SetAsInteger(qty->GetAsInteger() * 2);
    };
    ds.Open();
    for (Integer i = 1; i <= 6; ++i) {
      ds.Append();
      kind->SetAsString(i % 2 ? u"A" : u"B");
      code->SetAsString(u"C" + IntToStr(i));
      qty->SetAsInteger(i * 10);
      ds.Post();
    }
    ds.BeforeScroll = [this](TDataSet*) { ++before; };
    ds.AfterScroll = [this](TDataSet*) { ++after; };
  }
  void GoTo(Integer RecNo) {
    ds.SetRecNo(RecNo);
    before = after = 0;
  }
};

TEST_F(Keys, LocateMovesAndRunsAfterScrollOnlyWhenFound) {
  GoTo(2);
  EXPECT_TRUE(ds.Locate(u"Code", Variant(u"C5"), {}));
  EXPECT_EQ(ds.GetRecNo(), 5);
  EXPECT_EQ(qty->GetAsInteger(), 50);
  EXPECT_EQ(twice->GetAsInteger(), 100);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  EXPECT_FALSE(ds.Locate(u"Code", Variant(u"C9"), {}));
  EXPECT_EQ(ds.GetRecNo(), 5);
  EXPECT_EQ(before, 2);  // the before-scroll event runs even when nothing is found
  EXPECT_EQ(after, 1);

  // Options reach the storage: case-insensitive and partial text keys.
  EXPECT_FALSE(ds.Locate(u"Code", Variant(u"c3"), {}));
  EXPECT_TRUE(ds.Locate(u"Code", Variant(u"c3"), TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(ds.GetRecNo(), 3);
  EXPECT_TRUE(ds.Locate(u"Kind;Code", TKeyValues{Variant(u"B"), Variant(u"C")}, TLocateOptions{loPartialKey}));
  EXPECT_EQ(ds.GetRecNo(), 2);
}

TEST_F(Keys, LocatePostsAPendingEditThroughTheStorage) {
  GoTo(1);
  ds.Edit();
  qty->SetAsInteger(11);
  EXPECT_TRUE(ds.Locate(u"Code", Variant(u"C4"), {}));
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_EQ(ds.Lookup(u"Code", Variant(u"C1"), u"Qty").AsInteger(), 11);
}

TEST_F(Keys, ExistsAndLookupLeaveTheCursorAndFireNoEvents) {
  GoTo(5);
  for (const char16_t* key : {u"C2", u"C9"}) {
    SCOPED_TRACE(key[1] == u'2' ? "present" : "missing");
    ds.Exists(u"Code", TKeyValues{Variant(key)});
    ds.Lookup(u"Code", Variant(key), u"Qty");
    EXPECT_EQ(ds.GetRecNo(), 5);
    EXPECT_EQ(qty->GetAsInteger(), 50);
    EXPECT_EQ(before + after, 0);
  }
  EXPECT_TRUE(ds.Exists(u"Code", TKeyValues{Variant(u"C2")}));
  EXPECT_FALSE(ds.Exists(u"Code", TKeyValues{Variant(u"C9")}));
  EXPECT_TRUE(ds.Exists(u" Kind ; Qty ", TKeyValues{Variant(u"B"), Variant(40)}));  // blanks around names
}

TEST_F(Keys, LookupReadsCalculatedFieldsAndDefaultsWhenMissing) {
  EXPECT_EQ(ds.Lookup(u"Code", Variant(u"C3"), u"Twice").AsInteger(), 60);
  EXPECT_TRUE(VarIsNull(ds.Lookup(u"Code", Variant(u"C9"), u"Qty")));
  TFieldArray keys, results;
  ds.GetFieldArray(keys, u"Kind;Qty");
  ds.GetFieldArray(results, u"Code;Twice");
  const TKeyValues got = ds.LookupEx(keys, TKeyValues{Variant(u"A"), Variant(50)}, results);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].AsString(), u"C5");
  EXPECT_EQ(got[1].AsInteger(), 100);
  // The active record's own calculated value is untouched by the lookup.
  ds.SetRecNo(1);
  ds.Lookup(u"Code", Variant(u"C6"), u"Twice");
  EXPECT_EQ(twice->GetAsInteger(), 20);
}

TEST_F(Keys, FieldsOfAnotherDatasetAreRefusedByName) {
  TRowDataSet other;
  other.SetName(u"Other");
  auto* foreign = other.Add<TnStringField>(u"Code", 10);
  other.Open();
  try {
    ds.LocateEx(TFieldArray{foreign}, TKeyValues{Variant(u"C1")}, {});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Code' does not belong to 'Stock'");
  }
  EXPECT_THROW(ds.LookupEx(TFieldArray{code}, TKeyValues{Variant(u"C1")}, foreign), EDatabaseError);
  EXPECT_THROW(ds.Exists(u"Code;Nope", TKeyValues{Variant(u"C1"), Variant(1)}), EDatabaseError);
}

TEST_F(Keys, ProbeAndEnsure) {
  GoTo(1);
  // Existing key: Probe stays on it and changes nothing; Ensure edits it.
  EXPECT_FALSE(ds.Probe(u"Code", TKeyValues{Variant(u"C4")}));
  EXPECT_EQ(ds.GetRecNo(), 4);
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_EQ(ds.Rows.size(), 6u);
  EXPECT_FALSE(ds.Ensure(u"Code", TKeyValues{Variant(u"C2")}));
  EXPECT_EQ(ds.GetState(), dsEdit);
  EXPECT_EQ(qty->GetAsInteger(), 20);
  ds.Cancel();

  // Missing key: Probe appends and posts; Ensure leaves an unposted insert with the key only.
  EXPECT_TRUE(ds.Probe(u"Kind;Code", TKeyValues{Variant(u"Z"), Variant(u"C7")}));
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_EQ(ds.Rows.size(), 7u);
  EXPECT_EQ(code->GetAsString(), u"C7");
  EXPECT_EQ(kind->GetAsString(), u"Z");

  EXPECT_TRUE(ds.Ensure(u"Code", TKeyValues{Variant(u"C8")}));
  EXPECT_EQ(ds.GetState(), dsInsert);
  EXPECT_EQ(code->GetAsString(), u"C8");
  EXPECT_TRUE(qty->GetIsNull());
  EXPECT_EQ(ds.Rows.size(), 7u);
  qty->SetAsInteger(80);
  ds.Post();
  EXPECT_EQ(ds.Lookup(u"Code", Variant(u"C8"), u"Qty").AsInteger(), 80);
}

TEST_F(Keys, AddRecordAndAddRecordOpt) {
  ds.AddRecordOpt({u"Code", u"NotAField", u"Qty"}, TKeyValues{Variant(u"N1"), Variant(1), Variant(7)});
  EXPECT_EQ(ds.Lookup(u"Code", Variant(u"N1"), u"Qty").AsInteger(), 7);

  // An unknown name fails and cancels the insert.
  try {
    ds.AddRecord({u"Code", u"NotAField"}, TKeyValues{Variant(u"N2"), Variant(1)});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Stock: Field 'NotAField' not found");
  }
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_FALSE(ds.Exists(u"Code", TKeyValues{Variant(u"N2")}));

  try {
    ds.AddRecord({u"Code", u"Qty"}, TKeyValues{Variant(u"N3")});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"Names do not match Values 2 vs 1"), String::npos);
  }
  EXPECT_EQ(ds.GetState(), dsBrowse);
}

TEST_F(Keys, FieldListsRoundTrip) {
  TFieldArray fields;
  ds.GetFieldArray(fields, u"");
  EXPECT_TRUE(fields.empty());
  ds.GetFieldArray(fields, u"  Qty;code ");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], qty);
  EXPECT_EQ(fields[1], code);
  EXPECT_EQ(TnBaseDataSet::FieldArrayToNames(fields), u"Qty;Code");
  EXPECT_THROW(ds.GetFieldArray(fields, u"Qty;;Code"), EDatabaseError);
}

TEST_F(Keys, KeyTextLeavesOutOneLetterCodesOfSeveralKeys) {
  struct Case {
    const char* name;
    TFieldArray fields;
    TKeyValues values;
    String expected;
  };
  const Case cases[] = {
      {"one field, whole value", {kind}, {Variant(u"AB")}, u"AB"},
      {"code and number", {kind, qty}, {Variant(u"A"), Variant(42)}, u"42"},
      {"text and number", {code, qty}, {Variant(u"C1"), Variant(42)}, u"C1 42"},
      {"empty first text", {code, qty}, {Variant(u""), Variant(42)}, u"42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TnDataSet::KeyText(c.fields, c.values), c.expected);
  }
}

TEST_F(Keys, CheckLocateRaisesNotFoundWithRecordNameAndKey) {
  struct Case {
    const char* name;
    String fields;
    TKeyValues values;
    String message;
  };
  const Case cases[] = {
      {"code and number", u"Kind;Qty", {Variant(u"A"), Variant(42)}, u"Item '42' not found"},
      {"empty key text", u"Code", {Variant(u"")}, u"Item  not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ds.CheckLocate(c.fields, c.values);
      FAIL();
    } catch (const FieldException& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.GetField(), nullptr);
    }
  }
  EXPECT_NO_THROW(ds.CheckLocate(u"Kind;Qty", TKeyValues{Variant(u"B"), Variant(40)}));
  EXPECT_EQ(ds.GetRecNo(), 4);
}

TEST_F(Keys, CheckLocateByFieldNamesTheFieldTheUserTyped) {
  // A lines dataset whose Product field refers to Code of ds.
  TRowDataSet lines;
  lines.SetRecordName(u"Line");
  auto* product = lines.Add<TnStringField>(u"Product", 10);
  lines.Open();
  lines.AddRecord({u"Product"}, TKeyValues{Variant(u"C9")});

  try {
    ds.CheckLocate(u"Code", product);
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.Message(), u"Item 'C9' not found");
    EXPECT_EQ(e.GetField(), product);
  }

  // The value was typed into a view the user sees over the same lines: the view moves to
  // the line at which the lines dataset stands and the error names the view's field.
  lines.AddRecord({u"Product"}, TKeyValues{Variant(u"C2")});
  lines.AddRecord({u"Product"}, TKeyValues{Variant(u"C8")});
  TRowDataSet view;
  auto* viewProduct = view.Add<TnStringField>(u"Product", 10);
  view.Open();
  // AddRecord inserts before the current record: the rows read V1, V2, V3 and the lines
  // C8, C2, C9.
  for (const char16_t* p : {u"V3", u"V2", u"V1"}) view.AddRecord({u"Product"}, TKeyValues{Variant(p)});
  view.SetRecNo(1);
  lines.SetRecNo(3);
  try {
    ds.CheckLocate(u"Code", product, viewProduct);
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.GetField(), viewProduct);
    EXPECT_EQ(e.Message(), u"Item 'V3' not found");
  }
  EXPECT_EQ(view.GetRecNo(), 3);
}

TEST_F(Keys, BookmarkNearestGoesToTheBookmark) {
  GoTo(2);
  const TBookmark mark = ds.GetBookmark();
  ds.SetRecNo(5);
  before = after = 0;
  ds.BookmarkNearest(TBookmark());
  EXPECT_EQ(ds.GetRecNo(), 5);
  EXPECT_EQ(before, 0);
  ds.BookmarkNearest(mark);
  EXPECT_EQ(ds.GetRecNo(), 2);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST_F(Keys, SynchronisationNeedsAHandlerAndRefillsOnce) {
  try {
    ds.SetSynchronised(false);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Stock: Error setting Synchronised with missing OnSynchronise event handler");
  }
  EXPECT_FALSE(ds.GetSynchronised());
  Integer refills = 0;
  ds.OnSynchronise = [&](TnDataSet*) { ++refills; };
  ds.SetSynchronised(false);
  ds.Resynchronise();
  ds.Resynchronise();
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(ds.GetSynchronised());
}

TEST_F(Keys, PostNoRequiredAndForceModified) {
  code->SetRequired(true);
  ds.Append();
  qty->SetAsInteger(99);
  EXPECT_THROW(ds.Post(), FieldException);
  ds.PostNoRequired();
  EXPECT_TRUE(code->GetRequired());
  EXPECT_EQ(ds.Rows.size(), 7u);

  EXPECT_THROW(ds.ForceModified(true), EDatabaseError);  // browsing
  ds.Edit();
  qty->SetAsInteger(100);
  ds.ForceModified(false);
  ds.CheckBrowseMode();  // cancels: the write is dropped
  EXPECT_EQ(qty->GetAsInteger(), 99);
}

TEST_F(Keys, DeleteNextEndsAfterTheLastRecord) {
  ds.SetRecNo(5);
  ds.DeleteNext();
  EXPECT_EQ(code->GetAsString(), u"C6");
  EXPECT_FALSE(ds.Eof());
  ds.DeleteNext();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(code->GetAsString(), u"C4");
}

TEST_F(Keys, FilterJsonBecomesTheFilterText) {
  ds.SetFilterJson(u"{\"AnySelection\":false,\"Filters\":[{\"FieldName\":\"Qty\",\"Op\":\">\",\"Criteria\":\"20\"}]}");
  EXPECT_EQ(ds.GetFilterText(), u"(Qty>20)");
  EXPECT_THROW(ds.SetFilterJson(u"{"), Exception);
  EXPECT_EQ(ds.GetFilterText(), u"(Qty>20)");
}

TEST_F(Keys, TaxRateFieldsByName) {
  TField *regime = nullptr, *date = nullptr;
  ds.GetTaxRateFields(regime, date);
  EXPECT_EQ(regime, nullptr);
  EXPECT_EQ(date, nullptr);
  ds.OnGetTaxRateFields = [this](TDataSet*, TField*& r, TField*& d) { r = code; d = qty; };
  ds.GetTaxRateFields(regime, date);
  EXPECT_EQ(regime, code);
  EXPECT_EQ(date, qty);
}

TEST(DataSetReferences, FreeingWithReferencesIsRefusedAndTheLastReleaseFrees) {
  auto* ds = new TRowDataSet();
  ds->SetName(u"Lines");
  EXPECT_EQ(ds->_AddRef(), -1);  // counted, but inactive
  try {
    ds->Free();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"References still exist on destruction for Lines");
  }
  ds->SetRefCountActive(true);
  EXPECT_EQ(ds->_AddRef(), 2);
  EXPECT_EQ(ds->_Release(), 1);
  EXPECT_EQ(ds->_Release(), 0);  // freed here; the sanitizers check nothing is left
}

}  // namespace
}  // namespace ledgora
