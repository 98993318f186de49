// The numeric base and the integer fields.
#include "nNumericFields.h"

#include <cmath>
#include <cstring>

#include "Format.h"
#include "SysUtils.h"
#include "uException.h"
#include "uNumberPicture.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

TFieldChars NumberChars(bool Signed) {
  TFieldChars s;
  s.Include(Byte('+'));
  if (Signed) s.Include(Byte('-'));
  for (int c = '0'; c <= '9'; ++c) s.Include(static_cast<Byte>(c));
  return s;
}

}  // namespace

String FormatWithDisplayFormat(const String& DisplayFormat, double Value) {
  return FormatPicture(DisplayFormat, Value, FormatSettings());
}

// ---- TnNumericField ----

TnNumericField::TnNumericField(TComponent* AOwner) : TnField(AOwner) {
  SetAlignment(taRightJustify);
  FSectionColors.InitColor(0);
}

void TnNumericField::SetDisplayFormat(const String& Value) {
  if (Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  PropertyChanged(false);
}

void TnNumericField::SetUserFormat(const String& Value) {
  if (Value == GetUserFormat()) return;
  TnField::SetUserFormat(Value);
  FSectionColors.InitColor(0);
  FSectionColors.InitFormat(Value);
}

TColor TnNumericField::GetColor(const Variant& Value, TColor DefaultColor) {
  return FSectionColors.GetColorEx(Value, DefaultColor);
}

void TnNumericField::GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) {
  Mask.clear();
  if (!GetUserFormat().empty()) {
    TnField::GetMaskedDisplayText(Value, Text, Mask);
    return;
  }
  if (VarIsNull(Value) || VarIsEmpty(Value)) {
    Text = FormatMode == fmNullToZero ? String(u"0") : String();
    return;
  }
  if (FormatMode == fmZeroToNull && Value.AsDouble() == 0) {
    Text.clear();
    return;
  }
  TnField::GetMaskedDisplayText(Value, Text, Mask);
}

// ---- TnLargeintField ----

TnLargeintField::TnLargeintField(TComponent* AOwner) : TnNumericField(AOwner) {
  SetDataType(ftLargeint);
  FValidChars = NumberChars(true);
}

bool TnLargeintField::GetValue(Int64& Value) {
  Byte b[8];
  if (!ReadData(b)) {
    Value = 0;
    return false;
  }
  std::memcpy(&Value, b, 8);
  if (FlipSign) Value = static_cast<Int64>(0 - static_cast<UInt64>(Value));
  return true;
}

void TnLargeintField::CheckMinMax(Int64 Value) {
  if ((MinMaxCheck == mmMinimum || MinMaxCheck == mmBoth) && Value < MinValue)
    throw FieldException(u"Field '%s' must be greater than or equal to %d", {GetDisplayName(), MinValue}, this);
  if ((MinMaxCheck == mmMaximum || MinMaxCheck == mmBoth) && Value > MaxValue)
    throw FieldException(u"Field '%s' must be less than or equal to %d", {GetDisplayName(), MaxValue}, this);
}

Int64 TnLargeintField::GetAsLargeIntV() {
  Int64 v;
  GetValue(v);
  return v;
}

void TnLargeintField::SetAsLargeIntV(Int64 Value) {
  CheckMinMax(Value);
  if (FlipSign) {
    if (Value == INT64_MIN) throw EIntOverflow();
    Value = -Value;
  }
  SetData(&Value);
}

Integer TnLargeintField::GetAsIntegerV() { return static_cast<Integer>(GetAsLargeIntV()); }
void TnLargeintField::SetAsIntegerV(Integer Value) { SetAsLargeIntV(Value); }
double TnLargeintField::GetAsFloatV() { return static_cast<double>(GetAsLargeIntV()); }

void TnLargeintField::SetAsFloatV(double Value) {
  const double t = std::trunc(Value);
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) throw ERangeError();
  SetAsLargeIntV(static_cast<Int64>(t));
}

String TnLargeintField::GetAsStringV() {
  Int64 v;
  return GetValue(v) ? IntToStr(static_cast<long long>(v)) : String();
}

Variant TnLargeintField::GetAsVariantV() {
  Int64 v;
  return GetValue(v) ? Variant(static_cast<long long>(v)) : Variant::Null();
}

Variant TnLargeintField::ConvertText(const String& Value) {
  Int64 v;
  if (!TryStrToInt64(Trim(Value), v)) throw EConvertError(u"'%s' is not a valid integer value", {Value});
  return Variant(static_cast<long long>(v));
}

void TnLargeintField::SetAsStringV(const String& Value) {
  if (Value.empty()) Clear();
  else SetAsLargeIntV(ConvertText(Value).AsInt64());
}

void TnLargeintField::SetVarValue(const Variant& Value) {
  if (IsStringVariant(Value)) SetAsStringV(VarToStr(Value));
  else SetAsLargeIntV(Value.AsInt64());
}

String TnLargeintField::GetTextV(bool) {
  Int64 v;
  if (!GetValue(v)) {
    if (FormatMode != fmNullToZero) return String();
    return FDisplayFormat.empty() ? String(u"0") : FormatWithDisplayFormat(FDisplayFormat, 0);
  }
  if (v == 0 && FormatMode == fmZeroToNull) return String();
  return FDisplayFormat.empty() ? IntToStr(static_cast<long long>(v))
                                : FormatWithDisplayFormat(FDisplayFormat, static_cast<double>(v));
}

void TnLargeintField::AddValue(Int64 Value) {
  Int64 r;
  if (__builtin_add_overflow(GetAsLargeIntV(), Value, &r)) throw EIntOverflow();
  SetAsLargeIntV(r);
}

