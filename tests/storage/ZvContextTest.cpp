#include "ZvContext.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DBTypes.h"
#include "Strings.h"
#include "ZvShared.h"
#include "ZvWriteGate.h"
#include "uDateUtils.h"
#include "uDiagLog.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

std::string U8(const String& S) { return StringToUTF8(S); }

template <typename F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const Exception& E) {
    return U8(E.Message());
  }
  return "<no error>";
}

// A stand-in for the multi-table commit: it records the steps it is asked to run, the state
// the context is in at each, and fails or blocks at a named step when told.
class StandInPhases : public IzvCommitPhases {
 public:
  explicit StandInPhases(TzvContext& C) : Ctx(C) {}
  TzvContext& Ctx;
  std::vector<std::string> Log;
  std::vector<TzvContextState> States;
  std::string FailAt;                 // the step that raises
  std::function<void()> OnCapture;    // runs inside the capture, after its state step
  std::function<void()> OnCommitAll;  // runs inside the write phase
  std::map<Integer, Integer> AutoMap;
  Integer Shares = 0;
  bool FlushForce = false;
  Integer Writes = 0;  // write phases that ran

  void Step(const char* Name) {
    Log.push_back(Name);
    States.push_back(Ctx.GetState());
    if (FailAt == Name) throw EDatabaseError(S("step failed"));
  }
  Integer ShareCount() const override { return Shares; }
  void ClearShares() override { Shares = 0; Log.push_back("ClearShares"); }
  void ClearAutoMap() override { AutoMap.clear(); }
  bool FindSurrogate(Integer Temp, Integer& Committed) const override {
    auto it = AutoMap.find(Temp);
    if (it == AutoMap.end()) return false;
    Committed = it->second;
    return true;
  }
  void Collect() override { Step("Collect"); }
  void Capture() override {
    Step("Capture");
    Ctx.StateToAcquire();
    if (OnCapture) OnCapture();
  }
  void CommitAll() override {
    Step("CommitAll");
    ++Writes;
    if (OnCommitAll) OnCommitAll();
  }
  void ReleaseWrite() override { Step("ReleaseWrite"); }
  void RevertAll() override { Step("RevertAll"); }
  void ReleaseAll() override { Step("ReleaseAll"); }
  void RefreshMemTables() override { Step("RefreshMemTables"); }
  void SendAllEvents() override { Step("SendAllEvents"); }
  void RelRecsAll() override { Step("RelRecsAll"); }
  void FlushFiles(bool Force) override {
    FlushForce = Force;
    Step("FlushFiles");
  }
  void DropFiles() override { Step("DropFiles"); }
  void CancelTables() override { Step("CancelTables"); }
  void RevertEvents() override { Step("RevertEvents"); }
  size_t Count(const std::string& Name) const { return std::count(Log.begin(), Log.end(), Name); }
};

class StandInDatabase : public TComponent, public IzvContextDatabase {
 public:
  bool Trace = false;
  Cardinal LockLong = 60000;
  std::vector<std::string> Calls;
  bool TranTrace() const override { return Trace; }
  void UpdateCaches(bool Dirty) override { Calls.push_back(Dirty ? "Update+" : "Update-"); }
  void CheckCaches(bool Dirty) override { Calls.push_back(Dirty ? "Check+" : "Check-"); }
  Cardinal LockLongMSecs() const override { return LockLong; }
};

// Lets the tests reach the counters the database layer never sets directly.
class TestContext : public TzvContext {
 public:
  using TzvContext::TzvContext;
  using TzvContext::FSurrCount;
};

class ZvContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommitPhasesFactory([this](TzvContext& C) {
      auto p = std::make_unique<StandInPhases>(C);
      Phases = p.get();
      return p;
    });
    Db = std::make_unique<StandInDatabase>();
    Ctx = new TestContext(Db.get());  // owned by the database
  }
  void TearDown() override {
    Db.reset();
    SetCommitPhasesFactory(nullptr);
    SetBeforeCommitHook(nullptr);
    SetAfterCommitHook(nullptr);
  }
  std::vector<std::string> Log() const { return Phases->Log; }

  StandInPhases* Phases = nullptr;
  std::unique_ptr<StandInDatabase> Db;
  TestContext* Ctx = nullptr;
};

using Steps = std::vector<std::string>;

const Steps kCommitSteps = {"Collect", "Capture", "CommitAll", "ReleaseWrite", "ReleaseAll",
                            "RefreshMemTables", "SendAllEvents", "RelRecsAll", "FlushFiles",
                            "ClearShares"};
const Steps kAbortSteps = {"Collect", "CancelTables", "RevertAll", "RevertEvents", "ReleaseAll",
                           "RefreshMemTables", "RelRecsAll", "DropFiles", "ClearShares"};

