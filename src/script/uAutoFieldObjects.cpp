// Field objects, the field collection, old values and the trigger field.
#include "uAutoFieldObjects.h"

#include <algorithm>

#include "SysUtils.h"
#include "nDataSet.h"
#include "nDateFields.h"
#include "nField.h"
#include "nNumericFields.h"
#include "uAutoDocumentation.h"
#include "uDataSetAutomation.h"
#include "uException.h"

namespace ledgora {

// ---- field objects ----

TBaseAutomatedField::TBaseAutomatedField(TField* Field, const Variant& Owner) : FField(Field), FOwner(Owner) {
  // Only the documentation walks make an instance without a field.
  Assert(Field || AutoDocumenting(), u"A field object needs a field");
}

// The field while its dataset lives; "Object unavailable" once the proxy lost it.
TField* TBaseAutomatedField::GetField() const {
  if (auto* proxy = dynamic_cast<INativeObject*>(FOwner.IntfValue().get()); proxy && !proxy->GetNativeObject())
    throw NoLogException(u"Object unavailable");
  return FField;
}

void TBaseAutomatedField::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedObject::CreateAutomationTypes(D);
  const TAutoTypeAvailabilitySet post{ataPostLine};
  const bool doc = FField == nullptr;
  auto* numeric = dynamic_cast<TnNumericField*>(FField);
  auto* nfield = dynamic_cast<TnField*>(FField);
  const auto f = [this] { return GetField(); };
  // The layout members; in the post-line model the same ones read-only.
  const auto layout = [&](TAutoTypeAvailabilitySet Avail, bool Writable) {
    D->AddAutoType(new TAutoBooleanProperty(u"Visible", [f] { return f() && f()->GetVisible(); },
                                            Writable ? TSetBooleanProc([f](bool V) { f()->SetVisible(V); }) : nullptr, Avail));
    D->AddAutoType(new TAutoBooleanProperty(
        u"Total", [f] { auto* n = dynamic_cast<TnNumericField*>(f()); return n && n->Total; },
        Writable ? TSetBooleanProc([f](bool V) { if (auto* n = dynamic_cast<TnNumericField*>(f())) n->Total = V; }) : nullptr,
        Avail));
    D->AddAutoType(new TAutoBooleanProperty(u"ReadOnly", [f] { return f() && f()->GetReadOnly(); },
                                            Writable ? TSetBooleanProc([f](bool V) { f()->SetReadOnly(V); }) : nullptr, Avail));
    D->AddAutoType(new TAutoStringProperty(
        u"DisplayLabel", [f] { return f() ? (f()->GetDisplayLabel().empty() ? f()->GetFieldName() : f()->GetDisplayLabel()) : String(); },
        Writable ? TSetStringProc([f](const String& V) { f()->SetDisplayLabel(V); }) : nullptr, Avail));
    return Avail;
  };
  const TAutoTypeAvailabilitySet normal = ataNormalOnly;
  D->AddAutoType(new TAutoIntegerProperty(
      u"Alignment", [f] { return f() ? static_cast<Integer>(f()->GetAlignment()) : 0; },
      [f](Integer V) {
        if (V < 0 || V > 2) throw NoLogException(u"Invalid value %d for Alignment", {V});
        f()->SetAlignment(static_cast<TAlignment>(V));
      }));
  layout(normal, true);
  D->AddAutoType(new TAutoStringProperty(u"FieldName", [f] { return f() ? f()->GetFieldName() : String(); }, nullptr, ataBoth));
  D->AddAutoType(new TAutoIntegerProperty(u"Size", [f] { return f() ? f()->GetSize() : 0; }, nullptr, ataBoth));
  const auto group = [f] { auto* n = dynamic_cast<TnField*>(f()); return n ? Integer(n->GetGroup()) : 0; };
  const auto index = [f] {
    TField* x = f();
    if (!x || !x->GetDataSet()) return 0;
    const auto& all = x->GetDataSet()->Fields();
    return static_cast<Integer>(std::find(all.begin(), all.end(), x) - all.begin());
  };
  D->AddAutoType(new TAutoIntegerProperty(u"DisplayWidth", [f] { return f() ? f()->GetDisplayWidth() : 0; },
                                          [f](Integer V) { f()->SetDisplayWidth(V); }));
  D->AddAutoType(new TAutoIntegerProperty(u"Group", group, [f](Integer V) {
    if (V < 0 || V > 255) throw ERangeError();
    if (auto* n = dynamic_cast<TnField*>(f())) n->SetGroup(static_cast<Byte>(V));
  }));
  D->AddAutoType(new TAutoIntegerProperty(u"Index", index, nullptr));
  D->AddAutoType(new TAutoStringProperty(
      u"Format",
      [f] {
        if (auto* n = dynamic_cast<TnNumericField*>(f())) return n->GetDisplayFormat();
        if (auto* d = dynamic_cast<TnDateTimeField*>(f())) return d->GetDisplayFormat();
        return String();
      },
      [f](const String& V) {
        if (auto* n = dynamic_cast<TnNumericField*>(f())) {
          n->SetDisplayFormat(V);
          n->SetUserFormat(V);
        } else if (auto* d = dynamic_cast<TnDateTimeField*>(f())) {
          d->SetDisplayFormat(V);
          d->SetUserFormat(V);
        }
      }));
  const auto formatMode = [f] { auto* n = dynamic_cast<TnNumericField*>(f()); return n ? Integer(n->FormatMode) : 0; };
  if (numeric || doc)
    D->AddAutoType(new TAutoIntegerProperty(u"FormatMode", formatMode, [f](Integer V) {
      if (V < 0 || V > 2) throw NoLogException(u"Invalid value %d for FormatMode", {V});
      if (auto* n = dynamic_cast<TnNumericField*>(f())) n->FormatMode = static_cast<TFormatMode>(V);
    }));
  if (FField) {
    D->AddAutoType(new TAutoFieldAsValueProperty(FField, false));
  } else {
    D->AddAutoType(new TAutoVariantProperty(u"Value", [] { return Variant(String()); }, [](const Variant&) {}, varVariant,
                                            ataBoth));
  }
  layout(post, false);
  D->AddAutoType(new TAutoIntegerProperty(u"DisplayWidth", [f] { return f() ? f()->GetDisplayWidth() : 0; }, nullptr, post));
  D->AddAutoType(new TAutoIntegerProperty(u"Group", group, nullptr, post));
  D->AddAutoType(new TAutoIntegerProperty(u"Index", index, nullptr, post));
  if (numeric || doc) D->AddAutoType(new TAutoIntegerProperty(u"FormatMode", formatMode, nullptr, post));
  (void)nfield;
}

