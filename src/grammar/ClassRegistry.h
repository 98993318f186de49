// TClassRegistry: the process-wide registry of token and node classes by name, through which
// generated recognisers name the classes of another subsystem as text. Names compare without
// regard to ASCII letter case.
//
// Filled at start: InitGrammarRuntime registers the runtime's own classes ("TCommonToken",
// "TCommonHiddenStreamToken", "TCommonAST"); the syntax-tree subsystems then register theirs
// from their own initialisation functions, before any recogniser runs. Reads and writes are
// guarded by a reader/writer lock, so late registration is safe, but the registry is meant
// to be read-only once parsing starts.
#pragma once

#include <cstdint>

#include "RuntimeTypes.h"

namespace ledgora {

class TClassRegistry {
 public:
  TClassRegistry() = delete;

  // The class registered under aClassName, or nullptr.
  static TClassHandle GetClass(StringView aClassName);
  // A name already present keeps its first class unless aClass is nullptr, which removes it;
  // a new name is added with aClass, even nullptr (GetClass then still reports none).
  static void RegisterClass(StringView aClassName, TClassHandle aClass);
  // Registers a class under its own name.
  static void RegisterClass(TClassHandle aClass) { RegisterClass(aClass->Name, aClass); }
  // A count that changes whenever a registration changes what GetClass answers, so that a
  // caller may keep classes it looked up until the count moves.
  static uint64_t Generation();
};

// Creates the runtime's process-wide objects (class registry with the runtime's classes, the
// shared invalid token, the standard token and node creators). Call once from each program's
// start before any recogniser is built; calling it again does nothing.
void InitGrammarRuntime();

// ASCII case-insensitive ordinal comparison of two names (<0, 0, >0): letters a-z fold to
// A-Z, everything else compares by its UTF-16 code unit.
int CompareNamesNoCase(StringView A, StringView B);
bool SameNameNoCase(StringView A, StringView B);

}  // namespace ledgora
