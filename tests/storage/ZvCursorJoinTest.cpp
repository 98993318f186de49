// Cursors of table datasets inside their database's transaction: the owner's settings, the
// join state, reads that see the transaction's copies, locking reads captured by the
// transaction, the key search merged with the transaction's key sets, the data events handed
// on to the other datasets of the table, and a cursor freed while its records wait for the
// commit.
#include "ZvCursor.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZvCommit.h"
#include "ZvEngineFixture.h"
#include "ZvNewIndexs.h"
#include "ZvShareContext.h"
#include "ZvStandIns.h"

namespace ledgora::test {
namespace {

// The share list of a transaction without the commit's steps: contexts are made, looked up
// and freed when the transaction ends, and the test's hooks run where the capture and the
// write phase would.
class SharePhases : public TzvNoCommitPhases {
 public:
  explicit SharePhases(TzvContext& Context) : FContext(Context) {}
  Integer ShareCount() const override { return FList.Count(); }
  void ClearShares() override { FList.Clear(); }
  void Capture() override {
    FContext.StateToAcquire();
    if (OnCapture) OnCapture();
  }
  void CommitAll() override {
    if (OnCommitAll) OnCommitAll();
  }
  void RelRecsAll() override {
    for (TzvShareContext* c : FList) c->RelRecs();
  }
  TzvShareList* ShareList() override { return &FList; }

  static inline std::function<void()> OnCapture, OnCommitAll;
  TzvContext& FContext;
  TzvShareList FList;
};

// The database with the commit's services.
class JoinDb : public TestDatabase, public IzvCommitDatabase {
 public:
  JoinDb() { Context()->SetDatabase(this); }
  IzvWritePermission* CommitPermission() override { return &FSession; }
  bool CrcMemory() const override { return true; }
};

class JoinTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitCommitPhases();
    FDb = std::make_unique<JoinDb>();
    FPath = MakeKeyTable("keys.dat", 13, 4, false);
  }
  void TearDown() override {
    SharePhases::OnCapture = nullptr;
    SharePhases::OnCommitAll = nullptr;
    SetCommitWriteHook(nullptr);
    while (!FCursors.empty()) FCursors.pop_back();
    if (FDb && Ctx().GetTransactionDepth() > 0) Ctx().AbortTrans();
    FDb.reset();
    FTables.clear();
    SetCommitPhasesFactory(nullptr);
    EngineFixture::TearDown();
  }

  TestTable& Table(const std::string& Name, TzvTransactMode Mode = tmFull) {
    FTables.push_back(std::make_unique<TestTable>(UTF8ToString(Name), FDb.get()));
    FTables.back()->FMode = Mode;
    return *FTables.back();
  }
  // The cursor of T: on Shared, or on the test table opened afresh.
  TzvCursor& Cursor(TestTable& T, TzvShared* Shared = nullptr, const TzvSessionParams* Session = nullptr) {
    auto c = std::make_unique<TzvCursor>(&T, Session, true, Shared);
    if (Shared == nullptr) {
      c->FShared->FBaseName = FPath;
      c->FShared->Open(true);
    }
    c->InitCursor();
    T.FCursor = c.get();
    T.SizeBuffers(c->FBuffer.size());
    FCursors.push_back(std::move(c));
    return *FCursors.back();
  }
  void Drop(TzvCursor& C) {
    for (auto it = FCursors.begin(); it != FCursors.end(); ++it)
      if (it->get() == &C) {
        FCursors.erase(it);
        return;
      }
  }

  TzvContext& Ctx() { return *FDb->Context(); }
  // Gives back the record lock a cursor holds outside a transaction.
  static void Unlock(TzvCursor& C) {
    if (C.FLockRec != 0) C.FShared->DropLock(&C, C.FLockRec);
    C.FLockRec = 0;
  }

  std::vector<Byte> KeyRecord(TzvShared& S, const std::string& K) {
    std::vector<Byte> b(S.FRecBufSize, 0);
    std::copy(S.FDfltBuffer.begin(), S.FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S.FFieldDefs->FieldByName(u"K")).SetAsString(UTF8ToString(K));
    return b;
  }
  Integer Add(TzvShared& S, const std::string& K) {
    auto b = KeyRecord(S, K);
    return AddRecord(S, b);
  }
  std::string KeyOf(TzvShared& S, const Byte* Buf) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buf));
    return StringToUTF8(f.Using(S.FFieldDefs->FieldByName(u"K")).GetAsString());
  }
  std::vector<std::string> Walk(TzvCursor& C, TGetMode Mode) {
    std::vector<std::string> out;
    std::vector<Byte> buf(C.FBuffer.size());
    while (C.TraverseGetRecord(Mode, {}, buf.data()) == zvOK) out.push_back(KeyOf(*C.FShared, buf.data()));
    return out;
  }
  // The transaction's copy of a record, as a change through the cursor would leave it.
  TzvRecElem* Capture(TzvCursor& C, Integer RecNo, TzvUpdateState State, const std::string& K) {
    TzvShareContext* ctx = C.InContext(true, false);
    TzvRecElem* e = ctx->FRecMap.CaptureRec(RecNo, &C, State);
    const auto img = KeyRecord(*C.FShared, K);
    std::copy(img.begin(), img.end(), e->FBuffer.begin());
    e->UpdateCrc();
    return e;
  }

  std::unique_ptr<JoinDb> FDb;
  std::vector<std::unique_ptr<TestTable>> FTables;
  std::vector<std::unique_ptr<TzvCursor>> FCursors;
  String FPath;
};

