#include "uCommonMeta80.h"

#include "uMeta80Tables.h"

namespace ledgora {

namespace {

std::function<void(TzvDomainDefinitionList&)>& DomainProvider() {
  static std::function<void(TzvDomainDefinitionList&)> provider;
  return provider;
}

}  // namespace

void SetCommonDomainDefinitions(std::function<void(TzvDomainDefinitionList&)> Provider) {
  DomainProvider() = std::move(Provider);
}

void TzvCommonMeta80::Load(TzvMetaManager& Manager) {
  RunMetaOps(Meta80CommonOps, Meta80CommonOpCount, Manager, nullptr);
  if (DomainProvider()) DomainProvider()(Manager.DomainDefinitions);
}

}  // namespace ledgora
