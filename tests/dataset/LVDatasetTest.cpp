#include "LVDataset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "RowDataSet.h"
#include "Strings.h"
#include "nDatasetServices.h"
#include "nFloatFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

// Restores the process-wide switches after each test.
struct EnforcementFixture : ::testing::Test {
  void TearDown() override {
    InitDomainEnforcement({}, u"");
    DoneDomainEnforcement();
  }
  std::string TempProgram() {
    char dir[] = "/tmp/lvdatasetXXXXXX";
    const char* made = mkdtemp(dir);
    EXPECT_NE(made, nullptr);
    Dir = made;
    return Dir + "/worker.bin";
  }
  std::string Dir;
};

TEST_F(EnforcementFixture, SwitchesTakeEitherPrefixInAnyCase) {
  struct Case {
    const char* Name;
    std::vector<String> Args;
    bool Enabled;
    Byte Mode;
  } cases[] = {
      {"none", {}, true, demRaise},
      {"dash off", {u"-noforcedomains"}, false, demRaise},
      {"slash off", {u"/NoForceDomains"}, false, demRaise},
      {"debug", {u"/FORCEDOMAINSDEBUG"}, true, demDebug},
      {"file", {u"-ForceDomainsFile"}, true, demFile},
      {"file wins over debug", {u"-forcedomainsfile", u"/forcedomainsdebug"}, true, demFile},
      {"debug turns it back on", {u"-NOFORCEDOMAINS", u"-FORCEDOMAINSDEBUG"}, true, demDebug},
      {"no prefix is no switch", {u"NOFORCEDOMAINS"}, true, demRaise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InitDomainEnforcement(c.Args, u"/opt/ledgora/LedgoraHalvexWorker");
    EXPECT_EQ(ForceDomainsEnabled.load(), c.Enabled);
    EXPECT_EQ(DomainErrorMode.load(), c.Mode);
  }
  EXPECT_EQ(DomainLogFileName(), u"/opt/ledgora/LedgoraHalvexWorker.domain");
  InitDomainEnforcement({}, u"/opt/x.y/worker.exe");
  EXPECT_EQ(DomainLogFileName(), u"/opt/x.y/worker.domain");
}

TEST_F(EnforcementFixture, DomainProblemsRaiseBetweenDomainsWhileEnforcementIsOn) {
  InitDomainEnforcement({}, u"/tmp/none");
  test::TRowDataSet ds;
  ds.SetName(u"Lines");
  auto* code = ds.Add<TnStringField>(u"Cur", 3);
  auto* amt = ds.Add<TnCurrencyField>(u"Amt");
  amt->SetName(u"LinesAmt");
  amt->SetRelatedField(code);  // a plain Amount domain must not have a code field
  ds.Open();
  ds.Append();
  try {
    amt->SetAsFloat(1);
    FAIL();
  } catch (const EDomainException& e) {
    // The field's qualified name is in the message already, so no prefix is added.
    EXPECT_EQ(e.Message(), u"Non FX Domain  Lines.LinesAmt has an assigned Currency Code Field Cur");
  }
  {
    ForceDomainsSuspender off;
    amt->SetAsFloat(2);
    EXPECT_EQ(amt->GetAsFloat(), 2);
  }
  EXPECT_TRUE(ForceDomainsEnabled.load());
  try {
    amt->CheckDomain(u"Amount");
    FAIL();
  } catch (const EDomainException& e) {
    EXPECT_EQ(e.Message(), u"Lines.LinesAmt Invalid Domain \"\" for TnCurrencyField");
  }
  ds.Cancel();
}

TEST_F(EnforcementFixture, FileModeWritesLinesBesideTheProgramAndGoesOn) {
  const std::string program = TempProgram();
  InitDomainEnforcement({u"/FORCEDOMAINSFILE"}, UTF8ToString(program));
  TComponent owner;
  owner.SetName(u"dmSales");
  TComponent field(&owner);
  field.SetName(u"Total");
  ReportDomainError(u"Missing domain for %s", {String(u"Total")}, &field);
  ReportDomainError(u"dmSales.Total: already prefixed %d", {3}, &field);
  DoneDomainEnforcement();
  std::ifstream in(Dir + "/worker.domain");
  std::string first, second, extra;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "dmSales.Total: Missing domain for Total");
  EXPECT_EQ(second, "dmSales.Total: already prefixed 3");
  EXPECT_FALSE(std::getline(in, extra));
  // A new run empties the log at its first message.
  InitDomainEnforcement({u"-forcedomainsfile"}, UTF8ToString(program));
  ReportDomainError(u"again", {}, nullptr);
  DoneDomainEnforcement();
  std::ifstream again(Dir + "/worker.domain");
  std::getline(again, first);
  EXPECT_EQ(first, "again");
  EXPECT_FALSE(std::getline(again, extra));
  std::remove((Dir + "/worker.domain").c_str());
  rmdir(Dir.c_str());
}

