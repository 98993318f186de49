// TzvField: the typed accessor of one field in one record buffer. One accessor serves many
// fields and buffers in turn (Using). Conversions that make no sense raise
// EDatabaseError "Cannot access field '%s' as type %s" and leave the buffer unchanged; a null
// field reads as the empty value of the kind asked for.
#pragma once

#include "DateTime.h"
#include "Types.h"
#include "Variant.h"
#include "ZvFieldDefs.h"

namespace ledgora {

class TzvField {
 public:
  TzvField& Using(Byte* Buffer) {
    FBuffer = Buffer;
    return *this;
  }
  TzvField& Using(const TzvFieldDef* FieldDef) {
    FFieldDef = FieldDef;
    return *this;
  }
  Byte* Buffer() const { return FBuffer; }
  const TzvFieldDef* FieldDef() const { return FFieldDef; }
  TzvFieldType DataType() const { return FFieldDef->FDataType; }
  const String& FieldName() const { return FFieldDef->FFieldName; }
  bool IsNull() const { return FFieldDef->IsNull(FBuffer); }
  void Clear() { FFieldDef->Clear(FBuffer); }

  String AsText() const;

  String GetAsString() const;
  void SetAsString(const String& Value);
  AnsiString GetAsAnsiString() const;
  void SetAsAnsiString(const AnsiString& Value);
  bool GetAsBoolean() const;
  void SetAsBoolean(bool Value);
  WideChar GetAsChar() const;
  void SetAsChar(WideChar Value);
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  Integer GetAsInteger() const;
  void SetAsInteger(Integer Value);
  Int64 GetAsLargeInt() const;
  void SetAsLargeInt(Int64 Value);
  double GetAsFloat() const;
  void SetAsFloat(double Value);
  Variant GetAsVariant() const;
  void SetAsVariant(const Variant& Value);

 private:
  Byte* Value() const { return FBuffer + FFieldDef->FOffset; }
  [[noreturn]] void AccessError(const char16_t* Kind) const;
  bool IsText() const;
  bool IsInteger() const;
  Int64 ReadInteger(const char16_t* Kind) const;
  void WriteInteger(Int64 Value, const char16_t* Kind);

  const TzvFieldDef* FFieldDef = nullptr;
  Byte* FBuffer = nullptr;
};

// The stored form of a variant field: 16-bit type tag, 16-bit length, value bytes, in Size
// value bytes. The writer raises EDatabaseError "Variant field too small to store FX Value"
// when the value does not fit.
Variant ReadStoredVariant(const Byte* Buffer, Integer Size);
void WriteStoredVariant(const Variant& Value, Byte* Buffer, Integer Size);

}  // namespace ledgora
