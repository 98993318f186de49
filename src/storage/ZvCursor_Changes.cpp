// Record changes of TzvCursor: adding, changing, deleting, appending a deleted slot and
// exchanging neighbours; the cursor's record lock outside transactions; stamps, revision ticks
// and the auto-increment counter. Navigation, reads and the transaction join stay in
// ZvCursor.cpp.
//
// A change goes one of two ways:
//   outside a transaction  straight to the files. Adds and deletes hold the data head lock
//                          from slot allocation (or the slot check) to the head write, so two
//                          processes never take the same slot or lose a head update; keys go
//                          in before the record is written, so a refused duplicate leaves the
//                          files as they were (keys of other indexes undone, head unwritten).
//                          Every file write holds the session's write permission and a
//                          TzvWriteGuard (no safe abort while it runs).
//   inside a transaction   into the share context: the captured record in FRecMap, the keys in
//                          FAddNewDefs / FDelOldDefs. Nothing reaches the files before the
//                          commit; a refused key leaves its own set as it was, while steps the
//                          same call made before it stay made.
#include "ZvCursor.h"

#include <cstring>
#include <optional>

#include "DateTime.h"
#include "Format.h"
#include "Strings.h"
#include "ZvAutoInc.h"
#include "ZvCommit.h"
#include "ZvIndexKeys.h"
#include "ZvNewIndexs.h"
#include "ZvShareContext.h"
#include "ZvWriteGate.h"
#include "nBits.h"
#include "uDateUtils.h"
#include "uException.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

// The session's write permission and the process write gate for one file write; both are
// given back when the write ends, also by an exception.
class TWriteHold {
 public:
  explicit TWriteHold(TzvCursor* Cursor) : FCursor(Cursor) { FCursor->AcquireWrite(); }
  ~TWriteHold() {
    try {
      FCursor->ReleaseWrite();
    } catch (...) {
    }
  }
  TWriteHold(const TWriteHold&) = delete;
  TWriteHold& operator=(const TWriteHold&) = delete;

 private:
  TzvWriteGuard FGuard;  // taken first, given back last
  TzvCursor* FCursor;
};

// The data head read and locked for the lifetime of the holder. Release ends it on the normal
// path (where an unlock error may pass on); the destructor gives it back after an exception.
class THeadHold {
 public:
  explicit THeadHold(TzvShared* Shared) : FShared(Shared) { FShared->ReadHead(true, false); }
  ~THeadHold() {
    if (!FHeld) return;
    try {
      FShared->UnlockHead(false);
    } catch (...) {
    }
  }
  void Release() {
    FHeld = false;
    FShared->UnlockHead(false);
  }
  THeadHold(const THeadHold&) = delete;
  THeadHold& operator=(const THeadHold&) = delete;

 private:
  TzvShared* FShared;
  bool FHeld = true;
};

TzvTransactMode ModeOf(const TzvCursor& C) { return C.FOwner ? C.FOwner->TransactMode() : tmFull; }
String OwnerTableName(const TzvCursor& C) { return C.FOwner ? C.FOwner->TableName() : C.FShared->FTableName; }
String OwnerDisplayName(const TzvCursor& C) { return C.FOwner ? C.FOwner->DisplayName() : C.FShared->FTableName; }
TCacheMode CacheModeOf(const TzvCursor& C) { return C.FOwner ? C.FOwner->CacheMode() : TCacheMode{}; }

[[noreturn]] void RaiseOutside(const TzvCursor& C) {
  throw EDatabaseError(u"%s Record updated outside transaction", {OwnerDisplayName(C)});
}

// The owner's field of the index's first key field, so that the caller can focus it.
TComponent* KeyField(const TzvCursor& C, TzvIndexDef* Index) {
  if (!C.FOwner || Index->FIndexDesc.FFieldCount < 1) return nullptr;
  const TzvFieldDef* d = Index->GetFieldDef(0);
  return d ? C.FOwner->FieldComponent(d->FFieldName) : nullptr;
}

[[noreturn]] void RaiseKeyExists(const TzvCursor& C, TzvIndexDef* Index, const Byte* KeyBuf) {
  throw FieldException(u"%s record already exists with that %s code", {C.FShared->FTableName, Index->Describe(KeyBuf)},
                       KeyField(C, Index));
}

