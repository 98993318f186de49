// The B-tree of one index: search, insert with splits, delete with redistribution and merges,
// walks and range steps, batch reads of one leaf, locking and revalidation, flushing of the
// changed nodes, and the bottom-up build from sorted keys.
#include "ZvBTree.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Format.h"
#include "Strings.h"
#include "uBlockCache.h"
#include "uChecksum.h"
#include "uDiagLog.h"
#include "uOSUtils.h"
#include "uSpinner.h"
#include "uException.h"
#include "ZvIndexDef.h"
#include "ZvNodeCache.h"
#include "ZvSessionParams.h"

namespace ledgora {

namespace {
const char16_t* LockOpName(TLockOp Op) {
  switch (Op) {
    case loNone: return u"None";
    case loShare: return u"Share";
    case loExcl: return u"Excl";
    default: return u"Probe";
  }
}

// Holds the tree lock for one public operation and gives it back also when an error passes.
class TTreeLock {
 public:
  TTreeLock(TzvTree* Tree, TLockOp Op) : FTree(Tree), FOp(Op) { Tree->ReadTree(Op, false); }
  ~TTreeLock() { Release(); }
  void Release() {
    if (!FTree) return;
    TzvTree* t = FTree;
    FTree = nullptr;
    try {
      t->UnlockTree(FOp, false);
    } catch (const Exception& e) {
      if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
    }
  }

 private:
  TzvTree* FTree;
  TLockOp FOp;
};
}  // namespace

TzvTree::TzvTree(TzvIndexDef* IndexDef, IzvNodeStore* Store, SmallInt TreeID, Integer NodeSize)
    : FIndexDef(IndexDef), FStore(Store), FTreeID(TreeID), FNodeSize(NodeSize) {
  FLockName = Format(u"%s (%s) Index %s", {Store->NodeRecordName(), Store->NodeRawTableName(), IndexDef->FName});
  std::lock_guard g(NodeCache().Lock());
  FCacheNodes = std::make_unique<TuBlockMap>(FNodeSize, &NodeCache());
}

TzvTree::~TzvTree() {
  std::lock_guard g(NodeCache().Lock());
  for (auto& p : FCache)
    if (!p.NodePtr.empty()) NodeCache().FPathSize -= static_cast<Integer>(p.NodePtr.size());
  FCacheNodes.reset();
}

bool TzvTree::NonIndexed() const { return FStore->NonIndexed(); }

void TzvTree::Damaged(const String& What, Integer Value, Integer NodeID) const {
  throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {What, Value, FStore->NodeTableName(), NodeID});
}

int TzvTree::Compare(const Byte* K1, const Byte* K2, Integer R1, Integer R2) const {
  return FIndexDef->CompareKey(K1, K2, R1, R2);
}

void TzvTree::ComputeOffsets() {
  const Integer order = FTreeHead.NodeOrder;
  FOffsets.assign(order + 2, TzvOffset());
  const Integer es = EntrySize();
  for (Integer i = 1; i <= order + 1; ++i) FOffsets[i] = {(i - 1) * es + 4, (i - 1) * es + 8, i * es};
}

// ---- Heads -------------------------------------------------------------------------------------

void TzvTree::ReadTreeHead() {
  Byte h[TzvTreeHead::kSize];
  FStore->ReadTreeHeadBytes(FTreeID, h);
  FTreeHead = TzvTreeHead::Decode(h);
  FStore->LogIO(ioTree, ioReadTree, FTreeID, FLockCount > 0);
}

void TzvTree::WriteTreeHead(bool Force) {
  if (!Force && FStore->InContext(FTreeID, false)) return;
  Byte h[TzvTreeHead::kSize];
  FTreeHead.Encode(h);
  FStore->WriteTreeHeadBytes(FTreeID, h);
  FStore->LogIO(ioTree, ioWriteTree, FTreeID, true);
}

void TzvTree::InitTree() {
  const Integer keySize = FIndexDef->FIndexDesc.FKeySize;
  if (FTreeHead.KeySize != keySize)
    throw Exception(u"%s InitTree size mismatch Tree %d Index %d",
                    {FStore->NodeRawTableName(), Integer(FTreeHead.KeySize), keySize});
  // A head from the file is checked before its numbers size anything: the node order must be
  // the one the node size gives (at least 3, so a node can split), the root inside the file.
  const Integer order = keySize > 0 ? CalcNodeOrder(FStore->KeyDataSize(), keySize) : 0;
  if (order < 3 || FTreeHead.NodeOrder != order) Damaged(u"Order", FTreeHead.NodeOrder, 0);
  if (FTreeHead.RootNode < 0 || FTreeHead.RootNode > FStore->LastNode())
    Damaged(u"Range", FTreeHead.RootNode, FTreeHead.RootNode);
  FCurRecNo = -1;
  FCurKey.assign(keySize, '\0');
  ForgetPath();
  FLockOp = loNone;
  FLockCount = 0;
  FValid = FStore->KeyFileExclusive();
  ForgetNodes();
  ComputeOffsets();
  FMinOrder = static_cast<SmallInt>((FTreeHead.NodeOrder + 1) / 2);
}

void TzvTree::InitHead() {
  FTreeHead.KeySize = FIndexDef->FIndexDesc.FKeySize;
  FTreeHead.Unique = FIndexDef->FIndexDesc.FOptions.Contains(ixUnique) ? 1 : 0;
  FTreeHead.Reserved = 0;
  FTreeHead.NodeOrder = static_cast<SmallInt>(CalcNodeOrder(FStore->KeyDataSize(), FTreeHead.KeySize));
  FTreeHead.RootNode = 0;
  FTreeHead.GenKeys = FTreeHead.GenKeys == 0x7FFFFFFF ? 0 : FTreeHead.GenKeys + 1;
}

