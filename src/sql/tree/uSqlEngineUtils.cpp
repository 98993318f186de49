// Engine value layouts, conversions, text forms and text comparisons.
#include "uSqlEngineUtils.h"
#include "uSqlValueAccess.h"

#include <cmath>
#include <cstring>

#include "Strings.h"
#include "SysUtils.h"
#include "ZvField.h"
#include "uDateUtils.h"
#include "uQueryExceptions.h"
#include "uStrMemUtils.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora::sql {

namespace {

constexpr const char* UnitName = "uSqlEngineUtils";
constexpr double MSecsPerDayD = 86400000.0;

struct TTypeNames {
  const char16_t* Sql;
  const char16_t* Display;
};

// Only the codes with an engine value carry names; the rest stay empty.
std::array<String, FieldTypeCount> MakeNames(bool Display) {
  std::array<String, FieldTypeCount> names{};
  auto set = [&](TFieldType T, const char16_t* Sql, const char16_t* Disp) {
    names[T] = Display ? Disp : Sql;
  };
  set(ftUnknown, u"Undefined", u"Undefined");
  set(ftString, u"String", u"AnsiString");
  set(ftSmallint, u"Small Int", u"Small Int");
  set(ftInteger, u"Integer", u"Integer");
  set(ftWord, u"Integer", u"Word");
  set(ftBoolean, u"Boolean", u"Boolean");
  set(ftFloat, u"Float", u"Float");
  set(ftCurrency, u"Currency", u"Currency");
  set(ftBCD, u"BCD", u"BCD");
  set(ftDate, u"Date", u"Date");
  set(ftTime, u"Time", u"Time");
  set(ftDateTime, u"Date Time", u"Date Time");
  set(ftAutoInc, u"Integer", u"Integer");
  set(ftWideString, u"String", u"WideString");
  set(ftLargeint, u"Large Int", u"Large Int");
  set(ftVariant, u"Variant", u"Variant");
  set(ftShortint, u"", u"Short Int");
  return names;
}

const String& EmptyName() {
  static const String empty;
  return empty;
}

[[noreturn]] void Unsupported(TFieldType Type, int Line) {
  SqlAssertionFailed(u"Unsupported data type \"" + SqlDataTypeName(Type) + u"\".", UnitName, Line);
}

using sqlvalue::Load;
using sqlvalue::Store;

}  // namespace

const String& SqlDataTypeName(TFieldType Type) {
  static const auto names = MakeNames(false);
  return Type >= 0 && Type < FieldTypeCount ? names[Type] : EmptyName();
}

const String& DataTypeDisplayName(TFieldType Type) {
  static const auto names = MakeNames(true);
  return Type >= 0 && Type < FieldTypeCount ? names[Type] : EmptyName();
}

int SqlDataTypeSize(TFieldType Type) {
  switch (Type) {
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftShortint:
      return 1;
    case ftVariant:
      return 260;
    default:
      Unsupported(Type, __LINE__);
  }
}

TSqlDateHolder DateTimeToSqlValue(TDateTime Value, TFieldType Type) {
  TSqlDateHolder h{};
  if (Type == ftDate) {
    Store<int32_t>(h.data(), DateToDayNumber(Value));
  } else if (Type == ftTime) {
    Store<int32_t>(h.data(), DateTimeToTimeStamp(Value).Time);
  } else {
    TTimeStamp s = DateTimeToTimeStamp(Value);
    Store<double>(h.data(), double(s.Date) * MSecsPerDayD + double(s.Time));
  }
  return h;
}

TSqlDateHolder ReadSqlDateValue(const void* Buffer, TFieldType Type) {
  TSqlDateHolder h{};
  if (Type == ftDate || Type == ftTime)
    std::memcpy(h.data(), Buffer, 4);
  else if (Type == ftDateTime)
    std::memcpy(h.data(), Buffer, 8);
  return h;
}

bool IsEmptyDateValue(const TSqlDateHolder& Holder) {
  return Load<double>(Holder.data()) == 0.0;  // negative zero too
}

bool IsNullSqlDateValue(const void* Buffer, TFieldType Type) {
  return IsEmptyDateValue(ReadSqlDateValue(Buffer, Type));
}

