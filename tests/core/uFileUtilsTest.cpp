#include "uFileUtils.h"
#include "uFileUtils_Internal.h"  // the layer's retry operations and lock machinery

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ChildProcess.h"
#include "OSError.h"
#include "uException.h"
#include "uFileUtilsFixture.h"

namespace ledgora {
namespace {

using test::OSFileTest;

TEST_F(OSFileTest, OneHandlePerPathAndCompatibleMode) {
  const Integer before = OSHandleCount();
  TOSFile* a = OpenFile("t.dat");
  TOSFile* b = OpenFile("t.dat");
  EXPECT_EQ(a->GetHandle(), b->GetHandle());
  EXPECT_EQ(OSHandleCount(), before + 1);
  a->WriteFrom(0, "abcd", 4);
  a->Close();
  char buf[4];
  b->ReadFrom(0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd") << "closing one leaves the other working";
  b->Close();
  EXPECT_EQ(OSHandleCount(), before);

  struct Case {
    const char* Name;
    TOpenFlags Mode;
    TCreateFlag Create;
    TExtraFlags Extra;
    bool Shares;
  };
  const TOpenFlags all = ShareAll();
  const Case cases[] = {
      {"same modes", all, cfOpenExisting, {}, true},
      {"fewer access rights", {ofRead, ofShareRead, ofShareWrite, ofShareDelete}, cfOpenAlways, {}, true},
      {"create always", all, cfCreateAlways, {}, false},
      {"write-through", all, cfOpenExisting, {efWriteThrough}, false},
      {"delete on close", all, cfOpenExisting, {efDeleteOnClose}, false},
      {"unshared file", all, cfOpenExisting, {efUnsharedFile}, false},
      {"grants less sharing than the first", {ofRead, ofWrite, ofShareRead, ofShareWrite}, cfOpenExisting, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOSFile* first = OpenFile("s.dat");
    TOSFile second(&AlwaysWritable);
    ASSERT_TRUE(second.Open(P("s.dat"), c.Mode, c.Create, c.Extra));
    EXPECT_EQ(second.GetHandle() == first->GetHandle(), c.Shares);
    second.Close();
    first->Close();
  }
}

TEST_F(OSFileTest, OpenRefusedByAnotherProcess) {
  const String name = P("held.dat");
  test::ChildProcess child([&](test::ChildProcess& me) {
    THandle h = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
    if (h == INVALID_HANDLE_VALUE) return 2;
    me.Signal('O');
    me.WaitFor();
    return 0;
  });
  ASSERT_EQ(child.Expect(), 'O');
  OpenRetryCount = 3;
  // a plain open tries once: a single wait of the retry policy would take ten minutes
  OpenRetryWait = 600000;
  TOSFile f(&AlwaysWritable);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(f.Open(name, ShareAll(), cfOpenExisting, {}));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(OpenRetryWait / 2)) << "one try, no sleep";
  OpenRetryWait = 100;
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(f.OpenRetry(name, ShareAll(), cfOpenExisting, {}));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100 + 200))
      << "sleeps of 100 and 200 ms between 3 tries";
  OpenRetryCount = 1;
  try {
    f.OpenAbort(name, ShareAll(), cfOpenExisting, {});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Open failed '" + name + u"' \r\n" + OSErrorText(ERROR_SHARING_VIOLATION));
  }
  EXPECT_FALSE(f.IsOpen());
  child.Kill();
  EXPECT_TRUE(f.Open(name, ShareAll(), cfOpenExisting, {}));
}

TEST_F(OSFileTest, OpenErrorsNameTheFile) {
  struct Case {
    const char* Name;
    std::string File;
    TCreateFlag Create;
    Cardinal Code;
  };
  std::filesystem::create_directory(Dir + "/ro");
  chmod((Dir + "/ro").c_str(), 0500);
  std::vector<Case> cases = {
      {"missing file", "missing.dat", cfOpenExisting, ERROR_FILE_NOT_FOUND},
      {"missing folder", "nodir/x.dat", cfCreateAlways, ERROR_PATH_NOT_FOUND},
      {"a file where a folder should be", "plain/x.dat", cfCreateAlways, ERROR_PATH_NOT_FOUND},
  };
  FileClose(FileCreate(P("plain"), GENERIC_WRITE, 7, CREATE_NEW, 0));
  if (geteuid() != 0) cases.push_back({"unwritable folder", "ro/x.dat", cfCreateNew, ERROR_ACCESS_DENIED});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOSFile f(&AlwaysWritable);
    try {
      f.OpenAbort(P(c.File), ShareAll(), c.Create, {});
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Open failed '" + P(c.File) + u"' \r\n" + OSErrorText(c.Code));
    }
    EXPECT_FALSE(f.IsOpen());
  }
  chmod((Dir + "/ro").c_str(), 0700);
  TOSFile* f = OpenFile("a.dat");
  try {
    f->Open(P("b.dat"), ShareAll(), cfOpenAlways, {});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Already open '" + P("b.dat") + u"'");
  }
  TOSFile closed(&AlwaysWritable);
  char c;
  EXPECT_THROW(closed.ReadFrom(0, &c, 1), Exception);
  try {
    closed.Length();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"File not open ''");
  }
}