using Keys = std::vector<std::string>;

TEST_F(JoinTest, ACursorTakesItsOwnersSettingsAndTransaction) {
  struct Case {
    const char* Name;
    TzvTransactMode Mode;
    bool WithDatabase;
    bool Joins;
  };
  for (const Case& k : {Case{"full", tmFull, true, true}, Case{"partial", tmPartial, true, true},
                        Case{"none", tmNone, true, false}, Case{"no database", tmFull, false, false}}) {
    SCOPED_TRACE(k.Name);
    TestTable& t = Table(k.Name, k.Mode);
    if (!k.WithDatabase) t.FDb = nullptr;
    t.FIncludeAll = TzvRecordStates{zvInUse, zvDelete};
    t.FSuppressUpper = true;
    t.FUnidirectional = true;
    t.FWriteSync = true;
    t.FCacheMode = TCacheMode{static_cast<TCacheOpt>(1)};
    t.FNonIndexed = true;
    TzvCursor& c = Cursor(t);
    EXPECT_EQ(c.FContext, k.Joins ? FDb->Context() : nullptr);
    EXPECT_EQ(c.FDatabase, k.WithDatabase ? FDb.get() : nullptr);
    EXPECT_TRUE(c.FIncludeAll == (TzvRecordStates{zvInUse, zvDelete}));
    EXPECT_TRUE(c.FSuppressUpper);
    EXPECT_TRUE(c.FUnidirectional);
    EXPECT_TRUE(c.FWriteSync);
    EXPECT_TRUE(c.FCacheMode == t.FCacheMode);
    EXPECT_FALSE(t.FNonIndexed);  // InitKeys copied the file's flag
    EXPECT_FALSE(c.CaptureActive());
  }
}

TEST_F(JoinTest, ATemporaryTableIsWritableWhateverTheSession) {
  struct Case {
    bool SessionWrites, Temporary, Writable;
  };
  for (const Case& k : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(std::to_string(k.SessionWrites) + std::to_string(k.Temporary));
    TestTable t(u"T", FDb.get());
    t.FTemporary = k.Temporary;
    TzvCursor c(&t, nullptr, k.SessionWrites, nullptr);
    EXPECT_EQ(c.FShared->FCanWrite, k.Writable);
    EXPECT_EQ(c.FShared->FRefCount, 1);
  }
}

TEST_F(JoinTest, AClonedCursorSharesTheFileUnderItsOwnOwner) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  c.SwitchToIndex(u"K");
  c.FCalcBufSize = 0;
  TestTable& b = Table("B", tmNone);
  b.FSuppressUpper = true;
  std::unique_ptr<TzvCursor> clone(TzvCursor::Clone(&b, &c, true));
  EXPECT_EQ(clone->FShared, c.FShared);
  EXPECT_EQ(clone->FOwner, &b);
  EXPECT_EQ(clone->FContext, nullptr);  // the clone's owner keeps out of transactions
  EXPECT_TRUE(clone->FSuppressUpper);
  EXPECT_EQ(clone->FActiveIndex, c.FActiveIndex);
  EXPECT_EQ(c.FShared->FRefCount, 2);
  clone.reset();
  EXPECT_EQ(c.FShared->FRefCount, 1);
}

TEST_F(JoinTest, TheFirstCapturingCallJoinsWithTheOwnersState) {
  TestTable& a = Table("A");
  TestTable& b = Table("B");
  TzvCursor& ca = Cursor(a);
  TzvCursor& cb = Cursor(b, ca.FShared);
  // no transaction: nothing to join
  EXPECT_EQ(ca.InContext(true, false), nullptr);
  EXPECT_EQ(ca.FCaptureState, dsInactive);

  Ctx().StartTrans();
  EXPECT_EQ(ca.InContext(false, false), nullptr);  // a plain read makes no share context
  a.FState = dsEdit;
  TzvShareContext* ctx = ca.InContext(true, false);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ca.FShared->FShareCtx, ctx);
  EXPECT_EQ(ctx->FShared, ca.FShared);
  EXPECT_EQ(ca.FCaptureState, dsEdit);
  EXPECT_TRUE(ca.CaptureActive());
  a.FState = dsBrowse;
  EXPECT_EQ(ca.InContext(true, false), ctx);
  EXPECT_EQ(ca.FCaptureState, dsEdit);  // the state at the first join is kept
  // the other dataset finds the context without joining
  EXPECT_EQ(cb.InContext(false, false), ctx);
  EXPECT_FALSE(cb.CaptureActive());
  // joining with an index rebuild set open is a programming error
  cb.FNewIndexs = cb.FShared->CreateNewIndexs(cb.IndexCursor()).release();
  EXPECT_EQ(ErrorOf([&] { cb.InContext(true, false); }), "Assertion failure");
  EXPECT_FALSE(cb.CaptureActive());
  delete cb.FNewIndexs;
  cb.FNewIndexs = nullptr;
  // the stand-in's enlist goes through the cursor's join
  Ctx().EnlistTable(&b, false);
  EXPECT_EQ(cb.FCaptureState, dsBrowse);

  Ctx().RollbackTrans();
  EXPECT_EQ(ca.FShared->FShareCtx, nullptr);
  EXPECT_FALSE(ca.CaptureActive());
  EXPECT_FALSE(cb.CaptureActive());
  EXPECT_EQ(ca.InContext(false, false), nullptr);
}

