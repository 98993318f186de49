#include "nBaseDataSet.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// Code (string 10), Qty (integer), Amount (float) and a calculated Double of Qty.
struct Fixture : ::testing::Test {
  TRowDataSet ds;
  TnStringField* code = ds.Add<TnStringField>(u"Code", 10);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  TnFloatField* amount = ds.Add<TnFloatField>(u"Amount");
  TnIntegerField* twice = ds.Add<TnIntegerField>(u"Twice", -1, fkCalculated);
  std::vector<std::string> log;

  void SetUp() override {
    ds.OnCalcFields = [this](TDataSet*) {
      if (!qty->GetIsNull()) twice->SetAsInteger(qty->GetAsInteger() * 2);
    };
    ds.Open();
  }
  void AddRows(std::initializer_list<Integer> Qtys) {
    for (Integer q : Qtys) {
      ds.Append();
      code->SetAsString(u"C" + IntToStr(q));
      qty->SetAsInteger(q);
      ds.Post();
    }
  }
  std::vector<Integer> Order() {
    std::vector<Integer> r;
    for (const auto& row : ds.Rows) {
      Integer v;
      std::memcpy(&v, row.Image.data() + 13, 4);  // Qty's value after Code's 12-byte slot
      r.push_back(v);
    }
    return r;
  }
};

TEST_F(Fixture, ReadOnlyRefusesWritesUnlessIgnoreReadOnly) {
  AddRows({1});
  code->SetDisplayLabel(u"Product code");
  bool validated = false;
  code->OnValidate = [&](TField*) { validated = true; };
  ds.Edit();
  ds.SetReadOnly(true);  // posts the pending record and browses
  EXPECT_EQ(ds.GetState(), dsBrowse);
  ds.SetIgnoreReadOnly(true);
  ds.Edit();
  code->SetAsString(u"X");
  EXPECT_FALSE(validated);  // validation does not run either
  ds.Post();
  EXPECT_EQ(code->GetAsString(), u"X");
  ds.SetIgnoreReadOnly(false);
  EXPECT_FALSE(ds.CanModify());
  // A read-only dataset that is somehow in edit state still refuses the write by name.
  ds.SetIgnoreReadOnly(true);
  ds.Edit();
  ds.SetIgnoreReadOnly(false);
  try {
    code->SetAsString(u"Y");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Product code' cannot be modified");
  }
  ds.Cancel();
}

TEST_F(Fixture, TransientFieldWritesInBrowseAndCalcFieldReadsNullWithoutRecord) {
  EXPECT_TRUE(twice->GetIsNull());  // no record at all
  ds.Close();
  auto* t = new TnIntegerField(&ds);
  t->SetFieldName(u"T");
  t->SetFieldKind(fkCalculated);
  t->SetTransient(true);
  t->SetDataSet(&ds);
  ds.Open();
  AddRows({4});
  EXPECT_EQ(ds.GetState(), dsBrowse);
  t->SetAsInteger(9);
  EXPECT_EQ(t->GetAsInteger(), 9);
  EXPECT_EQ(twice->GetAsInteger(), 8);
  EXPECT_THROW(qty->SetAsInteger(3), EDatabaseError);  // a stored field is not transient
}

TEST_F(Fixture, RequiredCheckSkipsReadOnlyAndCalculatedFields) {
  qty->SetRequired(true);
  twice->SetRequired(true);
  ds.Append();
  code->SetAsString(u"A");
  try {
    ds.Post();
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.Message(), u"Field 'Qty' must have a value");
    EXPECT_EQ(e.GetField(), qty);
  }
  EXPECT_EQ(ds.GetState(), dsInsert);
  EXPECT_FALSE(ds.GetPosting());
  qty->SetReadOnly(true);
  ds.Post();  // read-only Qty and calculated Twice are not reported
  EXPECT_EQ(ds.Rows.size(), 1u);
}

TEST_F(Fixture, AsCurrentReturnsToTheStateBefore) {
  AddRows({5});
  ds.Edit();
  qty->SetAsInteger(6);
  std::vector<Byte> other(ds.Rows[0].Image);
  Byte* slot = other.data() + 12;
  slot[0] = 1;
  const Integer seven = 7;
  std::memcpy(slot + 1, &seven, 4);
  ds.AsCurrent(other.data());
  EXPECT_EQ(ds.GetState(), dsCurValue);
  EXPECT_EQ(qty->GetAsInteger(), 7);
  EXPECT_EQ(twice->GetAsInteger(), 0);  // calculated fields are read in browse and edit states only
  ds.AsCurrent(nullptr);
  EXPECT_EQ(ds.GetState(), dsEdit);
  EXPECT_EQ(qty->GetAsInteger(), 6);
  EXPECT_TRUE(ds.GetModified());
  EXPECT_EQ(qty->GetOldValue().AsInteger(), 5);
  ds.Cancel();
}