void TzvTree::StampNode(Integer NodeID, Byte* Node) {
  Node[2] = static_cast<Byte>(FTreeID);
  Node[3] = 0;
  const Integer n = NumChilds(Node);
  if (n > FTreeHead.NodeOrder || n < 0) Damaged(u"Order", n, NodeID);
  if (FStore->KeyLevel() >= 8) PutU16(Node, Crc16(Node + 2, FStore->KeyNodeSize() - 2, CrcSeed));
}

// ---- Locks ---------------------------------------------------------------------------------------

// A tree that still has dirty nodes when it is first locked or last unlocked lost a change
// somewhere: recorded for diagnosis, never raised.
void TzvTree::NoteDirty() const {
  if (FDirtyNodes.empty()) return;
  try {
    DiagLogFmt(u"Dirty Index", u"%s ID %d (%d) [%s]",
               {FStore->NodeTableName(), Integer(FTreeID), static_cast<Integer>(FDirtyNodes.size()), CaptureStackTrace()});
  } catch (...) {
  }
}

void TzvTree::LockTree(TLockOp LockOp) {
  if (FLockCount == 0) {
    NoteDirty();
    if (NonIndexed()) {
      FLockOp = LockOp;
    } else {
      const Integer user = FStore->Session().FSessionID;
      bool defer = false;
      if (LockOp == loShare && ShareDefer > 0) defer = (++FShareCount % ShareDefer) == 0;
      const TLockOp r = FStore->ContendTree(FTreeID, user, LockOp, LockOp != loShare || user != 0, defer,
                                            FLockName + u" Locked " + LockOpName(LockOp));
      if (r == loNone) throw LockException(u"%s locked by another user", {FLockName});
      if (r == loProbe) throw NoLogException(u"%s locked by another window", {FLockName});
      FLockOp = r;
    }
  }
  if (FLockOp < LockOp) throw EAssertionFailed(u"Mismatched LockTree");
  ++FLockCount;
}

void TzvTree::ReadTree(TLockOp LockOp, bool Force) {
  if (!Force && FStore->InContext(FTreeID, false)) return;
  if (LockOp != loNone) {
    LockTree(LockOp);
    if (FLockOp == loExcl) FStore->InContext(FTreeID, true);
  }
  if (NonIndexed()) return;
  if (!Force && (FStore->KeyFileExclusive() || FLockCount > 1)) return;
  try {
    DropDirtyNodes();
    const Integer gen = FTreeHead.GenKeys;
    ReadTreeHead();
    FValid = FTreeHead.GenKeys == gen;
    if (!FValid) ForgetNodes();
    if (FTreeHead.RootNode < 0 || FTreeHead.RootNode > FStore->LastNode()) {
      FStore->ReadBTree(false, false);
      if (FTreeHead.RootNode < 0 || FTreeHead.RootNode > FStore->LastNode())
        Damaged(u"Range", FTreeHead.RootNode, FTreeHead.RootNode);
    }
  } catch (...) {
    if (LockOp != loNone) UnlockTree(LockOp, true);
    throw;
  }
}

void TzvTree::UnlockTree(TLockOp LockOp, bool Force) {
  if (FLockOp < LockOp) throw EAssertionFailed(u"Mismatched UnlockTree");
  if (FLockCount < 1) throw EAssertionFailed();
  if (!Force && FStore->InContext(FTreeID, false)) return;
  if (--FLockCount == 0) {
    if (!NonIndexed()) {
      try {
        FStore->ReleaseTree(FTreeID, FStore->Session().FSessionID, FLockOp);
      } catch (const Exception& e) {
        if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
      }
    }
    FLockOp = loNone;
    NoteDirty();
  }
}

// ---- Node cache and path ---------------------------------------------------------------------

// No current entry. The path's node copies stay: they are kept equal to the nodes (every
// change of a node is copied into the path entries that hold it), so the next search may
// reuse them without going to the cache.
void TzvTree::ClearPath() {
  FPathDepth = 0;
  FBetween = false;
}

void TzvTree::ForgetPath() {
  for (auto& p : FCache) p.NodeID = 0;
  ClearPath();
}

void TzvTree::ForgetNodes() {
  std::lock_guard g(NodeCache().Lock());
  if (FCacheNodes) FCacheNodes->Clear();
  ForgetPath();
}

void TzvTree::DropDirtyNodes() {
  if (FDirtyNodes.empty()) return;
  for (auto& p : FCache)
    if (p.NodeID && FDirtyNodes.count(p.NodeID)) p.NodeID = 0;
  FDirtyNodes.clear();
  FPathDepth = 0;
}

void TzvTree::ReleaseTree(bool Force) {
  if (!Force && !FDirtyNodes.empty()) throw EAssertionFailed();
  FDirtyNodes.clear();
  ForgetNodes();
  FStore->LogIO(ioTree, ioReleaseTree, FTreeID, false);
}

Byte* TzvTree::PathNode(Integer Depth) {
  auto& p = FCache[Depth];
  if (p.NodePtr.empty()) {
    p.NodePtr.assign(FNodeSize, 0);
    std::lock_guard g(NodeCache().Lock());
    NodeCache().FPathSize += FNodeSize;
  }
  return p.NodePtr.data();
}

// With the cache's debug switch on, a node taken from memory is compared with the file: a
// clean copy whole, a dirty one by its old image.
void TzvTree::DebugCompare(Integer NodeID, const Byte* Image, const char16_t* Fmt) {
  std::vector<Byte> file(FNodeSize, 0);
  FStore->ReadNode(this, NodeID, file.data());
  if (std::memcmp(file.data(), Image, std::min<Integer>(FNodeSize, FStore->KeyNodeSize())) != 0)
    throw EDatabaseError(Fmt, {FStore->NodeTableName(), NodeID});
}

