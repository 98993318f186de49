// Boolean, date and time fields.
#include "nDateFields.h"

#include <cmath>
#include <cstring>

#include "DateTime.h"
#include "DomainFields.h"
#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uDateUtils.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

constexpr double kMSecsPerDay = 86400000.0;
constexpr Integer kDateDelta = 693594;  // day number of 1899-12-30

}  // namespace

// ---- TnBooleanField ----

TnBooleanField::TnBooleanField(TComponent* AOwner) : TnField(AOwner) { SetDataType(ftBoolean); }

bool TnBooleanField::GetValue(bool& Value) {
  Byte b[8] = {};  // room for any fixed size a row slot holds
  if (!ReadData(b)) {
    Value = false;
    return false;
  }
  Value = (b[0] | b[1]) != 0;
  return true;
}

bool TnBooleanField::GetAsBooleanV() {
  bool v;
  GetValue(v);
  return v;
}

void TnBooleanField::SetAsBooleanV(bool Value) {
  const Byte b[2] = {static_cast<Byte>(Value ? 1 : 0), 0};
  SetData(b);
}

String TnBooleanField::GetAsStringV() {
  bool v;
  return GetValue(v) ? FormatValue(v) : String();
}

Variant TnBooleanField::GetAsVariantV() {
  bool v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

Integer TnBooleanField::GetDefaultWidth() const {
  return static_cast<Integer>(std::max(FTextValues[0].size(), FTextValues[1].size()));
}

void TnBooleanField::SetDisplayValues(const String& Value) {
  if (Value == FDisplayValues) return;
  FDisplayValues = Value;
  if (Value.empty()) {
    FTextValues[0] = u"No";
    FTextValues[1] = u"Yes";
  } else {
    const size_t p = Value.find(u';');
    const String first = Value.substr(0, p == String::npos ? Value.size() : p);
    const String rest = p == String::npos ? String() : Value.substr(p + 1);
    FTextValues[1] = first.substr(0, 255);
    FTextValues[0] = rest.substr(0, 255);
  }
  PropertyChanged(true);
}

Variant TnBooleanField::ConvertText(const String& Value) {
  const size_t len = Value.size();
  if (len == 0) {
    if (FTextValues[0].empty()) return Variant(false);
    if (FTextValues[1].empty()) return Variant(true);
    return Variant::Null();
  }
  auto prefixMatch = [&](const String& Candidate) {
    return AnsiSameText(Value, StringView(Candidate).substr(0, std::min(len, Candidate.size()))) &&
           Candidate.size() >= len;
  };
  if (prefixMatch(FTextValues[0])) return Variant(false);
  if (prefixMatch(FTextValues[1])) return Variant(true);
  if (prefixMatch(u"False")) return Variant(false);
  if (prefixMatch(u"True")) return Variant(true);
  return Variant::Null();
}

void TnBooleanField::SetAsStringV(const String& Value) { SetAsVariant(ConvertText(Value)); }

void TnBooleanField::SetVarValue(const Variant& Value) {
  if (IsStringVariant(Value)) SetAsStringV(VarToStr(Value));
  else SetAsBooleanV(Value.AsBoolean());
}

// ---- TnBoolStrField ----

TnBoolStrField::TnBoolStrField(TComponent* AOwner) : TnBooleanField(AOwner) {
  SetDataType(ftString);
  TField::SetSize(1);
}

void TnBoolStrField::CheckTypeSize(Integer Value) {
  if (Value != 1) DatabaseError(SDB::InvalidFieldSize);
}

bool TnBoolStrField::GetValue(bool& Value) {
  char b[2] = {0, 0};
  Value = false;
  if (!ReadData(b)) return false;
  const AnsiString a(b, strnlen(b, 1));
  const Variant v = ConvertText(AnsiToString(a));
  Value = VarIsNull(v) ? false : v.AsBoolean();
  return true;
}

void TnBoolStrField::SetAsBooleanV(bool Value) {
  const AnsiString a = StringToAnsi(FormatValue(Value));
  char b[2] = {a.empty() ? char(0) : a[0], 0};
  SetData(b);
}

// ---- TnDateTimeField ----

TnDateTimeField::TnDateTimeField(TComponent* AOwner) : TnField(AOwner) {
  SetAlignment(taRightJustify);
  SetDataType(ftDateTime);
}

TnDateField::TnDateField(TComponent* AOwner) : TnDateTimeField(AOwner) { SetDataType(ftDate); }

void TnDateField::SetPeriodIDField(TnField* Value) {
  if (!Value || dynamic_cast<TnPeriodIDField*>(Value)) SetRelatedField(Value);
}

TnTimeField::TnTimeField(TComponent* AOwner) : TnDateTimeField(AOwner) { SetDataType(ftTime); }

Integer TnDateTimeField::GetDefaultWidth() const {
  switch (GetDataType()) {
    case ftDate:
      return 11;
    case ftTime:
      return 10;
    default:
      return 20;
  }
}

void TnDateTimeField::SetDisplayFormat(const String& Value) {
  if (Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  PropertyChanged(false);
}

bool TnDateTimeField::ReadStamp(TDateTime& Value) {
  Byte b[8];
  Value = 0;
  if (!ReadData(b)) return false;
  TTimeStamp stamp;
  switch (GetDataType()) {
    case ftDate: {
      Integer day;
      std::memcpy(&day, b, 4);
      Value = day == 0 ? 0 : DayNumberToDate(day);
      return Value != 0;
    }
    case ftTime: {
      std::memcpy(&stamp.Time, b, 4);
      stamp.Date = kDateDelta;
      Value = StampToDateTime(stamp);
      return true;
    }
    default: {
      double ms;
      std::memcpy(&ms, b, 8);
      Value = StampToDateTime(MSecsToStamp(ms));
      return Value != 0;
    }
  }
}

bool TnDateTimeField::GetValue(TDateTime& Value) {
  const bool present = ReadStamp(Value);
  return present && Value != 0;
}

bool TnTimeField::GetValue(TDateTime& Value) {
  Byte b[4];
  Value = 0;
  if (!ReadData(b)) return false;
  Integer ms;
  std::memcpy(&ms, b, 4);
  if (ms == INT32_MIN) return false;
  TTimeStamp stamp;
  stamp.Time = ms;
  stamp.Date = kDateDelta;
  Value = StampToDateTime(stamp);
  return true;
}

TDateTime TnDateTimeField::GetAsDateTimeV() {
  TDateTime v;
  return GetValue(v) ? v : 0;
}

Variant TnDateTimeField::GetAsVariantV() {
  TDateTime v;
  return GetValue(v) ? Variant::FromDate(v) : Variant::Null();
}

void TnDateTimeField::SetAsDateTimeV(TDateTime Value) {
  if (Value == 0) {
    Clear();
    return;
  }
  switch (GetDataType()) {
    case ftDate: {
      const Integer day = DateToDayNumber(Value);
      SetData(&day);
      return;
    }
    case ftTime: {
      const Integer ms = DateTimeToTimeStamp(Value).Time;
      SetData(&ms);
      return;
    }
    default: {
      const double ms = TimeStampToMSecs(DateTimeToTimeStamp(Value));
      SetData(&ms);
      return;
    }
  }
}

void TnTimeField::SetAsDateTimeV(TDateTime Value) {
  if (!UseSeconds) {
    Word h, m, s, ms;
    DecodeTime(Value, h, m, s, ms);
    Value = EncodeTime(h, m, 0, 0);
  }
  if (Value == 0) {
    // Midnight is a time, not null.
    const Integer zero = 0;
    SetData(&zero);
    return;
  }
  TnDateTimeField::SetAsDateTimeV(Value);
}

String TnDateTimeField::GetTimeFormat() const {
  return UseSeconds ? FormatSettings().LongTimeFormat : FormatSettings().ShortTimeFormat;
}

String TnDateTimeField::GetDateTimeFormat() {
  if (UseSeconds) return String();
  TDateTime v;
  if (!GetValue(v)) return String();
  Word h, m, s, ms;
  DecodeTime(v, h, m, s, ms);
  if (h == 0 && m == 0 && s == 0) return String();
  return FormatSettings().ShortDateFormat + u" " + FormatSettings().ShortTimeFormat;
}

String TnDateTimeField::GetTextV(bool DisplayText) {
  TDateTime v;
  if (!GetValue(v)) return String();
  String fmt;
  if (DisplayText && !FDisplayFormat.empty()) fmt = FDisplayFormat;
  else if (GetDataType() == ftDate) fmt = FormatSettings().ShortDateFormat;
  else if (GetDataType() == ftTime) fmt = GetTimeFormat();
  else fmt = GetDateTimeFormat();
  return fmt.empty() ? DateTimeToStr(v) : FormatDateTime(fmt, v);
}

Variant TnDateTimeField::ConvertText(const String& Value) {
  if (Trim(Value).empty()) return Variant::Null();
  switch (GetDataType()) {
    case ftDate:
      return Variant::FromDate(ParseDate(Value));
    case ftTime:
      return Variant::FromDate(ParseTime(Value));
    default:
      return Variant::FromDate(ParseDateTime(Value, 0, GetStartDate()));
  }
}

void TnDateTimeField::SetAsStringV(const String& Value) {
  if (Trim(Value).empty()) Clear();
  else SetAsDateTimeV(ConvertText(Value).AsDate());
}

void TnDateTimeField::SetVarValue(const Variant& Value) { SetAsDateTimeV(Value.AsDate()); }

}  // namespace ledgora
