// Byte-range locks, the lock map, lock tests and lock groups of TOSFile, within one process
// (a second owner with its own OS handle conflicts like another process) and across real
// processes.
#include "uFileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "ChildProcess.h"
#include "OSError.h"
#include "uDiagLog.h"
#include "uException.h"
#include "uFileUtilsFixture.h"
#include "uFileUtils_Internal.h"

namespace ledgora {
namespace {

using test::OSFileTest;

Cardinal LockCalls(TOSFile* F) { return F->GetStats()->Stats.LockCount; }

TEST_F(OSFileTest, RangeTexts) {
  const Int64 ghost = Int64(1) << 62;
  struct Case {
    const char* Name;
    Int64 Offset, Length;
    Integer GroupSize;
    bool Ghost;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {"plain range", 4096, 14, 0, false, u"4096P:14"},
      {"plain range with group", 4096, 14, 262144, false, u"4096P:14 [G0:X4109]"},
      {"ghost range", 524288, 1, 262144, true, u"524288:1 [G1:0]"},
      {"ghost range already applied", ghost + 524288, 1, 262144, false, u"524288:1 [G1:0]"},
      {"exclusive range of user 7", 1, 262144 + 7, 262144, true, u"1:262151 [G0:X7]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LockRangeText(c.Offset, c.Length, ghost, c.GroupSize, c.Ghost), c.Expected);
  }
}

TEST_F(OSFileTest, NestedSharedLocksAndTheMap) {
  TOSFile* f = OpenFile("l.dat");
  TOSFile* other = OtherOwner("l.dat");
  EXPECT_EQ(f->Lock(100, 10, false, false), loShare);
  EXPECT_EQ(f->Lock(100, 10, false, false), loShare);
  EXPECT_EQ(f->LockCount(), 1);
  EXPECT_EQ(static_cast<TLockItem*>(f->GetLockMap().SeekIndex(0))->Count, 2);
  EXPECT_EQ(other->Lock(105, 1, true, false), loNone);
  f->Unlock(100, 10, false);
  EXPECT_EQ(other->Lock(105, 1, true, false), loNone) << "held once more";
  f->Unlock(100, 10, false);
  EXPECT_EQ(f->LockCount(), 0);
  EXPECT_EQ(other->Lock(105, 1, true, false), loShare);
  EXPECT_EQ(f->GetLockMap().CheckConsistency(), u"");
}

TEST_F(OSFileTest, StackedSharedLocksOfAnotherProcess) {
  TOSFile* f = OpenFile("x.dat");
  const String name = P("x.dat");
  test::ChildProcess child([&](test::ChildProcess& me) {
    TOSFile c(&AlwaysWritable);
    if (!c.Open(name, ShareAll(), cfOpenAlways, {efUnsharedFile})) return 2;
    if (c.Lock(64, 8, false, true) != loShare || c.Lock(64, 8, false, true) != loShare) return 3;
    me.Signal('2');
    for (int i = 0; i < 2; ++i) {
      me.WaitFor();
      c.Unlock(64, 8, true);
      me.Signal('u');
    }
    me.WaitFor();
    return 0;
  });
  ASSERT_EQ(child.Expect(), '2');
  EXPECT_EQ(f->Lock(70, 1, true, true), loNone);
  EXPECT_EQ(f->Lock(70, 1, false, true), loShare) << "shared locks of two processes coexist";
  f->Unlock(70, 1, true);
  child.Send('x');
  ASSERT_EQ(child.Expect(), 'u');
  EXPECT_EQ(f->Lock(70, 1, true, true), loNone) << "one level is still held";
  child.Send('x');
  ASSERT_EQ(child.Expect(), 'u');
  EXPECT_EQ(f->Lock(70, 1, true, true), loShare);
  f->Unlock(70, 1, true);
  child.Kill();
}

TEST_F(OSFileTest, OwnConflictsAreProbesWithoutASystemCall) {
  TOSFile* f = OpenFile("p.dat");
  ASSERT_EQ(f->Lock(100, 10, false, false), loShare);
  ASSERT_EQ(f->Lock(200, 10, true, true), loShare);
  const Cardinal calls = LockCalls(f);
  struct Case {
    const char* Name;
    Int64 Offset;
    Integer Length;
    bool Excl, Ghost;
  };
  const Case cases[] = {
      {"same range exclusively", 100, 10, true, false},
      {"overlapping start", 95, 10, false, false},
      {"overlapping end", 109, 5, true, false},
      {"inside", 102, 2, false, false},
      {"ghost range again", 200, 10, true, true},
      {"ghost range shared", 205, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(f->Lock(c.Offset, c.Length, c.Excl, c.Ghost), loProbe);
  }
  EXPECT_EQ(LockCalls(f), calls);
  EXPECT_EQ(f->Lock(110, 5, true, false), loShare) << "adjacent ranges do not overlap";
  EXPECT_EQ(f->LockCount(), 3);
  EXPECT_EQ(f->GetLockMap().CheckConsistency(), u"");
}

TEST_F(OSFileTest, RefusedByAnotherOwner) {
  TOSFile* f = OpenFile("o.dat");
  TOSFile* other = OtherOwner("o.dat");
  ASSERT_EQ(other->Lock(50, 10, true, false), loShare);
  Cardinal calls = LockCalls(f);
  EXPECT_EQ(f->Lock(55, 1, false, false), loNone);
  EXPECT_EQ(LockCalls(f), calls + 1) << "one try, no retry";
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(f->LockCount(), 0) << "the map entry is given back";
  LockRetryCount = 2;
  RetryTimeout = 80;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(f->LockRetry(55, 1, false, false, u"test"), loNone);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(80));
  try {
    f->LockAbort(55, 1, true, false, u"test");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Lock failed '" + P("o.dat") + u"' \r\n" + OSErrorText(ERROR_LOCK_VIOLATION));
  }
  EXPECT_EQ(f->LockCount(), 0);
}

TEST_F(OSFileTest, UnlockOfAnUnheldRange) {
  TOSFile* f = OpenFile("u.dat");
  ASSERT_EQ(f->Lock(4096, 14, false, false), loShare);
  ASSERT_EQ(f->Lock(524288, 1, true, true), loShare);
  const String held = u"4096P:14 [G0:X4109] 524288:1 [G1:0]";
  EXPECT_EQ(f->GetLocks(), held);
  struct Case {
    const char* Name;
    Int64 Offset;
    Integer Length;
    bool Ghost;
    const char16_t* Range;
  };
  const Case cases[] = {
      {"never locked", 100, 1, false, u"100P:1 [G0:100]"},
      {"same end, other start", 4100, 10, false, u"4100P:10 [G0:X4109]"},
      {"plain twin of a ghost lock", 524288, 1, false, u"524288P:1 [G1:0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      f->Unlock(c.Offset, c.Length, c.Ghost);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Unlock failed (Mem) '" + P("u.dat") + u"' " + c.Range + u" (" + held + u")");
    }
    EXPECT_EQ(f->GetLocks(), held) << "nothing changed";
  }
}

TEST_F(OSFileTest, BadLockRangesRaiseAndChangeNothing) {
  TOSFile* f = OpenFile("bad.dat");
  struct Case {
    const char* Name;
    Int64 Offset;
    Integer Length;
    bool Ghost;
  };
  const Case cases[] = {
      {"zero length", 10, 0, false},
      {"negative length", 10, -5, false},
      {"negative offset", -1, 1, false},
      {"into the reserved top", FileReservedBase, 1, false},
      {"ghost of a huge offset", Int64(1) << 62, 1, false},  // fine: 2^62 is lockable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool lockable = c.Offset == (Int64(1) << 62);
    if (lockable) {
      EXPECT_EQ(f->Lock(c.Offset, c.Length, true, c.Ghost), loShare);
      f->Unlock(c.Offset, c.Length, c.Ghost);
    } else {
      EXPECT_THROW(f->Lock(c.Offset, c.Length, true, c.Ghost), Exception);
      EXPECT_THROW(f->LockTest(c.Offset, c.Length, c.Ghost), Exception);
    }
    EXPECT_EQ(f->LockCount(), 0);
  }
  try {
    f->Lock(FileReservedBase, 1, false, false);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Lock range out of range '" + P("bad.dat") + u"' 9223372036854775552:1");
  }
}

TEST_F(OSFileTest, SoftExclusiveTakesNoOSLocks) {
  TOSFile* f = OpenFile("se.dat", ShareAll(), cfOpenAlways, {efSoftExclusive});
  TOSFile* other = OtherOwner("se.dat");
  EXPECT_TRUE(f->GetExclusive());
  EXPECT_EQ(f->Lock(10, 5, true, false), loShare);
  EXPECT_EQ(f->LockCount(), 1);
  EXPECT_EQ(other->Lock(10, 5, true, false), loShare) << "the OS was not asked";
  other->Unlock(10, 5, false);
  f->Unlock(10, 5, false);
  EXPECT_EQ(f->LockCount(), 0);
}

TEST_F(OSFileTest, ScansFindTheHeldBytes) {
  TOSFile* f = OpenFile("scan.dat");
  TOSFile* other = OtherOwner("scan.dat");
  const Int64 base = 1000;
  ASSERT_EQ(other->Lock(base + 7, 1, false, true), loShare);
  ASSERT_EQ(other->Lock(base + 41, 1, true, true), loShare);
  EXPECT_EQ(f->LockRight(base, 100, true), 42);
  EXPECT_EQ(f->LockLeft(base, 100, true), 7);
  TBoolArray held;
  const Cardinal calls = LockCalls(f);
  EXPECT_EQ(f->LockScan(base, 100, true, held), 2);
  EXPECT_LT(LockCalls(f) - calls, 40u) << "halving, not a call per byte";
  ASSERT_EQ(held.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(held[size_t(i)], i == 7 || i == 41) << i;
  EXPECT_EQ(f->LockRight(base + 50, 50, true), 0);
  EXPECT_EQ(f->LockLeft(base + 50, 50, true), 50);
  EXPECT_EQ(f->LockScan(base, 0, true, held), 0);
  EXPECT_TRUE(f->LockTest(base + 7, 1, true));
  EXPECT_FALSE(f->LockTest(base + 8, 1, true));
  EXPECT_FALSE(f->LockTestRead(base + 7, 1, true)) << "a shared lock does not stop reads";
  EXPECT_TRUE(f->LockTestRead(base + 41, 1, true)) << "an exclusive one does, far past the end";
  ASSERT_EQ(f->Lock(base + 60, 1, false, true), loShare);
  EXPECT_TRUE(f->LockTestMem(base + 60, 1, true));
  EXPECT_TRUE(f->LockTestRead(base + 59, 3, true)) << "the object's own map counts";
  EXPECT_EQ(f->LockRight(base, 100, true), 61) << "own locks are found as held too";
}

TEST_F(OSFileTest, ReadProbeCalibration) {
  LockReadProbe = true;
  TOSFile* f = OpenFile("rp.dat");
  TOSFile* other = OtherOwner("rp.dat");
  ASSERT_EQ(other->Lock(30, 1, false, true), loShare);
  f->LockTestCheck(0, 64, true);
  EXPECT_FALSE(f->GetReadProbe()) << "reads do not see a shared lock";
  other->Unlock(30, 1, true);
  ASSERT_EQ(other->Lock(30, 1, true, true), loShare);
  f->LockTestCheck(0, 64, true);
  EXPECT_TRUE(f->GetReadProbe());
  EXPECT_EQ(f->LockRight(0, 64, true), 31) << "now answered by read probes";
  f->Close();
  EXPECT_FALSE(f->GetReadProbe());
}

TEST_F(OSFileTest, SynchronisedReadsAndWrites) {
  TOSFile* f = OpenFile("sync.dat");
  f->WriteFrom(0, "0123456789", 10);
  TOSFile* other = OtherOwner("sync.dat");
  char buf[4];
  SyncLevel = slHead;
  Cardinal calls = LockCalls(f);
  f->ReadSyncFrom(2, buf, 4, slTree);
  EXPECT_EQ(LockCalls(f), calls) << "above the sync level: no lock";
  f->ReadSyncFrom(2, buf, 4, slHead);
  EXPECT_EQ(LockCalls(f), calls + 1);
  EXPECT_EQ(std::string(buf, 4), "2345");
  ASSERT_EQ(other->Lock(6, 4, true, false), loShare);
  f->ReadSyncFrom(2, buf, 4, slHead);  // exactly bytes 2-5: the neighbour's lock is no obstacle
  other->Unlock(6, 4, false);
  ASSERT_EQ(other->Lock(0, 2, false, false), loShare);
  f->WriteSyncFrom(2, "abcd", 4, slHead);
  other->Unlock(0, 2, false);
  f->ReadFrom(0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "01ab");
  EXPECT_EQ(f->LockCount(), 0) << "these locks bypass the map";
  FlushLevel = slHead;
  f->WriteSyncFrom(2, "wxyz", 4, slHead);
  EXPECT_FALSE(f->IsDirty()) << "flushed at once";
}

TEST_F(OSFileTest, LongLocksAndFailedUnlocksAreRecorded) {
  LockLongThreshold = 0;
  TOSFile* f = OpenFile("long.dat");
  f->SetTimeLocks(true);
  ASSERT_EQ(f->Lock(0, 1, true, false), loShare);
  f->Unlock(0, 1, false);
  LockLongThreshold = 60000;
  std::vector<test::TDiagRecord> recs;
  {
    std::lock_guard<std::mutex> g(test::gDiagLock);
    recs = test::gDiagRecords;
  }
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Title, u"Lock Long");
  const String grant = u"Grant " + P("long.dat") + u" (" + UTF8ToString(std::to_string(f->GetHandle())) +
                       u") 0P:1 [G0:0] Err 0 ms ";
  EXPECT_EQ(recs[0].Text.substr(0, grant.size()), grant);
  const String hold = u"Hold " + P("long.dat") + u" (" + UTF8ToString(std::to_string(f->GetHandle())) +
                      u") 0P:1 [G0:0] ms ";
  EXPECT_EQ(recs[1].Text.substr(0, hold.size()), hold);

  // An unlock the OS refuses as "not locked" is queued without a record and dropped by the
  // unlock thread; any other refusal is recorded first.
  LockRetryCount = 2;
  {
    std::lock_guard<std::mutex> g(test::gDiagLock);
    test::gDiagRecords.clear();
  }
  EXPECT_FALSE(UnlockRangeRetry(P("long.dat"), u"5P:1", f->GetHandle(), 5, 1));
  EXPECT_TRUE(test::DiagTitles().empty());
  EXPECT_FALSE(UnlockRangeRetry(P("long.dat"), u"5P:1", 9999, 5, 1));
  const auto titles = test::DiagTitles();
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], u"Unlock Failed");
  {
    std::lock_guard<std::mutex> g(test::gDiagLock);
    EXPECT_EQ(test::gDiagRecords[0].Text.substr(0, 40),
              (P("long.dat") + u" (9999) 5P:1 Err 6\r\n").substr(0, 40));
  }
  // Both requests are dropped after one attempt (158 and 6 are final).
  TUnlockThread* thread = fileutils_detail::UnlockThread();
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 400 && thread->QueueCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(thread->QueueCount(), 0);
  EXPECT_EQ(test::DiagTitles().size(), 1u) << "no deferred unlock succeeded";
}

