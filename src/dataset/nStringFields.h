// Text fields: TnStringField (8-bit ANSI storage with valid-character sets that a domain can
// narrow, trailing-blank trimming and conversions), TnWideStringField (UTF-16 storage), the
// case fields and the right-aligned reference field.
//
// Storage: a string field's value is Size ANSI bytes and a #0 (data size Size + 1); a wide
// string field's Size UTF-16 units and a zero unit (Size * 2 + 2). The null flag of the
// record tells null from empty.
#pragma once

#include "nDatasetServices.h"
#include "nField.h"

namespace ledgora {

class TnStringField : public TnField {
 public:
  explicit TnStringField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnStringField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }

  Integer DataSizeOf() const override { return GetSize() + 1; }
  bool AutoTrim = true;
  bool Transliterate = true;
  bool GetStrictValidation() const { return FStrictValidation; }
  void SetStrictValidation(bool Value);
  void SetDomainName(const String& Value) override;
  void ApplyDomain() override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  bool FilterChar(WideChar& Ch) override;
  Integer GetDomainOrDisplayWidth() override;
  // Resets the sets to the default; with a valid-characters setting for aDomain, strict
  // validation over 0-9, A-Z and the setting's characters.
  void InitialiseCharValidationFromDomain(StringView aDomain);
  virtual bool IsValidValue(const String& Value);
  virtual bool ValidDataType(Integer FieldType) const { return FieldType == zvStringType; }
  // Reads the text; false when null.
  virtual bool GetValue(AnsiString& Value);
  virtual bool GetValue(String& Value);
  virtual bool IsSizeStored();

 protected:
  void CheckTypeSize(Integer Value) override;
  Integer GetDefaultWidth() const override { return GetSize(); }
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  AnsiString GetAsAnsiStringV() override;
  void SetAsAnsiStringV(const AnsiString& Value) override;
  bool GetAsBooleanV() override;
  void SetAsBooleanV(bool Value) override;
  TDateTime GetAsDateTimeV() override;
  void SetAsDateTimeV(TDateTime Value) override;
  double GetAsFloatV() override;
  void SetAsFloatV(double Value) override;
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  String GetTextV(bool DisplayText) override;
  virtual void InitialiseCharValidation();
  // "The Value "%s" contains characters not valid for %s" unless the dataset is filtering.
  void CheckStrict(const String& Value);

  bool FValidationInitialised = false;
  bool FHasStrictValidationChars = false;
  TFieldChars FStrictValidChars;
  bool FStrictValidation = false;
  TFieldChars FDefaultValidChars;
};

class TnWideStringField : public TnStringField {
 public:
  explicit TnWideStringField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnWideStringField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return GetSize() * 2 + 2; }
  bool ValidDataType(Integer FieldType) const override { return FieldType == zvUStringType; }
  bool GetValue(AnsiString& Value) override;
  bool GetValue(String& Value) override;

 protected:
  void SetAsStringV(const String& Value) override;
  void SetAsAnsiStringV(const AnsiString& Value) override;
  AnsiString GetAsAnsiStringV() override;
  Variant GetAsVariantV() override;
};

class TnCaseField : public TnStringField {
 public:
  using TnStringField::TnStringField;
  virtual bool IsUpperCase() const = 0;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  bool FilterChar(WideChar& Ch) override;

 protected:
  void SetAsStringV(const String& Value) override;
};

class TnUpperField : public TnCaseField {
 public:
  using TnCaseField::TnCaseField;
  static const char16_t* ClassNameStatic() { return u"TnUpperField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  bool IsUpperCase() const override { return true; }
};

class TnLowerField : public TnCaseField {
 public:
  using TnCaseField::TnCaseField;
  static const char16_t* ClassNameStatic() { return u"TnLowerField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  bool IsUpperCase() const override { return false; }
};

class TnReferenceField : public TnStringField {
 public:
  explicit TnReferenceField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnReferenceField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
};

}  // namespace ledgora
