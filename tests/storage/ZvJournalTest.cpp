// The write journal under raw table writes: a guard that ends normally keeps its changes and
// leaves no journal; one left by an exception, an explicit rollback, an injected write
// failure or a killed process leaves every byte of the files as before it.
#include "ZvJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "ChildProcess.h"
#include "File.h"
#include "SysUtils.h"
#include "ZvEngineFixture.h"
#include "ZvWriteGate.h"
#include "uDiagLog.h"
#include "TableCheck.h"

namespace ledgora {
namespace {

using test::ChildProcess;
using test::EngineFixture;
using test::ErrorOf;
using test::SharedPtr;
using test::TempFolder;

class JournalTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    SetDiagLogFolder(UTF8ToString(FDir));
  }
  void TearDown() override {
    FileFaultClear();
    SetDiagLogFolder(String());
    DoneDiagLog();
    EngineFixture::TearDown();
  }

  // Every byte of every table file of the folder (journals and the log left out).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::directory_iterator(FDir)) {
      const std::string n = e.path().filename();
      if (n == "DIAG.LOG" || IsJournalName(UTF8ToString(n)) || IsJournalGenerationName(UTF8ToString(n))) continue;
      out[n] = ReadFile(n);
    }
    return out;
  }
  std::vector<std::string> Journals() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(FDir))
      if (IsJournalName(UTF8ToString(e.path().filename().string()))) out.push_back(e.path().filename());
    return out;
  }
  std::string Log() const { return ReadFile("DIAG.LOG"); }

  // Record i: code "R<i>", name "N<i>", count i.
  static std::vector<Byte> Rec(TzvShared& S, Integer I) {
    return Record(S, u"R" + IntToStr(I), u"N" + IntToStr(I), I * 0.25, I);
  }

  // The counts of the table's records, after checking that every index holds exactly the
  // keys of the records in use and its tree is sound.
  static std::multiset<Integer> Verify(const String& Path) {
    SharedPtr s = Open(Path);
    s->ReadHead(false, true);
    std::multiset<Integer> counts;
    TzvField f;
    test::CheckTableKeys(*s, [&](Integer, std::vector<Byte>& buf) {
      f.Using(buf.data());
      counts.insert(f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger());
    });
    return counts;
  }

  // The changes of one unit of work over two tables: adds to both, a delete from the first.
  static void Work(TzvShared& A, TzvShared& B, Integer Base) {
    for (Integer i = 0; i < 3; ++i) {
      auto a = Rec(A, Base + i);
      AddRecord(A, a);
      auto b = Rec(B, Base + i);
      AddRecord(B, b);
    }
    DeleteRecord(A, 1);
  }

  // Two tables with a few records each.
  void MakeTwo() {
    FA = MakeTable("JA.DAT", 13);
    FB = MakeTable("JB.DAT", 9);
    SharedPtr a = Open(FA), b = Open(FB);
    for (Integer i = 1; i <= 4; ++i) {
      auto r = Rec(*a, i);
      AddRecord(*a, r);
      auto q = Rec(*b, i);
      AddRecord(*b, q);
    }
  }

  String FA, FB;
};

TEST_F(JournalTest, OutermostGuardEndKeepsTheChangesAndRemovesTheJournal) {
  MakeTwo();
  {
    SharedPtr a = Open(FA), b = Open(FB);
    TzvWriteGuard outer;
    EXPECT_TRUE(JournalActive());
    EXPECT_TRUE(Journals().empty());  // nothing written yet: no journal file
    {
      TzvWriteGuard inner;
      Work(*a, *b, 10);
    }
    // the inner guard's end is no commit point: the journal stays until the outer one ends
    EXPECT_EQ(Journals().size(), 1u);
    EXPECT_EQ(JournalFileCount(), 4);  // data and index file of both tables
  }
  EXPECT_FALSE(JournalActive());
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(Verify(FA), (std::multiset<Integer>{2, 3, 4, 10, 11, 12}));
  EXPECT_EQ(Verify(FB), (std::multiset<Integer>{1, 2, 3, 4, 10, 11, 12}));
  EXPECT_EQ(Log().find("Journal Rollback"), std::string::npos);
}