TEST_F(OSFileTest, LongLockRecordsReachTheDiagnosticLog) {
  OSFileDiagLog = DiagLog;
  SetDiagLogFolder(UTF8ToString(Dir));
  LockLongThreshold = 0;
  TOSFile* f = OpenFile("diag.dat");
  f->SetTimeLocks(true);
  ASSERT_EQ(f->Lock(5, 1, true, false), loShare);
  SetDiagLogFolder(String());
  DoneDiagLog();
  LockLongThreshold = 60000;
  std::ifstream in(Dir + "/DIAG.LOG", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log.rfind("<Message>Lock Long,", 0), 0u) << log;
  EXPECT_NE(log.find(",Grant " + Dir + "/diag.dat ("), std::string::npos) << log;
  EXPECT_NE(log.find("5P:1 [G0:5] Err 0 ms "), std::string::npos);
}

// A lock call that fails at any point of a sequence leaves no trace: the map holds exactly
// what was granted, and once that is released another owner can take every byte.
TEST_F(OSFileTest, InjectedLockFailuresLeaveNoTrace) {
  for (Integer n = 1;; ++n) {
    SCOPED_TRACE(n);
    TOSFile* f = OpenFile("inj" + std::to_string(n) + ".dat");
    f->SetGroupMax(8);
    FileFaultSet(ffLock, n, ERROR_IO_DEVICE);
    const TLockOp a = f->Lock(10, 5, false, false);
    const TLockOp b = f->Lock(100, 1, true, true);
    const TLockOp c = f->GroupContend(0, 3, loShare, true, false, false, false, u"");
    const TLockOp d = f->GroupContend(1, 4, loExcl, true, false, false, false, u"");
    const bool fired = !FileFaultPending(ffLock);
    FileFaultClear();
    EXPECT_EQ(f->GetLockMap().CheckConsistency(), u"");
    const Integer granted = (a == loShare) + (b == loShare) + (c == loShare) + (d == loExcl);
    EXPECT_EQ(f->LockCount(), granted);
    EXPECT_EQ(granted, fired ? 3 : 4);
    if (a == loShare) f->Unlock(10, 5, false);
    if (b == loShare) f->Unlock(100, 1, true);
    if (c == loShare) f->GroupRelease(0, 3, loShare);
    if (d == loExcl) f->GroupRelease(1, 4, loExcl);
    EXPECT_EQ(f->LockCount(), 0);
    TOSFile* other = OtherOwner("inj" + std::to_string(n) + ".dat");
    EXPECT_EQ(other->Lock(0, 200, true, false), loShare);
    EXPECT_EQ(other->Lock(0, 4 * 262144, true, true), loShare) << "no ghost byte left held";
    if (!fired) break;
  }
}

