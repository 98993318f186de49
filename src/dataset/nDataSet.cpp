// TnDataSet: settings, the locate-or-fail searches and positioning by another dataset.
#include "nDataSet.h"

#include "SysUtils.h"
#include "uException.h"
#include "uFieldList.h"

namespace ledgora {

TnDataSet::TnDataSet(TComponent* AOwner) : TnBaseDataSet(AOwner) {}

TnDataSet::~TnDataSet() {
  Destroying();
  DestroyFields();
}

String TnDataSet::KeyText(const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  if (KeyFields.size() == 1 && !KeyValues.empty()) return VarToStr(KeyValues.front());
  String result;
  for (size_t i = 0; i < KeyFields.size() && i < KeyValues.size(); ++i) {
    const TField* f = KeyFields[i];
    // One-letter text keys are type codes that mean nothing to the reader.
    if (f->GetDataType() == ftString && f->GetSize() == 1) continue;
    if (!result.empty()) result += u' ';
    result += VarToStr(KeyValues[i]);
  }
  return result;
}

void TnDataSet::RecordNotFoundError(const String& Text, TField* Field) {
  const String quoted = Text.empty() ? String() : u"'" + Text + u"'";
  throw FieldException(u"%s %s not found", {GetRecordName(), quoted}, Field);
}

void TnDataSet::CheckLocate(StringView KeyFields, const TKeyValues& KeyValues, TLocateOptions Options) {
  if (Locate(KeyFields, KeyValues, Options)) return;
  TFieldArray fields;
  GetFieldArray(fields, KeyFields);
  RecordNotFoundError(KeyText(fields, KeyValues), nullptr);
}

void TnDataSet::CheckLocate(StringView KeyField, TField* Field, TLocateOptions Options) {
  const String text = Field->GetAsString();
  if (!Locate(KeyField, Variant(text), Options)) RecordNotFoundError(text, Field);
}

void TnDataSet::CheckLocate(StringView KeyField, TField* Field, TField* ExcField, TLocateOptions Options) {
  if (Locate(KeyField, Variant(Field->GetAsString()), Options)) return;
  Assert(ExcField->GetDataType() == Field->GetDataType(), u"Field types differ");
  auto* target = dynamic_cast<TnDataSet*>(ExcField->GetDataSet());
  auto* source = dynamic_cast<TnDataSet*>(Field->GetDataSet());
  Assert(target && source, u"Both fields must belong to business datasets");
  target->GotoCurrent(source);
  RecordNotFoundError(ExcField->GetAsString(), ExcField);
}

bool TnDataSet::GotoCurrent(TDataSet* DataSet) {
  const Integer target = DataSet->GetRecNo();
  if (target < 0 || GetRecNo() < 0) return false;
  SetRecNo(target);
  return true;
}

void TnDataSet::SetAutoOpen(bool Value) {
  if (Value == GetAutoOpen()) return;
  TnBaseDataSet::SetAutoOpen(Value);
  DataEvent(dePropertyChange, 0);
}

TnDataSet* TnDataSet::CreateCloneTable(TComponent*, bool) { throw EAbstractError(); }

}  // namespace ledgora
