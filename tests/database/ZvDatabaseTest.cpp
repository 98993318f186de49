#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "DbFixture.h"
#include "SysUtils.h"
#include "ZvDbTables.h"
#include "ZvMetaData.h"
#include "ZvModuleSession.h"
#include "ZvRowTable.h"
#include "uDomains.h"
#include "uException.h"

namespace ledgora::test {
namespace {

// An open session on the fixture with its System and Company databases.
class Database : public DbFixture {
 protected:
  void Open(char16_t Product = u'Q') {
    if (!FBuilt) Build(Product);
    FBuilt = true;
    FSession = std::make_unique<TzvSession>(u"Default");
    FSession->SetSysPath(SysPath());
    FSession->Probe();
    FSession->Open();
    FSys = std::make_unique<TzvDatabase>(u"System", FSession.get());
    FSys->SetDataPath(SysPath());
    FSys->Open();
    FCo = std::make_unique<TzvDatabase>(u"Company", FSession.get());
    FCo->SetDataPath(CompanyPath());
    FCo->SetCompanyID(1);
    FCo->Open();
  }
  void TearDown() override {
    SetAuditSink(nullptr);
    FCo.reset();
    FSys.reset();
    FSession.reset();
    DbFixture::TearDown();
  }
  // Rows of a table as a fresh reader outside any transaction sees them on disk.
  Integer OnDisk(const String& Table) {
    TzvDatabase reader(u"Reader", FSession.get());
    reader.SetDatabaseType(dtSystem);
    reader.SetDataPath(SysPath());
    TzvRowTable t(reader, Table);
    return t.RecordCount();
  }
  bool FBuilt = false;
  std::unique_ptr<TzvSession> FSession;
  std::unique_ptr<TzvDatabase> FSys, FCo;
};

// Nested transactions over two system tables. Steps: S start, C commit, R rollback,
// a / b add a row to SYCTRL / SYCONN. After each step: the depth, the rows of both tables on
// disk, and the error the step raises.
TEST_F(Database, NestedCommitAndRollbackSequences) {
  Open();
  struct Step {
    char Op;
    Integer Depth, Ctrl, Conn;
    const char* Error;
  };
  struct Sequence {
    const char* Name;
    std::vector<Step> Steps;
  };
  // the fixture has 1 SYCTRL row and 1 SYCONN row
  const Sequence sequences[] = {
      {"one level", {{'S', 1, 1, 1, ""}, {'a', 1, 1, 1, ""}, {'b', 1, 1, 1, ""}, {'C', 0, 2, 2, ""}}},
      {"inner commit writes nothing",
       {{'S', 1, 1, 1, ""}, {'S', 2, 1, 1, ""}, {'a', 2, 1, 1, ""}, {'C', 1, 1, 1, ""}, {'C', 0, 2, 1, ""}}},
      {"rollback", {{'S', 1, 1, 1, ""}, {'a', 1, 1, 1, ""}, {'b', 1, 1, 1, ""}, {'R', 0, 1, 1, ""}}},
      {"inner rollback dooms the outer",
       {{'S', 1, 1, 1, ""}, {'a', 1, 1, 1, ""}, {'S', 2, 1, 1, ""}, {'R', 1, 1, 1, ""},
        {'S', 1, 1, 1, "Transaction aborted"}, {'R', 0, 1, 1, ""}}},
      {"rollback with none open", {{'R', 0, 1, 1, ""}, {'R', 0, 1, 1, ""}}},
  };
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.Name);
    // each sequence starts again from the fixture's system tables
    FCo.reset();
    FSys.reset();
    FSession.reset();
    namespace fs = std::filesystem;
    if (!fs::exists(FRoot + "/SYSTEM.orig")) fs::copy(FRoot + "/SYSTEM", FRoot + "/SYSTEM.orig");
    fs::remove_all(FRoot + "/SYSTEM");
    fs::copy(FRoot + "/SYSTEM.orig", FRoot + "/SYSTEM");
    Open();
    TzvRowTable ctrl(*FSys, u"SYCTRL");
    TzvRowTable conn(*FSys, u"SYCONN");
    Integer n = 0;
    for (const Step& st : seq.Steps) {
      SCOPED_TRACE(std::string(1, st.Op) + " #" + std::to_string(n));
      const std::string err = ErrorText([&] {
        switch (st.Op) {
          case 'S': FSys->StartTrans(); break;
          case 'C': FSys->CommitTrans(); break;
          case 'R': FSys->RollbackTrans(); break;
          case 'a': ctrl.Add({{u"Name", u"SY\\Test" + IntToStr(++n)}, {u"Type", 258}, {u"Value", u"x"}}); break;
          case 'b': conn.Add({{u"CompanyID", 1}, {u"UserCode", u"U" + IntToStr(++n)}, {u"LineNo", n}}); break;
        }
      });
      EXPECT_EQ(err, st.Error);
      EXPECT_EQ(FSys->TransactionDepth(), st.Depth);
      EXPECT_EQ(OnDisk(u"SYCTRL"), st.Ctrl);
      EXPECT_EQ(OnDisk(u"SYCONN"), st.Conn);
    }
  }
}