// ---- Lock groups ----

class GroupTest : public OSFileTest {
 protected:
  TOSFile* Group(const std::string& Name, bool Unshared = false) {
    TOSFile* f = Unshared ? OtherOwner(Name) : OpenFile(Name);
    f->SetGroupMax(10);
    return f;
  }
};

TEST_F(GroupTest, OffsetsAndLengths) {
  TOSFile* f = Group("g.dat");
  const Int64 gs = 262144;
  EXPECT_EQ(f->GroupOffset(3, 0, loNone), 3 * 2 * gs);
  EXPECT_EQ(f->GroupOffset(3, 5, loShare), 3 * 2 * gs + 5);
  EXPECT_EQ(f->GroupOffset(3, 5, loExcl), 3 * 2 * gs + 1);
  EXPECT_EQ(f->GroupOffset(3, 5, loProbe), 3 * 2 * gs + gs + 5);
  EXPECT_EQ(f->GroupLength(5, loExcl), gs + 5);
  EXPECT_EQ(f->GroupLength(5, loShare), 1);
  EXPECT_EQ(f->GroupLength(5, loNone), 0);
  EXPECT_THROW(f->GroupOffset(0, Integer(gs), loShare), EAssertionFailed);
  f->SetGroupSize(64);
  EXPECT_EQ(f->GroupLength(5, loExcl), 63);
}

