#include "FilterLanguage.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "nNumericFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// A stand-in language that knows one form, "Name=Value", comparing the field's text.
class TEqualsLanguage : public IFilterLanguage {
  class Condition : public IFilterCondition {
   public:
    Condition(TField* F, String V) : FField(F), FValue(std::move(V)) {}
    bool Evaluate() override { return FField->GetAsString() == FValue; }
    void ForEachField(const std::function<void(TField*)>& Visit) const override { Visit(FField); }

   private:
    TField* FField;
    String FValue;
  };

 public:
  std::unique_ptr<IFilterCondition> CreateText(TDataSet* DataSet, TFilterOptions, const String& Text) override {
    const size_t eq = Text.find(u'=');
    return std::make_unique<Condition>(DataSet->FieldByName(Text.substr(0, eq)), Text.substr(eq + 1));
  }
  std::unique_ptr<IFilterCondition> CreateLookup(TDataSet*, const TFieldArray& Fields, const TKeyValues& Values,
                                                 TnLocateOptions) override {
    return std::make_unique<Condition>(Fields.front(), VarToStr(Values.front()));
  }
  String Literal(const Variant& Value) override { return VarToStr(Value); }
};

TEST(FilterLanguage, NonEmptyFilterNeedsARegisteredLanguage) {
  TRowDataSet ds;
  auto* qty = ds.Add<TnIntegerField>(u"Qty");
  ds.Open();
  ds.AddRecord({u"Qty"}, TKeyValues{Variant(3)});

  EXPECT_EQ(CompileFilter(&ds, {}, u""), nullptr);
  ASSERT_EQ(FilterLanguage(), nullptr);
  try {
    CompileFilter(&ds, {}, u"Qty=3");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"No filter language is available to evaluate filters");
  }

  TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  auto condition = CompileFilter(&ds, {}, u"Qty=3");
  RegisterFilterLanguage(nullptr);
  ASSERT_NE(condition, nullptr);
  EXPECT_TRUE(condition->Evaluate());
  std::vector<TField*> seen;
  condition->ForEachField([&](TField* f) { seen.push_back(f); });
  EXPECT_EQ(seen, std::vector<TField*>{qty});
}

}  // namespace
}  // namespace ledgora
