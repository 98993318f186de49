// TzvTree: one B-tree of a table's index file. It searches, inserts into, deletes from and
// walks the tree, keeps the path from the root to the current entry, and keeps its nodes
// consistent with other processes through the tree head's key generation (GenKeys).
//
// A node in memory: the 6-byte node head (Crc, TreeID, Flags, NumChilds) and the data area:
//   offset in data area          width    content
//   0                            4        Ptr[0]   leftmost child
//   (i-1)(KeySize+8) + 4         4        Rec[i]   record number of key i
//   (i-1)(KeySize+8) + 8         KeySize  Key[i]
//   i(KeySize+8)                 4        Ptr[i]   child between key i and key i+1
// A node with n keys has NumChilds = n + 1 (leaves too, their links are 0). Bytes behind the
// last entry are 0. NodeOrder = (data area - 4) div (KeySize + 8) + 1 children at most; a node
// other than the root has at least (NodeOrder + 1) div 2.
//
// Position: FCache[1..FPathDepth] is the way from the root; at each depth ChildID is the link
// descended into; at FPathDepth the current entry is entry ChildID + 1 (or, after a search
// that found nothing, the gap before it).
//
// Locking: every public operation takes the tree's group lock of the index file (shared to
// read, exclusive to change) and re-reads the tree head; a changed GenKeys drops every cached
// node. Changed nodes stay in FDirtyNodes until WriteTree writes them, the tree head last.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Types.h"
#include "ZvFileFormat.h"
#include "ZvNodeStore.h"
#include "ZvUtils.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvIndexDef;
class TuBlockMap;

struct TzvTreePath {
  Integer NodeID = 0;  // 0: none
  SmallInt ChildID = 0;
  std::vector<Byte> NodePtr;
};

struct TzvOffset {
  Integer Rec = 0, Key = 0, Ptr = 0;
};

class TzvTree {
 public:
  static constexpr Integer kMaxDepth = 16;

  TzvTree(TzvIndexDef* IndexDef, IzvNodeStore* Store, SmallInt TreeID, Integer NodeSize);
  ~TzvTree();
  TzvTree(const TzvTree&) = delete;
  TzvTree& operator=(const TzvTree&) = delete;

