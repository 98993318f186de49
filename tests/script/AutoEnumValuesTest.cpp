#include <gtest/gtest.h>

#include "DomainFields.h"
#include "RowIndexDataSet.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uAutoFieldProperty.h"
#include "uDataSetObject.h"
#include "uEnumCache.h"
#include "uFilterLanguage.h"

namespace ledgora {
namespace {

// A cache with a rule-part type (its "N" code is offered only on the rule forms), a type
// with a "none" code #0 and a control-character code, and an unrelated type.
struct TEnumValues : ::testing::Test {
  TEnumCacheTable cache{nullptr};
  void SetUp() override {
    RegisterScriptFilterLanguage();
    cache.Open();
    cache.AddIndex(u"Unique", u"EnumType;Inactive;SortOrder", TIndexOptions{ixUnique});
    const struct {
      const char16_t* Type;
      String Code;
      const char16_t* Name;
      Integer Sort;
    } rows[] = {
        {u"SPWho", u"C", u"Customer", 0}, {u"SPWho", u"N", u"Nobody", 1}, {u"SPWho", u"V", u"Vendor", 2},
        {u"Sep", String(1, u'\0'), u"None", 0}, {u"Sep", String(1, u'\t'), u"Tab", 1}, {u"Sep", u";", u"Semicolon", 2},
        {u"Other", u"Z", u"Zed", 0},
    };
    for (const auto& r : rows) {
      cache.Append();
      cache.FieldByName(EnumTypeFieldName)->SetAsString(r.Type);
      cache.FieldByName(EnumInactiveFieldName)->SetAsBoolean(false);
      cache.FieldByName(EnumCodeValueFieldName)->SetAsString(r.Code);
      cache.FieldByName(EnumCodeNameFieldName)->SetAsString(r.Name);
      cache.FieldByName(EnumSortOrderFieldName)->SetAsInteger(r.Sort);
      cache.Post();
    }
    cache.SetIndexName(u"Unique");
    TEnumCacheTable* t = &cache;
    EnumCacheProvider = [t] { return t; };
  }
  void TearDown() override { EnumCacheProvider = nullptr; }
};

TEST_F(TEnumValues, AllowedValuesOfEnumerationFields) {
  test::TRowIndexDataSet ds;
  auto* who = ds.Add<TnEnumField>(u"Who");
  who->SetEnumType(u"SPWho");
  auto* sep = ds.Add<TnEnumField>(u"Sep");
  sep->SetEnumType(u"Sep");
  auto* plain = ds.Add<TnStringField>(u"Plain", 4);
  const struct {
    TField* Field;
    const char16_t* Form;
    const char16_t* Expected;
  } cases[] = {
      {who, u"CustomerForm", u"C (Customer), V (Vendor)"},
      {who, u"SPSelectRuleForm", u"C (Customer), N (Nobody), V (Vendor)"},
      {who, u"SPRuleListReport", u"C (Customer), N (Nobody), V (Vendor)"},
      {sep, u"", u"Chr(9) (Tab), ; (Semicolon)"},
      {plain, u"", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i);
    EXPECT_EQ(TAutoProperty::EnumValuesText(c.Form, c.Field), c.Expected);
    EXPECT_EQ(TAutoFieldProperty(c.Field, false).GetValuesText(c.Form), c.Expected);
  }
  // The cache is left whole: the next walk of another type sees all of it.
  EXPECT_FALSE(cache.GetFiltered());
  TAutoStringEnumProperty p(u"S", [] { return String(); }, nullptr, u"Sep", ataBoth);
  EXPECT_EQ(p.GetValuesText(u"SPSelectRuleForm"), String(u"Chr(0) (None), Chr(9) (Tab), ; (Semicolon)"));
}

TEST_F(TEnumValues, DataSetObjectsListTheTextMemberAfterEachEnumerationField) {
  test::TRowIndexDataSet ds;
  ds.Add<TnStringField>(u"Code", 4);
  ds.Add<TnEnumField>(u"Who")->SetEnumType(u"SPWho");
  ds.Add<TnIntegerField>(u"Qty");
  ds.Open();
  auto o = TDataSetObject::CreateExpObject(&ds, u"Row");
  std::vector<String> names;
  o->EnumMembers([&](IInterface*, const String& Name) { names.push_back(Name); });
  const std::vector<String> tail{u"Code", u"Who", u"Who_Text", u"Qty"};
  ASSERT_GE(names.size(), tail.size());
  EXPECT_EQ(std::vector<String>(names.end() - 4, names.end()), tail);
  // The text member gives the code's description; the suffix is matched in this case only.
  ds.AddRecord({u"Code", u"Who"}, TKeyValues{Variant(u"A"), Variant(u"V")});
  ds.First();
  const TSourcePos pos;
  EXPECT_EQ(VarToStr(o->GetMemberValue(u"Who", pos)), u"V");
  EXPECT_EQ(VarToStr(o->GetMemberValue(u"Who_Text", pos)), u"Vendor");
  EXPECT_THROW(o->GetMemberValue(u"Who_TEXT", pos), std::exception);
}

}  // namespace
}  // namespace ledgora
