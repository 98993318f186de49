// Calendar arithmetic, time stamps, the clock and zone conversions, and FormatDateTime.
#include "DateTime.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Exception.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
constexpr Integer kMaxDayNumber = 3652059;       // 9999-12-31
constexpr Int64 kUnixEpochDayNumber = 719163;    // 1970-01-01

[[noreturn]] void DateEncodeError() { throw EConvertError(u"Invalid argument to date encode"); }

// Day number (0001-01-01 = 1) of a valid date.
Integer DayNumber(Word Year, Word Month, Word Day) {
  const Integer i = Year - 1;
  Integer n = i * 365 + i / 4 - i / 100 + i / 400 + Day;
  const auto& days = kMonthDays[IsLeapYear(Year) ? 1 : 0];
  for (Word m = 1; m < Month; ++m) n += days[m - 1];
  return n;
}

// The date of a day number in 1..kMaxDayNumber.
void DayNumberToDate(Integer N, Word& Year, Word& Month, Word& Day) {
  Integer t = N - 1;
  Integer y = 1 + 400 * (t / 146097);
  t %= 146097;
  Integer i = t / 36524;
  if (i == 4) i = 3;  // the last day of a 400-year cycle
  y += 100 * i;
  t -= i * 36524;
  y += 4 * (t / 1461);
  t %= 1461;
  i = t / 365;
  if (i == 4) i = 3;  // the last day of a leap cycle
  y += i;
  t -= i * 365;
  const auto& days = kMonthDays[IsLeapYear(static_cast<Word>(y)) ? 1 : 0];
  Word m = 1;
  while (t >= days[m - 1]) t -= days[m++ - 1];
  Year = static_cast<Word>(y);
  Month = m;
  Day = static_cast<Word>(t + 1);
}

// A timestamp from a broken-down time and milliseconds.
TDateTime FromTm(const std::tm& Tm, Integer MSec) {
  TTimeStamp ts;
  TDateTime d;
  if (!TryEncodeDate(static_cast<Word>(Tm.tm_year + 1900), static_cast<Word>(Tm.tm_mon + 1), static_cast<Word>(Tm.tm_mday), d))
    DateEncodeError();
  ts.Date = static_cast<Integer>(d) + DateDelta;
  ts.Time = ((Tm.tm_hour * 60 + Tm.tm_min) * 60 + (Tm.tm_sec > 59 ? 59 : Tm.tm_sec)) * 1000 + MSec;
  return TimeStampToDateTime(ts);
}

// Seconds since the Unix epoch of a timestamp read as UTC, and its milliseconds.
Int64 StampToUnix(const TTimeStamp& Ts, Integer& MSec) {
  MSec = Ts.Time % 1000;
  return (Ts.Date - kUnixEpochDayNumber) * 86400 + Ts.Time / 1000;
}

TDateTime UnixToDateTimeMs(Int64 Seconds, Integer MSec) {
  const Int64 days = Seconds >= 0 ? Seconds / 86400 : -((-Seconds + 86399) / 86400);
  const Int64 rest = Seconds - days * 86400;
  TTimeStamp ts;
  ts.Date = static_cast<Integer>(days + kUnixEpochDayNumber);
  ts.Time = static_cast<Integer>(rest * 1000 + MSec);
  return TimeStampToDateTime(ts);
}

// A quick bound before the millisecond product: the day numbers decide exactly afterwards.
bool InRange(TDateTime Value) { return !std::isnan(Value) && Value > -693595.0 && Value < 2958467.0; }

bool TryDateTimeToTimeStamp(TDateTime DateTime, TTimeStamp& Ts) {
  if (!InRange(DateTime)) return false;
  // milliseconds of the whole value, rounded to nearest with ties to even
  const Int64 ms = Round(DateTime * MSecsPerDay);
  Ts.Date = static_cast<Integer>(ms / MSecsPerDay + DateDelta);  // toward zero: see the header
  const Int64 rest = ms % MSecsPerDay;
  Ts.Time = static_cast<Integer>(rest < 0 ? -rest : rest);
  return Ts.Date >= 1 && Ts.Date <= kMaxDayNumber;
}

}  // namespace

bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

Word DaysInAMonth(Word Year, Word Month) {
  if (Month < 1 || Month > 12) return 0;
  return kMonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
  Date = static_cast<double>(DayNumber(Year, Month, Day) - DateDelta);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d)) DateEncodeError();
  return d;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  Time = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError(u"Invalid argument to time encode");
  return t;
}