TEST_F(Fixture, PostRecursionIsRefused) {
  AddRows({1});
  ds.BeforePost = [this](TDataSet*) { ds.Post(); };
  ds.Edit();
  qty->SetAsInteger(2);
  try {
    ds.Post();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Post recursion detected");
  }
  EXPECT_FALSE(ds.GetPosting());
  ds.BeforePost = nullptr;
  ds.Post();
  EXPECT_EQ(qty->GetAsInteger(), 2);
}

TEST_F(Fixture, AutoCalcFieldsCannotFeedOnCalcFields) {
  class TAutoTwice : public TnIntegerField {
   public:
    using TnIntegerField::TnIntegerField;
    void UpdateFromDataField() override {
      auto* q = GetDataSet()->FieldByName(u"Qty");
      if (!q->GetIsNull()) SetAsInteger(q->GetAsInteger() * 3);
    }
  };
  ds.Close();
  auto* triple = new TAutoTwice(&ds);
  triple->SetFieldName(u"Triple");
  triple->SetFieldKind(fkCalculated);
  triple->SetAutoCalc(true);
  triple->SetDataSet(&ds);
  ds.Open();
  AddRows({2});
  EXPECT_EQ(triple->GetAsInteger(), 6);  // computed after the user's handler
  ds.OnCalcFields = [&](TDataSet*) { (void)triple->GetAsInteger(); };
  try {
    ds.Refresh();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot access autocalc 'Triple' in OnCalcFields");
  }
  ds.OnCalcFields = nullptr;
}

TEST_F(Fixture, CanDeleteAndInsertAnswers) {
  bool asked = false;
  ds.OnCanDelete = [&](TDataSet*, bool& Can) {
    asked = true;
    Can = true;
  };
  EXPECT_FALSE(ds.CheckCanDelete());  // empty: false before the veto is asked
  EXPECT_FALSE(asked);
  AddRows({1});
  ds.OnCanDelete = [](TDataSet*, bool& Can) { Can = false; };
  try {
    ds.Delete();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Delete not allowed");
  }
  ds.OnCanInsert = [](TDataSet*, bool& Can) { Can = false; };
  EXPECT_THROW(ds.Append(), Exception);
  EXPECT_EQ(ds.GetState(), dsBrowse);
}

TEST_F(Fixture, InsertGoesBeforeTheCurrentRecordAndAppendAfterTheLast) {
  AddRows({1, 2, 3});
  ds.First();
  ds.Next();  // on 2
  ds.Insert();
  qty->SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 9, 2, 3}));
  EXPECT_EQ(qty->GetAsInteger(), 9);
  ds.First();
  ds.Append();
  qty->SetAsInteger(8);
  ds.Post();
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 9, 2, 3, 8}));
  EXPECT_EQ(qty->GetAsInteger(), 8);
  // Cancelling an insert returns to the record the cursor was on.
  ds.First();
  ds.Insert();
  qty->SetAsInteger(7);
  ds.Cancel();
  EXPECT_EQ(qty->GetAsInteger(), 1);
  EXPECT_EQ(ds.Rows.size(), 5u);
}

TEST_F(Fixture, PostEventsRunInOrderAndModifiedFollowsFieldChanges) {
  AddRows({1});
  std::vector<std::string> order;
  ds.BeforePost = [&](TDataSet*) { order.push_back("BeforePost"); };
  ds.AfterPost = [&](TDataSet* d) {
    order.push_back(std::string("AfterPost ") + (d->GetState() == dsBrowse ? "browse" : "?"));
  };
  ds.OnUserChange = [&](TDataSet*) { order.push_back("UserChange"); };
  TnDataSource src;
  src.SetDataSet(&ds);
  src.OnUpdateData = [&](TDataSource*) { order.push_back("UpdateData"); };
  ds.Edit();
  EXPECT_FALSE(ds.GetModified());
  amount->SetAsFloat(1.5);
  EXPECT_TRUE(ds.GetModified());
  ds.Post();
  EXPECT_FALSE(ds.GetModified());
  // The framework's Post asks the controls for their text, and so does the platform's.
  EXPECT_EQ(order,
            (std::vector<std::string>{"UserChange", "UpdateData", "UpdateData", "BeforePost", "AfterPost browse"}));
}

