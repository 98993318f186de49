// Lock groups: one logical lock that many processes, each with a user slot number, hold in
// shared or exclusive mode, each mode a pattern of single-byte OS locks at ghost offsets, so
// that any process can find out who holds the group without asking a server.
//
// Layout of group g (GS = GroupSize, base = g * 2 * GS, all at ghost offsets):
//   offset              length                       role
//   base                1                            the gate
//   base + u            1                            user u's share slot (1 <= u < GS)
//   base + 1            GS + u (GS = 262144)         user u's exclusive range: every share
//                       GS - 1 (other sizes)         slot, and with the large size also the
//                                                    probe bytes 0 to u
//   base + GS + u       1                            user u's probe byte (small sizes lock it
//                                                    apart as part of an exclusive hold)
// User 0 in any call means user GroupMax - 1.
#include <exception>

#include "OSError.h"
#include "uException.h"
#include "uFileUtils.h"
#include "uFileUtils_Internal.h"

namespace ledgora {

using namespace fileutils_detail;

namespace {
constexpr Integer kLargeGroup = 262144;
}

// ---- Group counts ----

Integer TGroupCounts::Find(Integer User) const {
  for (size_t i = 0; i < FCounts.size(); ++i)
    if (FCounts[i].FUser == User) return Integer(i);
  return -1;
}

Integer TGroupCounts::Add(Integer User) {
  Assert(Find(User) < 0);
  FCounts.push_back({User, 1});
  return Integer(FCounts.size()) - 1;
}

void TGroupCounts::Incr(Integer User) {
  const Integer i = Find(User);
  if (i < 0)
    Add(User);
  else
    ++FCounts[size_t(i)].FCount;
}

void TGroupCounts::Decr(Integer User) {
  const Integer i = Find(User);
  Assert(i >= 0);
  --FCounts[size_t(i)].FCount;
}

void TGroupCounts::Delete(Integer User) {
  const Integer i = Find(User);
  Assert(i >= 0);
  Assert(--FCounts[size_t(i)].FCount == 0);
  FCounts[size_t(i)] = FCounts.back();
  FCounts.pop_back();
}

Integer TGroupCounts::Count(Integer User) const {
  const Integer i = Find(User);
  return i < 0 ? 0 : FCounts[size_t(i)].FCount;
}

// ---- Offsets ----

Int64 TOSFile::GroupOffset(Integer Group, Integer User, TLockOp Mode) const {
  Assert(User < FGroupSize);
  const Int64 base = Int64(Group) * 2 * FGroupSize;
  switch (Mode) {
    case loNone: return base;
    case loShare: return base + User;
    case loExcl: return base + 1;
    default: return base + FGroupSize + User;
  }
}

Integer TOSFile::GroupLength(Integer User, TLockOp Mode) const {
  switch (Mode) {
    case loShare:
    case loProbe: return 1;
    case loExcl: return FGroupSize == kLargeGroup ? FGroupSize + User : FGroupSize - 1;
    default: return 0;
  }
}

// ---- Taking and releasing ----

Integer TOSFile::GroupAlloc(Integer Group, Integer Start, Integer Fini, bool Retry, bool Downwards,
                            const String& Text) {
  CheckOpen();
  TAllocRetryOp op(this);
  op.Prepare(Text, Group, Start, Fini, Retry ? 1 : 0, Downwards);
  op.Attempt();
  if (op.FResult > 0) FGroupCounts.Incr(op.FResult);
  return op.FResult;
}

bool TOSFile::LockRead(Integer Group, Int64 Offset, Integer Length, bool Ghost, bool Retry, const String& Text) {
  CheckOpen();
  if (!FReadOp) FReadOp = std::make_unique<TReadRetryOp>(this);
  FReadOp->Prepare(Text, Group, Offset, Length, Ghost, Retry);
  FReadOp->Attempt();
  return FReadOp->FResult;
}

TLockOp TOSFile::GroupContend(Integer Group, Integer User, TLockOp Mode, bool Excl, bool Retry, bool Confirm,
                              bool Defer, const String& Text) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  TLockOp result = loNone;
  const Cardinal start = LockTimeStart(FTimeLocks);
  const Int64 gate = GroupOffset(Group, 0, loNone);
  // A deferred share request first waits until no one holds the gate exclusively.
  if (Defer && Mode == loShare && !LockRead(Group, gate, 1, true, Retry, Text)) return loNone;
  bool gateTaken = false;
  bool go = true;
  if (Mode == loExcl) {
    gateTaken = LockSys(gate, 1, true, true, Retry, Confirm, Text) == loShare;
    go = gateTaken;
  }
  if (!FContendOp) FContendOp = std::make_unique<TContendRetryOp>(this);
  if (go) {
    FContendOp->Prepare(Text, Group, User, Mode, loNone, Excl, Retry, Confirm);
    try {
      FContendOp->Attempt();
    } catch (...) {
      if (gateTaken) Unlock(gate, 1, true);
      throw;
    }
    result = FContendOp->FResult;
    if (gateTaken) Unlock(gate, 1, true);
    if (result != loNone) FGroupCounts.Incr(User);
  }
  if (FTimeLocks || LockBudgetActive) {
    TimeGrant(start, result != loNone, GroupOffset(Group, User, Mode) ^ FGhostOffset,
              std::max(GroupLength(User, Mode), 1), FContendOp->GetError());
  }
  return result;
}

