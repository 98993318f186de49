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

// One built fixture per edition, removed when the test program ends.
class FixtureTemplates {
 public:
  ~FixtureTemplates() {
    for (const std::string& d : FDirs) std::filesystem::remove_all(d);
  }
  const std::string& Get(char16_t Product) {
    const size_t i = Product == u'H' ? 0 : 1;
    if (FDirs[i].empty()) {
      char tmpl[] = "/tmp/zvdbtpl-XXXXXX";
      if (mkdtemp(tmpl) == nullptr) throw Exception(u"No temporary folder");
      FDirs[i] = tmpl;
      TzvFixtureOptions o;
      o.Product = Product;
      BuildSystemFolder(UTF8ToString(FDirs[i] + "/SYSTEM"), u"../DEMO", o);
      BuildCompanyFolder(UTF8ToString(FDirs[i] + "/DEMO"), o);
    }
    return FDirs[i];
  }

 private:
  std::string FDirs[2];
};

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

  // The fixture of the edition (Product 'H' or 'Q'), built once per process and copied for
  // each test; the company row names its folder relative to the system folder.
  void Build(char16_t Product = u'Q') {
    static FixtureTemplates templates;
    const std::string& from = templates.Get(Product);
    std::filesystem::copy(from, FRoot, std::filesystem::copy_options::recursive);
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
