// The process-wide gate between table-file writes and the watchdog's safe abort.
//
// Every write to a table file, inside a transaction or not, holds a TzvWriteGuard for its
// duration. The watchdog's safe abort (TzvContext::TrySafeAbort) closes the gate only while
// no write is in progress and keeps it closed just for the moment it decides, so a write
// never runs while an abort is being granted: the process may end soon after a grant, and a
// write cut off half way would leave a damaged table file.
//
// States of the gate word: n >= 0 writes in progress (open); closed (an abort decision in
// progress, no writes). Transitions: TzvWriteGuard() n -> n + 1, waiting while closed;
// ~TzvWriteGuard() n -> n - 1; BeginSafeAbortCheck 0 -> closed (refused otherwise);
// EndSafeAbortCheck closed -> 0.
//
// A thread's outermost guard is also the scope of the write journal (ZvJournal.h): every
// table-file change made on the thread while it is held reaches the files whole or not at
// all. It ends normally (changes kept) unless it is left by an exception thrown after it was
// taken, or the holder called JournalRollback.
#pragma once

#include "Types.h"

namespace ledgora {

class TzvWriteGuard {
 public:
  TzvWriteGuard();
  ~TzvWriteGuard();
  TzvWriteGuard(const TzvWriteGuard&) = delete;
  TzvWriteGuard& operator=(const TzvWriteGuard&) = delete;

 private:
  Integer FUncaught;  // exceptions in flight when taken
};

// Guards held by this thread now (nested ones included).
Integer ThreadWriteDepth();

// Table-file writes in progress in this process, at this instant.
Integer WritesInProgress();

// Closes the gate when no write is in progress and returns true; returns false (gate left
// as it was) while a write is in progress or another decision holds the gate. A true
// answer must be followed by EndSafeAbortCheck on the same thread, promptly: writers wait.
bool BeginSafeAbortCheck();
void EndSafeAbortCheck();

}  // namespace ledgora