TEST_F(OSFileTest, OpenSigWritesTheSignatureOnlyIntoNewWritableFiles) {
  const TzvChar4 sig{'Z', 'V', '1', '3'};
  {
    TOSFile f(&AlwaysWritable);
    f.OpenSig(P("new.dat"), ShareAll(), cfOpenAlways, {}, sig);
    EXPECT_EQ(f.Length(), 4);
    char buf[4];
    f.ReadFrom(0, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "ZV13");
    f.WriteFrom(4, "more", 4);
  }
  {
    TOSFile f(&AlwaysWritable);
    f.OpenSig(P("new.dat"), ShareAll(), cfOpenExisting, {}, TzvChar4{'X', 'X', 'X', 'X'});
    EXPECT_EQ(f.Length(), 8);
    char buf[4];
    f.ReadFrom(0, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "ZV13") << "an existing signature is left alone";
  }
  {
    FileClose(FileCreate(P("empty.dat"), GENERIC_WRITE, 7, CREATE_NEW, 0));
    TOSFile f(&AlwaysWritable);
    f.OpenSig(P("empty.dat"), {ofRead, ofShareRead, ofShareWrite}, cfOpenExisting, {}, sig);
    EXPECT_EQ(f.Length(), 0) << "a read-only open changes nothing";
  }
  {
    // A failure after the open closes the file again.
    TOSFile f(&NeverWritable);
    EXPECT_THROW(f.OpenSig(P("new2.dat"), ShareAll(), cfOpenAlways, {}, sig), Exception);
    EXPECT_FALSE(f.IsOpen());
  }
}

