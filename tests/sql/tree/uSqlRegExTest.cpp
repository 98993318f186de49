#include "uSqlRegEx.h"

#include <gtest/gtest.h>

#include "Strings.h"

#include "uQueryExceptions.h"

namespace ledgora::sql {
namespace {

TEST(SqlRegEx, UnanchoredSearch) {
  EXPECT_TRUE(TSqlRegEx(u"[0-9]+").Search(u"ab12"));
  EXPECT_FALSE(TSqlRegEx(u"^[0-9]+$").Search(u"ab12"));
  EXPECT_TRUE(TSqlRegEx(u"\u0101").Search(u"T\u0101ne"));  // non-ASCII letters are one character
  EXPECT_TRUE(TSqlRegEx(u"^.{4}$").Search(u"T\u0101ne"));
}

TEST(SqlRegEx, ReplaceWithGroups) {
  struct Row {
    const char16_t* Text;
    const char16_t* Pattern;
    const char16_t* Replacement;
    const char16_t* Expected;
  };
  const Row rows[] = {
      {u"2024-02-29", u"(\\d+)-(\\d+)-(\\d+)", u"$3/$2/$1", u"29/02/2024"},
      {u"a1b22c", u"\\d+", u"<$0>", u"a<1>b<22>c"},
      {u"abc", u"x", u"y", u"abc"},
      {u"abc", u"b", u"", u"ac"},
      {u"ab", u"(a)|(z)", u"[$2$9]", u"[]b"},
      {u"cost $5", u"cost", u"$x", u"$x $5"},
      {u"abc", u"", u"-", u"-a-b-c-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(StringToUTF8(String(r.Pattern)));
    EXPECT_EQ(TSqlRegEx(r.Pattern).ReplaceAll(r.Text, r.Replacement), String(r.Expected));
  }
}

TEST(SqlRegEx, BadPatternsAndRunawaySearchesFailWithAnEngineError) {
  try {
    TSqlRegEx bad(u"(");
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_NE(e.Message().find(u"missing closing parenthesis"), String::npos);
  }
  // Nested quantifiers against a near-miss: exponential without the limits.
  TSqlRegEx runaway(u"^(a+)+$");
  String text(64, u'a');
  text += u"!";
  EXPECT_THROW(runaway.Search(text), ZervaneSqlException);
}

}  // namespace
}  // namespace ledgora::sql