[[noreturn]] void RaiseKeyMissing(const TzvCursor& C, TzvIndexDef* Index, const Byte* KeyBuf) {
  throw FieldException(u"%s record does not exist with that %s code", {C.FShared->FTableName, Index->Describe(KeyBuf)},
                       KeyField(C, Index));
}

bool HasIndexes(const TzvCursor& C) { return C.FShared->FIndexDefs && C.FShared->FIndexDefs->GetCount() > 0; }

// All keys of Buffer into KeyBuf and the indexes they take part in.
void BuildKeys(TzvCursor& C, const Byte* Buffer, std::vector<Byte>& KeyBuf, TBoolArray& Changed) {
  Changed.clear();
  if (!HasIndexes(C)) return;
  const TzvIndexDefs& defs = *C.FShared->FIndexDefs;
  if (KeyBuf.size() < static_cast<size_t>(defs.FKeyBufSize)) KeyBuf.assign(static_cast<size_t>(defs.FKeyBufSize), 0);
  MakeKeys(defs, Buffer, KeyBuf.data(), C.IndexCursor());
  CheckKeys(defs, KeyBuf.data(), Changed);
}

// The buffer's auto-increment value, 0 for a table without an auto-increment field.
Integer AutoValue(const TzvCursor& C, const Byte* Buffer) {
  return C.FShared->FAutoOffset > 0 ? GetI32(Buffer + C.FShared->FAutoOffset) : 0;
}

bool InTransaction(const TzvCursor& C) { return C.FContext && C.FContext->InTransaction(false); }

// The position follows a changed record: its key becomes the position's key only while the
// record stays visible (record filter and range); otherwise the old key is kept, so that the
// next step continues from where the record was.
void FollowRecord(TzvCursor& C, const Byte* Buffer) {
  TzvIndexDef* idx = C.FActiveIndex;
  if (!idx || idx->FIndexDesc.FOptions.Contains(ixNonMaintained)) return;
  const TKeyString key = C.ExtractKey(idx, Buffer);
  if (key == C.FPosition.Key) return;
  if ((!C.FOwner || C.FOwner->RecordFilter(Buffer)) && C.FRange.InRange(key)) C.FPosition.Key = key;
}

void CopyIntoElem(TzvCursor& C, TzvRecElem* Elem, const Byte* Buffer) {
  std::memcpy(Elem->FBuffer.data(), Buffer, static_cast<size_t>(C.FShared->FRecBufSize));
  Elem->UpdateCrc();
}

// The word index and the change tracker hear of a change made outside a transaction (inside
// one the commit tells them). They belong to the database; without one nothing is recorded.
void TrackChange(TzvCursor& C, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType, Integer ChangeSize) {
  auto* db = dynamic_cast<IzvCommitDatabase*>(C.FDatabase);
  if (!db && C.FContext) db = dynamic_cast<IzvCommitDatabase*>(C.FContext->GetDatabase());
  if (!db) return;
  db->WordTrack(C.FShared, Buffer, OldBuffer);
  if (!C.Untracked()) db->ChangeTrack(C.FShared, Buffer, OldBuffer, ChangeType, ChangeSize);
}

// The captured record RecNo of the transaction; when the transaction has none, a tmPartial
// owner captures it now as unmodified (old copy FOldBuffer, new copy Buffer), any other owner
// changes a record it never joined for.
TzvRecElem* EntryFor(TzvCursor& C, TzvShareContext* Ctx, Integer RecNo, const Byte* Buffer) {
  auto* e = static_cast<TzvRecElem*>(Ctx->FRecMap.FindRec(RecNo));
  if (e) return e;
  if (ModeOf(C) != tmPartial) RaiseOutside(C);
  e = Ctx->FRecMap.CaptureRec(RecNo, &C, zvUnmodified);
  const size_t n = static_cast<size_t>(C.FShared->FRecBufSize);
  std::memcpy(e->FOldBuffer.data(), C.FOldBuffer.data(), n);
  std::memcpy(e->FBuffer.data(), Buffer, n);
  e->UpdateCrc();
  return e;
}