TEST_F(JoinTest, AnAbortedTransactionRefusesEveryCapture) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  Ctx().StartTrans();
  ASSERT_TRUE(Ctx().TrySafeAbort());
  EXPECT_EQ(ErrorOf([&] { c.InContext(true, false); }), "Transaction aborted");
  EXPECT_EQ(c.FShared->FShareCtx, nullptr);
  EXPECT_FALSE(c.CaptureActive());
  // reading without a lock needs no capture
  EXPECT_EQ(c.InContext(false, false), nullptr);
  std::vector<Byte> buf(c.FBuffer.size());
  c.FPosition.RecNo = 1;
  EXPECT_EQ(c.GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(ErrorOf([&] { c.GetRecord({zvLock}, buf.data()); }), "Transaction aborted");
  EXPECT_EQ(c.LockedRecNo(), 0);
  Ctx().RollbackTrans();
}

TEST_F(JoinTest, OnceTheCommitWritesNothingJoins) {
  // a database whose commit runs the test's hooks in place of its steps
  SetCommitPhasesFactory([](TzvContext& C) { return std::make_unique<SharePhases>(C); });
  FDb = std::make_unique<JoinDb>();
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  Ctx().StartTrans();
  TzvShareContext* ctx = c.InContext(true, false);
  ASSERT_NE(ctx, nullptr);
  std::string during, acquiring;
  TzvShareContext *plain = nullptr, *commitAware = ctx;
  SharePhases::OnCapture = [&] { acquiring = ErrorOf([&] { c.InContext(true, false); }); };
  SharePhases::OnCommitAll = [&] {
    during = ErrorOf([&] { c.InContext(true, false); });
    plain = c.InContext(false, false);
    commitAware = c.InContext(false, true);
  };
  Ctx().CommitTrans();
  EXPECT_EQ(acquiring, "");  // still capturing: tracking tables join then
  EXPECT_EQ(during, "Transaction aborted");
  EXPECT_EQ(plain, ctx);
  EXPECT_EQ(commitAware, nullptr);
  EXPECT_FALSE(c.CaptureActive());
  EXPECT_EQ(c.FShared->FShareCtx, nullptr);
}

TEST_F(JoinTest, ReadsSeeTheTransactionsCopiesAndNotItsDeletions) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  Add(*c.FShared, "BB");
  Add(*c.FShared, "CC");
  TestTable& other = Table("Other", tmNone);  // outside the transaction: the file as stored
  TzvCursor& outside = Cursor(other, c.FShared);
  Ctx().StartTrans();
  Capture(c, 1, zvUpdated, "ZZ");
  Capture(c, 2, zvDeleted, "BB");
  EXPECT_EQ(Walk(c, gmNext), (Keys{"ZZ", "CC"}));
  c.MoveToEOF();
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"CC", "ZZ"}));
  std::vector<Byte> buf(c.FBuffer.size());
  c.FPosition.RecNo = 2;
  EXPECT_EQ(c.ReadRecord(false, true, buf.data()), zvIgnored);
  outside.MoveToBOF();
  EXPECT_EQ(Walk(outside, gmNext), (Keys{"AA", "BB", "CC"}));
  Ctx().RollbackTrans();
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext), (Keys{"AA", "BB", "CC"}));
}

TEST_F(JoinTest, ACopyDamagedInMemoryIsCaughtOnRead) {
  TzvSessionParams session;
  session.FCrcMemory = true;
  TestTable& a = Table("A");
  auto* shared = new TzvShared(&session, nullptr, true);
  shared->FBaseName = FPath;
  shared->Open(true);
  TzvCursor& c = Cursor(a, shared);
  Add(*shared, "AA");
  Ctx().StartTrans();
  TzvRecElem* e = Capture(c, 1, zvUpdated, "ZZ");
  std::vector<Byte> buf(c.FBuffer.size());
  c.FPosition.RecNo = 1;
  ASSERT_EQ(c.ReadRecord(false, true, buf.data()), zvOK);
  e->FBuffer[e->FBuffer.size() / 2] ^= 0x5A;  // a stray write into the captured image
  EXPECT_EQ(ErrorOf([&] { c.ReadRecord(false, true, buf.data()); }), "Assertion failure");
  Ctx().RollbackTrans();
}

TEST_F(JoinTest, TransactionReadsAreLoggedAsSuch) {
  TestTable& a = Table("A");
  a.FDisplayName = u"Form.A";
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  Ctx().StartTrans();
  Capture(c, 1, zvUpdated, "ZZ");
  ClearIOEvents();
  SetIOClasses({ioTxData});
  SetIOLogging(true);
  std::vector<Byte> buf(c.FBuffer.size());
  c.FPosition.RecNo = 1;
  const TzvGetResult r = c.ReadRecord(true, true, buf.data());
  SetIOLogging(false);
  SetIOClasses({ioData});
  std::vector<TzvIOEvent> events;
  ForEachIOEvent([&](void*, const TzvIOEvent& E) { events.push_back(E); }, nullptr);
  ClearIOEvents();
  EXPECT_EQ(r, zvOK);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Op, ioTxReadRec);
  EXPECT_EQ(events[0].Param, 1);
  EXPECT_TRUE(events[0].Locked);
  EXPECT_EQ(events[0].OwnerNames, u"Form.A");
  Ctx().RollbackTrans();
}

