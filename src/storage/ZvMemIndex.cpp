// Memory index definitions and their element tree (see ZvMemIndex.h).
#include "ZvMemIndex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DBTypes.h"
#include "SysUtils.h"

namespace ledgora {

// ---- TzvKeyTree ------------------------------------------------------------------------------

Integer TzvKeyTree::Compare(void* Item1, void* Item2) {
  const Integer r1 = TzvMemIndexDef::ElemRecNo(Item1), r2 = TzvMemIndexDef::ElemRecNo(Item2);
  // The tree compares a stored element first when it tests range bounds, so a probe for any
  // record of a key may stand on either side.
  const Integer first = (r1 == kzvAnyRecNo || r2 == kzvAnyRecNo) ? kzvAnyRecNo : r1;
  return FIndexDef->CompareKey(TzvMemIndexDef::ElemKey(Item1), TzvMemIndexDef::ElemKey(Item2), first, r2);
}

// ---- TzvMemIndexDef --------------------------------------------------------------------------

TzvMemIndexDef::TzvMemIndexDef(TzvIndexDefs* IndexDefs, const String& Name, const String& Fields,
                               const String& DescFields, TIndexOptions Options, TnIndexOptions ExOptions,
                               TzvIndexOptions ZvOptions, IzvIndexCursor* Cursor)
    : TzvIndexDef(IndexDefs, Cursor, Name, Fields, DescFields, Options, ExOptions, ZvOptions) {
  FMemory = true;
  FZvOptions = ZvOptions;
  if (!SplitNames(DescFields).empty()) FIndexDesc.FOptions.Include(ixDescending);
  FIndexDesc.FExOptions = ExOptions;
  // An escaping exception runs the base destructor, which takes the definition out of
  // IndexDefs again.
  CheckDescFields(DescFields);
  FTree = std::make_unique<TzvKeyTree>(this);
  FKeyElem.assign(4 + static_cast<size_t>(std::max<Integer>(KeySize(), 0)), 0);
}

TzvMemIndexDef::~TzvMemIndexDef() = default;

void TzvMemIndexDef::CheckDescFields(const String& DescFields) {
  const TzvFieldDefs* table = FIndexDefs ? static_cast<TzvIndexDefs*>(FIndexDefs)->FieldDefs() : nullptr;
  const TzvFieldDefs* priv = FCursor ? FCursor->PrivateFieldDefs() : nullptr;
  const Integer tableCount = table ? table->Count() : 0;
  for (const String& name : SplitNames(DescFields)) {
    Integer no = 0;
    if (table && table->IndexOf(name) >= 0)
      no = table->IndexOf(name) + 1;
    else if (priv && priv->IndexOf(name) >= 0)
      no = tableCount + priv->IndexOf(name) + 1;
    else
      throw EDatabaseError(u"Field '%s' not found", {name});
    const auto& map = FIndexDesc.FFieldMap;
    if (std::find(map.begin(), map.begin() + std::min<size_t>(FIndexDesc.FFieldCount, map.size()), no) ==
        map.begin() + std::min<size_t>(FIndexDesc.FFieldCount, map.size()))
      throw EDatabaseError(u"Cannot access index field '%s'", {name});
  }
}

Integer TzvMemIndexDef::ElemRecNo(const void* Elem) {
  Integer r;
  std::memcpy(&r, Elem, 4);
  return r;
}

void* TzvMemIndexDef::NewElem(const Byte* Key, Integer RecNo) const {
  void* e = std::malloc(FKeyElem.size());
  if (!e) throw std::bad_alloc();
  std::memcpy(e, &RecNo, 4);
  if (KeySize() > 0) std::memcpy(static_cast<Byte*>(e) + 4, Key, KeySize());
  return e;
}

void* TzvMemIndexDef::Probe(const Byte* Key, Integer RecNo) {
  std::memcpy(FKeyElem.data(), &RecNo, 4);
  if (KeySize() > 0) std::memcpy(FKeyElem.data() + 4, Key, KeySize());
  return FKeyElem.data();
}

void* TzvMemIndexDef::ProbeKey(const TKeyString& Key, Integer RecNo) {
  std::memcpy(FKeyElem.data(), &RecNo, 4);
  std::fill(FKeyElem.begin() + 4, FKeyElem.end(), 0);
  std::memcpy(FKeyElem.data() + 4, Key.data(), std::min<size_t>(Key.size(), FKeyElem.size() - 4));
  return FKeyElem.data();
}

bool TzvMemIndexDef::AddKey(const Byte* Key, Integer RecNo) {
  // the tree releases a refused element itself
  return FTree->Add(NewElem(Key, RecNo));
}

void TzvMemIndexDef::Empty() { FTree->Clear(); }

bool TzvMemIndexDef::IsEmpty() { return FTree->GetCount() == 0; }

bool TzvMemIndexDef::DeleteKey(const Byte* Key, Integer RecNo) { return FTree->Remove(Probe(Key, RecNo)); }

bool TzvMemIndexDef::UpdateKey(const Byte* OldKey, const Byte* NewKey, Integer RecNo) {
  // Equal keys are refused outright: adding first and removing second would otherwise
  // report success for a pair that was never there and leave it absent.
  if (KeySize() <= 0 || std::memcmp(OldKey, NewKey, KeySize()) == 0) return false;
  if (!AddKey(NewKey, RecNo)) return false;
  if (!DeleteKey(OldKey, RecNo)) {
    DeleteKey(NewKey, RecNo);
    return false;
  }
  return true;
}

bool TzvMemIndexDef::FindKey(const Byte* Key, Integer RecNo, bool Exact) {
  return FTree->Find(Probe(Key, Exact ? RecNo : kzvAnyRecNo)) != nullptr;
}

bool TzvMemIndexDef::Take(void* Elem, TKeyString& Key, Integer& RecNo, const TzvRange& Range) const {
  if (!Elem) return false;
  TKeyString k(reinterpret_cast<const char*>(ElemKey(Elem)), KeySize());
  if (!Range.InRange(k)) return false;
  Key = std::move(k);
  RecNo = ElemRecNo(Elem);
  return true;
}

bool TzvMemIndexDef::PriorKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range) {
  return Take(FTree->FindLT(ProbeKey(Key, RecNo)), Key, RecNo, Range);
}