TEST_F(OSFileTest, ReadFromEndsAndPartialReads) {
  TOSFile* f = OpenFile("r.dat");
  f->WriteFrom(0, "0123456789", 10);
  char buf[8];
  try {
    f->ReadFrom(10, buf, 4);
    ADD_FAILURE();
  } catch (const ReadPastEOFException& e) {
    EXPECT_EQ(e.Message(), u"Read past EOF '" + P("r.dat") + u"'");
  }
  try {
    f->ReadFrom(8, buf, 4);
    ADD_FAILURE();
  } catch (const PartialReadException& e) {
    EXPECT_EQ(e.Message(), u"Partial read '" + P("r.dat") + u"'");
  }
  EXPECT_THROW(f->ReadFrom(100, buf, 1), ReadPastEOFException);
  f->ReadFrom(6, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
}

TEST_F(OSFileTest, WritesRefusedOutsideSnapshot) {
  bool canWrite = true;
  TOSFile* f = OpenFile("w.dat", ShareAll(), cfOpenAlways, {}, &canWrite);
  f->WriteFrom(0, "abc", 3);
  canWrite = false;
  const String msg = u"Write outside Snapshot '" + P("w.dat") + u"'";
  try {
    f->WriteFrom(0, "XYZ", 3);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg);
  }
  EXPECT_THROW(f->Resize(0), Exception);
  EXPECT_THROW(f->DeleteRetry(P("other.dat")), Exception);
  char buf[3];
  f->ReadFrom(0, buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc") << "nothing was written";
  EXPECT_EQ(f->Length(), 3);
}

TEST_F(OSFileTest, ResizeDirtyMarksAndWriteGeneration) {
  TOSFile* f = OpenFile("z.dat");
  f->Resize(100);
  EXPECT_TRUE(f->IsDirty());
  f->Flush(true);
  EXPECT_FALSE(f->IsDirty());
  const Integer gen = WriteGeneration.load();
  f->Resize(100);
  EXPECT_FALSE(f->IsDirty()) << "resizing to the current size does nothing";
  EXPECT_EQ(WriteGeneration.load(), gen);
  f->Resize(10);
  EXPECT_EQ(f->Length(), 10);
  EXPECT_GT(WriteGeneration.load(), gen);
}

TEST_F(OSFileTest, WriteSigAcceptsALockViolationSilently) {
  TOSFile* f = OpenFile("sig.dat");
  f->WriteFrom(0, "ABCD", 4);
  TOSFile* other = OtherOwner("sig.dat");
  ASSERT_EQ(other->Lock(0, 4, true, false), loShare);
  EXPECT_NO_THROW(f->WriteSig(TzvChar4{'Q', 'Q', 'Q', 'Q'}));
  char buf[4];
  other->ReadFrom(0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "ABCD");
  other->Unlock(0, 4, false);
  f->WriteSig(TzvChar4{'Q', 'Q', 'Q', 'Q'});
  f->ReadFrom(0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "QQQQ");
}

TEST_F(OSFileTest, TransientErrorsAreRetriedOthersRaise) {
  TOSFile* f = OpenFile("io.dat");
  f->WriteFrom(0, "0123456789", 10);
  struct Case {
    const char* Name;
    TFileFault Kind;
    Cardinal Error;
    bool Raises;
  };
  const Case cases[] = {
      {"read lock violation is retried", ffRead, ERROR_LOCK_VIOLATION, false},
      {"read network error is retried", ffRead, 64, false},
      {"read device error raises", ffRead, ERROR_IO_DEVICE, true},
      {"write invalid parameter is retried", ffWrite, ERROR_INVALID_PARAMETER, false},
      {"write disk full raises", ffWrite, ERROR_DISK_FULL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    char buf[4];
    FileFaultSet(c.Kind, 1, c.Error);
    bool raised = false;
    try {
      if (c.Kind == ffRead)
        f->ReadFrom(2, buf, 4);
      else
        f->WriteFrom(2, "abcd", 4);
    } catch (const Exception& e) {
      raised = true;
      const char16_t* head = c.Kind == ffRead ? u"Read failed '" : u"Write failed '";
      EXPECT_EQ(e.Message(), head + P("io.dat") + u"' \r\n" + OSErrorText(c.Error));
    }
    EXPECT_EQ(raised, c.Raises);
    EXPECT_TRUE(f->IsOpen());
  }
  // A retried error that persists raises after the last try.
  IORetryCount = 1;
  FileFaultSet(ffRead, 1, ERROR_LOCK_VIOLATION);
  char buf[4];
  EXPECT_THROW(f->ReadFrom(0, buf, 4), Exception);
}

TEST_F(OSFileTest, FailedWriteAtEveryStepLeavesTheFileUsable) {
  // Walk the injected failure over each write of a sequence: every failure raises, the
  // object stays open and the bytes written before it stay written.
  for (Integer n = 1;; ++n) {
    SCOPED_TRACE(n);
    TOSFile* f = OpenFile("walk" + std::to_string(n) + ".dat");
    FileFaultSet(ffWrite, n, ERROR_DISK_FULL);
    Integer done = 0;
    try {
      for (; done < 5; ++done) f->WriteFrom(done * 2, "ab", 2);
    } catch (const Exception&) {
    }
    const bool fired = !FileFaultPending(ffWrite);
    FileFaultClear();
    EXPECT_TRUE(f->IsOpen());
    EXPECT_EQ(f->Length(), done * 2);
    f->WriteFrom(done * 2, "cd", 2);
    if (!fired) break;
    EXPECT_EQ(done, n - 1);
  }
}

TEST_F(OSFileTest, AFileRemovedByAnotherProcess) {
  TOSFile* f = OpenFile("gone.dat");
  f->WriteFrom(0, "data", 4);
  const String name = P("gone.dat");
  test::ChildProcess child([&](test::ChildProcess&) { return FileDelete(name) ? 0 : 3; });
  ASSERT_EQ(child.Wait(), 0);
  char buf[4];
  f->ReadFrom(0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "data") << "the open handle still reads";
  // The name no longer leads to the open handle: a new open of it fails, and one that may
  // create gets a new file.
  TOSFile again(&AlwaysWritable);
  try {
    again.OpenAbort(name, ShareAll(), cfOpenExisting, {});
    ADD_FAILURE();
  } catch (const NoLogException& e) {
    EXPECT_EQ(e.Message(), u"Open failed '" + name + u"' \r\n" + OSErrorText(ERROR_FILE_NOT_FOUND));
  }
  TOSFile* fresh = OpenFile("gone.dat");
  EXPECT_NE(fresh->GetHandle(), f->GetHandle());
  EXPECT_EQ(fresh->Length(), 0);
}

TEST_F(OSFileTest, FailedBackgroundFlushIsRaisedAtTheNextForcedFlush) {
  TOSFile* f = OpenFile("fl.dat");
  f->WriteFrom(0, "x", 1);
  FileFaultSet(ffSync, 1, ERROR_DISK_FULL);
  f->Flush(false);
  EXPECT_FALSE(f->IsDirty()) << "handed to the flush thread";
  // once the flush thread has taken up the failing sync, the forced flush waits for it to end
  // and reports its failure
  for (int i = 0; i < 400 && FileFaultPending(ffSync); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(FileFaultPending(ffSync)) << "the flush thread never flushed";
  try {
    f->Flush(true);
    ADD_FAILURE() << "the failure was lost";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Flush failed '" + P("fl.dat") + u"' \r\n" + OSErrorText(ERROR_DISK_FULL));
  }
  EXPECT_NO_THROW(f->Flush(true)) << "reported once";
  FileFaultSet(ffSync, 1, ERROR_IO_DEVICE);
  EXPECT_THROW(f->Flush(true), Exception) << "a forced flush that fails raises at once";
}

TEST_F(OSFileTest, SettingsKeepTheirRanges) {
  struct Case {
    const char* Name;
    const char16_t* Key;
    Int64 Value;
    bool Ok;
  };
  const Integer oldGhost = LockGhostBit;
  const Integer oldWait = LockRetryWait;
  const Case cases[] = {
      {"ghost bit in range", u"LOCKGHOST", 40, true},
      {"ghost bit that would overflow", u"LOCKGHOST", 63, false},
      {"ghost bit among data offsets", u"LOCKGHOST", 10, false},
      {"negative wait", u"LOCKWAIT", -1, false},
      {"lower-case key", u"lockwait", 50, true},
      {"zero tries", u"IORETRY", 0, false},
      {"sync level beyond slAll", u"SYNC", 4, false},
      {"unknown key", u"NOSUCH", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Integer ghost = LockGhostBit, wait = LockRetryWait;
    bool ok = true;
    try {
      SetOSFileSetting(c.Key, c.Value);
    } catch (const Exception&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.Ok);
    if (!ok) {
      EXPECT_EQ(LockGhostBit, ghost) << "unchanged";
      EXPECT_EQ(LockRetryWait, wait);
    }
  }
  EXPECT_EQ(LockGhostBit, 40);
  EXPECT_EQ(LockRetryWait, 50);
  try {
    SetOSFileSetting(u"LOCKGHOST", 63);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Setting LOCKGHOST out of range: 63 (32 to 62)");
  }
  LockGhostBit = 63;  // assigned around the checked setter
  EXPECT_THROW(TOSFile f(&AlwaysWritable), Exception);
  LockGhostBit = oldGhost;
  LockRetryWait = oldWait;
  TOSFile f(&AlwaysWritable);
  EXPECT_EQ(f.GetGhostOffset(), Int64(1) << 62);
}

TEST_F(OSFileTest, DefeatOplockHoldsByteThreeForTheHandle) {
  TOSFile* a = OpenFile("op.dat");
  a->DefeatOplock();
  EXPECT_FALSE(a->GetDefeated()) << "off unless the setting is on";
  DefeatOplocks = true;
  a->DefeatOplock();
  EXPECT_TRUE(a->GetDefeated());
  TOSFile* b = OpenFile("op.dat");
  EXPECT_EQ(b->GetHandle(), a->GetHandle());
  EXPECT_TRUE(b->GetDefeated()) << "the shared handle is defeated already";
  TOSFile* other = OtherOwner("op.dat");
  EXPECT_EQ(other->Lock(3, 1, true, false), loNone) << "byte 3 is held shared";
  EXPECT_EQ(other->Lock(3, 1, false, false), loShare);
  other->Unlock(3, 1, false);
  TOSFile* soft = OpenFile("op2.dat", ShareAll(), cfOpenAlways, {efSoftExclusive});
  soft->DefeatOplock();
  EXPECT_FALSE(soft->GetDefeated()) << "exclusive objects need no defeat";
  EXPECT_NO_THROW(other->BreakOplock());
  DefeatOplocks = false;
  a->Close();
  EXPECT_FALSE(a->GetDefeated());
}

// ---- Retry operations ----

class TCountingOp : public TRetryOp {
 public:
  TCountingOp(Integer Retry, Integer Wait, Cardinal Timeout) : TRetryOp(nullptr) {
    FRetry = Retry;
    FWait = Wait;
    FTimeout = Timeout;
  }
  Integer Calls = 0;
  Integer SucceedAt = 0;  // 0: never

 protected:
  bool Execute() override { return ++Calls == SucceedAt; }
};

Integer gHookCalls = 0;
void CountHook(TRetryOp*) { ++gHookCalls; }

TEST_F(OSFileTest, RetryPolicyAndFailureHook) {
  RetryFailHook = CountHook;
  struct Case {
    const char* Name;
    Integer Retry, Wait;
    Cardinal Timeout;
    Integer SucceedAt;
    bool Result;
    Integer Hooks;
    Integer MinCalls, MaxCalls;
  };
  const Case cases[] = {
      {"no retries: one try, no hook", 0, 5, 1000, 0, false, 0, 1, 1},
      {"succeeds on a quick retry", 3, 1, 1000, 3, true, 0, 3, 3},
      {"never succeeds: hook once after the time-out", 2, 5, 60, 0, false, 1, 4, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    gHookCalls = 0;
    TCountingOp op(c.Retry, c.Wait, c.Timeout);
    op.SucceedAt = c.SucceedAt;
    EXPECT_EQ(op.Attempt(), c.Result);
    EXPECT_EQ(gHookCalls, c.Hooks);
    EXPECT_GE(op.Calls, c.MinCalls);
    EXPECT_LE(op.Calls, c.MaxCalls);
  }
}

TEST_F(OSFileTest, LockWaitEndsWithTheLockBudget) {
  TOSFile* f = OpenFile("b.dat");
  TOSFile* other = OtherOwner("b.dat");
  ASSERT_EQ(other->Lock(100, 1, true, false), loShare);
  RetryTimeout = 3600000;
  LockBudgetActive = true;
  LockBudget = 300;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(f->LockRetry(100, 1, true, false, u"waiting"), loNone);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 250);
  EXPECT_LT(ms, 3000);
  EXPECT_EQ(LockBudget, 0u) << "the wait was charged";
  EXPECT_EQ(f->LockRetry(100, 1, true, false, u"again"), loNone);
  EXPECT_EQ(f->LockCount(), 0);
}

TEST_F(OSFileTest, EachThreadHasItsOwnLockBudget) {
  LockBudgetActive = true;
  LockBudget = 300;
  std::thread other([] {
    EXPECT_FALSE(LockBudgetActive) << "a new thread starts without a budget";
    LockBudgetActive = true;
    LockBudget = 50;
    ChargeLockBudget(1000);
    EXPECT_EQ(LockBudget, 0u);
    EXPECT_EQ(CurrentRetryTimeout(), 0u);
  });
  other.join();
  EXPECT_EQ(LockBudget, 300u) << "the other thread's charge left this one's budget alone";
  ChargeLockBudget(100);
  EXPECT_EQ(LockBudget, 200u);
}

TEST_F(OSFileTest, DeleteAndRenameRetry) {
  TOSFile* holder = OpenFile("open.dat");
  TOSFile tool(&AlwaysWritable);
  EXPECT_EQ(tool.DeleteRetry(P("open.dat")), loProbe) << "open in this process";
  EXPECT_TRUE(std::filesystem::exists(Dir + "/open.dat"));
  EXPECT_EQ(tool.RenameRetry(P("open.dat"), P("x.dat")), loProbe);
  holder->Close();
  EXPECT_EQ(tool.RenameRetry(P("open.dat"), P("moved.dat")), loExcl);
  EXPECT_EQ(tool.DeleteRetry(P("moved.dat")), loExcl);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/moved.dat"));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(tool.DeleteRetry(P("moved.dat")), loNone) << "a missing file ends at once";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  EXPECT_EQ(tool.RenameRetry(P("missing.dat"), P("y.dat")), loNone);
}

}  // namespace
}  // namespace ledgora
