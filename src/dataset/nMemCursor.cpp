// TnMemCursor: creation, definitions, positions and bookmarks, traversal, reading with locks
// and filters, counts and numbers, key search and field values. Row changes, index upkeep
// and data events are in nMemCursor_Changes.cpp.
#include "nMemCursor.h"

#include <cstring>

#include "SysUtils.h"
#include "nMemTable.h"
#include "nMemCursor_Internal.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

namespace {

// Restores a cursor's position and work-buffer depth when a scan ends, also by an exception.
class ScanScope {
 public:
  ScanScope(TnMemCursor* Cursor, TnMemCursorState& State) : FCursor(Cursor), FState(State) {
    FCursor->SaveCursorState(FState);
  }
  ~ScanScope() { FCursor->RestoreCursorState(FState); }

 private:
  TnMemCursor* FCursor;
  TnMemCursorState& FState;
};

// A Boolean is 0 or all bits set, whatever true value it came as.
void CopyWordBool(void* Dst, const void* Src) {
  Word w;
  std::memcpy(&w, Src, 2);
  const Word v = w ? 0xFFFF : 0;
  std::memcpy(Dst, &v, 2);
}

}  // namespace

// ---- life ----

TnMemCursor::TnMemCursor(TnCustomMemTable* Owner)
    : FOwner(Owner),
      FShared(new TnMemShared(Owner && Owner->GetIndexMode() == imSet ? imSet : imGet)),
      FSuppressUpper(Owner && Owner->GetSuppressUpper()) {
  FShared->AddRef(this);
  FPosition.Row = RowBOF();
}

TnMemCursor::TnMemCursor(TnCustomMemTable* Owner, TnMemCursor* Cursor)
    : FOwner(Owner), FShared(Cursor->FShared), FSuppressUpper(Owner && Owner->GetSuppressUpper()) {
  FShared->AddRef(this);
  FCalcBufSize = Owner ? Owner->CalcAreaSize() : 0;
  InitCursor();
  FPosition = Cursor->FPosition;
  TnMemIndexDef* index = Cursor->FActiveIndex;
  if (index && !index->GetExOptions().Contains(nixPrivate)) {
    SwitchToTree(index);
    ResyncKey();
  } else {
    SwitchToTree(nullptr);
  }
}

TnMemCursor::~TnMemCursor() {
  // The table releases its lock before it frees the cursor; a cursor freed on an error path
  // must not leave the row locked for the others.
  if (FLockRow && PositionLive() && RowElemOf(FPosition.Row) == FLockRow) FLockRow->FLocked = 0;
  FLockRow = nullptr;
  // An index over this table's calculated fields cannot be kept once the table is gone: the
  // rows a clone adds later could not be keyed in it.
  bool dropped = false;
  TnMemIndexDefs& defs = IndexDefs();
  for (Integer i = defs.Count() - 1; i >= 0; --i) {
    TnMemIndexDef* d = defs.GetItem(i);
    if (d->GetCursor() != this || !d->KeysPrivate()) continue;
    for (TnMemCursor* c : FShared->Cursors())
      if (c->FActiveIndex == d) c->SwitchToTree(nullptr);
    delete d;
    dropped = true;
  }
  if (dropped && FShared->RefCount() > 1) {
    // The other cursors' key buffers follow the smaller index set. A calculation failing
    // while an editing cursor rebuilds its old keys must not escape a destructor; that
    // cursor's next write then reports the key failure.
    try {
      FShared->DataEvent(this, meIndexUpdated, nullptr);
    } catch (...) {
    }
  }
  FShared->Release(this);
}

void TnMemCursor::InitCursor() {
  const Integer size = FieldDefs().Size();
  if (size > MaxRecordSize)
    DatabaseErrorFmt(u"Record size of %d exceeds limit of %d for '%s'",
                     {size, MaxRecordSize, FOwner ? FOwner->GetName() : String()});
  FMemBufSize = size;
  FFieldBufSize = size + RecInfoSize;
  CalcBookmarks();
  InitBufs();
  InitKeys();
}