TEST_F(JoinTest, ALockingReadIsCapturedAndAnotherDatasetEditingItGetsLockedSelf) {
  TestTable& a = Table("A");
  TestTable& b = Table("B");
  TzvCursor& ca = Cursor(a);
  TzvCursor& cb = Cursor(b, ca.FShared);
  Add(*ca.FShared, "AA");
  Add(*ca.FShared, "BB");
  std::vector<Byte> buf(ca.FBuffer.size());

  Ctx().StartTrans();
  ca.FPosition.RecNo = 1;
  ca.FRevised = true;
  ASSERT_EQ(ca.GetRecord({zvLock}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(*ca.FShared, buf.data()), "AA");
  EXPECT_EQ(ca.LockedRecNo(), 0);  // the transaction holds the lock, not the cursor
  EXPECT_FALSE(ca.FRevised);
  EXPECT_TRUE(ca.CaptureActive());
  auto* ctx = static_cast<TzvShareContext*>(ca.FShared->FShareCtx);
  ASSERT_NE(ctx, nullptr);
  auto* e = static_cast<TzvRecElem*>(ctx->FRecMap.FindRec(1));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FState, zvUnmodified);
  EXPECT_EQ(e->FCursor, &ca);
  // both images are the record as stored (the buffer then also names the record behind it)
  const auto stored = static_cast<size_t>(ca.FShared->FFieldBufSize);
  EXPECT_TRUE(std::equal(e->FOldBuffer.begin(), e->FOldBuffer.begin() + stored, buf.begin()));
  EXPECT_TRUE(std::equal(e->FBuffer.begin(), e->FBuffer.begin() + stored, buf.begin()));
  EXPECT_TRUE(ca.FShared->LockInContext(1));

  // A's dataset edits the record: B's locking read of it is refused within the process,
  // B's plain read is not
  a.FState = dsEdit;
  cb.FPosition.RecNo = 1;
  EXPECT_EQ(cb.GetRecord({zvLock}, buf.data()), zvLockedSelf);
  EXPECT_EQ(cb.GetRecord({}, buf.data()), zvOK);
  a.FState = dsBrowse;
  EXPECT_EQ(cb.GetRecord({zvLock}, buf.data()), zvOK);
  EXPECT_TRUE(cb.CaptureActive());
  // a locking read of another record is captured too; the element holds its lock
  cb.FPosition.RecNo = 2;
  ASSERT_EQ(cb.GetRecord({zvLock}, buf.data()), zvOK);
  EXPECT_NE(ctx->FRecMap.FindRec(2), nullptr);

  Ctx().RollbackTrans();
  // the transaction gave the record locks back: a cursor outside takes them at once
  TestTable& c = Table("C", tmNone);
  TzvCursor& cc = Cursor(c, ca.FShared);
  for (Integer rec : {1, 2}) {
    SCOPED_TRACE(rec);
    cc.FPosition.RecNo = rec;
    EXPECT_EQ(cc.GetRecord({zvLock, zvTry}, buf.data()), zvOK);
    EXPECT_EQ(cc.LockedRecNo(), rec);
    Unlock(cc);
  }
}

TEST_F(JoinTest, KeySearchMergesTheTransactionsAddedAndDeletedKeys) {
  TestTable& t = Table("A");
  TzvCursor& c = Cursor(t);
  TzvShared& s = *c.FShared;
  const Integer a = Add(s, "AA");
  const Integer b = Add(s, "BB");
  const Integer c3 = Add(s, "CC");
  const Integer d = Add(s, "DD");
  c.SwitchToIndex(u"K");
  auto key = [&](const std::string& K) { return c.ExtractKey(c.FActiveIndex, KeyRecord(s, K).data()); };
  auto keyBuf = [&](const std::string& K) {
    TKeyString k = key(K);
    k.push_back('\1');
    return k;
  };
  Ctx().StartTrans();
  TzvShareContext* ctx = c.InContext(true, false);
  ASSERT_NE(ctx, nullptr);
  // the transaction replaced BB by a new record and deleted CC
  TzvIndexDef* added = ctx->FAddNewDefs->GetItem(0);
  TzvIndexDef* deleted = ctx->FDelOldDefs->GetItem(0);
  ASSERT_TRUE(added->AddKey(reinterpret_cast<const Byte*>(keyBuf("BB").data()), -2));
  ASSERT_TRUE(deleted->AddKey(reinterpret_cast<const Byte*>(keyBuf("BB").data()), b));
  ASSERT_TRUE(deleted->AddKey(reinterpret_cast<const Byte*>(keyBuf("CC").data()), c3));

  using Seen = std::vector<std::pair<std::string, Integer>>;
  Seen seen;
  c.MoveToBOF();
  TKeyString k = c.FPosition.Key;
  Integer r = c.FPosition.RecNo;
  while (c.NextKey(k, r)) seen.emplace_back(k.substr(0, 2), r);
  EXPECT_EQ(seen, (Seen{{"AA", a}, {"BB", -2}, {"DD", d}}));
  seen.clear();
  c.MoveToEOF();
  k = c.FPosition.Key;
  r = c.FPosition.RecNo;
  while (c.PriorKey(k, r)) seen.emplace_back(k.substr(0, 2), r);
  EXPECT_EQ(seen, (Seen{{"DD", d}, {"BB", -2}, {"AA", a}}));

  struct Case {
    const char* Key;
    bool Next, Exact, Found;
    Integer RecNo;
  };
  const Case cases[] = {
      {"BB", true, true, true, -2},    // added key found exactly, the disk's BB is deleted
      {"CC", true, true, false, 0},    // stored only, deleted by the transaction
      {"CC", true, false, true, d},    // searching on passes the deleted key
      {"CC", false, false, true, -2},  // backward it steps to the previous key, never the next
      {"BC", false, false, true, -2},  // the added key lies after the stored AA
      {"AA", true, true, true, a},
      {"AB", true, false, true, -2},   // the added BB comes before the stored DD
  };
  for (const Case& t2 : cases) {
    SCOPED_TRACE(std::string(t2.Key) + (t2.Next ? " next" : " prior") + (t2.Exact ? " exact" : ""));
    TKeyString kk = key(t2.Key);
    Integer rec = kzvAnyRecNo;
    const bool found = t2.Next ? c.FindNextKey(kk, rec, t2.Exact, true) : c.FindPriorKey(kk, rec, t2.Exact, true);
    EXPECT_EQ(found, t2.Found);
    if (found) { EXPECT_EQ(rec, t2.RecNo); }
  }
  // MoveToKey with a shorter match length finds the added record by its prefix
  ASSERT_TRUE(c.MoveToKey(key("B"), 1, fnExact, true));
  EXPECT_EQ(c.GetRecNo(), -2);
  EXPECT_FALSE(c.MoveToKey(key("C"), 1, fnExact, true));
  EXPECT_EQ(c.GetRecNo(), -2);

  // another dataset outside the transaction sees the disk index alone
  TestTable& o = Table("O", tmNone);
  TzvCursor& co = Cursor(o, &s);
  co.SwitchToIndex(u"K");
  co.MoveToBOF();
  EXPECT_EQ(Walk(co, gmNext), (Keys{"AA", "BB", "CC", "DD"}));
  Ctx().RollbackTrans();
  c.MoveToBOF();
  k = c.FPosition.Key;
  r = c.FPosition.RecNo;
  seen.clear();
  while (c.NextKey(k, r)) seen.emplace_back(k.substr(0, 2), r);
  EXPECT_EQ(seen, (Seen{{"AA", a}, {"BB", b}, {"CC", c3}, {"DD", d}}));
}