TEST_F(Database, SurrogatesAreReplacedAndAfterCommitRunsOnce) {
  Open();
  TzvRowTable comp(*FSys, u"SYCOMP");
  struct Counter : TComponent {
    void Done(TzvContext*) { ++Calls; }
    Integer Calls = 0;
  } counter;
  FSys->StartTrans();
  FSys->AfterCommit(MakeNotifyEvent<&Counter::Done>(&counter));
  FSys->AfterCommit(MakeNotifyEvent<&Counter::Done>(&counter));  // the same event once
  comp.Add({{u"CompanyCode", u"SECOND"}, {u"CompanyName", u"Second"}, {u"CompanyPath", u"../SECOND/"}});
  const Integer temp = comp.Get(u"CompanyID").AsInteger();
  EXPECT_LT(temp, 0);
  FSys->CommitTrans();
  EXPECT_EQ(counter.Calls, 1);
  EXPECT_EQ(FSys->MapSurrogate(temp), 2);
  ASSERT_TRUE(comp.Locate({{u"CompanyCode", u"SECOND"}}));
  EXPECT_EQ(comp.Get(u"CompanyID").AsInteger(), 2);
}

TEST_F(Database, ModuleAvailability) {
  Build();
  FBuilt = true;
  WriteConfig("NOGL=1\nNOAP=0\n");
  Open();
  // the company loses its job-costing tables
  for (const TzvIdentItem* ident : MetaManager().Modules.Find(u"JC")->FIdents)
    if (FCo->TableExists(ident->FIdentCode)) FCo->RemoveTable(ident->FIdentCode);
  const std::pair<const char16_t*, bool> cases[] = {
      {u"SY", true},  {u"CO", true},  {u"GST", true}, {u"gs", true},   {u"S.AR", true}, {u"AP", true},
      {u"RD", true},  {u"DI", true},  {u"FT", true},  {u"SA", true},   {u"GL", false},  {u"S.GL", false},
      {u"JC", false}, {u"JA", false}, {u"ZZ", false}, {u"", false},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(FCo->Available(code), expected) << StringToUTF8(code);
  EXPECT_FALSE(FCo->AvailableEx(u"JA"));
  EXPECT_TRUE(FCo->AvailableEx(u"AR"));
}

TEST_F(Database, WorkingDateDecimalsAndTaxRateFromControlRows) {
  Build();
  FBuilt = true;
  {
    TzvSession s(u"Setup");
    s.SetSysPath(SysPath());
    s.Open();
    TzvDatabase co(u"Setup", &s);
    co.SetDataPath(CompanyPath());
    co.Open();
    WriteControlValue(co, u"SystemDate", Variant::FromDate(45000));
    WriteControlValue(co, u"CO\\QuantityDecimals", 3);
    WriteControlValue(co, u"CalculatorTaxRate", 12.5);
  }
  ResetDomainSettings();
  Open();
  EXPECT_EQ(GetSystemDate(), 45000);
  EXPECT_EQ(DomainDecimals[dmQuantity].load(), 3);
  EXPECT_EQ(GetCalculatorTaxRate(), 12.5);
  // with UseDOSDate the company takes today's date and keeps it
  WriteControlValue(*FCo, u"UseDOSDate", true);
  FCo->RefreshSystemDate(46001);
  EXPECT_EQ(GetSystemDate(), 46001);
  Variant v;
  ASSERT_TRUE(ControlTableReader(*FCo)(u"SystemDate", v));
  EXPECT_EQ(v.AsDate(), 46001);
  ResetDomainSettings();
  SetCalculatorTaxRate(15);
}

// ---- Logins --------------------------------------------------------------------------------

class Logins : public Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    Open();
    TzvRowTable users(*FSys, u"SYUSER");
    ASSERT_TRUE(users.Locate({{u"UserCode", u"ADMIN"}}));
    users.Update({{u"Password", PassEncrypt(u"ADMIN", u"Open Sesame")}});
    auto add = [&](const char16_t* Code, const char16_t* Type, const char16_t* Group, bool Inactive) {
      users.Add({{u"UserCode", Code}, {u"UserName", Code}, {u"UserType", Type}, {u"PermissionGroup", Group},
                 {u"Inactive", Inactive}, {u"DefaultCompanyID", 1}, {u"OTPStatus", u"N"},
                 {u"Password", PassEncrypt(Code, u"pw")}});
    };
    add(u"MGR", u"G", u"", false);
    add(u"OLD", u"G", u"", true);
    add(u"BOB", u"U", u"MGR", false);
    add(u"CAROL", u"U", u"NOPE", false);
    add(u"DAVE", u"U", u"", true);
    add(u"EVE", u"U", u"OLD", false);
    SetAuditSink([this](const TzvAuditEvent& e) { FAudit.push_back(e); });
  }
  std::vector<TzvAuditEvent> FAudit;
};

