// Field cloning (all fields, missing custom or data fields, custom fields only), hidden
// SQL-lookup fields added to a query and hidden calculated fields added to a table, and
// the selectors of the layout customisation handlers. Cloning knows the framework's field
// classes by name: a clone is a new field of the source field's own class with the source's
// published settings.
#include <algorithm>

#include "DomainFields.h"
#include "LVDataset.h"
#include "LVDataset_Copy.h"
#include "SysUtils.h"
#include "nBinaryFields.h"
#include "nDataSet.h"
#include "nIndexDataSet.h"
#include "nVariantField.h"

namespace ledgora {

namespace {

// Every concrete framework field class, by class name.
const std::vector<const TnFieldClassInfo*>& FieldClasses() {
  static const std::vector<const TnFieldClassInfo*> classes = {
      FieldClassOf<TnStringField>(), FieldClassOf<TnWideStringField>(), FieldClassOf<TnUpperField>(),
      FieldClassOf<TnLowerField>(), FieldClassOf<TnReferenceField>(), FieldClassOf<TnLargeintField>(),
      FieldClassOf<TnIntegerField>(), FieldClassOf<TnSmallintField>(), FieldClassOf<TnShortIntField>(),
      FieldClassOf<TnByteField>(), FieldClassOf<TnWordField>(), FieldClassOf<TnAutoIncField>(),
      FieldClassOf<TnFloatField>(), FieldClassOf<TnFixedField>(), FieldClassOf<TnCurrencyField>(),
      FieldClassOf<TnBooleanField>(), FieldClassOf<TnBoolStrField>(), FieldClassOf<TnDateTimeField>(),
      FieldClassOf<TnDateField>(), FieldClassOf<TnTimeField>(), FieldClassOf<TnBytesField>(),
      FieldClassOf<TnVarBytesField>(), FieldClassOf<TnBCDField>(), FieldClassOf<TnBlobField>(),
      FieldClassOf<TnMemoField>(), FieldClassOf<TnVariantField>(),
      // domain classes
      FieldClassOf<TnQuantityField>(), FieldClassOf<TnBudgetQuantityField>(), FieldClassOf<TnWeightField>(),
      FieldClassOf<TnVolumeField>(), FieldClassOf<TnExchangeRateField>(), FieldClassOf<TnUOMMultiplierField>(),
      FieldClassOf<TnUOMQuantityField>(), FieldClassOf<TnAmountField>(), FieldClassOf<TnBudgetAmountField>(),
      FieldClassOf<TnPriceField>(), FieldClassOf<TnSellPriceField>(), FieldClassOf<TnRawSellPriceField>(),
      FieldClassOf<TnCostPriceField>(), FieldClassOf<TnRawCostPriceField>(), FieldClassOf<TnRateField>(),
      FieldClassOf<TnPercentageField>(), FieldClassOf<TnDutyRateField>(), FieldClassOf<TnTaxRateField>(),
      FieldClassOf<TnInterestRateField>(), FieldClassOf<TnDepreciationRateField>(), FieldClassOf<TnMarkupField>(),
      FieldClassOf<TnDiscountField>(), FieldClassOf<TnPercentField>(), FieldClassOf<TnRatioField>(),
      FieldClassOf<TnDecimalField>(), FieldClassOf<TnDurationField>(), FieldClassOf<TnEnumField>(),
      FieldClassOf<TnCodeField>(), FieldClassOf<TnCodeLowerField>(), FieldClassOf<TnGLCodeField>(),
      FieldClassOf<TnFXCodeField>(), FieldClassOf<TnCountryCodeField>(), FieldClassOf<TnUOMCodeField>(),
      FieldClassOf<TnTaxNameField>(), FieldClassOf<TnEmailAddressField>(), FieldClassOf<TnTransformableNumberField>(),
      FieldClassOf<TnPhoneNumberField>(), FieldClassOf<TnAccountPhoneNumberField>(),
      FieldClassOf<TnAccountPhoneNumber2Field>(), FieldClassOf<TnAccountPhoneNumber3Field>(),
      FieldClassOf<TnContactPhoneNumberField>(), FieldClassOf<TnContactPhoneNumber2Field>(),
      FieldClassOf<TnContactPhoneNumber3Field>(), FieldClassOf<TnEmergencyPhoneNumberField>(),
      FieldClassOf<TnEmergencyPhoneNumber2Field>(), FieldClassOf<TnLabelField>(), FieldClassOf<TnVirtualFloatField>(),
      FieldClassOf<TnDebitField>(), FieldClassOf<TnCreditField>(), FieldClassOf<TnIntervalField>(),
      FieldClassOf<TnPeriodIDField>(), FieldClassOf<TnIRDNumberField>(), FieldClassOf<TnTrackingField>(),
      FieldClassOf<TnICSerialNoField>(), FieldClassOf<TnSerialAffixField>(), FieldClassOf<TnLotNoField>(),
      FieldClassOf<TnSerialNoField>()};
  return classes;
}

TnField* AsFrameworkField(TField* Field) {
  auto* f = dynamic_cast<TnField*>(Field);
  if (!f) throw EInvalidCast(u"Invalid class typecast");
  return f;
}

// A new field of Field's own class, owned by Owner.
TnField* NewFieldLike(TField* Field, TComponent* Owner) {
  TnField* source = AsFrameworkField(Field);
  for (const TnFieldClassInfo* info : FieldClasses())
    if (StringView(info->ClassName) == StringView(source->ClassName())) return info->Create(Owner);
  if (const TnFieldClassInfo* info = FieldClassByName(source->ClassName())) return info->Create(Owner);
  throw EAssertionFailed(Format(u"Field class %s cannot be cloned", {String(source->ClassName())}));
}

// The published settings a clone takes over.
void CopyPublished(TField* Source, TField* Dest) {
  Dest->SetFieldName(Source->GetFieldName());
  Dest->SetFieldKind(Source->GetFieldKind());
  if (Source->GetSize() != Dest->GetSize() && Dest->GetDataSize() != 0) Dest->SetSize(Source->GetSize());
  Dest->SetDisplayLabel(Source->GetDisplayLabel());
  Dest->SetDisplayWidth(Source->GetDisplayWidth());
  Dest->SetVisible(Source->GetVisible());
  Dest->SetRequired(Source->GetRequired());
  Dest->SetReadOnly(Source->GetReadOnly());
  Dest->SetAlignment(Source->GetAlignment());
  Dest->SetOrigin(Source->GetOrigin());
  Dest->SetEditMask(Source->GetEditMask());
  auto* s = dynamic_cast<TnField*>(Source);
  auto* d = dynamic_cast<TnField*>(Dest);
  if (!s || !d) return;
  if (s->GetDomainName() != d->GetDomainName()) d->SetDomainName(s->GetDomainName());
  d->SetRow(s->GetRow());
  d->SetLabelWidth(s->GetLabelWidth());
  d->SetGroup(s->GetGroup());
  d->SetTransient(s->GetTransient());
  d->SetAutoCalc(s->GetAutoCalc());
  d->SetSqlLookup(s->GetSqlLookup());
  d->SetUserFormat(s->GetUserFormat());
  d->BypassForceReadOnly = s->BypassForceReadOnly;
  d->NonCustomisable = s->NonCustomisable;
  d->LabelVisible = s->LabelVisible;
  d->FreezeExcel = s->FreezeExcel;
  d->GridSortOverride = s->GridSortOverride;
  d->MetaDisplayLabel = s->MetaDisplayLabel;
  d->SqlLookupCriteria = s->SqlLookupCriteria;
  if (auto* sn = dynamic_cast<TnNumericField*>(s)) {
    auto* dn = static_cast<TnNumericField*>(d);
    dn->SetDisplayFormat(sn->GetDisplayFormat());
    dn->CanBeTotalled = sn->CanBeTotalled;
    dn->AllowAutoTotal = sn->AllowAutoTotal;
    dn->FlipSign = sn->FlipSign;
    dn->FormatMode = sn->FormatMode;
    dn->Total = sn->Total;
  }
  if (auto* sf = dynamic_cast<TnFloatField*>(s)) {
    auto* df = static_cast<TnFloatField*>(d);
    df->UseRounding = sf->UseRounding;
    df->MinValue = sf->MinValue;
    df->MaxValue = sf->MaxValue;
    df->MinMaxCheck = sf->MinMaxCheck;
  }
  if (auto* ss = dynamic_cast<TnStringField*>(s)) {
    auto* ds = static_cast<TnStringField*>(d);
    ds->AutoTrim = ss->AutoTrim;
    ds->Transliterate = ss->Transliterate;
  }
}

// Split at ";" with surrounding blanks dropped.
std::vector<String> SplitNames(const String& Text) {
  std::vector<String> names;
  size_t start = 0;
  while (start <= Text.size()) {
    const size_t end = std::min(Text.find(u';', start), Text.size());
    const String name = Trim(StringView(Text).substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// Removes Name from the exclusion list when present (once) and answers whether it was.
bool TakeExcluded(std::vector<String>& Excluded, const String& Name) {
  const auto it = std::find_if(Excluded.begin(), Excluded.end(), [&](const String& n) { return SameText(n, Name); });
  if (it == Excluded.end()) return false;
  Excluded.erase(it);
  return true;
}

bool IsSqlDataSet(TDataSet* DataSet) { return dynamic_cast<ISqlFieldSource*>(DataSet) != nullptr; }

// A hidden field of Source's class added to Owner: named Owner's name + Prefix + field name,
// field name Prefix + field name, the label prefixed, Source's domain and size. Setup may
// finish it before it joins Owner; a failure frees it.
TnField* AddPrefixedField(TnField* Source, TDataSet* Owner, const String& Prefix,
                          const std::function<void(TnField*)>& Setup) {
  TnField* added = NewFieldLike(Source, Owner);
  try {
    added->SetName(Owner->GetName() + Prefix + Source->GetFieldName());
    added->SetFieldName(Prefix + Source->GetFieldName());
    added->SetDisplayLabel(Prefix.empty() ? Source->GetDisplayName() : Prefix + u" " + Source->GetDisplayName());
    added->SetDomainName(Source->GetDomainName());
    if (added->GetDataSize() != 0) added->SetSize(Source->GetSize());
    Setup(added);
    added->SetDataSet(Owner);
    added->SetVisible(false);
  } catch (...) {
    delete added;
    throw;
  }
  return added;
}

// Reopens a dataset that was active, also when the work in between fails.
class ActiveGuard {
 public:
  explicit ActiveGuard(TDataSet* DataSet) : FDataSet(DataSet), FWasActive(DataSet->GetActive()) { DataSet->Close(); }
  ~ActiveGuard() noexcept(false) {
    if (!FWasActive) return;
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FDataSet->Open();
      } catch (...) {
        // The error that ended the work wins.
      }
      return;
    }
    FDataSet->Open();
  }
  ActiveGuard(const ActiveGuard&) = delete;
  ActiveGuard& operator=(const ActiveGuard&) = delete;

 private:
  TDataSet* FDataSet;
  bool FWasActive;
  int FExceptions = std::uncaught_exceptions();
};

// Table datasets keep the kinds of cloned fields; they say so through their field source.
bool IsTableDataSet(TDataSet* DataSet) {
  auto* base = dynamic_cast<TnBaseDataSet*>(DataSet);
  return base && base->GetTableFieldSource() != nullptr;
}

}  // namespace

const TnFieldClassInfo* FieldClassByName(StringView ClassName) {
  for (const TnFieldClassInfo* info : FieldClasses())
    if (StringView(info->ClassName) == ClassName) return info;
  return nullptr;
}

TField* CloneField(TField* Field, TDataSet* DataSet) {
  // A dataset without an owner owns its clones itself, so they never outlive it unowned.
  TComponent* owner = DataSet->GetOwner() ? DataSet->GetOwner() : DataSet;
  TnField* clone = NewFieldLike(Field, owner);
  try {
    CopyPublished(Field, clone);
    if (DataSet == Field->GetDataSet()) clone->SetFieldName(u"CopyOf" + Field->GetFieldName());
    clone->SetDataSet(DataSet);
  } catch (...) {
    delete clone;
    throw;
  }
  auto* dest = dynamic_cast<TnDataSet*>(DataSet);
  const bool sharesRows = dest && dest->ClonedFrom() && dest->ClonedFrom() == Field->GetDataSet();
  if (!IsTableDataSet(DataSet) && !sharesRows) {
    clone->SetFieldKind(fkData);
    clone->SetTransient(false);
  }
  return clone;
}

void CloneFields(TDataSet* Source, TDataSet* Dest) {
  if (Source->GetFieldCount() == 0) Source->Open();
  Dest->Close();
  if (Dest->GetFieldCount() > 0) return;
  const std::vector<TField*> fields = Source->Fields();
  for (TField* f : fields) CloneField(f, Dest);
}

void AddMissingFields(TDataSet* Source, TDataSet* Dest, bool (*Skip)(TField*)) {
  Source->Open();
  ActiveGuard guard(Dest);
  const std::vector<TField*> fields = Source->Fields();
  for (TField* f : fields) {
    const String& name = f->GetFieldName();
    const bool custom = name.size() >= 2 && name[0] == u'Z' && name[1] == u'_';
    if (!custom || Dest->FindField(name) || (Skip && Skip(f))) continue;
    CloneField(f, Dest)->SetVisible(false);
  }
}

void CloneAllFields(TDataSet* Source, TDataSet* Dest) {
  if (IsSqlDataSet(Dest)) throw EAssertionFailed(u"DstDataSet not currently supported as Sql dataset");
  MakeDataSetFieldsAvailable(Source);
  if (Dest->GetActive() && !Dest->IsEmpty())
    throw EAssertionFailed(u"Destination dataset must be empty to clone all fields");
  {
    ActiveGuard guard(Dest);
    const std::vector<TField*> fields = Source->Fields();
    for (TField* f : fields) {
      TField* d = Dest->FindField(f->GetFieldName());
      if (!d && f->GetFieldKind() == fkData) {
        d = CloneField(f, Dest);
        d->SetVisible(false);
        d->SetRequired(false);
      }
      if (d) CopyFieldOrigin(f, d);
    }
    SetDomainDisplayWidths(Dest);
  }
}

void CloneCustomFields(TDataSet* Source, TDataSet* Dest, bool ReadOnly, const TDestFieldFunc& CloneFunc) {
  if (IsSqlDataSet(Dest)) throw EAssertionFailed(u"DstDataSet not currently supported as Sql dataset");
  MakeDataSetFieldsAvailable(Source);
  if (Dest->GetActive() && !Dest->IsEmpty())
    throw EAssertionFailed(u"Destination dataset must be empty to clone custom fields");
  ActiveGuard guard(Dest);
  if (!dynamic_cast<TnIndexDataSet*>(Source) && !IsSqlDataSet(Source)) return;
  const std::vector<TField*> fields = Source->Fields();
  for (TField* f : fields) {
    auto* nf = dynamic_cast<TnField*>(f);
    if (Dest->FindField(f->GetFieldName()) || f->GetFieldKind() != fkData || !nf || !nf->GetCustomField()) continue;
    TField* clone = CloneFunc ? CloneFunc(Dest, f) : CloneField(f, Dest);
    if (!clone) continue;
    clone->SetVisible(false);
    clone->SetRequired(false);
    if (ReadOnly) clone->SetReadOnly(true);
    CopyFieldOrigin(f, clone);
    if (auto* c = dynamic_cast<TnField*>(clone)) c->SetDisplayWidth(c->GetDomainOrDisplayWidth());
  }
}

void SetDomainDisplayWidths(TDataSet* DataSet) {
  for (TField* field : DataSet->Fields())
    if (auto* f = dynamic_cast<TnField*>(field); f && !f->GetUnViewable())
      f->SetDisplayWidth(f->GetDomainOrDisplayWidth());
}

void AddFieldsLookups(TDataSet* Query, TDataSet* LookupTable, bool IncludeCustom, const String& KeyFields,
                      const String& LookupKeyFields, const String& LookupCriteria, const String& Exclude,
                      const String& Prefix) {
  auto* sql = dynamic_cast<ISqlFieldSource*>(Query);
  if (!sql || !sql->IsLookupQuery()) throw EAssertionFailed(u"Can only Add Fields Lookups to a query");
  std::vector<String> excluded = SplitNames(Exclude);
  LookupTable->Open();
  const std::vector<TField*> fields = LookupTable->Fields();
  for (TField* field : fields) {
    TnField* f = AsFrameworkField(field);
    if (TakeExcluded(excluded, f->GetFieldName())) continue;
    if (f->GetCustomField() && !IncludeCustom) continue;
    AddPrefixedField(f, Query, Prefix, [&](TnField* Added) {
      Added->SetSqlLookup(true);
      Added->LookupDataSet = LookupTable;
      Added->KeyFields = KeyFields;
      Added->LookupKeyFields = LookupKeyFields;
      Added->LookupResultField = f->GetFieldName();
      Added->SqlLookupCriteria = LookupCriteria;
    });
  }
}

void AddFieldsCalcs(TDataSet* Source, TDataSet* Table, TFieldArray& SourceFields, TFieldArray& CalcFields,
                    bool IncludeCustom, const String& Exclude, const String& Prefix) {
  if (!IsTableDataSet(Table)) throw EAssertionFailed(u"Can only Add Fields Calcs to Physical Table");
  std::vector<String> excluded = SplitNames(Exclude);
  Source->Open();
  SourceFields.clear();
  CalcFields.clear();
  const std::vector<TField*> fields = Source->Fields();
  for (TField* field : fields) {
    TnField* f = AsFrameworkField(field);
    if (TakeExcluded(excluded, f->GetFieldName())) continue;
    if (f->GetCustomField() && !IncludeCustom) continue;
    TnField* added = AddPrefixedField(f, Table, Prefix, [](TnField* Added) { Added->SetFieldKind(fkCalculated); });
    CopyFieldOrigin(f, added);
    SourceFields.push_back(f);
    CalcFields.push_back(added);
  }
}

bool IsTransientField(TField* Field) {
  auto* f = dynamic_cast<TnField*>(Field);
  return f && f->GetTransient();
}

TCustomisationHooks& CustomisationHooks() {
  static TCustomisationHooks hooks;
  return hooks;
}

const TLoadCustomisationEvent& GetDataSetLoadCustomisationEvent(TnDataSet* DataSet) {
  const TCustomisationHooks& h = CustomisationHooks();
  return DataSet->GetIsSystem() ? h.SystemLoad : h.CompanyLoad;
}

const TCustomiseEvent& GetDataSetCustomiseEvent(TnDataSet* DataSet) {
  const TCustomisationHooks& h = CustomisationHooks();
  return DataSet->GetIsSystem() ? h.SystemCustomise : h.CompanyCustomise;
}

const TPerformCustomisationProc& GetDataSetPerformCustomisationProc(TnDataSet* DataSet) {
  const TCustomisationHooks& h = CustomisationHooks();
  return DataSet->GetIsSystem() ? h.SystemPerform : h.CompanyPerform;
}

}  // namespace ledgora
