// Stored index definitions (see ZvDiskIndex.h).
#include "ZvDiskIndex.h"

#include "DBTypes.h"
#include "Exception.h"
#include "ZvFieldDefs.h"
#include "uFileUtils.h"

namespace ledgora {

namespace {

// The ";"-joined names of the stored key fields; checked before the base resolves them.
String KeyFieldNames(const TzvIndexDefs* IndexDefs, Integer FieldCount, const std::vector<Word>& FieldMap) {
  Assert(IndexDefs != nullptr && FieldCount >= 0 && FieldCount <= static_cast<Integer>(FieldMap.size()));
  const TzvFieldDefs* fields = IndexDefs->FieldDefs();
  String names;
  for (Integer i = 0; i < FieldCount; ++i) {
    const Integer no = FieldMap[i];
    Assert(no >= 1 && no <= fields->Count());
    const TzvFieldDef* def = fields->GetItem(no - 1);
    Assert(def->FDataType != zvVariant);
    if (i > 0) names += u';';
    names += def->FFieldName;
  }
  return names;
}

}  // namespace

TzvDiskIndexDef::TzvDiskIndexDef(TzvIndexDefs* IndexDefs, IzvNodeStore* Store, const String& Name,
                                 TIndexOptions Options, TzvIndexOptions ZvOptions, Integer FieldCount,
                                 const std::vector<Word>& FieldMap, Integer NodeSize)
    : TzvIndexDef(IndexDefs, nullptr, Name, KeyFieldNames(IndexDefs, FieldCount, FieldMap), String(), Options, {},
                  ZvOptions),
      FStore(Store) {
  FTree = std::make_unique<TzvTree>(this, Store, static_cast<SmallInt>(FIndexNo + 1), NodeSize);
}

TzvDiskIndexDef::~TzvDiskIndexDef() = default;

void TzvDiskIndexDef::LockKey(Integer LockOp) { FTree->ReadTree(static_cast<TLockOp>(LockOp), false); }

void TzvDiskIndexDef::UnlockKey(Integer LockOp) { FTree->UnlockTree(static_cast<TLockOp>(LockOp), false); }

bool TzvDiskIndexDef::AddKey(const Byte* Key, Integer RecNo) {
  return !HasOwnKey(Key) || FTree->AddKey(Key, RecNo);
}

bool TzvDiskIndexDef::DeleteKey(const Byte* Key, Integer RecNo) {
  return !HasOwnKey(Key) || FTree->DeleteKey(Key, RecNo);
}

bool TzvDiskIndexDef::UpdateKey(const Byte* OldKey, const Byte* NewKey, Integer RecNo) {
  const bool oldHas = HasOwnKey(OldKey);
  if (oldHas && !FTree->DeleteKey(OldKey, RecNo)) return false;
  if (HasOwnKey(NewKey) && !FTree->AddKey(NewKey, RecNo)) {
    if (oldHas) FTree->AddKey(OldKey, RecNo);
    return false;
  }
  return true;
}

bool TzvDiskIndexDef::FindKey(const Byte* Key, Integer RecNo, bool Exact) {
  return !HasOwnKey(Key) || FTree->FindKey(Key, RecNo, Exact);
}

}  // namespace ledgora