bool DecodeDateFully(TDateTime Date, Word& Year, Word& Month, Word& Day, Word& DOW) {
  Year = Month = Day = DOW = 0;
  TTimeStamp ts;
  if (!TryDateTimeToTimeStamp(Date, ts)) return false;
  DayNumberToDate(ts.Date, Year, Month, Day);
  DOW = static_cast<Word>(ts.Date % 7 + 1);
  return IsLeapYear(Year);
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  Word dow;
  DecodeDateFully(Date, Year, Month, Day, dow);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  const Integer ms = DateTimeToTimeStamp(Time).Time;
  Hour = static_cast<Word>(ms / 3600000);
  Min = static_cast<Word>(ms / 60000 % 60);
  Sec = static_cast<Word>(ms / 1000 % 60);
  MSec = static_cast<Word>(ms % 1000);
}

Word DayOfWeek(TDateTime Date) { return static_cast<Word>(DateTimeToTimeStamp(Date).Date % 7 + 1); }

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  TTimeStamp ts;
  if (!TryDateTimeToTimeStamp(DateTime, ts)) DateEncodeError();
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
  if (TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay || TimeStamp.Date <= 0)
    throw EConvertError(u"'%d.%d' is not a valid timestamp", {TimeStamp.Date, TimeStamp.Time});
  const double day = static_cast<double>(TimeStamp.Date - DateDelta);
  const double time = static_cast<double>(TimeStamp.Time) / MSecsPerDay;
  return day < 0 ? day - time : day + time;
}

double TimeStampToMSecs(const TTimeStamp& TimeStamp) {
  return static_cast<double>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs) {
  TTimeStamp ts;
  const double days = std::floor(MSecs / MSecsPerDay);
  ts.Date = static_cast<Integer>(days);
  ts.Time = static_cast<Integer>(MSecs - days * MSecsPerDay);
  return ts;
}

TDateTime IncMonth(TDateTime DateTime, Integer NumberOfMonths) {
  Word y, m, d;
  DecodeDate(DateTime, y, m, d);
  if (y == 0) DateEncodeError();
  // months counted from year 0 month 0 in 64 bits, so no count can overflow
  const Int64 total = static_cast<Int64>(y) * 12 + (m - 1) + NumberOfMonths;
  if (total < 12 || total >= 10000LL * 12) DateEncodeError();
  const Word ny = static_cast<Word>(total / 12);
  const Word nm = static_cast<Word>(total % 12 + 1);
  const Word dim = DaysInAMonth(ny, nm);
  const double date = EncodeDate(ny, nm, d > dim ? dim : d);
  // the time of day as an absolute fraction, put on the side of day 0 the date lies on
  const double time = static_cast<double>(DateTimeToTimeStamp(DateTime).Time) / MSecsPerDay;
  return date < 0 ? date - time : date + time;
}

TDateTime DateOf(TDateTime Value) {
  TTimeStamp ts = DateTimeToTimeStamp(Value);
  ts.Time = 0;
  return TimeStampToDateTime(ts);
}

TDateTime TimeOf(TDateTime Value) { return static_cast<double>(DateTimeToTimeStamp(Value).Time) / MSecsPerDay; }

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  return FromTm(tm, static_cast<Integer>(now.tv_nsec / 1000000));
}

TDateTime NowUTC() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  gmtime_r(&now.tv_sec, &tm);
  return FromTm(tm, static_cast<Integer>(now.tv_nsec / 1000000));
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

TDateTime LocalToUTC(TDateTime Local) {
  TTimeStamp ts;
  if (!TryDateTimeToTimeStamp(Local, ts)) return Local;
  Word y, m, d;
  DayNumberToDate(ts.Date, y, m, d);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = ts.Time / 3600000;
  tm.tm_min = ts.Time / 60000 % 60;
  tm.tm_sec = ts.Time / 1000 % 60;
  tm.tm_isdst = -1;
  errno = 0;
  const time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1) && errno != 0) return Local;
  try {
    return UnixToDateTimeMs(static_cast<Int64>(t), ts.Time % 1000);
  } catch (const EConvertError&) {
    return Local;  // the zone moved it past the year range
  }
}

