// Temporary memory indexes of a cursor: indexes over fields that no stored index covers,
// kept in memory and never written. The rest of the cursor is in ZvCursor.cpp and its
// other ZvCursor_*.cpp units.
//
// A memory index is a TzvMemIndexDef appended to the table's index list, so it is an index
// like the stored ones for the table's cursors: it can be made active, ranged and searched,
// and every change made through the list's key operations (AddKeys, DeleteKeys, UpdateKeys)
// keeps it current. The list owns it; it lives until DeleteIndex, or until the cursor that
// made it goes and no other cursor has it active (the table file frees it then), or until
// the table file closes. While a transaction is open in the table, matching definitions in
// the transaction's added-keys and deleted-keys lists hold its pending keys.
//
// Every change of the list is announced to the table's cursors (zvIndexesUpdated), because
// the table key buffer, which holds one key per index, changes width with it.
//
// Other processes never see a memory index; records they add after the fill are missing
// from it until the dataset rebuilds it.
#include <algorithm>
#include <vector>

#include "DBTypes.h"
#include "SysUtils.h"
#include "ZvCursor.h"
#include "ZvIndexKeys.h"
#include "ZvMemIndex.h"
#include "ZvShareContext.h"
#include "uOSUtils.h"
#include "uSpinner.h"

namespace ledgora {

namespace {

TzvMemIndexDef* AsMemIndex(TzvIndexDef* Def) { return dynamic_cast<TzvMemIndexDef*>(Def); }

// Adds (Key, RecNo) to a memory index. A unique index takes no second entry of a key: the
// tree itself only refuses a pair it already holds.
bool TakeKey(TzvMemIndexDef* Def, const Byte* Key, Integer RecNo) {
  if (Def->FIndexDesc.FOptions.Contains(ixUnique) && Def->FindKey(Key, RecNo, false)) return false;
  return Def->AddKey(Key, RecNo);
}

// The definition named Name in a key-set list of the open transaction, nil when none.
TzvIndexDef* FindIn(TzvIndexDefs* Defs, const String& Name) {
  if (Defs == nullptr) return nullptr;
  const Integer i = Defs->IndexOf(Name);
  return i < 0 ? nullptr : Defs->GetItem(i);
}

// What the fill needs while it runs at low priority.
struct TzvFillJob {
  TzvCursor* Cursor;
  TzvMemIndexDef* Def;
  TzvGetOpts Opts;
  bool Result = true;
};

// Reads forward from before the first record and adds each record's key under its number;
// stops at the first refused key (Result false) or when no record is read.
void FillProc(void* Data) {
  auto& job = *static_cast<TzvFillJob*>(Data);
  TzvCursor& c = *job.Cursor;
  TzvMemIndexDef* def = job.Def;
  Byte* key = c.FNewKeys.data() + def->FOffset;
  c.MoveToBOF();
  while (c.TraverseGetRecord(gmNext, job.Opts, c.FBuffer.data()) == zvOK) {
    def->MakeKey(c.FBuffer.data(), key, &c.FIndexLink);
    if (!TakeKey(def, key, c.FPosition.RecNo)) {
      job.Result = false;
      return;
    }
    SpinCheck();  // the busy section AddIndex opened
  }
}

}  // namespace

// ---- the cursor as the owner of its indexes ------------------------------------------------

const TzvFieldDefs* TzvCursor::TzvIndexLink::PrivateFieldDefs() const {
  return FCursor->FOwner ? FCursor->FOwner->PrivDefs() : nullptr;
}

Byte* TzvCursor::TzvIndexLink::RecordBuffer() {
  // room for the owner's calculated fields behind the record, which hold the private fields
  const size_t size = static_cast<size_t>(FCursor->FShared->FRecBufSize + FCursor->FCalcBufSize);
  if (FRecord.size() < size) FRecord.assign(size, 0);
  return FRecord.data();
}

Integer TzvCursor::TzvIndexLink::RecordSize() const { return FCursor->FShared->FRecBufSize; }

bool TzvCursor::TzvIndexLink::HasCalcFields() const { return FCursor->FOwner && FCursor->FOwner->HasCalcFields(); }

bool TzvCursor::TzvIndexLink::CalculatingFields() const {
  return FCursor->FOwner && FCursor->FOwner->CalculatingFields();
}

void TzvCursor::TzvIndexLink::CalculateFields(Byte* Buffer) {
  if (FCursor->FOwner) FCursor->FOwner->CalculateFields(Buffer);
}

void TzvCursor::TzvIndexLink::ReIndexRecord(TzvIndexDef* Index, Integer RecNo) {
  if (!FCursor->FOwner) return;
  FCursor->MoveToRecNo(RecNo, FCursor->FBuffer.data());
  FCursor->FOwner->OnReindex(Index);
}

// ---- creating and filling -------------------------------------------------------------------

namespace {

// Tells every cursor of the table, this one too, that the index list changed, so that they
// resize their key buffers (the fill builds its keys in this cursor's buffer next).
void IndexesChanged(TzvCursor& Cursor) {
  Cursor.SendEvent(zvIndexesUpdated, kzvAnyRecNo, nullptr);
  if (Cursor.FNewKeys.size() < static_cast<size_t>(Cursor.FShared->FIndexDefs->FKeyBufSize)) Cursor.InitKeys();
}

}  // namespace

// Contract: on true the index is in the table's list (filled unless nixCustom) and, with an
// open transaction in the table, in its key-set lists. On false the index is gone again.
// When an exception escapes the fill, the index stays in the list half-filled; the cursor's
// traversal state and the thread's priority are restored and the busy section is closed.
bool TzvCursor::AddIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options,
                         TnIndexOptions ExOptions) {
  TzvBusySection busy;  // mode 0: its polls never raise a user interrupt
  TzvIndexDefs* defs = FShared->FIndexDefs.get();
  if (defs->IndexOf(Name) >= 0) throw EDatabaseError(u"Duplicate index name %s", {Name});
  // joins the list; a bad field or descending name raises with the list unchanged
  auto* def = new TzvMemIndexDef(defs, Name, Fields, DescFields, Options, ExOptions, {}, &FIndexLink);
  IndexesChanged(*this);

  bool result = true;
  if (!ExOptions.Contains(nixCustom)) {
    TzvFillJob job{this, def, {}};
    if (ExOptions.Contains(nixFilter)) job.Opts.Include(zvFilter);
    if (ExOptions.Contains(nixUnRanged) && (FTraverse == zvRecNo || FTraverse == zvKey)) {
      // The whole table in record-number order, record bounds open. The active index is set
      // aside as well (it is not part of the saved state), so that the steps take record
      // order whatever index is active: an all-descending index would otherwise leave its
      // sentinel as the record number to step from.
      TzvCursorState state;
      SaveCursorState(state);
      TzvIndexDef* active = FActiveIndex;
      const Integer keySize = FKeySize;
      const bool firstBOF = FFirstBOF;
      auto restore = [&] {
        FActiveIndex = active;
        FKeySize = keySize;
        RestoreCursorState(state);
        FFirstBOF = firstBOF;
        CacheFlush();
      };
      FTraverse = zvRecNo;
      FActiveIndex = nullptr;
      FKeySize = 0;
      FStartRecNo = 1;
      FEndRecNo = 2147483647;
      try {
        RunAtLowPriority(FillProc, &job);
      } catch (...) {
        restore();
        throw;
      }
      restore();
    } else {
      RunAtLowPriority(FillProc, &job);
    }
    result = job.Result;
  }

  if (result) {
    if (auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx)) {
      // the transaction's key sets get a matching index, at the same place in their lists
      if (ctx->FAddNewDefs)
        new TzvMemIndexDef(ctx->FAddNewDefs.get(), Name, Fields, DescFields, Options, ExOptions, {}, &FIndexLink);
      if (ctx->FDelOldDefs)
        new TzvMemIndexDef(ctx->FDelOldDefs.get(), Name, Fields, DescFields, Options, ExOptions, {}, &FIndexLink);
    }
  } else {
    delete def;
    IndexesChanged(*this);
  }
  return result;
}

