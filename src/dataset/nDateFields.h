// Boolean, date and time fields. Storage: a Boolean is a 16-bit word (0 false, 1 written for
// true, any non-zero read as true); TnBoolStrField keeps Y/N as a one-character text. A date
// is a 32-bit day number (0001-01-01 = 1; 0 none), a time 32-bit milliseconds since
// midnight, a date-time a double of milliseconds (day number * 86,400,000 + time). A date or
// date-time that reads as exactly 0 is null; a time of midnight is a value.
#pragma once

#include "nField.h"

namespace ledgora {

class TnBooleanField : public TnField {
 public:
  explicit TnBooleanField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnBooleanField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 2; }
  virtual bool GetValue(bool& Value);
  const String& GetDisplayValues() const { return FDisplayValues; }
  // "True;False"; empty restores "Yes" and "No".
  void SetDisplayValues(const String& Value);
  String FormatValue(bool Value) const { return Value ? FTextValues[1] : FTextValues[0]; }
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String GetControlClassName() const override { return u"TnDBCheckBox"; }

 protected:
  Integer GetDefaultWidth() const override;
  bool GetAsBooleanV() override;
  void SetAsBooleanV(bool Value) override;
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;

  String FDisplayValues;
  String FTextValues[2] = {u"No", u"Yes"};  // false, true
};

class TnBoolStrField : public TnBooleanField {
 public:
  explicit TnBoolStrField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnBoolStrField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return GetSize() + 1; }
  bool GetValue(bool& Value) override;

 protected:
  void CheckTypeSize(Integer Value) override;
  void SetAsBooleanV(bool Value) override;
};

class TnDateTimeField : public TnField {
 public:
  explicit TnDateTimeField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnDateTimeField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 8; }
  bool UseSeconds = true;
  const String& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);
  virtual bool GetValue(TDateTime& Value);
  virtual String GetTimeFormat() const;
  String GetDateTimeFormat();
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;

 protected:
  Integer GetDefaultWidth() const override;
  TDateTime GetAsDateTimeV() override;
  void SetAsDateTimeV(TDateTime Value) override;
  double GetAsFloatV() override { return GetAsDateTimeV(); }
  void SetAsFloatV(double Value) override { SetAsDateTimeV(Value); }
  String GetAsStringV() override { return GetTextV(false); }
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  String GetTextV(bool DisplayText) override;
  // Decodes the stored bytes by data type.
  bool ReadStamp(TDateTime& Value);

  String FDisplayFormat;
};

class TnDateField : public TnDateTimeField {
 public:
  explicit TnDateField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnDateField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 4; }
  String GetControlClassName() const override { return u"TnDBCalEdit"; }
  // The period-id field of the same record that follows this date; only a period-id field
  // (or none) is taken, anything else is ignored.
  TnField* GetPeriodIDField() const { return GetRelatedField(); }
  void SetPeriodIDField(TnField* Value);
  const String& GetPeriodIDFieldName() const { return FPeriodIDFieldName; }
  void SetPeriodIDFieldName(const String& Value) { FPeriodIDFieldName = Value; }

 private:
  String FPeriodIDFieldName;
};

class TnTimeField : public TnDateTimeField {
 public:
  explicit TnTimeField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnTimeField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 4; }
  bool GetValue(TDateTime& Value) override;
  String GetControlClassName() const override { return u"TnDBTimeEdit"; }

 protected:
  void SetAsDateTimeV(TDateTime Value) override;
};

}  // namespace ledgora