void TAutomatedField::CreateAutomationTypes(TAutoDispatch* D) {
  TBaseAutomatedField::CreateAutomationTypes(D);
  D->AddAutoType(new TAutoObjectFunction(u"Required", [this] { return GetField() && GetField()->GetRequired(); }));
}

// ---- the collection ----

TAutoFieldCollection::TAutoFieldCollection(TnDataSet* Dataset, const Variant& Owner)
    : TAutoCollection(varDispatch, true), FDataset(Dataset), FOwner(Owner) {
  Assert(Dataset != nullptr);
}

TnDataSet* TAutoFieldCollection::Dataset() const {
  if (auto* proxy = dynamic_cast<INativeObject*>(FOwner.IntfValue().get()); proxy && !proxy->GetNativeObject())
    throw NoLogException(u"Object unavailable");
  return FDataset;
}

Integer TAutoFieldCollection::GetCount() { return Dataset()->GetFieldCount(); }

TAutoDispatch* TAutoFieldCollection::GetItemAutoDispatch() {
  if (!FDocItem) {
    TAutoDocumentingScope documenting;
    FDocItem = std::make_shared<TAutomatedField>(nullptr, Variant());
  }
  return FDocItem->GetAutoDispatch();
}

Variant TAutoFieldCollection::GetItem(Integer Index) {
  const Integer count = GetCount();
  if (Index < 0 || Index >= count)
    throw NoLogException(u"Invalid fields collection index %d, must be between 0 and %d", {Index, count - 1});
  auto field = std::make_shared<TAutomatedField>(Dataset()->Fields()[static_cast<size_t>(Index)], FOwner);
  field->GetAutoDispatch()->SetParent(GetAutoDispatch());
  return field->AsVariant();
}

