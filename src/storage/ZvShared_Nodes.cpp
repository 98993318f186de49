// The node store of TzvShared: opening the index file and deriving its geometry, the index
// head, reading and writing single nodes (check word, tree number, optional encryption),
// allocating and freeing nodes through the free node list, building every tree from sorted
// keys, and resetting or emptying the index file.
//
// Index file: index head (17 bytes; level 7: 14) and the tree heads (14 bytes each) in node 0,
// then nodes at NodeID * NodeSize. A free node starts with 0xFFFF and the next free node.
#include <algorithm>
#include <cstring>

#include "Format.h"
#include "Strings.h"
#include "uChecksum.h"
#include "uDiagLog.h"
#include "uException.h"
#include "uSpinner.h"
#include "ZvBTree.h"
#include "ZvCipher.h"
#include "ZvShared.h"
#include "ZvNewIndexs.h"
#include "ZvUtils.h"

namespace ledgora {

namespace {
constexpr Integer kMinNodeSize = 64;  // below this no head area and no tree fits
}

void TzvShared::SetNodeGeometry() {
  if (FKeyLevel == 7) {
    FKeyNodeSize = 512;
    FNodeHeadSize = 2;
    FKeyHeadSize = static_cast<Integer>(TzvKeyHead8::kSize7);
    if (FNode7.empty()) FNode7.assign(512, 0);
  } else {
    // the node size comes from the file: above 4096 is refused as the format allows no more;
    // a size too small for the heads would divide by zero or read outside a node
    if (FKeyHead.NodeSize > 4096 || FKeyHead.NodeSize < kMinNodeSize)
      throw EDatabaseError(u"Bad index node size %d in '%s'",
                           {Integer(FKeyHead.NodeSize), FKeyHandle->IsOpen() ? FKeyHandle->GetFileName() : FTableName});
    FKeyNodeSize = FKeyHead.NodeSize;
    FNodeHeadSize = static_cast<Integer>(kzvNodeHeadSize);
    FKeyHeadSize = static_cast<Integer>(TzvKeyHead8::kSize);
    if (static_cast<Integer>(FNodeEnc.size()) != FKeyNodeSize) {
      FNodeEnc.assign(FKeyNodeSize, 0);
      FOldEnc.assign(FKeyNodeSize, 0);
    }
  }
  FKeyDataSize = FKeyNodeSize - FNodeHeadSize;
}

Integer TzvShared::NodeMax() {
  if (FKeyNodeSize <= 0) return 0;
  const Int64 n = (FKeyHandle->Length() - FKeyNodeSize) / FKeyNodeSize;
  return n < 0 ? 0 : static_cast<Integer>(std::min<Int64>(n, 0x7FFFFFFF));
}

void TzvShared::OpenBTree() {
  const String name = IndexFileName(FDataHandle->GetFileName(), Session().FKeyExt);
  FKeyHandle->OpenAbort(name, OpenFlags(), cfOpenExisting, ExtraFlags());
  Byte h[TzvKeyHead8::kSize] = {};
  const Int64 len = FKeyHandle->Length();
  if (len < static_cast<Int64>(TzvKeyHead8::kSize7))
    throw EDatabaseError(u"Bad signature '%s' (%4s)", {name, String()});
  FKeyHandle->ReadSyncFrom(0, h, static_cast<Integer>(std::min<Int64>(len, TzvKeyHead8::kSize)), slHead);
  const AnsiString sig(reinterpret_cast<const char*>(h), 4);
  if (sig == "MKEY") {
    FKeyHead = TzvKeyHead8::Decode7(h);
    FKeyLevel = 7;
  } else if (sig == "WKEY" || sig == "LKEY") {
    if (len < static_cast<Int64>(TzvKeyHead8::kSize)) throw EDatabaseError(u"Bad signature '%s' (%4s)", {name, AnsiToString(sig)});
    FKeyHead = TzvKeyHead8::Decode(h);
    FKeyLevel = KeyLevelOfHead(FKeyHead);
    if (FKeyLevel == 0) throw EDatabaseError(u"Bad schema version '%s' (%d)", {name, Integer(FKeyHead.SchemaVersion)});
  } else {
    throw EDatabaseError(u"Bad signature '%s' (%4s)", {name, AnsiToString(sig)});
  }
  FKeyHandle->DefeatOplock();
  SetNodeGeometry();
  ReadBTree(false, true);
  // the tree heads must lie in node 0, one per index
  if (FKeyHead.NumTrees < FNumIndexs ||
      static_cast<Int64>(TreeHeadOffset(FKeyLevel, FNumIndexs) + TzvTreeHead::kSize) > FKeyNodeSize)
    throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Trees", Integer(FKeyHead.NumTrees), FTableName, 0});
  // The trees hold nodes of the size the schema's level gives; an index file with larger
  // nodes (4096-byte nodes under a table read at level 9 or above) is refused rather than
  // read past the trees' buffers.
  if (FKeyDataSize + static_cast<Integer>(kzvNodeHeadSize) > FTreeNodeSize)
    throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Size", FKeyNodeSize, FTableName, 0});
  // The heads lie in node 0 and are read and written under real-offset locks; the trees are
  // locked through ghost lock groups only, so node reads and writes need no lock test.
  if (FKeyNodeSize > 0) FKeyHandle->SetLockFreeFrom(FKeyNodeSize);
  for (Integer i = 0; i < TreeCount(); ++i) {
    TzvTree* t = GetTree(i);
    t->ReadTreeHead();
    t->InitTree();
  }
}

void TzvShared::ReadBTree(bool Locked, bool Force) {
  if (!Force && InContext(FNumIndexs + 1, false)) return;
  if (Locked) LockBTree();
  try {
    if (Force || (!FKeyHandle->GetExclusive() && FBTreeCount <= 1)) {
      LogIO(ioBTree, ioReadBTree, 0, Locked);
      Byte h[TzvKeyHead8::kSize];
      TzvKeyHead8 head;
      if (FKeyLevel == 7) {
        FKeyHandle->ReadSyncFrom(0, h, static_cast<Integer>(TzvKeyHead8::kSize7), slHead);
        head = TzvKeyHead8::Decode7(h);
      } else {
        FKeyHandle->ReadSyncFrom(0, h, static_cast<Integer>(TzvKeyHead8::kSize), slHead);
        head = TzvKeyHead8::Decode(h);
      }
      // node numbers from the file are checked before any node is addressed by them
      if (head.LastNode < 0 || head.FreeNode < 0 || head.FreeNode > head.LastNode ||
          (FKeyNodeSize > 0 && FKeyLevel != 7 && head.NodeSize != FKeyNodeSize))
        throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Head", head.LastNode, FTableName, head.FreeNode});
      FKeyHead = head;
    }
    if (Locked) InContext(FNumIndexs + 1, true);
  } catch (...) {
    if (Locked) UnlockBTree(true);
    throw;
  }
}

void TzvShared::WriteBTree(bool Force) {
  Assert(FBTreeCount > 0);
  if (!Force && InContext(FNumIndexs + 1, false)) return;
  LogIO(ioBTree, ioWriteBTree, 0, true);
  Byte h[TzvKeyHead8::kSize];
  if (FKeyLevel == 7) {
    FKeyHead.Encode7(h);
    FKeyHandle->WriteSyncFrom(4, h + 4, 10, slHead);
  } else {
    FKeyHead.Encode(h);
    FKeyHandle->WriteSyncFrom(4, h + 4, 13, slHead);
  }
}

void TzvShared::DecipherNode(const TzvTree* Tree, Byte* Node) const {
  if (!Tree->FIndexDef->FZvOptions.Contains(zixEncrypted)) return;
  Byte* data = Node + kzvNodeHeadSize;
  const size_t n = static_cast<size_t>(FKeyNodeSize - static_cast<Integer>(kzvNodeHeadSize));
  if (FDataLevel >= 11)
    AESDecryptBlock(data, data, n, FFileHead.AESKeyNo);
  else
    DecryptBlock(data, data, n);
}

void TzvShared::EncipherNode(const TzvTree* Tree, const Byte* Plain, Byte* Dest) const {
  std::memcpy(Dest, Plain, kzvNodeHeadSize);
  const size_t n = static_cast<size_t>(FKeyNodeSize - static_cast<Integer>(kzvNodeHeadSize));
  (void)Tree;
  if (FDataLevel >= 11)
    AESEncryptBlock(Plain + kzvNodeHeadSize, Dest + kzvNodeHeadSize, n, FFileHead.AESKeyNo);
  else
    EncryptBlock(Plain + kzvNodeHeadSize, Dest + kzvNodeHeadSize, n);
}

void TzvShared::ReadNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr) {
  LogIO(ioNode, ioReadNode, NodeID, Tree->FLockCount > 0);
  if (NodeID < 1) throw EDatabaseError(u"Index '%s' bad node no %d", {FTableName, NodeID});
  if (NodeID > FKeyHead.LastNode) {
    ReadBTree(false, false);
    if (NodeID > FKeyHead.LastNode)
      throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Range", FKeyHead.LastNode, FTableName, NodeID});
  }
  try {
    if (FKeyLevel == 7) {
      FKeyHandle->ReadFrom(NodeOfs(NodeID), FNode7.data(), 512);
      Node7ToNode8(FNode7.data(), NodePtr);
    } else {
      FKeyHandle->ReadFrom(NodeOfs(NodeID), NodePtr, FKeyNodeSize);
    }
  } catch (const ReadPastEOFException& e) {
    throw EDatabaseError(u"%s Node %d Last %d Max %d", {e.Message(), NodeID, FKeyHead.LastNode, NodeMax()});
  }
  if (FKeyLevel != 7) DecipherNode(Tree, NodePtr);
  auto damaged = [&](const char16_t* What, Integer Value) {
    throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {What, Value, FTableName, NodeID});
  };
  if (FKeyLevel >= 8) {
    const Word crc = Crc16(NodePtr + 2, FKeyNodeSize - 2, CrcSeed);
    if (crc != GetU16(NodePtr)) damaged(u"Crc", GetU16(NodePtr));
  }
  if (NodePtr[2] != static_cast<Byte>(Tree->FTreeID)) damaged(u"Tree", NodePtr[2]);
  // the child count is a signed 16-bit value in the file; a node always holds a key
  const Integer childs = static_cast<SmallInt>(GetU16(NodePtr + 4));
  if (childs > Tree->NodeOrder() || childs < 2) damaged(u"Order", childs);
}