void TnMemCursor::CalcBookmarks() {
  FBookmarkSize = BookmarkHeadSize + (FActiveIndex ? FActiveIndex->GetKeySize() : 0);
}

void TnMemCursor::InitBufs() {
  for (auto& b : FFieldBuf) b.assign(static_cast<size_t>(FFieldBufSize + FCalcBufSize), 0);
}

void TnMemCursor::InitKeys() {
  const size_t n = static_cast<size_t>(IndexDefs().DefSize());
  FOldKeys.assign(n, 0);
  FNewKeys.assign(n, 0);
  // An index set changed during an edit: the old keys of the locked row are rebuilt.
  if (FOwner && FOwner->GetState() == dsEdit && FLockRow) {
    Byte* buf = CurrentBuf();
    ReadRecord(FLockRow, buf);
    MakeKeys(buf, FOldKeys.data());
  }
}

// ---- definitions ----

void TnMemCursor::GetFieldDefs(TFieldDefs& Defs) {
  Defs.Clear();
  for (Integer i = 0; i < FieldDefs().Count(); ++i) {
    const TnFieldDef* d = FieldDefs().GetItem(i);
    TFieldDef* f = Defs.Add(d->GetName(), d->GetDataType(), d->GetSize(), d->GetAttributes().Contains(faRequired));
    f->Attributes = d->GetAttributes();
  }
}

void TnMemCursor::SetFieldDefs(const TFieldDefs& Defs) {
  FieldDefs().Clear();
  for (Integer i = 0; i < Defs.Count(); ++i) {
    const TFieldDef* d = Defs.GetItem(i);
    if (d->Size > 65535) throw ERangeError();
    TFieldAttributes attributes = d->Attributes;
    if (d->Required) attributes.Include(faRequired);
    FieldDefs().Add(d->Name, d->DataType, d->Size, attributes, 0);
  }
  FShared->RefreshDefaults();
}

void TnMemCursor::GetIndexDefs(TIndexDefs& Defs) {
  Defs.Clear();
  for (Integer i = 0; i < IndexDefs().Count(); ++i) {
    const TnMemIndexDef* d = IndexDefs().GetItem(i);
    if (AnsiSameText(d->GetName().substr(0, 5), u"$Sort")) continue;
    TIndexDef* x = Defs.Add(d->GetName(), d->GetFields(), d->GetOptions());
    if (!d->GetDescFields().empty()) x->DescFields = d->GetDescFields();
  }
}

void TnMemCursor::SetIndexDefs(const TIndexDefs& Defs) {
  SwitchToTree(nullptr);
  IndexDefs().Clear();
  for (Integer i = 0; i < Defs.Count(); ++i) {
    const TIndexDef* d = Defs.GetItem(i);
    IndexDefs().Add(d->Name, d->Fields, d->DescFields, d->Options, TnIndexOptions(), this);
  }
  SendEvent(meIndexUpdated, nullptr);
}

String TnMemCursor::UniqueIndexName(const String& BaseName) {
  for (Integer i = 1;; ++i) {
    const String name = BaseName + IntToStr(i);
    if (IndexDefs().IndexOf(name) < 0) return name;
  }
}

void TnMemCursor::SwitchToTree(TnMemIndexDef* Index) {
  FActiveIndex = Index;
  FPosition.Key.clear();
  CalcBookmarks();
  ResetRange();
}

void TnMemCursor::SwitchToIndex(const String& IndexName) {
  SwitchToTree(IndexName.empty() ? nullptr : IndexDefs().Find(IndexName));
}

void TnMemCursor::GetIndexDesc(TnMemIndexDesc& IndexDesc) {
  if (!FActiveIndex) {
    IndexDesc = TnMemIndexDesc();
    return;
  }
  if (FActiveIndex->GetExOptions().Contains(nixPrivate)) return;
  IndexDesc = FActiveIndex->GetIndexDesc();
}

Integer TnMemCursor::KeyLength(Integer Count, Integer PartialLen) const {
  return FActiveIndex ? FActiveIndex->KeyLength(Count, PartialLen) : 0;
}

TKeyString TnMemCursor::ExtractKey(TnMemIndexDef* IndexDef, const Byte* Buffer) {
  return IndexDef ? IndexDef->ExtractKey(Buffer, this) : TKeyString();
}

