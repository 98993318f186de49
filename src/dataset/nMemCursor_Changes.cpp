// TnMemCursor: row changes with every index kept in step (and put back on a key conflict),
// re-placing the cursor after a change, swaps, new native orders, emptying, adding and
// dropping indexes, and the data events that keep the cursors over the same rows consistent.
// Reading and positions are in nMemCursor.cpp.
#include <algorithm>
#include <cstring>

#include "SysUtils.h"
#include "nMemCursor.h"
#include "nMemTable.h"
#include "nMemCursor_Internal.h"
#include "uSpinner.h"

namespace ledgora {

namespace {

[[noreturn]] void KeyError(const String& Name, TnMemIndexDef* Index, const Byte* KeyBuf, bool Exists) {
  const String text = Index->Describe(KeyBuf + Index->GetOffset());
  if (Exists) throw NoLogException(u"%s record already exists with that %s code", {Name, text});
  throw NoLogException(u"%s record does not exist with that %s code", {Name, text});
}

}  // namespace

// ---- keys of all indexes ----

void TnMemCursor::MakeKeys(const Byte* Buffer, Byte* KeyBuf) {
  TnMemIndexDefs& defs = IndexDefs();
  for (Integer i = 0; i < defs.Count(); ++i) {
    TnMemIndexDef* d = defs.GetItem(i);
    d->MakeKey(Buffer, KeyBuf + d->GetOffset(), this);
  }
}

TnMemIndexDef* TnMemCursor::AddKeys(const Byte* KeyBuf, PuDIListNode Row) {
  TnMemIndexDefs& defs = IndexDefs();
  for (Integer i = 0; i < defs.Count(); ++i) {
    if (defs.GetItem(i)->AddKey(KeyBuf, Row)) continue;
    for (Integer j = i - 1; j >= 0; --j) defs.GetItem(j)->DeleteKey(KeyBuf, Row);
    return defs.GetItem(i);
  }
  return nullptr;
}

TnMemIndexDef* TnMemCursor::DeleteKeys(const Byte* KeyBuf, PuDIListNode Row) {
  TnMemIndexDefs& defs = IndexDefs();
  for (Integer i = 0; i < defs.Count(); ++i) {
    if (defs.GetItem(i)->DeleteKey(KeyBuf, Row)) continue;
    for (Integer j = i - 1; j >= 0; --j) defs.GetItem(j)->AddKey(KeyBuf, Row);
    return defs.GetItem(i);
  }
  return nullptr;
}

TnMemIndexDef* TnMemCursor::UpdateKeys(const Byte* OldKeyBuf, const Byte* NewKeyBuf, PuDIListNode Row,
                                       TnKeyResult& Result) {
  TnMemIndexDefs& defs = IndexDefs();
  Result = knOK;
  auto changed = [&](TnMemIndexDef* d) {
    return std::memcmp(OldKeyBuf + d->GetOffset(), NewKeyBuf + d->GetOffset(), static_cast<size_t>(d->GetKeySize())) != 0;
  };
  for (Integer i = 0; i < defs.Count(); ++i) {
    TnMemIndexDef* d = defs.GetItem(i);
    if (!changed(d)) continue;
    Result = d->UpdateKey(OldKeyBuf, NewKeyBuf, Row);
    if (Result == knOK) continue;
    for (Integer j = i - 1; j >= 0; --j)
      if (changed(defs.GetItem(j))) defs.GetItem(j)->UpdateKey(NewKeyBuf, OldKeyBuf, Row);
    return d;
  }
  return nullptr;
}

// ---- locks ----

void TnMemCursor::LockRecord() {
  if (FLockRow) LockingFailure();
  if (!PositionLive()) return;
  FLockRow = RowElemOf(FPosition.Row);
  FLockRow->FLocked = 1;
}

void TnMemCursor::ReleaseRecord() {
  if (!FLockRow) return;
  PnRowElem row = FLockRow;
  FLockRow = nullptr;
  if (row->FLocked == 0) LockingFailure();
  row->FLocked = 0;
}

// ---- adding, rewriting, deleting ----

void TnMemCursor::AddRecord(Byte* Buffer, bool Append, bool Locked) {
  TuDIList& list = FShared->RowList();
  PnRowElem elem = FShared->NewRowElem();
  PuDIListNode node;
  try {
    if (Append || FActiveIndex || !PositionLive())
      node = list.Append(elem);
    else
      node = list.Insert(FPosition.Row, elem);
  } catch (...) {
    std::free(elem);
    throw;
  }
  SetBufferRow(Buffer, node);
  MakeKeys(Buffer, FNewKeys.data());
  if (TnMemIndexDef* failed = AddKeys(FNewKeys.data(), node)) {
    list.Delete(node);
    const String text = failed->Describe(FNewKeys.data() + failed->GetOffset());
    throw EAddKeyViolationException(u"%s record already exists with that %s code", {GetErrorName(u"A"), text});
  }
  FShared->RowTree().Add(node);
  if (Locked) {
    if (FLockRow) LockingFailure();
    elem->FLocked = 1;
    FLockRow = elem;
  }
  std::memcpy(elem->FData, Buffer, static_cast<size_t>(FMemBufSize));
  FOldKeys = FNewKeys;
  FPosition.Row = node;
  MarkLive();
  if (FActiveIndex)
    FPosition.Key.assign(reinterpret_cast<const char*>(FNewKeys.data() + FActiveIndex->GetOffset()),
                         static_cast<size_t>(FActiveIndex->GetKeySize()));
  else
    FPosition.Key.clear();
  SyncRecord(Buffer, true);
}

void TnMemCursor::UpdateRecord(Byte* Buffer, bool Locked) {
  const PuDIListNode row = FPosition.Row;
  if (!FLockRow || !PositionLive() || RowElemOf(row) != FLockRow || FLockRow->FLocked != 1) LockingFailure();
  MakeKeys(Buffer, FNewKeys.data());
  TnKeyResult result;
  if (TnMemIndexDef* failed = UpdateKeys(FOldKeys.data(), FNewKeys.data(), row, result)) {
    if (result == knAddErr) KeyError(GetErrorName(u"A"), failed, FNewKeys.data(), true);
    KeyError(GetErrorName(u"A"), failed, FOldKeys.data(), false);
  }
  std::memcpy(FLockRow->FData, Buffer, static_cast<size_t>(FMemBufSize));
  const bool keyChanged =
      FActiveIndex && std::memcmp(FOldKeys.data() + FActiveIndex->GetOffset(), FNewKeys.data() + FActiveIndex->GetOffset(),
                                  static_cast<size_t>(FActiveIndex->GetKeySize())) != 0;
  FOldKeys = FNewKeys;
  if (!Locked) ReleaseRecord();
  // The position follows the row's new key; when the row left the range or the filter,
  // SyncRecord steps off from there.
  if (keyChanged)
    FPosition.Key.assign(reinterpret_cast<const char*>(FNewKeys.data() + FActiveIndex->GetOffset()),
                         static_cast<size_t>(FActiveIndex->GetKeySize()));
  SyncRecord(Buffer, true);
}

void TnMemCursor::DeleteRecord(Byte* Buffer, bool Locked) {
  const PuDIListNode row = FPosition.Row;
  if (!IsRealRow(row)) return;
  try {
    if (!PositionLive()) LockingFailure();
    MakeKeys(Buffer, FOldKeys.data());
    if (TnMemIndexDef* failed = DeleteKeys(FOldKeys.data(), row)) KeyError(GetErrorName(u"A"), failed, FOldKeys.data(), false);
    ReleaseRecord();
    SyncRecord(Buffer, false);
    SendEvent(meTableUpdated, row);
    FShared->RowTree().Remove(row);
    FShared->RowsRemoved();
    FShared->RowList().Delete(row);
  } catch (...) {
    if (Locked && FLockRow) {
      FLockRow->FLocked = 0;
      FLockRow = nullptr;
    }
    throw;
  }
  if (Locked && FLockRow) {
    FLockRow->FLocked = 0;
    FLockRow = nullptr;
  }
}

void TnMemCursor::SyncRecord(Byte* Buffer, bool Accept) {
  bool visible = false;
  if (Accept) {
    visible = FilterAccepts(Buffer);
    if (visible && FActiveIndex)
      visible = TnMemIndexDef::AcceptRange(FRange, reinterpret_cast<const Byte*>(FPosition.Key.data()));
  }
  if (visible) return;
  const TnPosition saved = FPosition;
  if (TraverseGetRecord(gmNext, false, true, Buffer) == gnOK) return;
  if (Accept) {
    FPosition = saved;
    if (TraverseGetRecord(gmPrior, false, true, Buffer) == gnOK) return;
    MoveToBOF();
  } else {
    MoveToEOF();
  }
}

// ---- order ----

bool TnMemCursor::SwapRecord(TGetMode Direction, Byte* Buffer) {
  if (FActiveIndex || !PositionLive()) return false;
  const PuDIListNode moved = FPosition.Row;
  if (TraverseGetRecord(Direction, false, true, Buffer) != gnOK) {
    FPosition.Row = moved;
    return false;
  }
  const PuDIListNode other = FPosition.Row;
  PnRowElem movedElem = RowElemOf(moved), otherElem = RowElemOf(other);
  std::vector<Byte> movedKeys(FOldKeys.size()), otherKeys(FNewKeys.size());
  std::vector<Byte> buf(static_cast<size_t>(FFieldBufSize + FCalcBufSize), 0);
  std::memcpy(buf.data(), movedElem->FData, static_cast<size_t>(FMemBufSize));
  MakeKeys(buf.data(), movedKeys.data());
  std::memcpy(buf.data(), otherElem->FData, static_cast<size_t>(FMemBufSize));
  MakeKeys(buf.data(), otherKeys.data());
  auto failure = [this] {
    DatabaseErrorFmt(u"MemTable %s internal key failure", {FOwner ? FOwner->GetName() : String()});
  };
  if (DeleteKeys(movedKeys.data(), moved) || DeleteKeys(otherKeys.data(), other)) failure();
  if (AddKeys(movedKeys.data(), other) || AddKeys(otherKeys.data(), moved)) failure();
  FShared->RowList().Exchange(moved, other);
  return true;
}

void TnMemCursor::RelinkRows(const std::vector<PuDIListNode>& Order) {
  // The key entries follow their row elements: equal keys of a non-unique index order by
  // node creation number, which relinking keeps.
  FShared->RowList().Reorder(Order);
}

void TnMemCursor::NativeOrder() {
  if (!FActiveIndex) return;
  const TnPosition saved = FPosition;
  std::vector<PuDIListNode> order;
  order.reserve(static_cast<size_t>(FShared->RowList().Count()));
  MoveToBOF();
  while (TraverseRecord(gmNext) == gnOK) order.push_back(FPosition.Row);
  FPosition = saved;
  if (static_cast<Integer>(order.size()) != FShared->RowList().Count())
    DatabaseError(u"New ordering can not be partial");
  RelinkRows(order);
}

void TnMemCursor::ApplyOrder(const std::vector<Integer>& Lines) {
  TuDIList& list = FShared->RowList();
  const Integer count = list.Count();
  if (static_cast<Integer>(Lines.size()) != count) DatabaseError(u"New ordering can not be partial");
  std::vector<PuDIListNode> nodes;
  nodes.reserve(static_cast<size_t>(count));
  for (PuDIListNode n = list.First(); n; n = n->Next) nodes.push_back(n);
  std::vector<bool> seen(static_cast<size_t>(count), false);
  std::vector<PuDIListNode> order;
  order.reserve(nodes.size());
  for (Integer line : Lines) {
    // A repeated number would leave another row out: refused like a missing one.
    if (line < 1 || line > count || seen[static_cast<size_t>(line - 1)]) DatabaseError(u"New ordering can not be partial");
    seen[static_cast<size_t>(line - 1)] = true;
    order.push_back(nodes[static_cast<size_t>(line - 1)]);
  }
  RelinkRows(order);
}

void TnMemCursor::Empty() {
  SendEvent(meTableEmptying, nullptr);
  if (FLockRow) {
    FLockRow->FLocked = 0;
    FLockRow = nullptr;
  }
  FShared->RowTree().Clear();
  FShared->RowsRemoved();
  FShared->RowList().Clear();
  FShared->TickRows();
  TnMemIndexDefs& defs = IndexDefs();
  for (Integer i = 0; i < defs.Count(); ++i) defs.GetItem(i)->ClearEntries();
  MoveToBOF();
  SendEvent(meTableEmptied, nullptr);
}

// ---- indexes ----

bool TnMemCursor::AddIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options,
                           TnIndexOptions ExOptions) {
  TnMemSpinScope spin;
  TnMemIndexDef* index = IndexDefs().Add(Name, Fields, DescFields, Options, ExOptions, this);
  SendEvent(meIndexUpdated, nullptr);
  if (ExOptions.Contains(nixCustom)) return true;
  bool refused = false;
  TnMemCursorState state;
  TnMemIndexDef* active = FActiveIndex;
  const bool unranged = ExOptions.Contains(nixUnRanged);
  SaveCursorState(state);
  if (unranged) {
    FActiveIndex = nullptr;
    ResetRange();
  }
  PushBuf();
  try {
    MoveToBOF();
    std::vector<Byte> key(static_cast<size_t>(IndexDefs().DefSize()), 0);
    while (TraverseGetRecord(gmNext, false, ExOptions.Contains(nixFilter), CurrentBuf()) == gnOK) {
      index->MakeKey(CurrentBuf(), key.data() + index->GetOffset(), this);
      if (!index->AddKey(key.data(), FPosition.Row)) {
        refused = true;
        break;
      }
      SpinCheck();
    }
  } catch (...) {
    PopBuf();
    FActiveIndex = active;
    RestoreCursorState(state);
    delete index;
    SendEvent(meIndexUpdated, nullptr);
    throw;
  }
  PopBuf();
  FActiveIndex = active;
  RestoreCursorState(state);
  if (refused) {
    delete index;
    SendEvent(meIndexUpdated, nullptr);
    return false;
  }
  return true;
}