TLockOp TOSFile::GroupSwitch(Integer Group, Integer User, Integer FromUser, TLockOp Mode, TLockOp From,
                             bool Excl, bool Retry, bool Confirm, bool Defer, const String& Text) {
  if (User == 0) User = FGroupMax - 1;
  if (FromUser == 0) FromUser = FGroupMax - 1;
  CheckOpen();
  TLockOp result = From;
  if (Mode == From) return result;
  const Cardinal start = LockTimeStart(FTimeLocks);
  const Int64 gate = GroupOffset(Group, 0, loNone);
  const bool needGate = Mode != loNone && (Mode == loExcl || From == loExcl);
  const bool fromNone = From == loNone;
  if (Defer && Mode == loShare && fromNone && !LockRead(Group, gate, 1, true, Retry, Text)) return From;
  bool gateTaken = false;
  bool go = true;
  if (needGate) {
    gateTaken = LockSys(gate, 1, true, true, Retry, Confirm, Text) == loShare;
    go = gateTaken;
  }
  if (!FContendOp) FContendOp = std::make_unique<TContendRetryOp>(this);
  if (go) {
    try {
      if (!fromNone) Unlock(GroupOffset(Group, FromUser, From), GroupLength(FromUser, From), true);
      FContendOp->Prepare(Text, Group, User, Mode, From, Excl, Retry, Confirm);
      FContendOp->Attempt();
      result = FContendOp->FResult;
      if (result != Mode) {
        // The switch failed: the old hold is taken back (raising when even that is refused).
        result = From;
        if (!fromNone) LockAbort(GroupOffset(Group, FromUser, From), GroupLength(FromUser, From), Excl, true, Text);
      }
    } catch (...) {
      if (gateTaken) Unlock(gate, 1, true);
      throw;
    }
    if (gateTaken) Unlock(gate, 1, true);
  }
  if (!fromNone) FGroupCounts.Decr(FromUser);
  if (result != loNone) FGroupCounts.Incr(User);
  if (FTimeLocks || LockBudgetActive) {
    TimeGrant(start, result == Mode, GroupOffset(Group, User, Mode) ^ FGhostOffset,
              std::max(GroupLength(User, Mode), 1), FContendOp->GetError());
  }
  return result;
}

void TOSFile::GroupRelease(Integer Group, Integer User, TLockOp Mode) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  if (FGroupSize != kLargeGroup && Mode == loExcl) Unlock(GroupOffset(Group, User, loProbe), 1, true);
  Unlock(GroupOffset(Group, User, Mode), GroupLength(User, Mode), true);
  FGroupCounts.Decr(User);
}

TLockOp TOSFile::GroupLockRec(Integer Group, Integer User, bool Retry, const String& Text) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  const Cardinal start = LockTimeStart(FTimeLocks);
  if (!FContendOp) FContendOp = std::make_unique<TContendRetryOp>(this);
  FContendOp->Prepare(Text, Group, User, loExcl, loNone, true, Retry, false);
  FContendOp->Attempt();
  const TLockOp result = FContendOp->FResult;
  if (result != loNone) FGroupCounts.Incr(User);
  if (FTimeLocks || LockBudgetActive) {
    TimeGrant(start, result != loNone, GroupOffset(Group, User, loExcl) ^ FGhostOffset, GroupLength(User, loExcl),
              FContendOp->GetError());
  }
  return result;
}

void TOSFile::GroupUnlockRec(Integer Group, Integer User) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  if (FGroupSize != kLargeGroup) Unlock(GroupOffset(Group, User, loProbe), 1, true);
  Unlock(GroupOffset(Group, User, loExcl), GroupLength(User, loExcl), true);
  FGroupCounts.Decr(User);
}

