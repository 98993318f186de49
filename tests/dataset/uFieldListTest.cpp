#include "uFieldList.h"

#include <gtest/gtest.h>

#include "LVDataset_Copy.h"
#include "RowDataSet.h"
#include "nDateFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

std::vector<String> Names(const TnFieldList& List) {
  std::vector<String> names;
  for (Integer i = 0; i < List.Count(); ++i) names.push_back(List.GetItem(i)->FieldName);
  return names;
}

TEST(FieldLists, VisibleFieldsFirstThenHiddenByCaption) {
  TRowDataSet ds;
  ds.Add<TnStringField>(u"A", 4);
  ds.Add<TnStringField>(u"B", 4)->SetDisplayLabel(u"Zeta");
  ds.Add<TnStringField>(u"C", 4);
  ds.Add<TnStringField>(u"D", 4)->SetDisplayLabel(u"alpha");
  ds.Add<TnStringField>(u"E", 4)->SetUnViewable(true);
  ds.Add<TnStringField>(u"F", 4)->NonCustomisable = true;
  for (const char16_t* hidden : {u"B", u"D"}) ds.FieldByName(hidden)->SetVisible(false);
  std::unique_ptr<TnFieldList> list;
  BuildFieldList(list, &ds);
  EXPECT_EQ(Names(*list), (std::vector<String>{u"A", u"C", u"D", u"B"}));
  BuildFieldList(list, &ds);  // rebuilt in place: IDs keep growing, the order holds
  EXPECT_EQ(Names(*list), (std::vector<String>{u"A", u"C", u"D", u"B"}));
  EXPECT_EQ(list->FindField(u"c"), 1);
  EXPECT_EQ(list->FindField(u"E"), -1);
}

TEST(FieldLists, ItemsFromFieldsAndValues) {
  TRowDataSet ds;
  auto* qty = ds.Add<TnIntegerField>(u"Qty");
  qty->Total = true;
  qty->SetGroup(3);
  qty->SetLabelWidth(12);
  qty->FreezeExcel = true;
  auto* custom = ds.Add<TnStringField>(u"Z_Note", 30);
  custom->SetDomainName(u"Custom");
  custom->SetDisplayWidth(25);
  TnFieldList list;
  TnFieldListItem* q = list.AddField(qty);
  EXPECT_EQ(q->Row, 1);  // row 0 is listed as row 1
  EXPECT_TRUE(q->Total);
  EXPECT_EQ(q->Group, 3);
  EXPECT_EQ(q->LabelWidth, 12);
  EXPECT_TRUE(q->FreezeExcel);
  EXPECT_EQ(list.AddField(custom)->DomainDisplayWidth, 25);  // custom fields: their own width
  TField plain(nullptr);
  plain.SetFieldName(u"Plain");
  TnFieldListItem* p = list.AddField(&plain);
  EXPECT_EQ(p->FieldName, u"Plain");
  EXPECT_EQ(p->Row, 0);
  EXPECT_FALSE(p->Total);
  TnFieldListItem* added = list.Add(u"Name", u"Customer name", 8, false, true, 10, 2, true, false);
  EXPECT_EQ(added->GetDomainOrDisplayWidth(), 8);
  added->DomainDisplayWidth = 12;
  EXPECT_EQ(added->GetDomainOrDisplayWidth(), 12);
  added->DomainDisplayWidth = 6;
  EXPECT_EQ(added->GetDomainOrDisplayWidth(), 8);
  list.SetItem(0, *added);
  EXPECT_EQ(list.GetItem(0)->FieldName, u"Name");
}

// ---- layout customisation ----

struct Layout : ::testing::Test {
  TRowDataSet ds;
  TnStringField* code = ds.Add<TnStringField>(u"Code", 6);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  void TearDown() override { CustomisationHooks() = TCustomisationHooks(); }
};

TEST_F(Layout, WithoutHandlersNothingChanges) {
  ds.LoadCustomisation();
  EXPECT_EQ(ds.GetDefaultFieldList(), nullptr);
  EXPECT_FALSE(ds.CustomisationAvailable());
  EXPECT_EQ(ds.GetCustomisationJson(), u"");
  ds.SetCustomisationJson(u"{}");
  bool applied = false;
  ds.PerformCustomisation(u"Grid", true, applied);
  EXPECT_FALSE(applied);
}

TEST_F(Layout, RestoreReturnsToTheSnapshot) {
  Integer saves = 0;
  ds.OnSaveDefaultFieldList = [&](TDataSet*) { ++saves; };
  code->SetDisplayLabel(u"Code");
  code->SetDisplayWidth(6);
  ds.SaveDefaultFieldList();
  ds.SaveDefaultFieldList();
  EXPECT_EQ(saves, 1);
  code->SetDisplayLabel(u"Customer");
  code->SetDisplayWidth(30);
  qty->SetVisible(false);
  qty->Total = true;
  auto* later = ds.Add<TnStringField>(u"Later", 4);
  later->SetDisplayLabel(u"Own");
  ds.RestoreFromDefaultFieldList();
  EXPECT_EQ(code->GetDisplayName(), u"Code");
  EXPECT_EQ(code->GetDisplayWidth(), 6);
  EXPECT_TRUE(qty->GetVisible());
  EXPECT_FALSE(qty->Total);
  EXPECT_EQ(later->GetDisplayLabel(), u"Own");

  qty->SetUnViewable(true);
  ds.FixupDefaultFieldList();
  EXPECT_EQ(ds.GetDefaultFieldList()->FindField(u"Qty"), -1);
  EXPECT_EQ(ds.GetDefaultFieldList()->FindField(u"Code"), 0);
}

TEST_F(Layout, HandlersRunForTheDatasetsKind) {
  bool answer = false;
  Integer loads = 0, customised = 0, layoutEvents = 0;
  CustomisationHooks().CompanyLoad = [&](TnDataSet*, String& User) {
    ++loads;
    User = u"ADMIN";
    return answer;
  };
  ds.OnCustomised = [&](TDataSet*) { ++customised; };
  TDataSource source(nullptr);
  struct TWatch : TDataLink {
    Integer* Count;
    explicit TWatch(Integer* C) : Count(C) {}
    void LayoutChanged() override { ++*Count; }
  } watch(&layoutEvents);
  source.SetDataSet(&ds);
  watch.SetDataSource(&source);
  ds.Open();
  ds.LoadCustomisation();
  EXPECT_EQ(loads, 1);
  EXPECT_NE(ds.GetDefaultFieldList(), nullptr);
  EXPECT_EQ(customised, 0);  // the handler applied nothing
  EXPECT_EQ(layoutEvents, 0);
  answer = true;
  ds.LoadCustomisation();
  EXPECT_EQ(customised, 1);
  EXPECT_EQ(layoutEvents, 1);
  EXPECT_EQ(ds.CustomUserCode, u"ADMIN");

  CustomisationHooks().SystemPerform = [](TnDataSet*, const String&, bool, bool& Applied) { Applied = true; };
  EXPECT_TRUE(ds.CustomisationAvailable());
  bool applied = false;
  ds.PerformCustomisation(u"Grid", true, applied);  // a company dataset: the company handler
  EXPECT_FALSE(applied);
  CustomisationHooks().CustomisationJsonGetter = [](TnDataSet* D) { return u"{\"fields\":" + IntToStr(D->GetFieldCount()) + u"}"; };
  EXPECT_EQ(ds.GetCustomisationJson(), u"{\"fields\":2}");
  watch.SetDataSource(nullptr);
  ds.Close();
}

}  // namespace
}  // namespace ledgora