TEST_F(Logins, PasswordsAndPermissionGroups) {
  struct Case {
    const char16_t* User;
    const char16_t* Password;
    bool Valid;
    const char* Message;
  };
  const Case cases[] = {
      {u"ADMIN", u"Open Sesame", true, ""},
      {u"ADMIN", u"open sesame", false, "Invalid user name or password"},
      {u"ADMIN", u"", false, "Invalid user name or password"},
      {u"NOBODY", u"pw", false, "Invalid user name or password"},
      {u"BOB", u"pw", true, ""},
      {u"CAROL", u"pw", false, "Login failed - Permission Group NOPE not found"},
      {u"EVE", u"pw", false, "Login failed - Permission Group OLD is inactive"},
      {u"DAVE", u"pw", false, "Login failed - User DAVE is inactive"},
      {u"MGR", u"pw", false, "Invalid user name or password"},  // a group cannot sign in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.User));
    FAudit.clear();
    String message;
    EXPECT_EQ(FSys->LoginValid(c.User, c.Password, message, ltLogged), c.Valid);
    EXPECT_EQ(StringToUTF8(message), c.Message);
    if (!c.Valid) {
      ASSERT_EQ(FAudit.size(), 1u);
      EXPECT_FALSE(FAudit[0].Success);
      EXPECT_EQ(FAudit[0].UserCode, c.User);
      for (const String& text : {FAudit[0].Description, FAudit[0].Source, FAudit[0].DataID, message}) {
        if (c.Password[0] != 0) {
          EXPECT_EQ(text.find(c.Password), String::npos);
        }
      }
    }
  }
  String group, message;
  bool exit = false;
  EXPECT_TRUE(FSys->CheckUserPermissionGroup(u"BOB", message, group, exit));
  EXPECT_EQ(group, u"MGR");
  EXPECT_FALSE(FSys->CheckUserPermissionGroup(u"CAROL", message, group, exit));
  EXPECT_TRUE(exit);
}

TEST_F(Logins, LoginSetsTheUserAndAudits) {
  String message;
  EXPECT_TRUE(FSys->LoginUser(u"BOB", u"pw", message, ltLogged));
  EXPECT_EQ(FSys->UserCode(), u"BOB");
  EXPECT_EQ(FSys->StampUser(), u"BOB");
  EXPECT_EQ(FSys->LoginType(), ltLogged);
  ASSERT_FALSE(FAudit.empty());
  EXPECT_TRUE(FAudit.back().Success);
  FSys->LogoutUser();
  EXPECT_EQ(FSys->UserCode(), String());
  // a pass-through login checks the row but no password
  EXPECT_TRUE(FSys->LoginUser(u"BOB", u"wrong", message, ltPassthrough));
  EXPECT_FALSE(FSys->LoginUser(u"DAVE", String(), message, ltPassthrough));
  EXPECT_FALSE(FSys->LoginSingle());
}

