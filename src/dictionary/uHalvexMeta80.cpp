#include "uHalvexMeta80.h"

#include "uMeta80CalcClasses.h"
#include "uMeta80Tables.h"

namespace ledgora {

namespace {

using D = TzvFieldDefs&;
constexpr int P = 1, M = -1;

// Stock figures with transfers: stock transferred out is no longer available, stock
// transferred in counts towards the theoretical quantity, and the difference is in transit.
const TzvCalcClass kOwnClasses[] = {
    {u"TzvAvailableCalc", [](D d) -> TzvCalc* { return new TzvAvailableCalc(d, true); }},
    {u"TzvTheoreticalCalc", [](D d) -> TzvCalc* { return new TzvTheoreticalCalc(d, true); }},
    {u"TzvRecReorderCalc", [](D d) -> TzvCalc* { return new TzvRecReorderCalc(d, true); }},
    {u"TzvTrackAvailableCalc",
     [](D d) -> TzvCalc* {
       return new TzvSumCalc(d, {{u"QuantityInStock", P}, {u"QuantityAllocated", M}, {u"QuantityTransferOut", M}},
                             rdQuantity);
     }},
    {u"TzvInTransitCalc",
     [](D d) -> TzvCalc* {
       return new TzvSumCalc(d, {{u"QuantityTransferIn", P}, {u"QuantityTransferOut", M}}, rdQuantity);
     }},
    {u"TzvTrackInTransitCalc",
     [](D d) -> TzvCalc* {
       return new TzvSumCalc(d, {{u"QuantityTransferIn", P}, {u"QuantityTransferOut", M}}, rdQuantity);
     }},
};

}  // namespace

const TzvCalcClass* HalvexCalcClass(const char16_t* Name) {
  return FindEditionCalcClass(kOwnClasses, std::size(kOwnClasses), Name);
}

void TzvHalvexMeta80::Load(TzvMetaManager& Manager) {
  TzvCommonMeta80::Load(Manager);
  RunMetaOps(Meta80FirstOps, Meta80FirstOpCount, Manager, HalvexCalcClass);
}

}  // namespace ledgora
