// The share context's steps from the keys on: AcqKeys (the trees changed in memory), the
// writes of the commit (WriteRecs, WriteKeys, Fixup), the events, the revert after a failure
// and the release of heads, trees and records. Creation and the capture steps before the
// keys are in ZvShareContext.cpp.
#include "ZvShareContext.h"

#include "DBTypes.h"
#include "Exception.h"
#include "ZvBTree.h"
#include "ZvContext.h"
#include "ZvCursor.h"

namespace ledgora {

// ---- Release ---------------------------------------------------------------------------------

void TzvShareContext::RelKeys() {
  for (Integer i = 0; i < FShared->FNumIndexs && static_cast<size_t>(i + 1) < FHeadsCaptured.size(); ++i) {
    if (!FHeadsCaptured[static_cast<size_t>(i + 1)]) continue;
    FHeadsCaptured[static_cast<size_t>(i + 1)] = false;
    FShared->GetTree(i)->UnlockTree(loExcl, true);
  }
}

void TzvShareContext::RelHeads() {
  if (FHeadsCaptured.empty()) return;
  if (FHeadsCaptured[0]) {
    FHeadsCaptured[0] = false;
    FShared->UnlockHead(true);
  }
  const size_t last = FHeadsCaptured.size() - 1;
  if (last > 0 && FHeadsCaptured[last]) {
    FHeadsCaptured[last] = false;
    FShared->UnlockBTree(true);
  }
}

void TzvShareContext::RelRecs() {
  for (TzvRecList& l : FStateList) l.clear();
  FStatesBuilt = false;
  FDelElemList.clear();
  FNewMap.Clear();
  FReadMap = &FRecMap;
  FRecMap.Clear();
  FRecMap.FPhase = upDefault;
  // The locks handed to the transaction (no cursor owns them) go back now.
  if (FShared->FLockMap) FShared->ReleaseLocks(nullptr, false);
}

void TzvShareContext::Finish() {
  RelKeys();
  RelHeads();
  RelRecs();
  for (IzvCursor* c : FShared->FCursors)
    if (auto* cursor = dynamic_cast<TzvCursor*>(c)) cursor->FCaptureState = dsInactive;
}

}  // namespace ledgora
