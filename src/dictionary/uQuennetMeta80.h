// The second edition's dictionary, release code "080Q".
#pragma once

#include "uCommonMeta80.h"

namespace ledgora {

class TzvQuennetMeta80 : public TzvCommonMeta80 {
 public:
  TzvQuennetMeta80() : TzvCommonMeta80(u"080Q", u"080Q", zvLatestVersion) {}
  void Load(TzvMetaManager& Manager) override;
};

}  // namespace ledgora
