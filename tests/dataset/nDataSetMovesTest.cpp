// Fields by domain, record duplication, the grid moves, synchronisation of clones and the
// read-only states that follow the record, on the row-image stand-in.
#include "nDataSet.h"

#include <gtest/gtest.h>

#include <climits>

#include "ErrorText.h"
#include "LVDataset.h"
#include "RowDataSet.h"
#include "SysUtils.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// No (auto-increment), Code (text 6), Qty (integer), Price (float).
struct Records : ::testing::Test {
  TRowDataSet ds;
  TnAutoIncField* no = ds.Add<TnAutoIncField>(u"No");
  TnStringField* code = ds.Add<TnStringField>(u"Code", 6);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  TnFloatField* price = ds.Add<TnFloatField>(u"Price");

  void SetUp() override {
    ds.SetName(u"Lines");
    ds.Open();
    for (Integer i = 1; i <= 5; ++i) {
      ds.Append();
      no->SetAsInteger(i);
      code->SetAsString(u"C" + IntToStr(i));
      qty->SetAsInteger(i * 10);
      price->SetAsFloat(i * 1.5);
      ds.Post();
    }
    ds.First();
  }
};

TEST_F(Records, DuplicateInsertsACopyWithoutItsNumber) {
  Integer newRecord = 0, duplicated = 0;
  ds.OnNewRecord = [&](TDataSet*) { ++newRecord; };
  ds.OnDuplicateRecord = [&](TDataSet*) {
    ++duplicated;
    EXPECT_EQ(code->GetAsString(), u"C3");  // the copy is in place when the handler runs
  };
  ds.SetRecNo(3);
  ds.Duplicate();
  EXPECT_EQ(ds.GetState(), dsInsert);
  EXPECT_EQ(code->GetAsString(), u"C3");
  EXPECT_EQ(qty->GetAsInteger(), 30);
  EXPECT_TRUE(no->GetIsNull());
  EXPECT_EQ(newRecord, 0);
  EXPECT_EQ(duplicated, 1);
  ds.Cancel();
  // The user's handler is back for ordinary inserts.
  ds.Insert();
  EXPECT_EQ(newRecord, 1);
  ds.Cancel();
}

