#include "uSqlEngineUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Exception.h"
#include "Strings.h"
#include "uQueryExceptions.h"

namespace ledgora::sql {
namespace {

template <typename T>
std::array<Byte, 16> Bytes(T V) {
  std::array<Byte, 16> b{};
  std::memcpy(b.data(), &V, sizeof V);
  return b;
}

String Text(const void* Source, TFieldType Type) { return SqlValueToText(Source, Type); }

TEST(SqlEngineUtils, TypeSizesAndNames) {
  struct Row {
    TFieldType Type;
    int Size;
    const char16_t* Sql;
    const char16_t* Display;
  };
  const Row rows[] = {
      {ftSmallint, 2, u"Small Int", u"Small Int"}, {ftInteger, 4, u"Integer", u"Integer"},
      {ftWord, 2, u"Integer", u"Word"},            {ftBoolean, 2, u"Boolean", u"Boolean"},
      {ftFloat, 8, u"Float", u"Float"},            {ftCurrency, 8, u"Currency", u"Currency"},
      {ftDate, 4, u"Date", u"Date"},               {ftTime, 4, u"Time", u"Time"},
      {ftDateTime, 8, u"Date Time", u"Date Time"}, {ftAutoInc, 4, u"Integer", u"Integer"},
      {ftLargeint, 8, u"Large Int", u"Large Int"}, {ftVariant, 260, u"Variant", u"Variant"},
      {ftShortint, 1, u"", u"Short Int"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.Type));
    EXPECT_EQ(SqlDataTypeSize(r.Type), r.Size);
    EXPECT_EQ(SqlDataTypeName(r.Type), String(r.Sql));
    EXPECT_EQ(DataTypeDisplayName(r.Type), String(r.Display));
  }
  EXPECT_EQ(DataTypeDisplayName(ftString), u"AnsiString");
  EXPECT_EQ(DataTypeDisplayName(ftWideString), u"WideString");
  EXPECT_EQ(SqlDataTypeName(ftBlob), u"");
}

TEST(SqlEngineUtils, SizeOfTypesWithoutFixedSizeIsAnAssertion) {
  const std::pair<TFieldType, const char16_t*> rows[] = {
      {ftString, u"Unsupported data type \"String\"."},
      {ftWideString, u"Unsupported data type \"String\"."},
      {ftBCD, u"Unsupported data type \"BCD\"."},
      {ftBlob, u"Unsupported data type \"\"."},
  };
  for (auto [type, msg] : rows) {
    SCOPED_TRACE(int(type));
    try {
      SqlDataTypeSize(type);
      FAIL();
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().substr(0, std::char_traits<char16_t>::length(msg)), String(msg));
      EXPECT_NE(e.Message().find(u"uSqlEngineUtils"), String::npos);
    }
  }
}

