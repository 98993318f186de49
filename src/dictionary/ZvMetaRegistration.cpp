#include "ZvMetaRegistration.h"

#include <mutex>

#include "SysUtils.h"
#include "uHalvexMeta80.h"
#include "uQuennetMeta80.h"
#include "ZvMetaData.h"
#include "ZvServices.h"
#include "ZvShared.h"
#include "ZvUtils.h"

namespace ledgora {

namespace {

// The engine's view of the process-wide dictionary.
class TzvDictionaryView : public IzvDictionary {
 public:
  bool HasDomainDefinition(const String& Name) const override {
    return MetaManager().DomainDefinitions.IndexOf(Name) >= 0;
  }
};

// The key field of the code (or record-id) domain that a domain definition lists its values
// from; empty when the definition names no such domain.
String DomainKeyField(const String& DomainName) {
  TzvMetaManager& m = MetaManager();
  const Integer index = m.DomainDefinitions.IndexOf(DomainName);
  if (index < 0) return String();
  const String& meta = m.DomainDefinitions.GetItem(index)->FMetaDomain;
  if (meta.empty()) return String();
  if (const TzvDomainItem* d = m.Domains.GetNamedItem(meta)) return d->FKeyFieldName;
  if (const TzvIDDomainItem* d = m.IDDomains.GetNamedItem(meta)) return d->FKeyFieldName;
  return String();
}

}  // namespace

const std::vector<TzvCalcClassDef*>* CalcsOfTableFile(const String& FileVersion, const String& RawTableName) {
  TzvMetaData* version = TzvMetaDataList::Find(FileVersion, false);
  if (!version) return nullptr;
  return version->Manager().Calcs.Find(UpperCase(RawTableName));
}

void RegisterDataDictionary() {
  static std::once_flag once;
  std::call_once(once, [] {
    TzvMetaDataList::Register(std::make_unique<TzvQuennetMeta80>());
    TzvMetaDataList::Register(std::make_unique<TzvHalvexMeta80>());
    static TzvDictionaryView view;
    SetDictionary(&view);
    SetDomainKeyFieldResolver(DomainKeyField);
    SetCalcRegistry(CalcsOfTableFile);
  });
}

}  // namespace ledgora
