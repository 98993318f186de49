// Readers of numbers, dates, times and intervals, and the interval and date writers (see the
// header). Positions below are 0-based indexes into the text.
#include "uStrMemUtils_Parse.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

#include "Exception.h"
#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uException.h"
#include "uMathUtils.h"

namespace ledgora {

namespace {

[[noreturn]] void Refuse(const char16_t* Fmt, StringView S) { throw NoLogException(Fmt, {S}); }

const char16_t* const NotInteger = u"'%s' is not a valid integer value";
const char16_t* const NotFloat = u"'%s' is not a valid floating point value";
const char16_t* const NotDate = u"'%s' is not a valid date";
const char16_t* const NotTime = u"'%s' is not a valid time";
const char16_t* const NotDateTime = u"'%s' is not a valid date and time";
const char16_t* const NotHex = u"Invalid hex string %s";
const char16_t* const NotInterval = u"'%s' is not a valid interval";

inline bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }
inline bool IsAsciiLetter(WideChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// Signed integer reading shared by the 32- and 64-bit readers: Limit is the largest value
// that may still take another digit, Max the largest magnitude.
template <typename T>
T ReadSigned(StringView S, bool Strict, T Limit) {
  size_t P = 0;
  while (P < S.size() && S[P] == u' ') ++P;
  if (P < S.size() && S[P] == u'+') ++P;
  bool Negative = false;
  if (P < S.size() && S[P] == u'-') {
    Negative = true;
    ++P;
  }
  T V = 0;
  for (; P < S.size(); ++P) {
    const WideChar C = S[P];
    if (!IsDigit(C)) {
      if (Strict) Refuse(NotInteger, S);
      break;
    }
    if (V > Limit) Refuse(NotInteger, S);
    T R;
    if (__builtin_mul_overflow(V, T(10), &R) || __builtin_add_overflow(R, T(C - u'0'), &R)) throw EIntOverflow();
    V = R;
  }
  return Negative ? -V : V;
}

String AnsiText(const char* S) { return S ? AnsiToString(AnsiStringView(S)) : String(); }

// ---- dates ----

struct TDateParts {
  Integer Day = 0, Month = 0, Year = 0;
};

// Up to Max digits at P; 0 when there is none.
Integer ReadDigits(StringView S, size_t& P, int Max) {
  Integer V = 0;
  for (int I = 0; I < Max && P < S.size() && IsDigit(S[P]); ++I, ++P) V = V * 10 + (S[P] - u'0');
  return V;
}

void SkipSpaces(StringView S, size_t& P) {
  while (P < S.size() && S[P] == u' ') ++P;
}

// Spaces, at most one separator character, spaces.
void SkipSeparator(StringView S, size_t& P, WideChar DateSep) {
  SkipSpaces(S, P);
  if (P < S.size() && (S[P] == DateSep || S[P] == u'/' || S[P] == u'.' || S[P] == u'-')) ++P;
  SkipSpaces(S, P);
}

Integer ReadMonth(StringView S, size_t& P, const TFormatSettings& FS) {
  if (P < S.size() && IsDigit(S[P])) return ReadDigits(S, P, 2);
  size_t E = P;
  while (E < S.size() && IsAsciiLetter(S[E])) ++E;
  if (E == P) return 0;
  const StringView Word = S.substr(P, std::min<size_t>(E - P, 3));
  for (Integer M = 0; M < 12; ++M) {
    const StringView Name = StringView(FS.ShortMonthNames[M]).substr(0, 3);
    if (Name.size() != Word.size()) continue;
    bool Same = true;
    for (size_t I = 0; I < Name.size() && Same; ++I) Same = UpCaseAscii(Name[I]) == UpCaseAscii(Word[I]);
    if (Same) {
      P = E;
      return M + 1;
    }
  }
  return 0;
}

// A value up to 99 is a two-digit year, placed in a window around the current year: in 2026
// "76" is 2076 and "77" is 1977.
Integer WindowYear(Integer Value) {
  if (Value > 99) return Value;
  const Integer C = CurrentYear();
  const Integer D = Value - C % 100;
  Integer Century = C / 100;
  if (D >= 51) --Century;
  if (D < -49) ++Century;
  Integer Y = Value + Century * 100;
  if (Y < 1800) Y += 100;
  return Y;
}

Integer ReadYear(StringView S, size_t& P, int Max) {
  if (P >= S.size() || !IsDigit(S[P])) return 0;
  return WindowYear(ReadDigits(S, P, Max));
}

TDateParts ParseDateParts(StringView S, size_t& P, Integer Order) {
  const TFormatSettings& FS = FormatSettings();
  if (Order == 0) Order = DateOrderOf(FS.ShortDateFormat);
  const WideChar Sep = FS.DateSeparator;
  TDateParts R;
  SkipSpaces(S, P);
  switch (Order) {
    case 2:
      R.Month = ReadMonth(S, P, FS);
      SkipSeparator(S, P, Sep);
      R.Day = ReadDigits(S, P, 2);
      SkipSeparator(S, P, Sep);
      R.Year = ReadYear(S, P, 4);
      break;
    case 3:
      // A text of six characters or fewer is yymmdd: the year has two digits.
      R.Year = ReadYear(S, P, S.size() <= 6 ? 2 : 4);
      SkipSeparator(S, P, Sep);
      R.Month = ReadMonth(S, P, FS);
      SkipSeparator(S, P, Sep);
      R.Day = ReadDigits(S, P, 2);
      break;
    case 4:
      R.Day = ReadDigits(S, P, 2);
      SkipSeparator(S, P, Sep);
      R.Year = ReadYear(S, P, S.size() - P < 6 ? 2 : 4);  // five characters or fewer left: yy
      SkipSeparator(S, P, Sep);
      R.Month = ReadMonth(S, P, FS);
      break;
    default:
      R.Day = ReadDigits(S, P, 2);
      SkipSeparator(S, P, Sep);
      R.Month = ReadMonth(S, P, FS);
      SkipSeparator(S, P, Sep);
      R.Year = ReadYear(S, P, 4);
      break;
  }
  SkipSpaces(S, P);
  if (P < S.size() && S[P] == u',') ++P;
  SkipSpaces(S, P);
  return R;
}

void FillFromDefault(TDateParts& R, TDateTime Default) {
  if (Default == 0) Default = GetStartDate();
  Word Y, M, D;
  DecodeDate(Default, Y, M, D);
  if (R.Day == 0) R.Day = D;
  if (R.Month == 0) R.Month = M;
  if (R.Year == 0) R.Year = Y;
}

bool EncodeParts(const TDateParts& R, TDateTime& Date) {
  if (R.Year < 1 || R.Year > 9999 || R.Month < 1 || R.Month > 12 || R.Day < 1 || R.Day > 31) return false;
  return TryEncodeDate(static_cast<Word>(R.Year), static_cast<Word>(R.Month), static_cast<Word>(R.Day), Date);
}

// Raises NotDate for S; false only where TryParse returns false.
TDateTime DateFromText(StringView S, Integer Order, TDateTime Default) {
  size_t P = 0;
  TDateParts R = ParseDateParts(S, P, Order);
  if (R.Day || R.Month || R.Year) FillFromDefault(R, Default);
  if (P < S.size()) R.Day = 99;  // characters left over: no such day
  if (!R.Day && !R.Month && !R.Year) return 0;
  TDateTime D;
  if (R.Year < 1800 || R.Year > 2199 || !EncodeParts(R, D)) Refuse(NotDate, S);
  return D;
}

struct TTimeParts {
  Integer Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

bool IsTimeSep(WideChar C, bool AllowComma) {
  return C == FormatSettings().TimeSeparator || C == u':' || C == u'.' || (AllowComma && C == u',');
}

// Reads a time from P; false when characters are left over or the parts are out of range.
bool ParseTimeParts(StringView S, size_t& P, TTimeParts& T) {
  SkipSpaces(S, P);
  T.Hour = ReadDigits(S, P, 2);
  if (P < S.size() && IsTimeSep(S[P], false)) ++P;
  T.Minute = ReadDigits(S, P, 2);
  if (P < S.size() && IsTimeSep(S[P], false)) ++P;
  T.Second = ReadDigits(S, P, 2);
  if (P < S.size() && IsTimeSep(S[P], true)) ++P;
  // The fraction of a second: its first three digits are milliseconds (".5" is 500), the
  // fourth rounds, up to eight more are ignored.
  int Digits = 0;
  while (Digits < 3 && P < S.size() && IsDigit(S[P])) {
    T.MSec = T.MSec * 10 + (S[P++] - u'0');
    ++Digits;
  }
  if (Digits > 0)
    for (; Digits < 3; ++Digits) T.MSec *= 10;
  if (P < S.size() && IsDigit(S[P])) {
    if (S[P] >= u'5') ++T.MSec;
    ++P;
    for (int I = 0; I < 8 && P < S.size() && IsDigit(S[P]); ++I) ++P;
  }
  if (P < S.size() && UpCaseAscii(S[P]) == u'M') {
    ++P;
    if (P < S.size() && UpCaseAscii(S[P]) == u'S') ++P;
  }
  SkipSpaces(S, P);
  if (P < S.size() && (UpCaseAscii(S[P]) == u'A' || UpCaseAscii(S[P]) == u'P')) {
    size_t Q = P + 1;
    if (Q < S.size() && S[Q] == u'.') ++Q;
    if (Q < S.size() && UpCaseAscii(S[Q]) == u'M') {
      const bool PM = UpCaseAscii(S[P]) == u'P';
      ++Q;
      if (Q < S.size() && S[Q] == u'.') ++Q;
      P = Q;
      if (T.Hour == 12) T.Hour = 0;
      if (PM && T.Hour < 12) T.Hour += 12;
      SkipSpaces(S, P);
    }
  }
  if (P < S.size()) return false;
  return T.Hour <= 23 && T.Minute <= 59 && T.Second <= 59 && T.MSec <= 999;
}

TDateTime TimeOfParts(const TTimeParts& T) {
  return EncodeTime(static_cast<Word>(T.Hour), static_cast<Word>(T.Minute), static_cast<Word>(T.Second),
                    static_cast<Word>(T.MSec));
}

std::once_flag StartDateOnce;
std::atomic<double> StartDateValue{0};

}  // namespace

// ---- Numbers ----

Integer ParseInteger(StringView S, bool Strict) { return ReadSigned<Integer>(S, Strict, 214748364); }
Int64 ParseInt64(StringView S) { return ReadSigned<Int64>(S, false, 922337203685477580LL); }
Integer ParseIntegerAnsi(const char* S) { return ParseInteger(AnsiText(S), false); }

Cardinal ParseCardinal(StringView S, bool Strict) {
  size_t P = 0;
  while (P < S.size() && S[P] == u' ') ++P;
  Cardinal V = 0;
  for (; P < S.size(); ++P) {
    if (!IsDigit(S[P])) {
      if (Strict) Refuse(NotInteger, S);
      break;
    }
    if (V > 429496729u) Refuse(NotInteger, S);
    Cardinal R;
    if (__builtin_add_overflow(V * 10u, static_cast<Cardinal>(S[P] - u'0'), &R)) throw EIntOverflow();
    V = R;
  }
  return V;
}

Cardinal ParseUIntAnsi(const char* S) {
  const String T = AnsiText(S);
  size_t P = 0;
  while (P < T.size() && T[P] == u' ') ++P;
  Cardinal V = 0;
  for (; P < T.size() && IsDigit(T[P]); ++P) {
    if (V > 214748364u) Refuse(NotInteger, T);
    V = V * 10u + static_cast<Cardinal>(T[P] - u'0');
  }
  return V;
}

namespace {
Integer HexValue(StringView S, bool Strict) {
  const String T = Trim(S);
  Cardinal V = 0;
  for (size_t I = 0; I < T.size(); ++I) {
    if (I >= 8) Refuse(NotHex, S);
    const WideChar C = UpCaseAscii(T[I]);
    if (IsDigit(C))
      V = (V << 4) | static_cast<Cardinal>(C - u'0');
    else if (C >= u'A' && C <= u'F')
      V = (V << 4) | static_cast<Cardinal>(C - u'A' + 10);
    else if (Strict)
      Refuse(NotHex, S);
    else
      break;
  }
  return static_cast<Integer>(V);
}
}  // namespace

Integer ParseHex(StringView S) { return HexValue(S, false); }
Integer ParseHexStrict(StringView S) { return HexValue(S, true); }

double ParseFloat(StringView S, bool Strict) {
  const TFormatSettings& FS = FormatSettings();
  return ParseFloatEx(S, FS.ThousandSeparator, FS.DecimalSeparator, Strict);
}

double ParseFloatSep(StringView S, WideChar Thousand, WideChar Decimal) {
  return ParseFloatEx(S, Thousand, Decimal, false);
}

namespace {
double ReadFloat(StringView S, WideChar Thousand, WideChar Decimal, bool Strict, bool AllowExponent) {
  size_t P = 0;
  while (P < S.size() && S[P] == u' ') ++P;
  if (P < S.size() && S[P] == u'+') ++P;
  bool Negative = false;
  if (P < S.size() && S[P] == u'-') {
    Negative = true;
    ++P;
  }
  double V = 0;
  int Digits = 0, Fraction = 0;
  bool Point = false;
  Integer Exponent = 0;
  for (; P < S.size(); ++P) {
    const WideChar C = S[P];
    if (C == Thousand) continue;
    if (C == Decimal && !Point) {
      Point = true;
      continue;
    }
    if (IsDigit(C)) {
      if (++Digits > 18) Refuse(NotFloat, S);
      V = V * 10 + (C - u'0');
      if (Point) ++Fraction;
      continue;
    }
    if (AllowExponent && (C == u'E' || C == u'e')) {
      // The rest is a signed integer; a malformed one counts as 0 unless Strict.
      if (!TryStrToInt(S.substr(P + 1), Exponent)) {
        if (Strict) Refuse(NotFloat, S);
        Exponent = 0;
      }
      break;
    }
    if (Strict) Refuse(NotFloat, S);
    break;
  }
  if (Negative) V = -V;
  if (Point) V = V / DecimalScales[Fraction + 6];
  if (Exponent != 0) {
    // Once the value is zero or infinite the steps change nothing more: stop them, so a huge
    // exponent costs no time.
    while (Exponent < -6 && V != 0 && !std::isinf(V)) {
      V = V * 1e-6;
      Exponent += 6;
    }
    while (Exponent > 18 && V != 0 && !std::isinf(V)) {
      V = V * 1e18;
      Exponent -= 18;
    }
    if (Exponent < -6 || Exponent > 18) Exponent = 0;  // zero or infinite already
    V = V * DecimalScales[Exponent + 6];
  }
  return V;
}
}  // namespace

double ParseFloatEx(StringView S, WideChar Thousand, WideChar Decimal, bool Strict) {
  return ReadFloat(S, Thousand, Decimal, Strict, true);
}

double ParseFloatAnsiEx(const char* S, char Thousand, char Decimal) {
  return ReadFloat(AnsiText(S), AnsiCharToWide(static_cast<unsigned char>(Thousand)),
                   AnsiCharToWide(static_cast<unsigned char>(Decimal)), false, false);
}

double ParseFloatAnsi(const char* S) {
  const TFormatSettings& FS = FormatSettings();
  return ParseFloatAnsiEx(S, static_cast<char>(FS.ThousandSeparator & 0xFF), static_cast<char>(FS.DecimalSeparator & 0xFF));
}

// ---- Dates and times ----

void InitStartDate() {
  std::call_once(StartDateOnce, [] { StartDateValue.store(Date()); });
}

TDateTime GetStartDate() {
  InitStartDate();
  return StartDateValue.load();
}

void SetStartDate(TDateTime Value) {
  InitStartDate();
  StartDateValue.store(Value);
}

Integer DateOrderOf(StringView Format) {
  size_t PD = 1, PM = 1, PY = 1;
  for (size_t I = 0; I < Format.size(); ++I) {
    const WideChar C = UpCaseAscii(Format[I]);
    if (C == u'D') PD = I + 1;
    if (C == u'M') PM = I + 1;
    if (C == u'Y' || C == u'E') PY = I + 1;
  }
  if (PM < PD && PD < PY) return 2;
  if (PY < PM && PM < PD) return 3;
  if ((PD < PM && PM < PY) || PD >= PY || PY >= PM) return 1;
  return 4;
}

TDateTime ParseDateEx(StringView S, Integer Order, TDateTime Default) { return DateFromText(S, Order, Default); }
TDateTime ParseDate(StringView S) { return ParseDateEx(S, 0, GetStartDate()); }
TDateTime ParseDateDef(StringView S, TDateTime Default) { return ParseDateEx(S, 0, Default); }
TDateTime ParseDateAnsi(AnsiStringView S, Integer Order, TDateTime Default) {
  return ParseDateEx(AnsiToString(S), Order, Default);
}

bool TryParseDateEx(StringView S, Integer Order, TDateTime Default, TDateTime& Date) {
  try {
    Date = DateFromText(S, Order, Default);
    return true;
  } catch (const NoLogException&) {
    return false;
  }
}

bool TryParseDate(StringView S, TDateTime& Date) { return TryParseDateEx(S, 0, GetStartDate(), Date); }

bool TryParseDateAnsi(AnsiStringView S, Integer Order, TDateTime Default, TDateTime& Date) {
  return TryParseDateEx(AnsiToString(S), Order, Default, Date);
}

TDateTime ParseTime(StringView S) {
  size_t P = 0;
  TTimeParts T;
  if (!ParseTimeParts(S, P, T)) Refuse(NotTime, S);
  return TimeOfParts(T);
}

TDateTime ParseDateTime(StringView S, Integer Order, TDateTime Default) {
  size_t P = 0;
  TDateParts R = ParseDateParts(S, P, Order);
  TDateTime Date = 0;
  if (R.Year != 0 && R.Month != 0) {
    if (R.Day == 0) FillFromDefault(R, Default);
    if (!EncodeParts(R, Date)) Refuse(NotDateTime, S);
  } else {
    P = 0;
  }
  TTimeParts T;
  if (!ParseTimeParts(S, P, T)) Refuse(NotDateTime, S);
  const TDateTime Time = TimeOfParts(T);
  return Date >= 0 ? Date + Time : Date - Time;
}

TDateTime ParseDateTimeDef(StringView S) { return ParseDateTime(S, 0, GetStartDate()); }

String DateToText(TDateTime D) { return D == 0 ? String() : FormatDateTime(FormatSettings().ShortDateFormat, D); }

bool TryMSecsToStamp(Int64 M, TTimeStamp& Stamp) {
  if (M < 1) return false;
  const Int64 Date = M / 86400000;
  if (Date > 2147483647) throw Exception(String(u"Range check error"));
  Stamp.Date = static_cast<Integer>(Date);
  Stamp.Time = static_cast<Integer>(M % 86400000);
  return true;
}

Integer CurrentYear() {
  Word Y, M, D;
  DecodeDate(Date(), Y, M, D);
  return Y;
}

// ---- Intervals ----

namespace {
enum TIntervalUnit { iuMinute, iuHour, iuDay, iuWeek };
const char16_t* const UnitWords[] = {u"minute", u"hour", u"day", u"week"};
}  // namespace

double ParseInterval(StringView S) {
  double V = ParseFloat(S, false);
  size_t P = 0;
  while (P < S.size() && !IsAsciiLetter(S[P])) ++P;
  const WideChar Letter = P < S.size() ? UpCaseAscii(S[P]) : u'M';
  while (P < S.size() && S[P] != u' ') ++P;
  SkipSpaces(S, P);
  String Rest(S.substr(P));
  for (auto& C : Rest) C = UpCaseAscii(C);
  const double Sign = (Rest == u"(AFTER)" || Rest == u"AFTER") ? -1 : 1;

  TIntervalUnit Unit = iuMinute;
  bool Normalise = true;
  switch (Letter) {
    case u'D': Unit = iuDay; break;
    case u'H': Unit = iuHour; break;
    case u'W': Unit = iuWeek; break;
    case u'M': Unit = iuMinute; break;
    default: Normalise = false; break;  // minutes, taken as they are
  }
  // Down to the largest unit in which the value is whole: 1.5 weeks are 252 hours.
  while (Normalise) {
    if (Unit == iuMinute) {
      V = std::trunc(RoundToDecimals(V, 0));
      break;
    }
    if (V == std::trunc(V)) break;
    switch (Unit) {
      case iuWeek: V = V * 7; Unit = iuDay; break;
      case iuDay: V = V * 24; Unit = iuHour; break;
      default: V = std::trunc(V * 60); Unit = iuMinute; break;
    }
  }
  V = V * Sign;
  if (V == 0) return 0;
  const double N = std::trunc(V);
  if (!std::isfinite(N)) Refuse(NotInterval, S);
  switch (Unit) {
    case iuMinute:
      if (std::fabs(N) > 9.2e18 / 60000) Refuse(NotInterval, S);
      return N / 1440.0;
    case iuHour:
      if (std::fabs(N) > 9.2e18 / 3600000) Refuse(NotInterval, S);
      return N / 24.0;
    case iuDay:
    case iuWeek:
      if (N < -2147483648.0 || N > 2147483647.0) Refuse(NotInterval, S);
      return Unit == iuDay ? N : N * 7;
  }
  return 0;
}

String IntervalToText(double Span) {
  if (Span == NoInterval) return String();
  // Whole seconds toward zero (the milliseconds dropped), counted from the nearest millisecond
  // so that a span of exactly one hour is not read as 59 minutes 59.999 seconds.
  const double MSecs = std::nearbyint(Span * 86400000.0);
  const double Seconds = std::trunc(MSecs / 1000);
  const double M = Seconds / 60;
  static constexpr double PerUnit[] = {10080, 1440, 60};
  static constexpr TIntervalUnit Units[] = {iuWeek, iuDay, iuHour};
  double Q = 0;
  TIntervalUnit Unit = iuMinute;
  bool Found = false;
  for (int I = 0; I < 3 && !Found; ++I) {
    const double X = M / PerUnit[I];
    if (X * 100 == std::trunc(X * 100) && std::fabs(X) >= 1) {
      Q = X;
      Unit = Units[I];
      Found = true;
    }
  }
  if (!Found) Q = std::trunc(RoundToDecimals(M, 0));
  const double A = std::fabs(Q);
  String Text = FloatToStr(A) + u" " + UnitWords[Unit];
  if (A == 0 || A > 1) Text += u"s";
  if (Q < 0) Text += u" (after)";
  return Text;
}

}  // namespace ledgora
