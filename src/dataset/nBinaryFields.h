// Byte, BCD and blob fields. Byte fields keep DataSize raw bytes (variable bytes the
// platform's length-prefixed form); the BCD field keeps the platform's 34-byte BCD record
// (precision byte, sign-and-places byte, 32 bytes of packed digits, high nibble first) and is
// handled as Currency; blob fields keep their data in the dataset's blob streams.
#pragma once

#include "Currency.h"
#include "Strings.h"
#include "nNumericFields.h"

namespace ledgora {

class TStringList;

class TStream;

// The platform's BCD record.
struct TBcd {
  Byte Precision = 0;          // digits, 1..64
  Byte SignSpecialPlaces = 0;  // bit 7 negative, bit 6 special, bits 0..5 decimal places
  Byte Fraction[32] = {};      // digits, two per byte, high nibble first
};
constexpr Integer BcdSize = 34;
void CurrToBCD(Currency Value, TBcd& Bcd, Integer Precision, Integer Decimals);
// False when the value does not fit a Currency.
bool BCDToCurr(const TBcd& Bcd, Currency& Value);
void BcdToBytes(const TBcd& Bcd, Byte* Data);
TBcd BytesToBcd(const Byte* Data);

class TnBinaryField : public TnField {
 public:
  explicit TnBinaryField(TComponent* AOwner) : TnField(AOwner) {}

 protected:
  void CheckTypeSize(Integer Value) override;
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override;
  String GetTextV(bool) override { return u"(" + FieldTypeName(GetDataType()) + u")"; }
};

class TnBytesField : public TnBinaryField {
 public:
  explicit TnBytesField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnBytesField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return GetSize(); }
};

class TnVarBytesField : public TnBytesField {
 public:
  explicit TnVarBytesField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnVarBytesField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return GetSize() + 2; }
};

class TnBCDField : public TnNumericField {
 public:
  explicit TnBCDField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnBCDField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  Integer DataSizeOf() const override { return BcdSize; }
  bool GetCurrency() const { return FCurrency; }
  void SetCurrency(bool Value);
  Currency MinValue;
  Currency MaxValue;
  TMinMaxCheck MinMaxCheck = mmNone;
  Integer Precision = 0;
  void CheckMinMax(Currency Value);
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;

 protected:
  void CheckTypeSize(Integer Value) override;
  Integer GetDefaultWidth() const override { return Precision >= 1 ? Precision + 1 : 10; }
  bool GetValue(Currency& Value);
  Currency GetAsCurrencyV() override;
  void SetAsCurrencyV(Currency Value) override;
  double GetAsFloatV() override { return GetAsCurrencyV().ToDouble(); }
  void SetAsFloatV(double Value) override { SetAsCurrencyV(Currency(Value)); }
  Integer GetAsIntegerV() override;
  void SetAsIntegerV(Integer Value) override { SetAsCurrencyV(Currency(Value)); }
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override { SetAsVariant(ConvertText(Value)); }
  Variant GetAsVariantV() override;
  void SetVarValue(const Variant& Value) override { SetAsCurrencyV(Value.AsCurrency()); }
  String GetTextV(bool DisplayText) override;

 private:
  bool FCurrency = false;
};

class TnBlobField : public TnField {
 public:
  explicit TnBlobField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnBlobField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  bool IsBlob() const override { return true; }
  Integer DataSizeOf() const override { return 0; }
  bool Transliterate = false;
  virtual Integer GetBlobSize();
  bool GetModified();
  void SetModified(bool Value);
  TFieldType GetBlobType() const { return GetDataType(); }
  // Only the platform's blob types are taken; others are ignored.
  void SetBlobType(TFieldType Value);
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  // Another blob field: its bytes are copied; null: the field is cleared; any other field:
  // its value is taken.
  void Assign(TField* Source);
  // The list's text, one line per string, becomes the field's text.
  void Assign(const TStringList& Source);
  // The list takes the field's text, split into lines.
  void AssignTo(TStringList& Dest);
  void Clear() override;
  void FreeBuffers() override;

 protected:
  String GetAsStringV() override;
  void SetAsStringV(const String& Value) override;
  AnsiString GetAsAnsiStringV() override { return StringToAnsi(GetAsStringV()); }
  void SetAsAnsiStringV(const AnsiString& Value) override { SetAsStringV(AnsiToString(Value)); }
  Variant GetAsVariantV() override { return Variant(GetAsStringV()); }
  void SetVarValue(const Variant& Value) override { SetAsStringV(VarToStr(Value)); }
  bool GetIsNullV() override;
  String GetTextV(bool) override { return u"(" + FieldTypeName(GetDataType()) + u")"; }

 private:
  bool FModified = false;
  Integer FModifiedRecord = -1;
};

class TnMemoField : public TnBlobField {
 public:
  explicit TnMemoField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnMemoField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
  String GetControlClassName() const override { return u"TnDBMemo"; }
};

class TnGraphicField : public TnBlobField {
 public:
  explicit TnGraphicField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TnGraphicField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }
};

}  // namespace ledgora
