// Integer text, case mapping, comparison and the string helpers. Float and money text are in
// SysUtils_Float.cpp; the case tables in CaseTable.cpp.
#include "SysUtils.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "CaseTable.h"
#include "Exception.h"

namespace ledgora {

namespace {

String AsciiToString(const char* Text, size_t Len) {
  String out;
  out.reserve(Len);
  for (size_t i = 0; i < Len; ++i) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(Text[i])));
  return out;
}

// 64K-entry maps built once from the fixed pair tables.
struct CaseMaps {
  std::array<char16_t, 65536> Upper;
  std::array<char16_t, 65536> Lower;
  CaseMaps() {
    for (int i = 0; i < 65536; ++i) Upper[i] = Lower[i] = static_cast<char16_t>(i);
    for (int i = 0; i < casetable::kUpperPairCount; ++i) Upper[casetable::kUpperPairs[i].From] = casetable::kUpperPairs[i].To;
    for (int i = 0; i < casetable::kLowerPairCount; ++i) Lower[casetable::kLowerPairs[i].From] = casetable::kLowerPairs[i].To;
  }
};

const CaseMaps& Maps() {
  static const std::unique_ptr<CaseMaps> maps = std::make_unique<CaseMaps>();
  return *maps;
}

// Reads an integer with the platform's rules: leading blanks, a sign, then decimal digits or
// "$"/"0x"/"0X"/"x"/"X" and hexadecimal digits, nothing after. Decimal values must fit
// [Min, Max]; hexadecimal ones may fill the unsigned range of the width (and wrap).
bool ParseInt(StringView Text, int64_t Min, int64_t Max, uint64_t HexMax, int64_t& Value) {
  size_t i = 0;
  const size_t n = Text.size();
  while (i < n && Text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  bool hex = false;
  if (i < n && Text[i] == u'$') {
    hex = true;
    ++i;
  } else if (i < n && (Text[i] == u'x' || Text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  uint64_t acc = 0;
  const uint64_t limit = hex ? HexMax : (negative ? 0 - static_cast<uint64_t>(Min) : static_cast<uint64_t>(Max));
  for (; i < n; ++i) {
    const char16_t c = Text[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    const unsigned base = hex ? 16 : 10;
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  if (hex) {
    // the bit pattern of the width, sign-extended
    int64_t v = HexMax == UINT32_MAX ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc))) : static_cast<int64_t>(acc);
    Value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
    if (HexMax == UINT32_MAX) Value = static_cast<int32_t>(static_cast<uint32_t>(Value));
  } else {
    Value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  }
  return true;
}

[[noreturn]] void IntError(StringView Text) {
  throw EConvertError(u"'" + String(Text) + u"' is not a valid integer value");
}

}  // namespace

// ---- integers ----

String IntToStr(long long Value) {
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "%lld", Value);
  return AsciiToString(buf, n);
}
String IntToStr(int Value) { return IntToStr(static_cast<long long>(Value)); }
String IntToStr(long Value) { return IntToStr(static_cast<long long>(Value)); }
String IntToStr(unsigned Value) { return UIntToStr(Value); }
String IntToStr(unsigned long Value) { return UIntToStr(Value); }
String IntToStr(unsigned long long Value) { return UIntToStr(Value); }

String UIntToStr(uint64_t Value) {
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(Value));
  return AsciiToString(buf, n);
}

namespace {
String HexOf(unsigned long long Bits, int Digits) {
  char buf[40];
  const int n = std::snprintf(buf, sizeof buf, "%0*llX", Digits < 1 ? 1 : (Digits > 32 ? 32 : Digits), Bits);
  return AsciiToString(buf, n);
}
}  // namespace

String IntToHex(int Value, int Digits) { return HexOf(static_cast<uint32_t>(Value), Digits); }
String IntToHex(unsigned Value, int Digits) { return HexOf(Value, Digits); }
String IntToHex(long Value, int Digits) { return HexOf(static_cast<unsigned long long>(Value), Digits); }
String IntToHex(long long Value, int Digits) { return HexOf(static_cast<unsigned long long>(Value), Digits); }
String IntToHex(unsigned long Value, int Digits) { return HexOf(Value, Digits); }
String IntToHex(unsigned long long Value, int Digits) { return HexOf(Value, Digits); }