TEST_F(GroupTest, SharesAgainstAnExclusiveAcrossProcesses) {
  TOSFile* f = Group("grp.dat");
  const String name = P("grp.dat");
  auto sharer = [&](Integer User) {
    return [&, User](test::ChildProcess& me) {
      TOSFile c(&AlwaysWritable);
      if (!c.Open(name, ShareAll(), cfOpenAlways, {efUnsharedFile})) return 2;  // not the inherited handle
      c.SetGroupMax(10);
      if (c.GroupContend(0, User, loShare, true, false, false, false, u"") != loShare) return 3;
      me.Signal('S');
      me.WaitFor();
      c.GroupRelease(0, User, loShare);
      me.Signal('R');
      me.WaitFor();
      return 0;
    };
  };
  test::ChildProcess a(sharer(3));
  test::ChildProcess b(sharer(5));
  ASSERT_EQ(a.Expect(), 'S');
  ASSERT_EQ(b.Expect(), 'S');
  EXPECT_EQ(f->GroupContend(0, 7, loExcl, true, false, false, false, u""), loNone);
  TLockOpArray locks;
  ASSERT_TRUE(f->GroupScan(0, locks));
  ASSERT_EQ(locks.size(), 11u);
  for (Integer u = 1; u <= 10; ++u) EXPECT_EQ(locks[size_t(u)], (u == 3 || u == 5) ? loShare : loNone) << u;
  EXPECT_EQ(f->GroupProbe(0, 3), loShare);
  EXPECT_EQ(f->GroupProbe(0, 4), loNone);
  a.Send('x');
  ASSERT_EQ(a.Expect(), 'R');
  EXPECT_EQ(f->GroupContend(0, 7, loExcl, true, false, false, false, u""), loNone) << "user 5 still shares";
  b.Send('x');
  ASSERT_EQ(b.Expect(), 'R');
  EXPECT_EQ(f->GroupContend(0, 7, loExcl, true, false, false, false, u""), loExcl);
  EXPECT_EQ(f->GetGroupCounts().Count(7), 1);
  f->GroupRelease(0, 7, loExcl);
  EXPECT_EQ(f->GetGroupCounts().Count(7), 0);
  EXPECT_EQ(f->LockCount(), 0);
}

