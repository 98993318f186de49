// TNodePool: the memory of syntax-tree nodes. A parse makes and frees thousands of nodes of a
// few sizes; their blocks are kept on per-thread free lists and handed out again instead of
// going through the general heap each time.
//
// Blocks are grouped by size in 16-byte steps up to 256 bytes, at most 16,384 per size and
// thread; the rest, larger objects, and every block in sanitizer builds (so that a use after
// free is still caught) go to the heap. A block freed on another thread than the one that
// made it joins that thread's lists. A thread's lists are freed when it ends; blocks freed
// after that (in thread or process exit) go to the heap.
#pragma once

#include <cstddef>

namespace ledgora {

class TNodePool {
 public:
  TNodePool() = delete;

  // A block of at least Size bytes (operator new's alignment); throws std::bad_alloc.
  static void* Allocate(size_t Size);
  // Gives back a block from Allocate with the same Size; nullptr does nothing.
  static void Free(void* Block, size_t Size) noexcept;
};

}  // namespace ledgora
