// A fixture system for the database tests: a temporary folder with a system folder "SYSTEM"
// and a company folder "DEMO" made by the fixture builder, the dictionary registered and
// cheap password-hash settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ErrorText.h"
#include "Exception.h"
#include "Strings.h"
#include "ZvCipher.h"
#include "ZvDatabase.h"
#include "ZvFixtureBuilder.h"
#include "ZvMetaRegistration.h"
#include "ZvPasswords.h"
#include "ZvSession.h"

namespace ledgora::test {

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCipherSet(TCipherKeys::Defaults());
    RegisterDataDictionary();
    FSavedHash = GetHashParams();
    SetHashParams({1, 256, 1});
    char tmpl[] = "/tmp/zvdb-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FRoot = tmpl;
    SetSecretKeyFile(UTF8ToString(FRoot + "/secret.key"));
  }
  void TearDown() override {
    SetHashParams(FSavedHash);
    SetSecretKeyFile(String());
    DoneCipherSet();
    std::filesystem::remove_all(FRoot);
  }

  // Builds the fixture once per test; Product 'H' or 'Q'.
  void Build(char16_t Product = u'Q') {
    TzvFixtureOptions o;
    o.Product = Product;
    BuildFixture(UTF8ToString(FRoot), o);
    WriteConfig(std::string());
  }
  String SysPath() const { return UTF8ToString(FRoot + "/SYSTEM/"); }
  String CompanyPath() const { return UTF8ToString(FRoot + "/DEMO/"); }
  std::string SysPathA() const { return FRoot + "/SYSTEM/"; }
  // The system's configuration: cheap password hashes and Text.
  void WriteConfig(const std::string& Text) const {
    std::ofstream(SysPathA() + "ledgora.conf") << "PASSHASHTIME=1\nPASSHASHMEMORY=256\n" << Text;
  }

  std::string FRoot;
  TzvHashParams FSavedHash;
};

}  // namespace ledgora::test