// Per index, a key either cancels an opposite entry of the same record in Cancel (a key the
// transaction deleted and now adds back, or added and now deletes) or goes into Extend.
// Returns the index Extend refused, nil when all went in.
TzvIndexDef* CancelOrExtend(const TzvIndexDefs& Defs, TzvShareContext* Ctx, bool Adding, const Byte* KeyBuf,
                            Integer RecNo, const TBoolArray& Changed) {
  TBoolArray cancel(Changed.size(), false), extend(Changed.size(), false);
  for (Integer k = 0; k < Defs.GetCount() && static_cast<size_t>(k) < Changed.size(); ++k) {
    if (!Changed[k]) continue;
    TzvIndexDef* d = Defs.GetItem(k);
    TzvIndexDef* opposite = Adding ? Ctx->DeletedKeys(d) : Ctx->AddedKeys(d);
    if (opposite && opposite->FindKey(KeyBuf + d->FOffset, RecNo, true))
      cancel[k] = true;
    else
      extend[k] = true;
  }
  TzvIndexDefs& cancelSet = Adding ? *Ctx->FDelOldDefs : *Ctx->FAddNewDefs;
  TzvIndexDefs& extendSet = Adding ? *Ctx->FAddNewDefs : *Ctx->FDelOldDefs;
  if (TzvIndexDef* r = AddKeys(extendSet, KeyBuf, RecNo, extend)) return r;
  if (TzvIndexDef* r = DeleteKeys(cancelSet, KeyBuf, RecNo, cancel)) {
    // found a moment ago, so a refusal here is an inconsistent set: take the extension back
    DeleteKeys(extendSet, KeyBuf, RecNo, extend);
    return r;
  }
  return nullptr;
}

}  // namespace

// ---- Write permission, time and tracking -----------------------------------------------------

void TzvCursor::AcquireWrite() {
  if (FOwner && FOwner->Temporary()) return;
  if (FDatabase)
    if (IzvWritePermission* s = FDatabase->Session()) s->AcquireWrite();
}

void TzvCursor::ReleaseWrite() {
  if (FOwner && FOwner->Temporary()) return;
  if (FDatabase)
    if (IzvWritePermission* s = FDatabase->Session()) s->ReleaseWrite();
}

bool TzvCursor::Untracked() const {
  return FDatabase == nullptr || FDatabase->DisableTrackCount() > 0 || (FOwner && FOwner->DisableTrackCount() > 0);
}

void TzvCursor::GetNowTime(TzvNowTime& NowTime) {
  if (InContext(true, false) != nullptr) {
    NowTime = FContext->GetNowTime();
    return;
  }
  // one instant for both forms, so the local and the UTC parts of a stamp agree
  const TDateTime now = Now();
  NowTime.NowStamp = DateTimeToTimeStamp(now);
  NowTime.UTCMSecs = static_cast<double>(StampToMSecs(DateTimeToTimeStamp(LocalToUTCDateTime(now))));
}

namespace {
void CheckEditState(const TzvCursor& C) {
  if (!C.FOwner) return;
  const TDataSetState s = C.FOwner->State();
  if (s != dsEdit && s != dsInsert && s != dsSetKey)
    throw EDatabaseError(u"%s: %s", {C.FOwner->TableName(), u"Dataset not in edit or insert mode"});
}
}  // namespace

void TzvCursor::ApplyStamp(Byte* Buffer, const TzvRecordStamp& Stamp, const TzvNowTime& NowTime) {
  CheckEditState(*this);
  if (Stamp.UserOffset <= 0 || FDatabase == nullptr) return;
  const String user = FDatabase->StampUser();
  if (user.empty()) return;
  const AnsiString a = StringToAnsi(user);
  StrPadCopyA(reinterpret_cast<char*>(Buffer + Stamp.UserOffset), a.c_str(), static_cast<size_t>(Stamp.UserSize), ' ');
  if (Stamp.TimestampOffset > 0) std::memcpy(Buffer + Stamp.TimestampOffset, &NowTime.UTCMSecs, sizeof(double));
  if (Stamp.DateOffset > 0) PutI32(Buffer + Stamp.DateOffset, NowTime.NowStamp.Date);
  if (Stamp.TimeOffset > 0) PutI32(Buffer + Stamp.TimeOffset, NowTime.NowStamp.Time);
}

void TzvCursor::ClearStamp(Byte* Buffer, const TzvRecordStamp& Stamp) {
  if (Stamp.UserOffset <= 0) return;
  std::memset(Buffer + Stamp.UserOffset, ' ', static_cast<size_t>(Stamp.UserSize));
  if (Stamp.DateOffset > 0) PutI32(Buffer + Stamp.DateOffset, 0);
  if (Stamp.TimeOffset > 0) PutI32(Buffer + Stamp.TimeOffset, static_cast<Integer>(0x80000000u));  // no time
  if (Stamp.TimestampOffset > 0) std::memset(Buffer + Stamp.TimestampOffset, 0, sizeof(double));
}