TEST_F(JoinTest, ACursorFreedInTheTransactionLeavesItsRecordsForTheCommit) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);  // the only cursor of the file
  TzvShared* shared = c.FShared;
  Add(*shared, "AA");
  Add(*shared, "BB");
  std::vector<Byte> buf(c.FBuffer.size());
  Ctx().StartTrans();
  c.FPosition.RecNo = 1;
  ASSERT_EQ(c.GetRecord({zvLock}, buf.data()), zvOK);
  Capture(c, 2, zvUpdated, "ZZ");
  auto* ctx = static_cast<TzvShareContext*>(shared->FShareCtx);
  Drop(c);
  // the context's reference keeps the file open and its records, now without a cursor
  ASSERT_EQ(shared->FShareCtx, ctx);
  EXPECT_EQ(shared->FRefCount, 1);
  EXPECT_TRUE(shared->IsOpen());
  for (Integer rec : {1, 2}) {
    SCOPED_TRACE(rec);
    TzvRecBase* e = ctx->FRecMap.FindRec(rec);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FCursor, nullptr);
    EXPECT_EQ(e->FLastCursor, nullptr);
    EXPECT_TRUE(shared->LockInContext(rec));
  }
  // a dataset opened later in the transaction reads the transaction's copy
  TestTable& b = Table("B");
  TzvCursor& cb = Cursor(b, shared);
  cb.FPosition.RecNo = 2;
  ASSERT_EQ(cb.GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(*shared, buf.data()), "ZZ");
  Drop(cb);
  Ctx().RollbackTrans();  // the last reference goes with the context
}