TEST(FieldBuffers, NestedUsersGetTheirOwnBufferAndBalanceIsChecked) {
  Byte* outer = AllocFieldBuffer();
  outer[0] = 42;
  Byte* inner = AllocFieldBuffer();
  EXPECT_NE(inner, outer);
  inner[0] = 7;
  EXPECT_EQ(outer[0], 42);
  Byte* wrong = outer;
  try {
    FreeFieldBuffer(wrong);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Free Invalid Pointer ", 0), 0u);
  }
  Byte* innerCopy = inner;
  FreeFieldBuffer(inner);
  EXPECT_EQ(inner, nullptr);
  Byte* again = AllocFieldBuffer();
  EXPECT_EQ(again, innerCopy);  // kept for reuse
  EXPECT_EQ(again[0], 7);
  FreeFieldBuffer(again);
  FreeFieldBuffer(outer);
  EXPECT_EQ(FieldBufferDepth(), 0);
}

TEST(FieldBuffers, EachThreadHasItsOwnStack) {
  FreeFieldBuffers();
  Byte* mine = AllocFieldBuffer();
  Byte* theirs = nullptr;
  Integer theirDepth = -1;
  std::thread t([&] {
    theirs = AllocFieldBuffer();
    theirDepth = FieldBufferDepth();
    Byte* p = theirs;
    FreeFieldBuffer(p);
    FreeFieldBuffers();
  });
  t.join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(theirDepth, 1);
  EXPECT_EQ(FieldBufferDepth(), 1);
  FreeFieldBuffer(mine);
  Byte* none = nullptr;
  try {
    FreeFieldBuffer(none);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Free Invalid FieldBufferDepth 0 vs 1");
  }
  FreeFieldBuffers();
}

TEST(AutoCalc, SuspensionRecalculatesOnceOnRestore) {
  test::TRowDataSet ds;
  auto* q = ds.Add<TnIntegerField>(u"Q");
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet*) { ++calcs; };
  ds.Add<TnIntegerField>(u"C", -1, fkCalculated);
  ds.Open();
  ds.Append();
  calcs = 0;
  bool saved = false;
  SuspendAutoCalcFields(&ds, saved);
  EXPECT_TRUE(saved);
  q->SetAsInteger(1);
  q->SetAsInteger(2);
  EXPECT_EQ(calcs, 0);
  RestoreAutoCalcFields(&ds, saved);
  EXPECT_EQ(calcs, 1);
  ds.Cancel();
}

struct StubEnums : IEnumCache {
  bool EnumTypeExists(StringView T) override { return T == u"ARTranType"; }
  Integer EnumDisplayWidth(StringView) override { return 12; }
};

TEST(DomainRegistry, LooksUpByNameAndFindsTheFirstMatchingClass) {
  ClearDomainFieldClasses();
  RegisterDomainFieldClass(u"", FieldClassOf<TnFloatField>());
  EXPECT_EQ(GetDomainFieldClass(u"Amount"), nullptr);
  RegisterDomainFieldClass(u"Amount", FieldClassOf<TnCurrencyField>());
  RegisterDomainFieldClass(u"Quantity", FieldClassOf<TnFloatField>());
  RegisterDomainFieldClass(u"Money", FieldClassOf<TnCurrencyField>());
  RegisterDomainFieldClass(u"ARTranType", FieldClassOf<TnStringField>());
  EXPECT_EQ(GetDomainFieldClass(u"amount"), FieldClassOf<TnCurrencyField>());
  EXPECT_EQ(GetDomainFieldClass(u""), nullptr);
  StubEnums enums;
  DatasetServices().EnumCache = &enums;
  DatasetServices().EnumFieldClass = FieldClassOf<TnUpperField>();
  EXPECT_EQ(GetDomainFieldClass(u"ARTranType"), FieldClassOf<TnUpperField>());
  DatasetServices().EnumCache = nullptr;
  DatasetServices().EnumFieldClass = nullptr;

  TComponent owner;
  TnCurrencyField money(&owner);
  EXPECT_EQ(GetFieldDomainName(&money), u"Amount");  // the first entry whose class it is
  TnFixedField fixed(&owner);
  EXPECT_EQ(GetFieldDomainName(&fixed), u"Quantity");  // descendants match their base's entry
  fixed.SetDomainName(u"Weight");
  EXPECT_EQ(GetFieldDomainName(&fixed), u"Weight");
  TnField* made = GetDomainFieldClass(u"Quantity")->Create(&owner);
  EXPECT_NE(dynamic_cast<TnFloatField*>(made), nullptr);
  ClearDomainFieldClasses();
}

}  // namespace
}  // namespace ledgora