void TzvCursor::TickRevision(Byte* Buffer) {
  CheckEditState(*this);
  if (FRevised || FShared->FLayout.RevisionOffset <= 0) return;
  const bool editing = FOwner && FOwner->State() == dsEdit;
  FShared->NextRev(Buffer, editing ? FOldBuffer.data() : nullptr);
  FRevised = true;
}

// ---- The record lock and the current record ---------------------------------------------------

void TzvCursor::InsertRecord() {
  InContext(true, false);
  FRevised = false;
}

void TzvCursor::ReleaseRecord() {
  if (FLockRec != 0) {
    if (InTransaction(*this)) {
      // the transaction keeps its locks until it ends
      if (ModeOf(*this) != tmPartial) RaiseOutside(*this);
      // a lock the transaction did not take over would otherwise stay until the file closes
      if (!FShared->LockInContext(FLockRec)) FShared->DropLock(this, FLockRec);
    } else {
      FShared->DropLock(this, FLockRec);
    }
    FLockRec = 0;
  }
  FRevised = false;
}

void TzvCursor::RollbackRecord() {
  if (FShared->FShareCtx == nullptr) return;
  if (ModeOf(*this) != tmPartial) RaiseOutside(*this);
  auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx);
  if (auto* e = static_cast<TzvRecElem*>(ctx->FRecMap.FindRec(FPosition.RecNo)))
    std::memcpy(FOldBuffer.data(), e->FOldBuffer.data(), static_cast<size_t>(FShared->FRecBufSize));
}

void TzvCursor::RecordInfo(Byte* Buffer) {
  if (FShared->FRecBufSize >= FShared->FFieldBufSize + 4) PutI32(Buffer + FShared->FFieldBufSize, FPosition.RecNo);
  FShared->CalcRec(Buffer);
  std::memcpy(FOldBuffer.data(), Buffer, FOldBuffer.size());
  FRevised = true;
  // a changed record is asked the exclude filter's question again
  if (FExcludeBits && FPosition.RecNo > 0 && FExcludeBits->IsBitSet(FPosition.RecNo))
    FExcludeBits->ClearBit(FPosition.RecNo);
  CacheRecord(Buffer);
}

// ---- Adding ----------------------------------------------------------------------------------

TzvIndexDef* TzvCursor::TryAddKeys(TzvUpdateState State, const Byte* KeyBuf, Integer RecNo,
                                   const std::vector<bool>& Changed) {
  auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx);
  Assert(ctx != nullptr);
  if (!HasIndexes(*this)) return nullptr;
  const TzvIndexDefs& defs = *FShared->FIndexDefs;
  // a temporary auto number in the key cannot clash yet; the commit checks it once numbered
  if (State != zvAutoInserted && !FContext->ImmediateDisabled()) {
    for (Integer k = 0; k < defs.GetCount() && static_cast<size_t>(k) < Changed.size(); ++k) {
      TzvIndexDef* d = defs.GetItem(k);
      if (!Changed[k] || !d->FIndexDesc.FOptions.Contains(ixUnique)) continue;
      const Byte* key = KeyBuf + d->FOffset;
      TzvIndexDef* added = ctx->AddedKeys(d);
      TzvIndexDef* deleted = ctx->DeletedKeys(d);
      if (added && added->FindKey(key, RecNo, false)) return d;
      if (d->FindKey(key, RecNo, false) && !(deleted && deleted->FindKey(key, RecNo, false))) return d;
    }
  }
  return AddKeys(*ctx->FAddNewDefs, KeyBuf, RecNo, Changed);
}

