#include "nFloatFields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RowDataSet.h"
#include "VarForEx.h"
#include "nStringFields.h"
#include "uDomains.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

class TDecField : public TnFloatField {
 public:
  using TnFloatField::TnFloatField;
  Integer Decimals = 2;
  Integer GetDecimals() override { return Decimals; }
};

struct NumberFixture : ::testing::Test {
  TRowDataSet ds;
  TDecField* f = ds.Add<TDecField>(u"F");
  TnIntegerField* i = ds.Add<TnIntegerField>(u"I");
  TnSmallintField* s = ds.Add<TnSmallintField>(u"S");
  TnLargeintField* l = ds.Add<TnLargeintField>(u"L");
  void SetUp() override {
    ds.Open();
    ds.Append();
  }
  void TearDown() override { ds.Cancel(); }
  double Stored() {
    double v;
    std::memcpy(&v, ds.ActiveBuffer() + 1, 8);
    return v;
  }
};

// The value (N + 0.5 + Delta * 1e-7) units of the last place, built from its decimal text so
// that the expected rounding comes from exact decimal arithmetic: the fraction rounds up
// from 0.499999 units.
TEST_F(NumberFixture, RoundingMovesHalvesAwayFromZeroWithTheTolerance) {
  f->UseRounding = true;
  for (Integer d = -6; d <= 9; ++d) {
    for (long long n : {0LL, 1LL, 12LL, 123LL}) {
      for (int delta : {-20, -5, 0, 5, 20}) {
        const long long fraction7 = 5000000 + delta;  // the fraction in units of 1e-7 places
        const bool up = fraction7 >= 4999990;
        // Text of (n * 1e7 + fraction7) * 10^(-d-7).
        const long long mantissa = n * 10000000LL + fraction7;
        char text[64];
        std::snprintf(text, sizeof text, "%lldE%d", mantissa, -d - 7);
        const double value = std::strtod(text, nullptr);
        char expectText[64];
        std::snprintf(expectText, sizeof expectText, "%lldE%d", n + (up ? 1 : 0), -d);
        const double expected = std::strtod(expectText, nullptr);
        for (int sign : {1, -1}) {
          SCOPED_TRACE(std::string(text) + " decimals " + std::to_string(d) + " sign " + std::to_string(sign));
          f->Decimals = d;
          f->SetAsFloat(sign * value);
          EXPECT_DOUBLE_EQ(f->GetAsFloat(), sign * expected);
        }
      }
    }
  }
  f->Decimals = 10;
  EXPECT_THROW(f->SetAsFloat(1.5), NoLogException);  // "Decimal places too large"
}

TEST_F(NumberFixture, EqualityHoldsWithinHalfAUnitAndATenThousandth) {
  struct Case {
    Integer Decimals;
    double Stored, Other;
    bool Equal, Less, Greater;
  } cases[] = {
      {2, 1.00, 1.004, true, false, false},   {2, 1.00, 1.006, false, true, false},
      {2, 1.00, 1.00500, true, false, false}, {2, 1.00, 1.00502, false, true, false},
      {0, 10, 10.5, true, false, false},      {0, 10, 9.4998, false, false, true},
      {-2, 100, 149, true, false, false},     {6, 0.000001, 0.0000015, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Stored) + " vs " + std::to_string(c.Other));
    f->Decimals = c.Decimals;
    f->SetAsFloat(c.Stored);
    EXPECT_EQ(f->EqualFloat(c.Other), c.Equal);
    EXPECT_EQ(f->LessFloat(c.Other), c.Less);
    EXPECT_EQ(f->GreatFloat(c.Other), c.Greater);
  }
  f->Clear();
  EXPECT_TRUE(f->EqualFloat(0));  // null compares as 0
}

TEST_F(NumberFixture, FlipSignStoresTheNegation) {
  f->FlipSign = true;
  f->SetAsFloat(10);
  EXPECT_EQ(Stored(), -10);
  EXPECT_EQ(f->GetAsFloat(), 10);
  EXPECT_EQ(f->GetAsFloatNoFlip(), -10);
  f->FlipValue();
  EXPECT_EQ(f->GetAsFloat(), -10);
  EXPECT_EQ(Stored(), 10);
  i->FlipSign = true;
  i->SetAsInteger(5);
  Integer raw;
  std::memcpy(&raw, ds.ActiveBuffer() + 10, 4);
  EXPECT_EQ(raw, -5);
  EXPECT_EQ(i->GetAsInteger(), 5);
  f->UseRounding = true;
  f->FlipSign = false;
  f->SetAsFloat(1.00);
  f->AddValue(0.004);
  EXPECT_EQ(f->GetAsFloat(), 1.00);
}

TEST_F(NumberFixture, NullIsNeitherZeroNorEmptyText) {
  EXPECT_TRUE(f->GetIsNull());
  EXPECT_EQ(f->GetAsFloat(), 0);
  EXPECT_TRUE(VarIsNull(f->GetAsVariant()));
  EXPECT_EQ(f->GetAsString(), u"");
  f->SetAsFloat(0);
  EXPECT_FALSE(f->GetIsNull());
  EXPECT_EQ(f->GetAsVariant().AsDouble(), 0);
  EXPECT_EQ(f->GetAsString(), u"0");
  f->SetAsString(u"");
  EXPECT_TRUE(f->GetIsNull());
  i->SetAsInteger(0);
  EXPECT_FALSE(i->GetIsNull());
  i->Clear();
  EXPECT_TRUE(VarIsNull(i->GetAsVariant()));
  EXPECT_EQ(i->GetAsString(), u"");
  // Display: zero shows blank under fmZeroToNull, null shows "0" under fmNullToZero.
  i->SetAsInteger(0);
  EXPECT_EQ(i->GetDisplayText(), u"");
  i->Clear();
  i->FormatMode = fmNullToZero;
  EXPECT_EQ(i->GetDisplayText(), u"0");
  f->UseRounding = true;
  f->SetAsFloat(0.004);
  EXPECT_EQ(f->GetDisplayText(), u"");
}