void TzvShared::WriteNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr, const Byte* OldPtr) {
  LogIO(ioNode, ioWriteNode, NodeID, true);
  if (NodeID < 1) throw EDatabaseError(u"Index '%s' bad node no %d", {FTableName, NodeID});
  Tree->StampNode(NodeID, NodePtr);
  const Byte* out = NodePtr;
  const Byte* old = OldPtr;
  if (FKeyLevel != 7 && Tree->FIndexDef->FZvOptions.Contains(zixEncrypted)) {
    EncipherNode(Tree, NodePtr, FNodeEnc.data());
    out = FNodeEnc.data();
    if (OldPtr) {
      EncipherNode(Tree, OldPtr, FOldEnc.data());
      old = FOldEnc.data();
    }
  }
  if (FKeyLevel == 7) {
    Node8ToNode7(NodePtr, FNode7.data());
    FKeyHandle->WriteFrom(NodeOfs(NodeID), FNode7.data(), 512);
    return;
  }
  Integer n = FKeyNodeSize;
  if (old) {
    while (n > 0 && out[n - 1] == old[n - 1]) --n;
  }
  if (Session().FDebugMin && old)
    FKeyHandle->CheckMin(NodeOfs(NodeID), out, old, n, FKeyNodeSize);
  else
    FKeyHandle->TrackMin(n, FKeyNodeSize);
  if (!Session().FWriteMin) n = FKeyNodeSize;
  if (n > 0) FKeyHandle->WriteFrom(NodeOfs(NodeID), out, n);
}