TEST(RecordsEmpty, DuplicateOnAnEmptyDatasetInsertsNothing) {
  TRowDataSet ds;
  ds.Add<TnStringField>(u"Code", 6);
  ds.Open();
  ds.Duplicate();
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(Records, LookingAheadDoesNotMove) {
  struct Case {
    const char* name;
    Integer recNo;
    bool bof, eof;
  } cases[] = {{"first", 1, false, false}, {"middle", 3, false, false}, {"last", 5, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds.SetRecNo(c.recNo);
    // CheckBOF is false on the first record until Bof is known: the record before is read.
    EXPECT_EQ(ds.CheckEOF(), c.eof);
    EXPECT_EQ(ds.CheckBOF(), c.recNo == 1);
    EXPECT_EQ(code->GetAsString(), u"C" + IntToStr(c.recNo));
    ds.Next();
    EXPECT_EQ(ds.GetRecNo(), std::min<Integer>(c.recNo + 1, 5));  // the cursor still knows its place
  }
  ds.Close();
  EXPECT_TRUE(ds.CheckEOF());
}

TEST_F(Records, SpinMoves) {
  struct Case {
    const char* name;
    TSpinMovePosition position;
    Integer value, answer, recNo;
  } cases[] = {{"last", smLast, 0, INT_MAX, 5},
               {"first", smFirst, 0, INT_MIN, 1},
               {"record number", smRecNo, 4, 4, 4},
               {"relative back", smRelative, -2, -2, 2},
               {"relative past the end", smRelative, 9, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ds.SpinMove(c.position, c.value), c.answer);
    EXPECT_EQ(ds.GetRecNo(), c.recNo);
  }
}

// A data link that asks for a window of three records.
struct Window : TDataLink {
  Window() { SetBufferCount(3); }
};

TEST_F(Records, SlideByMovesTheWindowAndKeepsTheRow) {
  EXPECT_EQ(ds.SlideBy(2), 2);  // one buffer: a plain move
  EXPECT_EQ(ds.GetRecNo(), 3);

  TDataSource source;
  source.SetDataSet(&ds);
  Window window;
  window.SetDataSource(&source);
  ds.First();
  ASSERT_EQ(ds.GetBufferCount(), 3);
  const Integer row = ds.GetActiveRecord();
  EXPECT_EQ(ds.SlideBy(2), 0);
  EXPECT_EQ(ds.GetActiveRecord(), row);
  EXPECT_EQ(code->GetAsString(), u"C3");  // the window moved two records under the row
  EXPECT_FALSE(ds.Bof());
  // Past the end the rest becomes a move of the current record.
  EXPECT_EQ(ds.SlideBy(5), 2);
  EXPECT_EQ(code->GetAsString(), u"C5");
  window.SetDataSource(nullptr);
}

TEST_F(Records, OldPropertyValues) {
  ds.SetRecNo(2);
  ds.Edit();
  qty->SetAsInteger(99);
  code->OldScriptedValue = Variant(u"before");
  ds.SetTriggerField(code);
  code->SetAsString(u"after");
  EXPECT_EQ(VarToStr(ds.GetOldPropertyValue(u"Code", false)), u"before");
  EXPECT_EQ(VarToStr(ds.GetOldPropertyValue(u"Code", true)), u"C2");
  EXPECT_EQ(ds.GetOldPropertyValue(u"Qty", false).AsInteger(), 99);
  EXPECT_EQ(ds.GetOldPropertyValue(u"Qty", true).AsInteger(), 20);
  EXPECT_EQ(test::ErrorText([&] { ds.GetOldPropertyValue(u"Nope", false); }), "Field Nope not found");
  EXPECT_THROW(ds.GetOldPropertyValue(u"Nope", false), NoLogException);
  ds.Cancel();
}

TEST_F(Records, DisplayNameFallsBackOnTheComponentName) {
  EXPECT_EQ(ds.GetDisplayName(), u"Lines");
  ds.SetDisplayName(u"Order lines");
  EXPECT_EQ(ds.GetDisplayName(), u"Order lines");
  ds.SetDisplayName(u"Lines");  // the component's name clears it
  ds.SetName(u"Rows");
  EXPECT_EQ(ds.GetDisplayName(), u"Rows");
  ds.SetName(u"Lines");
  EXPECT_EQ(ds.GetCustomFieldCount(), -1);
  EXPECT_FALSE(ds.GetIsSystem());
}

TEST_F(Records, FlipSignsByClass) {
  ds.FlipSigns(true, true);
  EXPECT_TRUE(price->FlipSign);
  EXPECT_FALSE(qty->FlipSign);
  ds.FlipSigns(true, false);
  EXPECT_TRUE(qty->FlipSign);
  ds.FlipSigns(false, false);
  EXPECT_FALSE(price->FlipSign);
  EXPECT_EQ(ds.FieldByDisplayName(u"qty"), qty);
  EXPECT_EQ(test::ErrorText([&] { ds.FieldByDisplayName(u"Total"); }), "Lines: Field 'Total' not found");
}

TEST_F(Records, ReadOnlyStatesFollowTheRecord) {
  qty->SetOnReadOnly([this](TField*, bool& ReadOnly) { ReadOnly = code->GetAsString() == u"C2"; });
  EXPECT_FALSE(qty->GetReadOnly());
  ds.Next();  // on C2
  EXPECT_TRUE(qty->GetReadOnly());

  ds.DisableRefreshReadOnly();
  ds.DisableRefreshReadOnly();
  ds.Next();
  EXPECT_TRUE(qty->GetReadOnly());  // suspended
  ds.EnableRefreshReadOnly();
  EXPECT_TRUE(qty->GetReadOnly());
  EXPECT_TRUE(ds.RefreshReadOnlyDisabled());
  ds.EnableRefreshReadOnly();  // the second one re-evaluates
  EXPECT_FALSE(qty->GetReadOnly());
  EXPECT_THROW(ds.EnableRefreshReadOnly(), Exception);

  qty->SetOnReadOnly(nullptr);  // leaves the list
  ds.First();
  ds.Next();
  EXPECT_FALSE(qty->GetReadOnly());
}

// A clone that names its source.
class TCloneDataSet : public TRowDataSet {
 public:
  TnDataSet* Source = nullptr;
  TnDataSet* ClonedFrom() override { return Source; }
};

TEST_F(Records, AClonesResynchronisationRefillsItsSource) {
  Integer refills = 0;
  ds.OnSynchronise = [&](TnDataSet*) { ++refills; };
  ds.SetSynchronised(false);
  TCloneDataSet clone;
  clone.Source = &ds;
  clone.OnSynchronise = [&](TnDataSet*) { FAIL() << "the clone refills itself"; };
  clone.SetSynchronised(false);
  clone.Resynchronise();
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(ds.GetSynchronised());
  EXPECT_FALSE(clone.GetSynchronised());
}

// A dataset that knows the domains of its columns, as tables do.
class TDomainDataSet : public TRowDataSet {
 public:
  String GetFieldDomain(const String& FieldName) override {
    return SameText(FieldName, u"Total") ? String(u"Amount") : TRowDataSet::GetFieldDomain(FieldName);
  }
};

TEST(FieldsByDomain, CreatedFieldsTakeTheirClassesAndSettings) {
  ClearDomainFieldClasses();
  RegisterDomainFieldClass(u"Amount", FieldClassOf<TnCurrencyField>());
  TDomainDataSet ds;
  ds.SetDefaultReadOnly(true);
  struct Def {
    const char16_t* name;
    TFieldType type;
    TFieldAttributes attributes;
    const char16_t* cls;
  } defs[] = {{u"Total", ftFloat, {}, u"TnCurrencyField"},
              {u"Code", ftString, {faLink, faFixed}, u"TnUpperField"},
              {u"Ref", ftString, {faFixed}, u"TnReferenceField"},
              {u"Qty", ftSmallint, {}, u"TnSmallintField"},
              {u"Z_Note", ftString, {}, u"TnStringField"},
              {u"Secret", ftString, {faHiddenCol}, nullptr},
              {u"Nested", ftDataSet, {}, nullptr}};
  for (const Def& d : defs) ds.FieldDefs().Add(d.name, d.type, d.type == ftString ? 8 : 0)->Attributes = d.attributes;
  ds.CreateFields();
  for (const Def& d : defs) {
    SCOPED_TRACE(StringToUTF8(d.name));
    auto* f = dynamic_cast<TnField*>(ds.FindField(d.name));
    if (!d.cls) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(String(f->ClassName()), d.cls);
    // Custom fields follow DefaultCustomReadOnly (off), the others DefaultReadOnly (on).
    EXPECT_EQ(f->GetReadOnly(), !f->GetCustomField());
    EXPECT_EQ(f->GetWriteAccess(), !f->GetReadOnly());
  }
  EXPECT_EQ(ds.GetCreatedFields().size(), 5u);

  // Hidden columns get unviewable fields while HiddenFields is on; created once only.
  ds.HiddenFields = true;
  ds.CreateFields();
  auto* secret = dynamic_cast<TnField*>(ds.FindField(u"Secret"));
  ASSERT_NE(secret, nullptr);
  EXPECT_FALSE(secret->GetUnViewable());
  EXPECT_EQ(ds.GetCreatedFields().size(), 6u);
  ds.DestroyFields();
  EXPECT_EQ(ds.GetFieldCount(), 0);
  ClearDomainFieldClasses();
}

TEST(FieldsByDomain, DeclaredFieldsLimitWhatIsCreated) {
  TRowDataSet ds;
  TnStringField* code = ds.Add<TnStringField>(u"Code", 6);
  for (const char16_t* n : {u"Name", u"Z_Extra", u"Z_More"}) ds.FieldDefs().Add(n, ftString, 10);
  ds.CreateFields();
  EXPECT_TRUE(ds.GetCreatedFields().empty());
  ds.SetAllCustomFields(true);
  ds.CreateFields();
  EXPECT_EQ(ds.GetCreatedFields().size(), 2u);
  EXPECT_EQ(ds.FindField(u"Name"), nullptr);
  ds.DestroyFields();
  EXPECT_EQ(ds.FindField(u"Code"), code);  // declared fields stay
  EXPECT_EQ(ds.FindField(u"Z_Extra"), nullptr);
  EXPECT_EQ(test::ErrorText([&] {
              ds.Open();
              ds.SetAllFields(true);
            }),
            "Cannot perform this operation on an open dataset");
}

TEST(FieldsByDomain, DeclaredTextFieldsAgainstTheirColumns) {
  TRowDataSet ds;
  ds.SetName(u"Stock");
  TnStringField* code = ds.Add<TnStringField>(u"Code", 20);
  TFieldDef wide(nullptr, u"Code", ftString, 30, false, 1);
  ds.SetRelaxedStringSizes(true);
  ds.CheckFieldCompatibility(code, wide);
  EXPECT_EQ(code->GetSize(), 30);
  ds.SetRelaxedStringSizes(false);
  TFieldDef wider(nullptr, u"Code", ftString, 40, false, 1);
  EXPECT_EQ(test::ErrorText([&] { ds.CheckFieldCompatibility(code, wider); }),
            "Stock: Size mismatch for field 'Code', expecting: 30 actual: 40");
  TFieldDef flag(nullptr, u"Code", ftSmallint, 0, false, 1);
  TnStringField* one = ds.Add<TnStringField>(u"One", 1);
  ds.CheckFieldCompatibility(one, flag);  // a one-letter field over a small integer passes
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  EXPECT_THROW(ds.CheckFieldCompatibility(qty, flag), EDatabaseError);
}

}  // namespace
}  // namespace ledgora
