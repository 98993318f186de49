// The platform file layer over Linux descriptors; rules and reserved offsets in File.h.
//
// The lock table maps every descriptor opened here to its access, share mode and the ranges
// it holds. The OS lock state of a descriptor is always the union of its table entries:
// a byte is write-locked when an exclusive entry covers it, read-locked when only shared
// entries do, and unlocked otherwise. Each lock or unlock changes only the bytes of its own
// range whose state changes, and only in ways that cannot wait for another owner (new locks
// on free bytes, downgrades, unlocks), so no other process can slip in between two system
// calls of one operation.
#include "File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "OSError.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

struct TLockEntry {
  Int64 Offset;
  Int64 Length;
  bool Excl;
  Integer Count;  // stacked shared locks of the same range; always 1 when Excl
};

struct THandleInfo {
  Cardinal Access = 0;
  Cardinal Share = 0;
  bool DeleteOnClose = false;
  std::string Path;
  std::vector<TLockEntry> Locks;  // sorted by Offset
  Int64 MaxLength = 0;            // no entry is longer (it never shrinks)
};

std::mutex gTableLock;  // guards gTable and every THandleInfo in it
std::unordered_map<int, THandleInfo>& Table() {
  static auto* t = new std::unordered_map<int, THandleInfo>();  // never freed: used until exit
  return *t;
}

// Reserved share-mode bytes (see File.h).
constexpr Int64 kHasRead = FileReservedBase + 0;
constexpr Int64 kHasWrite = FileReservedBase + 1;
constexpr Int64 kDenyRead = FileReservedBase + 2;
constexpr Int64 kDenyWrite = FileReservedBase + 3;
constexpr Int64 kDenyDelete = FileReservedBase + 4;

struct TFault {
  std::atomic<Integer> N{0};
  std::atomic<Cardinal> Error{ERROR_IO_DEVICE};
};
TFault gFaults[ffCount_];

// True (with the last error set) when an armed failure of Kind fires on this call.
std::atomic<void (*)()> gFaultAction{nullptr};

bool FaultFires(TFileFault Kind) {
  TFault& f = gFaults[Kind];
  Integer n = f.N.load(std::memory_order_relaxed);
  while (n > 0) {
    if (f.N.compare_exchange_weak(n, n - 1)) {
      if (n == 1) {
        if (auto action = gFaultAction.load()) action();
        SetLastError(f.Error.load());
        return true;
      }
      return false;
    }
  }
  return false;
}

bool ValidLockRange(Int64 Offset, Int64 Length) {
  return Offset >= 0 && Length > 0 && Offset <= FileReservedBase - Length;
}

bool Overlaps(const TLockEntry& E, Int64 Offset, Int64 Length) {
  return E.Offset < Offset + Length && Offset < E.Offset + E.Length;
}

int OfdSet(int Fd, short Type, Int64 Offset, Int64 Length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = Type;
  fl.l_whence = SEEK_SET;
  fl.l_start = Offset;
  fl.l_len = Length;
  return fcntl(Fd, F_OFD_SETLK, &fl);
}