TDateTime UTCToLocal(TDateTime UTC) {
  TTimeStamp ts;
  if (!TryDateTimeToTimeStamp(UTC, ts)) return UTC;
  Integer msec;
  const time_t t = static_cast<time_t>(StampToUnix(ts, msec));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return UTC;
  try {
    return FromTm(tm, msec);
  } catch (const EConvertError&) {
    return UTC;
  }
}

Int64 DateTimeToUnix(TDateTime Value) {
  Integer msec;
  return StampToUnix(DateTimeToTimeStamp(Value), msec);
}

TDateTime UnixToDateTime(Int64 Seconds) { return UnixToDateTimeMs(Seconds, 0); }

// ---- FormatDateTime ----

namespace {

struct Formatter {
  explicit Formatter(const TFormatSettings& Settings) : S(Settings) {}
  const TFormatSettings& S;
  Word Year = 0, Month = 0, Day = 0, DOW = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  bool HasTime = false;
  String Out;

  void Number(Integer Value, int Digits) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%0*d", Digits, Value);
    for (int i = 0; i < n; ++i) Out.push_back(static_cast<char16_t>(buf[i]));
  }

  static bool StartsWithNoCase(StringView Text, size_t At, StringView What) {
    if (At + What.size() > Text.size()) return false;
    for (size_t i = 0; i < What.size(); ++i)
      if (UpCaseAscii(Text[At + i]) != UpCaseAscii(What[i])) return false;
    return true;
  }

  // Whether an am/pm token follows the hour at At before the next hour or the end.
  static bool TwelveHour(StringView F, size_t At) {
    bool quoted = false;
    char16_t quote = 0;
    for (size_t p = At; p < F.size(); ++p) {
      const char16_t c = F[p];
      if (quoted) {
        if (c == quote) quoted = false;
        continue;
      }
      if (c == u'\'' || c == u'"') {
        quoted = true;
        quote = c;
      } else if (c == u'a' || c == u'A') {
        return StartsWithNoCase(F, p, u"am/pm") || StartsWithNoCase(F, p, u"a/p") || StartsWithNoCase(F, p, u"ampm");
      } else if (c == u'h' || c == u'H') {
        return false;
      }
    }
    return false;
  }

  void Append(StringView F, int Level) {
    char16_t lastToken = 0;
    size_t i = 0;
    while (i < F.size()) {
      const char16_t starter = F[i];
      char16_t token = UpCaseAscii(starter);
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      size_t count = 1;
      auto countRun = [&] {
        while (i + count < F.size() && UpCaseAscii(F[i + count]) == UpCaseAscii(starter)) ++count;
      };
      switch (token) {
        case u'Y':
          countRun();
          if (count <= 2) Number(Year % 100, 2);
          else Number(Year, 4);
          break;
        case u'M':
          countRun();
          if (count <= 2) Number(Month, static_cast<int>(count));
          else if (Month >= 1) Out += count == 3 ? S.ShortMonthNames[Month - 1] : S.LongMonthNames[Month - 1];
          break;
        case u'D':
          countRun();
          if (count <= 2) Number(Day, static_cast<int>(count));
          else if (count == 3) Out += S.ShortDayNames[DOW - 1];
          else if (count == 4) Out += S.LongDayNames[DOW - 1];
          else if (Level < 2) Append(count == 5 ? S.ShortDateFormat : S.LongDateFormat, Level + 1);
          break;
        case u'H': {
          countRun();
          Word h = Hour;
          if (TwelveHour(F, i + count)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          Number(h, count >= 2 ? 2 : 1);
          break;
        }
        case u'N':
          countRun();
          Number(Min, count >= 2 ? 2 : 1);
          break;
        case u'S':
          countRun();
          Number(Sec, count >= 2 ? 2 : 1);
          break;
        case u'Z':
          countRun();
          Number(MSec, count >= 3 ? 3 : 1);
          break;
        case u'T':
          countRun();
          if (Level < 2) Append(count == 1 ? S.ShortTimeFormat : S.LongTimeFormat, Level + 1);
          break;
        case u'C':
          countRun();
          if (Level < 2) {
            Append(S.ShortDateFormat, Level + 1);
            if (HasTime) {
              Out.push_back(u' ');
              Append(S.LongTimeFormat, Level + 1);
            }
          }
          break;
        case u'A': {
          const bool pm = Hour >= 12;
          if (StartsWithNoCase(F, i, u"am/pm")) {
            const bool lower = F[i] == u'a';
            Out += pm ? (lower ? u"pm" : u"PM") : (lower ? u"am" : u"AM");
            count = 5;
          } else if (StartsWithNoCase(F, i, u"a/p")) {
            const bool lower = F[i] == u'a';
            Out.push_back(pm ? (lower ? u'p' : u'P') : (lower ? u'a' : u'A'));
            count = 3;
          } else if (StartsWithNoCase(F, i, u"ampm")) {
            Out += pm ? S.TimePMString : S.TimeAMString;
            count = 4;
          } else {
            Out.push_back(starter);
          }
          break;
        }
        case u'/':
          if (S.DateSeparator != 0) Out.push_back(S.DateSeparator);
          break;
        case u':':
          if (S.TimeSeparator != 0) Out.push_back(S.TimeSeparator);
          break;
        case u'\'':
        case u'"': {
          size_t j = i + 1;
          while (j < F.size() && F[j] != starter) Out.push_back(F[j++]);
          count = (j < F.size() ? j + 1 : j) - i;
          break;
        }
        default:
          Out.push_back(starter);
          break;
      }
      i += count;
    }
  }
};

}  // namespace