Integer TzvShared::AddNode() {
  LogIO(ioNode, ioAddNode, 0, true);
  ReadBTree(true, false);
  Integer id;
  try {
    if (FShareCtx && !FShareCtx->DeletedNodes().empty()) {
      id = FShareCtx->DeletedNodes().back();
      FShareCtx->DeletedNodes().pop_back();
    } else if (FKeyHead.FreeNode != 0) {
      id = FKeyHead.FreeNode;
      Byte b[6];
      FKeyHandle->ReadFrom(NodeOfs(id), b, 6);
      if (!IsFreeNode(b))
        throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Add", Integer(GetU16(b)), FTableName, id});
      const Integer next = FreeNodeNext(b);
      if (next < 0 || next > FKeyHead.LastNode || next == id)
        throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Add", next, FTableName, id});
      FKeyHead.FreeNode = next;
    } else {
      if (FKeyHead.LastNode >= 0x7FFFFFFF / std::max(1, FKeyNodeSize))
        throw EDatabaseError(u"Index damaged (%s %d) '%s' at %d", {u"Range", FKeyHead.LastNode, FTableName, 0});
      id = ++FKeyHead.LastNode;
    }
    WriteBTree(false);
  } catch (...) {
    UnlockBTree(false);
    throw;
  }
  UnlockBTree(false);
  return id;
}

void TzvShared::DeleteNode(Integer NodeID, bool Force) {
  LogIO(ioNode, ioDeleteNode, NodeID, true);
  ReadBTree(true, false);
  try {
    if (Force || !FShareCtx) {
      Byte b[6];
      EncodeFreeNode(b, FKeyHead.FreeNode);
      FKeyHandle->WriteFrom(NodeOfs(NodeID), b, 6);
      FKeyHead.FreeNode = NodeID;
    } else {
      FShareCtx->DeletedNodes().push_back(NodeID);
    }
    WriteBTree(false);
  } catch (...) {
    UnlockBTree(false);
    throw;
  }
  UnlockBTree(false);
}

