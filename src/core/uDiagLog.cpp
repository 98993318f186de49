// The diagnostic log: see uDiagLog.h.
#include "uDiagLog.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Exception.h"
#include "File.h"
#include "OSError.h"
#include "Stream.h"
#include "Strings.h"
#include "uException.h"
#include "uOSUtils.h"
#include "uStrMemUtils_Path.h"

namespace ledgora {

namespace {

// Everything below is guarded by State().Lock, except the writes themselves, which the tail
// lock serialises.
struct TDiagState {
  std::mutex Lock;
  String Folder;
  String OpenPath;                      // the path the handle was opened on
  THandle Handle = INVALID_HANDLE_VALUE;
  pid_t OpenPid = 0;                    // a child of fork must not share the parent's handle
  bool MessageShown = false;
  bool LabelRead = false;
  String PendingLabel;
  String VersionLabel;
  TDiagAccessMessageProc MessageProc = nullptr;
};

TDiagState& State() {
  static TDiagState* state = new TDiagState;  // never destroyed: logging may run during exit
  return *state;
}

void StderrMessage(const String& Text) {
  const std::string text = StringToUTF8(Text) + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

// How long a writer keeps trying for the tail lock before it drops the record, and the
// unlock tries. The waits start short and grow, so that writers queue quickly behind each
// other while the total stays that of ten tries half a second apart.
std::atomic<Integer> gLockBudgetMSecs{4500};
constexpr auto kFirstWait = std::chrono::microseconds(200);
constexpr auto kLongestWait = std::chrono::milliseconds(50);
constexpr int kUnlockTries = 10;
constexpr auto kUnlockWait = std::chrono::milliseconds(500);

// Opens the log when it is not open; the handle, or INVALID_HANDLE_VALUE when logging is
// off or the file cannot be opened (then the access message is shown once).
THandle DiagLogOpen() {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  if (s.Folder.empty()) return INVALID_HANDLE_VALUE;
  const String path = CombinePath(s.Folder, DiagLogName);
  if (s.Handle != INVALID_HANDLE_VALUE && s.OpenPid != getpid()) {
    // Inherited through fork: the descriptor (and so its locks) is the parent's. Leave it to
    // the parent and open our own.
    s.Handle = INVALID_HANDLE_VALUE;
  }
  if (s.Handle != INVALID_HANDLE_VALUE && s.OpenPath != path) {
    FileClose(s.Handle);
    s.Handle = INVALID_HANDLE_VALUE;
  }
  if (s.Handle != INVALID_HANDLE_VALUE) return s.Handle;
  const THandle h = FileCreate(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN);
  if (h == INVALID_HANDLE_VALUE) {
    const Cardinal code = GetLastError();
    if (!s.MessageShown) {
      s.MessageShown = true;
      const String text = u"Unable to access the diagnostic log '" + path + u"'\r\n" + OSErrorText(code);
      (s.MessageProc ? s.MessageProc : StderrMessage)(text);
    }
    return INVALID_HANDLE_VALUE;
  }
  s.Handle = h;
  s.OpenPath = path;
  s.OpenPid = getpid();
  return h;
}

}  // namespace

void SetDiagLogLockWait(Integer MSecs) { gLockBudgetMSecs = MSecs < 0 ? 0 : MSecs; }

namespace {

void DiagWrite(const AnsiString& Record) {
  const THandle h = DiagLogOpen();
  if (h == INVALID_HANDLE_VALUE) return;
  // Lock the tail: from the end this writer sees to the top of the lockable range.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gLockBudgetMSecs.load());
  auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kFirstWait);
  Int64 offset = -1;
  for (;;) {
    const Int64 end = FileSizeOf(h);
    if (end < 0 || end >= FileReservedBase) return;
    if (FileLock(h, end, FileReservedBase - end, true)) {
      offset = end;
      break;
    }
    if (std::chrono::steady_clock::now() + wait > deadline) return;  // the record is dropped
    std::this_thread::sleep_for(wait);
    wait = std::min<std::chrono::microseconds>(wait * 2, kLongestWait);
  }
  // Another writer may have appended between our size read and the grant; with the lock
  // held nobody else can, so the real end is where the record goes.
  const Int64 end = FileSizeOf(h);
  if (end >= offset) FileWriteAt(h, end, Record.data(), static_cast<Integer>(Record.size()));
  for (int i = 0; i < kUnlockTries; ++i) {
    if (FileUnlock(h, offset, FileReservedBase - offset)) break;
    if (i + 1 < kUnlockTries) std::this_thread::sleep_for(kUnlockWait);
  }
}

String Stamp() {
  const time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char buf[96];  // room for any int in each field, so the stamp is never cut
  snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
           t.tm_min, t.tm_sec);
  return UTF8ToString(buf);
}

String VersionLabel() {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  if (!s.LabelRead) {
    s.LabelRead = true;
    s.VersionLabel = s.PendingLabel;
  }
  return s.VersionLabel;
}

bool LoggingOn() {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  return !s.Folder.empty();
}

}  // namespace

void SetDiagLogFolder(const String& Folder) {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Folder = Folder;
}

String GetDiagLogFolder() {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.Folder;
}

String DiagLogPath() { return CombinePath(GetDiagLogFolder(), DiagLogName); }

void SetDiagVersionLabel(const String& Label) {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.PendingLabel = Label;
}

void SetDiagAccessMessageProc(TDiagAccessMessageProc Proc) {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.MessageProc = Proc;
}

AnsiString DiagRecord(const String& Title, const String& Stamp, const String& Computer, const String& OSText,
                      const String& User, const String& AdminMark, const String& VersionLabel, const String& Text) {
  const String head = Format(u"<Message>%s,%s,%s,%s,%s,",
                             {Title, Stamp, Computer + u" (" + OSText + u")", User + AdminMark, VersionLabel});
  return StringToAnsi(head + Text + u"</Message>\r\n");
}

void DiagLog(const String& Title, const String& Text) {
  try {
    if (!LoggingOn()) return;
    InitOSUtils();  // idempotent; the facts are normally gathered at program start
    const TProcessFacts& f = ProcessFacts();
    DiagWrite(DiagRecord(Title, Stamp(), f.ComputerName, f.OSVersionText, f.ProcessUserName, f.ProcessAdminMark,
                         VersionLabel(), Text));
  } catch (...) {
    // No failure of the log reaches the caller.
  }
}

void DiagLogFmt(const String& Title, const String& Fmt, std::initializer_list<TVarRec> Args) {
  try {
    DiagLog(Title, Format(Fmt, Args));
  } catch (...) {
  }
}

void DiagLogException(const std::exception& E, const String& Text) {
  try {
    if (dynamic_cast<const NoLogException*>(&E) || dynamic_cast<const EFCreateError*>(&E) ||
        dynamic_cast<const EFOpenError*>(&E))
      return;
    if (!LoggingOn()) return;
    DiagWrite(StringToAnsi(u"<Exception>" + Text + u"</Exception>\r\n"));
  } catch (...) {
  }
}

void DoneDiagLog() {
  TDiagState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  if (s.Handle != INVALID_HANDLE_VALUE && s.OpenPid == getpid()) FileClose(s.Handle);
  s.Handle = INVALID_HANDLE_VALUE;
  s.OpenPath.clear();
  s.MessageShown = false;
}

}  // namespace ledgora