TEST_F(GroupTest, ScanAndProbeFindTheExclusiveHolderUntilItDies) {
  TOSFile* f = Group("ex.dat");
  const String name = P("ex.dat");
  test::ChildProcess holder([&](test::ChildProcess& me) {
    TOSFile c(&AlwaysWritable);
    if (!c.Open(name, ShareAll(), cfOpenAlways, {efUnsharedFile})) return 2;  // not the inherited handle
    c.SetGroupMax(10);
    if (c.GroupContend(2, 7, loExcl, true, false, false, false, u"") != loExcl) return 3;
    me.Signal('X');
    me.WaitFor();
    return 0;
  });
  ASSERT_EQ(holder.Expect(), 'X');
  TLockOpArray locks;
  ASSERT_TRUE(f->GroupScan(2, locks));
  for (Integer u = 1; u <= 10; ++u) EXPECT_EQ(locks[size_t(u)], u == 7 ? loExcl : loNone) << u;
  EXPECT_EQ(f->GroupProbe(2, 7), loExcl);
  EXPECT_EQ(f->GroupContend(2, 4, loShare, true, false, false, false, u""), loNone);
  ASSERT_TRUE(f->GroupScan(1, locks)) << "other groups are free";
  for (Integer u = 1; u <= 10; ++u) EXPECT_EQ(locks[size_t(u)], loNone);
  holder.Kill();
  ASSERT_TRUE(f->GroupScan(2, locks));
  for (Integer u = 1; u <= 10; ++u) EXPECT_EQ(locks[size_t(u)], loNone) << "a dead process holds nothing";
  EXPECT_EQ(f->GroupContend(2, 4, loShare, true, false, false, false, u""), loShare);
}

