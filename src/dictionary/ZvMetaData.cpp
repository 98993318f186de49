// The manager's look-ups, the version lifecycle (Init) and the version list.
#include "ZvMetaData.h"

#include <algorithm>

#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"

namespace ledgora {

// ---- TzvMetaManager -------------------------------------------------------------------------

TzvMetaManager::TzvMetaManager()
    : Idents(Modules),
      FieldAlias(Idents),
      IndexAlias(Idents),
      Relations(Idents, Domains),
      Settings(Domains),
      IDSettings(IDDomains),
      Trackables(Idents),
      WordTables(Idents),
      WordSources(Idents, WordTables) {}

TzvMetaManager::~TzvMetaManager() = default;

void TzvMetaManager::Clear() {
  // Lists that point into others go first.
  RelationsRev.Clear();
  IDRelationsRev.Clear();
  WordSources.Clear();
  WordTables.Clear();
  Trackables.Clear();
  CtNoLogList.clear();
  IDSettings.Clear();
  IDRelations.Clear();
  IDDomains.Clear();
  Settings.Clear();
  Relations.Clear();
  IndexAlias.Clear();
  FieldAlias.Clear();
  Domains.Clear();
  DomainDefinitions.Clear();
  Calcs.Clear();
  Idents.Clear();
  Modules.Clear();
  Ctrls.clear();
  DatePeriod.Clear();
  // SecurityAccess is registered once at start by the settings units and outlives reloads.
}

void TzvMetaManager::Reindex() {
  Modules.Reindex();
  Idents.Reindex();
  DomainDefinitions.Reindex();
  Domains.Reindex();
  FieldAlias.Reindex();
  IndexAlias.Reindex();
  Relations.Reindex();
  RelationsRev.Reindex();
  Settings.Reindex();
  IDDomains.Reindex();
  IDRelations.Reindex();
  IDRelationsRev.Reindex();
  IDSettings.Reindex();
  Trackables.Reindex();
  WordTables.Reindex();
  WordSources.Reindex();
  SecurityAccess.Reindex();
  DatePeriod.Reindex();
}

bool TzvMetaManager::IsIDLink(const String& TableName) {
  const TzvIdentItem* i = Idents.Find(TableName);
  return i && i->FIDLinked;
}

bool TzvMetaManager::IsLink(const String& TableName) {
  const TzvIdentItem* i = Idents.Find(TableName);
  return i && (i->FIDLinked || i->FCodeLinked);
}

bool TzvMetaManager::IsTrackable(const String& TableName, bool Auto) {
  Integer index;
  if (!Trackables.Find(TableName, index)) return false;
  // a table may be declared more than once; any declaration with that flag counts
  for (; index < Trackables.Count(); ++index) {
    const TzvTrackableItem* t = Trackables.SortedItem(index);
    if (!SameText(t->FTableName, TableName)) break;
    if (t->FAuto == Auto) return true;
  }
  return false;
}

bool TzvMetaManager::FieldReadAccess(const String& TableName, const String& FieldName) {
  if (const TzvSecurityAccessItem* e = SecurityAccess.Find(TableName, FieldName)) return e->ReadAccess();
  return true;
}

bool TzvMetaManager::FieldWriteAccess(const String& TableName, const String& FieldName) {
  if (const TzvSecurityAccessItem* e = SecurityAccess.Find(TableName, FieldName)) return e->WriteAccess();
  return true;
}

bool TzvMetaManager::TableAccess(const String& TableName, Integer Level) {
  const TzvSecurityAccessItem* e = SecurityAccess.Find(TableName, String());
  if (!e) return true;
  TzvSecurityAccessItem asked = *e;
  asked.FReadLevel1 = Level;
  asked.FPermName2.clear();
  return asked.ReadAccess();
}

// ---- TzvMetaData ------------------------------------------------------------------------------

TzvMetaData::TzvMetaData(const String& Release, const String& Version, TzvVersion Ordinal)
    : FRelease(Release), FVersionCode(Version), FOrdinal(Ordinal), FManager(std::make_unique<TzvMetaManager>()) {
  if (Release.size() < 4 || Version.size() < 4 || !SameText(Release.substr(3, 1), Version.substr(3, 1)))
    throw EAssertionFailed();
  FProduct = Release.back();
}

TzvMetaData::~TzvMetaData() = default;

void TzvMetaData::Init(TzvMetaManager& Manager) {
  Manager.Clear();
  Manager.FProduct = FProduct;
  Manager.FRelease = FRelease;
  Manager.FVersionCode = FVersionCode;
  Manager.FOrdinal = FOrdinal;
  Manager.FVersion = this;
  Load(Manager);
  Manager.Reindex();
  const auto isLinkField = [](const String& Table, const String& Field) {
    return UpperCase(Table).find(u"LINK") != String::npos && SameText(Field, u"AccountCode");
  };
  for (const auto& r : Manager.Relations.Items())
    if (isLinkField(r->FTableName, r->FFieldName))
      if (TzvIdentItem* i = Manager.Idents.Find(r->FDomainName)) i->FCodeLinked = true;
  for (const auto& r : Manager.IDRelations.Items())
    if (isLinkField(r->FTableName, r->FFieldName))
      if (TzvIdentItem* i = Manager.Idents.Find(r->FDomainName)) i->FIDLinked = true;
  Manager.RelationsRev.Rebuild(Manager.Relations);
  Manager.IDRelationsRev.Rebuild(Manager.IDRelations);
}

// ---- TzvMetaDataList --------------------------------------------------------------------------

namespace {

std::vector<std::unique_ptr<TzvMetaData>>& Versions() {
  static std::vector<std::unique_ptr<TzvMetaData>> versions;
  return versions;
}

// Product, then version (or release), then release, each without regard to case.
int CompareKey(const TzvMetaData& V, char16_t Product, const String& Code, bool ByRelease) {
  if (int c = CompareText(String(1, V.FProduct), String(1, Product))) return c;
  return CompareText(ByRelease ? V.FRelease : V.FVersionCode, Code);
}

}  // namespace

void TzvMetaDataList::Register(std::unique_ptr<TzvMetaData> Version) {
  Version->Init(*Version->FManager);
  auto& list = Versions();
  list.push_back(std::move(Version));
  std::stable_sort(list.begin(), list.end(), [](const auto& A, const auto& B) {
    if (int c = CompareText(String(1, A->FProduct), String(1, B->FProduct))) return c < 0;
    if (int c = CompareText(A->FVersionCode, B->FVersionCode)) return c < 0;
    return CompareText(A->FRelease, B->FRelease) < 0;
  });
}

void TzvMetaDataList::Unregister(TzvMetaData* Version) {
  auto& list = Versions();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& V) { return V.get() == Version; }),
             list.end());
}