const TnFieldDefs* TnMemCursor::PrivDefs() const { return FOwner ? FOwner->GetPrivDefs() : nullptr; }

const Byte* TnMemCursor::CalcKeySource(const Byte* Buffer) {
  Byte* buf = CurrentBuf();
  std::memcpy(buf, Buffer, static_cast<size_t>(FMemBufSize));
  if (FOwner && FOwner->HasCalcFields()) FOwner->CalcFieldsFor(buf);
  return buf;
}

// ---- positions ----

void TnMemCursor::MoveToBOF() {
  if (FActiveIndex) {
    FPosition.Row = FActiveIndex->AllDescending() ? RowEOF() : RowBOF();
    FPosition.Key = FActiveIndex->MakeRange(FRange, false);
  } else {
    FPosition.Row = RowBOF();
    FPosition.Key.clear();
  }
}

void TnMemCursor::MoveToEOF() {
  if (FActiveIndex) {
    FPosition.Row = FActiveIndex->AllDescending() ? RowBOF() : RowEOF();
    FPosition.Key = FActiveIndex->MakeRange(FRange, true);
  } else {
    FPosition.Row = RowEOF();
    FPosition.Key.clear();
  }
}

void TnMemCursor::MoveToNode(PuDIListNode Node) {
  FPosition.Row = Node;
  ResyncKey();
}

void TnMemCursor::ResyncKey() {
  if (!FActiveIndex) {
    FPosition.Key.clear();
    return;
  }
  if (!IsRealRow(FPosition.Row)) {
    // An edge keeps the padded bound, so that a step from it finds the first or last entry.
    const bool atStart = (FPosition.Row == RowBOF()) != FActiveIndex->AllDescending();
    if (FPosition.Row && atStart) MoveToBOF();
    else if (FPosition.Row) MoveToEOF();
    else FPosition.Key.clear();
    return;
  }
  Byte* buf = CurrentBuf();
  if (GetRecord(false, false, buf) == gnOK) FPosition.Key = FActiveIndex->ExtractKey(buf, this);
  else FPosition.Key.clear();
}

bool TnMemCursor::MoveToCursor(TnMemCursor* Cursor) {
  const TnPosition saved = FPosition;
  FPosition.Row = Cursor->FPosition.Row;
  if (Cursor->FLiveRow == FPosition.Row && Cursor->FLiveCount == FShared->RemoveCount()) MarkLive();
  Byte* buf = CurrentBuf();
  if (GetRecord(false, true, buf) == gnOK) {
    FPosition.Key = FActiveIndex ? FActiveIndex->ExtractKey(buf, this) : TKeyString();
    return true;
  }
  FPosition = saved;
  return false;
}

void TnMemCursor::GetBookMark(Byte* Bookmark) {
  std::memset(Bookmark, 0, static_cast<size_t>(FBookmarkSize));
  const PuDIListNode row = FPosition.Row;
  std::memcpy(Bookmark, &row, 8);
  const Integer gen = FShared->RowGen();
  std::memcpy(Bookmark + 8, &gen, 4);
  const Int64 id = PositionLive() ? RowElemOf(row)->FRowId : 0;
  std::memcpy(Bookmark + 12, &id, 8);
  if (FActiveIndex)
    std::memcpy(Bookmark + BookmarkHeadSize, FPosition.Key.data(),
                std::min<size_t>(FPosition.Key.size(), static_cast<size_t>(FActiveIndex->GetKeySize())));
}

bool TnMemCursor::MoveToBookmark(const Byte* Bookmark) {
  PuDIListNode row;
  Integer gen;
  Int64 id;
  std::memcpy(&row, Bookmark, 8);
  std::memcpy(&gen, Bookmark + 8, 4);
  std::memcpy(&id, Bookmark + 12, 8);
  if (gen != FShared->RowGen() || !FShared->RowExists(row) || RowElemOf(row)->FRowId != id) return false;
  FPosition.Row = row;
  MarkLive();
  if (FActiveIndex)
    FPosition.Key.assign(reinterpret_cast<const char*>(Bookmark + BookmarkHeadSize),
                         static_cast<size_t>(FActiveIndex->GetKeySize()));
  else
    FPosition.Key.clear();
  return true;
}

