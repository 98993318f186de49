// Field arrays and field maps: building them by name, type, partner function or filter,
// origins, copying one record or a whole dataset through a map, positioning a twin dataset,
// and editing arrays. The copy primitive is in LVDataset_Copy.cpp.
#include <algorithm>

#include "LVDataset.h"
#include "LVDataset_Copy.h"
#include "SysUtils.h"
#include "nDataSet.h"
#include "nField.h"
#include "nFloatFields.h"
#include "uSpinner.h"

namespace ledgora {

namespace {

void FillOrigin(TField* Field, const String& Prefix) {
  if (Field->GetOrigin().empty() && !Prefix.empty()) Field->SetOrigin(UpperCase(Prefix) + u"." + Field->GetFieldName());
}

bool NameIn(const std::vector<String>& Names, const String& Name) {
  return std::any_of(Names.begin(), Names.end(), [&](const String& n) { return SameText(n, Name); });
}

// A partner takes values while it is a data field, or a calculated one while its dataset
// calculates.
bool AcceptsCopy(TField* Partner) {
  return Partner->GetFieldKind() == fkData ||
         (Partner->GetFieldKind() == fkCalculated && Partner->GetDataSet() &&
          Partner->GetDataSet()->GetState() == dsCalcFields);
}

// The dataset of the first destination field, whose calculated fields wait for the record.
TDataSet* FirstDestDataSet(const TFieldArray& DestFields) {
  return DestFields.empty() ? nullptr : DestFields.front()->GetDataSet();
}

void BuildMap(TDataSet* Source, TDataSet* Dest, TFieldArray& SourceFields, TFieldArray& DestFields,
              const std::function<bool(TField*)>& Consider, const TFilterFieldForFieldMap& Filter,
              const TDestFieldFunc& MapFunc, bool CustomGuard) {
  SourceFields.clear();
  DestFields.clear();
  auto* sourceSet = dynamic_cast<TnDataSet*>(Source);
  const bool guard = CustomGuard && sourceSet && !sourceSet->GetDisableDomains();
  for (TField* field : Source->Fields()) {
    if (Consider && !Consider(field)) continue;
    TField* partner = MapFunc ? MapFunc(Dest, field) : Dest->FindField(field->GetFieldName());
    if (!partner || !AcceptsCopy(partner)) continue;
    if (Filter && !Filter(field)) continue;
    if (guard) {
      auto* a = dynamic_cast<TnField*>(field);
      auto* b = dynamic_cast<TnField*>(partner);
      // Custom fields of the same name from different tables are different fields.
      if (a && b && a->GetCustomField() && b->GetCustomField() && !a->GetOrigin().empty() &&
          !b->GetOrigin().empty() && a->GetOrigin() != b->GetOrigin())
        continue;
    }
    SourceFields.push_back(field);
    DestFields.push_back(partner);
    CopyFieldOrigin(field, partner);
  }
}

void CheckEqualLengths(const TFieldArray& SourceFields, const TFieldArray& DestFields) {
  Assert(SourceFields.size() == DestFields.size());
}

}  // namespace

void MakeDataSetFieldsAvailable(TDataSet* DataSet) {
  if (auto* sql = dynamic_cast<ISqlFieldSource*>(DataSet)) sql->UpdateFieldDefs();
  else DataSet->Open();
}

// ---- arrays ----

void InitFieldArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields, const String& Prefix) {
  if (!Fields.empty()) return;
  TFieldArray fields;
  for (const String& name : Names) fields.push_back(DataSet->FieldByName(name));
  for (TField* f : fields) FillOrigin(f, Prefix);
  Fields = std::move(fields);
}

void InitFloatFieldArray(TDataSet* DataSet, const std::vector<String>& Names, TFloatFieldArray& Fields,
                         const String& Prefix) {
  if (!Fields.empty()) return;
  TFloatFieldArray fields;
  for (const String& name : Names) {
    auto* f = dynamic_cast<TnFloatField*>(DataSet->FieldByName(name));
    if (!f) throw EInvalidCast(u"Invalid class typecast");
    fields.push_back(f);
  }
  for (TField* f : fields) FillOrigin(f, Prefix);
  Fields = std::move(fields);
}

