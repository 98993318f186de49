#include "uQuennetMeta80.h"

#include "uMeta80CalcClasses.h"
#include "uMeta80Tables.h"

namespace ledgora {

namespace {

using D = TzvFieldDefs&;

// The stock figures of this edition count no stock transfers.
const TzvCalcClass kOwnClasses[] = {
    {u"TzvAvailableCalc", [](D d) -> TzvCalc* { return new TzvAvailableCalc(d, false); }},
    {u"TzvTheoreticalCalc", [](D d) -> TzvCalc* { return new TzvTheoreticalCalc(d, false); }},
    {u"TzvRecReorderCalc", [](D d) -> TzvCalc* { return new TzvRecReorderCalc(d, false); }},
    {u"TzvTrackAvailableCalc",
     [](D d) -> TzvCalc* {
       return new TzvSumCalc(d, {{u"QuantityInStock", 1}, {u"QuantityAllocated", -1}}, rdQuantity);
     }},
};

}  // namespace

const TzvCalcClass* QuennetCalcClass(const char16_t* Name) {
  return FindEditionCalcClass(kOwnClasses, std::size(kOwnClasses), Name);
}

void TzvQuennetMeta80::Load(TzvMetaManager& Manager) {
  TzvCommonMeta80::Load(Manager);
  RunMetaOps(Meta80SecondOps, Meta80SecondOpCount, Manager, QuennetCalcClass);
}

}  // namespace ledgora