void TzvShared::ResetBTree() {
  LogIO(ioBTree, ioResetBTree, 0, true);
  TzvChar4 sig;
  std::memcpy(sig.data(), FKeyHead.Signature.data(), 4);
  FKeyHandle->WriteSig(sig);
  WriteBTree(false);
  for (Integer i = 0; i < TreeCount(); ++i) {
    GetTree(i)->WriteTreeHead(false);
    GetTree(i)->InitTree();
  }
  FKeyHandle->Resize(static_cast<Int64>(FKeyHead.LastNode + 1) * FKeyNodeSize);
}

void TzvShared::EmptyBTree() {
  LockBTree();
  try {
    FKeyHead.LastNode = 0;
    FKeyHead.FreeNode = 0;
    for (Integer i = 0; i < TreeCount(); ++i) {
      GetTree(i)->FTreeHead.RootNode = 0;
      GetTree(i)->FTreeHead.GenKeys = 0;
    }
    ResetBTree();
  } catch (...) {
    UnlockBTree(true);
    throw;
  }
  UnlockBTree(true);
}

void TzvShared::CreateIndexFile() {
  const String name = IndexFileName(FDataHandle->GetFileName(), Session().FKeyExt);
  TOpenFlags flags{ofRead, ofWrite};
  if (!FExclusive) {
    flags.Include(ofShareRead);
    flags.Include(ofShareWrite);
  }
  if (FKeyHandle->Open(name, flags, cfCreateNew, ExtraFlags())) return;
  FKeyHandle->OpenAbort(name, OpenFlags(), cfOpenExisting, ExtraFlags());
  // An index file of the same kind keeps its trees' key generations, so that other processes
  // see every tree change; errors of this look are of no consequence.
  try {
    const Int64 need = static_cast<Int64>(TreeHeadOffset(FKeyLevel, FNumIndexs) + TzvTreeHead::kSize);
    if (FKeyHandle->Length() < std::max<Int64>(need, TzvKeyHead8::kSize)) return;
    Byte h[TzvKeyHead8::kSize];
    FKeyHandle->ReadFrom(0, h, TzvKeyHead8::kSize);
    if (std::memcmp(h, FKeyHead.Signature.data(), 4) != 0 || (FKeyLevel != 7 && h[4] != FKeyHead.SchemaVersion)) return;
    for (Integer i = 0; i < TreeCount(); ++i) GetTree(i)->ReadTreeHead();
  } catch (const Exception&) {
  }
}

