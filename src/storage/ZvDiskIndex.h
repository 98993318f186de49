// Stored indexes: an index definition that stands for one B-tree of the table's index file.
// Its operations go to the tree (tree number = the index's position + 1), which keeps
// itself consistent with other processes through the index file's group locks.
//
// Key arguments point at the index's place in a table key buffer: FKeySize key bytes and
// the has-key byte behind them. A record without a key (has-key 0) has no entry in the tree,
// so adding, deleting or finding it succeeds without touching the tree.
#pragma once

#include <memory>
#include <vector>

#include "Types.h"
#include "ZvBTree.h"
#include "ZvIndexDef.h"
#include "ZvUtils.h"

namespace ledgora {

class TzvDiskIndexDef : public TzvIndexDef {
 public:
  // Builds the key from the stored 1-based field numbers FieldMap[0 .. FieldCount - 1]
  // (ascending only; a key field of type zvVariant, or a number outside the table's fields,
  // fails an assertion), joins IndexDefs and creates its tree of NodeSize bytes per node.
  TzvDiskIndexDef(TzvIndexDefs* IndexDefs, IzvNodeStore* Store, const String& Name, TIndexOptions Options,
                  TzvIndexOptions ZvOptions, Integer FieldCount, const std::vector<Word>& FieldMap, Integer NodeSize);
  ~TzvDiskIndexDef() override;

  Integer NodeOrder() override { return FTree->NodeOrder(); }
  void LockKey(Integer LockOp) override;
  void UnlockKey(Integer LockOp) override;
  bool AddKey(const Byte* Key, Integer RecNo) override;
  bool DeleteKey(const Byte* Key, Integer RecNo) override;
  // Old's entry is deleted first (a failure ends with false); then New's entry is added, and
  // when that fails Old's entry is put back and the result is false.
  bool UpdateKey(const Byte* OldKey, const Byte* NewKey, Integer RecNo) override;
  bool FindKey(const Byte* Key, Integer RecNo, bool Exact) override;

  bool PriorKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range) override {
    return FTree->PriorKeyRange(Key, RecNo, Range);
  }
  bool NextKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range) override {
    return FTree->NextKeyRange(Key, RecNo, Range);
  }
  bool FindPriorRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range) override {
    return FTree->FindPriorRange(Key, RecNo, Exact, Range);
  }
  bool FindNextRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range) override {
    return FTree->FindNextRange(Key, RecNo, Exact, Range);
  }
  bool NextKeyRangeBits(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<bool>& Bits) override {
    return FTree->NextKeyRangeBits(Key, RecNo, Range, Bits);
  }
  bool NextKeyRangeList(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<Integer>& List) override {
    return FTree->NextKeyRangeList(Key, RecNo, Range, List);
  }

  IzvNodeStore* FStore;
  std::unique_ptr<TzvTree> FTree;

 private:
  bool HasOwnKey(const Byte* Key) const { return Key[FIndexDesc.FKeySize] != 0; }
};

}  // namespace ledgora