// With the session's node safe check on, a node found in memory is checked as a file read is.
void TzvTree::SafeCheck(Integer NodeID, const Byte* Node) const {
  if (FStore->KeyLevel() >= 8 && Crc16(Node + 2, FStore->KeyNodeSize() - 2, CrcSeed) != GetU16(Node))
    Damaged(u"Crc", GetU16(Node), NodeID);
  if (Node[2] != static_cast<Byte>(FTreeID)) Damaged(u"Tree", Node[2], NodeID);
  const Integer n = NumChilds(Node);
  if (n > FTreeHead.NodeOrder || n < 2) Damaged(u"Order", n, NodeID);
}

void TzvTree::LoadNode(Integer NodeID, Byte* Dest) {
  TzvNodeCache& cache = NodeCache();
  int found = 0;  // 1 dirty, 2 clean
  std::vector<Byte> old;
  bool debug;
  {
    std::lock_guard g(cache.Lock());
    ++cache.FCacheOps;
    debug = cache.DebugCache;
    if (auto it = FDirtyNodes.find(NodeID); it != FDirtyNodes.end()) {
      std::memcpy(Dest, it->second.Data.data(), FNodeSize);
      if (debug) old = it->second.Old;
      found = 1;
    } else if (TuBlock* b = FCacheNodes->Find(NodeID, true)) {
      ++cache.FCacheHits;
      std::memcpy(Dest, b->GetPtr(), FNodeSize);
      found = 2;
    }
  }
  if (found) {
    if (FStore->Session().FNodeSafe) SafeCheck(NodeID, Dest);
    if (debug && found == 2) DebugCompare(NodeID, Dest, u"BTree Read mismatch %s node %d");
    if (debug && found == 1 && !old.empty()) DebugCompare(NodeID, old.data(), u"BTree Dirty Read mismatch %s node %d");
    return;
  }
  // read outside the cache lock: the file layer may wait
  std::vector<Byte> buf(FNodeSize, 0);
  FStore->ReadNode(this, NodeID, buf.data());
  std::memcpy(Dest, buf.data(), FNodeSize);
  std::lock_guard g(cache.Lock());
  if (!FCacheNodes->Find(NodeID, false)) {
    TuBlock* b = FCacheNodes->Add(NodeID, bsUnmodified);
    std::memcpy(b->GetPtr(), buf.data(), FNodeSize);
  }
}

void TzvTree::GetNode(Integer Depth, Integer NodeID) {
  TzvNodeCache& cache = NodeCache();
  {
    std::lock_guard g(cache.Lock());
    ++cache.FPathOps;
    if (FCache[Depth].NodeID == NodeID && !FCache[Depth].NodePtr.empty()) {
      ++cache.FPathHits;
      return;
    }
  }
  Byte* dest = PathNode(Depth);
  FCache[Depth].NodeID = 0;  // stays empty when the read fails
  LoadNode(NodeID, dest);
  FCache[Depth].NodeID = NodeID;
}

void TzvTree::StoreNode(Integer NodeID, const Byte* Node) {
  std::lock_guard g(NodeCache().Lock());
  auto it = FDirtyNodes.find(NodeID);
  if (it == FDirtyNodes.end()) {
    TDirty d;
    if (TuBlock* b = FCacheNodes->Find(NodeID, false)) {
      d.Old.assign(b->GetPtr(), b->GetPtr() + FNodeSize);
      FCacheNodes->Remove(b);
    }
    if (NodeCache().DebugCache && !d.Old.empty()) DebugCompare(NodeID, d.Old.data(), u"BTree Edit mismatch %s node %d");
    it = FDirtyNodes.emplace(NodeID, std::move(d)).first;
  }
  it->second.Data.assign(Node, Node + FNodeSize);
  if (FStore->Session().FNodeSafe) StampNode(NodeID, it->second.Data.data());
  // path entries holding the node see the change
  for (Integer d = 1; d <= kMaxDepth; ++d)
    if (FCache[d].NodeID == NodeID && FCache[d].NodePtr.data() != Node)
      std::memcpy(FCache[d].NodePtr.data(), Node, FNodeSize);
}

void TzvTree::StoreNew(Integer NodeID, const Byte* Node) {
  std::lock_guard g(NodeCache().Lock());
  FCacheNodes->Remove(NodeID);
  TDirty d;
  d.Data.assign(Node, Node + FNodeSize);
  FDirtyNodes[NodeID] = std::move(d);
}

void TzvTree::FreeNode(Integer NodeID) {
  FStore->DeleteNode(NodeID, false);
  std::lock_guard g(NodeCache().Lock());
  FCacheNodes->Remove(NodeID);
  FDirtyNodes.erase(NodeID);
  for (auto& p : FCache)
    if (p.NodeID == NodeID) p.NodeID = 0;
}

void TzvTree::WriteTree(bool Force) {
  if (!Force && FStore->InContext(FTreeID, false)) return;
  if (!FDirtyNodes.empty()) {
    for (auto& [id, d] : FDirtyNodes) FStore->WriteNode(this, id, d.Data.data(), d.Old.empty() ? nullptr : d.Old.data());
    std::lock_guard g(NodeCache().Lock());
    for (auto& [id, d] : FDirtyNodes) {
      TuBlock* b = FCacheNodes->Find(id, true);
      if (!b) b = FCacheNodes->Add(id, bsUnmodified);
      std::memcpy(b->GetPtr(), d.Data.data(), FNodeSize);
    }
    FDirtyNodes.clear();
  }
  FTreeHead.GenKeys = FTreeHead.GenKeys == 0x7FFFFFFF ? 0 : FTreeHead.GenKeys + 1;
  WriteTreeHead(Force);
}

// ---- Node edits --------------------------------------------------------------------------------

