// Sparse bit sets: chunks of 2,048 bits in offset order over a gap bit. See nBits.h.
#include "nBits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Exception.h"
#include "uStrMemUtils_Keys.h"

namespace ledgora {

// ---- TnChunk --------------------------------------------------------------------------------

TnChunk::TnChunk(Integer Offset, bool InitBit) : FOffset(Offset) {
  std::fill(std::begin(FBits), std::end(FBits), InitBit ? 0xFFFFFFFFu : 0u);
}

void TnChunk::ClearBits() { std::fill(std::begin(FBits), std::end(FBits), 0u); }

void TnChunk::SetBits() { std::fill(std::begin(FBits), std::end(FBits), 0xFFFFFFFFu); }

void TnChunk::CheckIndex(Integer Index) const {
  if (Index < FOffset || Index - FOffset >= knChunkBits) throw EBitsError();
}

bool TnChunk::ReadBit(Integer Index) const {
  CheckIndex(Index);
  const Integer i = Index - FOffset;
  return (FBits[i >> 5] >> (i & 31)) & 1u;
}

void TnChunk::WriteBit(Integer Index, bool Value) {
  CheckIndex(Index);
  const Integer i = Index - FOffset;
  const Cardinal mask = 1u << (i & 31);
  if (Value)
    FBits[i >> 5] |= mask;
  else
    FBits[i >> 5] &= ~mask;
}

void TnChunk::AndBits(const TnChunk& Value) {
  if (Value.FOffset != FOffset) throw EBitsError();
  for (Integer i = 0; i < knChunkWords; ++i) FBits[i] &= Value.FBits[i];
}

void TnChunk::OrBits(const TnChunk& Value) {
  if (Value.FOffset != FOffset) throw EBitsError();
  for (Integer i = 0; i < knChunkWords; ++i) FBits[i] |= Value.FBits[i];
}

void TnChunk::XorBits(const TnChunk& Value) {
  if (Value.FOffset != FOffset) throw EBitsError();
  for (Integer i = 0; i < knChunkWords; ++i) FBits[i] ^= Value.FBits[i];
}

void TnChunk::NotBits() {
  for (Cardinal& w : FBits) w = ~w;
}

void TnChunk::Assign(const TnChunk& Source) {
  FOffset = Source.FOffset;
  std::memcpy(FBits, Source.FBits, sizeof(FBits));
}

Integer TnChunk::CountBits() const {
  Integer n = 0;
  for (Cardinal w : FBits) {
    if (w == 0) continue;
    n += w == 0xFFFFFFFFu ? 32 : std::popcount(w);
  }
  return n;
}

Integer TnChunk::NextBit(Integer Index, bool Value) const {
  const Integer from = std::max(Index - FOffset, 0);
  if (Index - FOffset >= knChunkBits) return -1;
  const Integer r = Value ? BitScanForward(FBits, from, knChunkBits - 1)
                          : ClearBitScanForward(FBits, from, knChunkBits - 1);
  return r < 0 ? -1 : FOffset + r;
}

Integer TnChunk::PriorBit(Integer Index, bool Value) const {
  if (Index < FOffset) return -1;
  const Integer to = std::min(Index - FOffset, knChunkBits - 1);
  const Integer r = Value ? BitScanReverse(FBits, 0, to) : ClearBitScanReverse(FBits, 0, to);
  return r < 0 ? -1 : FOffset + r;
}

// ---- TnBits ---------------------------------------------------------------------------------

namespace {

std::unique_ptr<TnChunk> CopyChunk(const TnChunk& Source, bool Invert) {
  auto c = std::make_unique<TnChunk>(Source.FOffset, false);
  c->Assign(Source);
  if (Invert) c->NotBits();
  return c;
}

Integer ChunkBase(Integer Index) { return Index - Index % knChunkBits; }

}  // namespace

const TnChunk* TnBits::FindChunk(Integer Index) const {
  for (const auto& c : FChunks) {
    if (Index < c->FOffset) return nullptr;
    if (Index - c->FOffset < knChunkBits) return c.get();
  }
  return nullptr;
}

TnChunk* TnBits::GetChunk(Integer Index, bool CreateIt) {
  if (Index < 0) {
    if (CreateIt) throw EBitsError();
    return nullptr;
  }
  auto it = FChunks.begin();
  for (; it != FChunks.end(); ++it) {
    if (Index < (*it)->FOffset) break;
    if (Index - (*it)->FOffset < knChunkBits) return it->get();
  }
  if (!CreateIt) return nullptr;
  return FChunks.insert(it, std::make_unique<TnChunk>(ChunkBase(Index), FGapBit))->get();
}

bool TnBits::DoGetBit(Integer Index) const {
  if (Index < 0 || Index >= FSize) return false;
  const TnChunk* c = FindChunk(Index);
  return c ? c->ReadBit(Index) : FGapBit;
}

void TnBits::DoSetBit(Integer Index, bool Value) {
  if (Index < 0) throw EBitsError();
  if (Index >= FSize) FSize = Index + 1;
  GetChunk(Index, true)->WriteBit(Index, Value);
}

void TnBits::ClearBits() {
  FChunks.clear();
  FGapBit = false;
}

void TnBits::SetBits() {
  ClearBits();
  FGapBit = true;
}

// The three set operations walk both chunk lists in offset order. For each offset:
//   Both   - an A chunk meets a B chunk: combine them word-wise.
//   OnlyA  - A's chunk over B's gap: keep, drop or invert by B's gap bit.
//   OnlyB  - B's chunk over A's gap: copy (inverted) or leave out by A's old gap bit.
namespace {

enum TBitsOp { boAnd, boOr, boXor };

void Combine(TnBits& A, const TnBits& B, TBitsOp Op) {
  A.FSize = std::max(A.FSize, B.FSize);
  const bool ga = A.FGapBit, gb = B.FGapBit;
  std::vector<std::unique_ptr<TnChunk>> out;
  out.reserve(A.FChunks.size() + B.FChunks.size());
  size_t i = 0, j = 0;
  while (i < A.FChunks.size() || j < B.FChunks.size()) {
    TnChunk* a = i < A.FChunks.size() ? A.FChunks[i].get() : nullptr;
    const TnChunk* b = j < B.FChunks.size() ? B.FChunks[j].get() : nullptr;
    if (a && b && a->FOffset == b->FOffset) {
      if (Op == boAnd) a->AndBits(*b);
      else if (Op == boOr) a->OrBits(*b);
      else a->XorBits(*b);
      out.push_back(std::move(A.FChunks[i]));
      ++i;
      ++j;
    } else if (a && (!b || a->FOffset < b->FOffset)) {
      bool keep = true;
      if (Op == boAnd) keep = gb;
      else if (Op == boOr) keep = !gb;
      else if (gb) a->NotBits();
      if (keep) out.push_back(std::move(A.FChunks[i]));
      ++i;
    } else {
      bool add = true;
      if (Op == boAnd) add = ga;
      else if (Op == boOr) add = !ga;
      if (add) out.push_back(CopyChunk(*b, Op == boXor && ga));
      ++j;
    }
  }
  A.FChunks = std::move(out);
  if (Op == boAnd) A.FGapBit = ga && gb;
  else if (Op == boOr) A.FGapBit = ga || gb;
  else A.FGapBit = ga != gb;
}

}  // namespace

void TnBits::AndBits(const TnBits& Value) { Combine(*this, Value, boAnd); }
void TnBits::OrBits(const TnBits& Value) { Combine(*this, Value, boOr); }
void TnBits::XorBits(const TnBits& Value) { Combine(*this, Value, boXor); }

void TnBits::NotBits() {
  FGapBit = !FGapBit;
  for (auto& c : FChunks) c->NotBits();
}

Integer TnBits::CountBits() const {
  Integer n = FGapBit ? FSize - knChunkBits * static_cast<Integer>(FChunks.size()) : 0;
  for (const auto& c : FChunks) n += c->CountBits();
  return n;
}

// Chunks in order; before each chunk a gap may lie that reads the gap bit. Answers at or
// beyond Size count as none.
Integer TnBits::NextBit(Integer Index, bool Value) const {
  Integer p = std::max(Index, 0);
  if (p >= FSize) return FSize;
  for (const auto& c : FChunks) {
    if (c->FOffset + knChunkBits <= p) continue;
    if (p < c->FOffset) {
      if (FGapBit == Value) return p;
      p = c->FOffset;
    }
    const Integer r = Value ? c->NextBitSet(p) : c->NextBitClear(p);
    if (r >= 0) return std::min(r, FSize);
    p = c->FOffset + knChunkBits;
    if (p >= FSize) return FSize;
  }
  return FGapBit == Value && p < FSize ? p : FSize;
}

Integer TnBits::PriorBit(Integer Index, bool Value) const {
  Integer p = std::min(Index, FSize - 1);
  if (p < 0) return -1;
  for (auto it = FChunks.rbegin(); it != FChunks.rend(); ++it) {
    const TnChunk* c = it->get();
    if (c->FOffset > p) continue;
    if (p >= c->FOffset + knChunkBits) {
      if (FGapBit == Value) return p;
      p = c->FOffset + knChunkBits - 1;
    }
    const Integer r = Value ? c->PriorBitSet(p) : c->PriorBitClear(p);
    if (r >= 0) return r;
    p = c->FOffset - 1;
    if (p < 0) return -1;
  }
  return FGapBit == Value ? p : -1;
}

void TnBits::Assign(const TnBits& Source) {
  if (&Source == this) return;
  ClearBits();
  FSize = Source.FSize;
  FGapBit = Source.FGapBit;
  FChunks.reserve(Source.FChunks.size());
  for (const auto& c : Source.FChunks) FChunks.push_back(CopyChunk(*c, false));
}

bool TnBits::Equals(const TnBits& Source) const {
  if (FSize != Source.FSize || FGapBit != Source.FGapBit || FChunks.size() != Source.FChunks.size()) return false;
  for (size_t i = 0; i < FChunks.size(); ++i) {
    const TnChunk& a = *FChunks[i];
    const TnChunk& b = *Source.FChunks[i];
    if (a.FOffset != b.FOffset || std::memcmp(a.FBits, b.FBits, sizeof(a.FBits)) != 0) return false;
  }
  return true;
}

String TnBits::AsString() const {
  String s(static_cast<size_t>(std::max(FSize, 0)), u'.');
  // Walks by runs so that a large set of few chunks is not asked bit by bit.
  Integer p = NextBitSet(0);
  while (p < FSize) {
    const Integer q = NextBitClear(p);
    std::fill(s.begin() + p, s.begin() + q, u'X');
    p = NextBitSet(q);
  }
  return s;
}

Cardinal TnBits::GetInts(Integer Index) const {
  Cardinal w = 0;
  for (Integer b = 0; b < 32; ++b)
    if (DoGetBit(Index * 32 + b)) w |= 1u << b;
  return w;
}

void TnBits::SetInts(Integer Index, Cardinal Value) {
  for (Integer b = 0; b < 32; ++b) DoSetBit(Index * 32 + b, (Value >> b) & 1u);
}

}  // namespace ledgora