void TzvShared::CreateBTree(std::vector<std::vector<TKeyEntry>>& Keys, const TzvBuildEvents* Events) {
  if (FNumIndexs == 0) return;
  Assert(static_cast<Integer>(Keys.size()) == FNumIndexs || FDataHead.NumRecs == 0);
  Keys.resize(FNumIndexs);
  // a new file takes the kind of the data level: 9 and 10 share one, 11 and up another
  if (!FKeyHandle->IsOpen()) FKeyLevel = FDataLevel <= 8 ? FDataLevel : (FDataLevel >= 11 ? 11 : 9);
  const bool wasOpen = FKeyHandle->IsOpen();
  switch (FKeyLevel) {
    case 7: FKeyHead.Signature = "MKEY"; FKeyHead.SchemaVersion = 0; FKeyHead.NodeSize = 512; break;
    case 8: FKeyHead.Signature = "WKEY"; FKeyHead.SchemaVersion = 1; FKeyHead.NodeSize = 4096; break;
    case 9: case 10: FKeyHead.Signature = "LKEY"; FKeyHead.SchemaVersion = 1; FKeyHead.NodeSize = 1024; break;
    default: FKeyHead.Signature = "LKEY"; FKeyHead.SchemaVersion = 2; FKeyHead.NodeSize = 1024; break;
  }
  SetNodeGeometry();
  FKeyHead.NumTrees = static_cast<SmallInt>(FNumIndexs);
  FKeyHead.LastNode = 0;
  FKeyHead.FreeNode = 0;
  if (!wasOpen) CreateIndexFile();
  SpinBegin(0);
  const bool timed = FKeyHandle->GetTimeLocks();
  FKeyHandle->SetTimeLocks(false);
  LockBTree();
  try {
    for (Integer i = 0; i < TreeCount(); ++i) GetTree(i)->InitHead();
    ResetBTree();
    std::vector<Integer> order;
    for (Integer i = 0; i < FNumIndexs; ++i)
      if (FIndexDefs->GetItem(i)->FZvOptions.Contains(zixClustered)) order.insert(order.begin(), i); else order.push_back(i);
    for (Integer i : order) {
      TzvTree* t = GetTree(i);
      TzvIndexDef* d = FIndexDefs->GetItem(i);
      std::vector<TKeyEntry>& keys = Keys[i];
      for (const TKeyEntry& k : keys) Assert(static_cast<Integer>(k.Key.size()) == t->KeySize());
      std::sort(keys.begin(), keys.end(), [d](const TKeyEntry& a, const TKeyEntry& b) {
        return d->CompareKey(reinterpret_cast<const Byte*>(a.Key.data()), reinterpret_cast<const Byte*>(b.Key.data()),
                             a.RecNo, b.RecNo) < 0;
      });
      // every record has a key, unless the index leaves nulls or conditions out or is not kept
      if (!d->FZvOptions.Contains(zixExcludeNull) && !d->FZvOptions.Contains(zixConditional) &&
          !d->FIndexDesc.FOptions.Contains(ixNonMaintained))
        Assert(static_cast<Integer>(keys.size()) == FDataHead.NumRecs);
      std::vector<TzvTree::TEntry> entries;
      entries.reserve(keys.size());
      for (const TKeyEntry& k : keys) entries.push_back({reinterpret_cast<const Byte*>(k.Key.data()), k.RecNo});
      if (Events && Events->ReIndex && d->FIndexDesc.FOptions.Contains(ixUnique)) {
        for (size_t k = 1; k < keys.size(); ++k) {
          if (keys[k].Key != keys[k - 1].Key) continue;
          try {
            Events->ReIndex(i, keys[k].RecNo);
          } catch (const std::exception& e) {
            DiagLogException(e, u"Re-index of " + d->FName);  // the build goes on
          }
        }
      }
      const Integer order = t->NodeOrder();
      Int64 capacity = order;
      while (capacity <= static_cast<Int64>(keys.size())) capacity *= order;
      size_t pos = 0;
      TzvTree::TBuildProgress progress;
      if (Events && Events->Progress) {
        progress.Callback = Events->Progress;
        progress.ProgressStep = 2 * FNumIndexs;
      }
      t->FTreeHead.RootNode =
          t->BuildTree(entries, pos, static_cast<Integer>(keys.size()), order, capacity, &progress);
      t->FTreeHead.GenKeys = t->FTreeHead.GenKeys == 0x7FFFFFFF ? 0 : t->FTreeHead.GenKeys + 1;
    }
    ResetBTree();
  } catch (...) {
    UnlockBTree(true);
    FKeyHandle->SetTimeLocks(timed);
    SpinEnd(0);
    Keys.clear();
    throw;
  }
  UnlockBTree(true);
  FKeyHandle->SetTimeLocks(timed);
  SpinEnd(0);
  Keys.clear();
}

std::unique_ptr<TzvNewIndexs> TzvShared::CreateNewIndexs(IzvIndexCursor* Cursor) {
  auto set = std::make_unique<TzvNewIndexs>(this, Cursor);
  set->MirrorIndexes();
  return set;
}

std::unique_ptr<TzvIndexDefs> TzvShared::CreateMemIndexs() {
  auto set = std::make_unique<TzvIndexDefs>(FFieldDefs.get(), FDataLevel);
  MirrorIndexDefs(*FIndexDefs, *set, nullptr);
  return set;
}

// ---- The store the trees reach the table through ------------------------------------------

bool TzvShared::KeyFileExclusive() const { return FKeyHandle->GetExclusive(); }

void TzvShared::ReadTreeHeadBytes(SmallInt TreeID, Byte* Head) {
  FKeyHandle->ReadSyncFrom(TreeHeadOffset(FKeyLevel, TreeID), Head, TzvTreeHead::kSize, slTree);
}

void TzvShared::WriteTreeHeadBytes(SmallInt TreeID, const Byte* Head) {
  FKeyHandle->WriteSyncFrom(TreeHeadOffset(FKeyLevel, TreeID), Head, TzvTreeHead::kSize, slTree);
}

TLockOp TzvShared::ContendTree(SmallInt TreeID, Integer User, TLockOp LockOp, bool Excl, bool Defer,
                               const String& Text) {
  return FKeyHandle->GroupContend(TreeID, User, LockOp, Excl, true, false, Defer, Text);
}

void TzvShared::ReleaseTree(SmallInt TreeID, Integer User, TLockOp LockOp) {
  FKeyHandle->GroupRelease(TreeID, User, LockOp);
}

}  // namespace ledgora
