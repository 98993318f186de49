#include "File.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "OSError.h"
#include "Strings.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FileFaultClear();
    for (THandle h : Opened) FileClose(h);
  }
  String P(const std::string& Name) { return UTF8ToString(Dir + "/" + Name); }
  THandle Open(const std::string& Name, Cardinal Access = GENERIC_READ | GENERIC_WRITE,
               Cardinal Share = FILE_SHARE_READ | FILE_SHARE_WRITE, Cardinal Disp = OPEN_ALWAYS,
               Cardinal Flags = FILE_ATTRIBUTE_NORMAL) {
    THandle h = FileCreate(P(Name), Access, Share, Disp, Flags);
    if (h != INVALID_HANDLE_VALUE) Opened.push_back(h);
    return h;
  }
  void Close(THandle h) {
    std::erase(Opened, h);
    FileClose(h);
  }
  void Fill(THandle h, int Size) {
    std::vector<char> b(Size, 'x');
    ASSERT_EQ(FileWriteAt(h, 0, b.data(), Size), Size);
  }
  test::TempFolder FTemp{"ledgora-file"};
  std::string Dir = FTemp.Path();
  std::vector<THandle> Opened;
};

TEST_F(FileTest, LockRulesOfOneHandle) {
  THandle h = Open("a");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct Step {
    const char* Name;
    char Op;  // L shared, X exclusive, U unlock
    Int64 Offset, Length;
    bool Ok;
    Cardinal Error;
  };
  const Step steps[] = {
      {"first shared lock", 'L', 100, 10, true, 0},
      {"same range shared again stacks", 'L', 100, 10, true, 0},
      {"overlapping shared range", 'L', 105, 10, true, 0},
      {"exclusive over own shared", 'X', 100, 10, false, ERROR_LOCK_VIOLATION},
      {"exclusive touching last byte", 'X', 114, 1, false, ERROR_LOCK_VIOLATION},
      {"exclusive next to it", 'X', 115, 5, true, 0},
      {"shared inside own exclusive", 'L', 116, 1, true, 0},
      {"exclusive over that shared", 'X', 116, 1, false, ERROR_LOCK_VIOLATION},
      {"exclusive again over own exclusive", 'X', 115, 5, false, ERROR_LOCK_VIOLATION},
      {"unlock of a range never held", 'U', 200, 1, false, ERROR_NOT_LOCKED},
      {"unlock of part of a held range", 'U', 100, 5, false, ERROR_NOT_LOCKED},
      {"unlock first level", 'U', 100, 10, true, 0},
      {"unlock second level", 'U', 100, 10, true, 0},
      {"third unlock is one too many", 'U', 100, 10, false, ERROR_NOT_LOCKED},
      {"zero length", 'L', 10, 0, false, ERROR_INVALID_PARAMETER},
      {"negative offset", 'X', -1, 1, false, ERROR_INVALID_PARAMETER},
      {"into the reserved bytes", 'X', FileReservedBase - 1, 2, false, ERROR_INVALID_PARAMETER},
      {"overflowing range", 'X', 0x7FFFFFFFFFFFFFF0LL, 0x100, false, ERROR_INVALID_PARAMETER},
      {"just below the reserved bytes", 'X', FileReservedBase - 1, 1, true, 0},
      {"ghost offset 2^62", 'X', Int64(1) << 62, 262144 + 7, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    SetLastError(12345);
    bool ok = s.Op == 'U' ? FileUnlock(h, s.Offset, s.Length)
                          : FileLock(h, s.Offset, s.Length, s.Op == 'X');
    EXPECT_EQ(ok, s.Ok);
    if (!s.Ok) {
      EXPECT_EQ(GetLastError(), s.Error);
    }
  }
}

TEST_F(FileTest, TwoHandlesConflictLikeTwoOwners) {
  THandle a = Open("a");
  THandle b = Open("a");
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  Fill(a, 100);
  char buf[10];

  ASSERT_TRUE(FileLock(a, 10, 10, true));
  EXPECT_FALSE(FileLock(b, 15, 1, false));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(FileReadAt(b, 12, buf, 4), -1) << "another handle's exclusive range is unreadable";
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(FileWriteAt(b, 19, "z", 1), -1);
  EXPECT_EQ(FileReadAt(a, 12, buf, 4), 4) << "the holder reads its own range";
  EXPECT_EQ(FileWriteAt(a, 12, "yy", 2), 2) << "and writes it";
  EXPECT_EQ(FileReadAt(b, 0, buf, 10), 10) << "bytes next to the range stay readable";
  EXPECT_EQ(FileReadAt(b, 20, buf, 10), 10);
  ASSERT_TRUE(FileUnlock(a, 10, 10));
  EXPECT_EQ(FileReadAt(b, 12, buf, 4), 4);

  // A shared lock of another handle lets reads through but refuses writes.
  ASSERT_TRUE(FileLock(a, 50, 10, false));
  EXPECT_EQ(FileReadAt(b, 50, buf, 10), 10);
  EXPECT_EQ(FileWriteAt(b, 55, "z", 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(FileLock(b, 50, 10, false)) << "shared locks of two handles coexist";
  EXPECT_TRUE(FileLockConflict(b, 50, 1, true));
  EXPECT_FALSE(FileLockConflict(b, 50, 1, false)) << "no exclusive holder elsewhere";

  // Reads beyond the end of file of an exclusively held range are refused too.
  ASSERT_TRUE(FileLock(a, 5000, 10, true));
  EXPECT_EQ(FileReadAt(b, 5000, buf, 10), -1);
  EXPECT_EQ(FileReadAt(a, 5000, buf, 10), 0) << "the holder reads nothing past the end";
}

TEST_F(FileTest, StackedSharedLocksReleaseOneByOne) {
  THandle a = Open("a");
  THandle b = Open("a");
  ASSERT_TRUE(FileLock(a, 0, 8, false));
  ASSERT_TRUE(FileLock(a, 0, 8, false));
  ASSERT_TRUE(FileLock(a, 4, 8, false));  // overlaps the stacked pair
  EXPECT_FALSE(FileLock(b, 0, 1, true));
  ASSERT_TRUE(FileUnlock(a, 0, 8));
  EXPECT_FALSE(FileLock(b, 0, 1, true)) << "still held once";
  ASSERT_TRUE(FileUnlock(a, 0, 8));
  EXPECT_TRUE(FileLock(b, 0, 4, true)) << "bytes 0-3 are free now";
  EXPECT_FALSE(FileLock(b, 4, 1, true)) << "bytes 4-11 stay held by the overlapping lock";
  EXPECT_FALSE(FileLock(b, 7, 1, true));
  ASSERT_TRUE(FileUnlock(a, 4, 8));
  EXPECT_TRUE(FileLock(b, 4, 8, true));
}

TEST_F(FileTest, SharedLockOverOwnExclusiveKeepsItExclusive) {
  THandle a = Open("a");
  THandle b = Open("a");
  Fill(a, 100);
  char buf[4];
  ASSERT_TRUE(FileLock(a, 10, 10, true));
  ASSERT_TRUE(FileLock(a, 10, 10, false)) << "the same range shared, over the exclusive";
  ASSERT_TRUE(FileLock(a, 15, 10, false)) << "shared, partly over the exclusive";
  EXPECT_EQ(FileReadAt(b, 12, buf, 4), -1) << "bytes 10-19 stay exclusive";
  EXPECT_EQ(FileReadAt(b, 21, buf, 4), 4) << "bytes 20-24 are only shared";
  EXPECT_FALSE(FileLock(b, 22, 1, true));
  ASSERT_TRUE(FileUnlock(a, 10, 10)) << "releases the exclusive entry first";
  EXPECT_EQ(FileReadAt(b, 12, buf, 4), 4) << "downgraded to shared";
  EXPECT_EQ(FileWriteAt(b, 12, "zz", 2), -1);
  EXPECT_FALSE(FileLock(b, 10, 1, true));
  ASSERT_TRUE(FileUnlock(a, 10, 10));
  EXPECT_TRUE(FileLock(b, 10, 5, true)) << "bytes 10-14 are free";
  EXPECT_FALSE(FileLock(b, 15, 1, true));
  ASSERT_TRUE(FileUnlock(a, 15, 10));
  EXPECT_TRUE(FileLock(b, 15, 10, true));
}

TEST_F(FileTest, CloseFreesLocksOfThatHandleOnly) {
  THandle a = Open("a");
  THandle a2 = Open("a");
  THandle b = Open("a");
  ASSERT_TRUE(FileLock(a, 0, 1, true));
  ASSERT_TRUE(FileLock(a2, 1, 1, true));
  Close(a);
  EXPECT_TRUE(FileLock(b, 0, 1, true));
  EXPECT_FALSE(FileLock(b, 1, 1, true));
}

TEST_F(FileTest, ShareModes) {
  const Cardinal R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
  const Cardinal SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
  struct Case {
    const char* Name;
    Cardinal Access1, Share1, Access2, Share2;
    bool SecondOpens;
  };
  const Case cases[] = {
      {"both share everything", RW, SRW, RW, SRW, true},
      {"first exclusive", RW, 0, R, SRW, false},
      {"first shares read only, second reads", RW, SR, R, SRW, true},
      {"first shares read only, second writes", RW, SR, W, SRW, false},
      {"second would deny the first's write", RW, SRW, R, SR, false},
      {"second denies write, first only reads", R, SRW, R, SR, true},
      {"reader denying write, then a writer", R, SR, W, SRW, false},
      {"first write-only shares write, second reads", W, SW, R, SRW, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string name = "s" + std::to_string(n++);
    THandle h1 = Open(name, c.Access1, c.Share1);
    ASSERT_NE(h1, INVALID_HANDLE_VALUE);
    THandle h2 = Open(name, c.Access2, c.Share2);
    EXPECT_EQ(h2 != INVALID_HANDLE_VALUE, c.SecondOpens);
    if (h2 == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      Close(h1);
      THandle h3 = Open(name, c.Access2, c.Share2);
      EXPECT_NE(h3, INVALID_HANDLE_VALUE) << "refusal ends with the first handle";
    }
  }
}

TEST_F(FileTest, RefusedOpenDestroysNothing) {
  THandle h = Open("a", GENERIC_READ | GENERIC_WRITE, 0);
  Fill(h, 50);
  EXPECT_EQ(Open("a", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(FileSizeOf(h), 50);
}

TEST_F(FileTest, DispositionsAndErrors) {
  struct Case {
    const char* Name;
    const char* File;
    Cardinal Disposition;
    bool Opens;
    Cardinal Error;  // last error afterwards
  };
  ASSERT_NE(Open("present"), INVALID_HANDLE_VALUE);
  Close(Opened.back());
  const Case cases[] = {
      {"create new of a missing file", "new1", CREATE_NEW, true, 0},
      {"create new of an existing file", "present", CREATE_NEW, false, ERROR_FILE_EXISTS},
      {"open existing of a missing file", "missing", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {"open existing in a missing folder", "nodir/x", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND},
      {"create in a missing folder", "nodir/x", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
      {"open always of an existing file", "present", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {"open always of a missing file", "new2", OPEN_ALWAYS, true, 0},
      {"create always of an existing file", "present", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {"truncate a missing file", "missing", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {"bad disposition", "present", 9, false, ERROR_INVALID_PARAMETER},
      {"a folder is not a file", ".", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    THandle h = Open(c.File, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     c.Disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.Opens);
    EXPECT_EQ(GetLastError(), c.Error);
  }
  EXPECT_EQ(FileCreate(u"", GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
}

TEST_F(FileTest, CreateAlwaysAndTruncateEmptyTheFile) {
  THandle h = Open("a");
  Fill(h, 30);
  Close(h);
  h = Open("a", GENERIC_READ | GENERIC_WRITE, 3, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileSizeOf(h), 0);
  Fill(h, 30);
  Close(h);
  h = Open("a", GENERIC_WRITE, 3, CREATE_ALWAYS);
  EXPECT_EQ(FileSizeOf(h), 0);
}

TEST_F(FileTest, AccessRightsAreEnforced) {
  THandle w = Open("a");
  Fill(w, 10);
  THandle r = Open("a", GENERIC_READ);
  char c;
  EXPECT_EQ(FileReadAt(r, 0, &c, 1), 1);
  EXPECT_EQ(FileWriteAt(r, 0, "q", 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FileSetSize(r, 0));
  EXPECT_TRUE(FileLock(r, 0, 1, true)) << "a reading handle may lock exclusively";
  THandle wo = Open("a", GENERIC_WRITE);
  EXPECT_EQ(FileReadAt(wo, 5, &c, 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(FileReadAt(12345, 0, &c, 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, SizeSeekAndSync) {
  THandle h = Open("a");
  EXPECT_EQ(FileSizeOf(h), 0);
  ASSERT_TRUE(FileSetSize(h, 4096));
  EXPECT_EQ(FileSizeOf(h), 4096);
  EXPECT_EQ(FileSeek(h, -96, 2), 4000);
  EXPECT_EQ(FileSeek(h, 0, 7), -1);
  EXPECT_TRUE(FileSync(h));
  char buf[8];
  EXPECT_EQ(FileReadAt(h, 4090, buf, 8), 6) << "a read across the end is short";
  EXPECT_EQ(FileReadAt(h, 5000, buf, 8), 0);
}

TEST_F(FileTest, DeleteAndRenameHonourDeleteSharing) {
  THandle h = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(FileDelete(P("a")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(FileRename(P("a"), P("b")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Close(h);
  h = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(Open("c"), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FileRename(P("a"), P("c"))) << "never replaces";
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(FileRename(P("a"), P("b")));
  EXPECT_TRUE(FileDelete(P("b")));
  EXPECT_FALSE(FileDelete(P("b")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileDelete(P("nodir/b")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FileRename(P("missing"), P("x")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, DeleteOnClose) {
  THandle h = Open("t", GENERIC_READ | GENERIC_WRITE, 7, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(std::filesystem::exists(Dir + "/t"));
  Close(h);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/t"));
}

TEST_F(FileTest, FindExistingFileIgnoresCase) {
  std::filesystem::create_directory(Dir + "/Data");
  Close(Open("Data/CUSTOMER.DAT"));
  std::filesystem::create_directory(Dir + "/M\xC4\x80ORI");  // MĀORI
  struct Case {
    const char* Name;
    std::string Asked;
    bool Found;
    std::string Expected;
  };
  const Case cases[] = {
      {"exact", "/Data/CUSTOMER.DAT", true, "/Data/CUSTOMER.DAT"},
      {"file in lower case", "/Data/customer.dat", true, "/Data/CUSTOMER.DAT"},
      {"folder and file differ", "/DATA/Customer.Dat", true, "/Data/CUSTOMER.DAT"},
      {"missing", "/Data/SUPPLIER.DAT", false, "/Data/SUPPLIER.DAT"},
      {"missing folder", "/Other/CUSTOMER.DAT", false, "/Other/CUSTOMER.DAT"},
      {"non-ASCII letters fold too", "/m\xC4\x81ori", true, "/M\xC4\x80ORI"},
      {"a different letter is not a case", "/maori", false, "/maori"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    String found;
    EXPECT_EQ(FindExistingFile(UTF8ToString(Dir + c.Asked), found), c.Found);
    EXPECT_EQ(StringToUTF8(found), Dir + c.Expected);
  }
}

TEST_F(FileTest, InjectedFaultsFireOnceOnTheNthCall) {
  THandle h = Open("a");
  Fill(h, 10);
  char c;
  FileFaultSet(ffRead, 3, ERROR_LOCK_VIOLATION);
  EXPECT_EQ(FileReadAt(h, 0, &c, 1), 1);
  EXPECT_EQ(FileReadAt(h, 0, &c, 1), 1);
  EXPECT_TRUE(FileFaultPending(ffRead));
  EXPECT_EQ(FileReadAt(h, 0, &c, 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(FileFaultPending(ffRead));
  EXPECT_EQ(FileReadAt(h, 0, &c, 1), 1);

  FileFaultSet(ffWrite, 1);
  EXPECT_EQ(FileWriteAt(h, 0, "a", 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  FileFaultSet(ffSync, 1);
  EXPECT_FALSE(FileSync(h));
  FileFaultSet(ffLock, 2);
  EXPECT_TRUE(FileLock(h, 0, 1, true));
  EXPECT_FALSE(FileLock(h, 5, 1, true));
  EXPECT_TRUE(FileLock(h, 5, 1, true));
  FileFaultSet(ffLock, 1);
  FileFaultClear();
  EXPECT_TRUE(FileLock(h, 6, 1, true));
}

// Random locks and unlocks of one handle against a model of the rules; another handle checks
// after every step batch that each byte's OS state is what the held ranges say.
TEST_F(FileTest, RandomLocksMatchTheModel) {
  const unsigned seed = 424242;
  std::printf("File lock model seed %u\n", seed);
  std::mt19937 rng(seed);
  THandle a = Open("m");
  THandle b = Open("m");
  struct E {
    Int64 Off, Len;
    bool Excl;
    int Count;
  };
  std::vector<E> model;
  auto overlaps = [](const E& e, Int64 o, Int64 l) { return e.Off < o + l && o < e.Off + e.Len; };
  for (int step = 0; step < 3000; ++step) {
    const Int64 off = rng() % 60, len = rng() % 10 == 0 ? 1 + rng() % 40 : 1 + rng() % 6;
    const int op = int(rng() % 3);
    if (op < 2) {
      const bool excl = op == 1;
      bool refused = false;
      E* same = nullptr;
      for (auto& e : model) {
        if (!overlaps(e, off, len)) continue;
        if (excl) refused = true;
        if (!e.Excl && e.Off == off && e.Len == len) same = &e;
      }
      ASSERT_EQ(FileLock(a, off, len, excl), !refused) << "step " << step;
      if (!refused) {
        if (same)
          ++same->Count;
        else
          model.push_back({off, len, excl, 1});
      }
    } else if (!model.empty()) {
      // Unlock a held range (sometimes one that is not held).
      E pick = model[rng() % model.size()];
      if (rng() % 5 == 0) pick.Off += 1;
      size_t idx = model.size();
      for (size_t i = 0; i < model.size(); ++i)
        if (model[i].Off == pick.Off && model[i].Len == pick.Len && (idx == model.size() || model[i].Excl)) idx = i;
      ASSERT_EQ(FileUnlock(a, pick.Off, pick.Len), idx != model.size()) << "step " << step;
      if (idx != model.size() && --model[idx].Count == 0) model.erase(model.begin() + Int64(idx));
    }
    if (step % 50 == 0) {
      for (Int64 byte = 0; byte < 66; ++byte) {
        bool any = false, wr = false;
        for (auto& e : model)
          if (overlaps(e, byte, 1)) {
            any = true;
            wr = wr || e.Excl;
          }
        ASSERT_EQ(FileLockConflict(b, byte, 1, true), any) << "step " << step << " byte " << byte;
        ASSERT_EQ(FileLockConflict(b, byte, 1, false), wr) << "step " << step << " byte " << byte;
      }
    }
  }
}

// Threads with handles of their own exclude each other on one byte; the shared lock table
// stays consistent while they lock, unlock, open and close at once.
TEST_F(FileTest, ThreadsWithTheirOwnHandlesExcludeEachOther) {
  Close(Open("t"));
  const String name = P("t");
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  std::atomic<int> grants{0};
  const int before = FileOpenHandleCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      THandle h = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 7, OPEN_EXISTING, 0);
      if (h == INVALID_HANDLE_VALUE) return;
      for (int i = 0; i < 300; ++i) {
        // A private range of this thread, stacked and released, between the contended ones.
        FileLock(h, 1000 + t, 1, false);
        FileLock(h, 1000 + t, 1, false);
        if (FileLock(h, 7, 1, true)) {
          const int now = ++inside;
          int seen = maxInside.load();
          while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
          }
          ++grants;
          --inside;
          FileUnlock(h, 7, 1);
        }
        FileUnlock(h, 1000 + t, 1);
        FileUnlock(h, 1000 + t, 1);
      }
      FileClose(h);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(maxInside.load(), 1);
  EXPECT_GT(grants.load(), 0);
  EXPECT_EQ(FileOpenHandleCount(), before);
  THandle h = Open("t");
  for (int t = 0; t < 6; ++t) EXPECT_TRUE(FileLock(h, 1000 + t, 1, true)) << "nothing left held";
  EXPECT_TRUE(FileLock(h, 7, 1, true));
}

// Another process holding a range: reads and locks of it are refused until it dies.
TEST_F(FileTest, LocksOfAnotherProcessAndItsDeath) {
  THandle h = Open("a");
  Fill(h, 100);
  const String name = P("a");
  test::ChildProcess child([&](test::ChildProcess& me) {
    THandle ch = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 3, OPEN_EXISTING, 0);
    if (ch == INVALID_HANDLE_VALUE || !FileLock(ch, 10, 10, true) || !FileLock(ch, 40, 4, false) ||
        !FileLock(ch, 40, 4, false))
      return 2;
    me.Signal('L');
    me.WaitFor();  // 'U': release one level of the shared pair
    FileUnlock(ch, 40, 4);
    me.Signal('u');
    me.WaitFor();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Expect(), 'L');
  char buf[4];
  EXPECT_EQ(FileReadAt(h, 15, buf, 4), -1);
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(FileLock(h, 19, 1, false));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(FileLockConflict(h, 0, 100, false));
  EXPECT_FALSE(FileLock(h, 41, 1, true));
  EXPECT_TRUE(FileLock(h, 41, 1, false));
  ASSERT_TRUE(FileUnlock(h, 41, 1));
  child.Send('U');
  ASSERT_EQ(child.Expect(), 'u');
  EXPECT_FALSE(FileLock(h, 41, 1, true)) << "the child still holds one level";
  child.Kill();
  EXPECT_EQ(FileReadAt(h, 15, buf, 4), 4);
  EXPECT_TRUE(FileLock(h, 10, 10, true));
  EXPECT_TRUE(FileLock(h, 40, 4, true));
}

TEST_F(FileTest, ShareModesAcrossProcesses) {
  const String name = P("x");
  test::ChildProcess child([&](test::ChildProcess& me) {
    THandle ch = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
    if (ch == INVALID_HANDLE_VALUE) return 2;
    me.Signal('O');
    me.WaitFor();
    return 0;
  });
  ASSERT_EQ(child.Expect(), 'O');
  EXPECT_EQ(Open("x", GENERIC_READ, 7, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(FileDelete(name));
  child.Kill();
  EXPECT_NE(Open("x", GENERIC_READ, 7, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace ledgora
