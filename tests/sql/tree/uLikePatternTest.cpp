#include "uLikePattern.h"

#include <gtest/gtest.h>

#include "Strings.h"


namespace ledgora::sql {
namespace {

bool Like(const String& Value, const String& Pattern, const String& Escape = String()) {
  TLikePattern p;
  p.Compile(Pattern, Escape);
  return p.Match(Value);
}

TEST(LikePattern, Matching) {
  struct Row {
    const char16_t* Pattern;
    const char16_t* Escape;
    const char16_t* Value;
    bool Expected;
  };
  const Row rows[] = {
      {u"ab%", u"", u"ab", true},          {u"ab%", u"", u"abc", true},
      {u"ab%", u"", u"Ab", false},         {u"%b", u"", u"b", true},
      {u"%b", u"", u"aab", true},          {u"%b", u"", u"aba", false},
      {u"a_c", u"", u"abc", true},         {u"a_c", u"", u"ac", false},
      {u"a_c", u"", u"abbc", false},       {u"", u"", u"", true},
      {u"", u"", u"a", false},             {u"a\\%", u"\\", u"a%", true},
      {u"a\\%", u"\\", u"ab", false},      {u"100\\%%", u"\\", u"100%", true},
      {u"100\\%%", u"\\", u"100% sure", true}, {u"100\\%%", u"\\", u"1000", false},
      {u"ab\\", u"\\", u"ab", true},       {u"%%a", u"", u"ba", true},
      {u"%_", u"", u"", false},            {u"%_", u"", u"x", true},
      {u"%_%", u"", u"", false},           {u"%_%", u"", u"xy", true},
      {u"a%b%c", u"", u"aXbYbZc", true},   {u"a%b%c", u"", u"aXcYb", false},
      {u"_%_", u"", u"a", false},          {u"_%_", u"", u"ab", true},
      {u"a\\_b", u"\\", u"a_b", true},     {u"a\\_b", u"\\", u"axb", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(StringToUTF8(String(r.Pattern) + u" / " + r.Value));
    EXPECT_EQ(Like(r.Value, r.Pattern, r.Escape), r.Expected);
  }
}

TEST(LikePattern, CompiledFormNormalisesRunsAndUnderscores) {
  TLikePattern p;
  p.Compile(u"%__", String());
  EXPECT_EQ(p.GetLike(), u"%__");
  EXPECT_EQ(p.GetWildCardType(), (std::vector<Integer>{1, 1, 2}));
  p.Compile(u"a%%b", String());
  EXPECT_EQ(p.GetLike(), u"a%b");
  EXPECT_EQ(p.GetFirstWildCard(), 1);
}

TEST(LikePattern, Equivalences) {
  struct Row {
    const char16_t* Pattern;
    const char16_t* Escape;
    bool Equals, False, NotNull, Between;
  };
  const Row rows[] = {
      {u"abc", u"", true, false, false, false},  {u"abc ", u"", false, false, false, false},
      {u"", u"", false, true, false, false},     {u"%", u"", false, false, true, false},
      {u"_", u"", false, false, true, false},    {u"ab%", u"", false, false, false, true},
      {u"ab%c", u"", false, false, false, false}, {u"%ab", u"", false, false, false, false},
      {u"ab%%", u"", false, false, false, false}, {u"a\\_b%", u"\\", false, false, false, false},
      {u"ab %", u"", false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(StringToUTF8(String(r.Pattern)));
    TLikePattern p;
    p.Compile(r.Pattern, r.Escape);
    EXPECT_EQ(p.IsEquivalentToEqualsPredicate(), r.Equals);
    EXPECT_EQ(p.IsEquivalentToFalsePredicate(), r.False);
    EXPECT_EQ(p.IsEquivalentToNotNullPredicate(), r.NotNull);
    EXPECT_EQ(p.IsEquivalentToBetweenPredicate(), r.Between);
  }
  TLikePattern p;
  p.Compile(u"ab%", String());
  EXPECT_EQ(p.BetweenPrefix(), u"ab");
}

// Many "%" against a long value that almost matches: a backtracking matcher takes
// exponential time here; this one stays within pattern length times value length steps.
TEST(LikePattern, ManyWildcardsDoNotBacktrack) {
  String pattern;
  for (int i = 0; i < 200; ++i) pattern += u"%a";
  pattern += u"%b";
  String value(20000, u'a');
  EXPECT_FALSE(Like(value, pattern));
  EXPECT_TRUE(Like(value + u"b", pattern));
  // A near miss late in a long value, with many runs before it.
  EXPECT_FALSE(Like(value + u"c", pattern + u"%a%a%a%a%a%a%a%a%c%d"));
}

}  // namespace
}  // namespace ledgora::sql
