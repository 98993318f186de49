// TBitSet and the two run-time errors of the grammar runtime.
#include "BitSet.h"

#include <algorithm>
#include <bit>

namespace ledgora {

namespace grammar {
EBitsError::EBitsError() : Exception(u"Bits index out of range") {}
}  // namespace grammar

TAntlrObject* TAntlrClass::CreateInstance() const {
  return NewInstance != nullptr ? AntlrConstructed(NewInstance()) : nullptr;
}

void TBitSet::RaiseIndexError() { throw grammar::EBitsError(); }

void TBitSet::SetSize(Integer Value) {
  if (Value == FSize) return;
  if (Value < 0) RaiseIndexError();
  // Computed in 64 bits: Value + 63 overflows 32 bits near the top of the range.
  const Integer NewExtent = static_cast<Integer>((static_cast<Int64>(Value) + 63) / 64);
  if (NewExtent != FExtent) FBits.resize(static_cast<size_t>(NewExtent), 0);
  FSize = Value;
  FExtent = NewExtent;
}

void TBitSet::SetExtent(Integer Value) {
  if (Value < 0) RaiseIndexError();
  if (Value > INT32_MAX / 64) throw ERangeError();
  SetSize(Value * 64);
}

void TBitSet::DoSetBit(Integer Index, bool Value) {
  if (Index < 0) RaiseIndexError();
  if (Index >= FSize) {
    if (Index == INT32_MAX) throw ERangeError();
    SetSize(Index + 1);
  }
  const UInt64 Mask = UInt64(1) << (Index & 63);
  UInt64& W = FBits[static_cast<size_t>(Index) >> 6];
  if (Value) {
    W |= Mask;
  } else {
    W &= ~Mask;
  }
}

bool TBitSet::DoGetBit(Integer Index) const {
  if (Index < 0) RaiseIndexError();
  if (Index >= FSize) return false;
  return ((FBits[static_cast<size_t>(Index) >> 6] >> (Index & 63)) & 1u) != 0;
}

void TBitSet::DoSetInt(Integer Index, UInt64 Value) {
  if (Index < 0) RaiseIndexError();
  if (Index >= FExtent) SetExtent(Index + 1);
  FBits[static_cast<size_t>(Index)] = Value;
}

UInt64 TBitSet::DoGetInt(Integer Index) const {
  if (Index < 0) RaiseIndexError();
  if (Index >= FExtent) return 0;
  return FBits[static_cast<size_t>(Index)];
}

TArrayOfInteger TBitSet::ToArray() const {
  TArrayOfInteger Result;
  for (Integer w = 0; w < FExtent; ++w) {
    UInt64 Word = FBits[static_cast<size_t>(w)];
    while (Word != 0) {
      const Integer Bit = std::countr_zero(Word);
      const Integer n = w * 64 + Bit;
      if (n >= FSize) return Result;
      Result.push_back(n);
      Word &= Word - 1;
    }
  }
  return Result;
}

}  // namespace ledgora
