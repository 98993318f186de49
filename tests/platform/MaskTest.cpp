#include "Mask.h"

#include <gtest/gtest.h>

#include "Strings.h"

namespace ledgora {
namespace {

TEST(EditMask, SectionsAreFoundFromTheEnd) {
  struct Case {
    const char16_t* Mask;
    const char16_t* Pattern;
    bool Save;
    WideChar Blank;
  };
  const Case cases[] = {
      {u"000-0000;0;_", u"000-0000", false, u'_'},
      {u"000-0000;1;*", u"000-0000", true, u'*'},
      {u"000-0000;0", u"000-0000", false, u'_'},
      {u"000-0000", u"000-0000", true, u'_'},
      {u"00\\;0", u"00\\;0", true, u'_'},  // an escaped ";" is a literal
      {u"0;", u"0;", true, u'_'},
      {u"", u"", true, u'_'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask));
    const TEditMaskParts p = SplitEditMask(c.Mask);
    EXPECT_EQ(p.Pattern, c.Pattern);
    EXPECT_EQ(p.SaveLiterals, c.Save);
    EXPECT_EQ(p.Blank, c.Blank);
  }
}

TEST(EditMask, ValuesAreLaidIntoThePattern) {
  struct Case {
    const char16_t* Mask;
    const char16_t* Value;
    const char16_t* Text;
  };
  const Case cases[] = {
      // literals not saved: every value character fills a position
      {u"000-0000;0;_", u"5551234", u"555-1234"},
      {u"000-0000;0;_", u"555", u"555-    "},
      {u"000-0000;0;_", u"", u"   -    "},
      {u"000-0000;0;_", u"555123499", u"555-1234"},
      // literals saved: the value's literal stands in its place; a value without it still fits
      {u"000-0000;1;_", u"555-1234", u"555-1234"},
      {u"000-0000;1;_", u"5551234", u"555-1234"},
      // case, escapes, blanks and the separators of the settings
      {u">LL<ll<>Aa;0", u"abCDeF", u"ABcdeF"},
      {u"\\(000\\) 000;0", u"123456", u"(123) 456"},
      {u"00_00;0", u"1234", u"12 34"},
      {u"!99:99;0", u"1230", u"12:30"},
      {u"99/99/0000;1", u"01/02/2026", u"01/02/2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask) + " / " + StringToUTF8(c.Value));
    EXPECT_EQ(FormatMaskText(c.Mask, c.Value), c.Text);
  }
}

}  // namespace
}  // namespace ledgora
