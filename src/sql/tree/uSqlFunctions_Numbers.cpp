// The built-in numeric, date and time, and environment functions.
#include <unistd.h>
#include <pwd.h>

#include <cmath>

#include "Strings.h"
#include "SysUtils.h"
#include "uDateUtils.h"
#include "uFunctionRegistry.h"
#include "uMathUtils.h"
#include "uQueryExceptions.h"
#include "uSqlFunctions_Info.h"

namespace ledgora::sql::sqlfn {

namespace {

// The non-NULL argument that Better prefers; NULL when every argument is NULL.
template <bool Largest>
void Extreme(const TArgs& a, void*& r, bool Dates) {
  bool found = false;
  double best = 0;
  for (const void* p : a) {
    if (!p) continue;
    double v = F(p);
    if (!found || (Largest ? v > best : v < best)) best = v;
    found = true;
  }
  if (!found) {
    r = nullptr;
    return;
  }
  if (Dates)
    PutDate(r, best);
  else
    PutF(r, best);
}

void Rounded(const TArgs& a, void*& r, double (*Round)(double, Integer)) {
  if (NullIn(a, r)) return;
  PutF(r, Round(F(a[0]), a.size() > 1 ? I(a[1]) : 0));
}

// The last number Rnd drew (0 before the first draw); process-wide like the generator itself.
double GLastRandom = 0;

class TValueFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions&) override {
    if (FName == u"current_date" || FName == u"current_time") return 4;
    if (FName == u"current_timestamp") return 8;
    if (FName == u"user" || FName == u"current_user" || FName == u"session_user" || FName == u"system_user") return 255;
    return -1;
  }
};

class TComputerNameFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions&) override { return 16; }
};

AnsiString AccountName() {
  char buf[1024];
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found) return AnsiString(found->pw_name);
  return AnsiString();
}

}  // namespace