TEST_F(JournalTest, ExceptionOrExplicitRollbackRestoresEveryByte) {
  enum Way { ByException, ByCall, ByCallThenMoreWork };
  for (Way way : {ByException, ByCall, ByCallThenMoreWork}) {
    SCOPED_TRACE(way);
    MakeTwo();
    const auto before = Files();
    {
      SharedPtr a = Open(FA), b = Open(FB);
      try {
        TzvWriteGuard g;
        Work(*a, *b, 10);
        if (way == ByException) throw std::runtime_error("stop");
        JournalRollback();
        EXPECT_TRUE(Journals().empty());
        EXPECT_EQ(Files(), before);
        if (way == ByCallThenMoreWork) {
          // the tables are read again after a rollback; later work under the guard is kept
          a = Open(FA);
          b = Open(FB);
          auto r = Rec(*a, 50);
          AddRecord(*a, r);
        }
      } catch (const std::runtime_error&) {
      }
    }
    EXPECT_TRUE(Journals().empty());
    if (way == ByCallThenMoreWork) {
      EXPECT_EQ(Verify(FA), (std::multiset<Integer>{1, 2, 3, 4, 50}));
    } else {
      EXPECT_EQ(Files(), before);
      EXPECT_EQ(Verify(FA), (std::multiset<Integer>{1, 2, 3, 4}));
    }
    std::filesystem::remove(PathA("JA.DAT"));
    std::filesystem::remove(PathA("JA.IDX"));
    std::filesystem::remove(PathA("JB.DAT"));
    std::filesystem::remove(PathA("JB.IDX"));
  }
}

// The cache window, resizes and writes past the end, straight on the file layer.
TEST_F(JournalTest, WindowWritesResizesAndGrowthRollBack) {
  const String path = Path("RAW.BIN");
  std::string original(20000, '\0');
  for (size_t i = 0; i < original.size(); ++i) original[i] = char('a' + i % 23);
  WriteFile("RAW.BIN", original);
  TOSFile f(&AlwaysWritable, path, {ofRead, ofWrite, ofShareRead, ofShareWrite}, cfOpenExisting, {});
  f.SetCacheSize(4096);
  f.SetCacheMode({cmRead, cmWrite});
  std::string expected = original;
  expected.replace(100, 3, "PRE");
  struct Step {
    const char* Name;
    std::function<void()> Do;
  };
  const std::string x(5000, 'X');
  const std::vector<Step> steps = {
      {"direct", [&] { f.WriteFrom(9000, x.data(), 5000); }},
      {"window", [&] { f.WriteCacheFrom(110, x.data(), 50); }},
      {"window across its end", [&] { f.WriteCacheFrom(4000, x.data(), 300); }},
      {"shrink", [&] { f.Resize(12000); }},
      {"past the end", [&] { f.WriteCacheFrom(15000, x.data(), 100); }},
      {"grow", [&] { f.Resize(30000); }},
      {"overlapping again", [&] { f.WriteFrom(8000, x.data(), 5000); }},
  };
  for (size_t upto = 1; upto <= steps.size(); ++upto) {
    SCOPED_TRACE(steps[upto - 1].Name);
    // a change made before the guard and still in the window belongs to the state before it
    f.WriteCacheFrom(100, "PRE", 3);
    ASSERT_TRUE(f.GetCacheDirty());
    try {
      TzvWriteGuard g;
      for (size_t i = 0; i < upto; ++i) steps[i].Do();
      throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    f.FlushCache(true);
    EXPECT_EQ(ReadFile("RAW.BIN"), expected);
    EXPECT_TRUE(Journals().empty());
  }
  // and kept whole when the guard ends normally
  f.WriteCacheFrom(100, "PRE", 3);
  {
    TzvWriteGuard g;
    for (auto& s : steps) s.Do();
  }
  f.FlushCache(true);
  std::string kept = expected;
  kept.replace(110, 50, x.substr(0, 50));
  kept.replace(4000, 300, x.substr(0, 300));
  kept.replace(9000, 5000, x);
  kept.resize(12000);
  kept.resize(15000, '\0');
  kept += x.substr(0, 100);
  kept.resize(30000, '\0');
  kept.replace(8000, 5000, x);
  EXPECT_EQ(ReadFile("RAW.BIN"), kept);
  f.Close();
}

// A file closed and opened again under one guard, growing each time: a rollback in the process
// and a recovery after a kill both bring back its first length and bytes.
TEST_F(JournalTest, FileReopenedUnderOneGuardGetsItsFirstLengthBack) {
  const std::string original(3000, 'o');
  MakeTable("RE.DAT", 13);  // a journal restores only the files of a table
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed);
    WriteFile("RE.BIN", original);
    auto work = [&] {
      for (int round = 0; round < 2; ++round) {
        TOSFile f(&AlwaysWritable, Path("RE.BIN"), {ofRead, ofWrite, ofShareRead, ofShareWrite}, cfOpenExisting, {});
        const std::string x(2000, char('a' + round));
        f.WriteFrom(f.Length() - 1000, x.data(), Integer(x.size()));
        f.Close();
      }
    };
    if (!killed) {
      try {
        TzvWriteGuard g;
        work();
        EXPECT_EQ(ReadFile("RE.BIN").size(), 5000u);
        throw std::runtime_error("stop");
      } catch (const std::runtime_error&) {
      }
    } else {
      ChildProcess child([&](ChildProcess& Self) {
        TzvWriteGuard g;
        work();
        Self.Signal('w');
        Self.WaitFor();
        return 0;
      });
      ASSERT_EQ(child.Expect(), 'w');
      child.Kill();
      EXPECT_EQ(ReadFile("RE.BIN").size(), 5000u);
      JournalRecoverFolder(UTF8ToString(FDir));
    }
    EXPECT_EQ(ReadFile("RE.BIN"), original);
    EXPECT_TRUE(Journals().empty());
  }
}

