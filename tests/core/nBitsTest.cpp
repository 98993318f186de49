#include "nBits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Exception.h"
#include "Strings.h"

namespace ledgora {
namespace {

std::string Text(const TnBits& B) { return StringToUTF8(B.AsString()); }

TEST(nBitsTest, AFreshSetReadsZeroAndAllOneCostsNoChunk) {
  TnBits b;
  EXPECT_EQ(b.CountBits(), 0);
  EXPECT_FALSE(b.IsBitSet(0));
  EXPECT_FALSE(b.IsBitSet(-1));
  EXPECT_EQ(b.FirstBitSet(), 0);  // none: Size
  EXPECT_EQ(b.LastBitSet(), -1);
  b.SetSize(10000);
  b.SetBits();
  EXPECT_EQ(b.CountBits(), 10000);
  EXPECT_EQ(b.ChunkCount(), 0);
  EXPECT_TRUE(b[9999]);
  EXPECT_FALSE(b[10000]);  // at or beyond Size reads 0 whatever the gap bit
  EXPECT_EQ(b.FirstBitClear(), 10000);
  b.ClearBits();
  EXPECT_EQ(b.GetSize(), 10000);
  EXPECT_EQ(b.CountBits(), 0);
}

TEST(nBitsTest, SettingABitGrowsTheSizeAndMakesOneChunkAtItsPlace) {
  TnBits b;
  b.SetBit(5000);
  EXPECT_EQ(b.GetSize(), 5001);
  ASSERT_EQ(b.ChunkCount(), 1);
  EXPECT_EQ(b.FChunks[0]->FOffset, 4096);
  // chunks stay in offset order whatever order they are made in
  b.SetBit(100);
  b.ClearBit(3000);  // a chunk even when the value equals the gap bit
  ASSERT_EQ(b.ChunkCount(), 3);
  EXPECT_EQ(b.FChunks[0]->FOffset, 0);
  EXPECT_EQ(b.FChunks[1]->FOffset, 2048);
  EXPECT_EQ(b.FChunks[2]->FOffset, 4096);
  EXPECT_EQ(b.CountBits(), 2);
  EXPECT_EQ(b.NextBitSet(101), 5000);
  EXPECT_EQ(b.PriorBitSet(4999), 100);
  EXPECT_THROW(b.SetBit(-1), EBitsError);
}

TEST(nBitsTest, ClearingOneBitOfAnAllOneSet) {
  TnBits b;
  b.SetSize(20);
  b.SetBits();
  b.ClearBit(10);
  EXPECT_EQ(b.CountBits(), 19);
  EXPECT_EQ(Text(b), "XXXXXXXXXX.XXXXXXXXX");
  EXPECT_EQ(b.NextBitClear(0), 10);
  EXPECT_EQ(b.NextBitClear(11), 20);
  EXPECT_EQ(b.PriorBitClear(19), 10);
  EXPECT_EQ(b.PriorBitClear(9), -1);
}

TEST(nBitsTest, SearchesAtTheEndsAndAcrossGaps) {
  TnBits b;
  b.SetSize(8192);
  b.SetBits();
  b.GetChunk(0, true);
  b.GetChunk(4096, true);
  for (Integer i = 100; i < 2048; ++i) b.ClearBit(i);
  // chunk 0 is 0 from bit 100 on; the gap at 2048 reads 1
  EXPECT_EQ(b.NextBitSet(100), 2048);
  EXPECT_EQ(b.NextBitSet(b.GetSize()), b.GetSize());
  EXPECT_EQ(b.PriorBitSet(-1), -1);
  EXPECT_EQ(b.PriorBitSet(2047), 99);
  EXPECT_EQ(b.PriorBitClear(5000), 2047);
  EXPECT_EQ(b.NextBitClear(2048), 8192);
  EXPECT_EQ(b.NextBitSet(-50), 0);
  EXPECT_EQ(b.PriorBitSet(1 << 30), 8191);
}

TEST(nBitsTest, ChunkAccessOutsideItsBitsIsRefused) {
  TnChunk c(2048, false);
  EXPECT_THROW(c.ReadBit(2047), EBitsError);
  EXPECT_THROW(c.WriteBit(4096, true), EBitsError);
  try {
    c.ReadBit(0);
    FAIL() << "no error";
  } catch (const EBitsError& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "Bits index out of range");
  }
  TnChunk d(0, true);
  EXPECT_THROW(c.AndBits(d), EBitsError);
  EXPECT_EQ(d.CountBits(), 2048);
  c.WriteBit(3000, true);
  EXPECT_EQ(c.NextBitSet(0), 3000);     // before the chunk: from its first bit
  EXPECT_EQ(c.NextBitSet(4096), -1);    // after it: none
  EXPECT_EQ(c.PriorBitSet(99999), 3000);
  EXPECT_EQ(c.PriorBitSet(2047), -1);
  EXPECT_EQ(c.NextBitClear(3000), 3001);
}

TEST(nBitsTest, AndOfAllOneWithAChunkCopiesTheChunk) {
  TnBits all, one;
  all.SetSize(4096);
  all.SetBits();
  one.SetSize(4096);
  one.SetBit(2100);
  one.SetBit(2101);
  all.AndBits(one);
  EXPECT_TRUE(all.Equals(one));
  EXPECT_EQ(all.CountBits(), 2);
  // sizes that differ make the sets differ
  TnBits small;
  small.SetBit(2100);
  small.SetBit(2101);
  EXPECT_FALSE(small.Equals(one));
}

TEST(nBitsTest, EqualsComparesChunkingNotJustReadings) {
  TnBits empty, zeroChunk;
  zeroChunk.GetChunk(0, true);
  EXPECT_FALSE(empty.Equals(zeroChunk));
  EXPECT_EQ(Text(empty), Text(zeroChunk));
  TnBits copy;
  copy.SetBit(77);
  copy.Assign(zeroChunk);
  EXPECT_TRUE(copy.Equals(zeroChunk));
  EXPECT_EQ(copy.GetSize(), 0);
}

TEST(nBitsTest, WordViewReadsAndWritesThirtyTwoPositions) {
  TnBits b;
  b.SetInts(1, 0x80000001u);
  EXPECT_EQ(b.GetSize(), 64);
  EXPECT_TRUE(b[32]);
  EXPECT_TRUE(b[63]);
  EXPECT_EQ(b.CountBits(), 2);
  EXPECT_EQ(b.GetInts(1), 0x80000001u);
  EXPECT_EQ(b.GetInts(0), 0u);
}

// A plain reference: one bool per position, gap semantics folded in.
struct RefBits {
  std::vector<bool> Bits;
  bool Get(Integer I) const { return I >= 0 && I < static_cast<Integer>(Bits.size()) && Bits[I]; }
};

RefBits Reference(const TnBits& B) {
  RefBits r;
  for (Integer i = 0; i < B.GetSize(); ++i) r.Bits.push_back(B.DoGetBit(i));
  return r;
}

// Random sets of mixed gap bits and chunks, combined by every operation and searched from
// every kind of place, against the plain reference.
TEST(nBitsTest, RandomSetsAgreeWithAPlainReference) {
  const unsigned seed = 20261217;
  std::printf("nBits random seed %u\n", seed);
  std::mt19937 rng(seed);
  auto make = [&](TnBits& B, RefBits& R) {
    const Integer size = static_cast<Integer>(rng() % 9000);
    B.SetSize(size);
    if (rng() % 2) B.SetBits();
    R.Bits.assign(static_cast<size_t>(size), B.FGapBit);
    const Integer n = size ? static_cast<Integer>(rng() % 40) : 0;
    for (Integer k = 0; k < n; ++k) {
      const Integer p = static_cast<Integer>(rng() % static_cast<unsigned>(size));
      const bool v = rng() % 2;
      B.DoSetBit(p, v);
      R.Bits[p] = v;
    }
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TnBits a, b;
    RefBits ra, rb;
    make(a, ra);
    make(b, rb);
    const int op = round % 4;
    const Integer size = std::max(a.GetSize(), b.GetSize());
    // positions at or beyond a set's own size read its gap bit once the other set raises the
    // size: that is what the chunks and the gap hold there
    auto extended = [&](const TnBits& s, const RefBits& r, Integer i) {
      return i < s.GetSize() ? r.Get(i) : s.FGapBit;
    };
    std::vector<bool> want(static_cast<size_t>(size));
    for (Integer i = 0; i < size; ++i) {
      const bool x = extended(a, ra, i), y = extended(b, rb, i);
      want[i] = op == 0 ? (x && y) : op == 1 ? (x || y) : op == 2 ? (x != y) : !x;
    }
    if (op == 0) a.AndBits(b);
    else if (op == 1) a.OrBits(b);
    else if (op == 2) a.XorBits(b);
    else {
      a.NotBits();
      want.resize(static_cast<size_t>(a.GetSize()));
    }
    const RefBits got = Reference(a);
    ASSERT_EQ(got.Bits, want);
    Integer count = 0;
    for (bool v : want) count += v;
    EXPECT_EQ(a.CountBits(), count);
    const Integer sz = a.GetSize();
    for (int probe = 0; probe < 30; ++probe) {
      const Integer p = static_cast<Integer>(rng() % static_cast<unsigned>(sz + 10)) - 5;
      Integer ns = std::min(std::max(p, 0), sz), nc = ns;
      while (ns < sz && !want[ns]) ++ns;
      while (nc < sz && want[nc]) ++nc;
      Integer ps = std::max(std::min(p, sz - 1), -1), pc = ps;
      while (ps >= 0 && !want[ps]) --ps;
      while (pc >= 0 && want[pc]) --pc;
      EXPECT_EQ(a.NextBitSet(p), ns) << p;
      EXPECT_EQ(a.NextBitClear(p), nc) << p;
      EXPECT_EQ(a.PriorBitSet(p), ps) << p;
      EXPECT_EQ(a.PriorBitClear(p), pc) << p;
    }
    // chunks stay ordered and apart
    for (size_t i = 1; i < a.FChunks.size(); ++i)
      EXPECT_LE(a.FChunks[i - 1]->FOffset + knChunkBits, a.FChunks[i]->FOffset);
  }
}

}  // namespace
}  // namespace ledgora
