#include "Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Exception.h"

namespace ledgora {
namespace {

TEST(Currency, FromDoubleRoundsToNearestTiesEven) {
  struct Row {
    const char* name;
    double value;
    int64_t raw;
  } rows[] = {
      {"exact", 1.5, 15000},
      {"tie down to even", 0.00005, 0},      // 0.5 ten-thousandths
      {"tie up to even", 0.00035, 4},        // 3.5 ten-thousandths
      {"tie down to even 2", 0.00125, 12},   // 12.5
      {"tie up to even large", 2.00015, 20002},
      {"product below tie", 0.00015, 1},     // 0.00015 * 10000 is 1.4999999999999998
      {"negative tie to even", -0.00005, 0},
      {"negative tie up", -0.00025, -2},
      {"above tie", 0.000051, 1},
      {"product above tie", 1.00005, 10001},  // the product is 10000.500000000002
      {"large: the double product decides", 922337203685477.0, 9223372036854769664},
      {"negative zero", -0.0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Currency(r.value).Raw(), r.raw);
  }
}

TEST(Currency, ConversionErrors) {
  EXPECT_THROW(Currency(std::nan("")), EInvalidOp);
  EXPECT_THROW(Currency(1e15), EOverflow);
  EXPECT_THROW(Currency(-1e15), EOverflow);
  EXPECT_THROW(Currency(std::numeric_limits<double>::infinity()), EOverflow);
  EXPECT_THROW(Currency(INT64_MAX), EOverflow);
  EXPECT_THROW(Currency(uint64_t{1} << 63), EOverflow);
  EXPECT_EQ(Currency(922337203685477LL).Raw(), 9223372036854770000LL);
  Currency c;
  EXPECT_FALSE(TryDoubleToCurrency(9.3e14, c));
  EXPECT_TRUE(TryDoubleToCurrency(-12.34, c));
  EXPECT_EQ(c.Raw(), -123400);
}

TEST(Currency, Arithmetic) {
  const Currency a = Currency::FromRaw(12345);  // 1.2345
  const Currency b = Currency::FromRaw(20000);  // 2
  EXPECT_EQ((a + b).Raw(), 32345);
  EXPECT_EQ((a - b).Raw(), -7655);
  EXPECT_EQ((a * b).Raw(), 24690);
  EXPECT_EQ((a / b).Raw(), 6172);                 // 0.61725 -> tie to even 0.6172
  EXPECT_EQ((Currency::FromRaw(12355) / b).Raw(), 6178);  // 0.61775 -> 0.6178
  EXPECT_EQ((Currency(1) / Currency(3)).Raw(), 3333);
  EXPECT_EQ((Currency(-2) / Currency(3)).Raw(), -6667);
  EXPECT_EQ((Currency::FromRaw(5) * Currency::FromRaw(5000)).Raw(), 2);   // 0.0005*0.5 = 2.5 units -> 2
  EXPECT_EQ((Currency::FromRaw(7) * Currency::FromRaw(5000)).Raw(), 4);   // 3.5 -> 4
  EXPECT_EQ((a * 3).Raw(), 37035);
  EXPECT_EQ((3 * a).Raw(), 37035);
  EXPECT_EQ((b / 4).Raw(), 5000);
  EXPECT_EQ((a + 1).Raw(), 22345);
  EXPECT_DOUBLE_EQ(a * 2.0, 2.469);
  EXPECT_DOUBLE_EQ(1.0 + b, 3.0);
  EXPECT_EQ((-a).Raw(), -12345);
  EXPECT_LT(a, b);
}

TEST(Currency, RangeEdges) {
  EXPECT_THROW(Currency::MaxValue() + Currency::FromRaw(1), EOverflow);
  EXPECT_THROW(Currency::MinValue() - Currency::FromRaw(1), EOverflow);
  EXPECT_THROW(-Currency::MinValue(), EOverflow);
  EXPECT_THROW(Currency::MaxValue() * 2, EOverflow);
  EXPECT_THROW(Currency(1000000000) * Currency(1000000000), EOverflow);
  EXPECT_THROW(Currency(1) / Currency(), EZeroDivide);
  // a product that is large in the middle but fits at the end
  EXPECT_EQ((Currency::MaxValue() * Currency(1)).Raw(), INT64_MAX);
  EXPECT_EQ((Currency::MinValue() / Currency(1)).Raw(), INT64_MIN);
}

TEST(Currency, TruncAndRound) {
  struct Row {
    int64_t raw, trunc, round;
  } rows[] = {
      {25000, 2, 2}, {35000, 3, 4}, {-25000, -2, -2}, {-35000, -3, -4},
      {25001, 2, 3}, {-5000, 0, 0}, {INT64_MIN, -922337203685477, -922337203685478},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(Trunc(Currency::FromRaw(r.raw)), r.trunc);
    EXPECT_EQ(Round(Currency::FromRaw(r.raw)), r.round);
  }
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

// The platform's fixed error texts.
TEST(Exceptions, DefaultMessages) {
  struct Row {
    const char* name;
    String message;
    const char16_t* expected;
  } rows[] = {
      {"invalid op", EInvalidOp().Message(), u"Invalid floating point operation"},
      {"zero divide", EZeroDivide().Message(), u"Floating point division by zero"},
      {"overflow", EOverflow().Message(), u"Floating point overflow"},
      {"div by zero", EDivByZero().Message(), u"Division by zero"},
      {"int overflow", EIntOverflow().Message(), u"Integer overflow"},
      {"range", ERangeError().Message(), u"Range check error"},
      {"invalid cast", EInvalidCast().Message(), u"Invalid class typecast"},
      {"abstract", EAbstractError().Message(), u"Abstract Error"},
      {"bits", EBitsError().Message(), u"Bits index out of range"},
      {"variant op", EVariantInvalidOpError().Message(), u"Invalid variant operation"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.message, r.expected);
  }
  // an internal check fails as an assertion with the same texts, and can be told apart
  EXPECT_THROW(InternalCheck(false), EInternalCheckFailed);
  EXPECT_THROW(InternalCheck(false, u"x"), EAssertionFailed);
  EXPECT_NO_THROW(InternalCheck(true));
  try {
    InternalCheck(false);
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion failure");
  }
  try {
    Assert(false, u"stated");
  } catch (const EInternalCheckFailed&) {
    ADD_FAILURE() << "a system assertion is not an internal check";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"stated");
  }
  // the families catch their members
  EXPECT_THROW(throw EZeroDivide(), EMathError);
  EXPECT_THROW(throw EIntOverflow(), EIntError);
  EXPECT_THROW(throw EVariantTypeCastError(u"x"), EVariantError);
}

}  // namespace
}  // namespace ledgora
