#include "ZvKeyConstraints.h"

#include "DB.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvMetaData.h"
#include "ZvTable.h"
#include "ZvUtils.h"

namespace ledgora {

namespace {

bool ListHas(const String& List, const String& Value) {
  size_t start = 0;
  while (start <= List.size()) {
    size_t end = List.find_first_of(u";,", start);
    if (end == String::npos) end = List.size();
    if (SameText(Trim(List.substr(start, end - start)), Value)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TDataSet* DomainLookupDataset(TzvDatabase& Database, const TzvDomainItem& Domain) {
  if (TLookupProvider provider = LookupProvider(Database.IsSystemDatabase()))
    if (auto* ds = dynamic_cast<TDataSet*>(provider(Domain.FTableName))) return ds;
  return Database.LookupTable(Domain.FTableName);
}

TField* CheckKeyConstraints(TzvCustomTable& Table, const String& Fields, bool Raise) {
  TzvDatabase* db = Table.GetDatabase();
  if (db == nullptr) return nullptr;
  TzvMetaManager& meta = MetaManager();
  for (const auto& item : meta.Relations.Items()) {
    const TzvRelationItem& r = *item;
    if (!SameText(r.FTableName, Table.GetTableName()) || r.FPrimaryRel || r.FSkipConstraintCheck) continue;
    if (!Fields.empty() && !ListHas(Fields, r.FFieldName)) continue;
    TField* field = Table.FindField(r.FFieldName);
    if (field == nullptr) continue;
    if (!r.FTestFieldName.empty()) {
      TField* test = Table.FindField(r.FTestFieldName);
      if (test == nullptr || !ListHas(r.FTestFieldValues, test->GetAsString())) continue;
    }
    const String code = field->GetAsString();
    if (code.empty()) continue;
    const TzvDomainItem* domain = meta.Domains.GetNamedItem(r.FDomainName);
    if (domain == nullptr || domain->FFlags.Contains(dfSkipChecks)) continue;
    TDataSet* lookup = DomainLookupDataset(*db, *domain);
    if (lookup == nullptr) continue;
    if (!lookup->GetActive()) lookup->Open();
    if (lookup->Locate(domain->FKeyFieldName, Variant(code), {})) continue;
    if (Raise) throw EDatabaseError(u"%s '%s' not found", {field->GetDisplayName(), code});
    return field;
  }
  return nullptr;
}

}  // namespace ledgora
