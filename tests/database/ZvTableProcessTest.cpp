// Four worker processes on one table, each with its own session and the table open for its
// whole life: appends with reserved numbers, a lock one holds and another meets, and a change
// committed by one that another sees after a refresh.
#include <gtest/gtest.h>

#include <set>

#include "ChildProcess.h"
#include "ErrorText.h"
#include "TableFixture.h"
#include "uFileUtils.h"

namespace ledgora::test {
namespace {

using TableProcesses = TableFixture;

constexpr int kWorkers = 4;
constexpr int kRows = 1000;

// One worker: opens the company and the table, appends kRows rows numbered by RecordAuto in
// transactions of 50, then answers the parent's requests until told to stop.
int Worker(ChildProcess& C, const String& Sys, const String& Company, int Id) {
  LockRetryCount = 1;
  LockRetryWait = 5;
  RetryTimeout = 30000;
  OpenCompany co(Sys, Company);
  auto t = co.Table();
  C.Signal('r');
  if (C.WaitFor() != 'g') return 2;
  for (int i = 0; i < kRows; i += 50) {
    co.Company->StartTrans();
    for (int k = 0; k < 50; ++k) {
      const Integer n = t->RecordAuto(1);
      TableFixture::Add(*t, u"R" + IntToStr(n), u"worker " + IntToStr(Id), u"N", u"W" + IntToStr(Id), n);
    }
    co.Company->CommitTrans();
  }
  C.Signal('d');
  for (;;) {
    const char cmd = C.WaitFor();
    switch (cmd) {
      case 'L':  // hold the lock of R1 inside a transaction, with a changed name
        co.Company->StartTrans();
        if (!t->Locate(u"Code", Variant(String(u"R1")), {})) return 3;
        t->Edit();
        t->FieldByName(u"Name")->SetAsString(u"changed by " + IntToStr(Id));
        t->Post();
        C.Signal('l');
        break;
      case 'T': {  // meet that lock
        if (!t->Locate(u"Code", Variant(String(u"R1")), {})) return 4;
        RetryTimeout = 300;  // a refusal comes back at once rather than after retries
        const std::string err = ErrorText([&] { t->Lock(); });
        const bool refused = err == StringToUTF8(t->GetRecordName()) + " locked by another user";
        C.Signal(refused && !t->TryLock() ? 'y' : 'n');
        RetryTimeout = 30000;
        break;
      }
      case 'C':
        co.Company->CommitTrans();
        C.Signal('c');
        break;
      case 'F': {  // the committed change, after a refresh
        t->RefreshTable();
        if (!t->Locate(u"Code", Variant(String(u"R1")), {})) return 5;
        const bool seen = t->FieldByName(u"Name")->GetAsString().rfind(u"changed by ", 0) == 0;
        const bool locked = t->TryLock();
        // the lock goes back before the answer, or the next worker's TryLock races with it
        if (locked) t->Unlock();
        C.Signal(seen && locked ? 'y' : 'n');
        break;
      }
      case 'Q':
        t.reset();
        return 0;
      default:
        return 6;
    }
  }
}

TEST_F(TableProcesses, FourWorkersAppendLockAndSeeEachOthersCommits) {
  const String sys = SysPath(), company = CompanyPath();
  std::vector<std::unique_ptr<ChildProcess>> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.push_back(std::make_unique<ChildProcess>([&, i](ChildProcess& c) { return Worker(c, sys, company, i); }));
  for (auto& w : workers) ASSERT_EQ(w->Expect(60000), 'r');
  for (auto& w : workers) w->Send('g');
  for (auto& w : workers) ASSERT_EQ(w->Expect(300000), 'd');

  // every number reserved once: 4,000 rows, codes and numbers without repeats
  {
    auto t = Co().Table();
    EXPECT_EQ(t->GetRecordCount(), kWorkers * kRows);
    EXPECT_EQ(t->RecordAuto(0), kWorkers * kRows);
    std::set<Integer> nums;
    for (t->First(); !t->Eof(); t->Next()) nums.insert(t->FieldByName(u"Num")->GetAsInteger());
    EXPECT_EQ(nums.size(), static_cast<size_t>(kWorkers * kRows));
    EXPECT_EQ(*nums.begin(), 1);
    EXPECT_EQ(*nums.rbegin(), kWorkers * kRows);
  }

  workers[0]->Send('L');
  ASSERT_EQ(workers[0]->Expect(), 'l');
  workers[1]->Send('T');
  EXPECT_EQ(workers[1]->Expect(), 'y');
  workers[0]->Send('C');
  ASSERT_EQ(workers[0]->Expect(), 'c');
  for (int i = 1; i < kWorkers; ++i) {
    workers[i]->Send('F');
    EXPECT_EQ(workers[i]->Expect(), 'y') << "worker " << i;
  }
  for (auto& w : workers) w->Send('Q');
  for (auto& w : workers) EXPECT_EQ(w->WaitWithin(60000), 0);
}

}  // namespace
}  // namespace ledgora::test
