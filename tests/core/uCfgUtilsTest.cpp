#include "uCfgUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Exception.h"
#include "Strings.h"
#include "uException.h"
#include "TempFolder.h"

using namespace ledgora;

namespace {

class CfgIniTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(FDir); }

  String WriteFile(const std::string& Bytes) {
    std::string Path = FDir + "/SYSTEM.CFG";
    std::ofstream(Path, std::ios::binary) << Bytes;
    return UTF8ToString(Path);
  }

  test::TempFolder FTemp{"cfgini"};

  std::string FDir = FTemp.Path();
};

TEST_F(CfgIniTest, CommandLineWinsOverFile) {
  TnCfgIni Ini(u"worker /CacheSize=8192", WriteFile("/CACHESIZE=4096 /SINGLE\r\n/NODECACHE-X\n"));
  EXPECT_EQ(Ini.ReadInteger(u"CacheSize", 16384), 8192);
  EXPECT_TRUE(Ini.ReadBoolean(u"single", false));
  String V;
  EXPECT_TRUE(Ini.FindValue(u"NODECACHE", V));
  EXPECT_EQ(V, u"");
  EXPECT_FALSE(Ini.FindValue(u"NODECACHEX", V));
  EXPECT_EQ(Ini.ReadInteger(u"absent", 16384), 16384);
  ASSERT_EQ(Ini.Lines().size(), 3u);
  EXPECT_EQ(Ini.Lines()[0], u"WORKER /CACHESIZE=8192");
}

