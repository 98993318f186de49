// Sparse bit sets: one bit per position (a record number), kept small when most positions
// share one value.
//
// A set is a sorted list of chunks, each covering 2,048 consecutive positions starting at a
// multiple of 2,048, plus a gap bit that every position no chunk covers reads. Positions at or
// beyond Size read 0. A fresh set costs nothing; SetBits makes it all one without a chunk.
//
// Invariant kept by every operation here except SetSize: every bit of a chunk at or beyond
// Size equals the gap bit (a new chunk is filled with the gap bit). CountBits and the set
// operations rely on it.
#pragma once

#include <memory>
#include <vector>

#include "Types.h"

namespace ledgora {

constexpr Integer knChunkBits = 2048;
constexpr Integer knChunkWords = knChunkBits / 32;

// 2,048 bits at FOffset. Positions given to its methods are absolute, not chunk-relative;
// a position outside the chunk raises EBitsError "Bits index out of range".
class TnChunk {
 public:
  TnChunk(Integer Offset, bool InitBit);

  void ClearBits();
  void SetBits();
  bool ReadBit(Integer Index) const;
  void WriteBit(Integer Index, bool Value);
  // Word-wise with a chunk of the same offset (another offset: EBitsError).
  void AndBits(const TnChunk& Value);
  void OrBits(const TnChunk& Value);
  void XorBits(const TnChunk& Value);
  void NotBits();
  void Assign(const TnChunk& Source);
  Integer CountBits() const;
  // The first 1 (0) bit at or after Index, searching from the chunk's first bit when Index lies
  // before it; -1 when none or Index lies after the chunk.
  Integer NextBitSet(Integer Index) const { return NextBit(Index, true); }
  Integer NextBitClear(Integer Index) const { return NextBit(Index, false); }
  // The last 1 (0) bit at or before Index, searching from the chunk's last bit when Index lies
  // after it; -1 when none or Index lies before the chunk.
  Integer PriorBitSet(Integer Index) const { return PriorBit(Index, true); }
  Integer PriorBitClear(Integer Index) const { return PriorBit(Index, false); }

  Integer FOffset;             // position of bit 0
  Cardinal FBits[knChunkWords];  // position FOffset + i is bit i mod 32 of word i div 32

 private:
  Integer NextBit(Integer Index, bool Value) const;
  Integer PriorBit(Integer Index, bool Value) const;
  void CheckIndex(Integer Index) const;
};

class TnBits {
 public:
  TnBits() = default;
  TnBits(const TnBits&) = delete;
  TnBits& operator=(const TnBits&) = delete;

  // The chunk covering Index; with CreateIt a missing one is made (filled with the gap bit)
  // and put in its place in the order, else nil.
  TnChunk* GetChunk(Integer Index, bool CreateIt);
  // False at or beyond Size (and for a negative Index).
  bool DoGetBit(Integer Index) const;
  // Grows Size to Index + 1 when needed; the covering chunk is made when missing, even when
  // Value equals the gap bit. A negative Index raises EBitsError.
  void DoSetBit(Integer Index, bool Value);
  void SetBit(Integer Index) { DoSetBit(Index, true); }
  void ClearBit(Integer Index) { DoSetBit(Index, false); }
  bool IsBitSet(Integer Index) const { return DoGetBit(Index); }
  bool operator[](Integer Index) const { return DoGetBit(Index); }

  // Frees every chunk and makes the gap bit 0 (1); Size stays.
  void ClearBits();
  void SetBits();
  // Set operations: Size becomes the larger of the two; chunks meet by offset.
  void AndBits(const TnBits& Value);
  void OrBits(const TnBits& Value);
  void XorBits(const TnBits& Value);
  void NotBits();
  // Positions below Size that read 1.
  Integer CountBits() const;

  // Smallest p, max(Index, 0) <= p < Size, reading 1 (0); Size when none.
  Integer NextBitSet(Integer Index) const { return NextBit(Index, true); }
  Integer NextBitClear(Integer Index) const { return NextBit(Index, false); }
  // Largest p, 0 <= p <= min(Index, Size - 1), reading 1 (0); -1 when none.
  Integer PriorBitSet(Integer Index) const { return PriorBit(Index, true); }
  Integer PriorBitClear(Integer Index) const { return PriorBit(Index, false); }
  Integer FirstBitSet() const { return NextBitSet(0); }
  Integer LastBitSet() const { return PriorBitSet(FSize - 1); }
  Integer FirstBitClear() const { return NextBitClear(0); }
  Integer LastBitClear() const { return PriorBitClear(FSize - 1); }

  // Clears, then copies size, gap bit and every chunk.
  void Assign(const TnBits& Source);
  // Same size, gap bit and chunks (offsets and bytes, in order): two sets that read alike but
  // are chunked differently differ.
  bool Equals(const TnBits& Source) const;
  // "X" for 1 and "." for 0, positions 0 to Size - 1.
  String AsString() const;

  Integer GetSize() const { return FSize; }
  // Stores the number only: the chunk invariant is not restored.
  void SetSize(Integer Value) { FSize = Value; }
  // Positions 32 * Index to 32 * Index + 31 as one word (bit 0 the lowest position); writing
  // sets each of the 32 bits as DoSetBit does.
  Cardinal GetInts(Integer Index) const;
  void SetInts(Integer Index, Cardinal Value);
  Integer ChunkCount() const { return static_cast<Integer>(FChunks.size()); }

  std::vector<std::unique_ptr<TnChunk>> FChunks;  // ascending offsets, never overlapping; owned
  bool FGapBit = false;                           // what positions outside every chunk read
  Integer FSize = 0;                              // number of positions

 private:
  Integer NextBit(Integer Index, bool Value) const;
  Integer PriorBit(Integer Index, bool Value) const;
  const TnChunk* FindChunk(Integer Index) const;
};

}  // namespace ledgora