// 1 when another open file description holds a lock that conflicts with Type on the range,
// 0 when none does, -1 on failure (errno set).
int OfdConflict(int Fd, short Type, Int64 Offset, Int64 Length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = Type;
  fl.l_whence = SEEK_SET;
  fl.l_start = Offset;
  fl.l_len = Length;
  if (fcntl(Fd, F_OFD_GETLK, &fl) != 0) return -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

void SetLockErrorFromErrno() {
  if (errno == EAGAIN || errno == EACCES)
    SetLastError(ERROR_LOCK_VIOLATION);
  else if (errno == EBADF)
    SetLastError(ERROR_ACCESS_DENIED);  // the descriptor could not be opened for that mode
  else
    SetLastErrorFromErrno();
}

// ENOENT means "path not found" when the folder is missing, "file not found" otherwise.
void SetNotFoundError(const std::string& Path) {
  auto slash = Path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    struct stat st;
    if (stat(Path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
}

void SetPathErrorFromErrno(const std::string& Path) {
  if (errno == ENOENT)
    SetNotFoundError(Path);
  else
    SetLastErrorFromErrno();
}

// True when some other descriptor of any process holds Path without delete sharing. A file
// that cannot be opened for reading is treated as not held (its deletion is the OS's call).
bool DeleteDenied(const std::string& Path) {
  int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool denied = OfdConflict(fd, F_WRLCK, kDenyDelete, 1) == 1;
  close(fd);
  return denied;
}

// Names compare equal when their UTF-16 units match after the system's fixed upper-case
// table (as the file systems the system was made for compare names).
bool SameIgnoringCase(const String& A, const char* B) {
  const String b = UTF8ToString(B);
  if (A.size() != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (AnsiUpperChar(A[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

}  // namespace

THandle FileCreate(const String& Name, Cardinal Access, Cardinal Share, Cardinal Disposition,
                   Cardinal FlagsAttr) {
  const std::string path = StringToUTF8(Name);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (Disposition < CREATE_NEW || Disposition > TRUNCATE_EXISTING ||
      (Disposition == TRUNCATE_EXISTING && !(Access & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Always read-write when the OS allows it: OFD locks need read access for shared locks and
  // write access for exclusive ones, whatever the caller asked; access is enforced here.
  int base = O_CLOEXEC | O_RDWR;
  if (FlagsAttr & FILE_FLAG_WRITE_THROUGH) base |= O_DSYNC;
  bool existed = false;
  int fd = -1;
  auto try_open = [&](int flags) {
    fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && !(Access & GENERIC_WRITE) &&
        !(flags & O_CREAT)) {
      fd = open(path.c_str(), (flags & ~O_RDWR) | O_RDONLY, 0666);
    }
    return fd >= 0;
  };
  switch (Disposition) {
    case CREATE_NEW:
      try_open(base | O_CREAT | O_EXCL);
      break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      try_open(base);
      existed = fd >= 0;
      break;
    default:  // CREATE_ALWAYS, OPEN_ALWAYS: find out whether the file was there
      for (int tries = 0; tries < 8 && fd < 0; ++tries) {
        if (try_open(base)) {
          existed = true;
        } else if (errno == ENOENT) {
          if (!try_open(base | O_CREAT | O_EXCL) && errno != EEXIST) break;
        } else {
          break;
        }
      }
      break;
  }
  if (fd < 0) {
    SetPathErrorFromErrno(path);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const bool readable = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY;
  if (readable) {
    // Own share bytes first, then the opposite ones: see File.h.
    bool ok = true;
    if (Access & GENERIC_READ) ok = ok && OfdSet(fd, F_RDLCK, kHasRead, 1) == 0;
    if (Access & GENERIC_WRITE) ok = ok && OfdSet(fd, F_RDLCK, kHasWrite, 1) == 0;
    if (!(Share & FILE_SHARE_READ)) ok = ok && OfdSet(fd, F_RDLCK, kDenyRead, 1) == 0;
    if (!(Share & FILE_SHARE_WRITE)) ok = ok && OfdSet(fd, F_RDLCK, kDenyWrite, 1) == 0;
    if (!(Share & FILE_SHARE_DELETE)) ok = ok && OfdSet(fd, F_RDLCK, kDenyDelete, 1) == 0;
    if (ok && (Access & GENERIC_READ)) ok = OfdConflict(fd, F_WRLCK, kDenyRead, 1) == 0;
    if (ok && (Access & GENERIC_WRITE)) ok = OfdConflict(fd, F_WRLCK, kDenyWrite, 1) == 0;
    if (ok && !(Share & FILE_SHARE_READ)) ok = OfdConflict(fd, F_WRLCK, kHasRead, 1) == 0;
    if (ok && !(Share & FILE_SHARE_WRITE)) ok = OfdConflict(fd, F_WRLCK, kHasWrite, 1) == 0;
    if (!ok) {
      close(fd);  // frees the share bytes taken above
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Truncation comes after the sharing test so that a refused open never destroys data.
  if ((Disposition == CREATE_ALWAYS && existed) || Disposition == TRUNCATE_EXISTING) {
    if (ftruncate(fd, 0) != 0) {
      SetLastErrorFromErrno();
      close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (FlagsAttr & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  if (FlagsAttr & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  {
    std::lock_guard<std::mutex> g(gTableLock);
    THandleInfo& info = Table()[fd];
    info = THandleInfo();
    info.Access = Access;
    info.Share = Share;
    info.DeleteOnClose = (FlagsAttr & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    info.Path = path;
  }
  SetLastError(existed && (Disposition == CREATE_ALWAYS || Disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return fd;
}

bool FileClose(THandle Handle) {
  std::string unlinkPath;
  {
    std::lock_guard<std::mutex> g(gTableLock);
    auto it = Table().find(Handle);
    if (it == Table().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (it->second.DeleteOnClose) unlinkPath = it->second.Path;
    Table().erase(it);
    // Closed under the table lock so that the descriptor number cannot be reused by another
    // thread's open before its entry is gone.
    close(Handle);
  }
  if (!unlinkPath.empty()) unlink(unlinkPath.c_str());
  SetLastError(ERROR_SUCCESS);
  return true;
}

namespace {

// Looks up Handle and checks the access right Need; sets the last error when it fails.
bool CheckAccess(THandle Handle, Cardinal Need) {
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(Handle);
  if (it == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (Need && !(it->second.Access & Need)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

namespace {

Integer ReadAt(THandle Handle, Int64 Offset, void* Buffer, Integer Count, bool TestLocks) {
  if (Count < 0 || Offset < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!CheckAccess(Handle, GENERIC_READ)) return -1;
  if (FaultFires(ffRead)) return -1;
  if (Count == 0) return 0;
  // A range another handle holds exclusively cannot be read, even beyond the end of file.
  int c = TestLocks ? OfdConflict(Handle, F_RDLCK, Offset, Count) : 0;
  if (c != 0) {
    if (c > 0) SetLastError(ERROR_LOCK_VIOLATION); else SetLastErrorFromErrno();
    return -1;
  }
  Integer done = 0;
  auto* p = static_cast<char*>(Buffer);
  while (done < Count) {
    ssize_t n = pread(Handle, p + done, size_t(Count - done), Offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return -1;
    }
    if (n == 0) break;
    done += Integer(n);
  }
  SetLastError(ERROR_SUCCESS);
  return done;
}

Integer WriteAt(THandle Handle, Int64 Offset, const void* Buffer, Integer Count, bool TestLocks) {
  if (Count < 0 || Offset < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!CheckAccess(Handle, GENERIC_WRITE)) return -1;
  if (FaultFires(ffWrite)) return -1;
  if (Count == 0) return 0;
  // A range another handle holds in any mode cannot be written.
  int c = TestLocks ? OfdConflict(Handle, F_WRLCK, Offset, Count) : 0;
  if (c != 0) {
    if (c > 0) SetLastError(ERROR_LOCK_VIOLATION); else SetLastErrorFromErrno();
    return -1;
  }
  Integer done = 0;
  auto* p = static_cast<const char*>(Buffer);
  while (done < Count) {
    ssize_t n = pwrite(Handle, p + done, size_t(Count - done), Offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += Integer(n);
  }
  SetLastError(ERROR_SUCCESS);
  return done;
}

}  // namespace

Integer FileReadAt(THandle Handle, Int64 Offset, void* Buffer, Integer Count) {
  return ReadAt(Handle, Offset, Buffer, Count, true);
}
Integer FileReadAtUnlocked(THandle Handle, Int64 Offset, void* Buffer, Integer Count) {
  return ReadAt(Handle, Offset, Buffer, Count, false);
}
Integer FileWriteAt(THandle Handle, Int64 Offset, const void* Buffer, Integer Count) {
  return WriteAt(Handle, Offset, Buffer, Count, true);
}
Integer FileWriteAtUnlocked(THandle Handle, Int64 Offset, const void* Buffer, Integer Count) {
  return WriteAt(Handle, Offset, Buffer, Count, false);
}

Int64 FileSizeOf(THandle Handle) {
  if (!CheckAccess(Handle, 0)) return -1;
  struct stat st;
  if (fstat(Handle, &st) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  SetLastError(ERROR_SUCCESS);
  return Int64(st.st_size);
}

bool FileSetSize(THandle Handle, Int64 Size) {
  if (Size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!CheckAccess(Handle, GENERIC_WRITE)) return false;
  if (FaultFires(ffWrite)) return false;
  if (ftruncate(Handle, Size) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

Int64 FileSeek(THandle Handle, Int64 Distance, Integer Method) {
  if (Method < 0 || Method > 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!CheckAccess(Handle, 0)) return -1;
  static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = lseek(Handle, Distance, whence[Method]);
  if (r < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  SetLastError(ERROR_SUCCESS);
  return Int64(r);
}

bool FileSync(THandle Handle) {
  if (!CheckAccess(Handle, 0)) return false;
  if (FaultFires(ffSync)) return false;
  if (fdatasync(Handle) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

namespace {

enum TByteState { bsNone, bsRead, bsWrite };

// The entries of H that overlap [Offset, Offset + Length), as indices in order. Only entries
// starting after Offset - MaxLength can reach Offset, so the search starts there.
std::vector<size_t> OverlapIndices(const THandleInfo& H, Int64 Offset, Int64 Length) {
  std::vector<size_t> out;
  auto it = std::lower_bound(H.Locks.begin(), H.Locks.end(), Offset - H.MaxLength + 1,
                             [](const TLockEntry& E, Int64 V) { return E.Offset < V; });
  for (; it != H.Locks.end() && it->Offset < Offset + Length; ++it)
    if (Overlaps(*it, Offset, Length)) out.push_back(size_t(it - H.Locks.begin()));
  return out;
}

std::vector<TLockEntry> OverlapEntries(const THandleInfo& H, Int64 Offset, Int64 Length) {
  std::vector<TLockEntry> out;
  for (size_t i : OverlapIndices(H, Offset, Length)) out.push_back(H.Locks[i]);
  return out;
}

// The OS state each byte of [Offset, Offset + Length) must have for the entries in Locks:
// write-locked under an exclusive entry, read-locked under shared ones only, else unlocked.
// Maximal runs of one state, in order.
std::vector<std::pair<std::pair<Int64, Int64>, TByteState>> Coverage(
    const std::vector<TLockEntry>& Locks, Int64 Offset, Int64 Length) {
  const Int64 end = Offset + Length;
  std::vector<Int64> cuts{Offset, end};
  for (const auto& e : Locks)
    if (Overlaps(e, Offset, Length)) {
      cuts.push_back(std::max(e.Offset, Offset));
      cuts.push_back(std::min(e.Offset + e.Length, end));
    }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<std::pair<std::pair<Int64, Int64>, TByteState>> runs;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const Int64 a = cuts[i], b = cuts[i + 1];
    TByteState st = bsNone;
    for (const auto& e : Locks)
      if (Overlaps(e, a, b - a)) st = e.Excl ? bsWrite : std::max(st, bsRead);
    if (!runs.empty() && runs.back().second == st && runs.back().first.second == a)
      runs.back().first.second = b;
    else
      runs.push_back({{a, b}, st});
  }
  return runs;
}

}  // namespace

bool FileLock(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive) {
  if (!ValidLockRange(Offset, Length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(Handle);
  if (it == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (FaultFires(ffLock)) return false;
  THandleInfo& info = it->second;
  auto& locks = info.Locks;
  TLockEntry* same = nullptr;
  for (size_t i : OverlapIndices(info, Offset, Length)) {
    TLockEntry& e = locks[i];
    // An exclusive lock never overlaps another lock of its handle; a shared one may lie over
    // the handle's own shared and exclusive locks.
    if (Exclusive) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return false;
    }
    if (!e.Excl && e.Offset == Offset && e.Length == Length) same = &e;
  }
  if (same) {
    // Already read-locked by this handle: the OS state does not change.
    ++same->Count;
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  if (Exclusive) {
    if (OfdSet(Handle, F_WRLCK, Offset, Length) != 0) {
      SetLockErrorFromErrno();
      return false;
    }
  } else {
    // Read-lock the runs not already write-locked by this handle (read-locking them would
    // downgrade the handle's own exclusive lock). Should one run be refused, the runs taken
    // before it go back to their old state.
    auto runs = Coverage(OverlapEntries(info, Offset, Length), Offset, Length);
    for (size_t i = 0; i < runs.size(); ++i) {
      const auto [range, st] = runs[i];
      if (st != bsNone) continue;
      if (OfdSet(Handle, F_RDLCK, range.first, range.second - range.first) != 0) {
        SetLockErrorFromErrno();
        const Cardinal err = GetLastError();
        for (size_t j = 0; j < i; ++j)
          if (runs[j].second == bsNone)
            OfdSet(Handle, F_UNLCK, runs[j].first.first, runs[j].first.second - runs[j].first.first);
        SetLastError(err);
        return false;
      }
    }
  }
  auto at = std::upper_bound(locks.begin(), locks.end(), Offset,
                             [](Int64 V, const TLockEntry& E) { return V < E.Offset; });
  locks.insert(at, TLockEntry{Offset, Length, Exclusive, 1});
  info.MaxLength = std::max(info.MaxLength, Length);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FileUnlock(THandle Handle, Int64 Offset, Int64 Length) {
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(Handle);
  if (it == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  THandleInfo& info = it->second;
  auto& locks = info.Locks;
  size_t idx = locks.size();
  // The exclusive entry of a range is released before shared ones lying over it.
  auto first = std::lower_bound(locks.begin(), locks.end(), Offset,
                                [](const TLockEntry& E, Int64 V) { return E.Offset < V; });
  for (size_t i = size_t(first - locks.begin()); i < locks.size() && locks[i].Offset == Offset; ++i)
    if (locks[i].Length == Length && (idx == locks.size() || locks[i].Excl)) idx = i;
  if (idx == locks.size()) {
    SetLastError(ERROR_NOT_LOCKED);
    return false;
  }
  if (--locks[idx].Count > 0) {
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  const bool wasExcl = locks[idx].Excl;
  locks.erase(locks.begin() + Int64(idx));
  // Bytes still under another entry keep (or, under a released exclusive lock, take) that
  // entry's state; the rest is unlocked. Downgrades and unlocks never wait for anyone.
  bool ok = true;
  for (const auto& [range, st] : Coverage(OverlapEntries(info, Offset, Length), Offset, Length)) {
    const Int64 len = range.second - range.first;
    if (st == bsNone) {
      if (OfdSet(Handle, F_UNLCK, range.first, len) != 0) ok = false;
    } else if (st == bsRead && wasExcl) {
      if (OfdSet(Handle, F_RDLCK, range.first, len) != 0) ok = false;
    }
  }
  if (!ok) {
    SetLastErrorFromErrno();
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FileUnlockSpan(THandle Handle, Int64 Offset, Int64 Length, const std::vector<std::pair<Int64, Int64>>& Ranges) {
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(Handle);
  if (it == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  THandleInfo& info = it->second;
  const std::vector<size_t> held = OverlapIndices(info, Offset, Length);
  // The entries lie in offset order: so do the ranges once sorted, and the two lists match
  // entry for entry when the ranges are every lock of the span.
  std::vector<std::pair<Int64, Int64>> wanted(Ranges);
  std::sort(wanted.begin(), wanted.end());
  bool whole = held.size() == wanted.size();
  for (size_t k = 0; whole && k < held.size(); ++k) {
    const TLockEntry& e = info.Locks[held[k]];
    whole = e.Excl && e.Count == 1 && e.Offset >= Offset && e.Offset + e.Length <= Offset + Length &&
            e.Offset == wanted[k].first && e.Length == wanted[k].second;
  }
  if (!whole) {
    SetLastError(ERROR_NOT_LOCKED);
    return false;
  }
  if (OfdSet(Handle, F_UNLCK, Offset, Length) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  for (auto k = held.rbegin(); k != held.rend(); ++k) info.Locks.erase(info.Locks.begin() + Int64(*k));
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FileLockConflict(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive) {
  if (!ValidLockRange(Offset, Length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!CheckAccess(Handle, 0)) return false;
  int c = OfdConflict(Handle, Exclusive ? F_WRLCK : F_RDLCK, Offset, Length);
  if (c < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  SetLastError(c ? ERROR_LOCK_VIOLATION : ERROR_SUCCESS);
  return c > 0;
}

bool FileDelete(const String& Name) {
  const std::string path = StringToUTF8(Name);
  if (DeleteDenied(path)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  if (unlink(path.c_str()) != 0) {
    if (errno == EISDIR) SetLastError(ERROR_ACCESS_DENIED); else SetPathErrorFromErrno(path);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FileRename(const String& OldName, const String& NewName) {
  const std::string from = StringToUTF8(OldName);
  const std::string to = StringToUTF8(NewName);
  if (DeleteDenied(from)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames: a hard link fails just as atomically when the
    // new name exists; the old name goes once the link is made.
    rc = link(from.c_str(), to.c_str());
    if (rc == 0) unlink(from.c_str());
  }
  if (rc != 0) {
    if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS); else SetPathErrorFromErrno(from);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FindExistingFile(const String& Path, String& Found) {
  Found = Path;
  const std::string path = StringToUTF8(Path);
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return true;
  std::string cur = path[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string comp = path.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    std::string cand = cur.empty() ? comp : (cur.back() == '/' ? cur + comp : cur + "/" + comp);
    if (comp == "." || comp == ".." || lstat(cand.c_str(), &st) == 0) {
      cur = cand;
      continue;
    }
    DIR* d = opendir(cur.empty() ? "." : cur.c_str());
    if (!d) return false;
    const String wanted = UTF8ToString(comp);
    std::string match;
    while (dirent* de = readdir(d)) {
      if (SameIgnoringCase(wanted, de->d_name)) {
        match = de->d_name;
        break;
      }
    }
    closedir(d);
    if (match.empty()) return false;
    cur = cur.empty() ? match : (cur.back() == '/' ? cur + match : cur + "/" + match);
  }
  Found = UTF8ToString(cur);
  return true;
}

String ExistingFileName(const String& Path) {
  String found;
  FindExistingFile(Path, found);
  return found;
}

Integer FileOpenHandleCount() {
  std::lock_guard<std::mutex> g(gTableLock);
  return Integer(Table().size());
}

void FileFaultSet(TFileFault Kind, Integer N, Cardinal Error) {
  gFaults[Kind].Error.store(Error);
  gFaults[Kind].N.store(N < 0 ? 0 : N);
}

bool FileFaultPending(TFileFault Kind) { return gFaults[Kind].N.load() > 0; }

void FileFaultClear() {
  for (auto& f : gFaults) f.N.store(0);
}

void FileFaultSetAction(void (*Action)()) { gFaultAction.store(Action); }

}  // namespace ledgora