TDateTime SqlValueToDateTime(const TSqlDateHolder& Holder, TFieldType Type) {
  if (IsEmptyDateValue(Holder)) return 0;
  switch (Type) {
    case ftDate:
      return DayNumberToDate(Load<int32_t>(Holder.data()));
    case ftTime: {
      TTimeStamp s{Load<int32_t>(Holder.data()), 693594};
      return StampToDateTime(s);
    }
    case ftDateTime: {
      double ms = std::round(Load<double>(Holder.data()));
      // Below one millisecond (or not a number at all) reads as the empty date-time.
      if (!(ms >= 1.0) || ms > 9.0e18) return 0;
      auto whole = static_cast<int64_t>(ms);
      int64_t day = whole / 86400000;
      if (day > INT32_MAX) return 0;
      TTimeStamp s{static_cast<Integer>(whole % 86400000), static_cast<Integer>(day)};
      return StampToDateTime(s);
    }
    default:
      return 0;
  }
}

void StrToSqlDate(const void* Text, void* Result, TFieldType Type) {
  String text = Type == ftString ? AnsiToString(AnsiStringView(static_cast<const char*>(Text)))
                                 : String(static_cast<const WideChar*>(Text));
  TDateTime d = 0;
  if (!TryParseDateEx(text, 3, 0, d)) d = ParseDateEx(text, 0, 0);
  Store<int32_t>(Result, DateToDayNumber(d));
}

void VariantToSqlValue(const Variant& Value, void* Buffer, TFieldType Type, int Size) {
  const TVarData& v = Value.Data();
  switch (v.VType & varTypeMask) {
    case varEmpty:
    case varNull:
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varBoolean:
      std::memcpy(Buffer, v.VBytes, static_cast<size_t>(std::min(Size, 8)));
      return;
    case varDate: {
      if (Type != ftDate && Type != ftTime && Type != ftDateTime) SqlAssertionFailed(u"Assertion failure", UnitName, __LINE__);
      TSqlDateHolder h = DateTimeToSqlValue(v.VDate, Type);
      std::memcpy(Buffer, h.data(), Type == ftDateTime ? 8 : 4);
      return;
    }
    case varOleStr:
    case varUString: {
      const String& s = Value.StrValue();
      size_t bytes = std::min<size_t>((s.size() + 1) * 2, static_cast<size_t>(std::max(Size, 0)));
      std::memcpy(Buffer, s.c_str(), bytes);
      // A cut text still ends in a zero inside the buffer.
      if (bytes < (s.size() + 1) * 2 && Size >= 2) Store<WideChar>(static_cast<Byte*>(Buffer) + (Size / 2 - 1) * 2, 0);
      return;
    }
    case varString: {
      if (Size <= 0) return;
      const AnsiString& a = Value.AnsiValue();
      if (a.empty()) {
        std::memset(Buffer, 0, static_cast<size_t>(Size));
        return;
      }
      size_t n = std::min(a.size(), static_cast<size_t>(Size - 1));
      std::memcpy(Buffer, a.data(), n);
      static_cast<char*>(Buffer)[n] = 0;
      return;
    }
    default:
      SqlAssertionFailed(u"Unknown variant type", UnitName, __LINE__);
  }
}

void SqlValueToVariant(const void* Buffer, Variant& Value, TFieldType Type, int Size) {
  auto numeric = [&](TVarType Kind) {
    TVarData d;
    d.VType = Kind;
    std::memcpy(d.VBytes, Buffer, static_cast<size_t>(std::clamp(Size, 0, 8)));
    Value = Variant::FromData(d);
  };
  switch (Type) {
    case ftString:
      Value = Variant(AnsiToString(AnsiStringView(static_cast<const char*>(Buffer))));
      return;
    case ftWideString:
      Value = Variant(String(static_cast<const WideChar*>(Buffer)));
      return;
    case ftSmallint: numeric(varSmallint); return;
    case ftInteger:
    case ftAutoInc: numeric(varInteger); return;
    case ftBoolean:
      Value = Variant(Load<uint16_t>(Buffer) != 0);
      return;
    case ftFloat:
    case ftCurrency: numeric(varDouble); return;
    case ftDate:
    case ftTime:
    case ftDateTime:
      Value = Variant::FromDate(SqlValueToDateTime(ReadSqlDateValue(Buffer, Type), Type));
      return;
    case ftLargeint: numeric(varInt64); return;
    case ftShortint: numeric(varShortInt); return;
    default:
      SqlAssertionFailed(u"Assertion failure", UnitName, __LINE__);
  }
}

