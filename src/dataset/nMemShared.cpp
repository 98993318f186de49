// The shared rows of a memory table family, its index list and the key trees' searches.
// Key building and readable keys are in nMemShared_Keys.cpp.
#include "nMemShared.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "SysUtils.h"
#include "nMemCursor.h"

namespace ledgora {

// ---- trees ----

Integer TnRowTree::Compare(void* Item1, void* Item2) {
  const auto a = reinterpret_cast<uintptr_t>(Item1), b = reinterpret_cast<uintptr_t>(Item2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {

// Unsigned byte order of two keys, eight bytes at a time: keys are short, and a library call
// per comparison costs more than the comparison (only an optimisation of memcmp's sign).
inline Integer CompareKeyBytes(const Byte* A, const Byte* B, size_t N) {
  while (N >= 8) {
    uint64_t a, b;
    std::memcpy(&a, A, 8);
    std::memcpy(&b, B, 8);
    if (a != b) return __builtin_bswap64(a) < __builtin_bswap64(b) ? -1 : 1;
    A += 8;
    B += 8;
    N -= 8;
  }
  for (; N > 0; --N, ++A, ++B)
    if (*A != *B) return *A < *B ? -1 : 1;
  return 0;
}

}  // namespace

Integer TnKeyTree::Compare(void* Item1, void* Item2) {
  const auto* p = static_cast<const TnKeyElem*>(Item1);
  const auto* e = static_cast<const TnKeyElem*>(Item2);
  Integer c = CompareKeyBytes(p->FKey, e->FKey, FKeySize);
  if (c == 0 && p->FRow && (!FUnique || IsEdgeRow(p->FRow))) {
    // Equal keys: rows by creation number, then by address; the edges stand outside.
    if (!IsEdgeRow(p->FRow) && e->FRow && !IsEdgeRow(e->FRow) && p->FRow->Order != e->FRow->Order)
      c = p->FRow->Order < e->FRow->Order ? -1 : 1;
    if (c == 0) {
      const auto a = reinterpret_cast<uintptr_t>(p->FRow), b = reinterpret_cast<uintptr_t>(e->FRow);
      c = a < b ? -1 : (a > b ? 1 : 0);
    }
  }
  return FAllDescending ? -c : c;
}

// ---- index definition ----

TnMemIndexDef::TnMemIndexDef(TnMemIndexDefs* IndexDefs, const String& Name, const String& Fields,
                             const String& DescFields, TIndexOptions Options, TnIndexOptions ExOptions,
                             TnMemCursor* Cursor)
    : FIndexDefs(IndexDefs), FCursor(Cursor), FName(Name), FFields(Fields), FDescFields(DescFields) {
  if (!DescFields.empty()) {
    Options.Include(ixDescending);
    if (DescFields == Fields) FDescFields.clear();
  }
  FIndexDesc.FOptions = Options;
  FIndexDesc.FExOptions = ExOptions;
  const TnFieldDefs& shared = IndexDefs->FShared->FieldDefs();
  const TnFieldDefs* priv = Cursor ? Cursor->PrivDefs() : nullptr;
  auto resolve = [&](const String& N) -> Word {
    const Integer i = shared.IndexOf(N);
    if (i >= 0) return static_cast<Word>(i + 1);
    const Integer j = priv ? priv->IndexOf(N) : -1;
    if (j >= 0) return static_cast<Word>(shared.Count() + j + 1);
    DatabaseErrorFmt(SDB::FieldNotFound, {N});
  };
  Integer keySize = 0;
  for (const String& n : SplitFieldNames(Fields)) {
    const Word e = resolve(n);
    FIndexDesc.FFieldMap.push_back(e);
    FIndexDesc.FDescFieldMap.push_back(0);
    keySize += MapDef(e)->GetDataSize() + 1;
  }
  for (const String& n : SplitFieldNames(FDescFields)) {
    const Word e = resolve(n);
    auto it = std::find(FIndexDesc.FFieldMap.begin(), FIndexDesc.FFieldMap.end(), e);
    if (it == FIndexDesc.FFieldMap.end()) DatabaseErrorFmt(u"Cannot access index field '%s'", {n});
    for (size_t k = 0; k < FIndexDesc.FFieldMap.size(); ++k)
      if (FIndexDesc.FFieldMap[k] == e) FIndexDesc.FDescFieldMap[k] = 1;
  }
  if (keySize > 0xFFFF) throw ERangeError();
  FIndexDesc.FFieldCount = static_cast<Integer>(FIndexDesc.FFieldMap.size());
  FIndexDesc.FKeySize = static_cast<Word>(keySize);
  FUnique = Options.Contains(ixUnique);
  FAllDescending = Options.Contains(ixDescending) && FDescFields.empty();
  FTree = std::make_unique<TnKeyTree>(this, keySize, FUnique, FAllDescending);
  FKeyElem = NewKeyElem();
  FOffset = IndexDefs->FDefSize;
  IndexDefs->FDefSize += keySize;
  IndexDefs->FItems.push_back(this);
}

TnMemIndexDef::~TnMemIndexDef() {
  TreeChanged();
  FTree.reset();
  std::free(FKeyElem);
  auto& items = FIndexDefs->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  if (it == items.end()) return;
  it = items.erase(it);
  for (; it != items.end(); ++it) (*it)->FOffset -= FIndexDesc.FKeySize;
  FIndexDefs->FDefSize -= FIndexDesc.FKeySize;
}

PnKeyElem TnMemIndexDef::NewKeyElem() const {
  auto* e = static_cast<PnKeyElem>(std::calloc(1, KeyElemKeyOfs + FIndexDesc.FKeySize + 1));
  if (!e) throw std::bad_alloc();
  return e;
}

const TnFieldDef* TnMemIndexDef::MapDef(Word Entry) const {
  const TnFieldDefs& shared = FIndexDefs->FShared->FieldDefs();
  if (Entry <= shared.Count()) return shared.GetItem(Entry - 1);
  const TnFieldDefs* priv = FCursor ? FCursor->PrivDefs() : nullptr;
  const Integer j = Entry - shared.Count() - 1;
  if (!priv || j >= priv->Count()) return nullptr;
  return priv->GetItem(j);
}

bool TnMemIndexDef::KeysPrivate() const {
  const Integer shared = FIndexDefs->FShared->FieldDefs().Count();
  for (Word e : FIndexDesc.FFieldMap)
    if (e > shared) return true;
  return false;
}

Integer TnMemIndexDef::KeyLength(Integer Count, Integer PartialLen) const {
  if (Count < 1 && PartialLen < 1) return 0;
  Integer len = 0;
  const Integer n = std::min(std::max(Count, 0), FIndexDesc.FFieldCount);
  for (Integer i = 0; i < n; ++i) len += MapDef(FIndexDesc.FFieldMap[static_cast<size_t>(i)])->GetDataSize() + 1;
  if (PartialLen > 0 && n < FIndexDesc.FFieldCount) {
    const TnFieldDef* d = MapDef(FIndexDesc.FFieldMap[static_cast<size_t>(n)]);
    if (d->GetDataType() == ftString) len += 1 + std::min<Integer>(PartialLen, d->GetSize());
    else if (d->GetDataType() == ftWideString) len += 1 + 2 * std::min<Integer>(PartialLen, d->GetSize());
  }
  return len;
}

TKeyString TnMemIndexDef::ExtractKey(const Byte* Buffer, TnMemCursor* Cursor) {
  TKeyString k(static_cast<size_t>(FIndexDesc.FKeySize), '\0');
  MakeKey(Buffer, reinterpret_cast<Byte*>(k.data()), Cursor);
  return k;
}

// ---- ranges ----

TKeyString TnMemIndexDef::MakeRange(const TnRange& Range, bool Descending) const {
  TKeyString k = Descending ? Range.EndKey : Range.StartKey;
  char fill = Descending ? '\xFF' : '\0';
  if (FAllDescending) fill = fill ? '\0' : '\xFF';
  if (k.size() < FIndexDesc.FKeySize) k.resize(FIndexDesc.FKeySize, fill);
  return k;
}

void TnMemIndexDef::IncRange(TKeyString& Key) {
  for (size_t i = Key.size(); i-- > 0;) {
    if (static_cast<Byte>(Key[i]) != 0xFF) {
      Key[i] = static_cast<char>(static_cast<Byte>(Key[i]) + 1);
      for (size_t j = i + 1; j < Key.size(); ++j) Key[j] = '\0';
      return;
    }
  }
}

void TnMemIndexDef::DecRange(TKeyString& Key) {
  for (size_t i = Key.size(); i-- > 0;) {
    if (static_cast<Byte>(Key[i]) != 0) {
      Key[i] = static_cast<char>(static_cast<Byte>(Key[i]) - 1);
      for (size_t j = i + 1; j < Key.size(); ++j) Key[j] = '\xFF';
      return;
    }
  }
}

void TnMemIndexDef::SetRange(TnRange& Range, const TKeyString& StartKey, Integer StartCount, bool StartExcl,
                             const TKeyString& EndKey, Integer EndCount, bool EndExcl) const {
  Range.StartKey = StartKey.substr(0, static_cast<size_t>(KeyLength(StartCount, 0)));
  if (StartExcl) IncRange(Range.StartKey);
  Range.EndKey = EndKey.substr(0, static_cast<size_t>(KeyLength(EndCount, 0)));
  if (EndExcl) DecRange(Range.EndKey);
}

bool TnMemIndexDef::AcceptRange(const TnRange& Range, const Byte* Key) {
  if (!Range.StartKey.empty() && std::memcmp(Key, Range.StartKey.data(), Range.StartKey.size()) < 0) return false;
  if (!Range.EndKey.empty() && std::memcmp(Key, Range.EndKey.data(), Range.EndKey.size()) > 0) return false;
  return true;
}

// ---- entries ----

PnKeyElem TnMemIndexDef::Probe(const Byte* Key, PuDIListNode Row) {
  FKeyElem->FRow = Row;
  if (Key) std::memcpy(FKeyElem->FKey, Key, FIndexDesc.FKeySize);
  else std::memset(FKeyElem->FKey, 0, FIndexDesc.FKeySize);
  return FKeyElem;
}

bool TnMemIndexDef::AddKey(const Byte* KeyBuf, PuDIListNode Row) {
  TreeChanged();
  PnKeyElem e = NewKeyElem();
  e->FRow = Row;
  std::memcpy(e->FKey, KeyBuf + FOffset, FIndexDesc.FKeySize);
  return FTree->Add(e);  // a refused element is freed by the owning tree
}

bool TnMemIndexDef::DeleteKey(const Byte* KeyBuf, PuDIListNode Row) {
  TreeChanged();
  return FTree->Remove(Probe(KeyBuf + FOffset, Row));
}

TnKeyResult TnMemIndexDef::UpdateKey(const Byte* OldKeyBuf, const Byte* NewKeyBuf, PuDIListNode Row) {
  if (!AddKey(NewKeyBuf, Row)) return knAddErr;
  if (!DeleteKey(OldKeyBuf, Row)) {
    DeleteKey(NewKeyBuf, Row);
    return knDelErr;
  }
  return knOK;
}

Integer TnMemIndexDef::IndexOf(const Byte* Key, PuDIListNode Row) { return FTree->IndexOf(Probe(Key, Row)); }
Integer TnMemIndexDef::IndexPrior(const Byte* Key, PuDIListNode Row) { return FTree->IndexPrior(Probe(Key, Row)); }
Integer TnMemIndexDef::IndexNext(const Byte* Key, PuDIListNode Row) { return FTree->IndexNext(Probe(Key, Row)); }

PuDIListNode TnMemIndexDef::SeekIndex(Integer Value) {
  auto* e = static_cast<PnKeyElem>(FTree->SeekIndex(Value));
  return e ? e->FRow : nullptr;
}

void TnMemIndexDef::TreeChanged() { FIndexDefs->FShared->KeysChanged(); }

void TnMemIndexDef::ClearEntries() {
  TreeChanged();
  FTree->Clear();
}

bool TnMemIndexDef::TakeEntry(PuRBTreeNode Node, TKeyString& Key, PuDIListNode& Row, const TnRange& Range) {
  if (!Node) return false;
  const auto* e = static_cast<const TnKeyElem*>(Node->Item);
  if (!AcceptRange(Range, e->FKey)) return false;
  Key.assign(reinterpret_cast<const char*>(e->FKey), static_cast<size_t>(FIndexDesc.FKeySize));
  Row = e->FRow;
  FLastNode = Node;
  return true;
}

bool TnMemIndexDef::StepFrom(PuRBTreeNode Node, bool Forward, TKeyString& Key, PuDIListNode& Row,
                             const TnRange& Range) {
  return TakeEntry(Forward ? FTree->Successor(Node) : FTree->Predecessor(Node), Key, Row, Range);
}

bool TnMemIndexDef::PriorKeyRange(TKeyString& Key, PuDIListNode& Row, const TnRange& Range) {
  return TakeEntry(FTree->FindNodeLT(Probe(reinterpret_cast<const Byte*>(Key.data()), Row)), Key, Row, Range);
}

bool TnMemIndexDef::NextKeyRange(TKeyString& Key, PuDIListNode& Row, const TnRange& Range) {
  return TakeEntry(FTree->FindNodeGT(Probe(reinterpret_cast<const Byte*>(Key.data()), Row)), Key, Row, Range);
}

bool TnMemIndexDef::FindPriorRange(TKeyString& Key, PuDIListNode& Row, bool Exact, const TnRange& Range) {
  PnKeyElem p = Probe(reinterpret_cast<const Byte*>(Key.data()), Row);
  return TakeEntry(Exact ? FTree->FindNode(p) : FTree->FindNodeNearPrior(p), Key, Row, Range);
}

bool TnMemIndexDef::FindNextRange(TKeyString& Key, PuDIListNode& Row, bool Exact, const TnRange& Range) {
  PnKeyElem p = Probe(reinterpret_cast<const Byte*>(Key.data()), Row);
  return TakeEntry(Exact ? FTree->FindNode(p) : FTree->FindNodeNearNext(p), Key, Row, Range);
}

// ---- index list ----

TnMemIndexDefs::~TnMemIndexDefs() { Clear(); }

void TnMemIndexDefs::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

TnMemIndexDef* TnMemIndexDefs::Add(const String& Name, const String& Fields, const String& DescFields,
                                   TIndexOptions Options, TnIndexOptions ExOptions, TnMemCursor* Cursor) {
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(u"Duplicate index name '%s'", {Name});
  return new TnMemIndexDef(this, Name, Fields, DescFields, Options, ExOptions, Cursor);
}

Integer TnMemIndexDefs::IndexOf(const String& Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i]->GetName(), Name)) return static_cast<Integer>(i);
  return -1;
}

