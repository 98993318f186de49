// libFuzzer target for the filter language: the input is UTF-8 filter text compiled for a
// fixture dataset (text, number, Boolean, date and variant fields) and, when it compiles,
// evaluated on each of its records. Compile and run errors are expected; any crash, hang,
// leak or sanitizer report is a fault. Nesting is bounded by the parser's own depth limit.
#include <cstddef>
#include <cstdint>

#include "../tests/support/RowDataSet.h"
#include "Strings.h"
#include "nDateFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "nVariantField.h"
#include "uFilterLanguage.h"

using namespace ledgora;

namespace {

struct TFixture {
  test::TRowDataSet ds;
  TFixture() {
    ds.Add<TnStringField>(u"Name", 8);
    ds.Add<TnIntegerField>(u"Amount");
    ds.Add<TnBooleanField>(u"Active");
    ds.Add<TnDateField>(u"Day");
    ds.Add<TnVariantField>(u"Extra", 16);
    ds.Open();
    ds.AddRecord({u"Name", u"Amount", u"Active", u"Day", u"Extra"},
                 TKeyValues{Variant(u"Apple"), Variant(3), Variant(true), Variant::FromDate(45000), Variant(u"x")});
    ds.AddRecord({u"Name", u"Amount"}, TKeyValues{Variant(u"B'\"q"), Variant(-7)});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;  // bounded work per input
  static TFixture* fixture = new TFixture();
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TFilterLanguage language;
  try {
    TExpressionPtr e = language.CreateText(&fixture->ds, {}, text);
    for (fixture->ds.First(); e && !fixture->ds.Eof(); fixture->ds.Next()) e->GetValue();
  } catch (const Exception&) {
  }
  return 0;
}
