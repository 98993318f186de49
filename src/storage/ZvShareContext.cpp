// The share context's life (creation, the share list, captured heads, records handed between
// cursors) and its commit steps up to the keys. The key steps, the writes, the release and
// the revert are in ZvShareContext_Write.cpp.
#include "ZvShareContext.h"

#include <algorithm>
#include <cstring>

#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"
#include "ZvAutoInc.h"
#include "ZvCommit.h"
#include "ZvContext.h"
#include "ZvCursor.h"
#include "ZvMemIndex.h"
#include "ZvTracking.h"
#include "ZvUtils.h"
#include "uDiagLog.h"
#include "ZvTableRules.h"

namespace ledgora {

// ---- Share list ------------------------------------------------------------------------------

bool TzvShareList::Find(const String& Name, size_t& Index) const {
  size_t lo = 0, hi = FItems.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int c = CompareText(FItems[mid]->FShared->FTableName, Name);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid;
    else {
      Index = mid;
      return true;
    }
  }
  Index = lo;
  return false;
}

TzvShareContext* TzvShareList::FindCtx(const String& Value) const {
  size_t i = 0;
  return Find(Value, i) ? FItems[i] : nullptr;
}

void TzvShareList::Add(TzvShareContext* Ctx) {
  size_t i = 0;
  if (Find(Ctx->FShared->FTableName, i)) throw EStringListError(u"String list does not allow duplicates");
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(i), Ctx);
  Ctx->FOwner = this;
}

void TzvShareList::Remove(TzvShareContext* Ctx) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (*it == Ctx) {
      FItems.erase(it);
      Ctx->FOwner = nullptr;
      return;
    }
  }
}

void TzvShareList::Clear() {
  // Each context leaves the list as it goes.
  while (!FItems.empty()) delete FItems.back();
}

// ---- Creation --------------------------------------------------------------------------------

namespace {

}  // namespace

TzvShareContext::TzvShareContext(TzvShared* Shared, TzvContext* Context)
    : FReadMap(nullptr),
      FContext(Context),
      FShared(Shared),
      FRecMap(Shared, true, this),
      FNewMap(Shared, false) {
  FReadMap = &FRecMap;
}

TzvShareContext* TzvShareContext::Create(TzvShared* Shared, TzvContext* Context) {
  TzvShareList* list = Context->GetShareList();
  InternalCheck(list != nullptr, u"No commit unit");
  Assert(Shared->FShareCtx == nullptr);
  // Until it holds its reference the context is only ours: a failure frees it untouched.
  std::unique_ptr<TzvShareContext> c(new TzvShareContext(Shared, Context));
  c->FPhase = TableUpdatePhase(Shared->FRawTableName);
  c->FAddNewDefs = Shared->CreateMemIndexs();
  c->FDelOldDefs = Shared->CreateMemIndexs();
  if (Shared->FAutoFile) c->FAutoFile.Using(Shared->FAutoFile);
  c->FHeadsCaptured.assign(static_cast<size_t>(Shared->FNumIndexs + 2), false);
  // What dead writers left is rolled back before the transaction reads the table; a rollback
  // after this point fails the commit (the transaction may have read rows it undid).
  Shared->CheckJournals();
  c->FRecoveryGen = Shared->RecoveryGen();
  list->Add(c.get());
  Shared->FShareCtx = c.get();
  Shared->AddRef(nullptr);
  c->FReferenced = true;
  return c.release();
}

TzvShareContext::~TzvShareContext() {
  if (!FReferenced) return;  // never joined: nothing of the file's to give back
  try {
    Finish();
  } catch (const Exception& e) {
    if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
  } catch (...) {
  }
  FStateList = {};
  FDelElemList.clear();
  FNewMap.Clear();
  FRecMap.Clear();
  FRevMap.reset();
  if (FOwner) FOwner->Remove(this);
  TzvShared* shared = FShared;
  if (shared->FShareCtx == this) shared->FShareCtx = nullptr;
  // Letting go of the file flushes it in the background (or here, without the flush thread);
  // a failure of that flush is recorded, as the background one would be.
  try {
    shared->Release(nullptr);
  } catch (const std::exception& e) {
    DiagLogException(e, String());
  } catch (...) {
  }
}

