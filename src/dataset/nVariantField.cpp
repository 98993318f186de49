// The variant field over the stored variant layout.
#include "nVariantField.h"

#include "LVDataset.h"
#include "Strings.h"
#include "uStrMemUtils_Parse.h"
#include "nVariantStorage.h"

namespace ledgora {

TnVariantField::TnVariantField(TComponent* AOwner) : TnField(AOwner) {
  SetDataType(ftVariant);
  TField::SetSize(8);
}

Variant TnVariantField::GetAsVariantV() {
  FieldBufferScope buffer;
  if (DataSizeOf() > FieldBufferSize) throw ERangeError();
  if (!GetData(buffer.Get())) return Variant::Null();
  Variant v;
  ReadVariantFieldData(v, buffer.Get(), GetSize(), GetFieldName());
  return v;
}

void TnVariantField::SetVarValue(const Variant& Value) {
  FieldBufferScope buffer;
  if (DataSizeOf() > FieldBufferSize) throw ERangeError();
  WriteVariantFieldData(Value, buffer.Get(), GetSize());
  SetData(buffer.Get());
}

TDateTime TnVariantField::GetAsDateTimeV() {
  const Variant v = GetAsVariantV();
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsDouble();
}

double TnVariantField::GetAsFloatV() {
  const Variant v = GetAsVariantV();
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsDouble();
}

Integer TnVariantField::GetAsIntegerV() {
  const Variant v = GetAsVariantV();
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsInteger();
}

Variant TnVariantField::ConvertText(const String& Value) {
  const Variant current = GetAsVariantV();
  const TVarType t = VarType(current);
  if (t == varEmpty || t == varNull) return Variant(Value);
  if (Value.empty()) return Variant(String());
  if (t == varDate) return Variant::FromDate(ParseDateTime(Value, 0, GetStartDate()));
  return VarAsType(Variant(Value), t);
}

}  // namespace ledgora