void TzvTree::SetEntry(Byte* N, Integer I, Integer RecNo, const Byte* K, Integer Child) const {
  Byte* p = N + kzvNodeHeadSize;
  PutI32(p + FOffsets[I].Rec, RecNo);
  std::memcpy(p + FOffsets[I].Key, K, FTreeHead.KeySize);
  PutI32(p + FOffsets[I].Ptr, Child);
}

void TzvTree::InsertAt(Byte* N, Integer Pos, Integer RecNo, const Byte* K, Integer Child) const {
  const Integer keys = NumChilds(N) - 1;
  // entries Pos+1..keys move one place right, each with its right link
  if (keys > Pos) std::memmove(EntryPtr(N, Pos + 2), EntryPtr(N, Pos + 1), static_cast<size_t>(keys - Pos) * EntrySize());
  SetEntry(N, Pos + 1, RecNo, K, Child);
  SetNumChilds(N, keys + 2);
}

void TzvTree::RemoveAt(Byte* N, Integer Pos) const {
  const Integer keys = NumChilds(N) - 1;
  if (keys > Pos + 1)
    std::memmove(EntryPtr(N, Pos + 1), EntryPtr(N, Pos + 2), static_cast<size_t>(keys - Pos - 1) * EntrySize());
  std::memset(EntryPtr(N, keys), 0, EntrySize());
  SetNumChilds(N, keys);
}

// ---- Search ------------------------------------------------------------------------------------

bool TzvTree::Search(const Byte* K, Integer& RecNo) {
  ClearPath();
  const Integer probe = RecNo;
  Integer node = FTreeHead.RootNode;
  bool found = false;
  Integer d = 0;
  while (node != 0) {
    if (++d > kMaxDepth) throw EDatabaseError(u"Tree depth exceeded");
    GetNode(d, node);
    const Byte* n = FCache[d].NodePtr.data();
    const Integer keys = NumChilds(n) - 1;
    if (keys < 1 || keys >= FTreeHead.NodeOrder) Damaged(u"Order", keys + 1, node);
    Integer lo = 0, hi = keys, atHi = 1;
    while (lo < hi) {
      const Integer mid = (lo + hi) / 2;
      const int c = Compare(K, Key(n, mid + 1), probe, Rec(n, mid + 1));
      if (c > 0) {
        lo = mid + 1;
      } else {
        hi = mid;
        atHi = c;
      }
    }
    FCache[d].ChildID = static_cast<SmallInt>(lo);
    if (lo < keys && atHi == 0) {
      found = true;
      FPathDepth = static_cast<SmallInt>(d);
      RecNo = Rec(n, lo + 1);
      if (FTreeHead.Unique) break;
    }
    node = Ptr(n, lo);
  }
  if (!found) {
    FPathDepth = static_cast<SmallInt>(d);
    FBetween = d > 0;
    RecNo = kzvAnyRecNo;
    FCurRecNo = kzvAnyRecNo;
  } else {
    FBetween = false;
    SetCurrent();
  }
  return found;
}

void TzvTree::SetCurrent() {
  const Byte* n = FCache[FPathDepth].NodePtr.data();
  const Integer e = FCache[FPathDepth].ChildID + 1;
  FCurRecNo = Rec(n, e);
  FCurKey.assign(reinterpret_cast<const char*>(Key(n, e)), FTreeHead.KeySize);
}

// ---- Insert ------------------------------------------------------------------------------------

bool TzvTree::AddKey(const Byte* K, Integer RecNo) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loExcl);
  Integer probe = FTreeHead.Unique ? kzvAnyRecNo : RecNo;
  if (Search(K, probe)) {
    ClearPath();
    return false;
  }
  const Integer ks = FTreeHead.KeySize, order = FTreeHead.NodeOrder;
  std::vector<Byte> key(K, K + ks);
  Integer rec = RecNo, child = 0;
  Integer d = FPathDepth;
  std::vector<Byte> scratch(kzvNodeHeadSize + 4 + static_cast<size_t>(order + 1) * EntrySize() + 8, 0);
  try {
    while (d >= 1) {
      GetNode(d, FCache[d].NodeID);
      Byte* n = FCache[d].NodePtr.data();
      const Integer pos = FCache[d].ChildID;
      if (NumChilds(n) < order) {
        InsertAt(n, pos, rec, key.data(), child);
        StoreNode(FCache[d].NodeID, n);
        break;
      }
      // split: gather order + 1 children, keep m, promote key m, the rest to a new node
      std::memset(scratch.data(), 0, scratch.size());
      std::memcpy(scratch.data(), n, kzvNodeHeadSize + 4 + static_cast<size_t>(order - 1) * EntrySize());
      std::vector<TzvOffset> saved;
      InsertAt(scratch.data(), pos, rec, key.data(), child);
      const Integer m = (order + 2) / 2;
      const Integer newID = FStore->AddNode();
      std::vector<Byte> right(FNodeSize, 0);
      SetPtr(right.data(), 0, Ptr(scratch.data(), m));
      const Integer rightKeys = order - m;
      std::memcpy(EntryPtr(right.data(), 1), EntryPtr(scratch.data(), m + 1), static_cast<size_t>(rightKeys) * EntrySize());
      SetNumChilds(right.data(), rightKeys + 1);
      // promoted entry
      rec = Rec(scratch.data(), m);
      std::memcpy(key.data(), Key(scratch.data(), m), ks);
      child = newID;
      // left keeps Ptr[0] and keys 1..m-1
      std::memset(n + kzvNodeHeadSize, 0, FNodeSize - kzvNodeHeadSize);
      std::memcpy(n + kzvNodeHeadSize, scratch.data() + kzvNodeHeadSize, 4 + static_cast<size_t>(m - 1) * EntrySize());
      SetNumChilds(n, m);
      StoreNode(FCache[d].NodeID, n);
      StoreNew(newID, right.data());
      --d;
    }
    if (d == 0) {
      const Integer rootID = FStore->AddNode();
      std::vector<Byte> root(FNodeSize, 0);
      SetPtr(root.data(), 0, FTreeHead.RootNode);
      SetEntry(root.data(), 1, rec, key.data(), child);
      SetNumChilds(root.data(), 2);
      StoreNew(rootID, root.data());
      FTreeHead.RootNode = rootID;
    }
    WriteTree(false);
  } catch (...) {
    // a half-done change never reaches the file: the tree is re-read at the next lock
    DropDirtyNodes();
    ForgetNodes();
    if (!FStore->InContext(FTreeID, false)) ReadTreeHead();
    throw;
  }
  ClearPath();
  return true;
}