// ---- Interfaces ------------------------------------------------------------------------------

bool TzvShareContext::InContext(Integer HeadID, bool Acquire) {
  if (HeadID < 0 || static_cast<size_t>(HeadID) >= FHeadsCaptured.size()) return false;
  // Only the capture takes heads for the transaction; a lock taken while the transaction is
  // open (or writing) stays an ordinary one.
  if (Acquire && FContext->GetState() == zvAcquire) FHeadsCaptured[static_cast<size_t>(HeadID)] = true;
  return FHeadsCaptured[static_cast<size_t>(HeadID)];
}

bool TzvShareContext::RecCaptured(Integer RecNo) { return FRecMap.FindRec(RecNo) != nullptr; }

void TzvShareContext::TransferRecords(IzvCursor* Src, IzvCursor* Dst) {
  std::unique_ptr<ToRBIter> it(FRecMap.CreateIter());
  for (it->First(); !it->Ended(); it->Next()) {
    auto* e = static_cast<TzvRecBase*>(it->GetItem());
    if (e->FCursor == Src) e->FCursor = Dst;
    if (e->FLastCursor == Src) e->FLastCursor = Dst;
  }
}

Integer TzvShareContext::CurrentSection() const { return FContext->GetSection(); }

namespace {

// The key set of the table's index Index: the mirror at the same place, when it is that
// index's (a memory index made and dropped meanwhile may have moved the others).
TzvIndexDef* KeySetOf(const TzvIndexDefs* Set, const TzvIndexDef* Index) {
  if (!Index || !Set || Index->FIndexNo < 0 || Index->FIndexNo >= Set->GetCount()) return nullptr;
  TzvIndexDef* mirror = Set->GetItem(Index->FIndexNo);
  return SameText(mirror->FName, Index->FName) ? mirror : nullptr;
}

}  // namespace

TzvIndexDef* TzvShareContext::AddedKeys(const TzvIndexDef* Index) { return KeySetOf(FAddNewDefs.get(), Index); }

TzvIndexDef* TzvShareContext::DeletedKeys(const TzvIndexDef* Index) { return KeySetOf(FDelOldDefs.get(), Index); }

void TzvShareContext::IndexOwnerChanged(const TzvIndexDef* Def, IzvIndexCursor* NewOwner) {
  for (TzvIndexDefs* set : {FAddNewDefs.get(), FDelOldDefs.get()}) {
    if (!set) continue;
    const Integer i = set->IndexOf(Def->FName);
    if (i < 0) continue;
    TzvIndexDef* mirror = set->GetItem(i);
    if (NewOwner)
      mirror->FCursor = NewOwner;
    else
      delete mirror;  // leaves its list, so the sets stay in step with the table's indexes
  }
}

void TzvShareContext::Release(IzvCursor* Cursor) {
  FRecMap.Release(Cursor);
  FShared->FLockMap->Release(Cursor);
}

// ---- Capture steps ---------------------------------------------------------------------------

namespace {

IzvCommitDatabase* CommitDatabase(TzvContext* Context) {
  auto* phases = dynamic_cast<TzvCommitPhases*>(&Context->GetPhases());
  return phases ? phases->Database() : nullptr;
}

template <typename F>
void ForEachElem(TzvRecMap& Map, F&& Fn) {
  std::unique_ptr<ToRBIter> it(Map.CreateIter());
  for (it->First(); !it->Ended(); it->Next()) Fn(static_cast<TzvRecElem*>(it->GetItem()));
}

void EraseFrom(TzvRecList& List, TzvRecElem* Elem) {
  for (auto it = List.begin(); it != List.end(); ++it)
    if (*it == Elem) {
      List.erase(it);
      return;
    }
}

}  // namespace