void RegisterNumberAndDateFunctions(TFunctionRegistry& R) {
  const TFieldType Fl = ftFloat, In = ftInteger, Dt = ftDate, Tm = ftTime;
  R.RegisterFunction(u"abs", {Fl}, 1, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, std::fabs(F(a[0])));
  });
  R.RegisterFunction(u"round", {Fl, In}, 1, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    int32_t places = a.size() > 1 ? I(a[1]) : 0;
    if (places >= 0) return PutF(r, RoundToDecimals(F(a[0]), places));
    // Negative places cut the whole part toward zero to tens, hundreds and so on.
    double unit = std::pow(10.0, std::min(-places, 308));
    PutF(r, std::trunc(std::trunc(F(a[0])) / unit) * unit);
  });
  R.RegisterFunction(u"RoundUp", {Fl, In}, 1, Fl, +[](const TArgs& a, void*& r, Integer) { Rounded(a, r, &RoundUpTo); });
  R.RegisterFunction(u"RoundDown", {Fl, In}, 1, Fl, +[](const TArgs& a, void*& r, Integer) { Rounded(a, r, &RoundDownTo); });
  R.RegisterFunction(u"Fix", {Fl}, 1, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, std::trunc(F(a[0])));
  });
  R.RegisterFunction(u"Floor", {Fl}, 1, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    double v = std::floor(F(a[0]));
    if (!(v >= INT32_MIN && v <= INT32_MAX)) throw EIntOverflow();
    PutF(r, v);
  });
  R.RegisterFunction(u"Sgn", {Fl}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, F(a[0]) > 0 ? 1 : (F(a[0]) < 0 ? -1 : 0));
  });
  R.RegisterFunction(u"Rnd", {In}, 0, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!a.empty() && !a[0]) {
      r = nullptr;
      return;
    }
    int32_t n = a.empty() ? 1 : I(a[0]);
    if (n < 0) SetRandSeed(n == INT32_MIN ? INT32_MAX : -n);
    if (n != 0) GLastRandom = Random();
    PutF(r, GLastRandom);
  });
  R.RegisterFunction(u"Margin", {Fl, Fl}, 2, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, CalcMargin(F(a[0]), F(a[1])));
  });
  R.RegisterFunction(u"Markup", {Fl, Fl}, 2, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, ApplyMarkup(F(a[0]), F(a[1])));
  });
  R.RegisterFunction(u"Percent", {Fl, Fl}, 2, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, CalcPercent(F(a[0]), F(a[1])));
  });
  R.RegisterFunction(u"Ratio", {Fl, Fl}, 2, Fl, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, SafeDivide(F(a[0]), F(a[1])));
  });
  const TArgumentArray tenFloats(10, Fl), tenDates(10, Dt);
  R.RegisterFunction(u"MaxNumber", tenFloats, 2, Fl, +[](const TArgs& a, void*& r, Integer) { Extreme<true>(a, r, false); });
  R.RegisterFunction(u"MinNumber", tenFloats, 2, Fl, +[](const TArgs& a, void*& r, Integer) { Extreme<false>(a, r, false); });
  R.RegisterFunction(u"MaxDate", tenDates, 2, Dt, +[](const TArgs& a, void*& r, Integer) { Extreme<true>(a, r, true); });
  R.RegisterFunction(u"MinDate", tenDates, 2, Dt, +[](const TArgs& a, void*& r, Integer) { Extreme<false>(a, r, true); });

  R.RegisterFunction(u"year", {Dt}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    Word y, m, d;
    DecodeDate(F(a[0]), y, m, d);
    PutI(r, y);
  });
  R.RegisterFunction(u"month", {Dt}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, DateMonth(F(a[0])));
  });
  R.RegisterFunction(u"day", {Dt}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    Word y, m, d;
    DecodeDate(F(a[0]), y, m, d);
    PutI(r, d);
  });
  R.RegisterFunction(u"hour", {Tm}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    Word h, n, s, ms;
    DecodeTime(F(a[0]), h, n, s, ms);
    PutI(r, h);
  });
  R.RegisterFunction(u"minute", {Tm}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    Word h, n, s, ms;
    DecodeTime(F(a[0]), h, n, s, ms);
    PutI(r, n);
  });
  R.RegisterFunction(u"second", {Tm}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    Word h, n, s, ms;
    DecodeTime(F(a[0]), h, n, s, ms);
    PutI(r, s);
  });
  R.RegisterFunction(u"timezone_hour", {Tm}, 1, In, nullptr);
  R.RegisterFunction(u"timezone_minute", {Tm}, 1, In, nullptr);
  R.RegisterFunction(u"DayOfWeek", {Dt}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, DayOfWeek(F(a[0])));
  });
  R.RegisterFunction(u"WeekNo", {Dt, Dt}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    double date = std::trunc(F(a[0]));
    double start;
    if (a.size() > 1) {
      start = std::trunc(F(a[1]));
    } else {
      Word y, m, d;
      DecodeDate(date, y, m, d);
      start = EncodeDate(y, 1, 1);
    }
    PutI(r, static_cast<int32_t>(std::trunc((date - start) / 7)) + 1);
  });
  R.RegisterFunction(u"AddMonths", {Dt, In, In}, 2, Dt, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    PutDate(r, DateAddMonthsOnDay(F(a[0]), I(a[1]), a.size() > 2 ? I(a[2]) : 0));
  });
  R.RegisterFunction(
      u"current_date", {}, 0, Dt, +[](const TArgs&, void*& r, Integer) { PutDate(r, Date()); },
      std::make_unique<TValueFnInformation>(u"current_date"));
  R.RegisterFunction(
      u"current_time", {}, 0, Tm, +[](const TArgs&, void*& r, Integer) { PutTime(r, Time()); },
      std::make_unique<TValueFnInformation>(u"current_time"));
  R.RegisterFunction(
      u"current_timestamp", {}, 0, ftDateTime,
      +[](const TArgs&, void*& r, Integer) {
        TTimeStamp s = DateTimeToTimeStamp(Now());
        PutF(r, double(s.Date) * 86400000.0 + s.Time);
      },
      std::make_unique<TValueFnInformation>(u"current_timestamp"));
  for (const char16_t* name : {u"user", u"current_user", u"session_user", u"system_user"})
    R.RegisterFunction(
        name, {}, 0, ftString, +[](const TArgs&, void*& r, Integer n) { PutS(r, n, AccountName()); },
        std::make_unique<TValueFnInformation>(name));
  R.RegisterFunction(
      u"ComputerName", {}, 0, ftString,
      +[](const TArgs&, void*& r, Integer n) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        PutS(r, std::min(n, 16), AnsiString(host));
      },
      std::make_unique<TComputerNameFnInformation>(u"ComputerName"));
}

}  // namespace ledgora::sql::sqlfn
