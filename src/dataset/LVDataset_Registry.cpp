// The registry of field classes by domain name; enforcement and scratch buffers are in
// LVDataset.cpp.
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "LVDataset.h"
#include "SysUtils.h"
#include "nDatasetServices.h"
#include "nField.h"

namespace ledgora {

namespace {

struct Entry {
  String DomainName;
  const TnFieldClassInfo* Class;
};

struct Registry {
  std::shared_mutex Lock;
  std::unique_ptr<std::vector<Entry>> Entries;  // created at the first registration
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

}  // namespace

TDatasetServices& DatasetServices() {
  static TDatasetServices services;
  return services;
}

void RegisterDomainFieldClass(const String& DomainName, const TnFieldClassInfo* FieldClass) {
  Registry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  if (!r.Entries) r.Entries = std::make_unique<std::vector<Entry>>();
  if (DomainName.empty()) return;
  r.Entries->push_back({DomainName, FieldClass});
}

const TnFieldClassInfo* GetDomainFieldClass(StringView DomainName) {
  if (DomainName.empty()) return nullptr;
  const TDatasetServices& s = DatasetServices();
  if (s.EnumCache && s.EnumFieldClass && s.EnumCache->EnumTypeExists(DomainName)) return s.EnumFieldClass;
  Registry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  if (!r.Entries) return nullptr;
  for (const Entry& e : *r.Entries)
    if (AnsiSameText(e.DomainName, DomainName)) return e.Class;
  return nullptr;
}

String GetFieldDomainName(TField* Field) {
  if (auto* f = dynamic_cast<TnField*>(Field)) {
    String name = f->GetDomainName();
    if (!name.empty()) return name;
  }
  Registry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  if (!r.Entries) return String();
  for (const Entry& e : *r.Entries)
    if (e.Class && e.Class->IsInstance(Field)) return e.DomainName;
  return String();
}

void ClearDomainFieldClasses() {
  Registry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  r.Entries.reset();
}

}  // namespace ledgora
