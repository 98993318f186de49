#include "uNumberMask.h"

#include <gtest/gtest.h>

#include "Exception.h"
#include "uException.h"
#include "Strings.h"
#include "uNumberPicture.h"

namespace ledgora {
namespace {

TFormatSettings Plain() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  return fs;
}

TEST(NumberPicture, EdgeCases) {
  struct Case {
    const char16_t* Picture;
    double Value;
    const char16_t* Expected;
  } cases[] = {
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"0.00", 2.675, u"2.68"},
      {u"0.00", -2.675, u"-2.68"},
      {u"0.00", 1.005, u"1.01"},
      {u"#.##", 0.5, u".5"},
      {u"0.##", 2, u"2"},
      {u"000", 7, u"007"},
      {u"#", 0, u""},
      {u"0", 0.4, u"0"},
      {u"0.0E+00", 12345, u"1.2E+04"},
      {u"0.0E-00", 12345, u"1.2E04"},
      {u"0.0E+00", 0.00012345, u"1.2E-04"},
      {u"0.00;(0.00)", -3, u"(3.00)"},
      {u"0.00", -3, u"-3.00"},
      {u"0.00;(0.00);\"zero\"", 0, u"zero"},
      {u"0.00", 1e20, u"1E20"},
      {u"\"Total: \"#,##0", 1234, u"Total: 1,234"},
      {u"0 'units'", 3, u"3 units"},
      {u"", 0.1, u"0.1"},
      {u"#,##0", 123, u"123"},
      {u"#,##0", -1234, u"-1,234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Picture));
    EXPECT_EQ(FormatPicture(c.Picture, c.Value, Plain()), String(c.Expected));
  }
  TFormatSettings noGroup = Plain();
  noGroup.ThousandSeparator = 0;
  EXPECT_EQ(FormatPicture(u"#,##0.00", 1234567.891, noGroup), u"1234567.89");
  bool scientific;
  Integer decimals;
  FormatPictureEx(u"0.000", 1, Plain(), scientific, decimals);
  EXPECT_FALSE(scientific);
  EXPECT_EQ(decimals, 3);
  FormatPictureEx(u"0.0E+0", 1, Plain(), scientific, decimals);
  EXPECT_TRUE(scientific);
  EXPECT_EQ(decimals, 9999);
}

TEST(NumberPicture, LimitsAreRefused) {
  EXPECT_NO_THROW(FormatPicture(String(224, u'0'), 1, Plain()));
  try {
    FormatPicture(String(225, u'0'), 1, Plain());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Format string too long");
  }
  try {
    FormatPicture(u"0.0000000000", 1, Plain());
    FAIL();
  } catch (const NoLogException& e) {
    EXPECT_EQ(e.Message(), u"Decimal places too large");
  }
}

TEST(NumberMask, EdgeCases) {
  struct Case {
    const char16_t* Mask;
    double Value;
    const char16_t* Expected;
    const char16_t* Blank;
  } cases[] = {
      {u"#,##0.00", 1234.5, u"1,234.50", u""},
      {u"0.00", 1234.5, u"1234.50", u""},
      {u"#,##0,", 1234567, u"1,235", u""},
      {u"0.0,,", 12345678, u"12.3", u""},
      {u"0.00;(0.00);-", 0.004, u"-", u""},
      {u"0.00;(0.00)", -5, u"(5.00)", u""},
      {u"0.00", -5, u"-5.00", u""},
      {u"0.00_)", 5, u"5.00)", u"    )"},
      {u"[Red]0.00", 7, u"7.00", u""},
      {u"0.00;(0.00);\"Nil\"", 0, u"Nil", u""},
      {u"0.00;(0.00);\"Nil\"", 1e-7, u"Nil", u""},
      {u"\"$\"0.00", 2, u"$2.00", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask));
    String blank = u"unchanged";
    EXPECT_EQ(FormatNumberMask(c.Value, c.Mask, blank, nullptr, false), String(c.Expected));
    EXPECT_EQ(blank, String(c.Blank));
  }
  String blank;
  const String text = FormatNumberMask(5, u"0.00_)", blank, nullptr, false);
  EXPECT_EQ(ApplyBlankMask(text, blank), u"5.00 ");
  blank = u"kept";
  EXPECT_EQ(FormatNumberMask(0.5, u"", blank, nullptr, false), u"0.5");
  EXPECT_EQ(blank, u"kept");
}