// ---- Delete ------------------------------------------------------------------------------------

bool TzvTree::DeleteKey(const Byte* K, Integer RecNo) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loExcl);
  Integer probe = RecNo;
  if (!Search(K, probe)) {
    ClearPath();
    return false;
  }
  const Integer order = FTreeHead.NodeOrder;
  try {
    Integer d = FPathDepth;
    Integer pos = FCache[d].ChildID;
    {
      Byte* n = FCache[d].NodePtr.data();
      Integer child = Ptr(n, pos);
      if (child != 0) {
        // replace by the in-order predecessor, then delete that from its leaf
        const Integer top = d;
        while (child != 0) {
          if (++d > kMaxDepth) throw EDatabaseError(u"Tree depth exceeded");
          GetNode(d, child);
          const Byte* c = FCache[d].NodePtr.data();
          const Integer last = NumChilds(c) - 1;
          if (last < 1 || last >= order) Damaged(u"Order", last + 1, child);
          FCache[d].ChildID = static_cast<SmallInt>(last);
          child = Ptr(c, last);
        }
        FCache[d].ChildID = static_cast<SmallInt>(FCache[d].ChildID - 1);
        const Byte* leaf = FCache[d].NodePtr.data();
        const Integer lp = FCache[d].ChildID + 1;
        Byte* t = FCache[top].NodePtr.data();
        PutI32(t + kzvNodeHeadSize + FOffsets[pos + 1].Rec, Rec(leaf, lp));
        std::memcpy(t + kzvNodeHeadSize + FOffsets[pos + 1].Key, Key(leaf, lp), FTreeHead.KeySize);
        StoreNode(FCache[top].NodeID, t);
        pos = FCache[d].ChildID;
      }
    }
    std::vector<Byte> sib(FNodeSize, 0);
    std::vector<Byte> scratch(kzvNodeHeadSize + 4 + static_cast<size_t>(2 * order + 2) * EntrySize(), 0);
    for (;;) {
      Byte* n = FCache[d].NodePtr.data();
      const Integer nodeID = FCache[d].NodeID;
      RemoveAt(n, pos);
      const Integer nc = NumChilds(n);
      if (d < 2) {
        if (nc < 2) {
          const Integer newRoot = Ptr(n, 0);
          FreeNode(nodeID);
          FTreeHead.RootNode = newRoot;
          ClearPath();
        } else {
          StoreNode(nodeID, n);
        }
        break;
      }
      if (nc >= FMinOrder) {
        StoreNode(nodeID, n);
        break;
      }
      // underflow: rebalance with a sibling
      Byte* parent = FCache[d - 1].NodePtr.data();
      const Integer parentID = FCache[d - 1].NodeID;
      const Integer pp = FCache[d - 1].ChildID;
      const bool nodeIsLeft = pp == 0;
      const Integer sepPos = nodeIsLeft ? 0 : pp - 1;  // separator is entry sepPos + 1
      const Integer sibID = nodeIsLeft ? Ptr(parent, 1) : Ptr(parent, pp - 1);
      if (sibID == 0) Damaged(u"Order", NumChilds(parent), parentID);
      LoadNode(sibID, sib.data());
      Byte* left = nodeIsLeft ? n : sib.data();
      Byte* right = nodeIsLeft ? sib.data() : n;
      const Integer leftID = nodeIsLeft ? nodeID : sibID, rightID = nodeIsLeft ? sibID : nodeID;
      const Integer L = NumChilds(left), R = NumChilds(right);
      if (L < 1 || R < 1 || L > order || R > order) Damaged(u"Order", nodeIsLeft ? R : L, sibID);
      // gather: left entries, separator (its link = right's Ptr[0]), right entries
      std::memset(scratch.data(), 0, scratch.size());
      Byte* s = scratch.data();
      std::memcpy(s + kzvNodeHeadSize, left + kzvNodeHeadSize, 4 + static_cast<size_t>(L - 1) * EntrySize());
      Integer k = L;  // entries gathered so far + 1
      {
        Byte* e = s + kzvNodeHeadSize + (k - 1) * EntrySize() + 4;
        PutI32(e, Rec(parent, sepPos + 1));
        std::memcpy(e + 4, Key(parent, sepPos + 1), FTreeHead.KeySize);
        PutI32(e + 4 + FTreeHead.KeySize, Ptr(right, 0));
      }
      std::memcpy(s + kzvNodeHeadSize + k * EntrySize() + 4, right + kzvNodeHeadSize + 4,
                  static_cast<size_t>(R - 1) * EntrySize());
      const Integer total = L + R;  // children in the gathered run
      auto entryOf = [&](Integer I) { return s + kzvNodeHeadSize + (I - 1) * EntrySize() + 4; };
      if (total > order) {
        const Integer nl = (total + 1) / 2;
        std::memset(left + kzvNodeHeadSize, 0, FNodeSize - kzvNodeHeadSize);
        std::memcpy(left + kzvNodeHeadSize, s + kzvNodeHeadSize, 4 + static_cast<size_t>(nl - 1) * EntrySize());
        SetNumChilds(left, nl);
        const Byte* up = entryOf(nl);
        PutI32(parent + kzvNodeHeadSize + FOffsets[sepPos + 1].Rec, GetI32(up));
        std::memcpy(parent + kzvNodeHeadSize + FOffsets[sepPos + 1].Key, up + 4, FTreeHead.KeySize);
        std::memset(right + kzvNodeHeadSize, 0, FNodeSize - kzvNodeHeadSize);
        PutI32(right + kzvNodeHeadSize, GetI32(up + 4 + FTreeHead.KeySize));
        const Integer rk = total - nl - 1;
        std::memcpy(right + kzvNodeHeadSize + 4, entryOf(nl + 1), static_cast<size_t>(rk) * EntrySize());
        SetNumChilds(right, rk + 1);
        StoreNode(leftID, left);
        StoreNode(rightID, right);
        StoreNode(parentID, parent);
        break;
      }
      // merge into the left node, free the right one, remove the separator from the parent
      std::memset(left + kzvNodeHeadSize, 0, FNodeSize - kzvNodeHeadSize);
      std::memcpy(left + kzvNodeHeadSize, s + kzvNodeHeadSize, 4 + static_cast<size_t>(total - 1) * EntrySize());
      SetNumChilds(left, total);
      StoreNode(leftID, left);
      FreeNode(rightID);
      // FreeNode forgets path entries of the right node; the parent stays in the path
      --d;
      pos = sepPos;
      if (FCache[d].NodeID == 0) FCache[d].NodeID = parentID;
    }
    WriteTree(false);
  } catch (...) {
    DropDirtyNodes();
    ForgetNodes();
    if (!FStore->InContext(FTreeID, false)) ReadTreeHead();
    throw;
  }
  ClearPath();
  return true;
}

