// Fixture of the shared-file layer's tests. A forked child inherits the parent's handle
// table and descriptors, so child processes open their files with efUnsharedFile to get OS
// handles (and lock owners) of their own.
//
// a fresh temporary folder, short retry waits (so
// refusals resolve in milliseconds), captured diagnostic records, and everything restored
// afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "File.h"
#include "Strings.h"
#include "uFileUtils.h"
#include "TempFolder.h"

namespace ledgora::test {

struct TDiagRecord {
  String Title;
  String Text;
};

inline std::mutex gDiagLock;
inline std::vector<TDiagRecord> gDiagRecords;

inline void CaptureDiag(const String& Title, const String& Text) {
  std::lock_guard<std::mutex> g(gDiagLock);
  gDiagRecords.push_back({Title, Text});
}

inline std::vector<String> DiagTitles() {
  std::lock_guard<std::mutex> g(gDiagLock);
  std::vector<String> out;
  for (auto& r : gDiagRecords) out.push_back(r.Title);
  return out;
}

class OSFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFileUtils();
    Saved = {OpenRetryCount, OpenRetryWait, IORetryCount, IORetryWait, LockRetryCount, LockRetryWait};
    SavedTimeout = RetryTimeout;
    SavedSync = SyncLevel;
    SavedFlush = FlushLevel;
    OpenRetryWait = 10;
    IORetryWait = 5;
    LockRetryWait = 5;
    RetryTimeout = 100;
    SavedDiag = OSFileDiagLog;
    OSFileDiagLog = CaptureDiag;
    std::lock_guard<std::mutex> g(gDiagLock);
    gDiagRecords.clear();
  }
  void TearDown() override {
    Files.clear();
    FileFaultClear();
    OpenRetryCount = Saved[0];
    OpenRetryWait = Saved[1];
    IORetryCount = Saved[2];
    IORetryWait = Saved[3];
    LockRetryCount = Saved[4];
    LockRetryWait = Saved[5];
    RetryTimeout = SavedTimeout;
    SyncLevel = SavedSync;
    FlushLevel = SavedFlush;
    LockBudgetActive = false;
    LockBudget = 0;
    RetryFailHook = nullptr;
    IOCache = true;
    CrcCache = false;
    LockReadProbe = false;
    OSFileDiagLog = SavedDiag;
  }

  String P(const std::string& Name) const { return UTF8ToString(Dir + "/" + Name); }

  static TOpenFlags ShareAll() { return {ofRead, ofWrite, ofShareRead, ofShareWrite, ofShareDelete}; }

  // An open file owned by the fixture.
  TOSFile* OpenFile(const std::string& Name, TOpenFlags Mode = ShareAll(), TCreateFlag Create = cfOpenAlways,
                    TExtraFlags Extra = {}, const bool* CanWrite = &AlwaysWritable) {
    Files.push_back(std::make_unique<TOSFile>(CanWrite));
    Files.back()->OpenAbort(P(Name), Mode, Create, Extra);
    return Files.back().get();
  }
  // A second owner of the file: its own OS handle, so its locks conflict with ours as another
  // process's would.
  TOSFile* OtherOwner(const std::string& Name) { return OpenFile(Name, ShareAll(), cfOpenAlways, {efUnsharedFile}); }

  test::TempFolder FTemp{"ledgora-osfile"};

  std::string Dir = FTemp.Path();
  std::vector<std::unique_ptr<TOSFile>> Files;
  std::vector<Integer> Saved;
  Cardinal SavedTimeout = 0;
  TSyncLevel SavedSync = slHead, SavedFlush = slNone;
  TOSFileDiagHook SavedDiag = nullptr;
};

}  // namespace ledgora::test
