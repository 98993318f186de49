// The picture formatter.
#include "uNumberPicture.h"

#include <cmath>
#include <cstdlib>

#include "Exception.h"
#include "SysUtils.h"
#include "uMathUtils.h"

namespace ledgora {

namespace {

constexpr size_t kMaxPicture = 224;

// The [Start, End) range of section Index (0-based) of Picture, by ";" outside quotes; an
// empty range with Found false when the picture has fewer sections.
bool FindSection(StringView Picture, int Index, size_t& Start, size_t& End) {
  int section = 0;
  size_t i = 0;
  Start = 0;
  WideChar quote = 0;
  for (; i < Picture.size(); ++i) {
    const WideChar c = Picture[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      if (section == Index) {
        End = i;
        return true;
      }
      ++section;
      Start = i + 1;
    }
  }
  End = Picture.size();
  return section == Index;
}

struct SectionScan {
  Integer DigitCount = 0;
  Integer DecimalIndex = -1;
  Integer FirstZero = 32767;  // placeholder position of the first "0" until finished
  Integer LastZero = 0;       // placeholder position after the last "0" until finished
  bool Grouping = false;
  bool Scientific = false;
};

SectionScan Scan(StringView S, WideChar ThousandSeparator) {
  SectionScan r;
  for (size_t i = 0; i < S.size(); ++i) {
    const WideChar c = S[i];
    switch (c) {
      case u'#':
        ++r.DigitCount;
        break;
      case u'0':
        if (r.DigitCount < r.FirstZero) r.FirstZero = r.DigitCount;
        ++r.DigitCount;
        r.LastZero = r.DigitCount;
        break;
      case u'.':
        if (r.DecimalIndex == -1) r.DecimalIndex = r.DigitCount;
        break;
      case u',':
        r.Grouping = ThousandSeparator != 0;
        break;
      case u'e':
      case u'E':
        if (i + 1 < S.size() && (S[i + 1] == u'+' || S[i + 1] == u'-')) {
          r.Scientific = true;
          i += 2;
          while (i < S.size() && S[i] == u'0') ++i;
          --i;
        }
        break;
      case u'"':
      case u'\'': {
        const size_t close = S.find(c, i + 1);
        i = close == StringView::npos ? S.size() : close;
        break;
      }
      default:
        break;
    }
  }
  if (r.DecimalIndex == -1) r.DecimalIndex = r.DigitCount;
  r.LastZero = std::min(0, r.DecimalIndex - r.LastZero);
  r.FirstZero = std::max(0, r.DecimalIndex - r.FirstZero);
  return r;
}

String DigitsText(const TFloatRec& Rec) {
  String s;
  for (const char* p = Rec.Digits; *p; ++p) s.push_back(static_cast<WideChar>(*p));
  return s;
}

}  // namespace

String FormatGeneral(double Value, const TFormatSettings& Settings) {
  TFloatRec rec;
  FloatToDecimal(rec, Value, 15, 9999);
  if (rec.Exponent >= 2047) return rec.Exponent == 2047 ? (rec.Negative ? u"-INF" : u"INF") : u"NAN";
  const String digits = DigitsText(rec);
  if (digits.empty()) return u"0";
  String r = rec.Negative ? u"-" : u"";
  const Integer x = rec.Exponent;
  if (x > 15 || x < -3) {
    r += digits.substr(0, 1);
    if (digits.size() > 1) {
      r.push_back(Settings.DecimalSeparator);
      r += digits.substr(1);
    }
    r += u"E";
    const Integer e = x - 1;
    if (e < 0) r += u"-";
    r += IntToStr(std::abs(e));
    return r;
  }
  if (x <= 0) {
    r += u"0";
    r.push_back(Settings.DecimalSeparator);
    r += String(static_cast<size_t>(-x), u'0') + digits;
    return r;
  }
  if (static_cast<Integer>(digits.size()) <= x) return r + digits + String(static_cast<size_t>(x) - digits.size(), u'0');
  r += digits.substr(0, static_cast<size_t>(x));
  r.push_back(Settings.DecimalSeparator);
  r += digits.substr(static_cast<size_t>(x));
  return r;
}

String FormatPictureEx(StringView Picture, double Value, const TFormatSettings& Settings, bool& Scientific,
                       Integer& Decimals) {
  Scientific = false;
  Decimals = 0;
  if (Picture.size() > kMaxPicture) throw EConvertError(u"Format string too long");
  if (Picture.empty()) return FormatGeneral(Value, Settings);
  const int wanted = Value > 0 ? 0 : Value < 0 ? 1 : 2;
  size_t start = 0, end = 0;
  int used = wanted;
  if (!FindSection(Picture, wanted, start, end)) {
    used = 0;
    FindSection(Picture, 0, start, end);
  }
  const StringView section = Picture.substr(start, end - start);
  const SectionScan scan = Scan(section, Settings.ThousandSeparator);
  Scientific = scan.Scientific;
  TFloatRec rec;
  if (scan.Scientific) {
    Decimals = 9999;
    FloatToDecimal(rec, Value, scan.DigitCount, 9999);
  } else {
    Decimals = scan.DigitCount - scan.DecimalIndex;
    // From 2^53 up every double is a whole number, so rounding could only change it by
    // overflowing the scaled integer; the decimals are still checked.
    if (std::isfinite(Value) && std::fabs(Value) < 9007199254740992.0) Value = RoundToDecimals(Value, Decimals);
    else CheckRoundDecimals(Decimals);
    FloatToDecimal(rec, Value, 18, Decimals);
  }
  if (section.empty() || !std::isfinite(Value) || rec.Exponent >= 2047 || (rec.Exponent >= 18 && !scan.Scientific))
    return FormatGeneral(Value, FormatSettings());

  String out;
  if (Value < 0 && used == 0) out.push_back(u'-');
  Integer place, delta, exponent = 0;
  if (scan.Scientific) {
    place = scan.DecimalIndex;
    delta = 0;
    exponent = rec.Exponent - scan.DecimalIndex;
  } else {
    delta = rec.Exponent - scan.DecimalIndex;
    place = delta < 0 ? scan.DecimalIndex : rec.Exponent;
  }
  const char* digit = rec.Digits;
  auto writeDigit = [&](WideChar c) {
    if (place == 0) out.push_back(Settings.DecimalSeparator);
    --place;
    out.push_back(c);
    if (scan.Grouping && place > 1 && place % 3 == 0 && Settings.ThousandSeparator != 0)
      out.push_back(Settings.ThousandSeparator);
  };
  auto addDigit = [&] {
    if (*digit) {
      writeDigit(static_cast<WideChar>(*digit++));
    } else if (place <= scan.LastZero) {
      --place;  // an unwritten trailing "#"
    } else {
      writeDigit(u'0');
    }
  };
  for (size_t i = 0; i < section.size(); ++i) {
    const WideChar c = section[i];
    switch (c) {
      case u'#':
      case u'0':
        if (delta < 0) {
          ++delta;
          if (place <= scan.FirstZero) writeDigit(u'0');
          else --place;  // an unwritten leading position
        } else if (delta == 0) {
          addDigit();
        } else {
          while (delta > 0) {
            addDigit();
            --delta;
          }
          addDigit();
        }
        break;
      case u'.':
      case u',':
        break;
      case u'"':
      case u'\'': {
        const size_t close = section.find(c, i + 1);
        if (close == StringView::npos) {
          // An unterminated quote writes up to the section's end, its last character excepted.
          if (i + 1 < section.size()) out += String(section.substr(i + 1, section.size() - i - 2));
          i = section.size();
        } else {
          out += String(section.substr(i + 1, close - i - 1));
          i = close;
        }
        break;
      }
      case u'e':
      case u'E':
        if (i + 1 < section.size() && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
          out.push_back(c);
          const WideChar mark = section[++i];
          if (exponent < 0) out.push_back(u'-');
          else if (mark == u'+') out.push_back(u'+');
          Integer width = 0;
          while (i + 1 < section.size() && section[i + 1] == u'0') {
            ++i;
            if (width < 4) ++width;
          }
          String e = IntToStr(std::abs(exponent));
          if (static_cast<Integer>(e.size()) < width) e.insert(0, static_cast<size_t>(width) - e.size(), u'0');
          out += e;
        } else if (i + 1 < section.size()) {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

String FormatPicture(StringView Picture, double Value, const TFormatSettings& Settings) {
  bool scientific;
  Integer decimals;
  return FormatPictureEx(Picture, Value, Settings, scientific, decimals);
}

}  // namespace ledgora