String FormatDateTime(StringView Format, TDateTime DateTime, const TFormatSettings& Settings) {
  Formatter f(Settings);
  DecodeDateFully(DateTime, f.Year, f.Month, f.Day, f.DOW);
  if (f.DOW == 0) DateEncodeError();
  DecodeTime(DateTime, f.Hour, f.Min, f.Sec, f.MSec);
  f.HasTime = f.Hour != 0 || f.Min != 0 || f.Sec != 0 || f.MSec != 0;
  f.Append(Format.empty() ? StringView(u"C") : Format, 0);
  return f.Out;
}

String FormatDateTime(StringView Format, TDateTime DateTime) { return FormatDateTime(Format, DateTime, FormatSettings()); }

String DateToStr(TDateTime Date) { return FormatDateTime(u"ddddd", Date); }
String TimeToStr(TDateTime Time) { return FormatDateTime(u"tt", Time); }
String DateTimeToStr(TDateTime DateTime) { return FormatDateTime(u"c", DateTime); }

}  // namespace ledgora

// ---- reading date and time text ----

namespace ledgora {

namespace {

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrderOf(StringView Format) {
  for (char16_t c : Format) {
    switch (c) {
      case u'd': case u'D': return doDMY;
      case u'm': case u'M': return doMDY;
      case u'y': case u'Y': return doYMD;
      default: break;
    }
  }
  return doMDY;
}

struct Scanner {
  StringView S;
  size_t I = 0;

