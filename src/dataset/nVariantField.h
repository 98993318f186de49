// TnVariantField: a value of any simple type, a text or a money value, kept in the stored
// variant layout (nVariantStorage.h) in a slot of Size + 4 bytes.
#pragma once

#include "Strings.h"
#include "nField.h"

namespace ledgora {

class TnVariantField : public TnField {
 public:
  explicit TnVariantField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnVariantField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return GetSize() + 4; }
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;

 protected:
  Integer GetDefaultWidth() const override { return GetSize(); }
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  bool GetAsBooleanV() override { return GetAsVariantV().AsBoolean(); }
  void SetAsBooleanV(bool Value) override { SetVarValue(Variant(Value)); }
  TDateTime GetAsDateTimeV() override;
  void SetAsDateTimeV(TDateTime Value) override { SetVarValue(Variant::FromDate(Value)); }
  double GetAsFloatV() override;
  void SetAsFloatV(double Value) override { SetVarValue(Variant(Value)); }
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override { SetVarValue(Variant(Value)); }
  String GetAsStringV() override { return VarToStr(GetAsVariantV()); }
  void SetAsStringV(const String& Value) override { SetVarValue(Variant(StringToAnsi(Value))); }
};

}  // namespace ledgora