TnMemIndexDef* TnMemIndexDefs::Find(const String& Name) const {
  const Integer i = IndexOf(Name);
  if (i < 0) DatabaseErrorFmt(u"Index does not exist. Index: %s", {Name});
  return FItems[static_cast<size_t>(i)];
}

void TnMemIndexDefs::Remove(TnMemCursor* Cursor) {
  for (TnMemIndexDef* d : FItems)
    if (d->GetCursor() == Cursor) d->SetCursor(nullptr);
}

void TnMemIndexDefs::Delete(TnMemIndexDef* Def) { delete Def; }

// ---- shared rows ----

TnMemShared::TnMemShared(TuIndexMode IndexMode) : FFieldDefs(false), FIndexDefs(this), FRowList(true) {
  FRowList.SetIndexMode(IndexMode);
}

TnMemShared::~TnMemShared() {
  FIndexDefs.Clear();
  FRowTree.Clear();
  FRowList.Clear();
}

void TnMemShared::AddRef(TnMemCursor* Cursor) {
  FCursors.push_back(Cursor);
  ++FRefCount;
}

void TnMemShared::Release(TnMemCursor* Cursor) {
  FIndexDefs.Remove(Cursor);
  auto it = std::find(FCursors.begin(), FCursors.end(), Cursor);
  if (it != FCursors.end()) FCursors.erase(it);
  if (--FRefCount <= 0) delete this;
}