void TnMemCursor::SaveCursorState(TnMemCursorState& State) const {
  State.FRange = FRange;
  State.FPosition = FPosition;
}

void TnMemCursor::RestoreCursorState(const TnMemCursorState& State) {
  FRange = State.FRange;
  FPosition = State.FPosition;
}

void TnMemCursor::SetRange(const TKeyString& StartKey, Integer StartCount, bool StartExcl, const TKeyString& EndKey,
                           Integer EndCount, bool EndExcl) {
  if (FActiveIndex) FActiveIndex->SetRange(FRange, StartKey, StartCount, StartExcl, EndKey, EndCount, EndExcl);
  else ResetRange();
}

void TnMemCursor::ResetRange() {
  FRange.StartKey.clear();
  FRange.EndKey.clear();
}

bool TnMemCursor::IsCurrentKey(const TKeyString& Key, bool Ranged) {
  if (!IsRealRow(FPosition.Row) || FPosition.Key != Key) return false;
  return !Ranged || !FActiveIndex || TnMemIndexDef::AcceptRange(FRange, reinterpret_cast<const Byte*>(Key.data()));
}

bool TnMemCursor::MoveToKey(const TKeyString& KeyValue, Integer MatchLen, TnFindOption Option, bool Ranged) {
  if (!FActiveIndex) return false;
  const TnRange open;
  const TnRange& range = Ranged ? FRange : open;
  TKeyString key = KeyValue;
  key.resize(static_cast<size_t>(FActiveIndex->GetKeySize()), '\0');
  PuDIListNode row = nullptr;
  bool found;
  switch (Option) {
    case fnExact: {
      const bool exact = MatchLen == FActiveIndex->GetKeySize();
      found = FActiveIndex->AllDescending() ? FActiveIndex->FindPriorRange(key, row, exact, range)
                                            : FActiveIndex->FindNextRange(key, row, exact, range);
      const size_t n = std::min(static_cast<size_t>(std::max(MatchLen, 0)), KeyValue.size());
      if (found && key.compare(0, n, KeyValue, 0, n) != 0) found = false;
      break;
    }
    case fnNext: found = FActiveIndex->FindNextRange(key, row, false, range); break;
    default: found = FActiveIndex->FindPriorRange(key, row, false, range); break;
  }
  if (found) {
    FPosition.Row = row;
    FPosition.Key = key;
    MarkLive();
    MarkPosNode();
  }
  return found;
}

namespace {

// The row reference that stands before (AtStart) or after every entry of an index.
PuDIListNode EdgeOf(const TnMemIndexDef* Index, bool AtStart) {
  return (AtStart != Index->AllDescending()) ? RowBOF() : RowEOF();
}

}  // namespace

bool TnMemCursor::MoveToRecNo(Integer Value, bool TableScan) {
  if (Value < 1) return false;
  PuDIListNode target = nullptr;
  if (TableScan) {
    PuDIListNode reached;
    bool atEnd;
    if (ScanVisible(Value, nullptr, reached, atEnd) == Value) target = reached;
  } else if (FActiveIndex) {
    Integer before = 0;
    if (!FRange.StartKey.empty()) {
      const TKeyString start = FActiveIndex->MakeRange(FRange, false);
      before = FActiveIndex->IndexPrior(reinterpret_cast<const Byte*>(start.data()), EdgeOf(FActiveIndex, true)) + 1;
    }
    auto* e = static_cast<PnKeyElem>(FActiveIndex->GetTree()->SeekIndex(before + Value - 1));
    if (e && TnMemIndexDef::AcceptRange(FRange, e->FKey)) target = e->FRow;
  } else {
    target = FShared->RowList().SeekIndex(Value - 1);
  }
  if (!target) return false;
  MoveToNode(target);
  return true;
}