  void Blanks() {
    while (I < S.size() && S[I] == u' ') ++I;
  }
  bool AtEnd() {
    Blanks();
    return I >= S.size();
  }
  // Up to four digits; Digits is their count.
  bool Number(Word& Value, int& Digits) {
    Blanks();
    Digits = 0;
    unsigned v = 0;
    while (I < S.size() && S[I] >= u'0' && S[I] <= u'9' && Digits < 4) {
      v = v * 10 + (S[I++] - u'0');
      ++Digits;
    }
    Value = static_cast<Word>(v);
    return Digits > 0;
  }
  bool Char(char16_t C) {
    Blanks();
    if (I < S.size() && S[I] == C) {
      ++I;
      return true;
    }
    return false;
  }
  bool Text(StringView T) {
    Blanks();
    if (T.empty() || S.size() - I < T.size()) return false;
    for (size_t k = 0; k < T.size(); ++k) {
      const char16_t a = S[I + k], b = T[k];
      if (UpCaseAscii(a) != UpCaseAscii(b)) return false;
    }
    I += T.size();
    return true;
  }
};

bool ScanDate(Scanner& Sc, const TFormatSettings& F, TDateTime& Value) {
  Word n1, n2, n3 = 0;
  int l1, l2, l3 = 0;
  if (!Sc.Number(n1, l1) || !Sc.Char(F.DateSeparator) || !Sc.Number(n2, l2)) return false;
  const size_t save = Sc.I;
  const bool three = Sc.Char(F.DateSeparator) && Sc.Number(n3, l3);
  if (!three) Sc.I = save;
  Word y, m, d, yearDigits;
  const TDateOrder order = DateOrderOf(F.ShortDateFormat);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  const int currentYear = tm.tm_year + 1900;
  if (!three) {
    y = static_cast<Word>(currentYear);
    yearDigits = 4;
    if (order == doMDY) m = n1, d = n2;
    else if (order == doDMY) d = n1, m = n2;
    else m = n1, d = n2;
  } else {
    switch (order) {
      case doMDY: m = n1, d = n2, y = n3, yearDigits = static_cast<Word>(l3); break;
      case doDMY: d = n1, m = n2, y = n3, yearDigits = static_cast<Word>(l3); break;
      default: y = n1, m = n2, d = n3, yearDigits = static_cast<Word>(l1); break;
    }
    if (yearDigits <= 2) {
      const int base = currentYear - F.TwoDigitYearCenturyWindow;
      int full = y + base / 100 * 100;
      if (F.TwoDigitYearCenturyWindow > 0 && full < base) full += 100;
      y = static_cast<Word>(full);
    }
  }
  return TryEncodeDate(y, m, d, Value);
}

bool ScanTime(Scanner& Sc, const TFormatSettings& F, TDateTime& Value) {
  Word h, n = 0, s = 0, ms = 0;
  int l;
  if (!Sc.Number(h, l)) return false;
  if (Sc.Char(F.TimeSeparator)) {
    if (!Sc.Number(n, l)) return false;
    if (Sc.Char(F.TimeSeparator)) {
      if (!Sc.Number(s, l)) return false;
      if (Sc.Char(F.DecimalSeparator) && !Sc.Number(ms, l)) return false;
    }
  }
  int half = -1;  // 0 AM, 1 PM
  if (Sc.Text(F.TimeAMString) || Sc.Text(u"AM")) half = 0;
  else if (Sc.Text(F.TimePMString) || Sc.Text(u"PM")) half = 1;
  if (half >= 0) {
    if (h == 0 || h > 12) return false;
    if (half == 0 && h == 12) h = 0;
    else if (half == 1 && h < 12) h += 12;
  }
  return TryEncodeTime(h, n, s, ms, Value);
}

[[noreturn]] void TextError(const char16_t* Fmt, StringView Text) { throw EConvertError(Fmt, {String(Text)}); }

}  // namespace

bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner sc{Text};
  TDateTime d;
  if (!ScanDate(sc, Settings, d) || !sc.AtEnd()) return false;
  Value = d;
  return true;
}

bool TryStrToTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner sc{Text};
  TDateTime t;
  if (!ScanTime(sc, Settings, t) || !sc.AtEnd()) return false;
  Value = t;
  return true;
}

bool TryStrToDateTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner sc{Text};
  TDateTime d;
  if (ScanDate(sc, Settings, d)) {
    TDateTime t = 0;
    if (!sc.AtEnd() && (!ScanTime(sc, Settings, t) || !sc.AtEnd())) return false;
    Value = d < 0 ? d - t : d + t;
    return true;
  }
  return TryStrToTime(Text, Value, Settings);
}

bool TryStrToDate(StringView Text, TDateTime& Value) { return TryStrToDate(Text, Value, FormatSettings()); }
bool TryStrToTime(StringView Text, TDateTime& Value) { return TryStrToTime(Text, Value, FormatSettings()); }
bool TryStrToDateTime(StringView Text, TDateTime& Value) { return TryStrToDateTime(Text, Value, FormatSettings()); }

TDateTime StrToDate(StringView Text) {
  TDateTime v;
  if (!TryStrToDate(Text, v)) TextError(u"'%s' is not a valid date", Text);
  return v;
}

TDateTime StrToTime(StringView Text) {
  TDateTime v;
  if (!TryStrToTime(Text, v)) TextError(u"'%s' is not a valid time", Text);
  return v;
}

TDateTime StrToDateTime(StringView Text) {
  TDateTime v;
  if (!TryStrToDateTime(Text, v)) TextError(u"'%s' is not a valid date and time", Text);
  return v;
}

// ---- ISO 8601 ----

namespace {

// Reads exactly Count digits at I.
bool Digits(StringView S, size_t& I, int Count, int& Value) {
  if (I + Count > S.size()) return false;
  Value = 0;
  for (int k = 0; k < Count; ++k) {
    const char16_t c = S[I + k];
    if (c < u'0' || c > u'9') return false;
    Value = Value * 10 + (c - u'0');
  }
  I += Count;
  return true;
}

bool At(StringView S, size_t I, char16_t C) { return I < S.size() && S[I] == C; }

}  // namespace

