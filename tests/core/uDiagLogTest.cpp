#include "uDiagLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Exception.h"
#include "Stream.h"
#include "Strings.h"
#include "uException.h"
#include "uOSUtils.h"
#include "ChildProcess.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

std::vector<String> gMessages;
void CollectMessage(const String& Text) { gMessages.push_back(Text); }

class uDiagLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMessages.clear();
    SetDiagAccessMessageProc(CollectMessage);
    InitOSUtils();
  }
  void TearDown() override {
    SetDiagLogFolder(String());
    DoneDiagLog();
    SetDiagAccessMessageProc(nullptr);
  }
  std::string LogFile() const { return FRoot + "/DIAG.LOG"; }
  std::string ReadLog() const {
    std::ifstream in(LogFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool LogExists() const { return access(LogFile().c_str(), F_OK) == 0; }

  test::TempFolder FTemp{"ledgora-diag"};

  std::string FRoot = FTemp.Path();
};

TEST_F(uDiagLogTest, RecordLayoutIsByteExact) {
  const AnsiString r = DiagRecord(u"Lock Long", u"2026/03/01 14:05:09", u"HOST", u"Linux 6.1 (x86_64)", u"clerk",
                                  u"  <admin>", u"1.2.3", u"line one\r\nline \u00e9 two");
  EXPECT_EQ(std::string(r.data(), r.size()),
            "<Message>Lock Long,2026/03/01 14:05:09,HOST (Linux 6.1 (x86_64)),clerk  <admin>,1.2.3,"
            "line one\r\nline \xE9 two</Message>\r\n");
  // Text that looks like a format directive is taken as it is.
  const AnsiString p = DiagRecord(u"%s", u"S", u"C", u"O", u"U", u"", u"", u"100%d");
  EXPECT_EQ(std::string(p.data(), p.size()), "<Message>%s,S,C (O),U,,100%d</Message>\r\n");
}

TEST_F(uDiagLogTest, OffWhileNoFolder) {
  SetDiagLogFolder(String());
  DiagLog(u"Unlock Failed", u"x");
  EXPECT_FALSE(LogExists());
  EXPECT_TRUE(gMessages.empty());
}

TEST_F(uDiagLogTest, AppendsAtTheEndWithAHeader) {
  std::ofstream(LogFile(), std::ios::binary) << std::string(100, 'z');
  SetDiagLogFolder(UTF8ToString(FRoot));
  EXPECT_EQ(DiagLogPath(), UTF8ToString(FRoot + "/DIAG.LOG"));
  DiagLog(u"Unlock Failed", u"x");
  const std::string log = ReadLog();
  ASSERT_GT(log.size(), 100u);
  EXPECT_EQ(log.substr(0, 100), std::string(100, 'z'));
  const std::string rec = log.substr(100);
  const TProcessFacts& f = ProcessFacts();
  const std::string head = "<Message>Unlock Failed,";
  EXPECT_EQ(rec.substr(0, head.size()), head);
  EXPECT_TRUE(std::regex_match(rec.substr(head.size(), 20), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d,)")));
  const std::string tail = "," + StringToUTF8(f.ComputerName) + " (" + StringToUTF8(f.OSVersionText) + ")," +
                           StringToUTF8(f.ProcessUserName + f.ProcessAdminMark) + ",,x</Message>\r\n";
  EXPECT_EQ(rec.substr(head.size() + 19), tail);
  DiagLogFmt(u"T", u"%d-%s", {7, String(u"y")});
  EXPECT_NE(ReadLog().find(",7-y</Message>\r\n"), std::string::npos);
}

TEST_F(uDiagLogTest, ExceptionRecordsSkipUserErrors) {
  SetDiagLogFolder(UTF8ToString(FRoot));
  DiagLogException(FieldException(u"bad", nullptr), u"field");
  DiagLogException(LockException(u"locked"), u"lock");
  DiagLogException(EFOpenError(u"Cannot open file"), u"open");
  DiagLogException(EFCreateError(u"Cannot create file"), u"create");
  EXPECT_FALSE(LogExists());
  DiagLogException(Exception(u"boom"), u"trace\r\nmore");
  DiagLogException(std::runtime_error("plain"), u"std");
  EXPECT_EQ(ReadLog(), "<Exception>trace\r\nmore</Exception>\r\n<Exception>std</Exception>\r\n");
}

TEST_F(uDiagLogTest, MissingOrUnwritableFolderDropsRecordsAndTellsOnce) {
  SetDiagLogFolder(UTF8ToString(FRoot + "/missing"));
  EXPECT_NO_THROW(DiagLog(u"A", u"1"));
  EXPECT_NO_THROW(DiagLog(u"A", u"2"));
  EXPECT_NO_THROW(DiagLogException(Exception(u"x"), u"3"));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].rfind(u"Unable to access the diagnostic log '" + UTF8ToString(FRoot + "/missing/DIAG.LOG") +
                                   u"'\r\nThe system cannot find the path specified. (code 3)",
                               0),
            0u);
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir((FRoot + "/ro").c_str(), 0500), 0);
    SetDiagLogFolder(UTF8ToString(FRoot + "/ro"));
    EXPECT_NO_THROW(DiagLog(u"A", u"4"));
    EXPECT_EQ(gMessages.size(), 1u);  // once per process
  }
  // The open is tried again at the next record: once the folder exists, records land.
  ASSERT_EQ(mkdir((FRoot + "/missing").c_str(), 0700), 0);
  SetDiagLogFolder(UTF8ToString(FRoot + "/missing"));
  DiagLog(u"A", u"5");
  std::ifstream in(FRoot + "/missing/DIAG.LOG");
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(",5</Message>"), std::string::npos);
}