// ---- Walking -----------------------------------------------------------------------------------

void TzvTree::First(Integer Depth) {
  Integer node = Depth == 0 ? FTreeHead.RootNode : Ptr(FCache[Depth].NodePtr.data(), FCache[Depth].ChildID);
  Integer d = Depth;
  while (node != 0) {
    if (++d > kMaxDepth) throw EDatabaseError(u"Tree depth exceeded");
    GetNode(d, node);
    const Byte* n = FCache[d].NodePtr.data();
    if (NumChilds(n) < 2 || NumChilds(n) > FTreeHead.NodeOrder) Damaged(u"Order", NumChilds(n), node);
    FCache[d].ChildID = 0;
    node = Ptr(n, 0);
  }
  FPathDepth = static_cast<SmallInt>(d);
  FBetween = false;
}

void TzvTree::Last(Integer Depth) {
  Integer node = Depth == 0 ? FTreeHead.RootNode : Ptr(FCache[Depth].NodePtr.data(), FCache[Depth].ChildID);
  Integer d = Depth;
  while (node != 0) {
    if (++d > kMaxDepth) throw EDatabaseError(u"Tree depth exceeded");
    GetNode(d, node);
    const Byte* n = FCache[d].NodePtr.data();
    const Integer nc = NumChilds(n);
    if (nc < 2 || nc > FTreeHead.NodeOrder) Damaged(u"Order", nc, node);
    FCache[d].ChildID = static_cast<SmallInt>(nc - 1);
    node = Ptr(n, nc - 1);
  }
  FCache[d].ChildID = static_cast<SmallInt>(FCache[d].ChildID - 1);
  FPathDepth = static_cast<SmallInt>(d);
  FBetween = false;
}

bool TzvTree::Next() {
  const Integer d = FPathDepth;
  if (d == 0) return false;
  const bool advanced = !FBetween;
  if (advanced) FCache[d].ChildID = static_cast<SmallInt>(FCache[d].ChildID + 1);
  const Byte* n = FCache[d].NodePtr.data();
  if (Ptr(n, FCache[d].ChildID) != 0) {
    First(d);
    SetCurrent();
    return true;
  }
  Integer k = d;
  while (k >= 1 && FCache[k].ChildID >= NumChilds(FCache[k].NodePtr.data()) - 1) --k;
  if (k == 0) {
    if (advanced) FCache[d].ChildID = static_cast<SmallInt>(FCache[d].ChildID - 1);
    return false;
  }
  FPathDepth = static_cast<SmallInt>(k);
  FBetween = false;
  SetCurrent();
  return true;
}

bool TzvTree::Prior() {
  const Integer d = FPathDepth;
  if (d == 0) return false;
  const Byte* n = FCache[d].NodePtr.data();
  if (!FBetween && Ptr(n, FCache[d].ChildID) != 0) {
    Last(d);
    SetCurrent();
    return true;
  }
  Integer k = d;
  while (k >= 1 && FCache[k].ChildID < 1) --k;
  if (k == 0) return false;
  FCache[k].ChildID = static_cast<SmallInt>(FCache[k].ChildID - 1);
  FPathDepth = static_cast<SmallInt>(k);
  FBetween = false;
  SetCurrent();
  return true;
}

void TzvTree::Position(const TKeyString& K, Integer RecNo) {
  if (FValid && FPathDepth > 0 && !FBetween && FCurRecNo == RecNo && FCurKey == K) {
    // the path is trusted only while every node on it is still the one read
    bool ok = true;
    for (Integer d = 1; d <= FPathDepth && ok; ++d) ok = FCache[d].NodeID != 0;
    if (ok) return;
  }
  // A key has one entry in a unique tree, so the entry is found whatever record it names; the
  // bounds before (0) and after (kzvLastRecNo) every record keep their place, so a range whose
  // start or end is a whole stored key begins before, or ends after, that key's entry.
  const bool bound = RecNo == 0 || RecNo == kzvLastRecNo;
  Integer r = FTreeHead.Unique && !bound ? kzvAnyRecNo : RecNo;
  std::vector<Byte> key(FTreeHead.KeySize, 0);
  std::memcpy(key.data(), K.data(), std::min<size_t>(K.size(), key.size()));
  Search(key.data(), r);
}