void TnMemShared::TickRows() { FRowGen = FRowGen == 2147483647 ? 0 : FRowGen + 1; }

void TnMemShared::DataEvent(TnMemCursor* Sender, TnMemDataEvent Event, PuDIListNode Row) {
  FKeyBufSize = FIndexDefs.DefSize();
  // A copy: a reaction must not disturb the walk when a cursor goes.
  // After an emptying every cursor must leave the rows even when one reports a lost lock:
  // the first failure is raised once all have moved.
  const std::vector<TnMemCursor*> cursors = FCursors;
  std::exception_ptr failure;
  for (TnMemCursor* c : cursors) {
    if (Event != meTableEmptied) {
      c->DataEvent(Sender, Event, Row);
      continue;
    }
    try {
      c->DataEvent(Sender, Event, Row);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TnMemShared::RefreshDefaults() {
  FDfltBuffer.assign(static_cast<size_t>(FFieldDefs.Size()), 0);
  FFieldDefs.InitRow(FDfltBuffer.data());
}

PnRowElem TnMemShared::NewRowElem() {
  const size_t size = RowElemDataOfs + static_cast<size_t>(FFieldDefs.Size());
  auto* e = static_cast<PnRowElem>(std::malloc(std::max(size, sizeof(TnRowElem))));
  if (!e) throw std::bad_alloc();
  e->FRowId = FNextRowId++;
  e->FLocked = 0;
  return e;
}

}  // namespace ledgora
