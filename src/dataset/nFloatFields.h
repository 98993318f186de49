// Float, fixed and money fields. A float field stores an IEEE double (the negation of its
// value with FlipSign), rounds to its decimals on write when UseRounding is on, compares at
// its decimals with a fixed tolerance of 0.5001 units of the last place, and checks digits
// and limits. The money field always rounds, formats with the settings of the currency its
// code field names, and gives its Variant value as a money value with that currency.
#pragma once

#include "nBaseDataSet.h"
#include "nNumericFields.h"
#include "SysUtils.h"
#include "uDomains.h"
#include "uNumberMask.h"

namespace ledgora {

class TnFloatField : public TnNumericField {
 public:
  explicit TnFloatField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnFloatField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return 8; }

  bool UseRounding = false;
  double MinValue = 0;
  double MaxValue = 0;
  TMinMaxCheck MinMaxCheck = mmNone;

  virtual Integer GetMaxDigits() const { return 0; }
  virtual Integer GetDecimals() { return 8; }
  // The value (0 when null); false when null.
  virtual bool GetValue(double& Value);
  double GetAsFloatNoFlip();
  void SetAsFloatNoFlip(double Value);
  double GetAsFloatRounded();
  void SetAsFloatNoRound(double Value);
  double GetFloatNoFlip(bool NoFlip) override { return NoFlip ? GetAsFloatNoFlip() : GetAsFloat(); }

  void AddValue(double Value);
  void AddValueNoRound(double Value);
  void FlipValue();
  bool EqualFloat(double Value);
  bool LessFloat(double Value);
  bool GreatFloat(double Value);
  void CheckMinMax(double Value);
  void CheckMaxDigits();
  void ValidateNewValue(const Variant& NewValue);
  virtual String FormatValue(double Value, bool DisplayText);

  void SetDomainName(const String& Value) override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String GetAsQuestionString() override;
  String GetControlClassName() const override { return u"TnDBCalcEdit"; }
  void GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) override;
  using TnField::GetMaskedDisplayText;
  double CalcTotalValue(double TotalValue) override { return TotalValue; }
  String FormatTotalValue(double Value) override { return FormatValue(Value, true); }
  double RoundValue(double Value) override;

 protected:
  virtual TFloatFormat GetFloatFormat(bool DisplayText);
  void DoBeforeChange(Variant& NewValue) override;
  void CheckDigits(double Value);
  double GetAsFloatV() override;
  void SetAsFloatV(double Value) override;
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override;
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  bool GetIsNullV() override;
  String GetTextV(bool DisplayText) override;
  void WriteStored(double Value);

  bool FZeroIsNull = false;
  bool FIntervalIsNull = false;
};

class TnFixedField : public TnFloatField {
 public:
  explicit TnFixedField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnFixedField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }

 protected:
  TFloatFormat GetFloatFormat(bool) override { return ffFixed; }
};

class TnStringField;

class TnCurrencyField : public TnFloatField {
 public:
  explicit TnCurrencyField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnCurrencyField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }

  Integer GetDecimals() override;
  virtual String GetDefaultDomainName() const { return String(); }
  virtual void GetCurrencySettings(TCurrencySettings& Settings);
  TnStringField* GetCurrCodeField() const;
  void SetCurrCodeField(TnStringField* Value);
  String GetCurrencyCode();
  TDisplayType GetDisplayType() const;
  void RefreshCurrencySettings();
  // The currency field of aField: itself, or null (wrapping float fields come later).
  static TnCurrencyField* GetCurrencyField(TField* aField);
  static TnStringField* GetCurrencyCodeField(TField* aField);

  void SetDomainName(const String& Value) override;
  void ApplyDomain() override;
  bool IsDomainNameStored() override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  String FormatValue(double Value, bool DisplayText) override;
  void GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) override;
  void GetMaskedDisplayText(String& Text, String& Mask) override;
  void GetMaskedDisplayText(double Value, const TCurrencySettings& Settings, String& Text, String& Mask);
  String GetGraphFormatString();
  bool GetIsFXDomain() const { return FIsFXDomain; }

 protected:
  TFloatFormat GetFloatFormat(bool DisplayText) override { return DisplayText ? ffCurrency : ffFixed; }
  Variant GetAsVariantV() override;
  String GetTextV(bool DisplayText) override;
  void SetAsFloatV(double Value) override;
  void CheckCurrCodeField();
  bool NeedsSettings();
  void GetPrintSettings(TCurrencySettings& Settings);

 private:
  TCurrencySettings FCurrencySettings;
  String FCachedCode;  // the code the cached settings are for
  bool FSettingsNeedLoading = true;
  bool FIsFXDomain = false;
};

}  // namespace ledgora