TEST_F(Fixture, MoveByAndBufferWindow) {
  AddRows({1, 2, 3, 4, 5, 6});
  TnDataSource src;
  src.SetDataSet(&ds);
  struct TGridLink : TDataLink {
    int Scrolls = 0;
    void DataSetScrolled(Integer) override { ++Scrolls; }
  } grid;
  grid.SetBufferCount(3);
  grid.SetDataSource(&src);
  EXPECT_EQ(ds.GetBufferCount(), 3);
  ds.First();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.MoveBy(4), 4);
  EXPECT_EQ(qty->GetAsInteger(), 5);
  EXPECT_EQ(ds.MoveBy(5), 1);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(qty->GetAsInteger(), 6);
  EXPECT_EQ(ds.MoveBy(-10), -5);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(qty->GetAsInteger(), 1);
  EXPECT_GT(grid.Scrolls, 0);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(qty->GetAsInteger(), 6);
  grid.SetDataSource(nullptr);
}

TEST_F(Fixture, DeleteOfTheLastRecordWithResyncEOFStaysAtTheEnd) {
  AddRows({1, 2, 3});
  ds.Last();
  ds.Delete();
  EXPECT_EQ(qty->GetAsInteger(), 2);
  EXPECT_FALSE(ds.Eof());
  AddRows({3});
  ds.Last();
  ds.FResyncEOF = true;
  ds.Delete();
  ds.FResyncEOF = false;
  EXPECT_EQ(qty->GetAsInteger(), 2);
  EXPECT_TRUE(ds.Eof());
  ds.First();
  ds.Delete();  // the following record becomes current
  EXPECT_EQ(qty->GetAsInteger(), 2);
  EXPECT_FALSE(ds.Eof());
  ds.Delete();
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
}

TEST_F(Fixture, BookmarksSurviveInsertsAndGoneRecordsAreNotFound) {
  AddRows({1, 2, 3});
  ds.First();
  ds.Next();
  const TBookmark b = ds.GetBookmark();
  ds.First();
  ds.Insert();
  qty->SetAsInteger(0);
  ds.Post();
  ds.GotoBookmark(b);
  EXPECT_EQ(qty->GetAsInteger(), 2);
  ds.Delete();
  EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
}

TEST_F(Fixture, DisableControlsIsCountedAndEnablingSendsOneChange) {
  AddRows({1, 2});
  TnDataSource src;
  src.SetDataSet(&ds);
  int changes = 0;
  src.OnDataChange = [&](TField*) { ++changes; };
  ds.DisableControls();
  ds.DisableControls();
  ds.First();
  ds.Next();
  ds.EnableControls();
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_EQ(changes, 1);
  ds.DataEvent(deTotalChange, 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(Fixture, LookupFieldsAreComputedWithTheRecordAndOnKeyChange) {
  TRowDataSet names;
  auto* key = names.Add<TnIntegerField>(u"Id");
  auto* name = names.Add<TnStringField>(u"Name", 10);
  names.Open();
  for (Integer i : {1, 2}) {
    names.Append();
    key->SetAsInteger(i);
    name->SetAsString(i == 1 ? u"one" : u"two");
    names.Post();
  }
  ds.Close();
  auto* look = new TnStringField(&ds);
  look->SetFieldName(u"QtyName");
  look->SetSize(10);
  look->SetFieldKind(fkLookup);
  look->LookupDataSet = &names;
  look->KeyFields = u"Qty";
  look->LookupKeyFields = u"Id";
  look->LookupResultField = u"Name";
  look->SetDataSet(&ds);
  ds.Open();
  AddRows({1});
  EXPECT_EQ(look->GetAsString(), u"one");  // computed when the record was read
  ds.SetAutoCalcFields(false);
  ds.Edit();
  qty->SetAsInteger(2);  // with AutoCalcFields off the key change refreshes it at once
  EXPECT_EQ(look->GetAsString(), u"two");
  ds.Post();
}

// A descendant that forgets to close leaves no buffers behind (the leak checker sees it).
TEST(TnBaseDataSetLifetime, AnOpenDataSetFreesItsBuffersWhenDestroyed) {
  auto* ds = new TRowDataSet;
  ds->CloseOnDestroy = false;
  ds->Add<TnIntegerField>(u"Q");
  ds->Open();
  ds->Append();
  ds->Post();
  ds->SaveOldValues();
  delete ds;
}

}  // namespace
}  // namespace ledgora