namespace {
TKeyString PadKey(const TKeyString& K, Integer Size) {
  TKeyString k = K;
  k.resize(Size, '\0');
  return k;
}
}  // namespace

bool TzvTree::FindKey(const Byte* K, Integer RecNo, bool Exact) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  Integer r = (FTreeHead.Unique && !Exact) ? kzvAnyRecNo : RecNo;
  return Search(K, r);
}

bool TzvTree::NextKeyRange(TKeyString& K, Integer& RecNo, const TzvRange& Range) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  const TKeyString oldKey = PadKey(K, FTreeHead.KeySize);
  const Integer oldRec = RecNo;
  Position(oldKey, oldRec);
  if (!Next()) return false;
  const Byte* nk = reinterpret_cast<const Byte*>(FCurKey.data());
  const int c = Compare(nk, reinterpret_cast<const Byte*>(oldKey.data()), FCurRecNo, oldRec);
  if (c < 0)
    throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d",
                         {u"Keys " + AnsiToString(FIndexDef->KeyText(reinterpret_cast<const Byte*>(oldKey.data()))) +
                              u" " + AnsiToString(FIndexDef->KeyText(nk)),
                          c, FStore->NodeTableName(), FCache[FPathDepth].NodeID});
  if (!Range.InRange(FCurKey)) return false;
  K = FCurKey;
  RecNo = FCurRecNo;
  return true;
}

bool TzvTree::PriorKeyRange(TKeyString& K, Integer& RecNo, const TzvRange& Range) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  const TKeyString oldKey = PadKey(K, FTreeHead.KeySize);
  const Integer oldRec = RecNo;
  Position(oldKey, oldRec);
  if (!Prior()) return false;
  const Byte* nk = reinterpret_cast<const Byte*>(FCurKey.data());
  const int c = Compare(nk, reinterpret_cast<const Byte*>(oldKey.data()), FCurRecNo, oldRec);
  if (c > 0)
    throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d",
                         {u"Keys " + AnsiToString(FIndexDef->KeyText(reinterpret_cast<const Byte*>(oldKey.data()))) +
                              u" " + AnsiToString(FIndexDef->KeyText(nk)),
                          c, FStore->NodeTableName(), FCache[FPathDepth].NodeID});
  if (!Range.InRange(FCurKey)) return false;
  K = FCurKey;
  RecNo = FCurRecNo;
  return true;
}

bool TzvTree::FindNextRange(TKeyString& K, Integer& RecNo, bool Exact, const TzvRange& Range) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  const TKeyString key = PadKey(K, FTreeHead.KeySize);
  Integer r = FTreeHead.Unique ? kzvAnyRecNo : RecNo;
  bool ok = Search(reinterpret_cast<const Byte*>(key.data()), r);
  if (!ok) {
    if (!Exact)
      ok = Next();
    else if (!FTreeHead.Unique)
      ok = Next() && FCurKey == key;
  }
  if (ok) ok = Range.InRange(FCurKey);
  if (!ok) return false;
  K = FCurKey;
  RecNo = FCurRecNo;
  return true;
}

bool TzvTree::FindPriorRange(TKeyString& K, Integer& RecNo, bool Exact, const TzvRange& Range) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  const TKeyString key = PadKey(K, FTreeHead.KeySize);
  Integer r = FTreeHead.Unique ? kzvAnyRecNo : RecNo;
  bool ok = Search(reinterpret_cast<const Byte*>(key.data()), r);
  if (!ok) {
    if (!Exact)
      ok = Prior();
    else if (!FTreeHead.Unique)
      ok = Prior() && FCurKey == key;
  }
  if (ok) ok = Range.InRange(FCurKey);
  if (!ok) return false;
  K = FCurKey;
  RecNo = FCurRecNo;
  return true;
}

bool TzvTree::NextKeyRangeBatch(TKeyString& K, Integer& RecNo, const TzvRange& Range,
                                const std::function<void(Integer)>& Take) {
  if (NonIndexed()) return false;
  TTreeLock lock(this, loShare);
  const TKeyString start = PadKey(K, FTreeHead.KeySize);
  const Integer startRec = RecNo;
  Position(start, startRec);
  if (!Next()) return false;
  // the node is read from the private path copy once the lock is given back
  lock.Release();
  const Integer d = FPathDepth;
  const Byte* n = FCache[d].NodePtr.data();
  const bool leaf = Ptr(n, 0) == 0;
  const Integer keys = NumChilds(n) - 1;
  Integer taken = 0, lastTaken = -1;
  bool more = true;
  Integer e = FCache[d].ChildID + 1;
  for (; e <= keys; ++e) {
    const TKeyString k(reinterpret_cast<const char*>(Key(n, e)), FTreeHead.KeySize);
    FCache[d].ChildID = static_cast<SmallInt>(e - 1);
    if (!Range.InRange(k)) {
      more = false;
      break;
    }
    Take(Rec(n, e));
    ++taken;
    lastTaken = e;
    if (!leaf) break;
  }
  SetCurrent();
  if (taken == 0) return false;
  const Byte* lk = Key(n, lastTaken);
  const Integer lr = Rec(n, lastTaken);
  const int c = Compare(lk, reinterpret_cast<const Byte*>(start.data()), lr, startRec);
  if (c < 0) Damaged(u"Key", c, FCache[d].NodeID);
  K.assign(reinterpret_cast<const char*>(lk), FTreeHead.KeySize);
  RecNo = lr;
  return more;
}

bool TzvTree::NextKeyRangeBits(TKeyString& K, Integer& RecNo, const TzvRange& Range, std::vector<bool>& Bits) {
  return NextKeyRangeBatch(K, RecNo, Range, [&Bits](Integer R) {
    if (R < 0) return;
    if (static_cast<size_t>(R) >= Bits.size()) Bits.resize(static_cast<size_t>(R) + 1);
    Bits[R] = true;
  });
}

