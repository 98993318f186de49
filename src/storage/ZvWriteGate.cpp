// The write gate: one atomic word counts the writes in progress; its top bit marks a
// safe-abort decision under way, during which no write may start.
#include "ZvWriteGate.h"

#include <atomic>
#include <exception>
#include <thread>

#include "ZvJournal.h"

namespace ledgora {

namespace {

constexpr Integer kClosed = 0x40000000;  // far above any count of concurrent writes

std::atomic<Integer> gGate{0};
thread_local Integer tDepth = 0;

}  // namespace

TzvWriteGuard::TzvWriteGuard() {
  Integer v = gGate.load();
  for (;;) {
    if (v & kClosed) {
      // The decision takes a few instructions; waiting here keeps the write out of it.
      std::this_thread::yield();
      v = gGate.load();
      continue;
    }
    if (gGate.compare_exchange_weak(v, v + 1)) break;
  }
  FUncaught = std::uncaught_exceptions();
  if (++tDepth == 1) JournalBegin();
}

TzvWriteGuard::~TzvWriteGuard() {
  // The journal ends before the gate opens: its rollback writes are table writes too.
  if (--tDepth == 0) JournalEnd(std::uncaught_exceptions() > FUncaught);
  gGate.fetch_sub(1);
}

Integer ThreadWriteDepth() { return tDepth; }

Integer WritesInProgress() { return gGate.load() & ~kClosed; }

bool BeginSafeAbortCheck() {
  Integer expected = 0;
  return gGate.compare_exchange_strong(expected, kClosed);
}

void EndSafeAbortCheck() { gGate.fetch_and(~kClosed); }

}  // namespace ledgora
