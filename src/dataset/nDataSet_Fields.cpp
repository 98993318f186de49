// TnDataSet: fields created by domain, declared fields checked against their columns,
// companion-field fix-up, sign flipping and the read-only states that follow the record.
// Synchronisation and record operations are in nDataSet_Records.cpp, cursor moves in
// nDataSet_Moves.cpp.
#include "DomainFields.h"
#include "LVDataset.h"
#include "SysUtils.h"
#include "nBinaryFields.h"
#include "nDataSet.h"
#include "nDateFields.h"
#include "nField.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "nVariantField.h"

namespace ledgora {

// ---- creating fields ----

void TnDataSet::SetAllFields(bool Value) {
  CheckInactive();
  FAllFields = Value;
}

void TnDataSet::SetAllCustomFields(bool Value) {
  CheckInactive();
  FAllCustomFields = Value;
}

void TnDataSet::CreateFields() {
  const bool declared = GetFieldCount() > static_cast<Integer>(FCreatedFields.size());
  for (Integer i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = *FieldDefs().GetItem(i);
    if (def.DataType == ftUnknown) continue;
    if (def.Attributes.Contains(faHiddenCol) && !HiddenFields) continue;
    if (def.DataType == ftADT || def.DataType == ftArray || def.DataType == ftReference ||
        def.DataType == ftDataSet)
      continue;
    // A reopened dataset keeps the fields it made before: one field per column.
    if (FindField(def.Name)) continue;
    if (declared && !FAllFields && !(FAllCustomFields && def.Name.find(u"Z_") != String::npos)) continue;
    FCreatedFields.push_back(CreateFieldForDef(this, def));
  }
}

void TnDataSet::DestroyFields() {
  while (!FCreatedFields.empty()) {
    TField* f = FCreatedFields.back();
    FCreatedFields.pop_back();
    delete f;
  }
}

TField* TnDataSet::CreateFieldForDef(TComponent* Owner, const TFieldDef& FieldDef) {
  const TnFieldClassInfo* cls = GetFieldClassEx(FieldDef);
  if (!cls) DatabaseErrorFmt(u"Field '%s' is of an unknown type", {FieldDef.Name}, this);
  TnField* f = cls->Create(Owner);
  try {
    f->SetSize(FieldDef.Size);
    f->SetFieldName(FieldDef.Name);
    f->SetRequired(FieldDef.Required || FieldDef.Attributes.Contains(faRequired));
    if (auto* bcd = dynamic_cast<TnBCDField*>(f)) bcd->Precision = FieldDef.Precision;
    if (dynamic_cast<TnDateField*>(f)) f->SetAlignment(taRightJustify);
    if (auto* number = dynamic_cast<TnFloatField*>(f)) number->FormatMode = fmZeroToNull;
    if (FieldDef.InternalCalcField) f->SetFieldKind(fkInternalCalc);
    f->SetDataSet(this);
    f->SetVisible(FDefaultVisible && !FieldDef.Attributes.Contains(faHiddenCol));
    const bool custom = f->GetCustomField();
    f->SetReadOnly(custom ? FDefaultCustomReadOnly || FieldDef.Attributes.Contains(faReadonly)
                          : FDefaultReadOnly || FieldDef.Attributes.Contains(faReadonly));
    f->SetUnViewable(FieldDef.Attributes.Contains(faHiddenCol) && !HiddenFields);
    f->SetWriteAccess(!f->GetReadOnly());
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

const TnFieldClassInfo* TnDataSet::GetFieldClassEx(const TFieldDef& FieldDef) {
  if (const TnFieldClassInfo* domain = GetDomainFieldClass(GetFieldDomain(FieldDef.Name))) return domain;
  if (FieldDef.DataType == ftString) {
    if (FieldDef.Attributes.Contains(faLink)) return FieldClassOf<TnUpperField>();
    if (FieldDef.Attributes.Contains(faFixed)) return FieldClassOf<TnReferenceField>();
  }
  return GetFieldClass(FieldDef.DataType);
}

const TnFieldClassInfo* TnDataSet::GetFieldClass(TFieldType DataType) {
  switch (DataType) {
    case ftString: case ftFixedChar: return FieldClassOf<TnStringField>();
    case ftWideString: return FieldClassOf<TnWideStringField>();
    case ftSmallint: return FieldClassOf<TnSmallintField>();
    case ftInteger: return FieldClassOf<TnIntegerField>();
    case ftWord: return FieldClassOf<TnWordField>();
    case ftShortint: return FieldClassOf<TnShortIntField>();
    case ftByte: return FieldClassOf<TnByteField>();
    case ftAutoInc: return FieldClassOf<TnAutoIncField>();
    case ftLargeint: return FieldClassOf<TnLargeintField>();
    case ftBoolean: return FieldClassOf<TnBooleanField>();
    case ftFloat: return FieldClassOf<TnFloatField>();
    case ftCurrency: return FieldClassOf<TnCurrencyField>();
    case ftBCD: return FieldClassOf<TnBCDField>();
    case ftDate: return FieldClassOf<TnDateField>();
    case ftTime: return FieldClassOf<TnTimeField>();
    case ftDateTime: return FieldClassOf<TnDateTimeField>();
    case ftBytes: return FieldClassOf<TnBytesField>();
    case ftVarBytes: return FieldClassOf<TnVarBytesField>();
    case ftBlob: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
      return FieldClassOf<TnBlobField>();
    case ftMemo: case ftOraClob: return FieldClassOf<TnMemoField>();
    case ftGraphic: return FieldClassOf<TnGraphicField>();
    case ftVariant: return FieldClassOf<TnVariantField>();
    default: return nullptr;
  }
}

String TnDataSet::GetFieldDomain(TField* Field) {
  if (auto* f = dynamic_cast<TnField*>(Field)) return f->GetDomainName();
  return String();
}

String TnDataSet::GetFieldDomain(const String& FieldName) {
  if (auto* f = dynamic_cast<TnField*>(FindField(FieldName))) return f->GetDomainName();
  return String();
}

// ---- declared fields against their columns ----

void TnDataSet::CheckFieldCompatibility(TField* Field, const TFieldDef& FieldDef) {
  if (!dynamic_cast<TnStringField*>(Field)) {
    if (Field->GetDataType() != FieldDef.DataType)
      DatabaseErrorFmt(u"Type mismatch for field '%s', expecting: %s actual: %s",
                       {Field->GetDisplayName(), FieldTypeName(Field->GetDataType()), FieldTypeName(FieldDef.DataType)},
                       this);
    return;
  }
  if (Field->GetSize() == 1 && FieldDef.DataType == ftSmallint) return;
  if (Field->GetSize() == FieldDef.Size) return;
  if (FRelaxedStringSizes) {
    if (Field->GetDataType() == ftString && FieldDef.DataType == ftString && Field->GetSize() < FieldDef.Size)
      Field->SetSize(FieldDef.Size);
    return;
  }
  ReportDomainError(u"Size mismatch for field '%s', expecting: %d actual: %d",
                    {Field->GetDisplayName(), Field->GetSize(), FieldDef.Size}, this);
}

void TnDataSet::CheckStringFieldType(TField* Field, TField* Other) {
  if (!dynamic_cast<TnStringField*>(Field) || Field->GetDataType() == Other->GetDataType()) return;
  auto word = [](TField* F) { return String(F->GetDataType() == ftString ? u"String" : u"WideString"); };
  ReportDomainError(u"String field type mismatch found between internal fields and dataset fields: %s:%s <> %s:%s",
                    {Other->GetFieldName(), word(Other), Field->GetFieldName(), word(Field)}, this);
}

namespace {

// This dataset's field called Name when it is of class T; null otherwise.
template <class T>
T* OwnCompanion(TDataSet* DataSet, const String& Name) {
  return Name.empty() ? nullptr : dynamic_cast<T*>(DataSet->FindField(Name));
}

// Re-points one companion reference. An unset reference is found by its stored name; a set
// one is moved when it belongs to a dataset Stale() names. No match leaves it as it was.
template <class T, class TField_, class Get, class Set, class Stale>
void FixCompanion(TDataSet* DataSet, TField_* Field, const String& StoredName, Get get, Set set, Stale stale) {
  TnField* current = (Field->*get)();
  T* own = nullptr;
  if (!current)
    own = OwnCompanion<T>(DataSet, StoredName);
  else if (stale(current->GetDataSet()))
    own = OwnCompanion<T>(DataSet, current->GetFieldName());
  if (own) (Field->*set)(own);
}

}  // namespace

void TnDataSet::FixupFieldRelationships() {
  TnDataSet* source = ClonedFrom();
  auto other = [this](TDataSet* D) { return D != this; };
  auto fromSource = [source](TDataSet* D) { return source && D == source; };
  for (TField* field : Fields()) {
    if (auto* money = dynamic_cast<TnCurrencyField*>(field)) {
      // A field cloned or streamed from another dataset still names that dataset's code field.
      TnStringField* code = money->GetCurrCodeField();
      if (code && other(code->GetDataSet()))
        if (auto* own = OwnCompanion<TnStringField>(this, code->GetFieldName())) money->SetCurrCodeField(own);
    } else if (auto* uom = dynamic_cast<TnUOMField*>(field)) {
      FixCompanion<TnStringField>(this, uom, uom->GetUOMCodeFieldName(), &TnUOMField::GetUOMCodeField,
                                  &TnUOMField::SetUOMCodeField, fromSource);
    } else if (auto* tax = dynamic_cast<TnTaxNameField*>(field)) {
      FixCompanion<TnStringField>(this, tax, tax->GetRegimeCodeFieldName(), &TnTaxNameField::GetRegimeCodeField,
                                  &TnTaxNameField::SetRegimeCodeField, fromSource);
    } else if (auto* date = dynamic_cast<TnDateField*>(field)) {
      FixCompanion<TnPeriodIDField>(this, date, date->GetPeriodIDFieldName(), &TnDateField::GetPeriodIDField,
                                    &TnDateField::SetPeriodIDField, other);
    }
  }
}

void TnDataSet::SetAmountFormatting(TDisplayType Value) {
  FAmountFormatting = Value;
  for (TField* field : Fields())
    if (auto* money = dynamic_cast<TnCurrencyField*>(field)) money->RefreshCurrencySettings();
}

// ---- signs and labels ----

void TnDataSet::FlipSigns(bool Value, bool FloatsOnly) {
  for (TField* field : Fields()) {
    auto* number = dynamic_cast<TnNumericField*>(field);
    if (!number || (FloatsOnly && !dynamic_cast<TnFloatField*>(field))) continue;
    number->FlipSign = Value;
  }
}

void TnDataSet::FlipValues() {
  // Amounts and quantities are domain classes; credit-side documents show them negated.
  for (TField* field : Fields()) {
    auto* f = dynamic_cast<TnField*>(field);
    if (!f) continue;
    const String cls = f->ClassName();
    if (cls == u"TnAmountField" || cls == u"TnQuantityField" || cls == u"TnUOMQuantityField")
      f->SetAsFloat(-f->GetAsFloat());
  }
}

TField* TnDataSet::FieldByDisplayName(const String& DisplayName) {
  for (TField* field : Fields())
    if (AnsiSameText(field->GetDisplayName(), DisplayName)) return field;
  DatabaseErrorFmt(u"Field '%s' not found", {DisplayName}, this);
}

// ---- read-only states ----

void TnDataSet::AddRefreshReadOnlyField(TField* Field) {
  if (std::find(FRefreshReadOnlyFields.begin(), FRefreshReadOnlyFields.end(), Field) == FRefreshReadOnlyFields.end())
    FRefreshReadOnlyFields.push_back(Field);
}

void TnDataSet::RemoveRefreshReadOnlyField(TField* Field) {
  auto it = std::find(FRefreshReadOnlyFields.begin(), FRefreshReadOnlyFields.end(), Field);
  if (it != FRefreshReadOnlyFields.end()) FRefreshReadOnlyFields.erase(it);
}

void TnDataSet::RefreshFieldsReadOnly() {
  if (FDisableRefreshReadOnlyCount > 0 || FRefreshReadOnlyFields.empty()) return;
  bool disabled = false;
  try {
    // A copy: a handler may add or remove fields of the list.
    const std::vector<TField*> fields = FRefreshReadOnlyFields;
    for (TField* field : fields) {
      auto* f = dynamic_cast<TnField*>(field);
      if (!f) continue;
      const bool readOnly = f->CalcReadOnly();
      if (readOnly == f->GetReadOnly()) continue;
      if (!disabled) {
        DisableControls();
        disabled = true;
      }
      f->SetReadOnly(readOnly);
    }
  } catch (...) {
    if (disabled) EnableControls();
    throw;
  }
  if (disabled) EnableControls();
}

void TnDataSet::EnableRefreshReadOnly() {
  --FDisableRefreshReadOnlyCount;
  Assert(FDisableRefreshReadOnlyCount >= 0, u"EnableRefreshReadOnly without DisableRefreshReadOnly");
  if (FDisableRefreshReadOnlyCount == 0) RefreshFieldsReadOnly();
}

void TnDataSet::RefreshFieldsAccess() {
  for (TField* field : Fields()) {
    auto* f = dynamic_cast<TnField*>(field);
    if (!f) continue;
    f->SetUnViewable(!f->GetReadAccess());
    f->SetReadOnly(f->CalcReadOnly());
  }
}

void TnDataSet::BypassForceReadOnly(bool Value) {
  DisableControls();
  for (TField* field : Fields()) {
    if (auto* f = dynamic_cast<TnField*>(field)) f->BypassForceReadOnly = Value;
    if (Value) field->SetReadOnly(false);
  }
  EnableControls();
}

void TnDataSet::DoAfterScroll() {
  TnBaseDataSet::DoAfterScroll();
  RefreshFieldsReadOnly();
}

void TnDataSet::DoAfterPost() {
  TnBaseDataSet::DoAfterPost();
  RefreshFieldsReadOnly();
}

}  // namespace ledgora