void TOSFile::GroupUnlockRecs(const std::vector<Integer>& Groups, Integer User) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  std::exception_ptr first;  // a group that cannot be released does not keep the others
  size_t i = 0;
  while (i < Groups.size()) {
    size_t j = i + 1;
    while (j < Groups.size() && Groups[j] == Groups[j - 1] + 1) ++j;
    bool done = false;
    if (j - i > 1) {
      std::vector<std::pair<Int64, Int64>> ranges;
      for (size_t k = i; k < j; ++k) {
        if (FGroupSize != kLargeGroup) ranges.emplace_back(GroupOffset(Groups[k], User, loProbe), 1);
        ranges.emplace_back(GroupOffset(Groups[k], User, loExcl), GroupLength(User, loExcl));
      }
      const Int64 from = GroupOffset(Groups[i], 0, loNone);
      done = UnlockSpan(from, GroupOffset(Groups[j - 1] + 1, 0, loNone) - from, std::move(ranges), true);
      if (done)
        for (size_t k = i; k < j; ++k) FGroupCounts.Decr(User);
    }
    if (!done)
      for (size_t k = i; k < j; ++k) try {
          GroupUnlockRec(Groups[k], User);
        } catch (...) {
          if (!first) first = std::current_exception();
        }
    i = j;
  }
  if (first) std::rethrow_exception(first);
}

// ---- Finding the holders ----

TLockOp TOSFile::GroupProbe(Integer Group, Integer User) {
  CheckOpen();
  const Int64 p = GroupOffset(Group, User, loProbe);
  if (LockTestOpt(p, 1, true)) {
    const Cardinal err = GetLastError();
    if (err != ERROR_LOCK_VIOLATION && err != ERROR_SHARING_VIOLATION) return loProbe;
    if (User + 1 == FGroupMax || !LockTestOpt(p + 1, 1, true)) return loExcl;
  }
  if (User == 0) User = FGroupMax - 1;
  return LockTestOpt(GroupOffset(Group, User, loShare), 1, true) ? loShare : loNone;
}

bool TOSFile::GroupScan(Integer Group, TLockOpArray& Locks) {
  CheckOpen();
  Locks.assign(size_t(std::max(FGroupMax, 0)) + 1, loNone);
  if (FGroupMax < 1) return true;
  const Integer a = LockRight(GroupOffset(Group, 1, loProbe), FGroupMax, true);
  if (a == -1) return false;
  if (a >= 1) {
    Locks[size_t(a)] = loExcl;
    return true;
  }
  TBoolArray held;
  if (LockScan(GroupOffset(Group, 1, loShare), FGroupMax, true, held) == -1) return false;
  for (Integer u = 1; u <= FGroupMax; ++u)
    if (held[size_t(u - 1)]) Locks[size_t(u)] = loShare;
  return true;
}

bool TOSFile::GroupLock(Integer Group, Integer User, const TIntArray& Users) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  const Int64 probes = GroupOffset(Group, 0, loShare) + FGroupSize + 1;
  if (Lock(probes, User, true, true) != loShare) return false;
  for (size_t i = 0; i < Users.size(); ++i) {
    const Integer u = Users[i];
    Assert(u >= 1 && u <= FGroupMax - 1);
    if (Lock(GroupOffset(Group, u, loShare), 1, true, true) != loShare) {
      const Cardinal err = GetLastError();
      for (size_t j = 0; j < i; ++j) Unlock(GroupOffset(Group, Users[j], loShare), 1, true);
      Unlock(probes, User, true);
      SetLastError(err);
      return false;
    }
  }
  return true;
}

void TOSFile::GroupUnlock(Integer Group, Integer User, const TIntArray& Users) {
  if (User == 0) User = FGroupMax - 1;
  CheckOpen();
  for (Integer u : Users) Unlock(GroupOffset(Group, u, loShare), 1, true);
  Unlock(GroupOffset(Group, 0, loShare) + FGroupSize + 1, User, true);
}

bool TOSFile::GroupExclCheck(Integer Group) { return LockTestRead(GroupOffset(Group, 0, loNone), 1, true); }

void TOSFile::GroupTestCheck(Integer Group, Integer Users) {
  if (LockReadProbe && !FReadProbe) LockTestCheck(GroupOffset(Group, 1, loShare), Users, true);
}

}  // namespace ledgora