bool TryISO8601ToDate(StringView Text, TDateTime& Value, bool ReturnUTC) {
  const StringView s = Text;
  size_t i = 0;
  int y = 0, mo = 1, d = 1;
  const bool timeOnly = At(s, 0, u'T');
  if (!timeOnly) {
    if (!Digits(s, i, 4, y)) return false;
    if (At(s, i, u'-')) {
      ++i;
      if (!Digits(s, i, 2, mo)) return false;
      if (At(s, i, u'-')) {
        ++i;
        if (!Digits(s, i, 2, d)) return false;
      }
    } else if (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      if (!Digits(s, i, 2, mo) || !Digits(s, i, 2, d)) return false;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInAMonth(static_cast<Word>(y), static_cast<Word>(mo))) return false;
  } else {
    y = 1899, mo = 12, d = 30;
  }
  Int64 ms = 0;  // milliseconds into the day, rolling over past 24:00
  Int64 offsetMinutes = 0;
  if (At(s, i, u'T')) {
    ++i;
    int h = 0, n = 0, sec = 0;
    if (!Digits(s, i, 2, h)) return false;
    const bool extended = At(s, i, u':');
    if (extended) ++i;
    if (Digits(s, i, 2, n)) {
      if (extended ? At(s, i, u':') : (i < s.size() && s[i] >= u'0' && s[i] <= u'9')) {
        if (extended) ++i;
        if (!Digits(s, i, 2, sec)) return false;
      }
    } else if (extended) {
      return false;
    }
    double fraction = 0;
    if (At(s, i, u'.') || At(s, i, u',')) {
      ++i;
      double scale = 0.1;
      const size_t start = i;
      while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        fraction += (s[i] - u'0') * scale;
        scale /= 10;
        ++i;
      }
      if (i == start) return false;
    }
    // 24:00, a leap second and a fraction that rounds to 1000 ms roll over
    if (h > 24 || n > 59 || sec > 60 || (h == 24 && (n > 0 || sec > 0 || fraction > 0))) return false;
    ms = ((static_cast<Int64>(h) * 60 + n) * 60 + sec) * 1000 + static_cast<Int64>(std::floor(fraction * 1000 + 0.5));
    if (At(s, i, u'Z')) {
      ++i;
    } else if (At(s, i, u'+') || At(s, i, u'-')) {
      const bool minus = s[i] == u'-';
      ++i;
      int oh = 0, om = 0;
      if (!Digits(s, i, 2, oh)) return false;
      if (At(s, i, u':')) {
        ++i;
        if (!Digits(s, i, 2, om)) return false;
      } else if (i < s.size()) {
        if (!Digits(s, i, 2, om)) return false;
      }
      if (oh > 23 || om > 59) return false;
      offsetMinutes = (minus ? -1 : 1) * (oh * 60 + om);
    }
  }
  if (i != s.size()) return false;
  // days from the date plus the time, less the zone offset, in milliseconds since day 1
  const Int64 day = DayNumber(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d));
  const Int64 total = day * MSecsPerDay + ms - offsetMinutes * 60000;
  TTimeStamp ts;
  const Int64 days = total / MSecsPerDay;
  ts.Date = static_cast<Integer>(days);
  ts.Time = static_cast<Integer>(total - days * MSecsPerDay);
  if (ts.Date < 1 || ts.Date > kMaxDayNumber) return false;
  const TDateTime utc = TimeStampToDateTime(ts);
  Value = ReturnUTC ? utc : UTCToLocal(utc);
  return true;
}

String DateToISO8601(TDateTime Value, bool InputIsUTC) {
  const TDateTime utc = InputIsUTC ? Value : LocalToUTC(Value);
  return FormatDateTime(u"yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz'Z'", utc);
}

Word WeekOfTheYear(TDateTime Value) {
  const TTimeStamp ts = DateTimeToTimeStamp(Value);
  // ISO weekday 1 (Monday) .. 7 (Sunday); day 1 (0001-01-01) was a Monday
  const Integer dayNumber = ts.Date;
  const Integer isoDow = (dayNumber - 1) % 7 + 1;
  // the Thursday of this week decides the week's year
  const Integer thursday = dayNumber - isoDow + 4;
  Word y, m, d;
  DayNumberToDate(thursday < 1 ? 1 : thursday, y, m, d);
  const Integer jan1 = DayNumber(y, 1, 1);
  return static_cast<Word>((thursday - jan1) / 7 + 1);
}

}  // namespace ledgora