TEST_F(Logins, StampUsers) {
  FSys->SetStampUser(u"BOB");
  EXPECT_EQ(FSys->StampUser(), u"BOB");
  FSys->SetStampUser(String());
  EXPECT_EQ(FSys->StampUser(), String());
  EXPECT_EQ(ErrorText([&] { FSys->SetStampUser(u"NOBODY"); }), "User 'NOBODY' missing");
  EXPECT_EQ(ErrorText([&] { FSys->SetStampUser(u"DAVE"); }), "User 'DAVE' missing");
}

TEST_F(Logins, EmptyUserTableIsDamaged) {
  TzvSession s(u"Other");
  s.SetSysPath(SysPath());
  s.Open();
  struct NoUsers : IzvUserTable {
    String TableName() const override { return u"SYUSER"; }
    Integer UserCount() override { return 0; }
    Integer ActiveUserCount() override { return 0; }
    bool FindUser(const String&, TzvUserRow&) override { return false; }
  } none;
  TzvDatabase db(u"System2", &s);
  db.SetDatabaseType(dtSystem);
  db.SetUserTable(&none);
  EXPECT_EQ(ErrorText([&] { db.CheckUserPassword(u"ADMIN", u"x"); }), "Damaged System2 - No users installed");
  EXPECT_EQ(ErrorText([&] { db.SetStampUser(u"ADMIN"); }), "Damaged System2 - No users installed");
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

TEST_F(Database, DbKeyMismatchAndDatabaseTypes) {
  Open();
  FCo->SetDbKey(4242);
  EXPECT_FALSE(FCo->CheckDbKeyMismatch(4242, u"GLACCT"));
  EXPECT_TRUE(FCo->CheckDbKeyMismatch(77, u"GLACCT"));  // reported, not refused
  WriteControlValue(*FCo, u"CO\\KeyMismatch", true);
  EXPECT_NE(ErrorText([&] { FCo->CheckDbKeyMismatch(77, u"GLACCT"); }).find("Data security and integrity"),
            std::string::npos);
  InitDatabaseLayer(true);
  EXPECT_TRUE(CompanyDatabase()->IsSystemDatabase());
  DoneDatabaseLayer();
  InitDatabaseLayer();
  EXPECT_FALSE(CompanyDatabase()->IsSystemDatabase());
  DoneDatabaseLayer();
}

TEST_F(Database, ModuleSessionsOfOneProcess) {
  Open();
  InitDatabaseLayer();
  DefaultSession()->SetSysPath(SysPath());
  DefaultSession()->Open();
  CompanyDatabase()->SetDataPath(CompanyPath());
  CompanyDatabase()->SetCompanyID(1);
  CompanyDatabase()->Open();
  TzvModuleSession blank;
  blank.SetName(u"modBase");
  EXPECT_EQ(ErrorText([&] { blank.Open(); }), "Module 'modBase' is blank");
  TzvModuleSession a, b;
  a.SetModuleCode(u"AR");
  b.SetModuleCode(u"AR");
  a.Open();
  b.Open();
  EXPECT_TRUE(a.Active() && b.Active());
  const std::string name = StringToUTF8(a.ModuleName());
  EXPECT_EQ(ErrorText([&] { a.SetExclusive(true); }), name + " locked by another window");
  b.SetEnabled(false);  // closes it
  EXPECT_FALSE(b.Active());
  a.SetExclusive(true);
  EXPECT_TRUE(a.Exclusive());
  b.SetEnabled(true);
  EXPECT_EQ(ErrorText([&] { b.Open(); }), name + " locked by another window");
  a.SetExclusive(false);
  b.Open();
  EXPECT_FALSE(CompanyDatabase()->LockingExcl(u"AR"));
  a.Close();
  b.Close();
  DoneDatabaseLayer();
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

TEST_F(Logins, TheDefaultAuditLogHoldsNoPassword) {
  SetAuditSink(nullptr);
  String message;
  EXPECT_FALSE(FSys->LoginUser(u"ADMIN", u"Wrong Sesame", message, ltLogged));
  EXPECT_TRUE(FSys->LoginUser(u"ADMIN", u"Open Sesame", message, ltLogged));
  std::ifstream in(SysPathA() + "AUDIT.LOG");
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("ADMIN\t0\tLogin failed: Invalid user name or password\tSystem\tFAILED"), std::string::npos) << log;
  EXPECT_NE(log.find("\tLogin\tSystem\tOK"), std::string::npos) << log;
  EXPECT_EQ(log.find("Sesame"), std::string::npos);
}

}  // namespace
}  // namespace ledgora::test