void TzvCursor::AddRecord(Byte* Buffer, bool Append, bool Locked) {
  Assert(Buffer != nullptr);
  // appending behind LastRec instead of reusing a free slot is a level 7 choice, and only where
  // no unique first index orders the records anyway
  Append = Append && FShared->FDataLevel == 7 &&
           (!HasIndexes(*this) || !FShared->FIndexDefs->GetItem(0)->FIndexDesc.FOptions.Contains(ixUnique));
  const bool hasAuto = FShared->FAutoOffset > 0;
  const Integer v = AutoValue(*this, Buffer);
  if (hasAuto && v == -1) throw FieldException(u"%s AutoInc %d invalid", {FShared->FTableName, v}, nullptr);
  const TzvRecordLayout& layout = FShared->FLayout;
  if (!FShared->IsStampedUser(Buffer, layout.Created) && !(FOwner && FOwner->PreserveStamp()) && v <= 0) {
    TzvNowTime now;
    GetNowTime(now);
    ApplyStamp(Buffer, layout.Created, now);
    ApplyStamp(Buffer, layout.Modified, now);
  }
  TBoolArray changed;

  if (TzvShareContext* ctx = InContext(true, false)) {
    const Integer recNo = FContext->NextAddNumber();
    TzvUpdateState state = Append ? zvAppended : (!hasAuto || v > 0 ? zvInserted : zvAutoInserted);
    if (state == zvAutoInserted) {
      TzvAutoMap* autos = FContext->GetAutoMap();
      InternalCheck(autos != nullptr, u"auto map");
      autos->AddAuto(FShared, Buffer + FShared->FAutoOffset);
    }
    if (IOLogging()) FShared->LogIO(ioTxData, Append ? ioTxAppendRec : ioTxInsertRec, recNo, false);
    BuildKeys(*this, Buffer, FNewKeys, changed);
    if (TzvIndexDef* r = TryAddKeys(state, FNewKeys.data(), recNo, changed)) {
      if (state == zvAutoInserted) FContext->GetAutoMap()->DeleteAuto(FShared, Buffer + FShared->FAutoOffset);
      RaiseKeyExists(*this, r, FNewKeys.data());
    }
    TzvRecElem* e = ctx->FRecMap.CaptureRec(recNo, this, state);
    FShared->FirstRev(Buffer, layout.RevisionOffset);
    FShared->FirstRev(Buffer, layout.EditRevisionOffset);
    CopyIntoElem(*this, e, Buffer);
    e->FUntracked = Untracked();
    FPosition.RecNo = recNo;
    FPosition.Index = 0;
    FPosition.Key = ExtractKey(FActiveIndex, Buffer);
    RecordInfo(Buffer);
    FShared->CacheEvent(this, zvRecordAdded, recNo, Buffer);
    return;
  }

  if (FNewIndexs && FNewIndexs->FAllEmpty && FReindexCount > 0)
    throw EDatabaseError(u"Table '%s' is Reindexed not empty", {OwnerTableName(*this)});
  FShared->CheckAutoIncs(Buffer);
  const TCacheMode cache = CacheModeOf(*this);
  Integer recNo;
  {
    THeadHold head(FShared);
    TzvDataHead8 h;
    FShared->CheckHead(h);
    recNo = FShared->AddRec(cache, h, Append);
    if (recNo < 1) throw EDatabaseError(u"Table '%s' bad record no %d", {OwnerTableName(*this), recNo});
    if (hasAuto) {
      if (v == 0) {
        if (h.AutoRec == 2147483647)
          throw EDatabaseError(u"Table '%s' at AutoInc limit %d", {OwnerTableName(*this), h.AutoRec});
        ++h.AutoRec;
        PutI32(Buffer + FShared->FAutoOffset, h.AutoRec);
      } else if (v > h.AutoRec) {
        h.AutoRec = v;
      }
    }
    BuildKeys(*this, Buffer, FNewKeys, changed);
    {
      TWriteHold write(this);
      if (HasIndexes(*this))
        if (TzvIndexDef* r = AddKeys(*FShared->FIndexDefs, FNewKeys.data(), recNo, changed))
          RaiseKeyExists(*this, r, FNewKeys.data());
      FShared->FirstRev(Buffer, layout.RevisionOffset);
      FShared->FirstRev(Buffer, layout.EditRevisionOffset);
      try {
        FShared->WriteRec(cache, recNo, Buffer, nullptr, kzvMarkInUse);
      } catch (...) {
        // the record never reached its slot: its keys must not stay behind
        if (HasIndexes(*this)) DeleteKeys(*FShared->FIndexDefs, FNewKeys.data(), recNo, changed);
        throw;
      }
      FShared->FDataHead = h;
      FShared->WriteHead(false);
    }
    if (FNewIndexs) FNewIndexs->Make(recNo, Buffer);
    FPosition.RecNo = recNo;
    FPosition.Index = 0;
    FPosition.Key = ExtractKey(FActiveIndex, Buffer);
    RecordInfo(Buffer);
    FShared->CacheEvent(this, zvRecordAdded, recNo, Buffer);
    if (Locked) {
      Assert(FLockRec == 0);
      const String text = FShared->Describe(Buffer);
      CheckGetResult(FShared->LockRec(recNo, true, text), text);
      FLockRec = recNo;
    }
    head.Release();
  }
  TrackChange(*this, Buffer, nullptr, u'A', 0);
  SendEvent(zvRecordAdded, recNo, Buffer);
}

