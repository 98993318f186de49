// Collected keys of a table load or rebuild (see ZvNewIndexs.h).
#include "ZvNewIndexs.h"

#include <algorithm>
#include <cstring>

#include "Exception.h"
#include "ZvIndexKeys.h"
#include "ZvMemIndex.h"
#include "ZvShared.h"
#include "uVArray.h"

namespace ledgora {

TzvNewIndexs::TzvNewIndexs(TzvShared* Shared, IzvIndexCursor* Cursor)
    : TzvIndexDefs(Shared ? Shared->FFieldDefs.get() : nullptr, Shared ? Shared->FDataLevel : 13),
      FShared(Shared),
      FCursor(Cursor) {}

TzvNewIndexs::~TzvNewIndexs() = default;

void MirrorIndexDefs(const TzvIndexDefs& From, TzvIndexDefs& To, IzvIndexCursor* Cursor) {
  for (Integer k = 0; k < From.GetCount(); ++k) {
    const TzvIndexDef* ix = From.GetItem(k);
    TIndexOptions options = ix->FIndexDesc.FOptions;
    String desc = ix->FDescFields;
    if (ix->AllDescending()) {
      // all descending: the mirror is given every key field as descending
      options.Exclude(ixDescending);
      desc = ix->FFields;
    }
    // An index over a dataset's private fields needs that dataset to make its keys.
    IzvIndexCursor* owner = ix->FCursor ? ix->FCursor : Cursor;
    new TzvMemIndexDef(&To, ix->FName, ix->FFields, desc, options, ix->FIndexDesc.FExOptions, ix->FZvOptions, owner);
  }
}

void TzvNewIndexs::MirrorIndexes() {
  Assert(FShared != nullptr && GetCount() == 0);
  MirrorIndexDefs(*FShared->FIndexDefs, *this, FCursor);
}

Byte* TzvNewIndexs::Elem(Integer RecNo) {
  if (!FKeyBufs) FKeyBufs = std::make_unique<TuVArray>(1, 0, ElemSize(), true);
  return static_cast<Byte*>(FKeyBufs->GetElem(RecNo));
}

Integer TzvNewIndexs::ElemCount() const { return FKeyBufs ? FKeyBufs->GetCount() : 0; }

void TzvNewIndexs::Make(Integer RecNo, const Byte* Buffer) {
  FAllEmpty = false;
  FIndexSorted = nullptr;  // a changed element makes the last sort stale
  Byte* e = Elem(RecNo);
  if (GetCount() == 0)
    e[0] = 1;
  else
    MakeKeys(*this, Buffer, e, nullptr);
}

void TzvNewIndexs::Clear(Integer RecNo) {
  FIndexSorted = nullptr;
  Byte* e = Elem(RecNo);
  if (GetCount() == 0)
    e[0] = 0;
  else
    ClearKeys(*this, e);
}

AnsiString TzvNewIndexs::KeyText(TzvIndexDef* IndexDef, const Byte* Elem) const {
  if (GetCount() == 0 || !IndexDef) return AnsiString();
  return IndexDef->KeyTextOfBuf(Elem);
}

bool TzvNewIndexs::HasKeyUnder(const TzvIndexDef* IndexDef, Integer RecNo) const {
  const Byte* e = static_cast<const Byte*>(FKeyBufs->GetElem(RecNo));
  return IndexDef ? IndexDef->HasKey(e) : e[0] != 0;
}

void TzvNewIndexs::Sort(TzvIndexDef* IndexDef) {
  if (IndexDef && IndexDef == FIndexSorted) return;
  FKeyIter = 0;
  FKeyCount = 0;
  const Integer n = ElemCount();
  FKeyRecs.resize(n);
  for (Integer i = 0; i < n; ++i) FKeyRecs[i] = i + 1;
  if (n > 0) {
    std::vector<bool> keyed(n + 1, false);
    for (Integer r = 1; r <= n; ++r) {
      keyed[r] = HasKeyUnder(IndexDef, r);
      if (keyed[r]) ++FKeyCount;
    }
    // A strict total order (record numbers break ties), so the introspective sort of the
    // library gives the one result any correct sort gives.
    std::sort(FKeyRecs.begin(), FKeyRecs.end(), [&](Integer A, Integer B) {
      if (keyed[A] != keyed[B]) return static_cast<bool>(keyed[A]);
      if (keyed[A] && IndexDef) {
        const Byte* ea = static_cast<const Byte*>(FKeyBufs->GetElem(A)) + IndexDef->FOffset;
        const Byte* eb = static_cast<const Byte*>(FKeyBufs->GetElem(B)) + IndexDef->FOffset;
        return IndexDef->CompareKey(ea, eb, A, B) < 0;
      }
      return A < B;
    });
  }
  FIndexSorted = IndexDef;
}

void TzvNewIndexs::Write(TProgressEvent OnProgress) {
  FOnProgress = std::move(OnProgress);
  struct TForget {
    TProgressEvent& Event;
    ~TForget() { Event = nullptr; }
  } forget{FOnProgress};
  Assert(FShared != nullptr && FShared->FNumIndexs == GetCount());
  std::vector<std::vector<TzvShared::TKeyEntry>> keys(GetCount());
  for (Integer k = 0; k < GetCount(); ++k) {
    TzvIndexDef* ix = GetItem(k);
    Sort(ix);
    keys[k].reserve(FKeyCount);
    for (FKeyIter = 0; FKeyIter < FKeyCount; ++FKeyIter) {
      const Integer rec = FKeyRecs[FKeyIter];
      const Byte* e = Elem(rec) + ix->FOffset;
      keys[k].push_back({std::string(reinterpret_cast<const char*>(e), ix->FIndexDesc.FKeySize), rec});
    }
    if (FOnProgress) FOnProgress(nullptr, true);
  }
  // A repeated key of a unique index is shown to the loading cursor's dataset.
  TzvShared::TzvBuildEvents events;
  events.ReIndex = [this](Integer IndexNo, Integer RecNo) {
    if (FCursor) FCursor->ReIndexRecord(FShared->FIndexDefs->GetItem(IndexNo), RecNo);
  };
  FShared->CreateBTree(keys, &events);
  FShared->FNonIndexed = false;
  FShared->DataEvent(nullptr, zvIndexesUpdated, 0, nullptr);
  FShared->DataEvent(nullptr, zvTableUpdated, 0, nullptr);
}

void TzvNewIndexs::Release() {
  FAllEmpty = true;
  FKeyRecs.clear();
  if (FKeyBufs) FKeyBufs->SetLimit(0);
  FIndexSorted = nullptr;
}

}  // namespace ledgora
