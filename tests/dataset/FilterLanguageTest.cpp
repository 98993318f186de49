#include "FilterLanguage.h"

#include <gtest/gtest.h>

#include "FilterLanguageStandIn.h"
#include "RowDataSet.h"
#include "nNumericFields.h"

namespace ledgora {
namespace {

using test::TEqualsLanguage;
using test::TRowDataSet;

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