TEST_F(ZvContextTest, OnlyTheOutermostCommitRunsThePhases) {
  for (int depth = 1; depth <= 4; ++depth) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    for (int i = 0; i < depth; ++i) Ctx->StartTrans();
    Phases->Log.clear();
    for (int i = depth; i > 1; --i) {
      Ctx->CommitTrans(fmDefault, false);
      EXPECT_TRUE(Phases->Log.empty()) << "a nested commit wrote";
      EXPECT_EQ(Ctx->GetTransactionDepth(), i - 1);
      EXPECT_TRUE(Ctx->InTransaction(true));
    }
    Ctx->CommitTrans(fmDefault, false);
    EXPECT_EQ(Log(), kCommitSteps);
    EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
    EXPECT_EQ(Ctx->GetState(), zvFinish);
    EXPECT_EQ(Ctx->GetCommitCount(), static_cast<Cardinal>(depth));
  }
  EXPECT_EQ(MessageOf([&] { Ctx->CommitTrans(); }), "Transaction not active");
}

TEST_F(ZvContextTest, StateAtEachCommitStep) {
  Ctx->StartTrans();
  bool inTransDuringWrite = true;
  Phases->OnCommitAll = [&] { inTransDuringWrite = Ctx->InTransaction(true); };
  Ctx->CommitTrans();
  // State seen on entry to each step (the capture makes its own swap after its first test).
  const std::vector<TzvContextState> expected = {zvStart,  zvStart,  zvCommit, zvCommit, zvCommit,
                                                 zvCommit, zvCommit, zvCommit, zvCommit};
  std::vector<TzvContextState> seen(Phases->States.begin(), Phases->States.end());
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(inTransDuringWrite) << "a commit that writes cannot take changes";
  EXPECT_FALSE(Ctx->InTransaction(false));
}

TEST_F(ZvContextTest, RollbackAtAnyDepthDoomsTheTransaction) {
  struct Row {
    const char* name;
    int depth;      // levels started
    int rollAt;     // the depth at which the rollback happens
  };
  const Row rows[] = {{"outermost", 1, 1}, {"second of two", 2, 2}, {"third of three", 3, 3},
                      {"second of three", 3, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int i = 0; i < r.depth; ++i) Ctx->StartTrans();
    for (int d = r.depth; d > r.rollAt; --d) Ctx->CommitTrans();
    Phases->Log.clear();
    Db->Calls.clear();
    Ctx->RollbackTrans();
    if (r.rollAt > 1) {
      EXPECT_TRUE(Phases->Log.empty()) << "an inner rollback ran the abort";
      EXPECT_EQ(Ctx->GetState(), zvRollback);
      EXPECT_EQ(MessageOf([&] { Ctx->StartTrans(); }), "Transaction aborted");
      EXPECT_EQ(MessageOf([&] { Ctx->CommitTrans(); }), "Transaction aborted");
      EXPECT_EQ(Ctx->GetTransactionDepth(), r.rollAt - 1);
      while (Ctx->GetTransactionDepth() > 0) Ctx->RollbackTrans();
    }
    EXPECT_EQ(Log(), kAbortSteps);
    EXPECT_EQ(Phases->Count("CommitAll"), 0u);
    EXPECT_EQ(Db->Calls, (std::vector<std::string>{"Check+"}));
    EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
    // Rolling back again does nothing; committing finds no transaction.
    Phases->Log.clear();
    Ctx->RollbackTrans();
    EXPECT_TRUE(Phases->Log.empty());
    EXPECT_EQ(MessageOf([&] { Ctx->CommitTrans(); }), "Transaction not active");
    // A rolled-back context starts a new transaction.
    Ctx->StartTrans();
    EXPECT_EQ(Ctx->GetState(), zvStart);
    Ctx->CommitTrans();
    EXPECT_EQ(Ctx->GetState(), zvFinish);
  }
}

TEST_F(ZvContextTest, AbortFromTheDatabaseEndsEveryLevel) {
  Ctx->StartTrans();
  Ctx->StartTrans();
  Ctx->StartTrans();
  Phases->Log.clear();
  Ctx->AbortTrans();
  EXPECT_EQ(Log(), kAbortSteps);
  EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
  EXPECT_FALSE(Ctx->InTransaction(false));
  EXPECT_EQ(Ctx->GetState(), zvRollback);
  Ctx->StartTrans();
  EXPECT_TRUE(Ctx->InTransaction(false));
  EXPECT_TRUE(Ctx->InTransaction(true));
  Ctx->CommitTrans();
}

TEST_F(ZvContextTest, FailingPhasesLeaveTheDepthForTheCallersRollback) {
  struct Row {
    const char* failAt;
    Steps steps;
    TzvContextState stateAfter;
  };
  const Row rows[] = {
      {"Collect", {"Collect"}, zvStart},
      {"Capture", {"Collect", "Capture", "RevertAll", "ReleaseAll", "RefreshMemTables"}, zvStart},
      {"CommitAll",
       {"Collect", "Capture", "CommitAll", "ReleaseWrite", "RevertAll", "ReleaseAll",
        "RefreshMemTables"},
       zvCommit},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.failAt);
    StandInDatabase db;
    TzvContext* c = new TzvContext(&db);
    c->StartTrans();
    Phases->Log.clear();
    Phases->FailAt = r.failAt;
    EXPECT_EQ(MessageOf([&] { c->CommitTrans(); }), "step failed");
    EXPECT_EQ(Phases->Log, r.steps);
    EXPECT_EQ(c->GetTransactionDepth(), 1);
    EXPECT_EQ(c->GetState(), r.stateAfter);
    // A failed write phase keeps refusing the watchdog until the caller rolls back.
    if (r.stateAfter == zvCommit) {
      EXPECT_FALSE(c->TrySafeAbort());
    }
    Phases->FailAt.clear();
    Phases->Log.clear();
    c->RollbackTrans();
    EXPECT_EQ(Phases->Log, kAbortSteps);
    EXPECT_EQ(c->GetTransactionDepth(), 0);
    EXPECT_EQ(c->GetState(), zvRollback);
    EXPECT_TRUE(c->TrySafeAbort());
  }
}

