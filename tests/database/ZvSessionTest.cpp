#include <gtest/gtest.h>

#include <fstream>

#include "DbFixture.h"
#include "ZvDbUtils.h"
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
  EXPECT_EQ(ErrorOf([&] { s.FindDatabase(u"Payroll"); }), "Database missing 'Payroll'");
  co.Close();
  sys.Close();
  s.Close();
  EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace ledgora::test