TEST(SqlEngineUtils, TextFormsOfEachType) {
  auto date = Bytes<int32_t>(693594);
  auto time = Bytes<int32_t>(3723000);
  auto zeroDateTime = Bytes<double>(0);
  auto dateTime = Bytes<double>(693594.0 * 86400000.0 + 3723000.0);
  Byte trueByteOnly[2] = {0xFF, 0};
  auto small = Bytes<int16_t>(-7);
  auto word = Bytes<uint16_t>(65535);
  auto large = Bytes<int64_t>(-9000000000LL);
  auto dbl = Bytes<double>(1.0 / 3.0);
  auto shortint = Bytes<int8_t>(-3);
  const char ansi[] = "abc";
  struct Row {
    const char* Name;
    const void* Source;
    TFieldType Type;
    const char16_t* Expected;
  };
  const Row rows[] = {
      {"null literal", nullptr, ftUnknown, u"null"},
      {"date 693594", date.data(), ftDate, u"1899-12-30"},
      {"time 3723000", time.data(), ftTime, u"01:02:03"},
      {"empty date-time", zeroDateTime.data(), ftDateTime, u"1899-12-30 00:00:00"},
      {"date-time", dateTime.data(), ftDateTime, u"1899-12-30 01:02:03"},
      {"Boolean with only the low byte", trueByteOnly, ftBoolean, u"True"},
      {"missing Boolean", nullptr, ftBoolean, u"False"},
      {"missing integer", nullptr, ftInteger, u""},
      {"small int", small.data(), ftSmallint, u"-7"},
      {"word is unsigned", word.data(), ftWord, u"65535"},
      {"large int", large.data(), ftLargeint, u"-9000000000"},
      {"float 15 digits", dbl.data(), ftFloat, u"0.333333333333333"},
      {"short int", shortint.data(), ftShortint, u"-3"},
      {"ansi text", ansi, ftString, u"abc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(Text(r.Source, r.Type), String(r.Expected));
  }
  EXPECT_THROW(Text(date.data(), ftBlob), EAssertionFailed);
}

TEST(SqlEngineUtils, ConvertToStringPadsCutsAndNeverOverruns) {
  auto fortyTwo = Bytes<int32_t>(42);
  char dest[8];
  std::memset(dest, 'x', sizeof dest);
  ConvertToString(fortyTwo.data(), dest, ftInteger, ftString, 6, true);
  EXPECT_EQ(std::string(dest, 6), std::string("42   \0", 6));
  EXPECT_EQ(dest[6], 'x');
  std::memset(dest, 'x', sizeof dest);
  ConvertToString(fortyTwo.data(), dest, ftInteger, ftString, 6, false);
  EXPECT_EQ(std::string(dest, 3), std::string("42\0", 3));

  const char longText[] = "abcdefghij";
  std::memset(dest, 'x', sizeof dest);
  ConvertToString(longText, dest, ftString, ftString, 4, false);
  EXPECT_EQ(std::string(dest, 5), std::string("abc\0x", 5));

  WideChar wide[6];
  std::fill(std::begin(wide), std::end(wide), u'x');
  ConvertToString(fortyTwo.data(), wide, ftInteger, ftWideString, 7, true);  // room for 3 units
  EXPECT_EQ(String(wide, 4), String(u"42 \0", 4));
  EXPECT_EQ(wide[4], u'x');

  EXPECT_THROW(ConvertToString(fortyTwo.data(), dest, ftInteger, ftInteger, 6, false), EAssertionFailed);
}

TEST(SqlEngineUtils, DateValues) {
  // 2024-02-29 13:14:15.016
  TDateTime d = 45351.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0 + 16 / 86400000.0;
  auto asDate = DateTimeToSqlValue(d, ftDate);
  int32_t day;
  std::memcpy(&day, asDate.data(), 4);
  EXPECT_EQ(day, 45351 + 693594);
  auto asTime = DateTimeToSqlValue(d, ftTime);
  int32_t ms;
  std::memcpy(&ms, asTime.data(), 4);
  EXPECT_EQ(ms, (13 * 3600 + 14 * 60 + 15) * 1000 + 16);
  auto asDateTime = DateTimeToSqlValue(d, ftDateTime);
  EXPECT_NEAR(SqlValueToDateTime(asDateTime, ftDateTime), d, 1e-9);
  EXPECT_EQ(SqlValueToDateTime(asDate, ftDate), 45351.0);

  // Midnight counts as an empty date value here; below one millisecond reads as 0.
  auto midnight = Bytes<int32_t>(0);
  EXPECT_TRUE(IsNullSqlDateValue(midnight.data(), ftTime));
  auto negZero = Bytes<double>(-0.0);
  EXPECT_TRUE(IsNullSqlDateValue(negZero.data(), ftDateTime));
  auto tiny = Bytes<double>(0.4);
  EXPECT_EQ(SqlValueToDateTime(ReadSqlDateValue(tiny.data(), ftDateTime), ftDateTime), 0.0);
  auto hugeDay = Bytes<int32_t>(INT32_MAX);
  EXPECT_GT(SqlValueToDateTime(ReadSqlDateValue(hugeDay.data(), ftDate), ftDate), 2958465.0);
}

TEST(SqlEngineUtils, StrToSqlDateTriesYearFirstThenTheLocale) {
  int32_t day = 0;
  StrToSqlDate(u"2024-02-29", &day, ftWideString);
  EXPECT_EQ(day, 45351 + 693594);
  StrToSqlDate("2024-02-29", &day, ftString);
  EXPECT_EQ(day, 45351 + 693594);
  try {
    StrToSqlDate(u"no date", &day, ftWideString);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"'no date' is not a valid date");
  }
}

