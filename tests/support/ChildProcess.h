// A forked child process for tests that need a second owner of files and locks.
//
// The child runs Body and then ends with _exit (no atexit handlers, no test framework
// output). Parent and child talk over two pipes, one byte per message: the child reports
// with Signal and waits for the parent with WaitFor; the parent waits with Expect (bounded by
// a time-out so a broken child never hangs the test) and answers with Send. WaitWithin is the
// watchdog: a child that has not ended by its deadline is killed by its process id. The
// destructor kills a child that is still running, by its process id, and reaps it.
//
// Keep child bodies small: only the calling thread exists in the child, so it must not wait
// for work of the parent's background threads.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace ledgora::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int(ChildProcess&)>& Body) {
    if (pipe(FToParent) != 0 || pipe(FToChild) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      close(FToParent[0]);
      close(FToChild[1]);
      FInChild = true;
      int rc = 1;
      try {
        rc = Body(*this);
      } catch (...) {
        rc = 99;
      }
      _exit(rc);
    }
    close(FToParent[1]);
    close(FToChild[0]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    Kill();
    if (!FInChild) {
      close(FToParent[0]);
      close(FToChild[1]);
    }
  }

  pid_t Pid() const { return FPid; }
  bool Started() const { return FPid > 0; }

  // Child side.
  void Signal(char C) { (void)!write(FToParent[1], &C, 1); }
  // Waits for the parent's next byte; returns 0 when the parent went away.
  char WaitFor() {
    char c = 0;
    return read(FToChild[0], &c, 1) == 1 ? c : 0;
  }

  // Parent side: the child's next byte, or 0 after TimeoutMs or when the child ended.
  char Expect(int TimeoutMs = 10000) {
    pollfd p{FToParent[0], POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) != 1) return 0;
    char c = 0;
    return read(FToParent[0], &c, 1) == 1 ? c : 0;
  }
  void Send(char C) { (void)!write(FToChild[1], &C, 1); }

  // Waits for the child to end; its exit code, or -1 when it was killed by a signal.
  int Wait() {
    if (FPid <= 0) return -1;
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0) {
      if (errno != EINTR) break;
    }
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits up to TimeoutMs for the child to end and returns its exit code; one still running
  // then is killed by its process id and reaped, and counts as killed (-1).
  int WaitWithin(int TimeoutMs) {
    if (FPid <= 0) return -1;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      int ready;
      while ((ready = poll(&p, 1, TimeoutMs)) < 0 && errno == EINTR) {
      }
      close(fd);
      if (ready != 1) {
        Kill();
        return -1;
      }
    }
    return Wait();
  }
  // Kills the child (by its process id) and reaps it.
  void Kill() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      Wait();
    }
  }

 private:
  pid_t FPid = 0;
  bool FInChild = false;
  int FToParent[2] = {-1, -1};
  int FToChild[2] = {-1, -1};
};

}  // namespace ledgora::test