bool TzvShareContext::HasChanges() const {
  return static_cast<Integer>(FStateList[zvUnmodified].size()) < FRecMap.GetCount();
}

void TzvShareContext::AddToState(TzvRecElem* Elem) { FStateList[Elem->FState].push_back(Elem); }

void TzvShareContext::RemoveFromState(TzvRecElem* Elem) { EraseFrom(FStateList[Elem->FState], Elem); }

void TzvShareContext::Examine() {
  std::vector<IzvContextTable*>& tables = FContext->TableList();
  std::vector<TComponent*>& owners = FContext->OwnerList();
  for (IzvCursor* c : FShared->FCursors) {
    auto* cursor = dynamic_cast<TzvCursor*>(c);
    if (!cursor || cursor->FCaptureState == dsInactive || !cursor->FOwner) continue;
    tables.push_back(cursor->FOwner);
    TComponent* owner = cursor->FOwner->OwnerComponent();
    if (owner && std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
  }
}

void TzvShareContext::Build() {
  for (TzvRecList& l : FStateList) l.clear();
  ForEachElem(FRecMap, [this](TzvRecElem* e) {
    e->CheckCrc();
    AddToState(e);
  });
  FStatesBuilt = true;
}

void TzvShareContext::Prepare() {
  Build();
  if (FPhase != upDefault || !HasChanges()) return;
  IzvCommitDatabase* db = CommitDatabase(FContext);
  if (!db) return;
  if (const Integer heat = db->TrackHeat(FShared); heat != 0) FContext->AddChange(db->TrackName(FShared), heat);
  for (const String& name : db->WordDestNames(FShared)) FContext->WordList().Add(name);
}

void TzvShareContext::AcqHeads() {
  const bool needed = FPhase != upDefault || !FStateList[zvAutoInserted].empty() || !FStateList[zvAppended].empty() ||
                      FStateList[zvInserted].size() != FStateList[zvDeleted].size();
  // Otherwise every new record takes the slot of a deleted one: the head stays untouched.
  if (!needed) return;
  FShared->ReadHead(true, false);
  InContext(0, true);
  TzvDataHead8 head;
  FShared->CheckHead(head);
}

void TzvShareContext::AcqRecs() {
  const Integer lastRec = FShared->FDataHead.LastRec;
  FDelElemList.clear();
  FAddedRecords = false;
  if (FPhase != upDefault) {
    // records the tracking steps of this commit captured
    ForEachElem(FRecMap, [this](TzvRecElem* e) {
      if (e->FPhase == upDefault) return;
      e->CheckCrc();
      TzvRecList& l = FStateList[e->FState];
      if (std::find(l.begin(), l.end(), e) == l.end()) l.push_back(e);
    });
  }
  FNewMap.Clear();
  for (TzvUpdateState st : {zvUpdated, zvUnmodified, zvDeleted}) {
    TzvRecList& l = FStateList[st];
    for (size_t i = l.size(); i-- > 0;) {
      TzvRecElem* e = l[i];
      e->FNewRecNo = e->FOldRecNo;
      if (!FNewMap.Add(e)) throw EAssertionFailed();
      if (st == zvDeleted) FDelElemList.push_back(e);
    }
  }
  // A record deleted and inserted again under the same primary key becomes an update of its
  // old slot (or nothing at all when the bytes are the same).
  if (FShared->FPrimaryIndex >= 0 && !FStateList[zvDeleted].empty() && !FStateList[zvInserted].empty()) {
    auto* primary = dynamic_cast<TzvMemIndexDef*>(FAddNewDefs->GetItem(FShared->FPrimaryIndex));
    for (size_t i = FDelElemList.size(); i-- > 0 && !FStateList[zvInserted].empty();) {
      TzvRecElem* d = FDelElemList[i];
      if (!primary) break;
      const Integer recNo = primary->FindRec(d->FOldBuffer.data());
      if (recNo == 0) continue;
      auto* ins = static_cast<TzvRecElem*>(FRecMap.FindRec(recNo));
      if (!ins || ins->FState != zvInserted) continue;
      const size_t from = static_cast<size_t>(FShared->FMarkOffset), to = static_cast<size_t>(FShared->FDiskBufSize);
      RemoveFromState(d);
      if (std::memcmp(d->FOldBuffer.data() + from, ins->FBuffer.data() + from, to - from) == 0) {
        d->FBuffer = d->FOldBuffer;
        d->FState = zvUnmodified;
      } else {
        d->FBuffer = ins->FBuffer;
        FShared->NextRev(d->FBuffer.data(), d->FOldBuffer.data());
        FShared->EditRev(d->FBuffer.data(), d->FOldBuffer.data());
        d->FState = zvUpdated;
      }
      d->UpdateCrc();
      AddToState(d);
      FDelElemList.erase(FDelElemList.begin() + static_cast<std::ptrdiff_t>(i));
      RemoveFromState(ins);
      FRecMap.Remove(ins);
    }
  }
  // New records get their committed numbers: a deleted slot first, else a new one.
  const TzvRecordStates inUse{zvInUse};
  for (TzvUpdateState st : {zvAutoInserted, zvInserted, zvAppended}) {
    for (TzvRecElem* e : FStateList[st]) {
      Integer recNo;
      if (st == zvAppended || FDelElemList.empty()) {
        recNo = FShared->AddRec(TCacheMode{}, FShared->FDataHead, st == zvAppended);
      } else {
        TzvRecElem* d = FDelElemList.back();
        FShared->CheckRec(TCacheMode{}, inUse, d->FOldRecNo, nullptr);
        FDelElemList.pop_back();
        FNewMap.Remove(d);
        recNo = d->FOldRecNo;
      }
      e->FNewRecNo = recNo;
      if (!FNewMap.Add(e)) throw EAssertionFailed();
      e->UpdateCrc();
      FAddedRecords = true;
    }
  }
  for (TzvRecElem* e : FStateList[zvUpdated]) FShared->LostStamps(e->FBuffer.data(), e->FOldBuffer.data(), e->FOldRecNo);
  if (FShared->FDataHead.LastRec > lastRec)
    FContext->SetTranSpace(FContext->GetTranSpace() +
                           static_cast<Integer>(SizeInKB(static_cast<Int64>(FShared->FDataHead.LastRec - lastRec) *
                                                         FShared->FDiskBufSize)));
}

void TzvShareContext::CheckRevs() {
  const TRevRel* rel = RevRelOf(FShared->FRawTableName);
  if (!rel || !HasChanges()) return;
  const TzvFieldDef* field = FShared->FFieldDefs->FindField(rel->DstField);
  Assert(field != nullptr);
  const String dstName = rel->DstName;
  TzvShareContext* head = nullptr;
  if (FOwner)
    for (TzvShareContext* c : *FOwner)
      if (SameText(c->FShared->FRawTableName, dstName)) head = c;
  if (!head) throw EDatabaseError(u"%s %d missing Record Revision update on %s", {FShared->FTableName, 0, dstName});
  TzvRevMap* revs = head->AcqRevs(field);
  ForEachElem(FRecMap, [&](TzvRecElem* e) {
    if (e->FState == zvUnmodified) return;
    const bool deleted = e->FState == zvDeleted;
    Byte* value = (deleted ? e->FOldBuffer : e->FBuffer).data() + field->FOffset;
    if (!revs->Find(value))
      throw EDatabaseError(u"%s %d missing Record Revision update on %s",
                           {FShared->FTableName, deleted ? e->FOldRecNo : e->FNewRecNo, dstName});
  });
}

TzvRevMap* TzvShareContext::AcqRevs(const TzvFieldDef* FieldDef) {
  const TzvFieldDef* own = FShared->FFieldDefs->FindField(FieldDef->FFieldName);
  Assert(own != nullptr && own->FDataSize == FieldDef->FDataSize);
  if (FRevMap) {
    Assert(FRevField == own);
    return FRevMap.get();
  }
  FRevMap = std::make_unique<TzvRevMap>(own);
  FRevField = own;
  ForEachElem(FRecMap, [&](TzvRecElem* e) {
    if (e->FState == zvUnmodified) return;
    Byte* value = (e->FState == zvDeleted ? e->FOldBuffer : e->FBuffer).data() + own->FOffset;
    Assert(FRevMap->Add(value));
  });
  return FRevMap.get();
}

void TzvShareContext::AcqSurrs() {
  if (FShared->FAutoIncs.empty()) return;
  TzvAutoMap* autoMap = FContext->GetAutoMap();
  Assert(autoMap != nullptr);
  IzvCommitDatabase* db = CommitDatabase(FContext);
  for (TzvUpdateState st : {zvAutoInserted, zvInserted, zvAppended, zvUpdated}) {
    for (TzvRecElem* e : FStateList[st]) {
      for (TzvFieldDef* def : FShared->FAutoIncs) {
        if (def->FDataType == zvString) {
          // An account code holds a record id only when its account file links by id; a
          // table without an account-file field has nothing to tell it by and is skipped.
          if (!FShared->FAutoFile) continue;
          const String file = FAutoFile.Using(e->FBuffer.data()).GetAsString();
          if (!IsIdLinkedFile(file) && !(db && db->IsIDLink(file))) continue;
        }
        FAutoField.Using(def).Using(e->FBuffer.data());
        const Integer value = FAutoField.GetAsInteger();
        if (!IsTempSurrogate(value)) continue;
        TzvAutoElem* found = autoMap->FindAuto(value);
        if (!found)
          throw EDatabaseError(u"%s %s surrogate %d unknown", {FShared->FTableName, def->FFieldName, value});
        found->Collect(FAutoField, e);
        e->UpdateCrc();
      }
    }
  }
}

void TzvShareContext::TrackWords() {
  if (FPhase != upDefault || !HasChanges()) return;
  IzvCommitDatabase* db = CommitDatabase(FContext);
  if (!db || db->WordDestNames(FShared).empty()) return;
  for (TzvUpdateState st : {zvAutoInserted, zvInserted, zvAppended})
    for (TzvRecElem* e : FStateList[st]) db->WordTrack(FShared, e->FBuffer.data(), nullptr);
  for (TzvRecElem* e : FStateList[zvUpdated]) db->WordTrack(FShared, e->FBuffer.data(), e->FOldBuffer.data());
  for (TzvRecElem* e : FStateList[zvDeleted]) db->WordTrack(FShared, nullptr, e->FOldBuffer.data());
}

void TzvShareContext::TrackRecs() {
  if (FPhase != upDefault || !HasChanges()) return;
  IzvCommitDatabase* db = CommitDatabase(FContext);
  if (!db) return;
  const Integer heat = db->TrackHeat(FShared);
  if (heat == 0) return;
  for (TzvUpdateState st : {zvAutoInserted, zvInserted, zvAppended, zvUpdated, zvDeleted}) {
    for (TzvRecElem* e : FStateList[st]) {
      if (e->FUntracked) continue;
      const WideChar type = st == zvUpdated ? u'U' : (st == zvDeleted ? u'D' : u'A');
      const Integer size = (type == u'U' && heat > 0) ? FShared->ChangeSize(e->FBuffer.data(), e->FOldBuffer.data()) : 0;
      db->ChangeTrack(FShared, type == u'D' ? nullptr : e->FBuffer.data(), type == u'A' ? nullptr : e->FOldBuffer.data(),
                      type, size);
    }
  }
}

void TzvShareContext::CheckRecs() {
  for (TzvUpdateState st : {zvAutoInserted, zvInserted, zvAppended, zvUpdated})
    for (TzvRecElem* e : FStateList[st]) e->CheckCrc();
}

}  // namespace ledgora
