// The first edition's dictionary, release code "080H": the second edition's declarations with
// the branch, department, location, stock-transfer and bin-batch tables of this edition, and
// calculation classes of its own whose stock figures count stock transfers.
#pragma once

#include "uCommonMeta80.h"

namespace ledgora {

class TzvHalvexMeta80 : public TzvCommonMeta80 {
 public:
  TzvHalvexMeta80() : TzvCommonMeta80(u"080H", u"080H", zvLatestVersion) {}
  void Load(TzvMetaManager& Manager) override;
};

}  // namespace ledgora