TEST_F(ZvContextTest, ErrorsAfterTheWritesEndTheTransaction) {
  // The files hold the commit by then: the error passes on, the transaction is over, and a
  // rollback must not revert it or drop the files' cached writes.
  const Steps head = {"Collect", "Capture", "CommitAll", "ReleaseWrite", "ReleaseAll",
                      "RefreshMemTables"};
  struct Row {
    const char* failAt;
    Steps tail;
  };
  const Row rows[] = {
      {"ReleaseAll", {"RelRecsAll", "FlushFiles", "ClearShares"}},
      {"RefreshMemTables", {"RelRecsAll", "FlushFiles", "ClearShares"}},
      {"RelRecsAll", {"SendAllEvents", "RelRecsAll", "ClearShares"}},
      {"FlushFiles", {"SendAllEvents", "RelRecsAll", "FlushFiles", "ClearShares"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.failAt);
    StandInDatabase db;
    TzvContext* c = new TzvContext(&db);
    c->StartTrans();
    Phases->Log.clear();
    Phases->FailAt = r.failAt;
    EXPECT_EQ(MessageOf([&] { c->CommitTrans(fmAll); }), "step failed");
    Steps expected = head;
    expected.insert(expected.end(), r.tail.begin(), r.tail.end());
    EXPECT_EQ(Phases->Log, expected);
    EXPECT_EQ(c->GetTransactionDepth(), 0);
    EXPECT_EQ(c->GetState(), zvFinish);
    Phases->Log.clear();
    c->RollbackTrans();
    EXPECT_TRUE(Phases->Log.empty());
    EXPECT_TRUE(c->TrySafeAbort());
  }
}

TEST_F(ZvContextTest, SafeAbortRules) {
  struct Row {
    const char* name;
    std::function<void(TzvContext&)> setup;
    bool granted;
  };
  const Row rows[] = {
      {"between transactions", [](TzvContext&) {}, true},
      {"after a finished commit", [](TzvContext& c) { c.StartTrans(); c.CommitTrans(); }, true},
      {"inside an open transaction", [](TzvContext& c) { c.StartTrans(); c.StartTrans(); }, true},
      {"after a rollback", [](TzvContext& c) { c.StartTrans(); c.RollbackTrans(); }, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StandInDatabase db;
    TzvContext* c = new TzvContext(&db);
    r.setup(*c);
    Integer depth = c->GetTransactionDepth();
    EXPECT_EQ(c->TrySafeAbort(), r.granted);
    EXPECT_EQ(c->GetState(), zvAborted);
    EXPECT_TRUE(c->TrySafeAbort()) << "a second request is granted again";
    EXPECT_EQ(c->GetTransactionDepth(), depth);
    if (depth > 0) {
      EXPECT_EQ(MessageOf([&] { c->StartTrans(); }), "Transaction aborted");
      EXPECT_EQ(MessageOf([&] { c->CommitTrans(); }), "Transaction aborted");
      EXPECT_EQ(MessageOf([&] { c->AddAfterTable(c); }), "Transaction aborted");
      // The granted abort leaves memory and locks alone: no abort steps run.
      Phases->Log.clear();
      c->RollbackTrans();
      c->RollbackTrans();
      EXPECT_TRUE(Phases->Log.empty());
      EXPECT_EQ(c->GetTransactionDepth(), 0);
    }
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(MessageOf([&] { c->StartTrans(); }), "Transaction aborted");
    EXPECT_EQ(c->GetState(), zvAborted);
  }
}

TEST_F(ZvContextTest, GrantDuringCaptureStopsTheCommitBeforeItsFirstWrite) {
  Ctx->StartTrans();
  bool granted = false;
  Phases->OnCapture = [&] { granted = Ctx->TrySafeAbort(); };
  EXPECT_EQ(MessageOf([&] { Ctx->CommitTrans(); }), "Transaction aborted");
  EXPECT_TRUE(granted);
  EXPECT_EQ(Phases->Writes, 0);
  EXPECT_EQ(Phases->Count("ReleaseWrite"), 1u) << "the write permission goes back";
  EXPECT_EQ(Phases->Count("RevertAll"), 1u);
  EXPECT_EQ(Phases->Count("ReleaseAll"), 1u);
  EXPECT_EQ(Ctx->GetState(), zvAborted);
}

TEST_F(ZvContextTest, GrantDuringCollectFailsTheCapture) {
  Ctx->StartTrans();
  // The watchdog's grant lands before the capture's own state step.
  EXPECT_TRUE(Ctx->TrySafeAbort());
  EXPECT_EQ(MessageOf([&] { Ctx->StateToAcquire(); }), "Transaction aborted");
  EXPECT_EQ(MessageOf([&] { Ctx->StateToCommit(); }), "Transaction aborted");
}

// A latch that holds a phase open until the test lets it go.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  void Hold() {
    std::unique_lock<std::mutex> l(m);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return released; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(m);
    released = true;
    cv.notify_all();
  }
};