bool TryStrToInt(StringView Text, Integer& Value) {
  int64_t v;
  if (!ParseInt(Text, INT32_MIN, INT32_MAX, UINT32_MAX, v)) return false;
  Value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(StringView Text, Int64& Value) {
  int64_t v;
  if (!ParseInt(Text, INT64_MIN, INT64_MAX, UINT64_MAX, v)) return false;
  Value = v;
  return true;
}

Integer StrToInt(StringView Text) {
  Integer v;
  if (!TryStrToInt(Text, v)) IntError(Text);
  return v;
}

Int64 StrToInt64(StringView Text) {
  Int64 v;
  if (!TryStrToInt64(Text, v)) IntError(Text);
  return v;
}

Integer StrToIntDef(StringView Text, Integer Default) {
  Integer v;
  return TryStrToInt(Text, v) ? v : Default;
}

Int64 StrToInt64Def(StringView Text, Int64 Default) {
  Int64 v;
  return TryStrToInt64(Text, v) ? v : Default;
}

bool TryStrToBool(StringView Text, bool& Value) {
  if (SameText(Text, u"True")) {
    Value = true;
    return true;
  }
  if (SameText(Text, u"False")) {
    Value = false;
    return true;
  }
  double d;
  if (!TryStrToFloat(Text, d)) return false;
  Value = d != 0;
  return true;
}

bool StrToBool(StringView Text) {
  bool v;
  if (!TryStrToBool(Text, v)) throw EConvertError(u"'" + String(Text) + u"' is not a valid boolean value");
  return v;
}

String BoolToStr(bool Value, bool UseBoolStrs) {
  if (UseBoolStrs) return Value ? u"True" : u"False";
  return Value ? u"-1" : u"0";
}

int64_t Trunc(double Value) {
  if (!(Value >= -9223372036854775808.0 && Value < 9223372036854775808.0)) throw EInvalidOp();
  return static_cast<int64_t>(Value);
}

int64_t Round(double Value) {
  if (std::isnan(Value)) throw EInvalidOp();
  double whole = std::floor(Value);
  const double diff = Value - whole;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1.0;
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) throw EInvalidOp();
  return static_cast<int64_t>(whole);
}

double Frac(double Value) { return Value - std::trunc(Value); }
double Int(double Value) { return std::trunc(Value); }

// ---- pseudo-random numbers ----

namespace {
thread_local uint32_t tRandSeed = 0;

uint32_t NextRand() {
  tRandSeed = tRandSeed * 0x08088405u + 1u;
  return tRandSeed;
}
}  // namespace

Integer Random(Integer Range) {
  const uint32_t r = NextRand();
  if (Range <= 0) return 0;
  return static_cast<Integer>((static_cast<uint64_t>(static_cast<uint32_t>(Range)) * r) >> 32);
}

double Random() { return static_cast<double>(NextRand()) / 4294967296.0; }

void Randomize() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tRandSeed = static_cast<uint32_t>(ts.tv_sec * 1000003 + ts.tv_nsec);
}

Integer GetRandSeed() { return static_cast<Integer>(tRandSeed); }
void SetRandSeed(Integer Seed) { tRandSeed = static_cast<uint32_t>(Seed); }

// ---- case ----

WideChar AnsiUpperChar(WideChar C) { return Maps().Upper[C]; }
WideChar AnsiLowerChar(WideChar C) { return Maps().Lower[C]; }

String UpperCase(StringView Text) {
  String out(Text);
  for (auto& c : out) c = UpCaseAscii(c);
  return out;
}