TEST(SqlEngineUtils, VariantRoundTrips) {
  Byte buf[16] = {};
  VariantToSqlValue(Variant(int(-5)), buf, ftInteger, 4);
  Variant v;
  SqlValueToVariant(buf, v, ftInteger, 4);
  EXPECT_EQ(v.AsInteger(), -5);

  std::memset(buf, 0, sizeof buf);
  VariantToSqlValue(Variant(true), buf, ftBoolean, 2);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0xFF);
  SqlValueToVariant(buf, v, ftBoolean, 2);
  EXPECT_TRUE(v.AsBoolean());

  Byte keep[4] = {1, 2, 3, 4};
  VariantToSqlValue(Variant::Null(), keep, ftInteger, 4);
  EXPECT_EQ(keep[3], 4);

  char ansi[4];
  std::memset(ansi, 'x', sizeof ansi);
  VariantToSqlValue(Variant(StringToAnsi(u"abcdef")), ansi, ftString, 4);
  EXPECT_EQ(std::string(ansi, 4), std::string("abc\0", 4));

  WideChar wide[3];
  VariantToSqlValue(Variant(String(u"abcdef")), wide, ftWideString, 6);
  EXPECT_EQ(String(wide, 3), String(u"ab\0", 3));

  VariantToSqlValue(Variant::FromDate(45351.5), buf, ftDateTime, 8);
  SqlValueToVariant(buf, v, ftDateTime, 8);
  EXPECT_DOUBLE_EQ(v.AsDate(), 45351.5);
  EXPECT_THROW(VariantToSqlValue(Variant::FromDate(1.0), buf, ftInteger, 4), EAssertionFailed);
  EXPECT_THROW(SqlValueToVariant(buf, v, ftWord, 2), EAssertionFailed);

  Byte b[2] = {0, 0x55};
  BoolToSqlValue(true, b);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0x55);
}

TEST(SqlEngineUtils, TextComparisonsIgnoreTrailingBlanks) {
  EXPECT_EQ(CompareAnsiValues("abc  ", "abc"), 0);
  EXPECT_LT(CompareAnsiValues("ABC", "abc"), 0);  // case-sensitive
  EXPECT_LT(CompareAnsiValues("ab", "abc"), 0);
  EXPECT_EQ(CompareWideValues(u"abc \t", u"abc"), 0);
  EXPECT_GT(CompareWideValues(u"abd", u"abc"), 0);
  EXPECT_LT(CompareWideValues(u"ab", u"ab!"), 0);
  EXPECT_EQ(CompareChars(u'b', u'a'), 1);
  EXPECT_EQ(IndentSpaces(3), u"   ");
}

TEST(QueryExceptions, MessagesAndClasses) {
  DataTypeMismatchException two(u"+", ftInteger, {u"A.X", ftString}, TSqlOperandInfo{u"3", ftInteger});
  EXPECT_EQ(two.Message(),
            u"Datatype for + operation expected to be Integer but A.X has datatype AnsiString and 3 has datatype "
            u"Integer.");
  DataTypeMismatchException one(u"Like", String(u"String"), {u"A.N", ftFloat});
  EXPECT_EQ(one.Message(), u"Datatype for Like operation expected to be String but A.N has datatype Float.");
  EXPECT_EQ(InvalidFunctionException(u"Foo").Message(), u"Unknown function: Foo");
  EXPECT_EQ(WrongNumberOfArguments(u"Left", 2, 2, 1).Message(),
            u"Function Left expects at least 2 arguments but only 1 arguments were specified");
  EXPECT_EQ(WrongNumberOfArguments(u"Left", 2, 2, 3).Message(),
            u"Function Left expects at most 2 arguments but 3 arguments were specified");
  EXPECT_EQ(WrongNumberOfArguments(u"Left", 2, 2, 2).Message(), u"");
  EXPECT_EQ(WrongArgumentType(u"Upper", ftWideString, {u"1", ftInteger}).Message(),
            u"Datatype for Upper function expected to be WideString but 1 has datatype Integer.");
  EXPECT_EQ(InvalidJoinCondition(u"(A.X = C.Y)", u"C.Y").Message(),
            u"Condition (A.X = C.Y) is invalid because C.Y does not belong to the joined tables. ");
  EXPECT_EQ(AggregateDistinctConflict(u"Count").Message(),
            u"No other columns can be included when a Count(Distinct column is part of the select. The "
            u"Count(Distinct column must be put into a select sub query");
  // All are user errors: never logged.
  const NoLogException& asNoLog = WrongArgumentType(u"F", ftInteger, {u"x", ftString});
  EXPECT_NE(dynamic_cast<const FunctionException*>(&asNoLog), nullptr);
}

}  // namespace
}  // namespace ledgora::sql
