#include "uDataSetAutomation.h"

#include <gtest/gtest.h>

#include "AutoScriptHost.h"
#include "ErrorText.h"
#include "RowIndexDataSet.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uAutoFieldObjects.h"
#include "uDataSetObject.h"
#include "uFilterLanguage.h"
#include "SysUtils.h"

namespace ledgora {
namespace {

// The indexed stand-in with a record count, as the memory table will give it.
class TCustomers : public test::TRowIndexDataSet {
 public:
  using test::TRowIndexDataSet::TRowIndexDataSet;
  Integer GetRecordCount() override { return static_cast<Integer>(Rows.size()); }
};

// Customer: Code (text 4), Name (text 12), Qty (integer); indexes ByCode and ByName.
struct TDataSetScripts : ::testing::Test {
  TCustomers* ds = new TCustomers();
  TnStringField* code = ds->Add<TnStringField>(u"Code", 4);
  TnStringField* name = ds->Add<TnStringField>(u"Name", 12);
  TnIntegerField* qty = ds->Add<TnIntegerField>(u"Qty");
  test::TAutoScriptHost host;

  void SetUp() override {
    ds->SetRecordName(u"Customer");
    ds->AddIndex(u"ByCode", u"Code", TIndexOptions{ixUnique});
    ds->AddIndex(u"ByName", u"Name", TIndexOptions{});
    ds->Open();
    const struct {
      const char16_t* Code;
      const char16_t* Name;
      int Qty;
    } rows[] = {{u"A", u"Acme", 1}, {u"B", u"Bolt", 2}, {u"C", u"Cog", 3}, {u"D", u"Dial", 4}};
    for (const auto& r : rows)
      ds->AddRecord({u"Code", u"Name", u"Qty"}, TKeyValues{Variant(r.Code), Variant(r.Name), Variant(r.Qty)});
    ds->SetIndexName(u"ByCode");
    ds->First();
    TDataSetAutomation* a = TDataSetAutomation::Of(ds);
    a->SetAutomationFlags({amFields, amNavigatable, amEditable, amInsertable, amIndexable, amFieldsProperty, amOldValues,
                           amArrayAccess});
    a->SetAutomationArrayFieldName(u"Code");
    host.SetObject(u"C", TDataSetAutomation::ScriptObject(ds));
  }
  void TearDown() override { delete ds; }
  void Expect(const std::string& Script, const std::string& Output, const std::string& Error = "") {
    SCOPED_TRACE(Script);
    const auto r = host.Run(Script);
    if (Error.empty()) EXPECT_EQ(r.Error, "");
    else EXPECT_NE(r.Error.find(Error), std::string::npos) << r.Error;
    EXPECT_EQ(r.Output, Output);
  }
};

TEST_F(TDataSetScripts, NavigateAndEdit) {
  Expect("C.First\nPrint C.Name\nC.Next\nPrint C.Code & C.RecNo\nC.Last\nPrint C.EOF & C.Name\nC.Next\nPrint C.EOF", "Acme\nB2\nTrueDial\nTrue\n");
  Expect("C.First\nC.Edit\nPrint C.Editing\nC.Qty = \"41\"\nC.Save\nPrint C.Qty + 1\nPrint C.GetFieldDomain(\"Qty\") = \"\"",
         "True\n42\nTrue\n");
  EXPECT_EQ(qty->GetAsInteger(), 41);
  // Unsaved changes stop navigation; with amAutoSave they are saved first.
  Expect("C.First\nC.Edit\nC.Qty = 7\nC.Next", "", "Cannot navigate with changes made to Customer");
  ds->Cancel();
  TDataSetAutomation* a = TDataSetAutomation::Of(ds);
  a->SetAutomationFlags(a->GetAutomationFlags().Include(amAutoSave));
  Expect("C.First\nC.Edit\nC.Qty = 7\nC.Next\nC.First\nPrint C.Qty", "7\n");
  // A closed dataset does not move and raises nothing.
  ds->Close();
  Expect("C.Next\nPrint C.Qty & \"x\"", "x\n");
}

TEST_F(TDataSetScripts, FindAndSetRange) {
  Expect("Print C.IndexName\nPrint C.Find(\"B\") & C.Name\nPrint C.FindExact(\"BB\")\nPrint C.FindExact(\"D\") & C.Qty",
         "ByCode\nTrueBolt\nFalse\nTrue4\n");
  Expect("C.SetRange(\"B\")\nn = 0\nC.First\nDo While Not C.EOF\n  n = n + 1\n  C.Next\nLoop\nPrint n & C.Name",
         "1Bolt\n");
  Expect("C.SetRangeStart(\"B\")\nC.SetRangeEnd(\"C\")\ns = \"\"\nC.First\nDo While Not C.EOF\n  s = s & C.Code\n  C.Next\nLoop\nPrint s",
         "BC\n");
  Expect("C.IndexName = \"\"\nPrint C.Find(\"A\")", "", "No index selected");
  Expect("C.IndexName = \"ByName\"\nPrint C.Find(\"A\", \"B\")", "",
         "Too many parameters passed to method (more than available indexed fields)");
  Expect("Print C.Find()", "", "No parameters passed to method");
}

TEST_F(TDataSetScripts, ItemByKeyAndNumber) {
  Expect("Print C[\"C\"].Name & C[2].Name & C.Item(\"A\").Qty", "CogBolt1\n");
  Expect("C[\"B\"].Qty = 20\nPrint C[\"B\"].Qty", "20\n");
  ds->Locate(u"Code", Variant(u"B"), TLocateOptions());
  EXPECT_EQ(qty->GetAsInteger(), 20);
  Expect("Print C[\"ZZ\"].Name", "", "One or more arguments are invalid");
  Expect("Print C[9].Name", "", "Invalid index");
}

TEST_F(TDataSetScripts, FieldsForEachAndFieldObjects) {
  Expect("For Each f In C.Fields\n  Print f.FieldName & \":\" & f.Size & \":\" & f.Index\nNext\nPrint C.Fields.Count",
         "Code:4:0\nName:12:1\nQty:0:2\n3\n");
  Expect("Print C.Fields[\"name\"].Value\nC.Fields.Item(\"Name\").DisplayLabel = \"Customer name\"\nPrint C.Fields[1].DisplayLabel",
         "Acme\nCustomer name\n");
  Expect("C.Fields[0].Alignment = 3", "", "Invalid value 3 for Alignment");
  Expect("Print C.Fields[3]", "", "Invalid fields collection index 3, must be between 0 and 2");
  Expect("Print C.Fields[\"Nope\"]", "", "Field 'Nope' not found");
}

TEST_F(TDataSetScripts, OldValuesOnlyInThePostLineModelDuringAFieldChange) {
  Expect("Print C.OldValues.Qty", "", "OldValues");  // not in the normal model
  test::TAutoScriptHost eventHost;
  eventHost.SetObject(u"C", TDataSetAutomation::ScriptObject(ds));
  std::string seen;
  TAutoDispatch* registry = TDataSetAutomation::Of(ds)->GetAutoDispatch();
  ds->AfterFieldChanged = [&](TnDataSet*, TField* F) {
    if (F != qty) return;
    registry->SetAutoTypeMode(ataPostLine);
    const auto r = eventHost.Run("Print C.OldValues.Qty & \"/\" & C.Qty & \"/\" & C.TriggerField");
    registry->SetAutoTypeMode(ataNormal);
    seen += r.Output + r.Error;
  };
  Expect("C.First\nC.Edit\nC.Qty = 8\nC.Qty = 9\nC.Save", "");
  EXPECT_EQ(seen, "1/8/\n1/9/\n");
  ds->AfterFieldChanged = nullptr;
}

TEST_F(TDataSetScripts, FieldObjectsAndProxiesAfterTheDatasetIsFreed) {
  TAutoDispatch* d = TDataSetAutomation::Of(ds)->GetAutoDispatch();
  Integer id = 0;
  ASSERT_EQ(d->GetIDsOfNames(u"Fields", id), S_OK);
  TDispParams none;
  Variant fields;
  d->InvokeLedgora(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &fields);
  auto* collection = dynamic_cast<ILedgoraDispatch*>(fields.IntfValue().get());
  ASSERT_TRUE(collection);
  Variant proxy = TDataSetAutomation::ScriptObject(ds);
  delete ds;
  ds = nullptr;
  TDispParams index;
  index.rgvarg = {Variant(0)};
  Variant item;
  EXPECT_EQ(test::ErrorText([&] { collection->InvokeLedgora(0, DISPATCH_METHOD, index, &item); }), "Object unavailable");
  EXPECT_EQ(test::ErrorText([&] { dynamic_cast<ILedgoraDispatch*>(proxy.IntfValue().get())->InvokeLedgora(1, 2, none, &item); }),
            "Object unavailable");
  ds = new TCustomers();  // for TearDown
}

TEST_F(TDataSetScripts, OwnerMembersHandOutDatasets) {
  auto owner = std::make_shared<TAutoStringList>();  // any automated object will do as an owner
  TAutoDispatch* d = owner->GetAutoDispatch();
  ds->SetRecordName(u"3 Sales Order");
  d->AddAutoType(new TAutoDataset(ds));
  d->AddAutoType(new TNullProperty(u"Missing"));
  String seen;
  d->AddAutoType(NewSaveCustomisationMethod([&](const String& U, Integer I) { seen = U + IntToStr(I); }));
  host.SetObject(u"O", owner->AsVariant());
  Expect("Print O.SalesOrder.Name & (O.Missing = Null)\nO.SaveCustomisation\nO.SalesOrder.Next\nPrint O.SalesOrder.Code", "Acme\nB\n");
  EXPECT_EQ(seen, u"0");
  Expect("O.Missing = 1", "", "General access denied error");
}

TEST_F(TDataSetScripts, DelayedDatasetFollowsThePendingCode) {
  auto owner = std::make_shared<TAutoStringList>();
  String pending = u"C";
  ds->SetTag(reinterpret_cast<intptr_t>(code));
  owner->GetAutoDispatch()->AddAutoType(new TAutoDelayedDataset(ds, u"Cust", &pending));
  host.SetObject(u"O", owner->AsVariant());
  // The code is applied once, then the script's own moves hold.
  Expect("Print O.Cust.Name\nO.Cust.Next\nPrint O.Cust.Name", "Cog\nDial\n");
  EXPECT_EQ(pending, u"");
  pending = u"A";
  Expect("Print O.Cust.Qty", "1\n");
  // A code that is not there fails and stays pending.
  pending = u"Z";
  Expect("Print O.Cust.Name", "", "not found");
  EXPECT_EQ(pending, u"Z");
}

TEST_F(TDataSetScripts, FieldsOrCloneFollowTheSharedFlag) {
  // The clone carries a custom field the script may write while the clone is edited.
  auto* clone = new TCustomers();
  clone->Add<TnStringField>(u"Code", 4);
  clone->Add<TnStringField>(u"Name", 12);
  clone->Add<TnIntegerField>(u"Qty");
  clone->Open();
  clone->AddRecord({u"Code", u"Name", u"Qty"}, TKeyValues{Variant(u"X"), Variant(u"Xeno"), Variant(9)});
  clone->First();
  bool useClone = false;
  // The table's aliases: one for a field it has, one for a field it lacks.
  TnDataSet* table = ds;
  ScriptFieldAliasProvider = [table](TnDataSet* T) {
    return T == table ? std::vector<TScriptFieldAlias>{{u"Client", u"Name"}, {u"Gone", u"Missing"}}
                      : std::vector<TScriptFieldAlias>{};
  };
  struct TReset {
    ~TReset() { ScriptFieldAliasProvider = nullptr; }
  } reset;
  auto owner = std::make_shared<TAutoStringList>();
  owner->GetAutoDispatch()->AddAutoType(new TAutoFieldsCloneDatasetMethod(ds, clone, &useClone, u"Line"));
  owner->GetAutoDispatch()->AddAutoType(new TAutoFieldsCloneDatasetMethod(ds, nullptr, &useClone, u"Head"));
  host.SetObject(u"O", owner->AsVariant());
  Expect("Print O.Line.Name & O.Head.Name", "AcmeAcme\n");
  useClone = true;
  Expect("Print O.Line.Name & O.Line.Qty & O.Head.Name", "Xeno9Acme\n");
  // Aliases read the dataset itself, whatever the flag.
  Expect("Print O.Line.Client", "Acme\n");
  const struct {
    const char* Script;
    const char* Error;
  } refused[] = {
      {"O.Line.Name = \"New\"", "General access denied error"},  // only custom fields are written
      {"Print O.Line(1).Name", "Invalid number of parameters"},
      {"O.Line.Client = \"New\"", "General access denied error"},
      {"Print O.Line.Gone", "Error resolving Gone"},
  };
  for (const auto& r : refused) Expect(r.Script, "", r.Error);
  // A clone without a published field fails when the object is first made.
  auto* thin = new TCustomers();
  thin->Add<TnStringField>(u"Code", 4);
  thin->Open();
  auto other = std::make_shared<TAutoStringList>();
  other->GetAutoDispatch()->AddAutoType(new TAutoFieldsCloneDatasetMethod(ds, thin, &useClone, u"Thin"));
  host.SetObject(u"P", other->AsVariant());
  Expect("Print P.Thin.Code", "", "Field 'Name' not found");
  delete thin;
  delete clone;
}

TEST(TFieldCloneProperty, WritesTheActiveCustomFieldOnlyWhileItIsEdited) {
  test::TRowIndexDataSet main, clone;
  TField* note = main.Add<TnStringField>(u"Z_Note", 8);
  TField* cloneNote = clone.Add<TnStringField>(u"Z_Note", 8);
  main.Open();
  clone.Open();
  main.AddRecord({u"Z_Note"}, TKeyValues{Variant(u"m")});
  clone.AddRecord({u"Z_Note"}, TKeyValues{Variant(u"c")});
  main.First();
  clone.First();
  bool useClone = true;
  TAutoFieldCloneProperty p(note, cloneNote, &useClone);
  EXPECT_EQ(p.GetName(), u"Z_Note");
  EXPECT_FALSE(p.GetDeclaredReadOnly());
  EXPECT_TRUE(p.GetReadOnly());
  clone.Edit();
  EXPECT_FALSE(p.GetReadOnly());
  p.SetValue(Variant(u"new"));
  EXPECT_EQ(cloneNote->GetAsString(), u"new");
  EXPECT_EQ(note->GetAsString(), u"m");
  useClone = false;  // read at every use
  EXPECT_TRUE(p.GetReadOnly());
  EXPECT_EQ(VarToStr(p.GetValue()), u"m");
  TAutoFieldCloneProperty alone(note, nullptr, &useClone);
  useClone = true;
  EXPECT_EQ(VarToStr(alone.GetValue()), u"m");
}

TEST_F(TDataSetScripts, FilterThroughTheFilterSortMembers) {
  RegisterScriptFilterLanguage();
  TDataSetAutomation* a = TDataSetAutomation::Of(ds);
  a->SetAutomationFlags(a->GetAutomationFlags().Include(amFilterable));
  Expect("C.FilterSort.Filter = \"Qty >= 2 And Name <> 'Cog'\"\nPrint C.FilterSort.Filter", "Qty >= 2 And Name <> 'Cog'\n");
  ASSERT_TRUE(ds->GetUserFilterExpr());
  std::string passed;
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->GetUserFilterExpr()->Evaluate()) passed += StringToUTF8(code->GetAsString());
  EXPECT_EQ(passed, "BD");
  // No editor in this process: Edit is refused.
  Expect("Print C.FilterSort.Edit(\"Qty\", \"=\", \"1\")", "", "No filter and sort editor is available");
  RegisterFilterLanguage(nullptr);
}

// The engine's own dataset object: fields as read-only members.
TEST_F(TDataSetScripts, DataSetObjectMembers) {
  Variant v;
  EXPECT_TRUE(MatchDataSetObject(u"Other", u"Cust", ds, v));
  EXPECT_EQ(v.VType(), varEmpty);
  EXPECT_FALSE(MatchDataSetObject(u"CUST", u"Cust", ds, v));
  host.SetObject(u"D", v);
  Expect("Print D.Name & D.Qty + 1 & D.IsEmpty & D.RecNo", "Acme2False1\n");
  Expect("D.Name = \"x\"", "", "Value cannot be assigned to in CUST");
  Expect("Print D.Nope", "", "CUST does not have property Nope");
  auto o = TDataSetObject::CreateExpObject(ds, u"Cust", false);
  EXPECT_EQ(o->GetMemberValue(u"Name", TSourcePos()).VType(), varNull);
  EXPECT_EQ(o->GetRecordCount(), 0);
  ds->Close();
  Expect("Print D.Name", "", "Internal Error: CUST not active");
}

}  // namespace
}  // namespace ledgora