bool TzvMemIndexDef::NextKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range) {
  return Take(FTree->FindGT(ProbeKey(Key, RecNo)), Key, RecNo, Range);
}

bool TzvMemIndexDef::FindPriorRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range) {
  if (Exact) return Take(FTree->Find(ProbeKey(Key, RecNo)), Key, RecNo, Range);
  const Integer r = FIndexDesc.FOptions.Contains(ixUnique) ? kzvAnyRecNo : RecNo;
  return Take(FTree->FindLE(ProbeKey(Key, r)), Key, RecNo, Range);
}

bool TzvMemIndexDef::FindNextRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range) {
  if (Exact) return Take(FTree->Find(ProbeKey(Key, RecNo)), Key, RecNo, Range);
  const Integer r = FIndexDesc.FOptions.Contains(ixUnique) ? kzvAnyRecNo : RecNo;
  return Take(FTree->FindGE(ProbeKey(Key, r)), Key, RecNo, Range);
}

bool TzvMemIndexDef::NextKeyRangeBits(TKeyString& Key, Integer& RecNo, const TzvRange& Range,
                                      std::vector<bool>& Bits) {
  if (!NextKeyRange(Key, RecNo, Range)) return false;
  if (RecNo >= 0) {
    if (static_cast<size_t>(RecNo) >= Bits.size()) Bits.resize(static_cast<size_t>(RecNo) + 1, false);
    Bits[RecNo] = true;
  }
  return true;
}

bool TzvMemIndexDef::NextKeyRangeList(TKeyString& Key, Integer& RecNo, const TzvRange& Range,
                                      std::vector<Integer>& List) {
  if (!NextKeyRange(Key, RecNo, Range)) return false;
  List.push_back(RecNo);
  return true;
}

Integer TzvMemIndexDef::FindRec(const Byte* Buffer) {
  std::vector<Byte> key(static_cast<size_t>(std::max<Integer>(KeySize(), 0)));
  MakeKey(Buffer, key.data(), FCursor);
  void* e = FTree->Find(Probe(key.data(), kzvAnyRecNo));
  return e ? ElemRecNo(e) : 0;
}

}  // namespace ledgora
