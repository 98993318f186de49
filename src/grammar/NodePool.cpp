// TNodePool over per-thread free lists (see NodePool.h).
#include "NodePool.h"

#include <cstdint>
#include <new>

namespace ledgora {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define LEDGORA_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEDGORA_NODE_POOL 0
#endif
#endif
#ifndef LEDGORA_NODE_POOL
#define LEDGORA_NODE_POOL 1
#endif

constexpr size_t kStep = 16;
constexpr size_t kLargest = 256;
constexpr size_t kSizes = kLargest / kStep;
constexpr size_t kKeptPerSize = 16384;

size_t BlockSize(size_t Size) { return (Size + kStep - 1) / kStep * kStep; }

struct TFreeLists {
  struct TFree {
    TFree* Next;
  };
  TFree* Heads[kSizes] = {};
  size_t Counts[kSizes] = {};

  ~TFreeLists();
};

// The thread's lists: 0 not made yet, 1 in use, 2 gone. Constant-initialised, so it is valid
// before the lists are made and after they are destroyed.
thread_local uint8_t tListsState = 0;

TFreeLists* ThreadLists() {
  if (tListsState == 2) return nullptr;
  static thread_local TFreeLists Lists;
  tListsState = 1;
  return &Lists;
}

TFreeLists::~TFreeLists() {
  tListsState = 2;
  for (size_t i = 0; i < kSizes; ++i) {
    while (TFree* f = Heads[i]) {
      Heads[i] = f->Next;
      ::operator delete(static_cast<void*>(f));
    }
  }
}

}  // namespace

void* TNodePool::Allocate(size_t Size) {
  const size_t block = BlockSize(Size);
  if (LEDGORA_NODE_POOL && block <= kLargest) {
    if (TFreeLists* lists = ThreadLists()) {
      const size_t i = block / kStep - 1;
      if (TFreeLists::TFree* f = lists->Heads[i]) {
        lists->Heads[i] = f->Next;
        --lists->Counts[i];
        return f;
      }
    }
  }
  return ::operator new(block);
}

void TNodePool::Free(void* Block, size_t Size) noexcept {
  if (Block == nullptr) return;
  const size_t block = BlockSize(Size);
  if (LEDGORA_NODE_POOL && block <= kLargest) {
    TFreeLists* lists = ThreadLists();
    const size_t i = block / kStep - 1;
    if (lists && lists->Counts[i] < kKeptPerSize) {
      lists->Heads[i] = new (Block) TFreeLists::TFree{lists->Heads[i]};
      ++lists->Counts[i];
      return;
    }
  }
  ::operator delete(Block);  // unsized: not every compiler offers the sized form by default
}

}  // namespace ledgora
