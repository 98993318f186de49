// Description lookups: a code field's description read from a code table into a (usually
// calculated) text field, record by record. The lookup table's fields are cached in the Tag
// of the key and description fields, so those fields must not use Tag otherwise.
#include "LVDataset.h"
#include "SysUtils.h"
#include "nField.h"
#include "nIndexDataSet.h"
#include "nStringFields.h"

namespace ledgora {

void CopyFieldOrigin(TField* Source, TField* Dest) {
  if (Dest->GetOrigin().empty() && !Source->GetOrigin().empty()) Dest->SetOrigin(Source->GetOrigin());
}

bool FieldIsRelevant(TField* Field, bool CheckVisible) {
  if (CheckVisible && Field->GetVisible()) return true;
  auto* ds = dynamic_cast<TnIndexDataSet*>(Field->GetDataSet());
  Assert(ds != nullptr, u"The field's dataset has no filter and sort");
  return ds->FieldInFilterSort(Field);
}

void InitDescLookup(TnField* KeyField, TnStringField* DescField, TnIndexDataSet* LookupTable) {
  LookupTable->Open();
  TField* key = LookupTable->FieldByName(KeyField->GetFieldName());
  TField* desc = LookupTable->FieldByName(DescField->GetFieldName());
  KeyField->SetTag(reinterpret_cast<intptr_t>(key));
  DescField->SetTag(reinterpret_cast<intptr_t>(desc));
  if (DescField->GetDisplayLabel().empty() || AnsiSameText(DescField->GetDisplayLabel(), DescField->GetFieldName()))
    if (auto* nDesc = dynamic_cast<TnField*>(desc)) DescField->SetDisplayLabel(nDesc->MetaDisplayLabel);
  CopyFieldOrigin(desc, DescField);
}

namespace {

// The cached lookup field, or the named one (cached now).
TField* LookupField(TField* Field, TnIndexDataSet* LookupTable, const String& Name) {
  if (Field->GetTag() != 0) {
    auto* cached = reinterpret_cast<TField*>(Field->GetTag());
    Assert(cached->GetDataSet() == LookupTable);
    return cached;
  }
  TField* f = LookupTable->FieldByName(Name.empty() ? Field->GetFieldName() : Name);
  Field->SetTag(reinterpret_cast<intptr_t>(f));
  return f;
}

}  // namespace

void CalcDescLookup(TnField* KeyField, TnStringField* DescField, TnIndexDataSet* LookupTable, bool Force,
                    const String& Default, const String& LookupKeyName, const String& LookupDescName) {
  if (!Force && !FieldIsRelevant(DescField, true)) return;
  LookupTable->Open();
  TField* key = LookupField(KeyField, LookupTable, LookupKeyName);
  TField* desc = LookupField(DescField, LookupTable, LookupDescName);
  // The current record is tried first: consecutive records with one code cost no search.
  if (LookupTable->LocateEx(TFieldArray{key}, TKeyValues{Variant(KeyField->GetAsString())},
                            TnLocateOptions{nloCheckCurrent}))
    DescField->SetAsString(desc->GetAsString());
  else
    DescField->SetAsString(Default);
}

}  // namespace ledgora