bool TnMemCursor::AddIndexEntry(const String& Name, const Byte* Buffer, PuDIListNode Row) {
  TnMemIndexDef* index = IndexDefs().Find(Name);
  if (!index->GetExOptions().Contains(nixCustom)) return false;
  std::vector<Byte> key(static_cast<size_t>(IndexDefs().DefSize()), 0);
  index->MakeKey(Buffer, key.data() + index->GetOffset(), this);
  return index->AddKey(key.data(), Row);
}

void TnMemCursor::DeleteIndex(const String& Name) {
  TnMemIndexDef* index = IndexDefs().Find(Name);
  for (TnMemCursor* c : FShared->Cursors())
    if (c->FActiveIndex == index) c->SwitchToTree(nullptr);
  delete index;
  SendEvent(meIndexUpdated, nullptr);
}

void TnMemCursor::EmptyIndex(const String& Name) {
  TnMemIndexDef* index = IndexDefs().Find(Name);
  if (index->GetExOptions().Contains(nixCustom)) index->ClearEntries();
}

// ---- events ----

void TnMemCursor::SendEvent(TnMemDataEvent Event, PuDIListNode Row) { FShared->DataEvent(this, Event, Row); }

void TnMemCursor::DataEvent(TnMemCursor* Sender, TnMemDataEvent Event, PuDIListNode Row) {
  switch (Event) {
    case meRecordUpdated: break;
    case meTableUpdated: {
      // Every cursor standing on the row leaves it, not only browsing ones: a cursor that is
      // inserting or calculating must not reach the freed row through its position later.
      if (Sender == this || FPosition.Row != Row) break;
      if (TraverseRecord(gmNext) == gnOK) break;
      FPosition.Row = Row;
      if (TraverseRecord(gmPrior) == gnOK) break;
      MoveToBOF();
      break;
    }
    case meTableEmptying: {
      if (Sender == this || !FOwner) break;
      const TDataSetState state = FOwner->GetState();
      if (state == dsEdit || state == dsInsert || state == dsSetKey)
        throw NoLogException(u"MemTable %s emptied with unposted changes", {FOwner->GetName()});
      break;
    }
    case meTableEmptied: {
      if (Sender == this) break;
      MoveToBOF();
      if (FLockRow) {
        FLockRow = nullptr;
        LockingFailure();
      }
      break;
    }
    case meIndexUpdated:
      InitKeys();
      if (FOwner) FOwner->IndexDefsChanged();
      break;
  }
}

}  // namespace ledgora