TEST_F(JoinTest, EventsReachTheOtherDatasetsThatTakeThem) {
  struct Case {
    const char* Name;
    std::function<void(TestTable& Sender, TestTable& Receiver, TzvCursor& ReceiverCursor)> Shape;
    bool Heard;
  };
  const Case cases[] = {
      {"browsing", [](TestTable&, TestTable&, TzvCursor&) {}, true},
      {"receiver edits", [](TestTable&, TestTable& R, TzvCursor&) { R.FState = dsEdit; }, false},
      {"receiver inserts", [](TestTable&, TestTable& R, TzvCursor&) { R.FState = dsInsert; }, false},
      {"lookup cursor", [](TestTable&, TestTable& R, TzvCursor& C) { R.FLookupCursor = &C; }, false},
      {"takes no events", [](TestTable&, TestTable& R, TzvCursor&) { R.FTakesDataEvents = false; }, false},
      {"sender controls off", [](TestTable& S, TestTable&, TzvCursor&) { S.FControlsDisabled = true; }, false},
      {"sender is a clone", [](TestTable& S, TestTable&, TzvCursor&) { S.FIsClone = true; }, false},
      {"sender edits", [](TestTable& S, TestTable&, TzvCursor&) { S.FState = dsEdit; }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TestTable& s = Table("S");
    TestTable& r = Table("R");
    TzvCursor& cs = Cursor(s);
    TzvCursor& cr = Cursor(r, cs.FShared);
    TzvCursor bare(cs.FShared);  // a cursor without a dataset hears nothing and breaks nothing
    k.Shape(s, r, cr);
    cs.SendEvent(zvRecordUpdated, 7, nullptr);
    EXPECT_TRUE(s.FEvents.empty());  // never the sender itself
    if (k.Heard) {
      ASSERT_EQ(r.FEvents.size(), 2u);
      EXPECT_EQ(r.FEvents[0].Kind, zvRecordUpdated);
      EXPECT_EQ(r.FEvents[0].RecNo, 7);
      EXPECT_TRUE(r.FEvents[0].Set.Empty());
      EXPECT_EQ(r.FEvents[1].Kind, zvTableUpdated);
      EXPECT_EQ(r.FEvents[1].RecNo, kzvAnyRecNo);
      EXPECT_TRUE(r.FEvents[1].Set == TzvDataEvents{zvRecordUpdated});
    } else {
      EXPECT_TRUE(r.FEvents.empty());
    }
    Drop(cr);
    Drop(cs);
  }
}

TEST_F(JoinTest, RecordEventsAreFollowedByTableUpdatedAndIndexChangesReachTheKeys) {
  TestTable& s = Table("S");
  TestTable& r = Table("R");
  TzvCursor& cs = Cursor(s);
  TzvCursor& cr = Cursor(r, cs.FShared);
  struct Case {
    TzvDataEvent Event;
    std::vector<TzvDataEvent> Heard;
  };
  const Case cases[] = {
      {zvRecordAdded, {zvRecordAdded, zvTableUpdated}},
      {zvRecordDeleted, {zvRecordDeleted, zvTableUpdated}},
      {zvTableReverted, {zvTableReverted}},
      {zvTableUpdated, {zvTableUpdated}},
      {zvIndexesUpdated, {}},
      {zvTableResized, {}},  // the cursors re-read the heads; the datasets hear nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.Event));
    r.FEvents.clear();
    cs.SendEvent(k.Event, 3, nullptr);
    std::vector<TzvDataEvent> heard;
    for (const auto& e : r.FEvents) heard.push_back(e.Kind);
    EXPECT_EQ(heard, k.Heard);
  }
  // a changed index list reaches every cursor's key buffers, the sender's too
  cs.FOldKeys.clear();
  cr.FNewKeys.clear();
  cs.SendEvent(zvIndexesUpdated, 0, nullptr);
  EXPECT_EQ(cs.FOldKeys.size(), static_cast<size_t>(cs.FShared->FIndexDefs->FKeyBufSize));
  EXPECT_EQ(cr.FNewKeys.size(), static_cast<size_t>(cs.FShared->FIndexDefs->FKeyBufSize));
  // the transaction's own events have no sender: every dataset hears them
  r.FEvents.clear();
  s.FEvents.clear();
  TzvCursor::SharedDataEvent(cs.FShared, nullptr, zvTableUpdated, kzvAnyRecNo, nullptr,
                             TzvDataEvents{zvRecordAdded, zvRecordDeleted});
  ASSERT_EQ(s.FEvents.size(), 1u);
  ASSERT_EQ(r.FEvents.size(), 1u);
  EXPECT_TRUE(r.FEvents[0].Set == (TzvDataEvents{zvRecordAdded, zvRecordDeleted}));
}

TEST_F(JoinTest, TheOwnerNamesTheCursorAndHearsItsCacheEvents) {
  TestTable& a = Table("A");
  a.FDisplayName = u"Form.A";
  TestTable& cache = Table("Cache");
  TzvCursor& c = Cursor(a);
  TzvCursor& cc = Cursor(cache, c.FShared);
  EXPECT_EQ(c.OwnerName(), u"Form.A");
  EXPECT_FALSE(c.FShared->IsCached());
  cache.FKeepsMemCache = true;
  EXPECT_TRUE(c.FShared->IsCached());
  c.FShared->CacheEvent(&c, zvRecordAdded, 4, nullptr);
  ASSERT_EQ(cache.FCacheEvents.size(), 1u);
  EXPECT_EQ(cache.FCacheEvents[0].RecNo, 4);
  // the cache's own cursor is not named and does not feed the cache
  cache.FCacheCursor = &cc;
  EXPECT_EQ(cc.OwnerName(), u"");
  EXPECT_FALSE(c.FShared->IsCached());
  TzvCursor bare(c.FShared);
  EXPECT_EQ(bare.OwnerName(), u"");
  EXPECT_EQ(c.FShared->OwnerNames(), u"Form.A");
}

TEST_F(JoinTest, ReadsRunTheOwnersHooks) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  Add(*c.FShared, "AA");
  Add(*c.FShared, "BB");
  Add(*c.FShared, "CC");
  a.FHasCalcFields = true;
  std::vector<Integer> calculated;
  a.FCalc = [&](Byte* Buffer) { calculated.push_back(GetI32(Buffer + c.FShared->FFieldBufSize)); };
  a.FFilter = [&](const Byte* Buffer) { return KeyOf(*c.FShared, Buffer) != "BB"; };
  std::vector<Byte> buf(c.FBuffer.size());
  c.MoveToBOF();
  std::vector<std::string> seen;
  while (c.TraverseGetRecord(gmNext, {zvFilter}, buf.data()) == zvOK) seen.push_back(KeyOf(*c.FShared, buf.data()));
  EXPECT_EQ(seen, (Keys{"AA", "CC"}));
  EXPECT_EQ(calculated, (std::vector<Integer>{1, 2, 3}));  // the record number is in place first
  EXPECT_GE(a.FClearTransBufs, 4);                          // before every step
  // a dataset computing its calculated fields is not asked again; no filter without zvFilter
  a.FState = dsCalcFields;
  c.FPosition.RecNo = 2;
  ASSERT_EQ(c.GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(calculated.size(), 3u);
  a.FState = dsBrowse;
  // a filtered-out locking read keeps no lock
  ASSERT_EQ(c.GetRecord({zvLock, zvFilter}, buf.data()), zvIgnored);
  EXPECT_EQ(c.LockedRecNo(), 0);
  // a buffer taken as the current record clears the dataset's modified flag
  a.FModified = true;
  c.PositionRecord(buf.data(), 2);
  EXPECT_FALSE(a.FModified);
}

TEST_F(JoinTest, CurrentRecordForAnEditFollowsItsKeyAndKeepsTheBeforeImage) {
  TestTable& a = Table("A", tmNone);
  TzvCursor& c = Cursor(a);
  TzvShared& s = *c.FShared;
  Add(s, "BB");
  c.SwitchToIndex(u"K");
  std::vector<Byte> buf(c.FBuffer.size());
  ASSERT_TRUE(c.MoveToRecNo(1, buf.data()));
  struct Case {
    const char* Stale;  // the position's key before the read
    const char* Start;  // the range start ("" open)
    const char* Key;    // the position's key after it
  };
  for (const Case& k : {Case{"AA", "", "BB"}, Case{"AA", "C", "AA"}}) {
    SCOPED_TRACE(k.Start);
    c.FRange = TzvRange();
    c.FRange.StartKey = k.Start;
    c.FPosition.RecNo = 1;
    c.FPosition.Key = c.ExtractKey(c.FActiveIndex, KeyRecord(s, k.Stale).data());
    std::fill(c.FOldBuffer.begin(), c.FOldBuffer.end(), 0);
    ASSERT_EQ(c.GetCurrentRecord({}, buf.data()), zvOK);
    EXPECT_EQ(c.FPosition.Key, c.ExtractKey(c.FActiveIndex, KeyRecord(s, k.Key).data()));
    // only a locking read keeps the image
    EXPECT_TRUE(std::all_of(c.FOldBuffer.begin(), c.FOldBuffer.end(), [](Byte B) { return B == 0; }));
  }
  c.FRange = TzvRange();
  ASSERT_EQ(c.GetCurrentRecord({zvLock}, buf.data()), zvOK);
  EXPECT_EQ(c.LockedRecNo(), 1);
  EXPECT_TRUE(std::equal(c.FOldBuffer.begin(), c.FOldBuffer.end(), buf.begin()));
  EXPECT_EQ(c.GetRecordMarker(buf.data()), -1);  // a live record
  EXPECT_EQ(c.GetRecordCrc(buf.data()), GetU16(buf.data()));
  EXPECT_EQ(c.GetRecordMarker(nullptr), -1);
  EXPECT_EQ(c.GetRecordCrc(nullptr), 0);
  // the record goes: the locking re-read fails and the lock goes with it
  Unlock(c);
  DeleteRecord(s, 1);
  EXPECT_EQ(c.GetCurrentRecord({zvLock}, buf.data()), zvIgnored);
  EXPECT_EQ(c.LockedRecNo(), 0);
  EXPECT_EQ(ErrorOf([&] { c.GetCurrentRecord({}, nullptr); }), "Assertion failure");
}

TEST_F(JoinTest, ACursorFreedBeforeTheCommitHasItsChangeCommitted) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);  // the only cursor of the file
  Add(*c.FShared, "AA");
  Add(*c.FShared, "BB");
  std::vector<Byte> buf(c.FBuffer.size());
  Ctx().StartTrans();
  c.FPosition.RecNo = 1;
  a.FState = dsEdit;
  ASSERT_EQ(c.GetCurrentRecord({zvLock}, buf.data()), zvOK);
  TzvField f;
  f.Using(buf.data()).Using(c.FShared->FFieldDefs->FieldByName(u"K")).SetAsString(u"ZZ");
  c.UpdateRecord(buf.data(), false);
  a.FState = dsBrowse;
  a.FCursor = nullptr;
  Drop(c);
  Ctx().CommitTrans();
  // the file was closed with the transaction; opened again it holds the change, in its index
  TestTable& b = Table("B", tmNone);
  TzvCursor& cb = Cursor(b);
  cb.SwitchToIndex(u"K");
  cb.MoveToBOF();
  EXPECT_EQ(Walk(cb, gmNext), (Keys{"BB", "ZZ"}));
  cb.FPosition.RecNo = 1;
  ASSERT_EQ(cb.GetRecord({zvLock, zvTry}, buf.data()), zvOK);  // and no lock is left behind
  EXPECT_EQ(KeyOf(*cb.FShared, buf.data()), "ZZ");
  Unlock(cb);
}

