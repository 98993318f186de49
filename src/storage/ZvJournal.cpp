// The rollback journal: the thread's journal state (an observer of the file layer), the
// journal file format, commit, rollback and the recovery of journals left by dead processes.
#include "ZvJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DBTypes.h"
#include "Exception.h"
#include "File.h"
#include "Format.h"
#include "OSError.h"
#include "Strings.h"
#include "uDiagLog.h"
#include "uException.h"
#include "uFileUtils.h"
#include "ZvFileFormat.h"

namespace ledgora {

bool JournalEnabled = true;
bool JournalSync = true;
bool JournalReuse = false;

namespace {

constexpr char kMagic[4] = {'L', 'G', 'J', '1'};
constexpr Cardinal kVersion = 1;
constexpr Integer kHeadSize = 32;
constexpr Integer kEntryHead = 16;
constexpr Cardinal kFileEntry = 1;
constexpr Cardinal kRangeEntry = 2;
constexpr Cardinal kLinkEntry = 3;     // in a folder's link journal: salt and path of the main one
constexpr Cardinal kPointerEntry = 4;  // in the main journal: salt and path of a link journal
constexpr Integer kMaxChunk = 1 << 20;  // before-images are split into entries of at most this

// ---- Little-endian helpers and the check word ----

void PutU32(std::string& B, Cardinal V) {
  for (int i = 0; i < 4; ++i) B.push_back(char((V >> (8 * i)) & 0xFF));
}
void PutU64(std::string& B, uint64_t V) {
  for (int i = 0; i < 8; ++i) B.push_back(char((V >> (8 * i)) & 0xFF));
}
Cardinal GetU32(const char* P) {
  Cardinal v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(P[i]);
  return v;
}
uint64_t GetU64(const char* P) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | Byte(P[i]);
  return v;
}

// FNV-1a, 32 bits, continued from Seed.
Cardinal Fnv(const void* Data, size_t Len, Cardinal Seed) {
  const auto* p = static_cast<const Byte*>(Data);
  Cardinal h = Seed;
  for (size_t i = 0; i < Len; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

Cardinal EntryCheck(uint64_t Salt, const char* Head12, const char* Payload, size_t Len) {
  Cardinal h = Fnv(&Salt, sizeof Salt, 2166136261u);
  h = Fnv(Head12, 12, h);
  return Fnv(Payload, Len, h);
}

std::string Utf8(const String& S) { return StringToUTF8(S); }

std::string FolderOf(const std::string& Path) {
  const size_t p = Path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return Path.substr(0, p);
}

[[noreturn]] void RaiseErrno(const char16_t* Fmt, const std::string& Path) {
  SetLastErrorFromErrno();
  RaiseOSErrorFmt(Fmt, {UTF8ToString(Path)});
}

// Whole writes at an offset and syncs, on descriptors of this unit's own (journal files,
// duplicates of table handles): plain system calls, outside the file layer's lock rules, so
// a rollback is never refused by a range lock.
void WriteAll(int Fd, Int64 Offset, const void* Data, size_t Len, const std::string& Path) {
  const auto* p = static_cast<const char*>(Data);
  size_t done = 0;
  while (done < Len) {
    const ssize_t n = ::pwrite(Fd, p + done, Len - done, off_t(Offset + Int64(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      RaiseErrno(u"Write failed '%s'", Path);
    }
    done += size_t(n);
  }
}

std::atomic<Int64> gAllSyncs{0};  // every sync this unit makes (journals, folders, tables)

void SyncFd(int Fd, const std::string& Path) {
  ++gAllSyncs;
  if (::fdatasync(Fd) != 0) RaiseErrno(u"Flush failed '%s'", Path);
}

Int64 SizeOfFd(int Fd) {
  struct stat st {};
  return ::fstat(Fd, &st) == 0 ? Int64(st.st_size) : -1;
}

// Makes a new name in Folder durable (a created journal must be found after a machine stop).
void SyncDir(const std::string& Folder) {
  if (!JournalSync) return;
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseErrno(u"Cannot open folder '%s'", Folder);
  ++gAllSyncs;
  const int r = ::fsync(fd);
  const int e = errno;
  ::close(fd);
  errno = e;
  if (r != 0) RaiseErrno(u"Flush failed '%s'", Folder);
}

bool LockFd(int Fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return fcntl(Fd, F_OFD_SETLK, &fl) == 0;
}

std::atomic<Cardinal> gCounter{0};
std::atomic<Int64> gSyncs{0};  // syncs of journal entries before table writes

// ---- One journal file (one per folder written under the guard) ----

struct TJournalFile {
  std::string Path;
  int Fd = -1;
  uint64_t Salt = 0;
  Int64 End = 0;
  Cardinal Seq = 0;
  bool Unsynced = false;
  // Entries appended since the last write to the file, from PendingAt on: they go out in one
  // write at the next sync (before any table byte they cover changes), or when they grow large.
  std::string Pending;
  Int64 PendingAt = 0;

  ~TJournalFile() {
    if (Fd >= 0) ::close(Fd);
  }

  void Create(const std::string& Folder) {
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ uint64_t(getpid()));
    const Cardinal pid = Cardinal(getpid());
    // The journal is made and locked under a name the recovery scan does not look at, and
    // only then given its journal name: a scan of another process must never find it
    // unlocked, take it for a dead writer's and remove it.
    for (int attempt = 0;; ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, "JRN%08X-%08X.NEW", pid, gCounter.fetch_add(1) + 1);
      Path = Folder + "/" + name;
      Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (Fd >= 0) break;
      // A name of an earlier process with the same id: take the next counter.
      if (errno != EEXIST || attempt > 1000) RaiseErrno(u"Cannot create journal '%s'", Path);
    }
    if (!LockFd(Fd)) {
      ::close(Fd);
      Fd = -1;
      ::unlink(Path.c_str());
      RaiseErrno(u"Cannot lock journal '%s'", Path);
    }
    for (int attempt = 0;; ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, "JRN%08X-%08X.JNL", pid, gCounter.fetch_add(1) + 1);
      const std::string final = Folder + "/" + name;
      if (::renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) {
        Path = final;
        break;
      }
      if (errno != EEXIST || attempt > 1000) {
        const int err = errno;
        Remove();
        errno = err;
        RaiseErrno(u"Cannot create journal '%s'", final);
      }
    }
    Salt = rng();
    std::string h(kMagic, 4);
    PutU32(h, kVersion);
    PutU64(h, Salt);
    PutU32(h, pid);
    PutU32(h, 0);
    PutU32(h, Fnv(h.data(), h.size(), 2166136261u));
    PutU32(h, 0);
    try {
      WriteAll(Fd, 0, h.data(), h.size(), Path);
    } catch (...) {
      Remove();
      throw;
    }
    End = kHeadSize;
    Unsynced = true;
  }

  // Makes a journal that was invalidated and kept (locked, under its journal name) the
  // start of a new one: a new salt, so no entry of its earlier use can pass for one of this
  // use. The header goes out with the first entries, in the same write and sync; until then
  // the file still reads as invalidated.
  void Restart() {
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ uint64_t(getpid()) ^ 0x5a5a);
    if (End > Int64(kMaxChunk) * 16 && ::ftruncate(Fd, kHeadSize) != 0) RaiseErrno(u"Resize failed '%s'", Path);
    Salt = rng();
    std::string h(kMagic, 4);
    PutU32(h, kVersion);
    PutU64(h, Salt);
    PutU32(h, Cardinal(getpid()));
    PutU32(h, 0);
    PutU32(h, Fnv(h.data(), h.size(), 2166136261u));
    PutU32(h, 0);
    Pending = h;
    PendingAt = 0;
    End = kHeadSize;
    Seq = 0;
    Unsynced = true;
  }

  // True while the file still lies under its name in its folder (a folder removed and made
  // again must not be journaled to through a file nobody can find).
  bool StillNamed() const {
    struct stat a {}, b {};
    return Fd >= 0 && ::fstat(Fd, &a) == 0 && ::lstat(Path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
  }

  // Returns where the payload lies in the file.
  Int64 Append(Cardinal Kind, const std::string& Payload) {
    std::string e;
    PutU32(e, Kind);
    PutU32(e, Cardinal(Payload.size()));
    PutU32(e, ++Seq);
    PutU32(e, EntryCheck(Salt, e.data(), Payload.data(), Payload.size()));
    e += Payload;
    if (Pending.empty()) PendingAt = End;
    Pending += e;
    const Int64 at = End + kEntryHead;
    End += Int64(e.size());
    Unsynced = true;
    if (Pending.size() >= size_t(kMaxChunk)) WritePending();
    return at;
  }

  void WritePending() {
    if (Pending.empty()) return;
    WriteAll(Fd, PendingAt, Pending.data(), Pending.size(), Path);
    Pending.clear();
  }

  void Sync() {
    if (!Unsynced) return;
    WritePending();
    if (JournalSync) {
      SyncFd(Fd, Path);
      ++gSyncs;
    }
    Unsynced = false;
  }

  // The commit point: the header loses its mark (made durable when JournalSync), then the
  // file goes (Keep: it stays, locked, for the next guard of the process).
  void Invalidate(bool Keep = false) {
    Pending.clear();  // entries of a journal that is ending are never read
    static const char zero[4] = {0, 0, 0, 0};
    WriteAll(Fd, 0, zero, 4, Path);
    if (JournalSync) SyncFd(Fd, Path);
    if (!Keep) Remove();
  }

  void Remove() {
    ::unlink(Path.c_str());
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }

  // Gives the file up without removing it: its lock goes, so the recovery of the next open
  // (in any process) rolls it back.
  void Abandon() {
    if (Fd >= 0) {
      try {
        WritePending();  // no table byte waits on these entries; written for completeness
      } catch (...) {
      }
      ::close(Fd);
    }
    Fd = -1;
  }
};

// ---- Journals kept for reuse (JournalReuse) ----
//
// An invalidated journal stays under its name, locked by the process, and the next guard of
// any thread writing first in the same folder takes it: no create, lock, rename and folder
// sync per commit. To a recovery scan it is a live writer's journal without a mark. A forked
// child gives up the copies it inherits (the lock belongs to the parent's journal).

struct TIdleJournals {
  std::mutex Lock;
  std::map<std::string, std::unique_ptr<TJournalFile>> ByFolder;
};

TIdleJournals& IdleJournals() {
  static TIdleJournals* idle = [] {
    auto* i = new TIdleJournals;  // lives for the process, so atfork handlers may use it
    pthread_atfork([] { IdleJournals().Lock.lock(); }, [] { IdleJournals().Lock.unlock(); },
                   [] {
                     for (auto& [folder, j] : IdleJournals().ByFolder)
                       if (j->Fd >= 0) {
                         ::close(j->Fd);
                         j->Fd = -1;
                       }
                     IdleJournals().ByFolder.clear();
                     IdleJournals().Lock.unlock();
                   });
    return i;
  }();
  return *idle;
}

// A kept journal of Folder made ready for a new guard, or nil when there is none.
std::unique_ptr<TJournalFile> TakeIdleJournal(const std::string& Folder) {
  std::unique_ptr<TJournalFile> j;
  {
    TIdleJournals& idle = IdleJournals();
    std::lock_guard<std::mutex> g(idle.Lock);
    auto it = idle.ByFolder.find(Folder);
    if (it == idle.ByFolder.end()) return nullptr;
    j = std::move(it->second);
    idle.ByFolder.erase(it);
  }
  if (!j->StillNamed()) return nullptr;  // closed by its destructor
  j->Restart();
  return j;
}

// Keeps an invalidated journal for the next guard in its folder; one per folder.
void KeepIdleJournal(const std::string& Folder, std::unique_ptr<TJournalFile> J) {
  TIdleJournals& idle = IdleJournals();
  std::lock_guard<std::mutex> g(idle.Lock);
  auto& slot = idle.ByFolder[Folder];
  if (slot) return;  // another thread's is kept already: this one goes (J's destructor closes it)
  slot = std::move(J);
}

// ---- Parsed journal (recovery) ----

struct TParsedFile {
  std::string Path;
  Int64 OldLength = 0;
  uint64_t Dev = 0, Ino = 0;  // the file the writer changed; a file since put in its place is not
};
struct TParsedRange {
  Cardinal FileNo;
  Int64 Offset;
  Int64 At;  // the before-image's place in the journal file
  Integer Count;
};
struct TParsed {
  bool Valid = false;  // header mark present
  Cardinal Pid = 0;
  uint64_t Salt = 0;
  bool IsLink = false;  // a folder's link to the main journal of a guard
  std::string MainPath;
  uint64_t MainSalt = 0;
  std::vector<std::pair<std::string, uint64_t>> Links;  // the main journal's link journals
  std::map<Cardinal, TParsedFile> Files;
  std::vector<TParsedRange> Ranges;
};

bool ReadAt(int Fd, Int64 At, void* Buf, size_t Len) {
  auto* p = static_cast<char*>(Buf);
  size_t got = 0;
  while (got < Len) {
    const ssize_t n = ::pread(Fd, p + got, Len - got, off_t(At + Int64(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// Reads a journal entry by entry (one entry in memory at a time): the valid prefix of its
// entries, or Valid false when its header has no mark.
TParsed ParseJournal(int Fd) {
  TParsed r;
  const Int64 size = SizeOfFd(Fd);
  char head[kHeadSize];
  if (size < kHeadSize || !ReadAt(Fd, 0, head, kHeadSize) || std::memcmp(head, kMagic, 4) != 0) return r;
  if (GetU32(head + 4) != kVersion || GetU32(head + 24) != Fnv(head, 24, 2166136261u)) return r;
  r.Valid = true;
  const uint64_t salt = GetU64(head + 8);
  r.Salt = salt;
  r.Pid = GetU32(head + 16);
  Int64 pos = kHeadSize;
  Cardinal seq = 0;
  std::string payload;
  while (pos + kEntryHead <= size) {
    char h[kEntryHead];
    if (!ReadAt(Fd, pos, h, kEntryHead)) break;
    const Cardinal kind = GetU32(h), len = GetU32(h + 4), sq = GetU32(h + 8), check = GetU32(h + 12);
    if (sq != seq + 1 || Int64(len) > size - pos - kEntryHead || len > Cardinal(kMaxChunk + 65536)) break;
    payload.resize(len);
    if (!ReadAt(Fd, pos + kEntryHead, payload.data(), len)) break;
    if (EntryCheck(salt, h, payload.data(), len) != check) break;
    const char* pl = payload.data();
    if (kind == kFileEntry && len >= 28) {
      TParsedFile f;
      f.OldLength = Int64(GetU64(pl + 4));
      f.Dev = GetU64(pl + 12);
      f.Ino = GetU64(pl + 20);
      f.Path.assign(pl + 28, len - 28);
      r.Files[GetU32(pl)] = f;
    } else if (kind == kRangeEntry && len >= 12) {
      r.Ranges.push_back({GetU32(pl), Int64(GetU64(pl + 4)), pos + kEntryHead + 12, Integer(len - 12)});
    } else if (kind == kLinkEntry && len >= 8) {
      r.IsLink = true;
      r.MainSalt = GetU64(pl);
      r.MainPath.assign(pl + 8, len - 8);
    } else if (kind == kPointerEntry && len >= 8) {
      r.Links.push_back({std::string(pl + 8, len - 8), GetU64(pl)});
    } else {
      break;
    }
    seq = sq;
    pos += kEntryHead + Int64(len);
  }
  return r;
}

// Writes a dead journal's before-images back and cuts every file to its old length.
Integer RestoreParsed(const TParsed& P, int JournalFd) {
  std::map<Cardinal, int> fds;
  Integer restored = 0;
  try {
    for (const auto& [no, f] : P.Files) {
      const int fd = ::open(f.Path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) {
        if (errno == ENOENT) continue;  // gone since: nothing left to restore
        RaiseErrno(u"Cannot open '%s' for rollback", f.Path);
      }
      struct stat st {};
      if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != f.Dev || uint64_t(st.st_ino) != f.Ino) {
        ::close(fd);  // another file took the name since: not the one the writer changed
        continue;
      }
      fds[no] = fd;
    }
    for (auto it = P.Ranges.rbegin(); it != P.Ranges.rend(); ++it) {
      auto fd = fds.find(it->FileNo);
      if (fd == fds.end()) continue;
      std::string bytes(size_t(it->Count), '\0');
      if (!ReadAt(JournalFd, it->At, bytes.data(), bytes.size()))
        RaiseErrno(u"Read failed '%s'", P.Files.at(it->FileNo).Path);
      WriteAll(fd->second, it->Offset, bytes.data(), bytes.size(), P.Files.at(it->FileNo).Path);
      ++restored;
    }
    for (auto it = fds.rbegin(); it != fds.rend(); ++it) {  // last first, as above
      const Cardinal no = it->first;
      const int fd = it->second;
      const TParsedFile& f = P.Files.at(no);
      struct stat st {};
      if (fstat(fd, &st) == 0 && st.st_size != f.OldLength && ftruncate(fd, f.OldLength) != 0)
        RaiseErrno(u"Resize failed '%s'", f.Path);
      SyncFd(fd, f.Path);
    }
  } catch (...) {
    for (auto& [no, fd] : fds) ::close(fd);
    throw;
  }
  for (auto& [no, fd] : fds) ::close(fd);
  return restored;
}

// ---- The thread's journal ----

struct TFileState {
  TOSFile* File = nullptr;  // null once closed
  int Fd = -1;              // a duplicate of the file's handle, kept to the end
  std::string Path;
  Cardinal No = 0;
  Int64 OldLength = 0;
  TJournalFile* Journal = nullptr;
  std::map<Int64, Int64> Covered;  // journaled ranges, start -> end, disjoint
};

// A journaled range: its before-image stays in the journal file only (a whole-table change
// may journal more than memory holds), read back from there by a rollback.
struct TRange {
  TFileState* File;
  Int64 Offset;
  Int64 At;  // where the before-image lies in the journal file
  Integer Count;
};

class TJournal final : public IOSFileWriteObserver {
 public:
  ~TJournal() override { Reset(); }

  void BeforeWrite(TOSFile& File, Int64 Offset, Integer Count, bool Physical) override {
    TFileState& f = Touch(File);
    Cover(f, Offset, Offset + Count);
    if (Physical) f.Journal->Sync();
  }

  void BeforeResize(TOSFile& File, Int64 NewLength) override {
    TFileState& f = Touch(File);
    const Int64 size = SizeOfFd(File.GetHandle());
    if (NewLength < size) Cover(f, NewLength, size);
    f.Journal->Sync();
  }

  void FileClosing(TOSFile& File) override {
    auto it = FByFile.find(&File);
    if (it == FByFile.end()) return;
    it->second->File = nullptr;
    FByFile.erase(it);
  }

  // Names File to the journal (its old length) and journals [Offset, Offset + Count); a
  // Count of 0 only names the file, so that a later write of it appends no entry.
  void CoverNow(TOSFile& File, Int64 Offset, Int64 Count) {
    TFileState& f = Touch(File);
    if (Count > 0) Cover(f, Offset, Offset + Count);
  }

  bool Empty() const { return FFiles.empty(); }
  Integer FileCount() const { return Integer(FFiles.size()); }

  void Commit() {
    if (FFiles.empty()) return;
    // The window writes still pending are journaled ranges: they go out under the observer.
    for (auto& f : FFiles)
      if (f->File && f->File->IsOpen()) f->File->FlushCache(false);
    SetOSFileWriteObserver(nullptr);
    struct Restore {
      TJournal* J;
      ~Restore() { SetOSFileWriteObserver(J); }
    } restore{this};
    // Each file is synced once: the flush mode of the commit (unless forced) finds it synced.
    if (JournalSync)
      for (auto& f : FFiles) {
        SyncFd(f->Fd, f->Path);
        if (f->File && f->File->IsOpen()) f->File->MarkSynced();
      }
    EndMain();
    for (auto& j : FLinks) j.second->Remove();
    Reset();
  }

  Integer Rollback() {
    if (FFiles.empty()) return 0;
    SetOSFileWriteObserver(nullptr);
    struct Restore {
      TJournal* J;
      ~Restore() { SetOSFileWriteObserver(J); }
    } restore{this};
    Integer n = 0;
    try {
      // The before-images are read back from the journal files.
      FMain->WritePending();
      for (auto& j : FLinks) j.second->WritePending();
      for (auto& f : FFiles)
        if (f->File && f->File->IsOpen()) f->File->DropCache();
      std::string bytes;
      for (auto it = FRanges.rbegin(); it != FRanges.rend(); ++it) {
        bytes.resize(size_t(it->Count));
        const int jfd = it->File->Journal->Fd;
        if (::pread(jfd, bytes.data(), bytes.size(), off_t(it->At)) != ssize_t(bytes.size()))
          RaiseErrno(u"Read failed '%s'", it->File->Journal->Path);
        WriteAll(it->File->Fd, it->Offset, bytes.data(), bytes.size(), it->File->Path);
        ++n;
      }
      // Last first: a file closed and opened again under the guard has a later entry whose
      // old length is the one it had in between.
      for (auto it = FFiles.rbegin(); it != FFiles.rend(); ++it) {
        TFileState& f = **it;
        if (SizeOfFd(f.Fd) != f.OldLength && ::ftruncate(f.Fd, f.OldLength) != 0)
          RaiseErrno(u"Resize failed '%s'", f.Path);
        if (JournalSync) SyncFd(f.Fd, f.Path);
      }
      EndMain();
      for (auto& j : FLinks) j.second->Remove();
    } catch (...) {
      // Left on disk and unlocked: the next open of any of its tables finishes the rollback.
      Abandon();
      throw;
    }
    Reset();
    return n;
  }

  // Gives everything up without touching the files (the process is about to end or the
  // journal cannot be finished): the journals stay for recovery.
  void Abandon() {
    if (FMain) FMain->Abandon();
    for (auto& j : FLinks) j.second->Abandon();
    Reset();
  }

 private:
  // Invalidates the main journal: removed, or kept for the next guard (JournalReuse).
  void EndMain() {
    if (!JournalReuse) {
      FMain->Invalidate();
      return;
    }
    FMain->Invalidate(true);
    KeepIdleJournal(FMainFolder, std::move(FMain));
  }

  TFileState& Touch(TOSFile& File) {
    auto it = FByFile.find(&File);
    if (it != FByFile.end()) return *it->second;
    // Window writes made before the guard are part of the state it starts from: they go out
    // unjournaled now, so that a rollback (which drops the window) keeps them.
    if (File.GetCacheDirty()) {
      SetOSFileWriteObserver(nullptr);
      struct Restore {
        TJournal* J;
        ~Restore() { SetOSFileWriteObserver(J); }
      } restore{this};
      File.FlushCache(false);
    }
    const std::string path = Utf8(File.GetFileName());
    const std::string folder = FolderOf(path);
    if (!FMain) {
      std::unique_ptr<TJournalFile> kept = JournalReuse ? TakeIdleJournal(folder) : nullptr;
      if (kept) {
        FMain = std::move(kept);
      } else {
        auto created = std::make_unique<TJournalFile>();
        created->Create(folder);
        SyncDir(folder);
        FMain = std::move(created);
      }
      FMainFolder = folder;
    } else if (folder != FMainFolder && !FLinks.count(folder)) {
      // A file of another folder: a link journal there names the main one, so that opening a
      // table of that folder finds the guard's journal. It is durable before the main journal
      // lists it, and both before any file of the folder changes.
      auto link = std::make_unique<TJournalFile>();
      link->Create(folder);
      std::string p;
      PutU64(p, FMain->Salt);
      p += FMain->Path;
      link->Append(kLinkEntry, p);
      link->Sync();
      SyncDir(folder);
      std::string q;
      PutU64(q, link->Salt);
      q += link->Path;
      FLinks[folder] = std::move(link);
      FMain->Append(kPointerEntry, q);
    }
    TJournalFile* j = FMain.get();
    auto f = std::make_unique<TFileState>();
    f->File = &File;
    f->Path = path;
    f->No = Cardinal(FFiles.size() + 1);
    f->OldLength = File.Length();
    f->Journal = j;
    f->Fd = ::dup(File.GetHandle());
    if (f->Fd < 0) RaiseErrno(u"Cannot journal '%s'", path);
    std::string p;
    PutU32(p, f->No);
    PutU64(p, uint64_t(f->OldLength));
    struct stat st {};
    if (::fstat(f->Fd, &st) != 0) {
      ::close(f->Fd);
      RaiseErrno(u"Cannot journal '%s'", path);
    }
    PutU64(p, uint64_t(st.st_dev));
    PutU64(p, uint64_t(st.st_ino));
    p += path;
    try {
      j->Append(kFileEntry, p);
    } catch (...) {
      ::close(f->Fd);
      throw;
    }
    TFileState* raw = f.get();
    FFiles.push_back(std::move(f));
    FByFile[&File] = raw;
    return *raw;
  }

  // Journals the parts of [A, B) below the old length not journaled yet.
  void Cover(TFileState& F, Int64 A, Int64 B) {
    B = std::min(B, F.OldLength);
    if (A >= B) return;
    // The gaps of [A, B) in the covered set.
    std::vector<std::pair<Int64, Int64>> gaps;
    Int64 at = A;
    auto it = F.Covered.upper_bound(A);
    if (it != F.Covered.begin()) {
      auto prev = std::prev(it);
      if (prev->second > at) at = prev->second;
    }
    for (; at < B; ++it) {
      const Int64 next = it == F.Covered.end() ? B : std::min(B, it->first);
      if (next > at) gaps.emplace_back(at, next);
      if (it == F.Covered.end()) break;
      at = std::max(at, it->second);
    }
    for (auto [ga, gb] : gaps) {
      for (Int64 o = ga; o < gb; o += kMaxChunk) {
        const Integer n = Integer(std::min<Int64>(kMaxChunk, gb - o));
        std::string p;
        PutU32(p, F.No);
        PutU64(p, uint64_t(o));
        const size_t head = p.size();
        p.resize(head + size_t(n));
        F.File->ReadCurrent(o, p.data() + head, n);
        const Int64 at = F.Journal->Append(kRangeEntry, p) + Int64(head);
        FRanges.push_back({&F, o, at, n});
      }
      // Merge [ga, gb) into the covered set.
      Int64 s = ga, e = gb;
      auto lo = F.Covered.lower_bound(s);
      if (lo != F.Covered.begin() && std::prev(lo)->second >= s) --lo;
      while (lo != F.Covered.end() && lo->first <= e) {
        s = std::min(s, lo->first);
        e = std::max(e, lo->second);
        lo = F.Covered.erase(lo);
      }
      F.Covered[s] = e;
    }
  }

  void Reset() {
    for (auto& f : FFiles)
      if (f->Fd >= 0) ::close(f->Fd);
    FFiles.clear();
    FByFile.clear();
    FRanges.clear();
    FMain.reset();
    FLinks.clear();
    FMainFolder.clear();
  }

  std::vector<std::unique_ptr<TFileState>> FFiles;
  std::map<TOSFile*, TFileState*> FByFile;
  std::vector<TRange> FRanges;
  std::unique_ptr<TJournalFile> FMain;  // in the folder of the first file written
  std::string FMainFolder;
  std::map<std::string, std::unique_ptr<TJournalFile>> FLinks;  // by folder
};

struct TThreadJournal {
  std::unique_ptr<TJournal> Journal;
  bool Active = false;
};
thread_local TThreadJournal tJournal;

void LogEndFailure(const char16_t* What, const std::exception& E) {
  String text = UTF8ToString(E.what());
  if (auto* e = dynamic_cast<const Exception*>(&E)) text = e->Message();
  DiagLog(u"Journal Failed", String(What) + u": " + text);
}

// ---- Recovery ----
//
// Locks on a journal file: its writer holds byte 0 for as long as it lives; a process rolling
// it back holds byte 1 (taken first) and then byte 0. So a journal whose byte 1 is held is
// being restored, one whose byte 0 alone is held belongs to a writer, and one with neither
// held was left by a dead writer. A writer holds its table files' record locks on other open
// files than its journal, and the kernel may free those first when the writer dies: a held
// byte 0 whose writer is already exiting counts as dying, and is waited for like a recovery.

constexpr Int64 kWriterByte = 0;
constexpr Int64 kRecoverByte = 1;

bool LockByte(int Fd, Int64 At, short Type) {
  struct flock fl {};
  fl.l_type = Type;
  fl.l_whence = SEEK_SET;
  fl.l_start = At;
  fl.l_len = 1;
  return fcntl(Fd, F_OFD_SETLK, &fl) == 0;
}

// True when the process Pid is gone, a zombie, or on its way out (the kernel's exiting flag
// in /proc/<pid>/stat is set before the process gives up its files). A writer that still
// holds its journal lock cannot have been reaped, so its id is not reused meanwhile.
bool WriterDying(Cardinal Pid) {
  if (Pid == 0) return true;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%u/stat", Pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return true;
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  if (!p) return false;
  char state = 0;
  unsigned long flags = 0;
  if (std::sscanf(p + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) < 1) return false;
  constexpr unsigned long kExiting = 0x4;
  return state == 'Z' || state == 'X' || state == 'x' || (flags & kExiting) != 0;
}

Cardinal PidOfName(const std::string& Name) {
  unsigned pid = 0;
  if (Name.size() < 11 || std::sscanf(Name.c_str() + 3, "%8X", &pid) != 1) return 0;
  return Cardinal(pid);
}

// ---- Recovery generation: a counter per folder, raised by every rollback there ----

constexpr const char* kGenName = "JOURNAL.GEN";

struct TGenMap {
  std::mutex Lock;
  std::map<std::string, Int64*> Counters;  // mapped 8-byte counters, kept for the process's life
} gGen;

Int64* MapGeneration(const std::string& Folder, bool Create) {
  {
    std::lock_guard<std::mutex> g(gGen.Lock);
    auto it = gGen.Counters.find(Folder);
    if (it != gGen.Counters.end()) return it->second;
  }
  const std::string path = Folder + "/" + kGenName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (Create ? O_CREAT : 0), 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_size >= 8 || ::ftruncate(fd, 8) == 0))
    map = ::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  std::lock_guard<std::mutex> g(gGen.Lock);
  auto [it, added] = gGen.Counters.emplace(Folder, static_cast<Int64*>(map));
  if (!added) ::munmap(map, 8);
  return it->second;
}

Int64 Generation(const std::string& Folder) {
  Int64* c = MapGeneration(Folder, false);
  return c ? __atomic_load_n(c, __ATOMIC_ACQUIRE) : 0;
}

void RaiseGeneration(const std::string& Folder) {
  if (Int64* c = MapGeneration(Folder, true)) {
    __atomic_fetch_add(c, 1, __ATOMIC_ACQ_REL);
  } else {
    DiagLogFmt(u"Journal Failed", u"Cannot raise the recovery generation of %s", {UTF8ToString(Folder)});
  }
}

std::string NormFolder(const String& Folder) {
  const std::string f = Utf8(Folder);
  return f.empty() ? std::string(".") : f;
}

// ---- Trust ----

std::string BaseOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool SameDir(const std::string& A, const std::string& B) {
  struct stat a {}, b {};
  return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the journal file open on Fd is a plain file of this user.
bool TrustedJournal(int Fd) {
  struct stat st {};
  return ::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Why a journal name in a folder cannot be trusted as a file (empty: it can).
String JournalFileDistrust(const struct stat& St) {
  if (S_ISLNK(St.st_mode)) return u"it is a symbolic link";
  if (!S_ISREG(St.st_mode)) return u"it is not a plain file";
  if (St.st_uid != geteuid()) return u"it belongs to another user";
  if (St.st_nlink > 1) return u"it has more than one name";
  return String();
}

bool UpperEqual(const std::string& A, const char* B) {
  const size_t n = std::strlen(B);
  if (A.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(Byte(A[i])) != std::toupper(Byte(B[i]))) return false;
  return true;
}

bool HasDataHead(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  Byte raw[TzvFileHead8::kSize];
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, 0, raw, sizeof raw) &&
                  DataLevelOfHead(TzvFileHead8::Decode(raw)) != 0;
  ::close(fd);
  return ok;
}

// True when file FileNo of the journal will have a data head once restored: its current
// head with the journal's before-images laid over it, the oldest last.
bool RestoredDataHead(const TParsed& P, Cardinal FileNo, const std::string& Path, int JournalFd) {
  Byte raw[TzvFileHead8::kSize] = {};
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const Int64 size = SizeOfFd(fd);
  if (size > 0) ReadAt(fd, 0, raw, size_t(std::min<Int64>(size, Int64(sizeof raw))));
  ::close(fd);
  for (auto it = P.Ranges.rbegin(); it != P.Ranges.rend(); ++it) {
    if (it->FileNo != FileNo || it->Offset >= Int64(sizeof raw)) continue;
    const size_t n = size_t(std::min<Int64>(it->Count, Int64(sizeof raw) - it->Offset));
    if (!ReadAt(JournalFd, it->At, raw + it->Offset, n)) return false;
  }
  return DataLevelOfHead(TzvFileHead8::Decode(raw)) != 0;
}

std::string StemOf(const std::string& Base) {
  const size_t dot = Base.rfind('.');
  std::string s = dot == std::string::npos ? Base : Base.substr(0, dot);
  for (char& c : s) c = char(std::toupper(Byte(c)));
  return s;
}

// True when Base in Folder is a table file (it has, or gets back, a data head) or an index
// file (a table file of the same stem lies beside it).
bool TableOrIndexFile(const TParsed& P, Cardinal FileNo, const std::string& Folder, const std::string& Base,
                      int JournalFd) {
  if (RestoredDataHead(P, FileNo, Folder + "/" + Base, JournalFd)) return true;
  const std::string stem = StemOf(Base);
  DIR* d = ::opendir(Folder.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != Base && StemOf(n) == stem && HasDataHead(Folder + "/" + n)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Why a parsed journal must not be applied (empty: it may). Each file it names is given its
// place in one of Folders; a file that is gone or was replaced since is left out later.
String ParsedDistrust(TParsed& P, const std::vector<std::string>& Folders, int JournalFd) {
  for (auto& [no, f] : P.Files) {
    const std::string base = BaseOf(f.Path);
    std::string found;
    for (const std::string& dir : Folders)
      if (SameDir(FolderOf(f.Path), dir)) found = dir;
    if (found.empty() || base.empty() || base == "." || base == "..")
      return Format(u"it names a file outside its folders: %s", {UTF8ToString(f.Path)});
    if (IsJournalName(UTF8ToString(base)) || UpperEqual(base, "DIAG.LOG") || UpperEqual(base, kGenName))
      return Format(u"it names a file that is not a table: %s", {UTF8ToString(f.Path)});
    f.Path = found + "/" + base;
    struct stat st {};
    if (::lstat(f.Path.c_str(), &st) != 0) continue;  // gone: nothing to restore
    if (S_ISLNK(st.st_mode)) return Format(u"it names a symbolic link: %s", {UTF8ToString(f.Path)});
    if (!S_ISREG(st.st_mode)) return Format(u"it names a file that is not plain: %s", {UTF8ToString(f.Path)});
    if (uint64_t(st.st_dev) != f.Dev || uint64_t(st.st_ino) != f.Ino) continue;  // replaced since
    if (st.st_nlink != 1) return Format(u"it names a file with more than one name: %s", {UTF8ToString(f.Path)});
    if (st.st_uid != geteuid()) return Format(u"it names a file of another user: %s", {UTF8ToString(f.Path)});
    if (!TableOrIndexFile(P, no, found, base, JournalFd))
      return Format(u"it names a file that is not a table: %s", {UTF8ToString(f.Path)});
    const Int64 limit = std::max<Int64>(f.OldLength, Int64(st.st_size));
    for (const TParsedRange& r : P.Ranges)
      if (r.FileNo == no && (r.Offset < 0 || r.Offset + r.Count > limit))
        return Format(u"it restores bytes %d..%d beyond the length %d of %s",
                      {r.Offset, r.Offset + r.Count, limit, UTF8ToString(f.Path)});
    if (f.OldLength < 0 || f.OldLength > std::max<Int64>(Int64(st.st_size), 0) + (Int64(1) << 40))
      return Format(u"it gives %s the length %d", {UTF8ToString(f.Path), f.OldLength});
  }
  return String();
}

// ---- One journal ----

enum TRecoverKind { rkLeft, rkDone, rkWait, rkRefused };
struct TRecoverResult {
  TRecoverKind Kind = rkLeft;
  String Reason;  // rkRefused: why the journal cannot be trusted
};

std::mutex gHookLock;
std::function<void(const String&)> gRecoveryHook;

// The parsed journal at Path when it is a trusted live-format journal with the given salt.
bool JournalWithSalt(const std::string& Path, uint64_t Salt, TParsed& Out) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = TrustedJournal(fd);
  if (ok) Out = ParseJournal(fd);
  ::close(fd);
  return ok && Out.Valid && Out.Salt == Salt;
}

TRecoverResult Refused(String Reason) { return {rkRefused, std::move(Reason)}; }

// One journal file of a folder: rolled back when its writer is dead.
TRecoverResult RecoverOne(const std::string& Folder, const std::string& Name) {
  const std::string Path = Folder + "/" + Name;
  struct stat ls {};
  if (::lstat(Path.c_str(), &ls) != 0) return {};  // gone meanwhile
  if (String why = JournalFileDistrust(ls); !why.empty()) return Refused(why);
  const int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return Refused(Format(u"it cannot be opened (%s)", {SysErrorMessage(ErrnoToError(errno))}));
  }
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{fd};
  if (!TrustedJournal(fd)) return Refused(u"it is not a plain file of this user");
  // Another process is restoring it: wait for it to finish.
  if (!LockByte(fd, kRecoverByte, F_WRLCK)) return {rkWait, String()};
  if (!LockByte(fd, kWriterByte, F_WRLCK)) {
    // Its writer holds it: alive, or dying with its table locks already given up.
    return {WriterDying(PidOfName(Name)) ? rkWait : rkLeft, String()};
  }
  // Removed by its owner between our open and lock: nothing to do.
  struct stat a {}, b {};
  if (fstat(fd, &a) != 0 || ::lstat(Path.c_str(), &b) != 0 || a.st_ino != b.st_ino) return {};
  if (String why = JournalFileDistrust(a); !why.empty()) return Refused(why);
  TParsed p = ParseJournal(fd);
  if (!p.Valid) {
    ::unlink(Path.c_str());  // committed, rolled back or never started
    return {};
  }
  if (p.IsLink) {
    // A link of a guard whose main journal lies in another folder: while that journal is
    // live the guard's files are rolled back through it; once it is gone the guard has
    // ended (committed or rolled back) and the link only goes.
    TParsed main;
    if (JournalWithSalt(p.MainPath, p.MainSalt, main) && !main.IsLink) {
      const TRecoverResult r = RecoverOne(FolderOf(p.MainPath), BaseOf(p.MainPath));
      if (r.Kind == rkWait || r.Kind == rkRefused) return r;
      TParsed still;
      if (JournalWithSalt(p.MainPath, p.MainSalt, still)) return {};  // its writer lives
      ::unlink(Path.c_str());
      return r;
    }
    ::unlink(Path.c_str());
    return {};
  }
  // A journal names files of its own folder, or of folders holding one of its links (the
  // writer made each before writing there); whatever it names is restored there by base name.
  std::vector<std::string> folders{Folder};
  std::vector<std::string> links;
  for (const auto& [path, salt] : p.Links) {
    TParsed link;
    if (JournalWithSalt(path, salt, link) && link.IsLink && link.MainSalt == p.Salt &&
        BaseOf(link.MainPath) == Name) {
      folders.push_back(FolderOf(path));
      links.push_back(path);
    }
  }
  if (String why = ParsedDistrust(p, folders, fd); !why.empty()) return Refused(why);
  std::function<void(const String&)> hook;
  {
    std::lock_guard<std::mutex> g(gHookLock);
    hook = gRecoveryHook;
  }
  if (hook) hook(UTF8ToString(Path));
  const Integer ranges = RestoreParsed(p, fd);
  // Every process that read these tables since the writer's death learns of the rollback
  // before anyone can lock them again: the generation is raised while the journal is held.
  for (const std::string& f : folders) RaiseGeneration(f);
  static const char zero[4] = {0, 0, 0, 0};
  WriteAll(fd, 0, zero, 4, Path);
  SyncFd(fd, Path);
  ::unlink(Path.c_str());
  for (const std::string& l : links) ::unlink(l.c_str());
  String files;
  for (const auto& [no, f] : p.Files) files += u"\r\n" + UTF8ToString(f.Path);
  DiagLogFmt(u"Journal Rollback", u"Journal %s of process %d rolled back: %d ranges in %d files%s",
             {UTF8ToString(Path), Integer(p.Pid), ranges, Integer(p.Files.size()), files});
  return {rkDone, String()};
}

// A refused journal is told to DIAG.LOG once per process (by name and inode), and the folder
// refuses its tables until the journal is dealt with.
std::mutex gRefusedLock;
std::map<std::string, uint64_t> gRefusedLogged;

[[noreturn]] void RaiseRefused(const std::string& Path, const String& Reason) {
  struct stat st {};
  const uint64_t ino = ::lstat(Path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
  bool log = false;
  {
    std::lock_guard<std::mutex> g(gRefusedLock);
    auto [it, added] = gRefusedLogged.emplace(Path, ino);
    log = added || it->second != ino;
    it->second = ino;
  }
  if (log)
    DiagLogFmt(u"Journal Refused", u"Journal %s is not applied: %s", {UTF8ToString(Path), Reason});
  throw EDatabaseError(u"Journal %s cannot be trusted (%s): its tables stay closed until it is removed",
                       {UTF8ToString(Path), Reason});
}

// What a scan of a folder left: the journals of live writers, kept open so that a later
// check sees a writer's death at once.
struct TLiveJournal {
  std::string Name;
  int Fd = -1;      // the journal, kept open to test its locks
  int ProcFd = -1;  // its writer's /proc/<pid>/stat, kept open to see the writer exiting
};

void CloseLive(std::vector<TLiveJournal>& Live) {
  for (auto& l : Live) {
    ::close(l.Fd);
    if (l.ProcFd >= 0) ::close(l.ProcFd);
  }
  Live.clear();
}

// True while the journal is held by its writer alone (no recovery under way) and the writer
// is not exiting: two system calls, so that a lock path may ask it of every live journal.
bool StillLive(const TLiveJournal& L) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kWriterByte;
  fl.l_len = 2;
  if (fcntl(L.Fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return false;
  // a lock reaching byte 1 is a recoverer's (it holds both bytes as one range)
  if (fl.l_len == 0 || fl.l_start + fl.l_len > kRecoverByte) return false;
  if (L.ProcFd < 0) return false;
  char buf[1024];
  const ssize_t n = ::pread(L.ProcFd, buf, sizeof buf - 1, 0);
  if (n <= 0) return false;
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  char state = 0;
  unsigned long flags = 0;
  if (!p || std::sscanf(p + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) < 2) return false;
  constexpr unsigned long kExiting = 0x4;
  return state != 'Z' && state != 'X' && state != 'x' && (flags & kExiting) == 0;
}

TLiveJournal OpenLive(const std::string& Folder, const std::string& Name) {
  TLiveJournal l;
  l.Name = Name;
  l.Fd = ::open((Folder + "/" + Name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (l.Fd < 0) return l;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%u/stat", PidOfName(Name));
  l.ProcFd = ::open(path, O_RDONLY | O_CLOEXEC);
  return l;
}

struct TScanMark {
  struct timespec MTime {};
  bool Clean = false;  // no journal but live writers' was left, and the stamp is trusted
  std::vector<TLiveJournal> Live;
};
std::mutex gScanLock;
std::map<std::string, TScanMark> gScans;

// Rolls back every dead journal of Folder; waits for journals another process is restoring
// (or whose writer is dying) up to the retry timeout, and raises when the wait runs out or a
// journal cannot be trusted. Live: the journals of live writers left in the folder; journals
// in it on the way in that are still live are not opened again.
Integer RecoverFolder(const std::string& Folder, std::vector<TLiveJournal>* Live) {
  // Our own writes must not be journaled while we restore another process's.
  IOSFileWriteObserver* saved = OSFileWriteObserver();
  SetOSFileWriteObserver(nullptr);
  struct Restore {
    IOSFileWriteObserver* O;
    ~Restore() { SetOSFileWriteObserver(O); }
  } restore{saved};
  std::vector<TLiveJournal> known;
  if (Live) known.swap(*Live);
  struct Closer {
    std::vector<TLiveJournal>& L;
    ~Closer() { CloseLive(L); }
  } knownCloser{known};
  Integer total = 0;
  const Cardinal start = OSFileTicks();
  for (;;) {
    DIR* d = ::opendir(Folder.c_str());
    if (!d) return total;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
      if (IsJournalName(UTF8ToString(e->d_name))) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    std::string waitingFor;
    std::vector<TLiveJournal> live;
    Closer liveCloser{live};
    for (const std::string& n : names) {
      auto k = std::find_if(known.begin(), known.end(), [&](const TLiveJournal& l) { return l.Name == n; });
      if (k != known.end() && StillLive(*k)) {
        live.push_back(*k);
        known.erase(k);
        continue;
      }
      const TRecoverResult r = RecoverOne(Folder, n);
      if (r.Kind == rkRefused) RaiseRefused(Folder + "/" + n, r.Reason);
      if (r.Kind == rkDone) ++total;
      if (r.Kind == rkWait) waitingFor = Folder + "/" + n;
      if (r.Kind == rkLeft && Live) {
        TLiveJournal l = OpenLive(Folder, n);
        if (l.Fd >= 0) live.push_back(l);
      }
    }
    if (waitingFor.empty()) {
      if (Live) Live->swap(live);
      return total;
    }
    if (OSFileTicks() - start > CurrentRetryTimeout())
      throw LockException(u"Journal %s is being rolled back by another process: gave up waiting",
                           {UTF8ToString(waitingFor)});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CloseLive(live);
  }
}

}  // namespace

String JournalFolderOf(const String& FileName) { return UTF8ToString(FolderOf(Utf8(FileName))); }

bool IsJournalName(const String& Name) {
  const std::string n = Utf8(Name);
  if (n.size() != 24 || n.compare(0, 3, "JRN") != 0 || n[11] != '-' || n.compare(20, 4, ".JNL") != 0) return false;
  for (size_t i : {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19})
    if (!std::isxdigit(Byte(n[i]))) return false;
  return true;
}

bool IsJournalGenerationName(const String& Name) { return UpperEqual(Utf8(Name), kGenName); }

void JournalBegin() {
  TThreadJournal& t = tJournal;
  if (!JournalEnabled || t.Active) return;
  if (!t.Journal) t.Journal = std::make_unique<TJournal>();
  t.Active = true;
  SetOSFileWriteObserver(t.Journal.get());
}

void JournalEnd(bool Failed) {
  TThreadJournal& t = tJournal;
  if (!t.Active) return;
  if (!t.Journal->Empty()) {
    if (!Failed) {
      try {
        t.Journal->Commit();
      } catch (const std::exception& e) {
        // The changes could not be made durable whole: the files go back to their state
        // before the guard, which is whole.
        LogEndFailure(u"Commit of journal", e);
        Failed = true;
      }
    }
    if (Failed) {
      try {
        t.Journal->Rollback();
      } catch (const std::exception& e) {
        LogEndFailure(u"Rollback of journal", e);
      }
    }
    t.Journal->Abandon();  // anything left stays for recovery
  }
  SetOSFileWriteObserver(nullptr);
  t.Active = false;
}

void JournalRollback() {
  TThreadJournal& t = tJournal;
  if (!t.Active) return;
  t.Journal->Rollback();
}

void JournalCommit() {
  TThreadJournal& t = tJournal;
  if (!t.Active) return;
  t.Journal->Commit();
}

void JournalCover(TOSFile& File, Int64 Offset, Integer Count) {
  TThreadJournal& t = tJournal;
  if (!t.Active || !File.IsOpen()) return;
  t.Journal->CoverNow(File, Offset, Count);
}

void JournalCoverRanges(TOSFile& File, std::vector<std::pair<Int64, Int64>>& Ranges) {
  TThreadJournal& t = tJournal;
  if (!t.Active || !File.IsOpen()) return;
  t.Journal->CoverNow(File, 0, 0);
  std::sort(Ranges.begin(), Ranges.end());
  // Touching or overlapping ranges become one run: one read and one entry, up to a bound.
  constexpr Int64 kMaxRun = Int64(kMaxChunk) * 16;
  Int64 a = 0, b = -1;
  for (const auto& [offset, count] : Ranges) {
    if (count <= 0) continue;
    if (b >= a && offset <= b && offset + count - a <= kMaxRun) {
      b = std::max(b, offset + count);
      continue;
    }
    if (b > a) t.Journal->CoverNow(File, a, b - a);
    a = offset;
    b = offset + count;
  }
  if (b > a) t.Journal->CoverNow(File, a, b - a);
}

Int64 JournalAllSyncs() { return gAllSyncs.load(); }

bool JournalActive() { return tJournal.Active; }

Int64 JournalEntrySyncs() { return gSyncs.load(); }

Integer JournalFileCount() { return tJournal.Active ? tJournal.Journal->FileCount() : 0; }

Integer JournalRecoverFolder(const String& Folder) { return RecoverFolder(NormFolder(Folder), nullptr); }

void JournalCheckFolder(const String& Folder) {
  const std::string folder = NormFolder(Folder);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  std::vector<TLiveJournal> live;
  {
    std::lock_guard<std::mutex> g(gScanLock);
    TScanMark& mark = gScans[folder];
    if (mark.Clean && mark.MTime.tv_sec == st.st_mtim.tv_sec && mark.MTime.tv_nsec == st.st_mtim.tv_nsec &&
        std::all_of(mark.Live.begin(), mark.Live.end(), StillLive))
      return;
    live.swap(mark.Live);  // this scan reuses them; another thread's meanwhile opens its own
  }
  struct timespec before {};
  clock_gettime(CLOCK_REALTIME, &before);
  try {
    RecoverFolder(folder, &live);
  } catch (...) {
    CloseLive(live);
    throw;
  }
  // The folder's time stamp is coarse: a scan is trusted only when the stamp is well before
  // it, so that a journal made in the same tick is not missed. A writer's death does not
  // change the folder: the live writers' journals are watched through their locks.
  const double age = double(before.tv_sec - st.st_mtim.tv_sec) + 1e-9 * double(before.tv_nsec - st.st_mtim.tv_nsec);
  std::lock_guard<std::mutex> g(gScanLock);
  TScanMark& mark = gScans[folder];
  CloseLive(mark.Live);
  mark.MTime = st.st_mtim;
  mark.Clean = age > 0.1;
  mark.Live.swap(live);
}

Int64 JournalGeneration(const String& Folder) { return Generation(NormFolder(Folder)); }

void SetJournalRecoveryHook(std::function<void(const String& Journal)> Hook) {
  std::lock_guard<std::mutex> g(gHookLock);
  gRecoveryHook = std::move(Hook);
}

}  // namespace ledgora