bool TzvCursor::AddIndexEntry(const String& Name, const Byte* Buffer, Integer RecNo) {
  TzvMemIndexDef* def = AsMemIndex(Find(*FShared->FIndexDefs, Name));
  if (def == nullptr || !def->FIndexDesc.FExOptions.Contains(nixCustom)) return false;
  std::vector<Byte> key(static_cast<size_t>(def->FIndexDesc.FKeySize) + 1, 0);
  def->MakeKey(Buffer, key.data(), &FIndexLink);
  return TakeKey(def, key.data(), RecNo);
}

// ---- dropping, emptying, naming -------------------------------------------------------------

void TzvCursor::DeleteIndex(const String& Name) {
  TzvIndexDef* def = Find(*FShared->FIndexDefs, Name);
  if (AsMemIndex(def) == nullptr) return;
  // A cursor left standing on a freed index, or collecting its list from it, would walk
  // freed memory: the ones on it go back to record order.
  for (IzvCursor* c : FShared->FCursors)
    if (auto* cursor = dynamic_cast<TzvCursor*>(c)) {
      if (cursor->FListIndex == def) {
        // the list keeps what it has collected and collects no more
        cursor->FListIndex = nullptr;
        cursor->FListEOF = true;
      }
      if (cursor->FActiveIndex == def) cursor->SwitchToTree(nullptr);
    }
  if (auto* ctx = static_cast<TzvShareContext*>(FShared->FShareCtx)) {
    delete FindIn(ctx->FAddNewDefs.get(), def->FName);
    delete FindIn(ctx->FDelOldDefs.get(), def->FName);
  }
  delete def;
  IndexesChanged(*this);
}

void TzvCursor::EmptyIndex(const String& Name) {
  if (FContext) FContext->CheckInactive(this);
  TzvMemIndexDef* def = AsMemIndex(Find(*FShared->FIndexDefs, Name));
  if (def && def->FIndexDesc.FExOptions.Contains(nixCustom)) def->Empty();
}

String TzvCursor::UniqueIndexName(const String& BaseName) const {
  for (Integer i = 1;; ++i) {
    String name = BaseName + IntToStr(i);
    if (FShared->FIndexDefs->IndexOf(name) < 0) return name;
  }
}

}  // namespace ledgora