TEST_F(ZvContextTest, WatchdogIsRefusedWhileTheWriteIsHeldOpen) {
  Gate gate;
  Phases->OnCommitAll = [&] { gate.Hold(); };
  Ctx->StartTrans();
  std::thread request([&] { Ctx->CommitTrans(); });
  gate.WaitEntered();
  bool refused[3];
  for (bool& r : refused) r = !Ctx->TrySafeAbort();  // from the watchdog's thread (this one)
  gate.Release();
  request.join();
  for (bool r : refused) EXPECT_TRUE(r);
  EXPECT_EQ(Ctx->GetState(), zvFinish);
  EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
  EXPECT_TRUE(Ctx->TrySafeAbort()) << "granted once the commit has finished";
  EXPECT_EQ(MessageOf([&] { Ctx->StartTrans(); }), "Transaction aborted");
}

// The write guard of the commit: held through the flush of a good commit; given back by a
// failed write phase while its error is still in flight, so what ends the guard on an error
// (the write journal's take-back) runs before the revert reads the files again.
TEST_F(ZvContextTest, WriteGuardSpansTheCommitAndEndsWithAFailedWritePhase) {
  struct Case {
    const char* FailAt;
    Integer AtRevert;  // writes in progress when the revert runs; -1: no revert
    Integer AtFlush;   // when the files are flushed; -1: no flush
  };
  for (const Case& k : {Case{"", -1, 1}, Case{"CommitAll", 0, -1}, Case{"Capture", 0, -1}}) {
    SCOPED_TRACE(k.FailAt);
    Integer atRevert = -1, atFlush = -1;
    struct Probe : StandInPhases {
      using StandInPhases::StandInPhases;
      Integer* Revert = nullptr;
      Integer* Flush = nullptr;
      void RevertAll() override {
        *Revert = WritesInProgress();
        StandInPhases::RevertAll();
      }
      void FlushFiles(bool Force) override {
        *Flush = WritesInProgress();
        StandInPhases::FlushFiles(Force);
      }
    };
    SetCommitPhasesFactory([&](TzvContext& C) {
      auto p = std::make_unique<Probe>(C);
      p->Revert = &atRevert;
      p->Flush = &atFlush;
      p->FailAt = k.FailAt;
      return p;
    });
    TzvContext ctx(nullptr);
    ctx.StartTrans();
    const std::string error = MessageOf([&] { ctx.CommitTrans(); });
    EXPECT_EQ(error == "<no error>", *k.FailAt == 0) << error;
    EXPECT_EQ(atRevert, k.AtRevert);
    EXPECT_EQ(atFlush, k.AtFlush);
    EXPECT_EQ(WritesInProgress(), 0);
    ctx.RollbackTrans();
  }
}

TEST_F(ZvContextTest, AnotherDatabasesCommitKeepsTheWatchdogOut) {
  // The watchdog asks the company database while the system database's commit writes: the
  // process must not end under that commit either.
  StandInDatabase systemDb;
  TzvContext* system = new TzvContext(&systemDb);
  Gate gate;
  Phases->OnCommitAll = [&] { gate.Hold(); };
  system->StartTrans();
  std::thread request([&] { system->CommitTrans(); });
  gate.WaitEntered();
  bool during = Ctx->TrySafeAbort();
  gate.Release();
  request.join();
  EXPECT_FALSE(during);
  EXPECT_EQ(Ctx->GetState(), zvStart);
  EXPECT_EQ(WritesInProgress(), 0);
  EXPECT_TRUE(Ctx->TrySafeAbort());
}

TEST_F(ZvContextTest, WatchdogIsGrantedWhileTheCaptureIsHeldOpen) {
  Gate gate;
  Phases->OnCapture = [&] { gate.Hold(); };
  Ctx->StartTrans();
  std::string error;
  std::thread request([&] { error = MessageOf([&] { Ctx->CommitTrans(); }); });
  gate.WaitEntered();
  bool granted = Ctx->TrySafeAbort();
  gate.Release();
  request.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(error, "Transaction aborted");
  EXPECT_EQ(Phases->Writes, 0);
}