bool TnMemCursor::MoveToSeqNo(Integer Value) {
  if (Value < 1 || Value > FShared->RowList().Count()) return false;
  PuDIListNode node = FShared->RowList().SeekIndex(Value - 1);
  if (!node) return false;
  MoveToNode(node);
  return true;
}

// ---- reading ----

PuDIListNode TnMemCursor::BufferRow(const Byte* Buffer) const {
  PuDIListNode row;
  std::memcpy(&row, Buffer + FMemBufSize + 8, sizeof(row));
  return row;
}

void TnMemCursor::SetBufferRow(Byte* Buffer, PuDIListNode Row) const {
  std::memcpy(Buffer + FMemBufSize + 8, &Row, sizeof(Row));
}

void TnMemCursor::ReadRecord(PnRowElem RowElem, Byte* Buffer) {
  std::memcpy(Buffer, RowElem->FData, static_cast<size_t>(FMemBufSize));
  SetBufferRow(Buffer, FPosition.Row);
  if (FOwner && FOwner->HasCalcFields() && FOwner->GetState() != dsCalcFields) FOwner->CalcFieldsFor(Buffer);
}

String TnMemCursor::GetErrorName(const String& Default) const {
  if (!FOwner) return Default;
  const String name = FOwner->GetRecordName();
  return name.empty() ? FOwner->GetName() : name;
}

void TnMemCursor::LockingFailure() const {
  DatabaseErrorFmt(u"MemTable %s internal locking failure", {GetErrorName()});
}

bool TnMemCursor::FilterAccepts(Byte* Buffer) { return !FOwner || FOwner->FilterRecordBuffer(Buffer); }

TnGetResult TnMemCursor::GetRecord(bool Locked, bool Filter, Byte* Buffer) {
  const PuDIListNode row = FPosition.Row;
  if (row == RowBOF()) return gnBOF;
  if (row == RowEOF()) return gnEOF;
  if (!PositionLive()) return gnIgnored;
  PnRowElem elem = RowElemOf(row);
  bool took = false;
  if (elem == FLockRow) {
    if (elem->FLocked != 1) LockingFailure();
  } else if (Locked) {
    if (FLockRow) LockingFailure();
    if (elem->FLocked) return gnLocked;
    elem->FLocked = 1;
    FLockRow = elem;
    took = true;
  }
  ReadRecord(elem, Buffer);
  if (Filter && !FilterAccepts(Buffer)) {
    if (took) {
      elem->FLocked = 0;
      FLockRow = nullptr;
    }
    return gnIgnored;
  }
  if (Locked) MakeKeys(Buffer, FOldKeys.data());
  return gnOK;
}

TnGetResult TnMemCursor::TraverseRecord(TGetMode GetMode) {
  if (FActiveIndex) {
    TKeyString key = FPosition.Key;
    PuDIListNode row = FPosition.Row;
    const bool forward = GetMode != gmPrior;
    bool found;
    if (PosNodeCurrent()) {
      // Only an optimisation: the neighbour of the position's own node is the entry a search
      // from the position's key would find.
      found = FActiveIndex->StepFrom(FPosNode, forward, key, row, FRange);
    } else {
      found = forward ? FActiveIndex->NextKeyRange(key, row, FRange) : FActiveIndex->PriorKeyRange(key, row, FRange);
    }
    if (!found) return forward ? gnEOF : gnBOF;
    FPosition.Row = row;
    FPosition.Key = std::move(key);
    MarkLive();
    MarkPosNode();
    return gnOK;
  }
  TuDIList& list = FShared->RowList();
  const PuDIListNode row = FPosition.Row;
  PuDIListNode next;
  if (GetMode == gmPrior) {
    if (row == RowBOF()) return gnBOF;
    next = row == RowEOF() || !row ? list.Last() : row->Prior;
    if (!next) return gnBOF;
  } else {
    if (row == RowEOF()) return gnEOF;
    next = row == RowBOF() || !row ? list.First() : row->Next;
    if (!next) return gnEOF;
  }
  FPosition.Row = next;
  MarkLive();
  return gnOK;
}

