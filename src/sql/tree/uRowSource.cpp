// Reference counting, index hints and the creator cache of row sources; the process registry.
#include "uRowSource.h"

#include "SysUtils.h"

namespace ledgora::sql {

TRowSource::TRowSource(TRowSourceCreator* Creator, TComponent* QueryOwner, const String& RowSourceID)
    : FRowSourceID(RowSourceID), FOwner(Creator), FQueryOwner(QueryOwner) {
  FIndexExclusions.SetSorted(true);
  FIndexExclusions.SetDuplicates(dupError);
  if (FOwner) FOwner->Enter(FRowSourceID, this);
}

TRowSource::~TRowSource() {
  // A row source freed by its maker without references must not stay in the cache.
  if (FOwner) FOwner->Leave(FRowSourceID, this);
}

void TRowSource::Release() {
  if (--FRefCount > 0) return;
  if (FOwner) FOwner->Leave(FRowSourceID, this);
  FOwner = nullptr;
  FIndexExclusions.Clear();
  Close();
  delete this;
}

void TRowSource::AddExcludedIndex(const String& IndexName) {
  if (FIndexExclusions.IndexOf(IndexName) < 0) FIndexExclusions.Add(IndexName);
}

bool TRowSource::IsIndexExcluded(const String& IndexName) const {
  if (!HasIndexExclusions()) return false;
  return FIndexExclusions.IndexOf(u"*") >= 0 || FIndexExclusions.IndexOf(IndexName) >= 0;
}

TRowSourceCreator::~TRowSourceCreator() {
  // Row sources may outlive their creator while plans still hold them; they stop reporting
  // back to a creator that is gone.
  for (auto& [id, source] : FRowSources) source->FOwner = nullptr;
}

void TRowSourceCreator::SetDatabase(TzvDatabase* Value) {
  if (Value == FDatabase) return;
  Clear();
  FDatabase = Value;
}

void TRowSourceCreator::Clear() { FRowSources.clear(); }

TRowSource* TRowSourceCreator::Find(const String& RowSourceID) const {
  auto it = FRowSources.find(RowSourceID);
  return it == FRowSources.end() ? nullptr : it->second;
}

void TRowSourceCreator::Enter(const String& RowSourceID, TRowSource* Source) { FRowSources[RowSourceID] = Source; }

void TRowSourceCreator::Leave(const String& RowSourceID, const TRowSource* Source) {
  auto it = FRowSources.find(RowSourceID);
  if (it != FRowSources.end() && it->second == Source) FRowSources.erase(it);
}

void TRowSourceRegistry::RegisterRowSourceCreator(const String&, std::unique_ptr<TRowSourceCreator> Creator) {
  FList.push_back(std::move(Creator));
}

TRowSourceCreator* TRowSourceRegistry::ActiveRowSourceCreator() const {
  return FList.empty() ? nullptr : FList.front().get();
}

namespace {
std::unique_ptr<TRowSourceRegistry>& RegistryHolder() {
  static std::unique_ptr<TRowSourceRegistry> holder;
  return holder;
}
}  // namespace

TRowSourceRegistry* RowSourceRegistry() { return RegistryHolder().get(); }

void InitRowSourceRegistry() {
  if (!RegistryHolder()) RegistryHolder() = std::make_unique<TRowSourceRegistry>();
}

void DoneRowSourceRegistry() { RegistryHolder().reset(); }

}  // namespace ledgora::sql