// ---- Changing --------------------------------------------------------------------------------

void TzvCursor::UpdateRecord(Byte* Buffer, bool Locked) {
  Assert(Buffer != nullptr);
  const Integer recNo = FPosition.RecNo;
  FShared->LostStamps(Buffer, FOldBuffer.data(), recNo);
  TBoolArray oldFlags, changed;
  BuildKeys(*this, FOldBuffer.data(), FOldKeys, oldFlags);
  BuildKeys(*this, Buffer, FNewKeys, changed);
  FShared->InvariantRec(Buffer, FOldBuffer.data());
  // a record restored from a damaged or deleted slot has no keys in the indexes yet
  const bool inUse = GetI32(Buffer + FShared->FMarkOffset) == kzvMarkInUse;
  if (inUse && HasIndexes(*this)) CheckKeys(*FShared->FIndexDefs, FOldKeys.data(), FNewKeys.data(), changed);

  if (InTransaction(*this)) {
    if (FShared->FAutoOffset > 0) {
      const Integer v = AutoValue(*this, Buffer);
      if (v == -1 || v == 0) throw FieldException(u"%s AutoInc %d invalid", {FShared->FTableName, v}, nullptr);
    }
    auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx);
    if (!ctx) {
      if (ModeOf(*this) != tmPartial) RaiseOutside(*this);
      ctx = InContext(true, false);
      Assert(ctx != nullptr);
    }
    TzvRecElem* e = EntryFor(*this, ctx, recNo, Buffer);
    InternalCheck(e->FState != zvDeleted, u"update of a deleted record");
    if (IOLogging()) FShared->LogIO(ioTxData, ioTxWriteRec, recNo, false);
    if (HasIndexes(*this)) {
      const TzvIndexDefs& defs = *FShared->FIndexDefs;
      if (TzvIndexDef* r = CancelOrExtend(defs, ctx, true, FNewKeys.data(), recNo, changed))
        RaiseKeyExists(*this, r, FNewKeys.data());
      if (inUse)
        if (TzvIndexDef* r = CancelOrExtend(defs, ctx, false, FOldKeys.data(), recNo, changed))
          RaiseKeyMissing(*this, r, FOldKeys.data());
    }
    if (e->FState == zvUnmodified) {
      e->FState = zvUpdated;
      FShared->NextRev(Buffer, e->FOldBuffer.data());
      FShared->EditRev(Buffer, e->FOldBuffer.data());
    }
    CopyIntoElem(*this, e, Buffer);
    e->FLastCursor = this;
    e->FUntracked = Untracked();
    FollowRecord(*this, Buffer);
    RecordInfo(Buffer);
    FShared->CacheEvent(this, zvRecordUpdated, recNo, Buffer);
    return;
  }

  FShared->CheckAutoIncs(Buffer);
  std::optional<THeadHold> head;
  if (FOwner && FOwner->WriteSync()) head.emplace(FShared);
  if (recNo < 1) throw EDatabaseError(u"Table '%s' bad record no %d", {OwnerTableName(*this), recNo});
  if (recNo > FShared->FDataHead.LastRec)
    throw NoLogException(u"Table '%s' write %d past end %d", {OwnerTableName(*this), recNo, FShared->FDataHead.LastRec});
  Integer changeSize = 0;
  {
    TWriteHold write(this);
    const TCacheMode cache = CacheModeOf(*this);
    if (HasIndexes(*this)) {
      const TzvIndexDefs& defs = *FShared->FIndexDefs;
      TzvIndexDef* r = inUse ? UpdateKeys(defs, FOldKeys.data(), FNewKeys.data(), recNo, changed)
                             : AddKeys(defs, FNewKeys.data(), recNo, changed);
      if (r) RaiseKeyExists(*this, r, FNewKeys.data());
    }
    FShared->NextRev(Buffer, FOldBuffer.data());
    FShared->EditRev(Buffer, FOldBuffer.data());
    try {
      changeSize = FShared->WriteRec(cache, recNo, Buffer, FOldBuffer.data(), kzvMarkInUse);
    } catch (...) {
      // the slot still holds the old record: its keys go back
      if (HasIndexes(*this)) {
        const TzvIndexDefs& defs = *FShared->FIndexDefs;
        if (inUse)
          UpdateKeys(defs, FNewKeys.data(), FOldKeys.data(), recNo, changed);
        else
          DeleteKeys(defs, FNewKeys.data(), recNo, changed);
      }
      throw;
    }
  }
  if (head) head->Release();
  if (!Locked) ReleaseRecord();
  if (FNewIndexs) FNewIndexs->Make(recNo, Buffer);
  TrackChange(*this, Buffer, FOldBuffer.data(), u'U', changeSize);
  FollowRecord(*this, Buffer);
  RecordInfo(Buffer);
  SendEvent(zvRecordUpdated, recNo, Buffer);
}