void BoolToSqlValue(bool Flag, void* Buffer) { *static_cast<Byte*>(Buffer) = Flag ? 0xFF : 0; }

String SqlValueToText(const void* Source, TFieldType SourceType) {
  auto dateText = [&](const char16_t* Fmt) {
    return FormatDateTime(Fmt, SqlValueToDateTime(ReadSqlDateValue(Source, SourceType), SourceType));
  };
  switch (SourceType) {
    case ftUnknown:
      return u"null";
    case ftString:
      return Source ? AnsiToString(AnsiStringView(static_cast<const char*>(Source))) : String();
    case ftWideString:
      return Source ? String(static_cast<const WideChar*>(Source)) : String();
    case ftBoolean:
      return Source && Load<uint16_t>(Source) != 0 ? u"True" : u"False";
    case ftSmallint:
    case ftShortint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftVariant:
      break;
    default:
      Unsupported(SourceType, __LINE__);
  }
  if (!Source) return String();
  switch (SourceType) {
    case ftSmallint: return IntToStr(int(Load<int16_t>(Source)));
    case ftShortint: return IntToStr(int(Load<int8_t>(Source)));
    case ftInteger:
    case ftAutoInc: return IntToStr(int(Load<int32_t>(Source)));
    case ftWord: return IntToStr(unsigned(Load<uint16_t>(Source)));
    case ftLargeint: return IntToStr(static_cast<long long>(Load<int64_t>(Source)));
    case ftFloat:
    case ftCurrency: return FloatToStrF(Load<double>(Source), ffGeneral, 15, 0);
    case ftDate: return dateText(u"yyyy-mm-dd");
    case ftTime: return dateText(u"hh:nn:ss");
    case ftDateTime: return dateText(u"yyyy-mm-dd hh:nn:ss");
    default: {  // ftVariant
      Variant v;
      ReadVariantValue(v, Source, SqlDataTypeSize(ftVariant));
      return VarToStr(v);
    }
  }
}

void ConvertToString(const void* Source, void* Dest, TFieldType SourceType, TFieldType DestType,
                     int DestSize, bool Pad) {
  if (DestType != ftString && DestType != ftWideString)
    SqlAssertionFailed(u"ConvertToString only convertes to ftString or ftWideString", UnitName, __LINE__);
  String text = SqlValueToText(Source, SourceType);
  if (DestSize <= 0) return;
  if (DestType == ftWideString) {
    int chars = (DestSize - 1) / 2;
    if (Pad) text = StrPadRight(text, chars, u' ');
    // Never beyond the buffer: at most chars units and the terminating zero.
    size_t n = std::min(text.size(), static_cast<size_t>(std::max(chars, 0)));
    if (DestSize < 2) return;
    std::memcpy(Dest, text.data(), n * 2);
    Store<WideChar>(static_cast<Byte*>(Dest) + n * 2, 0);
  } else {
    if (Pad) text = StrPadRight(text, DestSize - 1, u' ');
    AnsiString a = StringToAnsi(text);
    size_t n = std::min(a.size(), static_cast<size_t>(DestSize - 1));
    std::memcpy(Dest, a.data(), n);
    static_cast<char*>(Dest)[n] = 0;
  }
}

int CompareAnsiValues(const char* A, const char* B) { return CompareTrailingBlanks(A, B); }

int CompareWideValues(const WideChar* A, const WideChar* B) {
  auto trimmedLength = [](const WideChar* P) {
    size_t n = std::char_traits<char16_t>::length(P);
    while (n > 0 && P[n - 1] <= 32) --n;
    return n;
  };
  size_t na = trimmedLength(A), nb = trimmedLength(B);
  size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i)
    if (A[i] != B[i]) return int(A[i]) - int(B[i]);
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

void ReadVariantValue(Variant& Value, const void* Buffer, int Size) {
  Value = ReadStoredVariant(static_cast<const Byte*>(Buffer), Size);
}

String IndentSpaces(int Count) { return String(static_cast<size_t>(std::max(Count, 0)), u' '); }

}  // namespace ledgora::sql
