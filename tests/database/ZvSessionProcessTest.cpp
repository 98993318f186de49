// Two processes on one fixture system, each with its own session, as two workers run: slots,
// descriptions, the snapshot, exclusive company and module holds, and a killed holder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "DbFixture.h"
#include "SysUtils.h"
#include "ZvModuleSession.h"
#include "uException.h"
#include "uFileUtils.h"

namespace ledgora::test {
namespace {

using SessionProcesses = DbFixture;

// Opens the process-wide session and company of the fixture as a worker does.
void OpenWorker(const String& Sys, const String& Company, const String& User, const String& Desc) {
  InitDatabaseLayer();
  TzvSession* s = DefaultSession();
  s->SetSysPath(Sys);
  s->Probe();
  s->Open();
  s->SetSessionDesc(Desc);
  SystemDatabase()->SetDataPath(Sys);
  SystemDatabase()->Open();
  CompanyDatabase()->SetDataPath(Company);
  CompanyDatabase()->SetCompanyID(1);
  CompanyDatabase()->Open();
  CompanyDatabase()->SetUser(User, User, String());
}

bool SeesDescription(const String& Desc) {
  for (const TzvSlotInfo& i : DefaultSession()->LoadSessions())
    if (i.Rec.Description == Desc) return true;
  return false;
}

TEST_F(SessionProcesses, TwoWorkersShareOneSystem) {
  Build();
  WriteConfig("GROUPSIZE=16\nGROUPMAX=4\n");  // two session slots
  const String sys = SysPath(), company = CompanyPath();

  ChildProcess child([&](ChildProcess& c) {
    RetryTimeout = 30000;
    LockRetryWait = 20;
    OpenWorker(sys, company, u"CHILD", u"child worker");
    c.Signal('o');
    if (c.WaitFor() != '1') return 1;
    c.Signal(SeesDescription(u"parent worker") ? 'y' : 'n');
    // a snapshot holds the system until the parent has tried to write
    if (c.WaitFor() != '2') return 2;
    c.Signal(DefaultSession()->BeginSnapshot() ? 's' : 'f');
    if (c.WaitFor() != '3') return 3;
    DefaultSession()->EndSnapshot();
    c.Signal('e');
    // the company, exclusively: waits (the gate held) until the parent lets its share go
    if (c.WaitFor() != '4') return 4;
    c.Signal('x');
    CompanyDatabase()->Lock(true, u"month end");
    c.Signal('L');
    if (c.WaitFor() != '5') return 5;
    CompanyDatabase()->Unlock();
    TzvModuleSession gl;
    gl.SetModuleCode(u"GL");
    gl.SetExclusive(true);
    gl.Open();
    c.Signal('m');
    c.WaitFor();  // killed here
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Expect(), 'o');

  OpenWorker(sys, company, u"PARENT", u"parent worker");
  TzvSession* s = DefaultSession();
  ASSERT_TRUE(SeesDescription(u"child worker"));
  const std::vector<TzvSlotInfo> live = s->LoadSessions();
  ASSERT_EQ(live.size(), 2u);
  for (const TzvSlotInfo& i : live) {
    EXPECT_EQ(s->SessionCodeOf(i), u"Wrk " + IntToStr(i.SessionID));
    EXPECT_EQ(i.SessionID == s->SessionID(), i.Rec.Description == u"parent worker");
    EXPECT_NE(i.ProcessID, 0);
  }
  child.Send('1');
  EXPECT_EQ(child.Expect(), 'y');

  // every slot is taken: a third session is refused clearly
  {
    TzvSession third(u"Third");
    third.SetSysPath(sys);
    const std::string err = ErrorText([&] { third.Open(); });
    EXPECT_NE(err.find("No free session slot"), std::string::npos) << err;
  }

  child.Send('2');
  ASSERT_EQ(child.Expect(), 's');
  EXPECT_FALSE(s->TryAcquireWrite());
  EXPECT_EQ(ErrorText([&] { s->AcquireWrite(); }), "Snapshot in Progress");
  EXPECT_THROW(s->AcquireWrite(), ESnapshotException);
  child.Send('3');
  ASSERT_EQ(child.Expect(), 'e');
  s->AcquireWrite();
  s->ReleaseWrite();

  TzvDatabase* co = CompanyDatabase();
  EXPECT_EQ(co->ProbeCompany(), loExcl);  // held, and nobody asks for it
  child.Send('4');
  ASSERT_EQ(child.Expect(), 'x');
  // the child's request shows as loShare: a request to let the company go
  const Cardinal start = OSFileTicks();
  while (co->ProbeCompany() != loShare && OSFileTicks() - start < 20000) usleep(5000);
  EXPECT_EQ(co->ProbeCompany(), loShare);
  co->Close();
  ASSERT_EQ(child.Expect(), 'L');
  const std::string locked = ErrorText([&] { co->Open(); });
  EXPECT_EQ(locked, "Company locked by CHILD: month end");
  EXPECT_FALSE(co->IsOpen());

  child.Send('5');
  ASSERT_EQ(child.Expect(), 'm');
  co->Open();
  TzvModuleSession gl;
  gl.SetModuleCode(u"GL");
  const std::string refused = ErrorText([&] { gl.Open(); });
  EXPECT_EQ(refused, StringToUTF8(gl.ModuleName()) + " locked by another user");
  EXPECT_FALSE(gl.Active());

  // a killed worker frees its slots and holds
  child.Kill();
  EXPECT_EQ(s->LoadSessions().size(), 1u);
  gl.Open();
  EXPECT_TRUE(gl.Active());
  gl.SetExclusive(true);
  gl.Close();
  TzvSession third(u"Third");
  third.SetSysPath(sys);
  third.Open();
  EXPECT_GT(third.SessionID(), 0);
  third.Close();
  DoneDatabaseLayer();
}

}  // namespace
}  // namespace ledgora::test