Variant TAutoFieldCollection::GetItemByName(const String& Name) {
  TField* f = Dataset()->FindField(Name);
  if (!f) throw NoLogException(u"Field '%s' not found", {Name});
  auto field = std::make_shared<TAutomatedField>(f, FOwner);
  field->GetAutoDispatch()->SetParent(GetAutoDispatch());
  return field->AsVariant();
}

TAutoFieldsMethod::TAutoFieldsMethod(TnDataSet* Dataset) : TAutoMethod(u"Fields", ataNormalOnly), FDataset(Dataset) {
  FReturnType = varDispatch;
}

HRESULT TAutoFieldsMethod::Invoke(TDispParams&, Variant* VarResult) {
  if (!VarResult) return S_OK;
  auto c = std::make_shared<TAutoFieldCollection>(FDataset, TDataSetAutomation::ScriptObject(FDataset));
  c->GetAutoDispatch()->SetParent(GetOwner());
  *VarResult = c->AsVariant();
  return S_OK;
}

TAutoDispatch* TAutoFieldsMethod::GetAutoDispatch() {
  if (!FDocCollection) {
    // Documentation never keeps a dataset alive: no owner reference.
    FDocCollection = std::make_shared<TAutoFieldCollection>(FDataset, Variant());
    FDocCollection->GetAutoDispatch()->SetParent(GetOwner());
  }
  return FDocCollection->GetAutoDispatch();
}

// ---- old values ----

TOldValuesObject::TOldValuesObject(TnDataSet* DataSet, bool AutoPostingDataset)
    : TAutomatedComponent(DataSet), FDataSet(DataSet), FAutoPostingDataset(AutoPostingDataset) {}

void TOldValuesObject::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedComponent::CreateAutomationTypes(D);
  for (TField* f : FDataSet->Fields()) {
    auto* n = dynamic_cast<TnField*>(f);
    if (n && n->GetUnViewable()) continue;
    D->AddAutoType(new TOldValueFieldProperty(f, FAutoPostingDataset));
  }
}

TOldValueFieldProperty::TOldValueFieldProperty(TField* Field, bool AutoPostingDataset)
    : TAutoFieldProperty(Field, true), FAutoPostingDataset(AutoPostingDataset) {}

Variant TOldValueFieldProperty::GetValue() {
  Variant v;
  auto* nds = dynamic_cast<TnDataSet*>(FField->GetDataSet());
  if (!FAutoPostingDataset && nds) {
    auto* n = dynamic_cast<TnField*>(FField);
    v = (n && nds->GetTriggerFieldName() == FField->GetFieldName()) ? n->OldScriptedValue : FField->GetOldValue();
  } else {
    ResynchroniseDataSet(FField->GetDataSet());
    if (!FField->GetDataSet() || !FField->GetDataSet()->GetActive()) return Variant::Null();
    v = FField->GetOldValue();
  }
  if (v.VType() != varNull && v.VType() != varEmpty) return v;
  switch (FField->GetDataType()) {
    case ftString: case ftFixedChar: case ftWideString: return Variant(String());
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftShortint: case ftByte:
    case ftFloat: case ftCurrency: case ftBCD:
      return Variant(0);
    case ftBoolean: return Variant(false);
    default: return v;
  }
}