TEST_F(ZvContextTest, WatchdogIsRefusedWhileAnyTableWriteIsInProgress) {
  // Outside any transaction: a single record write holds the gate.
  {
    TzvWriteGuard write;
    EXPECT_EQ(WritesInProgress(), 1);
    std::thread watchdog([&] { EXPECT_FALSE(Ctx->TrySafeAbort()); });
    watchdog.join();
    EXPECT_EQ(Ctx->GetState(), zvStart);
  }
  EXPECT_EQ(WritesInProgress(), 0);
  EXPECT_TRUE(Ctx->TrySafeAbort());
}

TEST(ZvWriteGateTest, NoWriteStartsWhileAnAbortIsBeingDecided) {
  ASSERT_TRUE(BeginSafeAbortCheck());
  EXPECT_FALSE(BeginSafeAbortCheck()) << "one decision at a time";
  std::atomic<bool> arrived{false}, writing{false};
  std::thread writer([&] {
    arrived = true;
    TzvWriteGuard g;
    writing = true;
  });
  clockid_t writerClock;
  ASSERT_EQ(pthread_getcpuclockid(writer.native_handle(), &writerClock), 0);
  while (!arrived) std::this_thread::yield();
  // The writer waits at a closed gate by running on (it yields): once it has used some CPU
  // time past the gate's door without writing, the gate held. A gate that let it through shows
  // the write instead (the writer's clock stops when it ends).
  auto cpuNs = [&] {
    timespec t{};
    return clock_gettime(writerClock, &t) == 0 ? Int64(t.tv_sec) * 1000000000 + t.tv_nsec : Int64(-1);
  };
  const Int64 start = cpuNs();
  const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writing && cpuNs() >= 0 && cpuNs() - start < 5000000 && std::chrono::steady_clock::now() < watchdog)
    std::this_thread::yield();
  EXPECT_FALSE(writing.load()) << "a write started while an abort was being decided";
  EndSafeAbortCheck();
  writer.join();
  EXPECT_TRUE(writing.load());
  EXPECT_EQ(WritesInProgress(), 0);
  {
    TzvWriteGuard a, b;
    EXPECT_EQ(WritesInProgress(), 2);
    EXPECT_FALSE(BeginSafeAbortCheck());
  }
  EXPECT_TRUE(BeginSafeAbortCheck());
  EndSafeAbortCheck();
}

// The request thread runs transactions (commits, inner and outer rollbacks) as fast as it
// can while the watchdog asks for an abort at a random moment; whichever swap comes second
// fails, so no write phase starts once an abort was granted, and the grant is final.
TEST_F(ZvContextTest, AbortRequestsHammeredAgainstStateChanges) {
  const unsigned seed = 20261217;
  std::printf("seed %u\n", seed);
  std::mt19937 delays(seed);
  for (int round = 0; round < 200; ++round) {
    StandInDatabase db;
    TzvContext* c = new TzvContext(&db);
    std::atomic<bool> granted{false};
    std::atomic<bool> writeAfterGrant{false};
    Phases->OnCommitAll = [&] {
      if (granted.load()) writeAfterGrant = true;
    };
    unsigned requestSeed = seed + static_cast<unsigned>(round);
    std::thread request([&] {
      std::mt19937 rng(requestSeed);
      for (;;) {
        try {
          if (rng() % 4 == 0) {
            c->StartTrans();
            c->StartTrans();
            c->RollbackTrans();
            c->RollbackTrans();
          } else {
            c->StartTrans();
            c->StartTrans();
            c->CommitTrans();
            c->CommitTrans();
          }
        } catch (const EDatabaseError& E) {
          EXPECT_EQ(U8(E.Message()), "Transaction aborted");
          while (c->GetTransactionDepth() > 0) c->RollbackTrans();
          EXPECT_EQ(c->GetState(), zvAborted);
          return;  // the process would end now
        }
      }
    });
    unsigned spin = delays() % 20000;
    for (unsigned i = 0; i < spin; ++i) std::this_thread::yield();
    while (!c->TrySafeAbort()) std::this_thread::yield();
    granted = true;
    request.join();  // it must notice the abort by itself
    EXPECT_TRUE(c->TrySafeAbort()) << "a grant stays granted";
    EXPECT_FALSE(writeAfterGrant.load());
    EXPECT_EQ(c->GetState(), zvAborted);
    EXPECT_EQ(MessageOf([&] { c->StartTrans(); }), "Transaction aborted");
  }
}

