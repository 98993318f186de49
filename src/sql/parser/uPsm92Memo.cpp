// The SQL parser's table of remembered guesses (see uPsm92Memo.h): stamped slots in a
// per-thread open-addressing table, and the lease that lends it to one run of an entry rule.
#include "uPsm92Memo.h"

#include <bit>
#include <utility>

namespace ledgora {

namespace {

constexpr size_t kInitialSlots = 4096;   // a long statement's guesses fit without growing
constexpr size_t kKeptSlots = 1 << 16;   // beyond this (1 MiB) a table is freed after its run

// Fibonacci hashing: the top bits of the product mix every bit of the key (rule and position).
size_t Home(uint64_t Key, size_t Size) {
  return static_cast<size_t>((Key * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(Size)));
}

}  // namespace

void TPsm92Parser::TMemoTable::Begin() {
  if (Slots.empty()) Slots.resize(kInitialSlots);
  Used = 0;
  if (++Stamp == 0) {
    // The stamp wrapped: slots of old runs could carry any stamp, so they are cleared once.
    for (TSlot& s : Slots) s = TSlot{};
    Stamp = 1;
  }
}

void TPsm92Parser::TMemoTable::End() {
  if (Slots.size() > kKeptSlots) {
    std::vector<TSlot>().swap(Slots);
    Stamp = 0;
  }
}

const TPsm92Parser::TMemoTable::TSlot* TPsm92Parser::TMemoTable::Find(uint64_t Key) const {
  const size_t mask = Slots.size() - 1;
  for (size_t i = Home(Key, Slots.size());; i = (i + 1) & mask) {
    const TSlot& s = Slots[i];
    if (s.Stamp != Stamp) return nullptr;
    if (s.Key == Key) return &s;
  }
}

void TPsm92Parser::TMemoTable::Store(uint64_t Key, int32_t Length) {
  if ((Used + 1) * 2 > Slots.size()) Grow();
  const size_t mask = Slots.size() - 1;
  for (size_t i = Home(Key, Slots.size());; i = (i + 1) & mask) {
    TSlot& s = Slots[i];
    if (s.Stamp != Stamp) {
      s = TSlot{Key, Length, Stamp};
      ++Used;
      return;
    }
    if (s.Key == Key) {
      s.Length = Length;
      return;
    }
  }
}

// Doubles the table, keeping the current run's slots; the new table starts clean with the
// current stamp.
void TPsm92Parser::TMemoTable::Grow() {
  std::vector<TSlot> old(std::exchange(Slots, std::vector<TSlot>(Slots.size() * 2)));
  Used = 0;
  for (const TSlot& s : old)
    if (s.Stamp == Stamp) Store(s.Key, s.Length);
}

TPsm92Parser::TMemoLease::TMemoLease(TPsm92Parser& Parser) : FParser(Parser) {
  static thread_local TMemoTable tThreadMemo;
  TMemoTable* table = &tThreadMemo;
  if (table->Lent) {
    FOwn = std::make_unique<TMemoTable>();
    table = FOwn.get();
  }
  table->Begin();
  table->Lent = true;
  FParser.FMemo = table;
}

TPsm92Parser::TMemoLease::~TMemoLease() {
  TMemoTable* table = FParser.FMemo;
  FParser.FMemo = nullptr;
  table->Lent = false;
  table->End();
}

}  // namespace ledgora
