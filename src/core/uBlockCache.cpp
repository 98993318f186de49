// The block cache (see the header for the states and the recency list).
#include "uBlockCache.h"

#include <cstring>
#include <limits>
#include <new>

#include "Exception.h"
#include "Format.h"

namespace ledgora {

namespace {

TuBlock* NewPlainBlock() { return new TuBlock(); }

Integer CheckedAdd(Integer A, Integer B) {
  Integer R;
  if (__builtin_add_overflow(A, B, &R)) throw EIntOverflow();
  return R;
}

}  // namespace

// ---- TuBlock ----

TuBlock::~TuBlock() = default;

void TuBlock::Edit() {
  if (FState != bsUnmodified) return;
  FOld.reset(new Byte[FSize > 0 ? FSize : 1]);
  if (FSize > 0) std::memcpy(FOld.get(), FPtr.get(), FSize);
  FState = bsUpdated;
}

void TuBlock::Clean() {
  FState = bsUnmodified;
  FOld.reset();
}

void TuBlock::Owner(TuBlockMap* Map, Integer ID) {
  if (Map != FMap || ID != FID) {
    if (FMap) FMap->Detach(this);
    FID = ID;  // FMap is set by Map->Add once the block is in: membership is FMap == Map
    if (FSize != Map->GetSize()) {
      FPtr.reset();
      FSize = 0;
      try {
        FPtr.reset(new Byte[Map->GetSize() > 0 ? Map->GetSize() : 1]());
        FSize = Map->GetSize();
      } catch (...) {
        Map->Add(this);  // in the map all the same, empty
        throw;
      }
    }
  }
  Map->Add(this);
}

// ---- TuBlockTree ----

Integer TuBlockTree::Compare(ToRBObject* Item1, ToRBObject* Item2) {
  Integer R;
  if (__builtin_sub_overflow(static_cast<TuBlock*>(Item1)->GetID(), static_cast<TuBlock*>(Item2)->GetID(), &R))
    throw EIntOverflow();
  return R;
}

// ---- TuBlockMap ----

TuBlockMap::TuBlockMap(Integer Size, TuBlockCache* Cache) : FCache(Cache), FSize(Size) { Assert(Cache != nullptr); }

TuBlockMap::~TuBlockMap() {
  Clear();
  if (FPair && FPair->FPair == this) FPair->FPair = nullptr;
}

void TuBlockMap::Clear() {
  while (FTree.GetCount() > 0) Remove(static_cast<TuBlock*>(FTree.SeekIndex(0)));
}

void TuBlockMap::Add(TuBlock* Block) {
  InternalCheck(FTree.Find(Block) == nullptr);  // before Add: a refused block would be destroyed
  FTree.Add(Block);
  try {
    FCache->Insert(Block);
  } catch (...) {
    FTree.Detach(Block);  // the counters would overflow: the block stays out
    throw;
  }
  Block->FMap = this;
}

void TuBlockMap::Detach(TuBlock* Block) {
  InternalCheck(Block != nullptr && FTree.Find(Block) == Block);
  FCache->Remove(Block);
  FTree.Detach(Block);
  Block->FMap = nullptr;
}

void TuBlockMap::Remove(TuBlock* Block) {
  Detach(Block);
  delete Block;
}

void TuBlockMap::Remove(Integer ID) {
  if (TuBlock* B = Find(ID, false)) Remove(B);
}

TuBlock* TuBlockMap::Find(Integer ID, bool Track) {
  FTemp.FID = ID;
  TuBlock* B = static_cast<TuBlock*>(FTree.Find(&FTemp));
  if (B && Track) FCache->Fresh(B);
  return B;
}

TuBlock* TuBlockMap::Add(Integer ID, TuBlockState State) {
  FCache->Trim();
  TuBlock* B;
  if (FCache->GetCount() > 0 && static_cast<Int64>(FCache->GetCacheSize()) + FSize > FCache->GetCacheMax()) {
    // Reuse the least recently used block; its contents stay when the size is the same.
    B = FCache->GetTail();
    B->Clean();
    B->FState = State;
  } else {
    B = FCache->GetBlockClass()();
    B->FState = State;
  }
  try {
    B->Owner(this, ID);
  } catch (...) {
    // A block that did not make it into the map (ID already taken) belongs to nobody now.
    if (B->FMap != this) delete B;
    throw;
  }
  return B;
}

void TuBlockMap::SetPair(TuBlockMap* Other) {
  if (FPair && FPair != Other && FPair->FPair == this) FPair->FPair = nullptr;
  FPair = Other;
  if (Other) Other->FPair = this;
}

// ---- TuBlockCache ----

TuBlockCache::TuBlockCache() : FBlockClass(&NewPlainBlock) {}

TuBlockCache::TuBlockCache(TuBlockClass BlockClass) : FBlockClass(BlockClass ? BlockClass : &NewPlainBlock) {}

TuBlockCache::~TuBlockCache() { Clear(); }

void TuBlockCache::Link(TuBlock* Block, bool AtHead) {
  const Integer NewSize = CheckedAdd(FCacheSize, Block->FSize);
  const Integer NewCount = CheckedAdd(FCount, 1);
  if (AtHead) {
    Block->FPrior = nullptr;
    Block->FNext = FHead;
    if (FHead) FHead->FPrior = Block;
    FHead = Block;
    if (!FTail) FTail = Block;
  } else {
    Block->FNext = nullptr;
    Block->FPrior = FTail;
    if (FTail) FTail->FNext = Block;
    FTail = Block;
    if (!FHead) FHead = Block;
  }
  FCacheSize = NewSize;
  FCount = NewCount;
}

void TuBlockCache::Unlink(TuBlock* Block) {
  if (Block->FPrior)
    Block->FPrior->FNext = Block->FNext;
  else
    FHead = Block->FNext;
  if (Block->FNext)
    Block->FNext->FPrior = Block->FPrior;
  else
    FTail = Block->FPrior;
  Block->FPrior = Block->FNext = nullptr;
}

void TuBlockCache::Insert(TuBlock* Block) { Link(Block, true); }
void TuBlockCache::Append(TuBlock* Block) { Link(Block, false); }

void TuBlockCache::Remove(TuBlock* Block) {
  Unlink(Block);
  FCacheSize -= Block->FSize;
  --FCount;
}

void TuBlockCache::Fresh(TuBlock* Block) {
  if (FHead == Block) return;
  Unlink(Block);
  Block->FNext = FHead;
  if (FHead) FHead->FPrior = Block;
  FHead = Block;
  if (!FTail) FTail = Block;
}

void TuBlockCache::Stale(TuBlock* Block) {
  if (FTail == Block) return;
  Unlink(Block);
  Block->FPrior = FTail;
  if (FTail) FTail->FNext = Block;
  FTail = Block;
  if (!FHead) FHead = Block;
}

void TuBlockCache::Trim() {
  while (FCacheSize > FCacheMax && FTail) FTail->FMap->Remove(FTail);
}

void TuBlockCache::Clear() {
  while (FTail) FTail->FMap->Remove(FTail);
}

String TuBlockCache::CheckConsistency() const {
  Integer Count = 0;
  Int64 Size = 0;
  const TuBlock* Prior = nullptr;
  for (const TuBlock* B = FHead; B; B = B->FNext) {
    if (B->FPrior != Prior) return u"broken prior link";
    if (!B->FMap) return u"block without a map";
    TuBlockMap* M = B->FMap;
    if (const_cast<TuBlockMap*>(M)->GetTree().Find(const_cast<TuBlock*>(B)) != B) return u"block not in its map";
    if (B->FSize != M->GetSize()) return u"block size differs from its map's";
    if (B->FState != bsUpdated && B->FOld) return u"copy kept by a block that is not updated";
    ++Count;
    Size += B->FSize;
    Prior = B;
    if (Count > FCount) return u"recency list longer than the count";
  }
  if (Prior != FTail) return u"tail is not the last block";
  if (Count != FCount) return Format(u"count %d but %d blocks listed", {FCount, Count});
  if (Size != FCacheSize) return Format(u"size %d but blocks hold %d", {FCacheSize, Size});
  return String();
}

}  // namespace ledgora