// Writers and the watchdog's decision never overlap: while the gate is closed for a decision,
// no writer is inside its guarded section.
TEST(ZvWriteGateTest, DecisionsNeverOverlapWrites) {
  std::atomic<int> inside{0};
  std::atomic<bool> stop{false};
  std::atomic<long> overlaps{0}, decisions{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      while (!stop.load()) {
        TzvWriteGuard g;
        inside.fetch_add(1);
        inside.fetch_sub(1);
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    if (BeginSafeAbortCheck()) {
      if (inside.load() != 0) overlaps.fetch_add(1);
      decisions.fetch_add(1);
      EndSafeAbortCheck();
    }
  }
  stop = true;
  for (auto& t : writers) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(WritesInProgress(), 0);
  std::printf("decisions that closed the gate: %ld\n", decisions.load());
}

TEST_F(ZvContextTest, TemporaryNumbers) {
  EXPECT_EQ(Ctx->NextSurrogate(), -2);
  EXPECT_EQ(Ctx->NextSurrogate(), -4);
  Ctx->FSurrCount = 0x7FFFFFFD;
  EXPECT_EQ(Ctx->NextSurrogate(), -0x7FFFFFFE);
  EXPECT_EQ(Ctx->NextSurrogate(), static_cast<Integer>(0x80000000u));
  EXPECT_EQ(Ctx->NextSurrogate(), -2);
  // The counter lives across transactions until the database closes.
  Ctx->StartTrans();
  Ctx->CommitTrans();
  Ctx->StartTrans();
  EXPECT_EQ(Ctx->NextSurrogate(), -4);
  EXPECT_EQ(Ctx->NextAddNumber(), -2);
  EXPECT_EQ(Ctx->NextAddNumber(), -3);
  Ctx->CommitTrans();
  Ctx->StartTrans();
  EXPECT_EQ(Ctx->NextAddNumber(), -2) << "record numbers start again with each transaction";
  Ctx->CommitTrans();
  Ctx->Close();
  EXPECT_EQ(Ctx->NextSurrogate(), -2);
}

TEST_F(ZvContextTest, MapSurrogateOfAValue) {
  Phases->AutoMap = {{-2, 100}, {-3, 7}};
  struct Row {
    Integer in;
    Integer out;
    const char* error;
  };
  const Row rows[] = {{5, 5, nullptr},   {0, 0, nullptr},
                      {-1, -1, nullptr},  // -1 is not temporary
                      {-2, 100, nullptr}, {-3, 7, nullptr},
                      {-4, 0, "Map  surrogate -4 unknown"}, {-5, 0, "Map  surrogate -5 unknown"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    if (r.error)
      EXPECT_EQ(MessageOf([&] { Ctx->MapSurrogate(r.in); }), r.error);
    else
      EXPECT_EQ(Ctx->MapSurrogate(r.in), r.out);
  }
}

class StandInField : public IzvSurrogateField {
 public:
  Integer Value = 0;
  String FieldName() const override { return u"CustomerID"; }
  Integer GetAsInteger() const override { return Value; }
  void SetAsInteger(Integer V) override { Value = V; }
};

TEST_F(ZvContextTest, MapSurrogateOfAField) {
  Phases->AutoMap = {{-2, 100}, {-3, 7}};
  struct Row {
    const char* name;
    Integer in;
    bool check;
    Integer out;
    const char* error;
  };
  const Row rows[] = {
      {"committed value", 42, true, 42, nullptr},
      {"known even", -2, true, 100, nullptr},
      {"known odd", -3, false, 7, nullptr},
      {"unknown even unchecked stays", -4, false, -4, nullptr},
      {"unknown even checked", -4, true, 0, "ARCUST CustomerID surrogate -4 unknown"},
      {"unknown odd unchecked", -5, false, 0, "ARCUST CustomerID surrogate -5 unknown"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StandInField f;
    f.Value = r.in;
    if (r.error) {
      EXPECT_EQ(MessageOf([&] { Ctx->MapSurrogate(u"ARCUST", f, r.check); }), r.error);
      EXPECT_EQ(f.Value, r.in);
    } else {
      Ctx->MapSurrogate(u"ARCUST", f, r.check);
      EXPECT_EQ(f.Value, r.out);
    }
  }
}

class Listener : public TComponent {
 public:
  explicit Listener(std::vector<std::string>* Out, const char* Name) : FOut(Out), FName(Name) {}
  void Done(TzvContext* Sender) {
    FOut->push_back(FName);
    LastSender = Sender;
  }
  void Other(TzvContext*) { FOut->push_back(std::string(FName) + ".other"); }
  void Fail(TzvContext*) { throw EDatabaseError(S("listener failed")); }
  TzvContext* LastSender = nullptr;

 private:
  std::vector<std::string>* FOut;
  const char* FName;
};

TEST_F(ZvContextTest, AfterCommitEvents) {
  std::vector<std::string> sent;
  Listener a(&sent, "a"), b(&sent, "b");
  auto* freed = new Listener(&sent, "freed");
  EXPECT_EQ(MessageOf([&] { Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&a)); }),
            "Transaction not active");
  Ctx->StartTrans();
  Ctx->StartTrans();
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&b));
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&a));
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&b));   // registered once
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Other>(&b));  // another method of b
  Ctx->AfterCommit(TzvNotifyEvent{});                       // no code: ignored
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(freed));
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Fail>(freed));
  EXPECT_EQ(Ctx->AfterCommitCount(), 5);
  delete freed;  // drops both of its events
  EXPECT_EQ(Ctx->AfterCommitCount(), 3);
  Ctx->RemoveCommit(MakeNotifyEvent<&Listener::Other>(&b));
  Ctx->CommitTrans();
  EXPECT_TRUE(sent.empty()) << "nothing is sent before the outermost commit";
  Ctx->CommitTrans();
  EXPECT_EQ(sent, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(a.LastSender, Ctx);
  // Registrations belong to one transaction.
  sent.clear();
  Ctx->StartTrans();
  Ctx->CommitTrans();
  EXPECT_TRUE(sent.empty());
}