TEST_F(JournalTest, InjectedWriteFailuresLeaveTheTablesAsBefore) {
  MakeTwo();
  Integer fired = 0;
  for (Integer n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 2000);
    const auto before = Files();
    std::string error;
    {
      SharedPtr a = Open(FA), b = Open(FB);
      FileFaultSet(ffWrite, n);
      error = ErrorOf([&] {
        TzvWriteGuard g;
        Work(*a, *b, 100 * n);
      });
      if (!FileFaultPending(ffWrite) && error.empty()) ADD_FAILURE() << "a failed write went unnoticed";
      FileFaultClear();
    }
    EXPECT_TRUE(Journals().empty());
    if (error.empty()) {
      EXPECT_EQ(Verify(FA).size(), 6u);
      break;
    }
    ++fired;
    ASSERT_EQ(Files(), before) << error;
  }
  EXPECT_GT(fired, 10);
  EXPECT_EQ(Verify(FA), (std::multiset<Integer>{2, 3, 4, 100 * (fired + 1), 100 * (fired + 1) + 1, 100 * (fired + 1) + 2}));
}

// A child writes under a guard and is killed inside it. The journal it leaves is rolled back
// by the next open, or by the next head lock of a process that had the table open already.
TEST_F(JournalTest, JournalOfAKilledWriterIsRolledBackAtOpenOrHeadLock) {
  for (bool atOpen : {true, false}) {
    SCOPED_TRACE(atOpen);
    MakeTwo();
    const auto before = Files();
    ChildProcess child([&](ChildProcess& Self) {
      SharedPtr a = Open(FA), b = Open(FB);
      TzvWriteGuard g;
      Work(*a, *b, 10);
      Self.Signal('w');
      Self.WaitFor();
      return 0;
    });
    ASSERT_TRUE(child.Started());
    SharedPtr early;
    if (!atOpen) {
      ASSERT_EQ(child.Expect(), 'w');
      early = Open(FA);  // the writer lives: its journal is left alone
      EXPECT_EQ(Journals().size(), 1u);
    } else {
      ASSERT_EQ(child.Expect(), 'w');
    }
    child.Kill();
    EXPECT_EQ(Journals().size(), 1u);
    EXPECT_NE(Files(), before);
    if (atOpen) {
      SharedPtr b = Open(FB);
    } else {
      early->ReadHead(true, false);
      early->UnlockHead(true);
    }
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(Files(), before);
    EXPECT_NE(Log().find("Journal Rollback"), std::string::npos);
    early.reset();
    EXPECT_EQ(Verify(FA), (std::multiset<Integer>{1, 2, 3, 4}));
    EXPECT_EQ(Verify(FB), (std::multiset<Integer>{1, 2, 3, 4}));
    for (auto& [name, bytes] : before) std::filesystem::remove(PathA(name));
    std::filesystem::remove(PathA("DIAG.LOG"));
    DoneDiagLog();
  }
}