TEST_F(GroupTest, AllocFindsTheFirstFreeSlot) {
  TOSFile* f = Group("alloc.dat");
  TOSFile* other = Group("alloc.dat", true);
  for (Integer u = 1; u <= 4; ++u) ASSERT_EQ(other->GroupAlloc(0, 1, 10, false, false, u""), u);
  EXPECT_EQ(f->GroupAlloc(0, 1, 10, false, false, u""), 5);
  EXPECT_EQ(f->GroupAlloc(0, 1, 10, false, true, u""), 10);
  EXPECT_EQ(f->GetGroupCounts().Count(5), 1);
  for (Integer u = 6; u <= 9; ++u) ASSERT_EQ(other->GroupAlloc(0, 1, 10, false, false, u""), u);
  EXPECT_EQ(f->GroupAlloc(0, 1, 10, false, false, u""), 0) << "all taken";
  EXPECT_EQ(f->GroupAlloc(0, 5, 4, false, false, u""), 0) << "empty interval";
}

TEST_F(GroupTest, RefusedSwitchKeepsTheOldHold) {
  TOSFile* f = Group("sw.dat");
  TOSFile* other = Group("sw.dat", true);
  ASSERT_EQ(f->GroupContend(0, 3, loShare, true, false, false, false, u""), loShare);
  ASSERT_EQ(other->GroupContend(0, 5, loShare, true, false, false, false, u""), loShare);
  EXPECT_EQ(f->GroupSwitch(0, 3, 3, loExcl, loShare, true, false, false, false, u""), loShare);
  EXPECT_EQ(other->GroupProbe(0, 3), loShare) << "the share slot was taken back";
  EXPECT_EQ(f->GetGroupCounts().Count(3), 1);
  other->GroupRelease(0, 5, loShare);
  EXPECT_EQ(f->GroupSwitch(0, 3, 3, loExcl, loShare, true, false, false, false, u""), loExcl);
  EXPECT_EQ(other->GroupProbe(0, 3), loExcl);
  EXPECT_EQ(f->GroupSwitch(0, 3, 3, loShare, loExcl, true, false, false, false, u""), loShare);
  EXPECT_EQ(other->GroupProbe(0, 3), loShare);
  f->GroupRelease(0, 3, loShare);
  EXPECT_EQ(f->LockCount(), 0);
  EXPECT_EQ(f->GetGroupCounts().Count(3), 0);
}

