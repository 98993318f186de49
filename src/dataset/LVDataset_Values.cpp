// Value operations over fields, field arrays and field maps: sums into a total record,
// equality, emptiness, zeroing and variant arrays. They dispatch on the field's data type
// by the groups of LVDataset_Copy.h.
#include <limits>

#include "LVDataset.h"
#include "LVDataset_Copy.h"
#include "SysUtils.h"
#include "nFloatFields.h"
#include "uMathUtils.h"

namespace ledgora {

namespace {

constexpr Integer OtherFloatDecimals = 6;

Integer DecimalsOf(TField* Field) {
  auto* f = dynamic_cast<TnFloatField*>(Field);
  return f ? f->GetDecimals() : OtherFloatDecimals;
}

bool IsSmallIntegerType(TFieldType T) { return IsIntegerFieldType(T) && T != ftAutoInc; }

}  // namespace

void AccumulateField(TField* Source, TField* Dest) {
  if (Source->GetIsNull()) return;
  const TFieldType t = Dest->GetDataType();
  if (IsSmallIntegerType(t)) {
    const Int64 sum = static_cast<Int64>(Dest->GetAsInteger()) + Source->GetAsInteger();
    if (sum < std::numeric_limits<Integer>::min() || sum > std::numeric_limits<Integer>::max())
      throw EIntOverflow(u"Integer overflow");
    Dest->SetAsInteger(static_cast<Integer>(sum));
  } else if (IsFloatFieldType(t)) {
    Dest->SetAsFloat(Dest->GetAsFloat() + Source->GetAsFloat());
  } else if (IsDateTimeFieldType(t)) {
    const TDateTime s = Source->GetAsDateTime();
    if (Dest->GetIsNull() || s > Dest->GetAsDateTime()) Dest->SetAsDateTime(s);
  } else if (t == ftLargeint) {
    Int64 sum;
    if (__builtin_add_overflow(Dest->GetAsLargeInt(), Source->GetAsLargeInt(), &sum))
      throw EIntOverflow(u"Integer overflow");
    Dest->SetAsLargeInt(sum);
  }
}

void AccumulateFieldMap(const TFieldArray& SourceFields, const TFieldArray& DestFields) {
  Assert(SourceFields.size() == DestFields.size());
  for (size_t i = 0; i < SourceFields.size(); ++i) AccumulateField(SourceFields[i], DestFields[i]);
}

bool FieldValuesEqual(TField* A, TField* B) {
  const TFieldType t = A->GetDataType();
  if (IsTextFieldType(t)) return A->GetAsString() == B->GetAsString();
  if (IsIntegerFieldType(t)) return A->GetAsInteger() == B->GetAsInteger();
  if (t == ftBoolean) return A->GetAsBoolean() == B->GetAsBoolean();
  if (IsFloatFieldType(t)) return FloatEqual(A->GetAsFloat(), B->GetAsFloat(), DecimalsOf(A));
  if (IsDateTimeFieldType(t)) return A->GetAsDateTime() == B->GetAsDateTime();
  if (t == ftLargeint) return A->GetAsLargeInt() == B->GetAsLargeInt();
  if (t == ftVariant) return A->GetAsVariant() == B->GetAsVariant();
  throw EAssertionFailed(u"Assertion failure");
}

bool FieldMapValuesEqual(const TFieldArray& SourceFields, const TFieldArray& DestFields) {
  Assert(SourceFields.size() == DestFields.size());
  for (size_t i = 0; i < SourceFields.size(); ++i)
    if (!FieldValuesEqual(SourceFields[i], DestFields[i])) return false;
  return true;
}

bool FieldEqualsVariant(TField* Field, const Variant& Value) {
  const TFieldType t = Field->GetDataType();
  if (IsTextFieldType(t)) return Field->GetAsString() == VarToStr(Value);
  if (IsFloatFieldType(t)) {
    const double v = VarIsNull(Value) ? 0.0 : Value.AsDouble();
    return FloatEqual(Field->GetAsFloat(), v, DecimalsOf(Field));
  }
  Variant mine;
  if (IsIntegerFieldType(t)) mine = Variant(Field->GetAsInteger());
  else if (t == ftBoolean) mine = Variant(Field->GetAsBoolean());
  else if (IsDateTimeFieldType(t)) mine = Variant::FromDate(Field->GetAsDateTime());
  else if (t == ftLargeint) mine = Variant(static_cast<long long>(Field->GetAsLargeInt()));
  else if (t == ftVariant) mine = Field->GetAsVariant();
  else throw EAssertionFailed(u"Assertion failure");
  return mine == Value;
}

bool FieldArrayEqualsVariant(const TFieldArray& Fields, const Variant& Value) {
  if (Fields.size() == 1 && !VarIsArray(Value)) return FieldEqualsVariant(Fields[0], Value);
  for (size_t i = 0; i < Fields.size(); ++i)
    if (!FieldEqualsVariant(Fields[i], VarArrayGet(Value, static_cast<Integer>(i)))) return false;
  return true;
}

bool VariantsEqual(const Variant& A, const Variant& B) {
  if (VarIsEmpty(A) || VarIsEmpty(B)) return false;
  if (VarIsNull(A)) return VarIsNull(B);
  if (VarIsNull(B)) return false;
  return A == B;
}

bool IsFieldEmpty(TField* Field) {
  if (Field->GetIsNull()) return true;
  const TFieldType t = Field->GetDataType();
  if (IsTextFieldType(t)) return false;
  if (IsIntegerFieldType(t)) return Field->GetAsInteger() == 0;
  if (t == ftBoolean) return !Field->GetAsBoolean();
  if (IsFloatFieldType(t)) {
    if (auto* f = dynamic_cast<TnFloatField*>(Field)) return f->EqualFloat(0);
    return Field->GetAsFloat() == 0;
  }
  if (IsDateTimeFieldType(t)) return Field->GetAsDateTime() == 0;
  if (t == ftVariant) return VarToStr(Field->GetAsVariant()).empty();
  throw EAssertionFailed(u"Assertion failure");
}

bool AllFieldsEmpty(const TFieldArray& Fields) {
  for (TField* f : Fields)
    if (!IsFieldEmpty(f)) return false;
  return true;
}

bool DataSetFieldsEmpty(TDataSet* DataSet) {
  Assert(DataSet->GetFieldCount() > 0);
  return AllFieldsEmpty(DataSet->Fields());
}

bool DataSetFieldsOfTypesEmpty(TDataSet* DataSet, const TFieldTypes& Types) {
  Assert(DataSet->GetFieldCount() > 0);
  for (TField* f : DataSet->Fields())
    if (Types.Contains(f->GetDataType()) && !IsFieldEmpty(f)) return false;
  return true;
}

void ZeroField(TField* Field, bool OnlyIfNull) {
  if (Field->GetFieldKind() != fkData || (OnlyIfNull && !Field->GetIsNull())) return;
  const TFieldType t = Field->GetDataType();
  if (IsSmallIntegerType(t)) Field->SetAsInteger(0);
  else if (t == ftBoolean) Field->SetAsBoolean(false);
  else if (IsFloatFieldType(t)) Field->SetAsFloat(0.0);
  else if (IsDateTimeFieldType(t)) Field->Clear();
  else if (t == ftLargeint) Field->SetAsLargeInt(0);
}

void ZeroFieldArray(const TFieldArray& Fields, bool OnlyIfNull) {
  for (TField* f : Fields) ZeroField(f, OnlyIfNull);
}

void ZeroFieldArrayOfTypes(const TFieldArray& Fields, const TFieldTypes& Types, bool OnlyIfNull) {
  for (TField* f : Fields)
    if (Types.Contains(f->GetDataType())) ZeroField(f, OnlyIfNull);
}

void ZeroFieldsOfTypes(TDataSet* DataSet, const TFieldTypes& Types, bool OnlyIfNull) {
  ZeroFieldArrayOfTypes(DataSet->Fields(), Types, OnlyIfNull);
}

void ClearFieldArray(const TFieldArray& Fields) {
  for (TField* f : Fields) f->Clear();
}

void FieldArrayToVarArray(const TFieldArray& Fields, Variant& Values) {
  for (size_t i = 0; i < Fields.size(); ++i) VarArrayPut(Values, static_cast<Integer>(i), Fields[i]->GetAsVariant());
}

void VarArrayToFieldArray(const TFieldArray& Fields, const Variant& Values) {
  for (size_t i = 0; i < Fields.size(); ++i) Fields[i]->SetAsVariant(VarArrayGet(Values, static_cast<Integer>(i)));
}

bool AnyFieldRelevant(const TFieldArray& Fields) {
  for (TField* f : Fields)
    if (FieldIsRelevant(f, true)) return true;
  return false;
}

bool HasVisibleFields(TDataSet* DataSet) {
  for (TField* f : DataSet->Fields())
    if (f->GetVisible()) return true;
  return false;
}

}  // namespace ledgora