TEST_F(ZvContextTest, RemovingOneEventKeepsTheObjectsOtherEventWatched) {
  std::vector<std::string> sent;
  auto* l = new Listener(&sent, "l");
  Ctx->StartTrans();
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(l));
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Other>(l));
  Ctx->RemoveCommit(MakeNotifyEvent<&Listener::Done>(l));
  delete l;  // its remaining event must go with it, not be sent to a freed object
  Ctx->CommitTrans();
  EXPECT_TRUE(sent.empty());
}

TEST_F(ZvContextTest, EventErrorsAndRollbacksNeverFailOrSend) {
  std::vector<std::string> sent;
  Listener bad(&sent, "bad"), good(&sent, "good");
  Ctx->StartTrans();
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Fail>(&bad));
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&good));
  EXPECT_NO_THROW(Ctx->CommitTrans());
  EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
  EXPECT_EQ(Ctx->GetState(), zvFinish);
  Ctx->StartTrans();
  Ctx->AfterCommit(MakeNotifyEvent<&Listener::Done>(&good));
  Ctx->RollbackTrans();
  EXPECT_TRUE(sent.empty());
}

TEST_F(ZvContextTest, AfterTablesAndImmediateSwitch) {
  TComponent t1, t2;
  EXPECT_EQ(MessageOf([&] { Ctx->AddAfterTable(&t1); }), "Transaction not active");
  Ctx->StartTrans();
  Ctx->AddAfterTable(&t1);
  Ctx->AddAfterTable(&t2);
  Ctx->AddAfterTable(&t1);
  EXPECT_EQ(Ctx->AfterTableList(), (std::vector<TComponent*>{&t1, &t2}));
  Ctx->RemoveAfterTable(&t1);
  Ctx->CommitTrans();
  Ctx->RemoveAfterTable(&t1);  // needs no transaction; absent is no error
  EXPECT_EQ(Ctx->AfterTableList(), (std::vector<TComponent*>{&t2}));

  for (int n = 0; n < 3; ++n) Ctx->DisableImmediate();
  EXPECT_TRUE(Ctx->ImmediateDisabled());
  for (int n = 0; n < 3; ++n) Ctx->EnableImmediate();
  EXPECT_FALSE(Ctx->ImmediateDisabled());
  EXPECT_EQ(MessageOf([&] { Ctx->EnableImmediate(); }), "Assertion failure");
}

class StandInTable : public IzvContextTable {
 public:
  std::vector<std::pair<bool, bool>> Captures;
  void CaptureCursor(TzvContext&, bool Locks, bool CommitAware) override {
    Captures.emplace_back(Locks, CommitAware);
  }
};

class StandInCursor : public IzvCursor {
 public:
  bool Captured = false;
  bool CaptureActive() const override { return Captured; }
  Integer PositionRecNo() const override { return 0; }
  bool EditingRecord() const override { return false; }
  Integer LockedRecNo() const override { return 0; }
};

TEST_F(ZvContextTest, EnlistingAndCursorChecks) {
  StandInTable table;
  EXPECT_EQ(MessageOf([&] { Ctx->EnlistTable(&table, true); }), "Transaction not active");
  StandInCursor idle, captured;
  captured.Captured = true;
  EXPECT_NO_THROW(Ctx->CheckInactive(nullptr));
  Ctx->StartTrans();
  Ctx->EnlistTable(&table, true);
  Ctx->EnlistTable(&table, false);
  Ctx->EnlistCursor(&table);
  using P = std::pair<bool, bool>;
  EXPECT_EQ(table.Captures, (std::vector<P>{{true, false}, {false, false}, {false, true}}));
  EXPECT_EQ(MessageOf([&] { Ctx->CheckInactive(nullptr); }), "Transaction active");
  EXPECT_EQ(MessageOf([&] { Ctx->CheckInactive(&captured); }), "Transaction active");
  EXPECT_NO_THROW(Ctx->CheckInactive(&idle));
  Ctx->CommitTrans();
}

