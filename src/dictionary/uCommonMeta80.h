// The part of the release-80 dictionary both editions share: the system module SY with its
// tables, the field domain definitions, the code domain SYUSER and the system relations.
#pragma once

#include <functional>

#include "ZvMetaData.h"

namespace ledgora {

class TzvCommonMeta80 : public TzvMetaData {
 public:
  using TzvMetaData::TzvMetaData;
  // The shared declarations; each edition's Load runs this first.
  void Load(TzvMetaManager& Manager) override;
};

// Further field domain definitions appended after the built-in ones on every load (the table
// catalogue registers its domain list here at start). Set before the editions register.
void SetCommonDomainDefinitions(std::function<void(TzvDomainDefinitionList&)> Provider);

}  // namespace ledgora
