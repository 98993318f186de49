// The run-time helpers every unit calls: integer and floating-point text, money text, case
// mapping and comparison, trimming, positions and copies (1-based, in UTF-16 units),
// replacing and quoting.
//
// Case: UpperCase/LowerCase/CompareText/SameText fold the ASCII letters a-z only;
// the Ansi* forms use one fixed upper-case table for UTF-16 units (simple case mappings
// of the Basic Multilingual Plane). Keys stored in files depend on that table: it never changes.
//
// Float text: FloatToDecimal is the one digit conversion under FloatToStr, FloatToStrF,
// CurrToStr, CurrToStrF and Format's %e %f %g %n %m.
#pragma once

#include <cstdint>

#include "Currency.h"
#include "Format.h"
#include "Set.h"
#include "Types.h"

namespace ledgora {

// ---- integers ----
// Decimal text; unsigned 64-bit values keep their full range.
String IntToStr(int Value);
String IntToStr(long Value);
String IntToStr(long long Value);
String IntToStr(unsigned Value);
String IntToStr(unsigned long Value);
String IntToStr(unsigned long long Value);
String UIntToStr(uint64_t Value);
// Upper-case hexadecimal, at least Digits digits (at most 32). A negative value shows its
// two's complement pattern in the width of its type: 32 bits for int, 64 for 64-bit types.
String IntToHex(int Value, int Digits);
String IntToHex(unsigned Value, int Digits);
String IntToHex(long Value, int Digits);
String IntToHex(long long Value, int Digits);
String IntToHex(unsigned long Value, int Digits);
String IntToHex(unsigned long long Value, int Digits);
// Decimal text, or hexadecimal after "$", "0x" or "x" (which may fill the whole width:
// "$FFFFFFFF" is -1 for StrToInt), with optional leading blanks and sign; nothing may follow.
// Raises EConvertError "'%s' is not a valid integer value" on anything else or overflow.
Integer StrToInt(StringView Text);
Int64 StrToInt64(StringView Text);
Integer StrToIntDef(StringView Text, Integer Default);
Int64 StrToInt64Def(StringView Text, Int64 Default);
bool TryStrToInt(StringView Text, Integer& Value);
bool TryStrToInt64(StringView Text, Int64& Value);
// "True"/"False" (any case) or a number (0 false, anything else true); else
// EConvertError "'%s' is not a valid boolean value".
bool StrToBool(StringView Text);
bool TryStrToBool(StringView Text, bool& Value);
// "True" or "False" when UseBoolStrs, else "-1" or "0".
String BoolToStr(bool Value, bool UseBoolStrs = false);

// Whole numbers of a double: toward zero, and to nearest with ties to even.
// Both raise EInvalidOp for NaN and values outside the 64-bit range.
int64_t Trunc(double Value);
int64_t Round(double Value);
double Frac(double Value);
double Int(double Value);

// The pseudo-random generator: a linear congruence (seed x 0x08088405 + 1, 32 bits) with
// one seed per thread. Random(Range) is in 0..Range-1 (0 for Range <= 0); Random() in [0, 1).
Integer Random(Integer Range);
double Random();
// Seeds from the clock.
void Randomize();
Integer GetRandSeed();
void SetRandSeed(Integer Seed);

// ---- floating point and money text ----
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The decimal form of a value: Digits holds up to 20 significant digits (ASCII, no leading
// or trailing zeros, NUL-terminated), and the value is 0.Digits x 10^Exponent. Zero has no
// digits. Exponent is 2047 for an infinity and 2048 for NaN.
struct TFloatRec {
  int16_t Exponent = 0;
  bool Negative = false;
  char Digits[21] = {};
};

// The system's digit conversion, which every float-to-text path goes through:
// 1. the decimal exponent is estimated from the binary one (((B x 19728) >> 16) + 1), the
//    absolute value scaled exactly by 10^(18 - Exponent) and rounded to an integer (halves
//    to even); when the estimate was low that integer has 19 digits and is rounded again to
//    18 (halves to even) with the exponent raised;
// 2. N = Exponent + Decimals (below 0: zero, not negative), at most Precision;
// 3. the 18 digits are cut at N, rounding half up on digit N.
// So 2.5 at 0 decimals is 3, and 1.005 (binary 1.00499999999999989...) at 2 decimals is 1.00.
// -0.0 is zero and not negative; a value that rounds to no digits is not negative.
void FloatToDecimal(TFloatRec& Result, double Value, int Precision, int Decimals);
// Money is exact: Decimals is taken as 0..4 (above 3 means all four); fewer decimals round
// half to even (2.5 at 0 decimals is 2, 3.5 is 4, 2.5001 is 3).
void FloatToDecimal(TFloatRec& Result, Currency Value, int Decimals);

// The process can put its own digit conversion under every float-to-text path: installed
// once at start, before other threads run (null restores the built-in conversion above).
// The hooks fill the record exactly as FloatToDecimal does and must not call it.
using TDoubleToDecimalProc = void (*)(TFloatRec& Result, double Value, int Precision, int Decimals);
using TCurrencyToDecimalProc = void (*)(TFloatRec& Result, int64_t Raw, int Decimals);
void SetFloatToDecimalHooks(TDoubleToDecimalProc DoubleProc, TCurrencyToDecimalProc CurrencyProc);

// ffGeneral: Precision significant digits, fixed notation unless the exponent needs more
// digits than Precision or the value is below 0.0001 (then "1.5E-7"; Digits is the minimum
// count of exponent digits). ffExponent: "d.dddE+ddd" with Precision digits in all, at least
// Digits exponent digits. ffFixed: Digits decimals. ffNumber: as ffFixed with thousands
// separators. ffCurrency: the money layout of the settings with Digits decimals.
// NaN and infinities give "NAN", "INF" and "-INF".
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings);
// ffGeneral with 15 significant digits.
String FloatToStr(double Value);
String FloatToStr(double Value, const TFormatSettings& Settings);
// Text of a formatted decimal, the common tail of the two conversions above.
String FloatRecToText(const TFloatRec& Rec, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings);

String CurrToStr(Currency Value);
String CurrToStr(Currency Value, const TFormatSettings& Settings);
String CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
String CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings);