TnGetResult TnMemCursor::TraverseGetRecord(TGetMode GetMode, bool Locked, bool Filter, Byte* Buffer) {
  Assert(Buffer != nullptr);
  TnMemSpinScope spin;
  TnGetResult r;
  do {
    r = TraverseRecord(GetMode);
    if (r == gnOK) r = GetRecord(Locked, Filter, Buffer);
    SpinCheck();
  } while (r == gnIgnored);
  return r;
}

Integer TnMemCursor::GetRecordCount(bool TableScan) {
  if (TableScan) {
    PuDIListNode reached;
    bool atEnd;
    return ScanVisible(0, nullptr, reached, atEnd);
  }
  if (FActiveIndex) {
    TnKeyTree* tree = FActiveIndex->GetTree();
    if (FRange.StartKey.empty() && FRange.EndKey.empty()) return tree->GetCount();
    Integer last = tree->GetCount();
    if (!FRange.EndKey.empty()) {
      const TKeyString end = FActiveIndex->MakeRange(FRange, true);
      last = FActiveIndex->IndexNext(reinterpret_cast<const Byte*>(end.data()), EdgeOf(FActiveIndex, false));
    }
    Integer first = -1;
    if (!FRange.StartKey.empty()) {
      const TKeyString start = FActiveIndex->MakeRange(FRange, false);
      first = FActiveIndex->IndexPrior(reinterpret_cast<const Byte*>(start.data()), EdgeOf(FActiveIndex, true));
    }
    return std::max(last - first - 1, 0);
  }
  return FShared->RowList().Count();
}

Integer TnMemCursor::GetRecNo(const TKeyString& Key, PuDIListNode Row, bool TableScan) {
  if (TableScan) {
    PuDIListNode reached;
    bool atEnd;
    const Integer n = ScanVisible(0, Row, reached, atEnd);
    return atEnd ? -1 : n;
  }
  if (FActiveIndex) {
    if (Key.size() < static_cast<size_t>(FActiveIndex->GetKeySize())) return -1;
    const Integer at = FActiveIndex->IndexOf(reinterpret_cast<const Byte*>(Key.data()), Row);
    if (at < 0) return -1;
    Integer before = 0;
    if (!FRange.StartKey.empty()) {
      const TKeyString start = FActiveIndex->MakeRange(FRange, false);
      before = FActiveIndex->IndexPrior(reinterpret_cast<const Byte*>(start.data()), EdgeOf(FActiveIndex, true)) + 1;
    }
    return at + 1 - before;
  }
  return IsRealRow(Row) ? FShared->RowList().IndexOf(Row) + 1 : -1;
}

Integer TnMemCursor::ScanVisible(Integer Limit, PuDIListNode StopRow, PuDIListNode& Reached, bool& AtEnd) {
  Integer n = 0;
  Reached = nullptr;
  AtEnd = false;
  TnMemCursorState state;
  ScanScope scope(this, state);
  PushBuf();
  try {
    MoveToBOF();
    while (Limit < 1 || n < Limit) {
      if (TraverseGetRecord(gmNext, false, true, CurrentBuf()) != gnOK) {
        AtEnd = true;
        break;
      }
      ++n;
      Reached = FPosition.Row;
      if (StopRow && Reached == StopRow) break;
    }
  } catch (...) {
    PopBuf();
    throw;
  }
  PopBuf();
  return n;
}

Integer TnMemCursor::GetSeqNo(PuDIListNode Row) {
  return FShared->RowExists(Row) ? FShared->RowList().IndexOf(Row) + 1 : 0;
}

bool TnMemCursor::PosNodeCurrent() const {
  if (!FPosNode || FPosNodeIndex != FActiveIndex || FPosNodeVersion != FShared->KeyVersion()) return false;
  const auto* e = static_cast<const TnKeyElem*>(FPosNode->Item);
  return e->FRow == FPosition.Row && FPosition.Key.size() == static_cast<size_t>(FActiveIndex->GetKeySize()) &&
         std::memcmp(e->FKey, FPosition.Key.data(), FPosition.Key.size()) == 0;
}

bool TnMemCursor::PositionLive() {
  const PuDIListNode row = FPosition.Row;
  if (!IsRealRow(row)) return false;
  if (row == FLiveRow && FLiveCount == FShared->RemoveCount()) return true;
  if (!FShared->RowExists(row)) return false;
  MarkLive();
  return true;
}