// A journal file's entries as the test sees them: where each ends, and for ranges the file
// path, offset and before-image.
struct TestEntry {
  size_t End;
  uint32_t Kind;
  std::string Path;
  Int64 Offset = 0;
  std::string Bytes;
};
uint64_t LE(const std::string& S, size_t At, int N) {
  uint64_t v = 0;
  for (int i = N - 1; i >= 0; --i) v = v << 8 | Byte(S[At + size_t(i)]);
  return v;
}
std::vector<TestEntry> Entries(const std::string& J) {
  std::vector<TestEntry> out;
  std::map<uint64_t, std::string> paths;
  size_t pos = 32;
  while (pos + 16 <= J.size()) {
    const uint32_t kind = uint32_t(LE(J, pos, 4));
    const size_t size = size_t(LE(J, pos + 4, 4));
    if (pos + 16 + size > J.size()) break;
    const size_t p = pos + 16;
    TestEntry e{p + size, kind, {}, 0, {}};
    if (kind == 1) {
      paths[LE(J, p, 4)] = J.substr(p + 28, size - 28);
    } else {
      e.Path = paths[LE(J, p, 4)];
      e.Offset = Int64(LE(J, p + 4, 8));
      e.Bytes = J.substr(p + 12, size - 12);
    }
    out.push_back(e);
    pos = p + size;
  }
  return out;
}