// ---- Deleting --------------------------------------------------------------------------------

void TzvCursor::DeleteRecord(Byte* Buffer) {
  Assert(Buffer != nullptr);
  const Integer recNo = FPosition.RecNo;
  TBoolArray changed;
  BuildKeys(*this, FOldBuffer.data(), FOldKeys, changed);
  const bool inTrans = InTransaction(*this);

  if (inTrans) {
    TzvShareContext* ctx = InContext(true, false);
    Assert(ctx != nullptr);
    TzvRecElem* e = EntryFor(*this, ctx, recNo, Buffer);
    InternalCheck(e->FState != zvDeleted, u"record deleted twice");
    if (IOLogging()) FShared->LogIO(ioTxData, ioTxDeleteRec, recNo, false);
    if (e->FState == zvAutoInserted || e->FState == zvAppended || e->FState == zvInserted) {
      // added by this transaction: it goes without a trace
      if (HasIndexes(*this))
        if (TzvIndexDef* r = DeleteKeys(*ctx->FAddNewDefs, FOldKeys.data(), recNo, changed))
          RaiseKeyMissing(*this, r, FOldKeys.data());
      if (e->FState == zvAutoInserted)
        if (TzvAutoMap* autos = FContext->GetAutoMap()) autos->DeleteAuto(FShared, e->FBuffer.data() + FShared->FAutoOffset);
      ctx->FRecMap.Remove(e);
    } else {
      if (HasIndexes(*this))
        if (TzvIndexDef* r = CancelOrExtend(*FShared->FIndexDefs, ctx, false, FOldKeys.data(), recNo, changed))
          RaiseKeyMissing(*this, r, FOldKeys.data());
      e->FState = zvDeleted;
      e->FUntracked = Untracked();
    }
  } else {
    const TCacheMode cache = CacheModeOf(*this);
    THeadHold head(FShared);
    TzvDataHead8 h;
    FShared->CheckHead(h);
    const Integer stored = FShared->CheckRec(cache, FIncludeAll, recNo, Buffer);
    const Integer freeMark = FShared->DeleteRec(cache, h, recNo);
    {
      TWriteHold write(this);
      if (stored == kzvMarkInUse) {
        if (HasIndexes(*this))
          if (TzvIndexDef* r = DeleteKeys(*FShared->FIndexDefs, FOldKeys.data(), recNo, changed))
            RaiseKeyMissing(*this, r, FOldKeys.data());
      } else {
        // a damaged record was never counted and has no keys to take out
        ++h.NumRecs;
      }
      try {
        FShared->WriteRec(cache, recNo, Buffer, nullptr, freeMark);
      } catch (...) {
        if (stored == kzvMarkInUse && HasIndexes(*this))
          AddKeys(*FShared->FIndexDefs, FOldKeys.data(), recNo, changed);
        throw;
      }
      FShared->FDataHead = h;
      FShared->WriteHead(false);
    }
    if (FNewIndexs) FNewIndexs->Clear(recNo);
    head.Release();
  }
  CacheFlush();
  // the record leaves the list (its place goes with it, so the next step reaches the record
  // behind it) and the exclude filter
  const bool atPlace = (FTraverse == zvList || FTraverse == zvLink) && FPosition.Index >= 1 &&
                       static_cast<size_t>(FPosition.Index) <= FRecNoList.size() &&
                       FRecNoList[static_cast<size_t>(FPosition.Index) - 1] == recNo;
  RangeRecordEvent(zvRecordDeleted, recNo);
  if (atPlace) --FPosition.Index;
  ReleaseRecord();
  FShared->CacheEvent(this, zvRecordDeleted, recNo, FOldBuffer.data());
  if (inTrans) return;
  TrackChange(*this, nullptr, FOldBuffer.data(), u'D', 0);
  SendEvent(zvRecordDeleted, recNo, FOldBuffer.data());
}