TEST(NumberMask, DomainNamesUnderCurrencySettings) {
  TCurrencySettings cs;
  cs.CurrencyFormat = 0;
  cs.NegCurrFormat = 1;
  cs.CurrencyString = u"$";
  cs.ThousandSeparator = u',';
  cs.DecimalSeparator = u'.';
  cs.AmountDecimals = 2;
  TFormatSettings fs = Plain();
  EXPECT_EQ(DefaultDomainMask(dmAmount, 0, fs, &cs, false, false, false, false, u"Amount"), u"$,0.00");
  EXPECT_EQ(DefaultDomainMask(dmAmount, 1, fs, &cs, false, false, false, false, u"Amount"), u"-$,0.00");
  String blank;
  EXPECT_EQ(FormatNumberMask(-1234.5, u"Amount", blank, &cs, false), u"-$1,234.50");
  EXPECT_EQ(FormatNumberMask(5, u"Amount", blank, &cs, false), u"$5.00");
  EXPECT_EQ(FormatNumberMask(-5, u"Amount;(Amount)", blank, &cs, false), u"($5.00)");
  EXPECT_EQ(FormatNumberMask(-5, u"Amount;(amount)", blank, &cs, false), u"(-$5.00)");
  const String zero = FormatNumberMask(0, u"Amount;Amount;Amount", blank, &cs, false);
  EXPECT_EQ(ApplyBlankMask(zero, blank), u"-  ");
  // Longer names first, any case.
  EXPECT_EQ(FormatNumberMask(12.345, u"percent 1", blank, nullptr, false), u"12.3%");
  EXPECT_EQ(FormatNumberMask(3, u"Decimal 3", blank, nullptr, false), u"3.000");
  cs.CurrencyString = u"EUR";
  cs.CurrencyFormat = 3;
  EXPECT_EQ(FormatNumberMask(7, u"Amount", blank, &cs, false), u"7.00 EUR");
  EXPECT_EQ(FormatNumberMask(7, u"Amount", blank, &cs, true), u"7.00");
}

TEST(NumberMask, SpreadsheetFormats) {
  struct Case {
    const char16_t* Mask;
    double Value;
    const char16_t* Expected;
  } cases[] = {
      {u"0.00", 1, u"0.00"},
      {u"#,##0.00", 1, u"#,##0.00"},
      {u"#,0", 1, u"#,##0"},
      {u"#,##0,", 1234567, u"#,##0,"},
      {u"[Red]0.00", 7, u"[Red]0.00"},
      {u"0.00;;\"nil\"", 1, u"0.00;-0.00;\"nil\""},
      {u"", 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask));
    EXPECT_EQ(FormatMaskToExcelFormat(c.Mask, nullptr, nullptr, c.Value), String(c.Expected));
  }
  TCurrencySettings cs;
  cs.CurrencyString = u"$";
  cs.ThousandSeparator = u',';
  cs.AmountDecimals = 2;
  cs.NegCurrFormat = 0;  // (cs R)
  EXPECT_EQ(FormatMaskToExcelFormat(u"Amount", &cs, nullptr, 1), u"\"$\"#,##0.00;(\"$\"#,##0.00)");
  cs.ThousandSeparator = u' ';
  // Another separator is written as literal text wide enough for the value's digit groups.
  EXPECT_EQ(FormatMaskToExcelFormat(u"#,##0", &cs, nullptr, 1234567), u"### ### ##0");
  EXPECT_EQ(FormatMaskToExcelFormat(u"#,##0", &cs, nullptr, 12), u"#####0");
}

TEST(NumberMask, ZeroAtDecimals) {
  EXPECT_TRUE(IsZeroAtDecimals(0.004, 2));
  EXPECT_FALSE(IsZeroAtDecimals(0.005, 2));
  EXPECT_TRUE(IsZeroAtDecimals(-0.4, 0));
  EXPECT_FALSE(IsZeroAtDecimals(1, 5));
  EXPECT_TRUE(IsZeroAtDecimals(1e-17, 3));
  EXPECT_FALSE(IsZeroAtDecimals(1e-17, 16));
}

}  // namespace
}  // namespace ledgora
