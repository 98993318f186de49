#include <gtest/gtest.h>

#include <fstream>

#include "DbFixture.h"
#include "Format.h"
#include "SysUtils.h"
#include "ZvDbUtils.h"
#include "ZvDbTables.h"
#include "ZvRowTable.h"
#include "uFileUtils.h"
#include "uException.h"

namespace ledgora::test {
namespace {

using Session = DbFixture;

TEST_F(Session, OpensTheFixtureSystemAndItsCompany) {
  Build();
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  s.Probe();
  s.OpenSystem();
  s.Open();
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Release(), u"080Q");
  EXPECT_EQ(s.Product(), u'Q');
  EXPECT_GT(s.SessionID(), 0);
  TzvDatabase sys(u"System", &s);
  sys.SetDataPath(SysPath());
  sys.Open();
  EXPECT_TRUE(sys.IsSystemDatabase());
  EXPECT_EQ(sys.DataLevel(), 13);
  EXPECT_TRUE(sys.IsVersion(u"080Q"));
  EXPECT_FALSE(sys.IsVersion(u"080H"));
  EXPECT_TRUE(sys.TableExists(u"SYUSER"));
  EXPECT_TRUE(sys.TableExists(u"syuser"));
  EXPECT_FALSE(sys.TableExists(u"NOSUCH"));
  TzvDatabase co(u"Company", &s);
  co.SetDataPath(CompanyPath());
  co.SetCompanyID(1);
  co.Open();
  EXPECT_EQ(co.BasePath(), CompanyPath());
  EXPECT_EQ(&*s.FindDatabase(u"company"), &co);
  EXPECT_EQ(ErrorText([&] { s.FindDatabase(u"Payroll"); }), "Database missing 'Payroll'");
  co.Close();
  sys.Close();
  s.Close();
  EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

void Patch(const std::string& File, long Offset, const std::string& Bytes) {
  std::fstream f(File, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(Offset);
  f.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

TEST_F(Session, BadSystemsAreRefusedClearly) {
  TzvSession s(u"Default");
  s.SetSysPath(UTF8ToString(FRoot));
  EXPECT_EQ(ErrorText([&] { s.Probe(); }), "No system found in '" + FRoot + "/'");
  EXPECT_FALSE(TzvSession::SystemExists(UTF8ToString(FRoot)));

  Build();
  const std::string sysFile = SysPathA() + "SYCTRL.DAT";
  s.SetSysPath(SysPath());
  EXPECT_TRUE(TzvSession::SystemExists(SysPath()));
  EXPECT_EQ(s.ReadVersionCode(), u"080Q");

  struct Case {
    const char* Name;
    std::function<void()> Damage;
    const char* Error;
  };
  const std::string full = [&] {
    std::ifstream in(sysFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const Case cases[] = {
      {"truncated", [&] { std::filesystem::resize_file(sysFile, 10); }, "(too short)"},
      {"bad signature", [&] { Patch(sysFile, 0, "XDAT"); }, "(bad signature)"},
      {"unknown edition", [&] { Patch(sysFile, 4, "080Z"); }, "Unknown edition 'Z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(sysFile, std::ios::binary | std::ios::trunc) << full;
    c.Damage();
    const std::string err = ErrorText([&] { s.Probe(); });
    EXPECT_NE(err.find(c.Error), std::string::npos) << err;
  }
  // a first-edition client refuses a second-edition system
  std::ofstream(sysFile, std::ios::binary | std::ios::trunc) << full;
  s.SetRelease(u"080H");
  EXPECT_NE(ErrorText([&] { s.Probe(); }).find("is of edition 'Q', not 'H'"), std::string::npos);
}

TEST_F(Session, ProcessWideObjectsAndNames) {
  InitDatabaseLayer();
  EXPECT_EQ(DefaultSession()->SessionName(), u"Default");
  EXPECT_EQ(FindSession(u"default"), DefaultSession());
  EXPECT_EQ(FindDatabase(u"Company"), CompanyDatabase());
  EXPECT_EQ(FindDatabase(u"System"), SystemDatabase());
  EXPECT_TRUE(SystemDatabase()->IsSystemDatabase());
  EXPECT_FALSE(CompanyDatabase()->IsSystemDatabase());
  EXPECT_EQ(ErrorText([] { FindSession(u"Payroll"); }), "Invalid session name Payroll (Default)");
  EXPECT_EQ(ErrorText([] { FindDatabase(u"Sync"); }), "Database missing 'Sync'");
  Build();
  DefaultSession()->SetSysPath(SysPath());
  CompanyDatabase()->SetDataPath(u"../DEMO");
  EXPECT_EQ(TableFilePath(DefaultSession(), CompanyDatabase(), u"GLACCT.DAT"), CompanyPath() + u"GLACCT.DAT");
  EXPECT_EQ(TableFilePath(DefaultSession(), nullptr, u"SYUSER.DAT"), SysPath() + u"SYUSER.DAT");
  DefaultSession()->Open();
  SystemDatabase()->SetDataPath(SysPath());
  SystemDatabase()->Open();
  EXPECT_EQ(ErrorText([] { TzvRowTable t(*SystemDatabase(), u"NOSUCH"); }), "Table 'NOSUCH' not found in database 'System'");
  DoneDatabaseLayer();
  EXPECT_EQ(DefaultSession(), nullptr);
}

TEST_F(Session, ConfigurationSettings) {
  Build();
  WriteConfig("# engine settings\nDebug = yes\nLOCKLONG=1234\nrandom=0\ncachesize=32768\nNOJC=1\nNOAR=0\n");
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  s.Open();
  EXPECT_TRUE(s.IsDebug());
  EXPECT_TRUE(s.FCrcMemory);  // follows the debug setting unless given
  EXPECT_FALSE(s.FRandomAccess);
  EXPECT_EQ(s.FLockLong, 1234u);
  EXPECT_EQ(s.FCacheSize, 32768);
  EXPECT_TRUE(s.ModuleSwitchedOff(u"jc"));
  EXPECT_FALSE(s.ModuleSwitchedOff(u"AR"));
  EXPECT_EQ(s.ReadConfigInt(u"nothing", 7), 7);
  EXPECT_TRUE(s.ReadConfigBool(u"nothing", true));
  EXPECT_EQ(s.Params().FCacheSize, 32768);
  EXPECT_EQ(s.Params().FSessionID, s.SessionID());
  EXPECT_EQ(GetHashParams().MemoryKiB, 256u);
  EXPECT_EQ(GetHashParams().TimeCost, 1u);
  s.Close();
  SetOSFileSetting(u"LOCKLONG", 60000);
  s.SetDebug(false);
}

TEST_F(Session, SlotsTokensAndTheirLimit) {
  Build();
  WriteConfig("GROUPSIZE=16\nGROUPMAX=6\n");  // session slots 1 to 4
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  s.Open();
  s.SetSessionDesc(u"main worker");
  EXPECT_EQ(s.GetSessionDesc(), u"main worker");
  EXPECT_EQ(s.GetSessionCode(), u"Wrk " + IntToStr(s.SessionID()));
  TzvTokenContext* a = s.OpenToken(u"tok-a");
  a->Acquire(u"BOB", u"Bob", 1, false);
  TzvTokenContext* b = s.OpenToken(u"tok-b");
  b->Acquire(u"EVE", u"Eve", 1, false);
  EXPECT_NE(a->SessionID(), b->SessionID());
  EXPECT_TRUE(a->ProbeCompany());
  EXPECT_EQ(a->LocksToString(), Format(u"[G0:%d] [G3:%d]", {a->SessionID(), a->SessionID()}));
  // an exclusive token hold refuses the others, naming no reason
  TzvTokenContext* x = s.OpenToken(u"tok-x");
  EXPECT_EQ(ErrorText([&] { x->Acquire(u"X", u"X", 2, true); }), "");
  EXPECT_EQ(ErrorText([&] { b->ReleaseID(); b->Acquire(u"EVE", u"Eve", 2, false); }), "Company locked by X");
  EXPECT_EQ(b->SessionID(), 0);  // a failed acquire leaves nothing held
  s.CloseToken(u"tok-x");
  b->Acquire(u"EVE", u"Eve", 1, false);
  const std::vector<TzvSlotInfo> live = s.LoadSessions();
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0].Rec.Description, u"main worker");
  TzvTokenContext* c = s.OpenToken(u"tok-c");
  c->Acquire(u"C", u"C", 1, false);
  TzvTokenContext* d = s.OpenToken(u"tok-d");
  const std::string err = ErrorText([&] { d->Acquire(u"D", u"D", 1, false); });
  EXPECT_NE(err.find("No free session slot"), std::string::npos) << err;
  EXPECT_EQ(d->SessionID(), 0);
  s.CloseToken(u"tok-b");  // frees its slot for the next
  d->Acquire(u"D", u"D", 1, false);
  EXPECT_EQ(s.ProbeSessions(), 4);
  a->SetToken(u"tok-a2");
  EXPECT_EQ(s.FindToken(u"tok-a2"), a);
  EXPECT_EQ(s.FindToken(u"tok-a"), nullptr);
  s.Close();
}

TEST_F(Session, WritePermissionAndSnapshotInOneProcess) {
  Build();
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  s.Open();
  s.AcquireWrite();
  s.AcquireWrite();
  EXPECT_EQ(s.WriteCount(), 2);
  EXPECT_FALSE(s.BeginSnapshot());  // not while writing
  s.ReleaseWrite();
  s.ReleaseWrite();
  EXPECT_TRUE(s.BeginSnapshot());
  EXPECT_FALSE(s.TryAcquireWrite());
  EXPECT_EQ(ErrorText([&] { s.AcquireWrite(); }), "Snapshot in Progress");
  s.EndSnapshot();
  EXPECT_TRUE(s.TryAcquireWrite());
  s.ReleaseWrite();
  EXPECT_THROW(s.ReleaseWrite(), EDatabaseError);
  EXPECT_TRUE(s.TryAcquireSystem());
  s.ReleaseSystem();
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

TEST_F(Session, CompaniesControlSettingsAndRecovery) {
  Build();
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  // recovery runs before the system opens: every system table compacts and still reads
  s.Recover({});
  s.Open();
  const auto companies = s.Companies();
  ASSERT_EQ(companies.size(), 1u);
  EXPECT_EQ(companies[0].CompanyID, 1);
  EXPECT_EQ(companies[0].CompanyCode, u"DEMO");
  EXPECT_EQ(s.GetCompanyPath(1), u"../DEMO");  // as stored: relative to the system folder
  EXPECT_EQ(JoinFullPath(SysPath(), s.GetCompanyPath(1) + u"/"), CompanyPath());
  EXPECT_EQ(ErrorText([&] { s.GetCompanyPath(9); }), "Company 9 not found");
  EXPECT_TRUE(s.ReadCtrlBoolDef(u"SY\\UseSingleSignOn", true));
  EXPECT_FALSE(s.ReadCtrlBoolDef(u"SY\\UseSingleSignOn", false));
  {
    TzvDatabase sys(u"System", &s);
    sys.SetDataPath(SysPath());
    sys.Open();
    WriteControlValue(sys, u"SY\\UseSingleSignOn", true);
  }
  EXPECT_TRUE(s.ReadCtrlBoolDef(u"SY\\UseSingleSignOn", false));
  s.Close();
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

TEST_F(Session, ADatabaseOutlivingItsSessionIsClosedAndUnlinked) {
  Build();
  auto s = std::make_unique<TzvSession>(u"Default");
  s->SetSysPath(SysPath());
  s->Open();
  TzvDatabase sys(u"System", s.get());
  sys.SetDataPath(SysPath());
  sys.Open();
  s.reset();
  EXPECT_FALSE(sys.IsOpen());
  EXPECT_EQ(sys.GetSession(), nullptr);
}

}  // namespace
}  // namespace ledgora::test