void TzvCursor::AddDeleteRecord(Byte* Buffer) {
  Assert(Buffer != nullptr);
  if (FContext) FContext->CheckInactive(nullptr);
  const TCacheMode cache = CacheModeOf(*this);
  THeadHold head(FShared);
  TzvDataHead8 h;
  FShared->CheckHead(h);
  const Integer recNo = FShared->AddRec(cache, h, true);
  const Integer freeMark = FShared->DeleteRec(cache, h, recNo);
  {
    TWriteHold write(this);
    FShared->WriteRec(cache, recNo, Buffer, nullptr, freeMark);
    FShared->FDataHead = h;
    FShared->WriteHead(false);
  }
  head.Release();
}

// ---- Exchanging neighbours -------------------------------------------------------------------

bool TzvCursor::SwapRecord(TGetMode Direction, Byte* Buffer1, Byte* Buffer2) {
  if (FActiveIndex) return false;
  if (FContext) FContext->CheckInactive(nullptr);
  const Integer p = FPosition.RecNo;
  if (GetRecord({}, Buffer1) != zvOK) return false;
  if (TraverseGetRecord(Direction, {zvFilter}, Buffer2) != zvOK) return false;
  const Integer q = FPosition.RecNo;
  if (FShared->LockRec(p, true, FShared->Describe(Buffer1)) != zvOK) return false;
  if (FShared->LockRec(q, true, FShared->Describe(Buffer2)) != zvOK) {
    FShared->UnlockRec(p);
    return false;
  }
  bool swapped = false;
  try {
    TBoolArray flags1, flags2;
    BuildKeys(*this, Buffer1, FOldKeys, flags1);
    BuildKeys(*this, Buffer2, FNewKeys, flags2);
    TWriteHold write(this);
    if (HasIndexes(*this)) {
      TKeyOps ops(FShared->FIndexDefs.get());
      ops.Add(false, FOldKeys.data(), p, flags1);
      ops.Add(false, FNewKeys.data(), q, flags2);
      ops.Add(true, FOldKeys.data(), q, flags1);
      ops.Add(true, FNewKeys.data(), p, flags2);
      if (ops.Commit() != nullptr) {
        ops.Rollback();
        ops.Clear();
      } else {
        // until both slots are written the queue stays full, so an error rolls the keys back
        const TCacheMode cache = CacheModeOf(*this);
        FShared->WriteRec(cache, q, Buffer1, nullptr, kzvMarkInUse);
        FShared->WriteRec(cache, p, Buffer2, nullptr, kzvMarkInUse);
        ops.Clear();
        swapped = true;
      }
    } else {
      const TCacheMode cache = CacheModeOf(*this);
      FShared->WriteRec(cache, q, Buffer1, nullptr, kzvMarkInUse);
      FShared->WriteRec(cache, p, Buffer2, nullptr, kzvMarkInUse);
      swapped = true;
    }
  } catch (...) {
    FShared->UnlockRec(q);
    FShared->UnlockRec(p);
    throw;
  }
  FShared->UnlockRec(q);
  FShared->UnlockRec(p);
  CacheFlush();
  return swapped;
}

// ---- Auto-increment counter ------------------------------------------------------------------

Integer TzvCursor::GetRecordAuto(Integer Count) {
  if (Count <= 0) {
    FShared->ReadHead(false, false);
    return FShared->FDataHead.AutoRec;
  }
  THeadHold head(FShared);
  // compared as a difference so that the sum cannot overflow
  if (FShared->FDataHead.AutoRec >= 2147483647 - Count)
    throw EDatabaseError(u"Table '%s' at AutoInc limit %d", {FShared->FTableName, FShared->FDataHead.AutoRec});
  {
    TWriteHold write(this);
    FShared->FDataHead.AutoRec += Count;
    try {
      FShared->WriteHead(false);
    } catch (...) {
      FShared->FDataHead.AutoRec -= Count;
      throw;
    }
  }
  const Integer result = FShared->FDataHead.AutoRec;
  head.Release();
  return result;
}

}  // namespace ledgora