void InitFieldArrayOfTypes(TDataSet* DataSet, const TFieldTypes& Types, TFieldArray& Fields, const String& Prefix) {
  if (!Fields.empty()) return;
  for (TField* f : DataSet->Fields())
    if (Types.Contains(f->GetDataType())) Fields.push_back(f);
  for (TField* f : Fields) FillOrigin(f, Prefix);
}

void ClearFieldArrays(TFieldArray& A, TFieldArray& B) {
  A.clear();
  B.clear();
}

void AddFieldToArray(TDataSet* DataSet, const String& FieldName, TFieldArray& Fields) {
  Fields.push_back(DataSet->FieldByName(FieldName));
}

void AddFieldsToArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields) {
  for (const String& name : Names) AddFieldToArray(DataSet, name, Fields);
}

void RemoveFieldFromArray(TDataSet* DataSet, const String& FieldName, TFieldArray& Fields, bool RaiseIfMissing) {
  const auto it = std::find_if(Fields.begin(), Fields.end(),
                               [&](TField* f) { return SameText(f->GetFieldName(), FieldName); });
  if (it != Fields.end()) {
    Fields.erase(it);
    return;
  }
  if (RaiseIfMissing) DatabaseErrorFmt(u"Field '%s' not found", {FieldName}, DataSet);
}

void RemoveFieldsFromArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields,
                           bool RaiseIfMissing) {
  for (const String& name : Names) RemoveFieldFromArray(DataSet, name, Fields, RaiseIfMissing);
}

void RemoveFieldArrayFromArray(TDataSet* DataSet, const TFieldArray& Remove, TFieldArray& Fields,
                               bool RaiseIfMissing) {
  for (TField* f : Remove) RemoveFieldFromArray(DataSet, f->GetFieldName(), Fields, RaiseIfMissing);
}

void RemoveNumericFieldsFromArray(TDataSet*, const TFieldArray& Remove, TFieldArray& Fields, bool RaiseIfMissing) {
  for (TField* f : Remove) {
    const TFieldType t = f->GetDataType();
    const bool numeric = (IsIntegerFieldType(t) && t != ftAutoInc) || IsFloatFieldType(t) || IsDateTimeFieldType(t) ||
                         t == ftLargeint;
    if (numeric) RemoveFieldFromArray(f->GetDataSet(), f->GetFieldName(), Fields, RaiseIfMissing);
  }
}

// ---- maps ----

void InitFieldMaps(TDataSet* Source, TDataSet* Dest, TFieldArray& SourceFields, TFieldArray& DestFields,
                   const TFilterFieldForFieldMap& Filter, const TDestFieldFunc& MapFunc) {
  if (!SourceFields.empty() && !DestFields.empty()) return;
  for (TDataSet* ds : {Source, Dest}) {
    auto* n = dynamic_cast<TnDataSet*>(ds);
    if (n && (n->GetAllFields() || n->GetAllCustomFields())) MakeDataSetFieldsAvailable(ds);
  }
  BuildMap(Source, Dest, SourceFields, DestFields, nullptr, Filter, MapFunc, true);
}

void InitFieldMapsForTypes(TDataSet* Source, TDataSet* Dest, TFieldArray& SourceFields, TFieldArray& DestFields,
                           const TFieldTypes& Types, const TDestFieldFunc& MapFunc) {
  if (dynamic_cast<ISqlFieldSource*>(Source) || dynamic_cast<ISqlFieldSource*>(Dest))
    throw EAssertionFailed(
        u"Currently this method does not support Sql datasets - see InitFieldMapsByType for required code");
  if (!SourceFields.empty() && !DestFields.empty()) return;
  for (TDataSet* ds : {Source, Dest}) {
    auto* n = dynamic_cast<TnDataSet*>(ds);
    if (n && (n->GetAllFields() || n->GetAllCustomFields())) ds->Open();
  }
  BuildMap(
      Source, Dest, SourceFields, DestFields, [&](TField* f) { return Types.Contains(f->GetDataType()); }, nullptr,
      MapFunc, false);
}

