#include "uFilterLanguage.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "RowIndexDataSet.h"
#include "nDateFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "nVariantField.h"
#include "uReportLangNodes.h"

namespace ledgora {
namespace {

// Name (text 6), Amount (integer), Active (boolean), Extra (variant); index ByName.
struct TFilterFixture : ::testing::Test {
  test::TRowIndexDataSet ds;
  TnStringField* name = ds.Add<TnStringField>(u"Name", 6);
  TnIntegerField* amount = ds.Add<TnIntegerField>(u"Amount");
  TnBooleanField* active = ds.Add<TnBooleanField>(u"Active");
  TnVariantField* extra = ds.Add<TnVariantField>(u"Extra", 16);
  TFilterLanguage language;

  void SetUp() override {
    ds.AddIndex(u"ByName", u"Name", TIndexOptions{});
    ds.Open();
    const struct {
      const char16_t* Name;
      int Amount;
      bool Active;
    } rows[] = {{u"Apple", 10, true}, {u"Banana", 20, false}, {u"Berry", 30, true}, {u"Cherry", 40, true}};
    for (const auto& r : rows)
      ds.AddRecord({u"Name", u"Amount", u"Active", u"Extra"},
                   TKeyValues{Variant(r.Name), Variant(r.Amount), Variant(r.Active), Variant(true)});
    ds.SetIndexName(u"ByName");
  }
  std::string Visible() {
    std::string r;
    for (ds.First(); !ds.Eof(); ds.Next()) r += StringToUTF8(name->GetAsString()) + ";";
    return r;
  }
};

TEST_F(TFilterFixture, CompilesBooleanTextsAndRefusesOthers) {
  const struct {
    const char* Name;
    const char16_t* Text;
    const char* Error;
  } rows[] = {
      {"a Boolean field alone", u"Active", ""},
      {"a variant field alone", u"Extra", ""},
      {"comparison with single-quoted text", u"Name = 'Apple' Or Amount >= 30", ""},
      {"names are case-insensitive", u"AMOUNT > 1 And active", ""},
      {"a text field alone", u"Name", "Filter expression must be boolean expression"},
      {"a number", u"Amount + 1", "Filter expression must be boolean expression"},
      {"text left over", u"Active Active", "Unexpected token 'Active'"},
      {"unknown name", u"Missing = 1", "Missing"},
      {"unbalanced parenthesis", u"(Amount > 1", ")"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::string error = test::ErrorText([&] { language.CreateText(&ds, {}, r.Text); });
    if (!*r.Error) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(r.Error), std::string::npos) << error;
  }
}

// The datasets compile through the registered language; the condition is evaluated on the
// record the dataset shows (the memory table's filter scan does the same per record).
TEST_F(TFilterFixture, FiltersTheDatasetThroughItsLanguage) {
  RegisterScriptFilterLanguage();
  const struct {
    const char16_t* Text;
    const char* Visible;
  } rows[] = {
      {u"Active", "Apple;Berry;Cherry;"},
      {u"Amount > 15 And Name Like 'B*'", "Banana;Berry;"},
      {u"Not Active Or Amount = 40", "Banana;Cherry;"},
      {u"Name = \"berry\"", "Berry;"},  // text compares the database way, without regard to case
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(StringToUTF8(r.Text));
    ds.SetUserFilter(r.Text);
    std::string passed;
    for (ds.First(); !ds.Eof(); ds.Next())
      if (ds.GetUserFilterExpr()->Evaluate()) passed += StringToUTF8(name->GetAsString()) + ";";
    EXPECT_EQ(passed, r.Visible);
  }
  bool readsAmount = false;
  ds.GetUserFilterExpr()->ForEachField([&](TField* F) { readsAmount = readsAmount || F == amount; });
  EXPECT_FALSE(readsAmount);
  EXPECT_TRUE(ds.FieldInFilterSort(name));
  // A value from outside is quoted by the language: a quote inside stays data.
  ds.AddFilter(u"Name", u"=", u"x\" Or \"1\"=\"1");
  ds.First();
  EXPECT_FALSE(ds.GetUserFilterExpr()->Evaluate());
  RegisterFilterLanguage(nullptr);
}

TEST_F(TFilterFixture, LookupConditions) {
  // One text field, a value longer than the field, partial key: Like with the cut text and "*".
  TExpressionPtr e = language.CreateLookup(&ds, {name}, TKeyValues{Variant(u"Bananarama")}, TnLocateOptions{nloPartialKey});
  auto* b = e->AsBinary();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Operator(), boLike);
  EXPECT_EQ(VarToStr(b->Arg2()->GetValue()), u"Banana*");
  // Two fields, nearest key: first = value And second >= value.
  e = language.CreateLookup(&ds, {name, amount}, TKeyValues{Variant(u"Berry"), Variant(25)},
                            TnLocateOptions{nloNearestKey});
  b = e->AsBinary();
  ASSERT_EQ(b->Operator(), boAnd);
  EXPECT_EQ(b->Arg1()->AsBinary()->Operator(), boEqual);
  EXPECT_EQ(b->Arg2()->AsBinary()->Operator(), boGreatEqual);
  // The conditions evaluate on the record shown.
  ds.First();
  ds.Next();
  ds.Next();  // Berry, 30
  EXPECT_TRUE(e->GetValue().AsBoolean());
  e = language.CreateLookup(&ds, {amount}, TKeyValues{Variant(30)}, TnLocateOptions{nloNearestPriorKey});
  EXPECT_EQ(e->AsBinary()->Operator(), boLessEqual);
  // The datasets' locate goes through the registered language.
  RegisterScriptFilterLanguage();
  EXPECT_TRUE(ds.LocateEx(u"Amount", TKeyValues{Variant(40)}, TnLocateOptions{nloFilter}));
  EXPECT_EQ(name->GetAsString(), u"Cherry");
  RegisterFilterLanguage(nullptr);
}

TEST_F(TFilterFixture, FieldTypesMapToExpressionAndVariantTypes) {
  EXPECT_EQ(FieldTypeToExpressionType(ftWideString), etString);
  EXPECT_EQ(FieldTypeToExpressionType(ftLargeint), etNumber);
  EXPECT_EQ(FieldTypeToExpressionType(ftTime), etDate);
  EXPECT_EQ(FieldTypeToExpressionType(ftVariant), etDynamic);
  EXPECT_THROW(FieldTypeToExpressionType(ftBlob), EAssertionFailed);
  EXPECT_EQ(FieldTypeToVarType(ftAutoInc), varInteger);
  EXPECT_EQ(FieldTypeToVarType(ftBCD), varDouble);
  EXPECT_EQ(FieldTypeToVarType(ftBlob), varEmpty);
}

}  // namespace
}  // namespace ledgora