// Blanks around, a sign, digits with the settings' decimal separator, an optional exponent
// ("E" or "e", sign, digits). No thousands separators. Values beyond the double range fail.
// StrToFloat raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(StringView Text);
double StrToFloat(StringView Text, const TFormatSettings& Settings);
bool TryStrToFloat(StringView Text, double& Value);
bool TryStrToFloat(StringView Text, double& Value, const TFormatSettings& Settings);
double StrToFloatDef(StringView Text, double Default);
// The same syntax read exactly into money, rounding to the nearest ten-thousandth (ties to
// even); out of range fails. StrToCurr raises "'%s' is not a valid floating point value".
Currency StrToCurr(StringView Text);
Currency StrToCurr(StringView Text, const TFormatSettings& Settings);
bool TryStrToCurr(StringView Text, Currency& Value);
bool TryStrToCurr(StringView Text, Currency& Value, const TFormatSettings& Settings);

// ---- case ----
WideChar AnsiUpperChar(WideChar C);  // the fixed table
WideChar AnsiLowerChar(WideChar C);  // its inverse where the mapping is one to one
// One UTF-16 unit with a-z folded to upper case, every other unit as it is: the fold of
// UpperCase, CompareText and SameText, for code that folds unit by unit.
constexpr WideChar UpCaseAscii(WideChar C) { return C >= u'a' && C <= u'z' ? WideChar(C - 32) : C; }
String UpperCase(StringView Text);      // a-z only
String LowerCase(StringView Text);      // A-Z only
String AnsiUpperCase(StringView Text);  // the fixed table
String AnsiLowerCase(StringView Text);

// Ordinal comparison of UTF-16 units: < 0, 0 or > 0.
int CompareStr(StringView A, StringView B);
bool SameStr(StringView A, StringView B);
// Ordinal comparison after folding a-z to upper case (so '_' sorts after letters).
int CompareText(StringView A, StringView B);
bool SameText(StringView A, StringView B);
// Comparison after the fixed upper-case table.
int AnsiCompareText(StringView A, StringView B);
bool AnsiSameText(StringView A, StringView B);
int AnsiCompareStr(StringView A, StringView B);

// ---- trimming, positions, copies ----
// Trim removes every character <= ' ' (controls included) at the ends.
String Trim(StringView Text);
String TrimLeft(StringView Text);
String TrimRight(StringView Text);
// 1-based position of Sub in Text at or after Offset, 0 when absent (or Sub empty).
Integer Pos(StringView Sub, StringView Text, Integer Offset = 1);
// Count units from 1-based Index, clamped to the text: Index < 1 counts from 1.
String Copy(StringView Text, Integer Index, Integer Count);
// Deletes Count units at 1-based Index; out-of-range parts are ignored.
void Delete(String& Text, Integer Index, Integer Count);
// Inserts Sub before 1-based Index (clamped to 1..Length+1).
void Insert(StringView Sub, String& Text, Integer Index);
String StringOfChar(WideChar C, Integer Count);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag, 2>;
// rfIgnoreCase matches through the fixed upper-case table.
String StringReplace(StringView Text, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags);

// 'text' with every quote doubled.
String QuotedStr(StringView Text);
String AnsiQuotedStr(StringView Text, WideChar Quote);
// The inverse: when Text starts with Quote, the text up to the closing quote with doubled
// quotes undoubled (an unclosed text runs to the end); otherwise Text unchanged.
String AnsiDequotedStr(StringView Text, WideChar Quote);

String IncludeTrailingPathDelimiter(StringView Path);
String ExcludeTrailingPathDelimiter(StringView Path);

}  // namespace ledgora
