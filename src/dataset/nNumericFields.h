// The numeric base and the integer fields. TnNumericField adds right alignment, a display
// format, the format mode (zero shown blank, or blank shown as 0), sign flipping of the
// stored value, totalling flags and section colours. The integer fields store their value
// little-endian in their type's width; with FlipSign the stored value is the negation.
#pragma once

#include "nField.h"

namespace ledgora {

enum TMinMaxCheck { mmNone, mmMinimum, mmMaximum, mmBoth };

class TnNumericField : public TnField {
 public:
  explicit TnNumericField(TComponent* AOwner);
  bool CanBeTotalled = true;
  bool AllowAutoTotal = true;
  bool FlipSign = false;
  TFormatMode FormatMode = fmZeroToNull;
  bool Total = false;
  TMinMaxCheck MinMaxCheck = mmNone;
  const String& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);
  bool GetIsTotal() const override { return Total && CanBeTotalled; }
  void SetIsTotal(bool Value) override { Total = Value; }
  void SetUserFormat(const String& Value) override;
  void GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) override;
  using TnField::GetMaskedDisplayText;
  bool IsToTruncateFromLeft() const override { return true; }
  TColor GetColor(const Variant& Value, TColor DefaultColor) override;
  TSectionColors GetSectionColors() const override { return FSectionColors; }

 protected:
  String FDisplayFormat;
  TSectionColors FSectionColors;
};

class TnLargeintField : public TnNumericField {
 public:
  explicit TnLargeintField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnLargeintField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 8; }
  Int64 MinValue = 0;
  Int64 MaxValue = 0;
  void CheckMinMax(Int64 Value);
  bool GetValue(Int64& Value);
  void AddValue(Int64 Value);
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String GetControlClassName() const override { return u"TnDBSpinEdit"; }

 protected:
  Integer GetDefaultWidth() const override { return 15; }
  Int64 GetAsLargeIntV() override;
  void SetAsLargeIntV(Int64 Value) override;
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override;
  double GetAsFloatV() override;
  void SetAsFloatV(double Value) override;
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  String GetTextV(bool DisplayText) override;
};

class TnIntegerField : public TnNumericField {
 public:
  explicit TnIntegerField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnIntegerField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 4; }
  Integer MinValue = 0;
  Integer MaxValue = 0;
  bool GetMatrixControl() const { return FMatrixControl; }
  void SetMatrixControl(bool Value);
  void CheckMinMax(Integer Value);
  bool GetValue(Integer& Value);
  void AddValue(Integer Value);
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String GetControlClassName() const override { return u"TnDBSpinEdit"; }
  Int64 GetMinRange() const { return FMinRange; }
  Int64 GetMaxRange() const { return FMaxRange; }

 protected:
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override;
  Int64 GetAsLargeIntV() override { return GetAsIntegerV(); }
  void SetAsLargeIntV(Int64 Value) override;
  double GetAsFloatV() override;
  void SetAsFloatV(double Value) override;
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  String GetTextV(bool DisplayText) override;

  Int64 FMinRange = INT32_MIN;
  Int64 FMaxRange = INT32_MAX;
  bool FMatrixControl = false;
};

// The narrower integers differ only in width, range and data type.
#define LEDGORA_INTEGER_CHILD(Class, Type, Size, Lo, Hi)                     \
  class Class : public TnIntegerField {                                      \
   public:                                                                   \
    explicit Class(TComponent* AOwner);                                      \
    static const char16_t* ClassNameStatic() { return u## #Class; }          \
    const char16_t* ClassName() const override { return ClassNameStatic(); } \
    Integer DataSizeOf() const override { return Size; }                     \
  };
LEDGORA_INTEGER_CHILD(TnSmallintField, ftSmallint, 2, -32768, 32767)
LEDGORA_INTEGER_CHILD(TnShortIntField, ftShortint, 1, -128, 127)
LEDGORA_INTEGER_CHILD(TnByteField, ftByte, 1, 0, 255)
LEDGORA_INTEGER_CHILD(TnWordField, ftWord, 2, 0, 65535)
LEDGORA_INTEGER_CHILD(TnAutoIncField, ftAutoInc, 4, INT32_MIN, INT32_MAX)
#undef LEDGORA_INTEGER_CHILD

// The number format of DisplayFormat: the picture formatter with the process settings.
String FormatWithDisplayFormat(const String& DisplayFormat, double Value);

}  // namespace ledgora