void SetFieldOrigins(TDataSet* DataSet, const std::vector<String>& Names, const String& Prefix) {
  for (const String& name : Names) {
    TField* f = DataSet->FieldByName(name);
    f->SetOrigin(UpperCase(Prefix) + u"." + f->GetFieldName());
  }
}

void CopyFieldOrigins(TDataSet* Source, TDataSet* Dest) {
  for (TDataSet* ds : {Source, Dest})
    if (dynamic_cast<TnDataSet*>(ds)) MakeDataSetFieldsAvailable(ds);
  for (TField* f : Source->Fields())
    if (TField* d = Dest->FindField(f->GetFieldName()); d && AcceptsCopy(d)) CopyFieldOrigin(f, d);
}

void CopyFieldMapOrigins(const TFieldArray& SourceFields, const TFieldArray& DestFields) {
  if (SourceFields.empty() || DestFields.empty()) throw ERangeError();
  for (const TFieldArray* a : {&SourceFields, &DestFields}) {
    TDataSet* ds = a->front()->GetDataSet();
    if (!dynamic_cast<TnDataSet*>(ds)) throw EInvalidCast(u"Invalid class typecast");
    MakeDataSetFieldsAvailable(ds);
  }
  CheckEqualLengths(SourceFields, DestFields);
  for (size_t i = 0; i < SourceFields.size(); ++i) CopyFieldOrigin(SourceFields[i], DestFields[i]);
}

// ---- copies through a map ----

void CopyFieldMap(const TFieldArray& SourceFields, const TFieldArray& DestFields, bool Force) {
  if (SourceFields.size() != DestFields.size())
    throw EAssertionFailed(u"Field map extent mismatch: source = " + IntToStr(static_cast<Integer>(SourceFields.size())) +
                           u" destination = " + IntToStr(static_cast<Integer>(DestFields.size())));
  if (SourceFields.empty()) return;
  TAutoCalcSuspender scope(FirstDestDataSet(DestFields));
  for (size_t i = 0; i < SourceFields.size(); ++i) CopyFieldValue(SourceFields[i], DestFields[i], false, Force);
}

void CopyFieldMapExcept(const TFieldArray& SourceFields, const TFieldArray& DestFields,
                        const std::vector<String>& ForceNames) {
  CheckEqualLengths(SourceFields, DestFields);
  if (SourceFields.empty()) return;
  TAutoCalcSuspender scope(FirstDestDataSet(DestFields));
  for (size_t i = 0; i < SourceFields.size(); ++i)
    CopyFieldValue(SourceFields[i], DestFields[i], false, NameIn(ForceNames, SourceFields[i]->GetFieldName()));
}

void CopyFieldConverted(TField* Source, TField* Dest) {
  if (Source->GetIsNull()) {
    Dest->Clear();
    return;
  }
  const TFieldType st = Source->GetDataType(), dt = Dest->GetDataType();
  if (IsTextFieldType(dt)) Dest->SetAsString(Source->GetAsString());
  else if (IsIntegerFieldType(dt)) Dest->SetAsInteger(Source->GetAsInteger());
  else if (dt == ftBoolean)
    Dest->SetAsBoolean(IsIntegerFieldType(st) && st != ftAutoInc ? Source->GetAsInteger() != 0 : Source->GetAsBoolean());
  else if (IsFloatFieldType(dt)) {
    if (IsFloatFieldType(st)) CopyFieldValue(Source, Dest, false, false);
    else Dest->SetAsFloat(Source->GetAsFloat());
  } else if (IsDateTimeFieldType(dt)) Dest->SetAsDateTime(Source->GetAsDateTime());
  else if (dt == ftLargeint)
    Dest->SetAsLargeInt(IsTextFieldType(st) || IsIntegerFieldType(st) ? Source->GetAsInteger() : Source->GetAsLargeInt());
  else if (dt == ftVariant) Dest->SetAsVariant(Source->GetAsVariant());
  else throw EAssertionFailed(u"Assertion failure");
}