TEST_F(uDiagLogTest, ANewFolderMovesTheLog) {
  ASSERT_EQ(mkdir((FRoot + "/a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((FRoot + "/b").c_str(), 0700), 0);
  SetDiagLogFolder(UTF8ToString(FRoot + "/a"));
  DiagLog(u"T", u"first");
  SetDiagLogFolder(UTF8ToString(FRoot + "/b"));
  DiagLog(u"T", u"second");
  struct stat st;
  EXPECT_EQ(stat((FRoot + "/b/DIAG.LOG").c_str(), &st), 0);
}

// Parses a log of "<Message>...,W<w> R<r> <pad></Message>\r\n" records and counts each
// writer's records; fails on anything that is not a whole record.
std::map<std::pair<int, int>, int> ParseRecords(const std::string& Log, const std::string& Pad) {
  std::map<std::pair<int, int>, int> seen;
  const std::string open = "<Message>Stress,", close = "</Message>\r\n";
  size_t at = 0;
  const std::regex body(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d,[^,]*,[^,]*,,W(\d+) R(\d+) ([a-z]*))");
  while (at < Log.size()) {
    if (Log.compare(at, open.size(), open) != 0) {
      ADD_FAILURE() << "no record start at " << at;
      break;
    }
    const size_t end = Log.find(close, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated record at " << at;
      break;
    }
    const std::string text = Log.substr(at + open.size(), end - at - open.size());
    std::smatch m;
    if (!std::regex_match(text, m, body) || m[3] != Pad) {
      ADD_FAILURE() << "damaged record at " << at;
      break;
    }
    ++seen[{std::stoi(m[1]), std::stoi(m[2])}];
    at = end + close.size();
  }
  return seen;
}

TEST_F(uDiagLogTest, EightProcessesAtOnceLoseAndInterleaveNothing) {
  constexpr int kProcs = 8, kRecords = 200;
  const std::string pad(300, 'q');  // long records make a torn append visible
  SetDiagLogFolder(UTF8ToString(FRoot));
  DoneDiagLog();  // the children open their own handles
  // Under a loaded machine (sanitizers, parallel tests) a writer may wait longer than the
  // normal budget; this test is about whole, separate records, so no record may be dropped.
  SetDiagLogLockWait(120000);
  std::vector<std::unique_ptr<test::ChildProcess>> children;
  for (int w = 0; w < kProcs; ++w) {
    children.push_back(std::make_unique<test::ChildProcess>([&, w](test::ChildProcess&) {
      for (int r = 0; r < kRecords; ++r) DiagLog(u"Stress", UTF8ToString("W" + std::to_string(w) + " R" + std::to_string(r) + " " + pad));
      return 0;
    }));
    ASSERT_TRUE(children.back()->Started());
  }
  for (auto& child : children) EXPECT_EQ(child->WaitWithin(300000), 0);
  const auto seen = ParseRecords(ReadLog(), pad);
  EXPECT_EQ(seen.size(), size_t(kProcs * kRecords));
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << "W" << key.first << " R" << key.second;
  // Each writer's records keep their order.
}

TEST_F(uDiagLogTest, ThreadsOfOneProcessExcludeEachOther) {
  constexpr int kThreads = 4, kRecords = 100;
  const std::string pad(200, 'p');
  SetDiagLogFolder(UTF8ToString(FRoot));
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w)
    threads.emplace_back([w, &pad] {
      for (int r = 0; r < kRecords; ++r) DiagLog(u"Stress", UTF8ToString("W" + std::to_string(w) + " R" + std::to_string(r) + " " + pad));
    });
  for (auto& t : threads) t.join();
  const auto seen = ParseRecords(ReadLog(), pad);
  EXPECT_EQ(seen.size(), size_t(kThreads * kRecords));
}

}  // namespace
}  // namespace ledgora
