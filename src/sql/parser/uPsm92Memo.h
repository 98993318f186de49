// Internal to the SQL parser: the table of remembered guesses and its lease for one run of an
// entry rule. Shared by uPsm92Parser.cpp (which leases it per entry rule) and
// uPsm92Parser_Engine.cpp (which reads and fills it while guessing).
//
// One table per thread is reused by every parse on that thread, so a parse neither allocates
// nor clears it: each slot carries the stamp of the run that wrote it, and a run sees only
// slots with its own stamp. A parse started while the thread's table is lent (a parse inside a
// parse) gets a table of its own. Entries are an optimisation only: a guess that is not found
// is simply run again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "uPsm92Parser.h"

namespace ledgora {

struct TPsm92Parser::TMemoTable {
  struct TSlot {
    uint64_t Key = 0;     // (what + 1) << 32 | position; valid only with the current stamp
    int32_t Length = 0;   // tokens the guess read, or -1 for failed
    uint32_t Stamp = 0;   // run that wrote the slot; 0: never written
  };

  std::vector<TSlot> Slots;  // power of two; open addressing with linear probing
  size_t Used = 0;           // slots of the current run
  uint32_t Stamp = 0;        // current run
  bool Lent = false;

  // Starts a run: earlier runs' slots become free without being touched.
  void Begin();
  // After a run: a table grown far beyond the usual size is given back.
  void End();
  const TSlot* Find(uint64_t Key) const;
  void Store(uint64_t Key, int32_t Length);

 private:
  void Grow();
};

// Lends the thread's table (or a private one) to the parser for one entry rule.
class TPsm92Parser::TMemoLease {
 public:
  explicit TMemoLease(TPsm92Parser& Parser);
  ~TMemoLease();
  TMemoLease(const TMemoLease&) = delete;
  TMemoLease& operator=(const TMemoLease&) = delete;

 private:
  TPsm92Parser& FParser;
  std::unique_ptr<TMemoTable> FOwn;  // when the thread's table was already lent
};

}  // namespace ledgora