bool TzvTree::NextKeyRangeList(TKeyString& K, Integer& RecNo, const TzvRange& Range, std::vector<Integer>& List) {
  return NextKeyRangeBatch(K, RecNo, Range, [&List](Integer R) { List.push_back(R); });
}

// ---- Bulk build ------------------------------------------------------------------------------------

Integer TzvTree::BuildTree(const std::vector<TEntry>& Entries, size_t& Pos, Integer Count, Integer Order,
                           Int64 Capacity, TBuildProgress* Progress) {
  if (Count < 1) return 0;
  const Int64 c = std::max<Int64>(1, Capacity / Order);
  const Integer n = static_cast<Integer>(std::min<Int64>(Count / c + 1, Order));
  SpinCheck();
  Integer f = Count - n + 1;  // keys that go to the children
  std::vector<Byte> node(FNodeSize, 0);
  for (Integer i = 0; i < n - 1; ++i) {
    const Integer g = f / (n - i);
    SetPtr(node.data(), i, c > 1 ? BuildTree(Entries, Pos, g, Order, c, Progress) : 0);
    f -= g;
    if (Progress && Progress->Callback && ++Progress->Placed % std::max<Integer>(1, Progress->ProgressStep) == 0)
      Progress->Callback(this);
    const TEntry& sep = Entries.at(Pos++);
    PutI32(node.data() + kzvNodeHeadSize + FOffsets[i + 1].Rec, sep.RecNo);
    std::memcpy(node.data() + kzvNodeHeadSize + FOffsets[i + 1].Key, sep.Key, FTreeHead.KeySize);
  }
  SetPtr(node.data(), n - 1, c > 1 ? BuildTree(Entries, Pos, f, Order, c, Progress) : 0);
  SetNumChilds(node.data(), n);
  // the node is numbered behind the file's last node and written at once, children first
  const Integer id = FStore->AppendNodeNumber();
  FStore->WriteNode(this, id, node.data(), nullptr);
  return id;
}

// ---- Consistency -------------------------------------------------------------------------------------

String TzvTree::CheckNode(Integer NodeID, Integer Depth, Integer& LeafDepth, const Byte* Lo, Integer LoRec,
                          const Byte* Hi, Integer HiRec, bool CheckFill, Integer& Count) {
  if (Depth > kMaxDepth) return Format(u"node %d: deeper than %d", {NodeID, kMaxDepth});
  std::vector<Byte> node(FNodeSize, 0);
  LoadNode(NodeID, node.data());
  const Byte* n = node.data();
  const Integer nc = NumChilds(n);
  if (nc < 2 || nc > FTreeHead.NodeOrder) return Format(u"node %d: %d children", {NodeID, nc});
  if (CheckFill && Depth > 1 && nc < FMinOrder) return Format(u"node %d: underfull (%d)", {NodeID, nc});
  for (Integer i = 1; i < nc; ++i) {
    if (Lo && Compare(Key(n, i), Lo, Rec(n, i), LoRec) <= 0) return Format(u"node %d: key %d below its bound", {NodeID, i});
    if (Hi && Compare(Key(n, i), Hi, Rec(n, i), HiRec) >= 0) return Format(u"node %d: key %d above its bound", {NodeID, i});
    if (i > 1 && Compare(Key(n, i), Key(n, i - 1), Rec(n, i), Rec(n, i - 1)) <= 0)
      return Format(u"node %d: keys %d and %d out of order", {NodeID, i - 1, i});
  }
  for (Integer b = kzvNodeHeadSize + FOffsets[nc].Ptr + 4; b < FNodeSize && b < FStore->KeyNodeSize(); ++b)
    if (n[b] != 0) return Format(u"node %d: bytes behind the last entry", {NodeID});
  Count += nc - 1;
  const bool leaf = Ptr(n, 0) == 0;
  if (leaf) {
    for (Integer i = 0; i < nc; ++i)
      if (Ptr(n, i) != 0) return Format(u"node %d: leaf with a child", {NodeID});
    if (LeafDepth == 0) LeafDepth = Depth;
    if (LeafDepth != Depth) return Format(u"node %d: leaf at depth %d, others at %d", {NodeID, Depth, LeafDepth});
    return String();
  }
  for (Integer i = 0; i < nc; ++i) {
    if (Ptr(n, i) == 0) return Format(u"node %d: missing child %d", {NodeID, i});
    const Byte* lo = i == 0 ? Lo : Key(n, i);
    const Integer loRec = i == 0 ? LoRec : Rec(n, i);
    const Byte* hi = i == nc - 1 ? Hi : Key(n, i + 1);
    const Integer hiRec = i == nc - 1 ? HiRec : Rec(n, i + 1);
    String r = CheckNode(Ptr(n, i), Depth + 1, LeafDepth, lo, loRec, hi, hiRec, CheckFill, Count);
    if (!r.empty()) return r;
  }
  return String();
}

String TzvTree::CheckConsistency(bool CheckFill) {
  TTreeLock lock(this, loShare);
  if (FTreeHead.RootNode == 0) return String();
  Integer leafDepth = 0, count = 0;
  String r = CheckNode(FTreeHead.RootNode, 1, leafDepth, nullptr, 0, nullptr, 0, CheckFill, count);
  if (!r.empty()) return r;
  if (!FDirtyNodes.empty()) return u"dirty nodes outside a change";
  return String();
}

std::vector<std::pair<TKeyString, Integer>> TzvTree::Entries() {
  std::vector<std::pair<TKeyString, Integer>> out;
  TTreeLock lock(this, loShare);
  ClearPath();
  First(0);
  if (FPathDepth == 0) return out;
  SetCurrent();
  do out.emplace_back(FCurKey, FCurRecNo);
  while (Next());
  ClearPath();
  return out;
}

}  // namespace ledgora