TEST_F(GroupTest, UserZeroIsTheLastSlot) {
  TOSFile* f = Group("z.dat");
  TOSFile* other = Group("z.dat", true);
  ASSERT_EQ(f->GroupContend(0, 0, loShare, true, false, false, false, u""), loShare);
  EXPECT_EQ(other->GroupProbe(0, 9), loShare);
  TLockOpArray locks;
  ASSERT_TRUE(other->GroupScan(0, locks));
  EXPECT_EQ(locks[9], loShare);
  f->GroupRelease(0, 0, loShare);
  EXPECT_EQ(f->GetGroupCounts().Count(9), 0);
  ASSERT_EQ(f->GroupLockRec(0, 0, false, u""), loExcl);
  ASSERT_TRUE(other->GroupScan(0, locks));
  EXPECT_EQ(locks[9], loExcl);
  f->GroupUnlockRec(0, 0);
  EXPECT_EQ(f->LockCount(), 0);
}

TEST_F(GroupTest, SmallGroupSizeLocksTheProbeByteApart) {
  TOSFile* f = Group("small.dat");
  TOSFile* other = Group("small.dat", true);
  f->SetGroupSize(64);
  other->SetGroupSize(64);
  ASSERT_EQ(f->GroupContend(1, 4, loExcl, true, false, false, false, u""), loExcl);
  EXPECT_EQ(f->LockCount(), 2) << "exclusive range and probe byte";
  EXPECT_EQ(other->GroupProbe(1, 4), loExcl);
  EXPECT_EQ(other->GroupContend(1, 6, loShare, true, false, false, false, u""), loNone);
  f->GroupRelease(1, 4, loExcl);
  EXPECT_EQ(f->LockCount(), 0);
  EXPECT_EQ(other->GroupProbe(1, 4), loNone);
}