// ---- TnIntegerField ----

TnIntegerField::TnIntegerField(TComponent* AOwner) : TnNumericField(AOwner) {
  SetDataType(ftInteger);
  FValidChars = NumberChars(true);
}

#define LEDGORA_INTEGER_CHILD_CTOR(Class, Type, Lo, Hi, Signed) \
  Class::Class(TComponent* AOwner) : TnIntegerField(AOwner) {  \
    SetDataType(Type);                                          \
    FMinRange = Lo;                                             \
    FMaxRange = Hi;                                             \
    FValidChars = NumberChars(Signed);                          \
  }
LEDGORA_INTEGER_CHILD_CTOR(TnSmallintField, ftSmallint, -32768, 32767, true)
LEDGORA_INTEGER_CHILD_CTOR(TnShortIntField, ftShortint, -128, 127, true)
LEDGORA_INTEGER_CHILD_CTOR(TnByteField, ftByte, 0, 255, false)
LEDGORA_INTEGER_CHILD_CTOR(TnWordField, ftWord, 0, 65535, false)
LEDGORA_INTEGER_CHILD_CTOR(TnAutoIncField, ftAutoInc, INT32_MIN, INT32_MAX, true)
#undef LEDGORA_INTEGER_CHILD_CTOR

void TnIntegerField::SetMatrixControl(bool Value) {
  FMatrixControl = Value;
  if (Value) MatrixRepeated = false;
}

bool TnIntegerField::GetValue(Integer& Value) {
  Byte b[4] = {0, 0, 0, 0};
  if (!ReadData(b)) {
    Value = 0;
    return false;
  }
  switch (GetDataType()) {
    case ftSmallint:
      Value = static_cast<SmallInt>(b[0] | (b[1] << 8));
      break;
    case ftShortint:
      Value = static_cast<ShortInt>(b[0]);
      break;
    case ftByte:
      Value = b[0];
      break;
    case ftWord:
      Value = static_cast<Word>(b[0] | (b[1] << 8));
      break;
    default:
      std::memcpy(&Value, b, 4);
      break;
  }
  if (FlipSign) Value = static_cast<Integer>(0u - static_cast<Cardinal>(Value));
  return true;
}

void TnIntegerField::CheckMinMax(Integer Value) {
  if ((MinMaxCheck == mmMinimum || MinMaxCheck == mmBoth) && Value < MinValue)
    throw FieldException(u"Field '%s' must be greater than or equal to %d", {GetDisplayName(), MinValue}, this);
  if ((MinMaxCheck == mmMaximum || MinMaxCheck == mmBoth) && Value > MaxValue)
    throw FieldException(u"Field '%s' must be less than or equal to %d", {GetDisplayName(), MaxValue}, this);
}

Integer TnIntegerField::GetAsIntegerV() {
  Integer v;
  GetValue(v);
  return v;
}

void TnIntegerField::SetAsIntegerV(Integer Value) {
  CheckMinMax(Value);
  if (Value < FMinRange || Value > FMaxRange)
    throw FieldException(u"Field '%s' must be between %d and %d",
                         {GetDisplayName(), static_cast<Integer>(FMinRange), static_cast<Integer>(FMaxRange)}, this);
  Int64 stored = Value;
  if (FlipSign) {
    if (Value == INT32_MIN) throw EIntOverflow();
    stored = -stored;
  }
  Byte b[4];
  const Cardinal u = static_cast<Cardinal>(static_cast<Integer>(stored));
  for (int i = 0; i < 4; ++i) b[i] = static_cast<Byte>(u >> (8 * i));
  SetData(b);
}

void TnIntegerField::SetAsLargeIntV(Int64 Value) {
  if (Value < INT32_MIN || Value > INT32_MAX) throw ERangeError();
  SetAsIntegerV(static_cast<Integer>(Value));
}

double TnIntegerField::GetAsFloatV() { return GetAsIntegerV(); }

void TnIntegerField::SetAsFloatV(double Value) {
  const double t = std::trunc(Value);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw ERangeError();
  SetAsIntegerV(static_cast<Integer>(t));
}

String TnIntegerField::GetAsStringV() {
  Integer v;
  return GetValue(v) ? IntToStr(v) : String();
}

Variant TnIntegerField::GetAsVariantV() {
  Integer v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

Variant TnIntegerField::ConvertText(const String& Value) { return Variant(ParseInteger(Value, false)); }

void TnIntegerField::SetAsStringV(const String& Value) {
  if (Value.empty()) Clear();
  else SetAsIntegerV(ConvertText(Value).AsInteger());
}

void TnIntegerField::SetVarValue(const Variant& Value) {
  if (IsStringVariant(Value)) SetAsStringV(VarToStr(Value));
  else SetAsIntegerV(Value.AsInteger());
}

String TnIntegerField::GetTextV(bool) {
  Integer v;
  if (!GetValue(v)) {
    if (FormatMode != fmNullToZero) return String();
    return FDisplayFormat.empty() ? String(u"0") : FormatWithDisplayFormat(FDisplayFormat, 0);
  }
  if (v == 0 && FormatMode == fmZeroToNull) return String();
  return FDisplayFormat.empty() ? IntToStr(v) : FormatWithDisplayFormat(FDisplayFormat, v);
}

void TnIntegerField::AddValue(Integer Value) {
  Integer r;
  if (__builtin_add_overflow(GetAsIntegerV(), Value, &r)) throw EIntOverflow();
  SetAsIntegerV(r);
}

}  // namespace ledgora