TEST_F(NumberFixture, IntegerRangesAndLimits) {
  try {
    s->SetAsInteger(40000);
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.Message(), u"Field 'S' must be between -32768 and 32767");
  }
  i->MinMaxCheck = mmBoth;
  i->MinValue = 1;
  i->MaxValue = 10;
  struct Case {
    Integer Value;
    const char16_t* Message;
  } cases[] = {{0, u"Field 'I' must be greater than or equal to 1"}, {11, u"Field 'I' must be less than or equal to 10"}};
  for (const Case& c : cases) {
    try {
      i->SetAsInteger(c.Value);
      ADD_FAILURE() << c.Value;
    } catch (const FieldException& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  i->MinMaxCheck = mmNone;
  i->SetAsString(u"12abc");
  EXPECT_EQ(i->GetAsInteger(), 12);
  EXPECT_THROW(l->SetAsString(u"12abc"), EConvertError);
  i->SetAsFloat(2.9);
  EXPECT_EQ(i->GetAsInteger(), 2);
  i->SetAsFloat(-2.9);
  EXPECT_EQ(i->GetAsInteger(), -2);
  l->SetAsLargeInt(INT64_MIN);
  l->FlipSign = true;
  EXPECT_THROW(l->SetAsLargeInt(INT64_MIN), EIntOverflow);
  i->SetAsInteger(INT32_MAX);
  EXPECT_THROW(i->AddValue(1), EIntOverflow);
}

class TMaxDigitsField : public TDecField {
 public:
  using TDecField::TDecField;
  Integer GetMaxDigits() const override { return 12; }
};

TEST(NumberFields, DigitLimitIsCheckedBeforeAChangeIsWritten) {
  TRowDataSet ds;
  auto* f = ds.Add<TMaxDigitsField>(u"Amt");
  ds.Open();
  ds.Append();
  f->ChangeValue(Variant(9999999999.99));
  try {
    f->ChangeValue(Variant(10000000000.0));
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.Message(), u"Field 'Amt' must be less than or equal to 12 digits");
  }
  EXPECT_EQ(f->GetAsFloat(), 9999999999.99);
  ds.Cancel();
}

// Money under a currency's settings: the provider fills them; the field formats with them.
struct CurrencyFixture : ::testing::Test {
  void SetUp() override {
    InitVarForEx();
    TCurrencyHooks hooks;
    hooks.CurrencySettingsHook = [this](TCurrencySettings& S, const String& Code, Integer, TComponent*) {
      ++Calls;
      S.CurrencyString = Code == u"EUR" ? u"€" : u"$";
      S.ThousandSeparator = Code == u"EUR" ? u'.' : u',';
      S.DecimalSeparator = Code == u"EUR" ? u',' : u'.';
      S.CurrencyDecimals = 2;
      S.CurrencyFormat = Code == u"EUR" ? 3 : 0;
      S.NegCurrFormat = 1;
    };
    InstallCurrencyHooks(hooks);
  }
  void TearDown() override { ClearCurrencyHooks(); }
  int Calls = 0;
};

TEST_F(CurrencyFixture, MoneyTextFollowsTheCodeFieldsCurrency) {
  TRowDataSet ds;
  auto* code = ds.Add<TnStringField>(u"Cur", 3);
  auto* amt = ds.Add<TnCurrencyField>(u"Amt");
  code->SetDomainName(u"CO Currency Code");
  amt->SetDomainName(u"FX Amount");
  amt->SetCurrCodeField(code);
  ds.Open();
  ds.Append();
  code->SetAsString(u"EUR");
  amt->SetAsFloat(1234.5);
  EXPECT_EQ(amt->GetDisplayText(), u"1.234,50 €");
  const Variant v = amt->GetAsVariant();
  ASSERT_TRUE(VarIsFX(v));
  EXPECT_EQ(VarFXCurrency(v), u"EUR");
  code->SetAsString(u"USD");
  EXPECT_EQ(amt->GetDisplayText(), u"$1,234.50");  // the code changed: settings reloaded
  EXPECT_EQ(amt->ConvertText(String(u"2,000.25")).AsDouble(), 2000.25);
  EXPECT_EQ(amt->GetGraphFormatString(), u"$#,##0.#0");  // the last decimal place is the forced one
  ds.Cancel();
}

TEST(CurrencyField, WithoutTheProviderItIsARoundingFloatField) {
  TRowDataSet ds;
  auto* amt = ds.Add<TnCurrencyField>(u"Amt");
  ds.Open();
  ds.Append();
  amt->SetAsFloat(2.345);
  EXPECT_EQ(amt->GetAsFloat(), 2.35);
  EXPECT_EQ(amt->ConvertText(String(u"1,234.50")).AsDouble(), 1234.5);
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