void CopyFieldMapConverted(const TFieldArray& SourceFields, const TFieldArray& DestFields) {
  CheckEqualLengths(SourceFields, DestFields);
  if (SourceFields.empty()) return;
  TAutoCalcSuspender scope(FirstDestDataSet(DestFields));
  for (size_t i = 0; i < SourceFields.size(); ++i) CopyFieldConverted(SourceFields[i], DestFields[i]);
}

void CopyRecords(TDataSet* Source, TDataSet* Dest, const TFieldArray& SourceFields, const TFieldArray& DestFields,
                 bool Force, const TProgressEvent& OnProgress) {
  Assert(Source != Dest);
  Dest->Open();
  Source->DisableControls();
  Dest->DisableControls();
  TBookmark mark;
  bool busy = false;
  auto restore = [&]() {
    if (busy) SpinEnd(0);
    if (auto* base = dynamic_cast<TnBaseDataSet*>(Source)) base->BookmarkNearest(mark);
    else if (!mark.empty()) Source->GotoBookmark(mark);
    Source->EnableControls();
    Dest->EnableControls();
  };
  try {
    Source->CheckBrowseMode();
    mark = Source->GetBookmark();
    SpinBegin(0);
    busy = true;
    for (Source->First(); !Source->Eof(); Source->Next()) {
      Dest->Append();
      CopyFieldMap(SourceFields, DestFields, Force);
      Dest->Post();
      if (OnProgress) OnProgress(Source, true);
    }
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The copy's own error is the one the caller must see.
    }
    throw;
  }
  restore();
}

void CopyDataSet(TDataSet* Source, TDataSet* Dest, bool Force, const TProgressEvent& OnProgress) {
  Assert(Source != Dest);
  if (Dest->GetFieldCount() == 0) CloneFields(Source, Dest);
  Dest->Open();
  TFieldArray sourceFields, destFields;
  InitFieldMaps(Source, Dest, sourceFields, destFields);
  CopyRecords(Source, Dest, sourceFields, destFields, Force, OnProgress);
}

// ---- positioning a twin ----

TField* FindAutoIncField(TDataSet* DataSet) {
  for (TField* f : DataSet->Fields())
    if (f->GetDataType() == ftAutoInc) return f;
  return nullptr;
}

void MapField(TField*& FieldRef, TField* Partner, bool Position) {
  if (Position) {
    TDataSet* s = FieldRef->GetDataSet();
    TDataSet* d = Partner->GetDataSet();
    Assert(d->GetState() == dsBrowse);
    TField* sourceAuto = FindAutoIncField(s);
    TField* destAuto = FindAutoIncField(d);
    if (!sourceAuto && !destAuto) {
      Assert(s->GetRecordCount() == d->GetRecordCount());
      d->SetRecNo(s->GetRecNo());
    } else if (sourceAuto && destAuto) {
      auto* base = dynamic_cast<TnBaseDataSet*>(d);
      const TKeyValues key{sourceAuto->GetAsVariant()};
      if (base) base->LocateEx(TFieldArray{destAuto}, key, {});
      else d->Locate(destAuto->GetFieldName(), sourceAuto->GetAsVariant(), {});
    } else {
      throw EAssertionFailed(Format(u"Auto is nil for Field %s (%s)", {FieldRef->GetFieldName(), FieldRef->GetText()}));
    }
  }
  FieldRef = Partner;
}

bool MapFieldByArray(TField*& FieldRef, const TFieldArray& SourceFields, const TFieldArray& DestFields,
                     bool Position) {
  if (!FieldRef) return false;
  const auto it = std::find(SourceFields.begin(), SourceFields.end(), FieldRef);
  if (it == SourceFields.end()) return false;
  MapField(FieldRef, DestFields.at(static_cast<size_t>(it - SourceFields.begin())), Position);
  return true;
}

bool MapFieldByName(TField*& FieldRef, TDataSet* DataSet, TDataSet* Other, bool Position) {
  if (!FieldRef || FieldRef->GetDataSet() != DataSet) return false;
  TField* partner = Other->FindField(FieldRef->GetFieldName());
  if (!partner) return false;
  MapField(FieldRef, partner, Position);
  return true;
}

}  // namespace ledgora