// A child whose table write fails after its journal entry is synced is killed there, so the
// journal's last entry names bytes never written. Torn at any point of that entry, or with
// garbage after it, the journal still restores the tables; without its header mark it is
// only removed.
TEST_F(JournalTest, TornOrUnmarkedJournals) {
  MakeTwo();
  const auto before = Files();
  std::map<std::string, std::string> killed;
  std::string name, journal;
  std::vector<TestEntry> entries;
  // The failing write is chosen so that the last entry is a range the child never wrote and
  // the child did write something before it.
  for (Integer k = 2;; ++k) {
    ASSERT_LT(k, 60) << "no write found whose entry is the journal's last";
    ChildProcess child([&](ChildProcess& Self) {
      SharedPtr a = Open(FA), b = Open(FB);
      TzvWriteGuard g;
      FileFaultSet(ffWrite, k);
      try {
        Work(*a, *b, 10);
      } catch (...) {
        Self.Signal('f');
        Self.WaitFor();
      }
      return 1;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Expect(), 'f');
    child.Kill();
    killed = Files();
    ASSERT_EQ(Journals().size(), 1u);
    name = Journals()[0];
    journal = ReadFile(name);
    entries = Entries(journal);
    ASSERT_FALSE(entries.empty());
    const TestEntry& last = entries.back();
    bool unwritten = false;
    if (last.Kind == 2) {
      const std::string file = ReadFile(std::filesystem::path(last.Path).filename());
      unwritten = file.substr(size_t(last.Offset), last.Bytes.size()) == last.Bytes;
    }
    if (unwritten && killed != before) break;
    // not the case wanted: put things back and try the next write
    std::filesystem::remove(PathA(name));
    for (auto& [n, bytes] : before) WriteFile(n, bytes);
  }
  ASSERT_EQ(entries.back().End, journal.size());
  ASSERT_GE(entries.size(), 2u);
  const size_t lastStart = entries[entries.size() - 2].End;
  struct Case {
    std::string Name;
    std::string Journal;
    bool Restores;
  };
  std::vector<Case> cases = {
      {"whole", journal, true},
      {"garbage after", journal + std::string(100, '\x5A'), true},
      {"zeros after", journal + std::string(4096, '\0'), true},
      {"cut in the entry head", journal.substr(0, lastStart + 9), true},
      {"cut in the payload", journal.substr(0, lastStart + 16 + (journal.size() - lastStart - 16) / 2), true},
      {"one byte short", journal.substr(0, journal.size() - 1), true},
      {"flipped last byte", journal.substr(0, journal.size() - 1) + char(~journal.back()), true},
      {"no header mark", std::string(4, '\0') + journal.substr(4), false},
      {"header only", journal.substr(0, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (auto& [n, bytes] : killed) WriteFile(n, bytes);
    WriteFile(name, c.Journal);
    { SharedPtr a = Open(FA); }
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(Files(), c.Restores ? before : killed);
  }
}

// Scattered slot writes each need their own journal sync; named first with JournalSlots they
// share one, and a rollback still restores every slot.
TEST_F(JournalTest, SlotsNamedFirstShareOneJournalSync) {
  FA = MakeTable("SL.DAT", 13);
  SharedPtr a = Open(FA);
  for (Integer i = 1; i <= 40; ++i) {
    auto r = Rec(*a, i);
    AddRecord(*a, r);
  }
  a->Flush(true);
  const auto before = Files();
  const std::vector<Integer> slots = {3, 17, 9, 33, 25, 1, 40, 12};
  for (bool named : {false, true}) {
    SCOPED_TRACE(named);
    const Int64 start = JournalEntrySyncs();
    try {
      TzvWriteGuard g;
      if (named) a->JournalSlots(slots);
      std::vector<Byte> buf(size_t(a->FRecBufSize));
      for (Integer r : slots) {
        ASSERT_EQ(a->ReadRec({}, false, false, {zvInUse}, r, buf.data()), zvOK);
        buf[size_t(a->FRecBufSize) - 1] ^= 0x55;
        a->WriteRec({}, r, buf.data(), nullptr, kzvMarkInUse);
      }
      throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    const Int64 syncs = JournalEntrySyncs() - start;
    if (named) {
      EXPECT_EQ(syncs, 1);
    } else {
      EXPECT_GE(syncs, Int64(slots.size()));
    }
    EXPECT_EQ(Files(), before);
  }
}

// A guard over tables of two folders keeps its journal in the first folder written and a link
// in the other: opening a table of either folder after the writer was killed rolls both back.
// Once the main journal is gone (the guard ended), a link left behind only goes.
TEST_F(JournalTest, GuardOverTwoFoldersIsRolledBackFromEither) {
  enum Way { OpenFirstFolder, OpenSecondFolder, MainAlreadyCommitted };
  for (Way way : {OpenFirstFolder, OpenSecondFolder, MainAlreadyCommitted}) {
    SCOPED_TRACE(way);
    std::filesystem::create_directory(PathA("x"));
    std::filesystem::create_directory(PathA("y"));
    FA = MakeTable("x/A.DAT", 13);
    FB = MakeTable("y/B.DAT", 9);
    auto tree = [&] {
      std::map<std::string, std::string> out;
      for (auto& e : std::filesystem::recursive_directory_iterator(FDir))
        if (e.is_regular_file() && !IsJournalName(UTF8ToString(e.path().filename().string())) &&
            !IsJournalGenerationName(UTF8ToString(e.path().filename().string())) && e.path().filename() != "DIAG.LOG")
          out[e.path().string()] = ReadFile(std::filesystem::relative(e.path(), FDir));
      return out;
    };
    auto journals = [&](const char* Sub) {
      std::vector<std::string> out;
      for (auto& e : std::filesystem::directory_iterator(PathA(Sub)))
        if (IsJournalName(UTF8ToString(e.path().filename().string()))) out.push_back(e.path());
      return out;
    };
    {
      SharedPtr a = Open(FA), b = Open(FB);
      for (Integer i = 1; i <= 2; ++i) {
        auto r = Rec(*a, i);
        AddRecord(*a, r);
        auto q = Rec(*b, i);
        AddRecord(*b, q);
      }
    }
    const auto before = tree();
    ChildProcess child([&](ChildProcess& Self) {
      SharedPtr a = Open(FA), b = Open(FB);
      TzvWriteGuard g;
      Work(*a, *b, 10);
      Self.Signal(journals("x").size() == 1 && journals("y").size() == 1 ? 'w' : 'x');
      Self.WaitFor();
      return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Expect(), 'w') << "main journal in x and a link in y while the guard is held";
    child.Kill();
    const auto killed = tree();
    ASSERT_NE(killed, before);
    if (way == MainAlreadyCommitted) {
      const std::string main = journals("x").at(0);
      std::string bytes = ReadFile(std::filesystem::relative(main, FDir));
      bytes.replace(0, 4, std::string(4, '\0'));
      WriteFile(std::filesystem::relative(main, FDir), bytes);
    }
    if (way == OpenFirstFolder) {
      SharedPtr a = Open(FA);
    } else {
      SharedPtr b = Open(FB);
    }
    EXPECT_TRUE(journals("y").empty());
    if (way == MainAlreadyCommitted) {
      EXPECT_EQ(tree(), killed);
      SharedPtr a = Open(FA);  // the unmarked main journal goes at the next open of its folder
      EXPECT_TRUE(journals("x").empty());
    } else {
      EXPECT_TRUE(journals("x").empty());
      EXPECT_EQ(tree(), before);
      EXPECT_EQ(Verify(FA).size(), 2u);
      EXPECT_EQ(Verify(FB).size(), 2u);
    }
    std::filesystem::remove_all(PathA("x"));
    std::filesystem::remove_all(PathA("y"));
  }
}

// A journal made by hand from the file format: a dead writer's (process id 0 never lives)
// journal naming a file of its folder is restored; one naming a file elsewhere, or a link in
// the folder, is refused and left, and the file is not touched.
std::string Le(uint64_t V, int N) {
  std::string out;
  for (int i = 0; i < N; ++i) out.push_back(char((V >> (8 * i)) & 0xFF));
  return out;
}
uint32_t Fnv(const std::string& S, uint32_t H) {
  for (char c : S) {
    H ^= Byte(c);
    H *= 16777619u;
  }
  return H;
}
std::string MakeJournal(const std::string& Path, Int64 OldLength, Int64 Offset, const std::string& Bytes) {
  struct stat st {};
  ::stat(Path.c_str(), &st);
  const uint64_t salt = 0x1122334455667788ull;
  std::string j = std::string("LGJ1") + Le(1, 4) + Le(salt, 8) + Le(0, 4) + Le(0, 4);
  j += Le(Fnv(j, 2166136261u), 4) + Le(0, 4);
  uint32_t seq = 0;
  auto entry = [&](uint32_t Kind, const std::string& Payload) {
    const std::string head = Le(Kind, 4) + Le(Payload.size(), 4) + Le(++seq, 4);
    const uint32_t check = Fnv(Payload, Fnv(head, Fnv(Le(salt, 8), 2166136261u)));
    j += head + Le(check, 4) + Payload;
  };
  entry(1, Le(1, 4) + Le(uint64_t(OldLength), 8) + Le(uint64_t(st.st_dev), 8) + Le(uint64_t(st.st_ino), 8) + Path);
  entry(2, Le(1, 4) + Le(uint64_t(Offset), 8) + Bytes);
  return j;
}

TEST_F(JournalTest, HandMadeJournalsAreRestoredOnlyInsideTheirFolder) {
  const String table = MakeTable("HM.DAT", 13);
  const std::string data = ReadFile("HM.DAT");
  const std::string name = "JRN00000000-00000001.JNL";
  // a file of the folder: its first bytes and length come back
  WriteFile("HM.DAT", std::string("garbage!") + data.substr(8) + std::string(500, 'g'));
  WriteFile(name, MakeJournal(PathA("HM.DAT"), Int64(data.size()), 0, data.substr(0, 8)));
  { SharedPtr s = Open(table); }
  EXPECT_EQ(ReadFile("HM.DAT"), data);
  EXPECT_TRUE(Journals().empty());
  EXPECT_NE(Log().find("Journal Rollback"), std::string::npos);

  // a file put in the name's place since is not the one the writer changed: left alone
  // (HM.BIN passes for a file of the table HM)
  WriteFile("HM.BIN", "original");
  WriteFile(name, MakeJournal(PathA("HM.BIN"), 8, 0, "restored"));
  WriteFile("NEW.BIN", "replaced");
  std::filesystem::rename(PathA("NEW.BIN"), PathA("HM.BIN"));
  { SharedPtr s = Open(table); }
  EXPECT_EQ(ReadFile("HM.BIN"), "replaced");
  EXPECT_TRUE(Journals().empty());
  WriteFile(name, MakeJournal(PathA("HM.BIN"), 8, 0, "restored"));
  { SharedPtr s = Open(table); }
  EXPECT_EQ(ReadFile("HM.BIN"), "restored");

  // outside the folder, and through a link inside it
  TempFolder elsewhere("zvjournal-out");
  const std::string outside = elsewhere / "victim.bin";
  {
    std::ofstream(outside, std::ios::binary) << "untouched";
  }
  std::filesystem::create_symlink(outside, PathA("LINK.DAT"));
  for (const std::string& target : {outside, PathA("LINK.DAT")}) {
    SCOPED_TRACE(target);
    WriteFile(name, MakeJournal(target, 2, 0, "XX"));
    EXPECT_THROW(Open(table), EDatabaseError);
    EXPECT_EQ(Journals().size(), 1u);
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
    EXPECT_NE(Log().find("Journal Refused"), std::string::npos);
  }
}

}  // namespace
}  // namespace ledgora