TEST_F(JoinTest, ARecordEventFromAnotherCursorClearsItsExcludeBit) {
  TestTable& a = Table("A");
  TestTable& b = Table("B");
  TzvCursor& ca = Cursor(a);
  TzvCursor& cb = Cursor(b, ca.FShared);
  for (const char* k : {"AA", "BB", "CC"}) Add(*ca.FShared, k);
  for (TzvCursor* c : {&ca, &cb}) {
    c->ApplyExclude();
    c->FExcludeBits->SetBit(2);
  }
  ca.SendEvent(zvRecordUpdated, 2, nullptr);
  EXPECT_TRUE(ca.FExcludeBits->DoGetBit(2));  // the sender's own filter stands
  EXPECT_FALSE(cb.FExcludeBits->DoGetBit(2));  // the other asks the record again
  // a deleted record leaves the other cursor's collected list
  cb.SwitchToIndex(u"K");
  cb.SetRangeList();
  cb.FTraverse = zvList;
  cb.CollectList();
  ASSERT_EQ(cb.FRecNoList, (std::vector<Integer>{1, 2, 3}));
  ca.SendEvent(zvRecordDeleted, 2, nullptr);
  EXPECT_EQ(cb.FRecNoList, (std::vector<Integer>{1, 3}));
}

TEST_F(JoinTest, ANewRecordOfAPrefixedViewStartsWithThePrefix) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  std::vector<Byte> buf(c.FBuffer.size(), 0xAA);
  c.InitRecord(buf.data());
  EXPECT_EQ(KeyOf(*c.FShared, buf.data()), "");  // no index: the blank record
  c.SwitchToIndex(u"K");
  c.SetPrefix(u"AB");
  std::fill(buf.begin(), buf.end(), 0xAA);
  c.InitRecord(buf.data());
  EXPECT_EQ(KeyOf(*c.FShared, buf.data()), "AB");
  EXPECT_TRUE(std::equal(c.FShared->FDfltBuffer.begin(), c.FShared->FDfltBuffer.begin() + c.FShared->FMarkOffset + 4,
                         buf.begin()));  // the rest is the default record
}

