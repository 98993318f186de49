// Whole-table helpers of TzvShared: slots moved as stored, the data file set to a slot
// count, and a new data head merged into the current one. The cursor's rebuild, reclaim
// and resize (ZvCursor_Rebuild.cpp) hold the whole-table lock around them.
#include "ZvShared.h"

#include "Exception.h"

namespace ledgora {

namespace {
constexpr Integer kKeepValue = static_cast<Integer>(0x80000000);
}  // namespace

void TzvShared::ResizeData(Integer LastRec) {
  Assert(LastRec >= 0);
  FDataHandle->Resize(RecordOfs(LastRec + 1));
}

void TzvShared::ReadSlots(Integer RecNo, Integer Count, Byte* Buffer) {
  if (RecNo < 1 || Count < 0)
    throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  // a window of slots is at most a few dozen kilobytes: the product fits an Integer
  FDataHandle->ReadFrom(RecordOfs(RecNo), Buffer, Count * FDiskBufSize);
}

void TzvShared::WriteSlots(Integer RecNo, Integer Count, const Byte* Buffer) {
  if (RecNo < 1 || Count < 0)
    throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  FDataHandle->WriteFrom(RecordOfs(RecNo), Buffer, Count * FDiskBufSize);
}

void TzvShared::MergeHead(const TzvDataHead8& Head) {
  auto take = [](Integer& Dst, Integer Src) {
    if (Src != kKeepValue) Dst = Src;
  };
  take(FDataHead.NumRecs, Head.NumRecs);
  take(FDataHead.LastRec, Head.LastRec);
  take(FDataHead.FreeRec, Head.FreeRec);
  take(FDataHead.AutoRec, Head.AutoRec);
  take(FDataHead.BadRecs, Head.BadRecs);
  take(FDataHead.FirstRec, Head.FirstRec);
}

}  // namespace ledgora
