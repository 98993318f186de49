// The share context's steps from the keys on: AcqKeys (the trees changed in memory), the
// writes of the commit (WriteRecs, WriteKeys, Fixup), the events, the revert after a failure
// and the release of heads, trees and records. Creation and the capture steps before the
// keys are in ZvShareContext.cpp.
#include "ZvShareContext.h"

#include <algorithm>
#include <cstring>

#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"
#include "ZvBTree.h"
#include "ZvCommit.h"
#include "ZvContext.h"
#include "ZvCursor.h"
#include "ZvIndexKeys.h"
#include "ZvJournal.h"
#include "ZvTracking.h"
#include "ZvUtils.h"
#include "uException.h"

namespace ledgora {

namespace {

const TzvUpdateState kNewStates[] = {zvAutoInserted, zvInserted, zvAppended};

[[noreturn]] void RaiseKey(const char16_t* Fmt, const String& Table, const TzvIndexDef* Index, const Byte* KeyBuf) {
  throw NoLogException(Fmt, {Table, Index->Describe(KeyBuf)});
}

}  // namespace

// ---- Keys ------------------------------------------------------------------------------------

// Removes every old key before adding any new one, so a key may move from one record to
// another inside the transaction. The trees change in their node caches only; each tree
// touched becomes captured (locked until RelKeys). A refusal leaves the trees part-changed:
// Revert reads them back from the file.
void TzvShareContext::AcqKeys() {
  const TzvIndexDefs& defs = *FShared->FIndexDefs;
  const size_t keySize = static_cast<size_t>(std::max(FShared->FKeyBufSize, defs.FKeyBufSize));
  const Integer lastNode = FShared->FKeyHead.LastNode;
  const String& raw = FShared->FRawTableName;
  std::vector<Byte> oldKeys(keySize), newKeys(keySize);
  TBoolArray changed;
  for (TzvRecElem* e : FStateList[zvDeleted]) {
    MakeKeys(defs, e->FOldBuffer.data(), oldKeys.data(), nullptr);
    CheckKeys(defs, oldKeys.data(), changed);
    if (TzvIndexDef* bad = DeleteKeys(defs, oldKeys.data(), e->FOldRecNo, changed))
      RaiseKey(u"%s record does not exist with that %s code", raw, bad, oldKeys.data());
  }
  // Updated records: entry i of the two buffers holds the keys of the i-th record.
  const TzvRecList& updated = FStateList[zvUpdated];
  std::vector<Byte> oldSet((updated.size() + 1) * keySize), newSet((updated.size() + 1) * keySize);
  std::vector<TBoolArray> changes(updated.size());
  for (size_t i = 0; i < updated.size(); ++i) {
    TzvRecElem* e = updated[i];
    Byte* o = oldSet.data() + (i + 1) * keySize;
    Byte* n = newSet.data() + (i + 1) * keySize;
    MakeKeys(defs, e->FOldBuffer.data(), o, nullptr);
    MakeKeys(defs, e->FBuffer.data(), n, nullptr);
    CheckKeys(defs, o, n, changes[i]);
    if (TzvIndexDef* bad = DeleteKeys(defs, o, e->FOldRecNo, changes[i]))
      RaiseKey(u"%s record does not exist with that %s code", raw, bad, o);
  }
  for (size_t i = 0; i < updated.size(); ++i) {
    Byte* n = newSet.data() + (i + 1) * keySize;
    if (TzvIndexDef* bad = AddKeys(defs, n, updated[i]->FNewRecNo, changes[i]))
      RaiseKey(u"%s record already exists with that %s code", raw, bad, n);
  }
  for (TzvUpdateState st : kNewStates) {
    for (TzvRecElem* e : FStateList[st]) {
      MakeKeys(defs, e->FBuffer.data(), newKeys.data(), nullptr);
      CheckKeys(defs, newKeys.data(), changed);
      if (TzvIndexDef* bad = AddKeys(defs, newKeys.data(), e->FNewRecNo, changed)) {
        const String table = e->FSection != 0 ? u"Section " + IntToStr(e->FSection) + u" " + raw : raw;
        RaiseKey(u"%s record already exists with that %s code", table, bad, newKeys.data());
      }
    }
  }
  FReadMap = &FNewMap;
  if (FShared->FKeyHead.LastNode > lastNode)
    FContext->SetTranSpace(FContext->GetTranSpace() +
                           static_cast<Integer>(SizeInKB(static_cast<Int64>(FShared->FKeyHead.LastNode - lastNode) *
                                                         FShared->FKeyHead.NodeSize)));
}

// ---- Writes ----------------------------------------------------------------------------------

void TzvShareContext::JournalWrites() {
  if (!JournalActive()) return;
  TzvShared& s = *FShared;
  std::vector<Integer> slots;
  for (TzvUpdateState st : kNewStates)
    for (TzvRecElem* e : FStateList[st]) slots.push_back(e->FNewRecNo);
  for (TzvRecElem* e : FStateList[zvUpdated]) slots.push_back(e->FNewRecNo);
  for (TzvRecElem* d : FDelElemList) slots.push_back(d->FOldRecNo);
  const bool head = !FHeadsCaptured.empty() && FHeadsCaptured[0];
  if (!slots.empty() || head) s.JournalSlots(slots, head);
  if (!s.FKeyHandle || !s.FKeyHandle->IsOpen()) return;
  const Int64 nodeSize = s.FKeyLevel == 7 ? 512 : s.FKeyNodeSize;
  std::vector<std::pair<Int64, Int64>> ranges;
  bool keys = false;
  for (Integer i = 0; i < s.FNumIndexs && static_cast<size_t>(i + 1) < FHeadsCaptured.size(); ++i) {
    if (!FHeadsCaptured[static_cast<size_t>(i + 1)]) continue;
    keys = true;
    const TzvTree* tree = s.GetTree(i);
    ranges.emplace_back(static_cast<Int64>(TreeHeadOffset(s.FKeyLevel, tree->FTreeID)), TzvTreeHead::kSize);
    for (const auto& [id, dirty] : tree->FDirtyNodes) ranges.emplace_back(s.NodeOfs(id), nodeSize);
  }
  for (Integer node : FDelNodeList) ranges.emplace_back(s.NodeOfs(node), nodeSize);
  if (FHeadsCaptured.size() > 1 && FHeadsCaptured.back()) {
    keys = true;
    ranges.emplace_back(0, static_cast<Int64>(TzvKeyHead8::kSize));
  }
  if (keys || !ranges.empty()) JournalCoverRanges(*s.FKeyHandle, ranges);
}

// Records through the data file's write-back cache, then the freed slots, then the head.
// A failure leaves the file with part of the writes; the cache is turned off (written) on
// the way out all the same, so no later write of this process meets a stale cache.
void TzvShareContext::WriteRecs() {
  const TCacheMode cached{cmWrite};
  FShared->EnableWriteCache(false);
  try {
    for (TzvUpdateState st : kNewStates)
      for (TzvRecElem* e : FStateList[st]) {
        FShared->WriteRec(cached, e->FNewRecNo, e->FBuffer.data(), nullptr, kzvMarkInUse);
        e->UpdateCrc();  // the write stamped the mark and check word into the image
      }
    for (TzvRecElem* e : FStateList[zvUpdated]) {
      FShared->WriteRec(cached, e->FNewRecNo, e->FBuffer.data(), e->FOldBuffer.data(), kzvMarkInUse);
      e->UpdateCrc();
    }
    for (TzvRecElem* d : FDelElemList) {
      FShared->CheckRec(TCacheMode{}, TzvRecordStates{zvInUse}, d->FOldRecNo, nullptr);
      const Integer mark = FShared->DeleteRec(cached, FShared->FDataHead, d->FOldRecNo);
      // a freed slot keeps the bytes it had, with the free-list link as its mark
      d->FBuffer = d->FOldBuffer;
      FShared->WriteRec(cached, d->FOldRecNo, d->FBuffer.data(), d->FOldBuffer.data(), mark);
    }
    FDelElemList.clear();
    if (FHeadsCaptured[0]) FShared->WriteHead(true);
  } catch (...) {
    try {
      FShared->DisableWriteCache(false);
    } catch (...) {
    }
    throw;
  }
  FShared->DisableWriteCache(false);
}

void TzvShareContext::WriteKeys() {
  for (Integer i = 0; i < FShared->FNumIndexs; ++i)
    if (FHeadsCaptured[static_cast<size_t>(i + 1)]) FShared->GetTree(i)->WriteTree(true);
  for (Integer node : FDelNodeList) FShared->DeleteNode(node, true);
  FDelNodeList.clear();
  if (FHeadsCaptured.back()) FShared->WriteBTree(true);
  for (TzvIndexDefs* defs : {FAddNewDefs.get(), FDelOldDefs.get()})
    if (defs)
      for (Integer i = 0; i < defs->GetCount(); ++i) defs->GetItem(i)->Empty();
}

void TzvShareContext::Fixup() {
  if (!FAddedRecords) return;
  for (IzvCursor* c : FShared->FCursors) {
    auto* cursor = dynamic_cast<TzvCursor*>(c);
    if (!cursor || cursor->FCaptureState == dsInactive) continue;
    const Integer pos = cursor->FPosition.RecNo;
    if (IsTempSurrogate(pos)) {
      if (auto* e = static_cast<TzvRecElem*>(FRecMap.FindRec(pos))) {
        cursor->FPosition.RecNo = e->FNewRecNo;
        if (cursor->FActiveIndex) cursor->FPosition.Key = cursor->ExtractKey(cursor->FActiveIndex, e->FBuffer.data());
      }
    }
    if (auto* owner = dynamic_cast<IzvCommitOwner*>(cursor->FOwner))
      for (TzvUpdateState st : kNewStates)
        for (TzvRecElem* e : FStateList[st])
          if (e->FOldRecNo != e->FNewRecNo) owner->FixupRecNo(e->FOldRecNo, e->FNewRecNo);
  }
}

// ---- Events ----------------------------------------------------------------------------------

void TzvShareContext::SendEvents() {
  TzvDataEvents sent;
  auto send = [&](TzvRecElem* E, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
    TzvCursor::SharedDataEvent(FShared, E->FLastCursor, Event, RecNo, Buffer, TzvDataEvents{});
    sent.Include(Event);
  };
  for (TzvUpdateState st : {zvAutoInserted, zvAppended, zvInserted})
    for (TzvRecElem* e : FStateList[st]) send(e, zvRecordAdded, e->FNewRecNo, e->FBuffer.data());
  for (TzvRecElem* e : FStateList[zvUpdated]) send(e, zvRecordUpdated, e->FNewRecNo, e->FBuffer.data());
  for (TzvRecElem* e : FStateList[zvDeleted]) send(e, zvRecordDeleted, e->FOldRecNo, e->FOldBuffer.data());
  if (!sent.Empty()) TzvCursor::SharedDataEvent(FShared, nullptr, zvTableUpdated, kzvAnyRecNo, nullptr, sent);
}

// ---- Revert ----------------------------------------------------------------------------------

void TzvShareContext::Revert() {
  for (TzvUpdateState st : kNewStates)
    for (TzvRecElem* e : FStateList[st]) {
      e->FNewRecNo = e->FOldRecNo;
      e->UpdateCrc();
    }
  IzvCommitDatabase* db = nullptr;
  if (auto* phases = dynamic_cast<TzvCommitPhases*>(&FContext->GetPhases())) db = phases->Database();
  const bool cached = FShared->IsCached();
  const bool controlLog = db && db->TrackHeat(FShared) < 0;
  if (cached || controlLog) {
    if (!FStatesBuilt) Build();
    if (cached) {
      for (TzvUpdateState st : {zvAutoInserted, zvAppended, zvInserted})
        for (TzvRecElem* e : FStateList[st])
          FShared->CacheEvent(e->FLastCursor, zvRecordDeleted, e->FNewRecNo, e->FBuffer.data());
      for (TzvRecElem* e : FStateList[zvUpdated])
        FShared->CacheEvent(e->FLastCursor, zvRecordUpdated, e->FOldRecNo, e->FOldBuffer.data());
      for (TzvRecElem* e : FStateList[zvDeleted])
        FShared->CacheEvent(e->FLastCursor, zvRecordAdded, e->FOldRecNo, e->FOldBuffer.data());
    }
    if (controlLog) {
      for (TzvUpdateState st : {zvAppended, zvInserted})
        for (TzvRecElem* e : FStateList[st]) db->RevertControlCache(FShared, e->FBuffer.data(), u'D');
      for (TzvRecElem* e : FStateList[zvUpdated]) db->RevertControlCache(FShared, e->FOldBuffer.data(), u'U');
      for (TzvRecElem* e : FStateList[zvDeleted]) db->RevertControlCache(FShared, e->FOldBuffer.data(), u'A');
    }
  }
  FReadMap = &FRecMap;
  FNewMap.Clear();
  // The trees are read back as the file has them; nodes the capture freed are still used
  // there, so they must not be written as free by a later commit.
  FDelNodeList.clear();
  // After a failed write phase the files may have been put back under what this process
  // cached of them: the data window and the trees' nodes are read again.
  if (FContext->GetState() == zvCommit && FShared->FDataHandle->IsOpen()) FShared->FDataHandle->DropCache();
  if (FHeadsCaptured[0]) FShared->ReadHead(false, true);
  for (Integer i = 0; i < FShared->FNumIndexs; ++i)
    if (FHeadsCaptured[static_cast<size_t>(i + 1)]) {
      TzvTree* tree = FShared->GetTree(i);
      tree->ReleaseTree(true);
      tree->ReadTree(loNone, true);
    }
  if (FHeadsCaptured.back()) FShared->ReadBTree(false, true);
}

void TzvShareContext::Cleanup() {
  std::vector<TzvRecElem*> drop;
  std::unique_ptr<ToRBIter> it(FRecMap.CreateIter());
  for (it->First(); !it->Ended(); it->Next()) {
    auto* e = static_cast<TzvRecElem*>(it->GetItem());
    if (e->FPhase != upDefault) drop.push_back(e);
  }
  it.reset();
  for (TzvRecElem* e : drop) {
    RemoveFromState(e);
    FNewMap.Remove(e);
    FRecMap.Remove(e);
  }
}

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
  // The record locks the transaction gives back go in as few calls as their places allow.
  struct TBatch {
    TzvShared& S;
    explicit TBatch(TzvShared& Shared) : S(Shared) { S.BeginUnlockBatch(); }
    ~TBatch() { S.EndUnlockBatch(); }
  } batch(*FShared);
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