Integer TzvMetaDataList::Count() { return static_cast<Integer>(Versions().size()); }

TzvMetaData* TzvMetaDataList::GetItem(Integer Index) { return Versions().at(static_cast<size_t>(Index)).get(); }

TzvMetaData* TzvMetaDataList::Find(const String& Code, bool ByRelease) {
  if (Code.empty()) return nullptr;
  const char16_t product = Code.back();
  const auto& list = Versions();
  // halving search for the first entry not below (product, code)
  size_t lo = 0, hi = list.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (CompareKey(*list[mid], product, Code, ByRelease) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < list.size() && CompareKey(*list[lo], product, Code, ByRelease) == 0) return list[lo].get();
  // the entry at the insertion point, else the nearest below, of the same product
  if (lo < list.size() && SameText(String(1, list[lo]->FProduct), String(1, product))) return list[lo].get();
  if (lo > 0 && SameText(String(1, list[lo - 1]->FProduct), String(1, product))) return list[lo - 1].get();
  return nullptr;
}

void TzvMetaDataList::Load(const String& Code, bool ByRelease) {
  if (Versions().empty()) return;
  TzvMetaData* v = Find(Code, ByRelease);
  if (!v) throw EDatabaseError(u"No metadata for '%s'", {Code});
  v->Init(MetaManager());
}

TzvMetaManager& TzvMetaDataList::FindManager(const String& Code, bool ByRelease) {
  TzvMetaData* v = Find(Code, ByRelease);
  if (!v) throw Exception(u"Metadata missing %s", {Code});
  return v->Manager();
}

TzvMetaManager& MetaManager() {
  static TzvMetaManager manager;
  return manager;
}

}  // namespace ledgora