TEST_F(JoinTest, AFilteredScanRunsAtALowerPriority) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  for (const char* k : {"AA", "BB"}) Add(*c.FShared, k);
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, tid);
  ASSERT_EQ(errno, 0);
  std::vector<int> during;
  a.FFilter = [&](const Byte* Buffer) {
    during.push_back(getpriority(PRIO_PROCESS, tid));
    if (KeyOf(*c.FShared, Buffer) == "BB") throw Exception(u"filter failed");
    return true;
  };
  std::vector<Byte> buf(c.FBuffer.size());
  c.MoveToBOF();
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {zvFilter}, buf.data()), zvOK);
  EXPECT_EQ(ErrorOf([&] { c.TraverseGetRecord(gmNext, {zvFilter}, buf.data()); }), "filter failed");
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), before);  // given back, also after the exception
  ASSERT_EQ(during.size(), 2u);
  if (geteuid() == 0 && before < 19) { EXPECT_EQ(during[0], before + 1); }
  // without a filter the thread keeps its priority
  a.FFilter = nullptr;
  a.FHasCalcFields = true;
  a.FCalc = [&](Byte*) { during.push_back(getpriority(PRIO_PROCESS, tid)); };
  c.MoveToBOF();
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(during.back(), before);
}

TEST_F(JoinTest, AStoredRecordReplacedInTheTransactionShowsOnlyItsNewCopy) {
  TestTable& a = Table("A");
  TestTable& b = Table("B");
  TzvCursor& ca = Cursor(a);
  TzvCursor& cb = Cursor(b, ca.FShared);
  TzvShared& s = *ca.FShared;
  for (const char* k : {"AA", "BB", "CC"}) Add(s, k);
  ca.SwitchToIndex(u"K");
  cb.SwitchToIndex(u"K");
  std::vector<Byte> buf(ca.FBuffer.size());
  Ctx().StartTrans();
  // A deletes the stored BB and adds a new record with the same key
  ASSERT_TRUE(ca.MoveToRecNo(2, buf.data()));
  ASSERT_EQ(ca.GetCurrentRecord({zvLock}, buf.data()), zvOK);
  ca.DeleteRecord(buf.data());
  a.FState = dsInsert;
  std::vector<Byte> fresh(ca.FBuffer.size());
  ca.InitRecord(fresh.data());
  TzvField f;
  f.Using(fresh.data()).Using(s.FFieldDefs->FieldByName(u"K")).SetAsString(u"BB");
  ca.AddRecord(fresh.data(), false, false);
  a.FState = dsBrowse;
  const Integer temp = ca.GetRecNo();
  ASSERT_LT(temp, -1);
  // every dataset of the transaction walks the new BB and never the deleted one
  for (TzvCursor* c : {&ca, &cb}) {
    SCOPED_TRACE(c == &ca ? "A" : "B");
    c->MoveToBOF();
    std::vector<Integer> recs;
    while (c->TraverseGetRecord(gmNext, {}, buf.data()) == zvOK) recs.push_back(c->GetRecNo());
    EXPECT_EQ(recs, (std::vector<Integer>{1, temp, 3}));
  }
  cb.FPosition.RecNo = 2;
  EXPECT_EQ(cb.GetRecord({}, buf.data()), zvIgnored);
  Ctx().CommitTrans();
  // committed: the new record took a slot of its own and the other dataset heard of it
  ca.MoveToBOF();
  EXPECT_EQ(Walk(ca, gmNext), (Keys{"AA", "BB", "CC"}));
  std::vector<TzvDataEvent> heard;
  for (const auto& e : b.FEvents) heard.push_back(e.Kind);
  EXPECT_NE(std::find(heard.begin(), heard.end(), zvRecordAdded), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), zvRecordDeleted), heard.end());
  EXPECT_EQ(heard.back(), zvTableUpdated);
}

TEST_F(JoinTest, TheJumpOverFreedSlotsAtTheStartFindsTheTransactionsCopy) {
  TestTable& a = Table("A");
  TzvCursor& c = Cursor(a);
  for (const char* k : {"AA", "BB", "CC", "DD"}) Add(*c.FShared, k);
  DeleteRecord(*c.FShared, 1);
  DeleteRecord(*c.FShared, 2);
  c.FShared->ReadHead(false, false);
  ASSERT_EQ(c.FShared->FDataHead.FirstRec, 3);
  Ctx().StartTrans();
  Capture(c, 3, zvUpdated, "ZZ");
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext), (Keys{"ZZ", "DD"}));
  std::vector<Byte> buf(c.FBuffer.size());
  EXPECT_TRUE(c.MoveToRecNo(4, buf.data()));
  c.MoveToBOF();
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(c.GetRecNo(), 3);
  Ctx().RollbackTrans();
}

}  // namespace
}  // namespace ledgora::test
