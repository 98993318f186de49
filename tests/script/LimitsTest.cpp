// The guards of the engine: the run limit of a request, recursion and nesting depth, and
// scripts that try to exhaust memory (run in a child process under an address-space cap).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "ChildProcess.h"
#include "ScriptHost.h"

namespace ledgora {
namespace {

void ExpectEngineAtRest(TReportLanguage& E) {
  EXPECT_EQ(E.FContext, nullptr);
  EXPECT_EQ(E.FStatementLevel, 0u);
  EXPECT_EQ(E.GetStacktraceCount(), 0);
  EXPECT_TRUE(E.FunctionStack().empty());
  EXPECT_EQ(E.FRootList, nullptr);
  EXPECT_EQ(E.FCallDepth, 0);
  EXPECT_EQ(ActiveLanguage(), nullptr);
}

TEST(RunLimitTest, LoopsEndWith408AndTryDoesNotCatchIt) {
  auto limitOwner = std::make_unique<TTimeOutData>();
  TTimeOutData& limit = *limitOwner;
  test::TScriptHost host;
  host.Engine->FTimeOutData = limitOwner.get();
  const struct {
    const char* Name;
    const char* Script;
  } cases[] = {
      {"plain Do loop", "Try\n  Do\n  Loop\nCatch e\n  Print \"caught\"\nEnd Try\n"},
      {"long For", "Try\n  For i = 1 To 2000000000\n    x = i Mod 7\n  Next\nFinally\n  Print \"finally\"\nEnd Try\n"},
      {"loop of Sub calls", "Sub Work(n)\n  x = n * 2\nEnd Sub\nDo\n  Work(1)\nLoop\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    limit.SetTimeOut(1000);
    limit.SetDoTimeout(true);
    limit.Start();
    const test::TScriptResult r = host.Run(c.Script);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.Error, "Timeout detected during script execution");
    EXPECT_GE(limit.TimeElapsed(), 1000);
    EXPECT_EQ(r.Output.find("caught"), std::string::npos);
    ExpectEngineAtRest(*host.Engine);
    limit.SetDoTimeout(false);
    // the same engine runs the next script
    EXPECT_EQ(host.Run("Print 1 + 1\n").Output, "2\n");
  }
  host.Engine->FTimeOutData = nullptr;
}

TEST(DepthTest, OneCallSiteNestsAHundredActivations) {
  test::TScriptHost host;
  const char* script =
      "Dim depth\n"
      "Function Down(n)\n"
      "  depth = n\n"
      "  Down = Down(n + 1)\n"
      "End Function\n"
      "For k = 1 To 2\n"
      "  Try\n"
      "    Down(1)\n"
      "  Catch e\n"
      "    Print depth & \" \" & e.Message\n"
      "  End Try\n"
      "Next\n";
  const test::TScriptResult r = host.Run(script);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "101 Recursion depth exceeded\n101 Recursion depth exceeded\n");
  ExpectEngineAtRest(*host.Engine);
}

TEST(DepthTest, DeepScriptsEndWithALanguageError) {
  test::TScriptHost host;
  const std::string parens = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n";
  std::string chain = "x = 1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  chain += "\n";
  const std::string negations = "x = " + std::string(100000, '-') + "1\n";
  std::string blocks;
  for (int i = 0; i < 10000; ++i) blocks += "If True Then\n";
  for (int i = 0; i < 10000; ++i) blocks += "End If\n";
  const struct {
    const char* Name;
    std::string Script;
  } cases[] = {
      {"expression nested 100,000 deep", parens},
      {"chain of 100,000 operators", chain},
      {"100,000 negations", negations},
      {"10,000 nested blocks", blocks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TScriptResult r = host.Run(c.Script);
    EXPECT_EQ(r.Error.find("Statement or expression nested too deeply"), 0u) << r.Error.substr(0, 200);
    ExpectEngineAtRest(*host.Engine);
  }
}

TEST(DepthTest, RecursionOverManyCallSitesEndsBeforeTheStack) {
  // One Function with 40 recursive call sites, taken in turn: every site stays below its
  // 100 activations long after the stack would have run out, so the bound on all Sub
  // activations together must end it.
  std::string script = "Dim hops\nFunction Ring(n)\n  hops = n\n  Select Case n Mod 40\n";
  for (int i = 0; i < 40; ++i) script += "    Case " + std::to_string(i) + "\n      Ring = Ring(n + 1)\n";
  script += "  End Select\nEnd Function\nTry\n  Ring(0)\nCatch e\n  Print hops & \" \" & e.Message\nEnd Try\n";
  test::TScriptHost host;
  const test::TScriptResult r = host.Run(script);
  EXPECT_EQ(r.Error, "");
  EXPECT_NE(r.Output.find(" Recursion depth exceeded"), std::string::npos) << r.Output;
  EXPECT_GT(std::stoi(r.Output), 200);
  ExpectEngineAtRest(*host.Engine);
  // and the engine runs the next script
  EXPECT_EQ(host.Run("Print 3\n").Output, "3\n");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(HostileScriptTest, MemoryHungryScriptsEndWithAClearError) {
  test::ChildProcess child([](test::ChildProcess&) {
    rlimit cap{1024ull << 20, 1024ull << 20};
    if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
    test::TScriptHost host;
    const char* scripts[] = {
        "Dim a[1 To 2000000000]\n",
        "s = \"x\"\nDo\n  s = s & s\nLoop\n",
        "n = 1000\nDim a[n]\nDo\n  ReDim Preserve a[n]\n  n = n * 2\nLoop\n",
    };
    for (const char* s : scripts) {
      const test::TScriptResult r = host.Run(s);
      if (r.Error.find("Out of memory") != 0) return 3;
    }
    return host.Run("Print 6 * 7\n").Output == "42\n" ? 0 : 4;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Wait(), 0);
}
#endif

}  // namespace
}  // namespace ledgora
