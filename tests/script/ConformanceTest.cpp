// The language conformance table: every script under conformance/ runs in the stand-in
// host and must give its expected Print output or its expected error message.
//
// A script file holds the script, then a line "'=== output" followed by the expected Print
// output, or a line "'=== error" followed by the expected message (its first line).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptHost.h"

namespace ledgora {
namespace {

struct TCase {
  std::string Name;
  std::string Script;
  bool ExpectError = false;
  std::string Expected;
};

std::vector<TCase> LoadCases() {
  std::vector<TCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(LEDGORA_CONFORMANCE_DIR)) {
    if (entry.path().extension() != ".vxs") continue;
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    TCase c;
    c.Name = entry.path().stem().string();
    size_t at = text.find("'=== output\n");
    size_t skip = 12;
    if (at == std::string::npos) {
      at = text.find("'=== error\n");
      skip = 11;
      c.ExpectError = true;
    }
    if (at == std::string::npos) {
      ADD_FAILURE() << c.Name << ": no expectation marker";
      continue;
    }
    c.Script = text.substr(0, at);
    c.Expected = text.substr(at + skip);
    if (c.ExpectError) {
      while (!c.Expected.empty() && (c.Expected.back() == '\n' || c.Expected.back() == '\r')) c.Expected.pop_back();
    }
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.Name < b.Name; });
  return cases;
}

TEST(ConformanceTest, EveryScriptGivesItsExpectedOutputOrError) {
  const std::vector<TCase> cases = LoadCases();
  ASSERT_GT(cases.size(), 20u);
  test::TScriptHost::InstallObjects();
  ImportSearchPath = UTF8ToString(std::string(LEDGORA_CONFORMANCE_DIR) + "/imports");
  test::TScriptHost host;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TScriptResult r = host.Run(c.Script, u"Test");
    if (c.ExpectError) {
      EXPECT_EQ(r.Error, c.Expected) << "output was:\n" << r.Output;
    } else {
      EXPECT_EQ(r.Error, "");
      EXPECT_EQ(r.Output, c.Expected);
    }
    // every run leaves the engine as it found it
    EXPECT_EQ(host.Engine->FContext, nullptr);
    EXPECT_EQ(host.Engine->FStatementLevel, 0u);
    EXPECT_EQ(host.Engine->GetStacktraceCount(), 0);
    EXPECT_EQ(host.Engine->FCallDepth, 0);
  }
}

}  // namespace
}  // namespace ledgora