TEST_F(ZvContextTest, FlushPolicy) {
  struct Row {
    const char* name;
    TFlushMode def;
    TFlushMode passed;
    std::string pattern;  // one character a commit: F flushed, - not
  };
  const Row rows[] = {
      {"all", fmAll, fmDefault, "FFF"},
      {"none", fmAll, fmNone, "---"},
      {"default none", fmNone, fmDefault, "---"},
      {"batch of ten", fmAll, fmBatch, "----------F----------F"},
      {"default batch", fmBatch, fmDefault, "----------F-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StandInDatabase db;
    TzvContext* c = new TzvContext(&db);
    c->SetDefFlushMode(r.def);
    c->SetDefFlushForce(true);
    std::string seen;
    for (size_t i = 0; i < r.pattern.size(); ++i) {
      size_t before = Phases->Count("FlushFiles");
      c->StartTrans();
      c->CommitTrans(r.passed);
      seen += Phases->Count("FlushFiles") > before ? 'F' : '-';
    }
    EXPECT_EQ(seen, r.pattern);
    if (r.pattern.find('F') != std::string::npos) {
      EXPECT_TRUE(Phases->FlushForce);
    }
  }
}

TEST_F(ZvContextTest, CommitHooksRunOncePerOutermostCommit) {
  std::vector<std::string> calls;
  SetBeforeCommitHook([&] { calls.push_back("before"); });
  SetAfterCommitHook([&] { calls.push_back("after"); });
  Ctx->StartTrans();
  Ctx->StartTrans();
  Ctx->CommitTrans();
  EXPECT_TRUE(calls.empty());
  Ctx->CommitTrans();
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
  calls.clear();
  Ctx->StartTrans();
  Phases->FailAt = "Capture";
  EXPECT_ANY_THROW(Ctx->CommitTrans());
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"})) << "also when the commit fails";
  Phases->FailAt.clear();
  Ctx->RollbackTrans();
  SetBeforeCommitHook(nullptr);
  SetAfterCommitHook(nullptr);
  calls.clear();
  Ctx->StartTrans();
  Ctx->CommitTrans();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ZvContextTest, ResetRefreshesCachesAndTakesTheFixedTime) {
  Ctx->StartTrans();
  Ctx->StartTrans();
  EXPECT_EQ(Db->Calls, (std::vector<std::string>{"Update-"}));
  const TzvNowTime t = Ctx->GetNowTime();
  EXPECT_EQ(t.NowStamp.Time % 1000, 0);
  EXPECT_GT(t.NowStamp.Date, DateDelta);
  EXPECT_EQ(std::fmod(t.UTCMSecs, 1000.0), 0.0);
  TTimeStamp utc = StampDropMSecs(
      DateTimeToTimeStamp(LocalToUTCDateTime(StampToDateTime(t.NowStamp))));
  EXPECT_EQ(t.UTCMSecs, static_cast<double>(StampToMSecs(utc)));
  Ctx->CommitTrans();
  Ctx->CommitTrans();
  EXPECT_EQ(Ctx->GetStackTrace(), u"");
}

TEST_F(ZvContextTest, ResetRefusesALeftoverShareContext) {
  Phases->Shares = 1;
  EXPECT_EQ(MessageOf([&] { Ctx->StartTrans(); }), "Assertion failure");
  EXPECT_EQ(Ctx->GetTransactionDepth(), 0);
}

TEST_F(ZvContextTest, ChangeAndWordListsAreSortedWithoutDuplicates) {
  Ctx->StartTrans();
  Ctx->AddChange(u"IC", 3);
  Ctx->AddChange(u"AR", -2);
  Ctx->AddChange(u"IC", 9);  // ignored: the first heat stays
  ASSERT_EQ(Ctx->ChangeCount(), 2);
  EXPECT_EQ(Ctx->ChangeName(0), u"AR");
  EXPECT_EQ(Ctx->ChangeHeat(0), -2);
  EXPECT_EQ(Ctx->ChangeHeat(1), 3);
  Ctx->WordList().Add(u"PRODWORD");
  Ctx->WordList().Add(u"PRODWORD");
  EXPECT_EQ(Ctx->WordList().Count(), 1);
  Ctx->CommitTrans();
  EXPECT_EQ(Ctx->ChangeCount(), 2) << "kept until the next transaction starts";
  Ctx->StartTrans();
  EXPECT_EQ(Ctx->ChangeCount(), 0);
  EXPECT_EQ(Ctx->WordList().Count(), 0);
  Ctx->CommitTrans();
}

std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(ZvContextTest, TraceAndLongCommitsGoToTheLog) {
  test::TempFolder dir("zvctx");
  SetDiagLogFolder(UTF8ToString(dir.Path()));
  Db->Trace = true;
  Ctx->StartTrans();
  Ctx->CommitTrans();  // far below the default threshold of a minute: not logged
  Db->LockLong = 0;    // every commit counts as long from here
  Ctx->StartTrans();
  EXPECT_NE(Ctx->GetStackTrace(), u"") << "the trace captures the starting call stack";
  Ctx->StartTrans();
  Ctx->RollbackTrans();
  Ctx->RollbackTrans();
  EXPECT_EQ(Ctx->GetStackTrace(), u"");
  Ctx->StartTrans();
  Ctx->CommitTrans();
  SetDiagLogFolder(String());
  DoneDiagLog();
  std::string log = ReadAll(dir / "DIAG.LOG");
  EXPECT_NE(log.find("Tran Trace"), std::string::npos);
  EXPECT_NE(log.find("Transaction rollback depth 2"), std::string::npos);
  EXPECT_NE(log.find("Transaction rollback depth 1"), std::string::npos);
  size_t first = log.find("Lock Long");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Lock Long", first + 1), std::string::npos) << "one entry, for one long commit";
  EXPECT_NE(log.find("Commit ms "), std::string::npos);
  EXPECT_NE(log.find(") Avg "), std::string::npos);
}

}  // namespace
}  // namespace ledgora