TEST_F(CfgIniTest, FindValueTable) {
  struct {
    const char* Name;
    const char16_t* Line;
    const char16_t* Key;
    bool Found;
    const char16_t* Value;
  } Cases[] = {
      {"first occurrence followed by '='", u"/SYNC=2 /SYNCHRONOUS", u"SYNC", true, u"2"},
      {"key followed by a letter is no match", u"/SYNCHRONOUSLY", u"SYNCH", false, u""},
      {"value stops at '/'", u"/PATH=C:/X", u"path", true, u"C:"},
      {"value stops at '-'", u"/OFFSET=12-3", u"OFFSET", true, u"12"},
      {"value stops at a space", u"/NAME=A B", u"NAME", true, u"A"},
      {"empty value after '='", u"/NAME= /X", u"NAME", true, u""},
      {"'-' prefix in the line", u"-DEBUG", u"DEBUG", false, u""},
      {"'-' prefix in the name", u"-DEBUG", u"-debug", true, u""},
      {"later occurrence matches", u"/LOCKX /LOCK=5", u"LOCK", true, u"5"},
      {"switch at the end of the line", u"/A /B", u"B", true, u""},
      {"empty name", u"/A", u"", false, u""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TnCfgIni Ini(C.Line, u"");
    String V = u"junk";
    EXPECT_EQ(Ini.FindValue(C.Key, V), C.Found);
    EXPECT_EQ(V, String(C.Value));
  }
}

TEST_F(CfgIniTest, TypedReads) {
  TnCfgIni Ini(u"/DEFEAT=NO /YES=yes /ONE=1 /PLAIN /NUM=  -42abc /PM=+-5 /MP=-+5 /EMPTY= /BIG=4000000000 "
               u"/HUGE=99999999999 /EDGE=2147483647 /OVER=2147483648 "
               u"/UMAX=2147483649",
               u"");
  EXPECT_FALSE(Ini.ReadBoolean(u"DEFEAT", true));
  EXPECT_TRUE(Ini.ReadBoolean(u"YES", false));
  EXPECT_TRUE(Ini.ReadBoolean(u"ONE", false));
  EXPECT_TRUE(Ini.ReadBoolean(u"PLAIN", false));
  EXPECT_TRUE(Ini.ReadBoolean(u"ABSENT", true));
  EXPECT_FALSE(Ini.ReadBoolean(u"ABSENT", false));
  EXPECT_EQ(Ini.ReadInteger(u"EMPTY", 7), 0);
  EXPECT_EQ(Ini.ReadInteger(u"EDGE", 0), 2147483647);
  EXPECT_EQ(Ini.ReadString(u"PLAIN", u"d"), u"");
  EXPECT_EQ(Ini.ReadString(u"ABSENT", u"d"), u"d");
  // Values stop at '-', so /NUM= reads as empty: the sign of a switch value cannot be written.
  EXPECT_EQ(Ini.ReadInteger(u"NUM", 7), 0);
  EXPECT_EQ(Ini.ReadCardinal(u"ONE", 9), 1u);
  EXPECT_EQ(Ini.ReadCardinal(u"DEFEAT", 9), 0u);

  // Out-of-range numbers raise rather than wrap.
  try {
    Ini.ReadInteger(u"HUGE", 0);
    ADD_FAILURE() << "no exception";
  } catch (const NoLogException& E) {
    EXPECT_EQ(E.Message(), u"'99999999999' is not a valid integer value");
  }
  EXPECT_THROW(Ini.ReadInteger(u"OVER", 0), EIntOverflow);
  EXPECT_THROW(Ini.ReadInteger(u"BIG", 0), NoLogException);
  EXPECT_THROW(Ini.ReadCardinal(u"HUGE", 0), NoLogException);
  EXPECT_THROW(Ini.ReadCardinal(u"BIG", 0), NoLogException);
  EXPECT_EQ(Ini.ReadCardinal(u"UMAX", 0), 2147483649u);
}

TEST_F(CfgIniTest, FileEncodingsAndLineBreaks) {
  // UTF-16 LE with a byte-order mark, lone CR and lone LF breaks.
  std::string Bytes = "\xFF\xFE" + StringToUTF16LEBytes(u"/a=1\r/b=2\n/c=\u00e93\r\n/d");
  TnCfgIni Ini(u"", WriteFile(Bytes));
  ASSERT_EQ(Ini.Lines().size(), 4u);
  EXPECT_EQ(Ini.ReadInteger(u"A", 0), 1);
  EXPECT_EQ(Ini.ReadInteger(u"b", 0), 2);
  EXPECT_EQ(Ini.ReadString(u"C", u""), u"\u00e93");
  EXPECT_TRUE(Ini.ReadBoolean(u"D", false));
}

TEST_F(CfgIniTest, MissingFileGivesCommandLineOnly) {
  TnCfgIni Ini(u"prog /X=1", UTF8ToString(FDir + "/NONE.CFG"));
  EXPECT_EQ(Ini.Lines().size(), 1u);
  EXPECT_EQ(Ini.ReadInteger(u"X", 0), 1);
}

TEST_F(CfgIniTest, UnknownSwitchesInTheFileAreRefused) {
  String File = WriteFile("/CACHESIZE=4096 /SINGLE\n/NODECACHE-X\n");
  TnCfgIni Ini(u"prog /WHATEVER", File);
  EXPECT_NO_THROW(Ini.CheckKnownSwitches({u"cachesize", u"Single", u"NODECACHE"}));
  try {
    Ini.CheckKnownSwitches({u"CACHESIZE", u"NODECACHE"});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Unknown switch /SINGLE in " + File);
  }
}

TEST(SwitchText, IsSwitchAndAsSwitch) {
  EXPECT_FALSE(IsSwitchText(u""));
  EXPECT_TRUE(IsSwitchText(u"/A"));
  EXPECT_TRUE(IsSwitchText(u"-A"));
  EXPECT_FALSE(IsSwitchText(u"A"));
  EXPECT_EQ(AsSwitch(u"A"), u"/A");
  EXPECT_EQ(AsSwitch(u"-A"), u"-A");
}

TEST(CmdLineSwitch, ValueTable) {
  const std::vector<String> Params = {u"worker", u"/systempath", u"C:\\Sys", u"/PipeLogging", u"True"};
  String V;
  EXPECT_TRUE(GetCmdLineSwitchValue(Params, u"SystemPath", u"/", true, V));
  EXPECT_EQ(V, u"C:\\Sys");
  EXPECT_FALSE(GetCmdLineSwitchValue(Params, u"SystemPath", u"/", false, V));  // case matters
  EXPECT_EQ(V, u"");
  EXPECT_TRUE(GetCmdLineSwitchValue(Params, u"PipeLogging", u"", false, V));
  EXPECT_EQ(V, u"True");
  EXPECT_FALSE(GetCmdLineSwitchValue(Params, u"PipeLogging", u"-", false, V));  // '/' not allowed
  const std::vector<String> Last = {u"worker", u"x", u"/systempath"};
  EXPECT_FALSE(GetCmdLineSwitchValue(Last, u"SystemPath", u"/", true, V));
  EXPECT_EQ(V, u"");
  // Without a match nothing follows the last parameter.
  EXPECT_FALSE(GetCmdLineSwitchValue(Params, u"Nothing", u"/", true, V));
}

TEST(CmdLineSwitch, UnknownSwitchesAreRefused) {
  const std::vector<String> Known = {u"Headless", u"PipeLogging"};
  const std::vector<String> WithValue = {u"SystemPath", u"Offset"};
  struct {
    const char* Name;
    std::vector<String> Params;
    const char16_t* Error;  // empty: accepted
  } Cases[] = {
      {"known switches and values", {u"w", u"/systempath", u"/var/lib/sys", u"-HEADLESS", u"/Offset", u"-5"}, u""},
      {"value given with '='", {u"w", u"/PipeLogging=1"}, u""},
      {"plain parameters are not switches", {u"w", u"data.cfg"}, u""},
      {"unknown switch", {u"w", u"/SystemPath", u"/x", u"/Verbose"}, u"Unknown switch /Verbose"},
      {"a switch's value slot taken by a missing value", {u"w", u"-Offset"}, u""},
      {"misspelt", {u"w", u"-headles"}, u"Unknown switch -headles"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      CheckCmdLineSwitches(C.Params, Known, WithValue);
      EXPECT_EQ(String(C.Error), u"");
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), String(C.Error));
    }
  }
}

TEST(CmdLineSwitch, ProcessParametersAreRead) {
  // The test program's own command line: its first parameter is the program.
  ASSERT_FALSE(CmdLineParams().empty());
  EXPECT_NE(CmdLineParams()[0].find(u"test_core"), String::npos);
  EXPECT_FALSE(IsHeadless());
  // The program's path (".../tests/core/test_core") defines no switches.
  TnCfgIni Ini(u"");
  String V;
  EXPECT_FALSE(Ini.FindValue(u"CORE", V));
  EXPECT_FALSE(Ini.FindValue(u"TESTS", V));
}

}  // namespace