String LowerCase(StringView Text) {
  String out(Text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

String AnsiUpperCase(StringView Text) {
  const auto& m = Maps().Upper;
  String out(Text);
  for (auto& c : out) c = m[c];
  return out;
}

String AnsiLowerCase(StringView Text) {
  const auto& m = Maps().Lower;
  String out(Text);
  for (auto& c : out) c = m[c];
  return out;
}

int CompareStr(StringView A, StringView B) {
  const size_t n = A.size() < B.size() ? A.size() : B.size();
  for (size_t i = 0; i < n; ++i)
    if (A[i] != B[i]) return static_cast<int>(A[i]) - static_cast<int>(B[i]);
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SameStr(StringView A, StringView B) { return A == B; }

int CompareText(StringView A, StringView B) {
  const size_t n = A.size() < B.size() ? A.size() : B.size();
  for (size_t i = 0; i < n; ++i) {
    const int a = UpCaseAscii(A[i]), b = UpCaseAscii(B[i]);
    if (a != b) return a - b;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SameText(StringView A, StringView B) { return A.size() == B.size() && CompareText(A, B) == 0; }

int AnsiCompareText(StringView A, StringView B) {
  const auto& m = Maps().Upper;
  const size_t n = A.size() < B.size() ? A.size() : B.size();
  for (size_t i = 0; i < n; ++i) {
    const int a = m[A[i]], b = m[B[i]];
    if (a != b) return a - b;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool AnsiSameText(StringView A, StringView B) { return A.size() == B.size() && AnsiCompareText(A, B) == 0; }

int AnsiCompareStr(StringView A, StringView B) { return CompareStr(A, B); }

// ---- trimming, positions, copies ----

String Trim(StringView Text) {
  size_t b = 0, e = Text.size();
  while (b < e && Text[b] <= u' ') ++b;
  while (e > b && Text[e - 1] <= u' ') --e;
  return String(Text.substr(b, e - b));
}

String TrimLeft(StringView Text) {
  size_t b = 0;
  while (b < Text.size() && Text[b] <= u' ') ++b;
  return String(Text.substr(b));
}

String TrimRight(StringView Text) {
  size_t e = Text.size();
  while (e > 0 && Text[e - 1] <= u' ') --e;
  return String(Text.substr(0, e));
}

Integer Pos(StringView Sub, StringView Text, Integer Offset) {
  if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > Text.size()) return 0;
  const size_t at = Text.find(Sub, Offset - 1);
  return at == StringView::npos ? 0 : static_cast<Integer>(at + 1);
}

String Copy(StringView Text, Integer Index, Integer Count) {
  if (Index < 1) Index = 1;
  if (Count <= 0 || static_cast<size_t>(Index) > Text.size()) return String();
  return String(Text.substr(Index - 1, static_cast<size_t>(Count)));
}

void Delete(String& Text, Integer Index, Integer Count) {
  if (Index < 1 || Count <= 0 || static_cast<size_t>(Index) > Text.size()) return;
  Text.erase(Index - 1, static_cast<size_t>(Count));
}

void Insert(StringView Sub, String& Text, Integer Index) {
  if (Index < 1) Index = 1;
  const size_t at = static_cast<size_t>(Index) > Text.size() ? Text.size() : static_cast<size_t>(Index - 1);
  Text.insert(at, Sub);
}

String StringOfChar(WideChar C, Integer Count) { return Count > 0 ? String(static_cast<size_t>(Count), C) : String(); }

String StringReplace(StringView Text, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags) {
  if (OldPattern.empty()) return String(Text);
  const bool all = Flags.Contains(rfReplaceAll);
  // the fixed table maps one unit to one unit, so positions in the folded copies are
  // positions in the originals
  const String searchIn = Flags.Contains(rfIgnoreCase) ? AnsiUpperCase(Text) : String(Text);
  const String pattern = Flags.Contains(rfIgnoreCase) ? AnsiUpperCase(OldPattern) : String(OldPattern);
  String out;
  size_t from = 0;
  while (true) {
    const size_t at = searchIn.find(pattern, from);
    if (at == String::npos) break;
    out.append(Text.substr(from, at - from));
    out.append(NewPattern);
    from = at + pattern.size();
    if (!all) break;
  }
  out.append(Text.substr(from));
  return out;
}

String QuotedStr(StringView Text) { return AnsiQuotedStr(Text, u'\''); }

String AnsiQuotedStr(StringView Text, WideChar Quote) {
  String out(1, Quote);
  for (char16_t c : Text) {
    out.push_back(c);
    if (c == Quote) out.push_back(c);
  }
  out.push_back(Quote);
  return out;
}

String AnsiDequotedStr(StringView Text, WideChar Quote) {
  if (Text.empty() || Text[0] != Quote) return String(Text);
  String out;
  for (size_t i = 1; i < Text.size(); ++i) {
    if (Text[i] == Quote) {
      if (i + 1 < Text.size() && Text[i + 1] == Quote) {
        out.push_back(Quote);
        ++i;
        continue;
      }
      break;
    }
    out.push_back(Text[i]);
  }
  return out;
}

String IncludeTrailingPathDelimiter(StringView Path) {
  String out(Path);
  if (out.empty() || out.back() != u'/') out.push_back(u'/');
  return out;
}

String ExcludeTrailingPathDelimiter(StringView Path) {
  String out(Path);
  if (!out.empty() && out.back() == u'/') out.pop_back();
  return out;
}

}  // namespace ledgora