TAutoOldValuesMethod::TAutoOldValuesMethod(TnDataSet* Dataset, bool AutoPostingDataset)
    : TAutoMethod(u"OldValues", TAutoTypeAvailabilitySet{ataPostLine}), FDataset(Dataset),
      FAutoPostingDataset(AutoPostingDataset) {
  FReturnType = varDispatch;
}

TOldValuesObject* TAutoOldValuesMethod::Ensure() {
  return TDataSetAutomation::Of(FDataset)->OldValues(FAutoPostingDataset, GetOwner());
}

HRESULT TAutoOldValuesMethod::Invoke(TDispParams&, Variant* VarResult) {
  TOldValuesObject* o = Ensure();
  if (VarResult) *VarResult = TComponentProxy::Create(o);
  return S_OK;
}

TAutoDispatch* TAutoOldValuesMethod::GetAutoDispatch() { return Ensure()->GetAutoDispatch(); }

// ---- field aliases ----

TScriptFieldAliasProvider ScriptFieldAliasProvider;

void CreateAliasedFields(TAutoDispatch* AutoDispatch, TnDataSet* Table, bool ForceReadOnly) {
  if (!ScriptFieldAliasProvider) return;
  for (const TScriptFieldAlias& a : ScriptFieldAliasProvider(Table))
    if (TField* f = Table->FindField(a.FieldName))
      AutoDispatch->AddAutoType(new TAutoAliasedFieldProperty(f, a.AliasName, ForceReadOnly));
}

// ---- fields or clone ----

TAutoFieldsCloneDataset::TAutoFieldsCloneDataset(TnDataSet* Dataset, TnDataSet* CloneDataset, const bool* UseClone)
    : TAutomatedComponent(Dataset), FDataset(Dataset), FCloneDataset(CloneDataset), FUseClone(UseClone) {}

void TAutoFieldsCloneDataset::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedComponent::CreateAutomationTypes(D);
  for (TField* f : FDataset->Fields()) {
    auto* n = dynamic_cast<TnField*>(f);
    if (n && n->GetUnViewable()) continue;
    // The clone must carry every published field: a missing one is "Field '%s' not found".
    TField* clone = FCloneDataset ? FCloneDataset->FieldByName(f->GetFieldName()) : nullptr;
    D->AddAutoType(new TAutoFieldCloneProperty(f, clone, FUseClone));
  }
  // The table's field aliases follow, read-only: they always read the dataset itself.
  CreateAliasedFields(D, FDataset, true);
}

TAutoFieldsCloneDatasetMethod::TAutoFieldsCloneDatasetMethod(TnDataSet* Dataset, TnDataSet* CloneDataset,
                                                             const bool* UseClone, const String& Name)
    : TAutoMethod(Name, ataBoth), FDataset(Dataset), FCloneDataset(CloneDataset), FUseClone(UseClone) {
  FReturnType = varDispatch;
}

TAutoFieldsCloneDataset* TAutoFieldsCloneDatasetMethod::Ensure() {
  if (!FFieldsCloneDataset) {
    FFieldsCloneDataset = new TAutoFieldsCloneDataset(FDataset, FCloneDataset, FUseClone);
    FFieldsCloneDataset->GetAutoDispatch()->SetParent(GetOwner());
  }
  return FFieldsCloneDataset;
}

HRESULT TAutoFieldsCloneDatasetMethod::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  TAutoFieldsCloneDataset* o = Ensure();
  if (VarResult) *VarResult = TComponentProxy::Create(o);
  return S_OK;
}

TAutoDispatch* TAutoFieldsCloneDatasetMethod::GetAutoDispatch() { return Ensure()->GetAutoDispatch(); }

TAutoTriggerFieldMethod::TAutoTriggerFieldMethod(TnDataSet* Dataset)
    : TAutoMethod(u"TriggerField", TAutoTypeAvailabilitySet{ataPostLine}), FDataset(Dataset) {
  FReturnType = varString;
}

HRESULT TAutoTriggerFieldMethod::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  if (VarResult) *VarResult = Variant(FDataset->GetTriggerFieldName());
  return S_OK;
}

}  // namespace ledgora
