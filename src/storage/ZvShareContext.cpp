// The share context's life (creation, the share list, captured heads, records handed between
// cursors) and its commit steps up to the keys. The key steps, the writes, the release and
// the revert are in ZvShareContext_Write.cpp.
#include "ZvShareContext.h"

#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"
#include "ZvContext.h"
#include "ZvCursor.h"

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

TzvUpdatePhase PhaseOfTable(const String& RawName) {
  const String name = UpperCase(RawName);
  TzvUpdatePhase phase = upDefault;
  const String rest = name.size() > 2 ? name.substr(2) : String();
  if (name == u"SYCTLOG" || name == u"COCTLOG" || rest == u"DELTA" || rest == u"DTFLD") phase = upChanges;
  // word tables win over the tracking names
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, u"WORD") == 0) phase = upWords;
  return phase;
}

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
  Assert(list != nullptr, u"No commit unit");
  Assert(Shared->FShareCtx == nullptr);
  std::unique_ptr<TzvShareContext> ctx(new TzvShareContext(Shared, Context));
  list->Add(ctx.get());
  TzvShareContext* c = ctx.release();
  c->FPhase = PhaseOfTable(Shared->FRawTableName);
  Shared->FShareCtx = c;
  Shared->AddRef(nullptr);
  c->FAddNewDefs = Shared->CreateMemIndexs();
  c->FDelOldDefs = Shared->CreateMemIndexs();
  if (Shared->FAutoFile) c->FAutoFile.Using(Shared->FAutoFile);
  c->FHeadsCaptured.assign(static_cast<size_t>(Shared->FNumIndexs + 2), false);
  return c;
}

TzvShareContext::~TzvShareContext() {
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
  shared->Release(nullptr);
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

TzvIndexDef* TzvShareContext::AddedKeys(const TzvIndexDef* Index) {
  if (!Index || Index->FMemory || !FAddNewDefs || Index->FIndexNo >= FAddNewDefs->GetCount()) return nullptr;
  return FAddNewDefs->GetItem(Index->FIndexNo);
}

TzvIndexDef* TzvShareContext::DeletedKeys(const TzvIndexDef* Index) {
  if (!Index || Index->FMemory || !FDelOldDefs || Index->FIndexNo >= FDelOldDefs->GetCount()) return nullptr;
  return FDelOldDefs->GetItem(Index->FIndexNo);
}

void TzvShareContext::Release(IzvCursor* Cursor) {
  FRecMap.Release(Cursor);
  FShared->FLockMap->Release(Cursor);
}

}  // namespace ledgora