  // Public operations; all return false at once when the table is opened non-indexed.
  bool AddKey(const Byte* Key, Integer RecNo);
  bool DeleteKey(const Byte* Key, Integer RecNo);
  bool FindKey(const Byte* Key, Integer RecNo, bool Exact);
  bool PriorKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range);
  bool NextKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range);
  bool FindPriorRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range);
  bool FindNextRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range);
  // Batch reads of the entries after (Key, RecNo) within one node; Bits is indexed by record
  // number (grown as needed).
  bool NextKeyRangeBits(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<bool>& Bits);
  bool NextKeyRangeList(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<Integer>& List);

  // Used by the node store, the commit and the cursor.
  void InitTree();
  void InitHead();
  void ReadTree(TLockOp LockOp, bool Force);
  void UnlockTree(TLockOp LockOp, bool Force);
  void WriteTree(bool Force);
  void ReleaseTree(bool Force);
  void DropDirtyNodes();
  void ReadTreeHead();
  void WriteTreeHead(bool Force);
  void StampNode(Integer NodeID, Byte* Node);
  // Builds a subtree of Count sorted entries taken from Entries at Pos (moved on); Capacity
  // is a power of Order above Count. Returns its root node (0 for no entries).
  struct TEntry {
    const Byte* Key;
    Integer RecNo;
  };
  // Progress: called with the tree each time another ProgressStep entries have been placed.
  struct TBuildProgress {
    std::function<void(TzvTree* Tree)> Callback;
    Integer ProgressStep = 1;
    Integer Placed = 0;
  };
  // Polls for a user break once per node (SpinCheck raises "Interrupted" inside the rebuild's
  // busy section).
  Integer BuildTree(const std::vector<TEntry>& Entries, size_t& Pos, Integer Count, Integer Order, Int64 Capacity,
                    TBuildProgress* Progress = nullptr);

  // For tests and repair tools: every check of the structure (order, depth, fill, links,
  // counts); empty when the tree is sound, else what is wrong. Reads under a shared lock.
  String CheckConsistency(bool CheckFill = true);
  // Every entry in order (key bytes, record number), read under a shared lock.
  std::vector<std::pair<TKeyString, Integer>> Entries();

  Integer KeySize() const { return FTreeHead.KeySize; }
  Integer NodeOrder() const { return FTreeHead.NodeOrder; }
  Integer DirtyCount() const { return static_cast<Integer>(FDirtyNodes.size()); }
  bool Unique() const { return FTreeHead.Unique != 0; }

  TzvIndexDef* FIndexDef;
  IzvNodeStore* FStore;  // the table that owns the tree
  SmallInt FTreeID;
  String FLockName;
  TzvTreeHead FTreeHead;
  TLockOp FLockOp = loNone;
  Integer FLockCount = 0;
  Integer FShareCount = 0;
  Integer FCurRecNo = -1;
  TKeyString FCurKey;
  Integer FNodeSize;
  SmallInt FMinOrder = 2;
  bool FValid = false;
  SmallInt FPathDepth = 0;
  TzvTreePath FCache[kMaxDepth + 1];
  std::vector<TzvOffset> FOffsets;
  std::unique_ptr<TuBlockMap> FCacheNodes;
  struct TDirty {
    std::vector<Byte> Data;
    std::vector<Byte> Old;  // empty: a new node, written whole
  };
  std::map<Integer, TDirty> FDirtyNodes;

 private:
  // Node fields.
  Integer NumChilds(const Byte* N) const { return static_cast<SmallInt>(GetU16(N + 4)); }
  void SetNumChilds(Byte* N, Integer V) const { PutU16(N + 4, static_cast<Word>(V)); }
  Integer Ptr(const Byte* N, Integer I) const { return GetI32(N + kzvNodeHeadSize + FOffsets[I].Ptr); }
  void SetPtr(Byte* N, Integer I, Integer V) const { PutI32(N + kzvNodeHeadSize + FOffsets[I].Ptr, V); }
  Integer Rec(const Byte* N, Integer I) const { return GetI32(N + kzvNodeHeadSize + FOffsets[I].Rec); }
  const Byte* Key(const Byte* N, Integer I) const { return N + kzvNodeHeadSize + FOffsets[I].Key; }
  Byte* EntryPtr(Byte* N, Integer I) const { return N + kzvNodeHeadSize + FOffsets[I].Rec; }
  Integer EntrySize() const { return FTreeHead.KeySize + 8; }
  void SetEntry(Byte* N, Integer I, Integer RecNo, const Byte* K, Integer Child) const;

  int Compare(const Byte* K1, const Byte* K2, Integer R1, Integer R2) const;
  void ComputeOffsets();
  void LockTree(TLockOp LockOp);
  void NoteDirty() const;
  void ForgetNodes();
  void ClearPath();
  void ForgetPath();
  Byte* PathNode(Integer Depth);
  void GetNode(Integer Depth, Integer NodeID);
  void LoadNode(Integer NodeID, Byte* Dest);
  void DebugCompare(Integer NodeID, const Byte* Image, const char16_t* Fmt);
  void SafeCheck(Integer NodeID, const Byte* Node) const;
  void StoreNode(Integer NodeID, const Byte* Node);
  void StoreNew(Integer NodeID, const Byte* Node);
  void FreeNode(Integer NodeID);
  bool Search(const Byte* Key, Integer& RecNo);
  void InsertAt(Byte* N, Integer Pos, Integer RecNo, const Byte* K, Integer Child) const;
  void RemoveAt(Byte* N, Integer Pos) const;
  void First(Integer Depth);
  void Last(Integer Depth);
  bool Next();
  bool Prior();
  void SetCurrent();
  void Position(const TKeyString& Key, Integer RecNo);
  [[noreturn]] void Damaged(const String& What, Integer Value, Integer NodeID) const;
  bool NonIndexed() const;
  String CheckNode(Integer NodeID, Integer Depth, Integer& LeafDepth, const Byte* Lo, Integer LoRec, const Byte* Hi,
                   Integer HiRec, bool CheckFill, Integer& Count);

  bool NextKeyRangeBatch(TKeyString& Key, Integer& RecNo, const TzvRange& Range,
                         const std::function<void(Integer)>& Take);

  bool FBetween = false;  // the position is the gap before entry ChildID + 1
};

}  // namespace ledgora