// Record locks of groups that follow each other go back together, and the result is the same
// as one by one: every group is free for another owner and the counts are down. A lock the
// object still holds inside the run (a byte of group 6 no record lock covers) stays, its run
// then being given back group by group. Both group sizes: the small one locks probe bytes apart.
TEST_F(GroupTest, RecordLocksOfARunGoBackTogether) {
  struct Case {
    const char* Name;
    Integer GroupSize;
    bool KeepOne;  // the object also holds the last byte of group 6
  };
  const Case cases[] = {
      {"large groups", 262144, false},
      {"small groups", 64, false},
      {"another lock inside the run", 262144, true},
      {"small groups, another lock inside", 64, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = "run" + std::to_string(++n) + ".dat";
    TOSFile* f = Group(name);
    TOSFile* other = Group(name, true);
    f->SetGroupSize(c.GroupSize);
    other->SetGroupSize(c.GroupSize);
    const std::vector<Integer> groups{2, 5, 6, 7, 9};
    for (Integer g : groups) ASSERT_EQ(f->GroupLockRec(g, 3, false, u""), loExcl);
    const Int64 kept = f->GroupOffset(7, 0, loNone) - 1;
    if (c.KeepOne) {
      ASSERT_EQ(f->Lock(kept, 1, false, true), loShare);
    }
    f->GroupUnlockRecs(groups, 3);
    EXPECT_EQ(f->GetGroupCounts().Count(3), 0);
    EXPECT_EQ(f->LockCount(), c.KeepOne ? 1 : 0);
    for (Integer g : groups) {
      SCOPED_TRACE(g);
      EXPECT_EQ(other->GroupProbe(g, 3), loNone);
      EXPECT_EQ(other->GroupLockRec(g, 5, false, u""), loExcl);
      other->GroupUnlockRec(g, 5);
    }
    if (c.KeepOne) {
      EXPECT_EQ(other->Lock(kept, 1, true, true), loNone) << "the other lock is still held";
      f->Unlock(kept, 1, true);
    }
    EXPECT_EQ(f->LockCount(), 0);
    EXPECT_EQ(other->LockCount(), 0);
  }
}

TEST_F(GroupTest, GroupLockTakesProbesAndSlotsAllOrNothing) {
  TOSFile* f = Group("gl.dat");
  TOSFile* other = Group("gl.dat", true);
  ASSERT_EQ(other->GroupContend(0, 6, loShare, true, false, false, false, u""), loShare);
  EXPECT_FALSE(f->GroupLock(0, 3, {2, 6}));
  EXPECT_EQ(f->LockCount(), 0) << "nothing kept";
  EXPECT_TRUE(f->GroupLock(0, 3, {2, 4}));
  EXPECT_EQ(f->LockCount(), 3);
  EXPECT_EQ(other->GroupContend(0, 2, loShare, true, false, false, false, u""), loNone);
  f->GroupUnlock(0, 3, {2, 4});
  EXPECT_EQ(f->LockCount(), 0);
  EXPECT_THROW(f->GroupLock(0, 3, {10}), EAssertionFailed);
}

TEST_F(GroupTest, DeferredShareWaitsForTheGate) {
  TOSFile* f = Group("gate.dat");
  const String name = P("gate.dat");
  test::ChildProcess gate([&](test::ChildProcess& me) {
    TOSFile c(&AlwaysWritable);
    if (!c.Open(name, ShareAll(), cfOpenAlways, {efUnsharedFile})) return 2;  // not the inherited handle
    if (c.Lock(c.GroupOffset(0, 0, loNone), 1, true, true) != loShare) return 3;
    me.Signal('G');
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.Unlock(c.GroupOffset(0, 0, loNone), 1, true);
    me.Signal('U');
    me.WaitFor();
    return 0;
  });
  ASSERT_EQ(gate.Expect(), 'G');
  EXPECT_TRUE(f->GroupExclCheck(0));
  RetryTimeout = 5000;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(f->GroupContend(0, 3, loShare, true, true, false, true, u"deferred"), loShare);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  EXPECT_EQ(gate.Expect(), 'U');
  EXPECT_FALSE(f->GroupExclCheck(0));
  f->GroupRelease(0, 3, loShare);
}

TEST_F(GroupTest, RetryProbeNamesTheHolders) {
  TOSFile* f = Group("probe.dat");
  TOSFile* other = Group("probe.dat", true);
  ASSERT_EQ(other->GroupContend(4, 6, loShare, true, false, false, false, u""), loShare);
  struct TProbeOp : TContendRetryOp {
    using TContendRetryOp::TContendRetryOp;
  } op(f);
  op.Prepare(u"", 4, 2, loExcl, loNone, true, false, false);
  TLockOpArray locks;
  op.Probe(locks);
  ASSERT_EQ(locks.size(), 11u);
  EXPECT_EQ(locks[0], loShare) << "the scan succeeded";
  EXPECT_EQ(locks[6], loShare);
  EXPECT_EQ(locks[2], loNone);
}

// Bytes a file's users lock only at ghost offsets are read and written without testing other
// handles' locks; below the start of that span, across it, and once the file is closed and
// opened again, the test still refuses a range another handle holds.
TEST_F(OSFileTest, LockFreeSpanSkipsTheLockTestOnlyInsideIt) {
  TOSFile* f = OpenFile("free.dat");
  TOSFile* other = OtherOwner("free.dat");
  const std::string bytes(64, 'x');
  f->WriteFrom(0, bytes.data(), 64);
  ASSERT_EQ(other->Lock(8, 4, true, false), loShare);
  ASSERT_EQ(other->Lock(40, 4, true, false), loShare);  // made here only to show the test is skipped
  struct Case {
    const char* Name;
    Int64 Offset;
    Integer Count;
    bool Refused;
  };
  const Case cases[] = {
      {"below the span", 8, 4, true},
      {"across its start", 28, 16, true},
      {"inside the span", 40, 4, false},
  };
  char buf[16] = {};
  f->SetLockFreeFrom(32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(f->ReadOffset(c.Offset, buf, c.Count) < 0, c.Refused);
    EXPECT_EQ(f->WriteOffset(c.Offset, bytes.data(), c.Count) < 0, c.Refused);
  }
  f->Close();
  f->OpenAbort(P("free.dat"), ShareAll(), cfOpenAlways, {});
  EXPECT_LT(f->ReadOffset(40, buf, 4), 0) << "the span is the open file's, not the object's";
  other->Unlock(8, 4, false);
  other->Unlock(40, 4, false);
}

}  // namespace
}  // namespace ledgora
