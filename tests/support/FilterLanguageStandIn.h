// A stand-in filter language for tests. It compiles "Name=Value" into a comparison of the
// field's text; any other text becomes a condition that is always true. Literals are
// written the way the language writes them.
#pragma once

#include <memory>

#include "DateTime.h"
#include "FilterLanguage.h"

namespace ledgora::test {

class TEqualsLanguage : public IFilterLanguage {
  class Condition : public IFilterCondition {
   public:
    Condition(TField* F, String V) : FField(F), FValue(std::move(V)) {}
    bool Evaluate() override { return !FField || FField->GetAsString() == FValue; }
    void ForEachField(const std::function<void(TField*)>& Visit) const override {
      if (FField) Visit(FField);
    }

   private:
    TField* FField;
    String FValue;
  };

 public:
  std::unique_ptr<IFilterCondition> CreateText(TDataSet* DataSet, TFilterOptions, const String& Text) override {
    const size_t eq = Text.find(u'=');
    if (eq == String::npos) return std::make_unique<Condition>(nullptr, String());
    return std::make_unique<Condition>(DataSet->FindField(Text.substr(0, eq)), Text.substr(eq + 1));
  }
  std::unique_ptr<IFilterCondition> CreateLookup(TDataSet*, const TFieldArray& Fields, const TKeyValues& Values,
                                                 TnLocateOptions) override {
    return std::make_unique<Condition>(Fields.front(), VarToStr(Values.front()));
  }
  // Text quoted with doubled quotes, dates between "#", other values as text.
  String Literal(const Variant& Value) override {
    if (VarIsStr(Value)) {
      String r = u"\"";
      for (char16_t c : Value.AsString()) {
        if (c == u'"') r += u'"';
        r += c;
      }
      return r + u"\"";
    }
    if (VarType(Value) == varDate) return u"#" + FormatDateTime(u"yyyy-mm-dd", Value.AsDate()) + u"#";
    return VarToStr(Value);
  }
};

}  // namespace ledgora::test