void TnMemCursor::PushBuf() {
  Assert(FFieldBufDepth < 2, u"Memory table scans nested too deeply");
  ++FFieldBufDepth;
}

void TnMemCursor::PopBuf() {
  if (FFieldBufDepth > 0) --FFieldBufDepth;
}

// ---- field values ----

bool TnMemCursor::GetField(const Byte* RecBuf, Integer FieldNo, void* Buffer) {
  const TnFieldDef* d = FieldDefs().GetItem(FieldNo - 1);
  const Byte* slot = RecBuf + d->GetOffset();
  if (!slot[0]) return false;
  if (!Buffer) return true;
  const Byte* src = slot + 1;
  const size_t size = d->GetSize();
  const bool fixed = d->GetAttributes().Contains(faFixed);
  switch (d->GetDataType()) {
    case ftString:
      if (fixed) StrCopySkipBlanksA(static_cast<char*>(Buffer), reinterpret_cast<const char*>(src), size);
      else StrCopyTrimBlanksA(static_cast<char*>(Buffer), reinterpret_cast<const char*>(src), size);
      break;
    case ftWideString: {
      // Row slots are not aligned for 16-bit units: the text moves through aligned copies.
      std::vector<WideChar> in(size + 1, 0), out(size + 1, 0);
      std::memcpy(in.data(), src, 2 * size);
      if (fixed) StrCopySkipBlanksW(out.data(), in.data(), size);
      else StrCopyTrimBlanksW(out.data(), in.data(), size);
      std::memcpy(Buffer, out.data(), 2 * (size + 1));
      break;
    }
    case ftBoolean: CopyWordBool(Buffer, src); break;
    default: std::memcpy(Buffer, src, d->GetDataSize()); break;
  }
  return true;
}

void TnMemCursor::SetField(Byte* RecBuf, Integer FieldNo, const void* Buffer) {
  const TnFieldDef* d = FieldDefs().GetItem(FieldNo - 1);
  Byte* slot = RecBuf + d->GetOffset();
  if (!Buffer) {
    d->Clear(slot);
    slot[0] = 0;
    return;
  }
  slot[0] = 1;
  Byte* dst = slot + 1;
  const size_t size = d->GetSize();
  const TFieldAttributes attributes = d->GetAttributes();
  const bool upper = attributes.Contains(faLink) && !FSuppressUpper;
  switch (d->GetDataType()) {
    case ftString: {
      const char* src = static_cast<const char*>(Buffer);
      char* out = reinterpret_cast<char*>(dst);
      if (attributes.Contains(faFixed)) StrRightAlignA(out, src, size, ' ');
      else if (upper) StrPadCopyUpperA(out, src, size, 0);
      else StrPadCopyA(out, src, size, 0);
      out[size] = 0;
      break;
    }
    case ftWideString: {
      std::vector<WideChar> in(size + 1, 0), out(size + 1, 0);
      const auto* p = static_cast<const Byte*>(Buffer);
      for (size_t i = 0; i < size; ++i) {
        const WideChar c = static_cast<WideChar>(p[2 * i] | (p[2 * i + 1] << 8));
        if (c == 0) break;
        in[i] = c;
      }
      if (attributes.Contains(faFixed)) StrRightAlignW(out.data(), in.data(), size, u' ');
      else if (upper) StrPadCopyUpperW(out.data(), in.data(), size, 0);
      else StrPadCopyW(out.data(), in.data(), size, 0);
      out[size] = 0;
      std::memcpy(dst, out.data(), 2 * (size + 1));
      break;
    }
    case ftBoolean: CopyWordBool(dst, Buffer); break;
    default: std::memcpy(dst, Buffer, d->GetDataSize()); break;
  }
}

void TnMemCursor::InitRecord(Byte* Buffer) {
  const auto& dflt = FShared->DfltBuffer();
  if (!dflt.empty()) std::memcpy(Buffer, dflt.data(), std::min(dflt.size(), static_cast<size_t>(FMemBufSize)));
}

}  // namespace ledgora
