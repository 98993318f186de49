// Lock and unlock pairs through the platform file layer and through TOSFile, against raw
// open-file-description locks on the same file; and CRC-16 throughput. Prints the ratio of
// each lock path to the raw fcntl pair at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "File.h"
#include "Strings.h"
#include "uChecksum.h"
#include "uFileUtils.h"
#include "TempFolder.h"

namespace {

using namespace ledgora;

struct TTempFile {
  ledgora::test::TempFolder Temp{"ledgora-bench"};
  std::string Dir = Temp.Path(), Path = Dir + "/bench.dat";
};

void BM_RawOfdLockUnlock(benchmark::State& state) {
  TTempFile t;
  int fd = open(t.Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  Int64 off = 0;
  for (auto _ : state) {
    fl.l_start = off;
    fl.l_type = F_WRLCK;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) state.SkipWithError("lock refused");
    fl.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &fl);
    off = (off + 1) & 1023;
  }
  close(fd);
}
BENCHMARK(BM_RawOfdLockUnlock);

// Raw pairs with 10000 other ranges held by the same descriptor (the kernel's own lock list
// grows too): the peer of BM_FileLayerLockUnlockBusy.
void BM_RawOfdLockUnlockBusy(benchmark::State& state) {
  TTempFile t;
  int fd = open(t.Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  for (Int64 i = 0; i < 10000; ++i) {
    fl.l_start = 100000 + i * 2;
    fl.l_type = i % 2 == 0 ? F_WRLCK : F_RDLCK;
    fcntl(fd, F_OFD_SETLK, &fl);
  }
  Int64 off = 0;
  for (auto _ : state) {
    fl.l_start = off;
    fl.l_type = F_WRLCK;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) state.SkipWithError("lock refused");
    fl.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &fl);
    off = (off + 1) & 1023;
  }
  close(fd);
}
BENCHMARK(BM_RawOfdLockUnlockBusy);

void BM_FileLayerLockUnlock(benchmark::State& state) {
  TTempFile t;
  THandle h = FileCreate(UTF8ToString(t.Path), GENERIC_READ | GENERIC_WRITE, 7, OPEN_ALWAYS, 0);
  Int64 off = 0;
  for (auto _ : state) {
    if (!FileLock(h, off, 1, true)) state.SkipWithError("lock refused");
    FileUnlock(h, off, 1);
    off = (off + 1) & 1023;
  }
  FileClose(h);
}
BENCHMARK(BM_FileLayerLockUnlock);

// The same with 10000 other ranges held by the handle (the lock table is searched each time).
void BM_FileLayerLockUnlockBusy(benchmark::State& state) {
  TTempFile t;
  THandle h = FileCreate(UTF8ToString(t.Path), GENERIC_READ | GENERIC_WRITE, 7, OPEN_ALWAYS, 0);
  for (Int64 i = 0; i < 10000; ++i) FileLock(h, 100000 + i * 2, 1, i % 2 == 0);
  Int64 off = 0;
  for (auto _ : state) {
    if (!FileLock(h, off, 1, true)) state.SkipWithError("lock refused");
    FileUnlock(h, off, 1);
    off = (off + 1) & 1023;
  }
  FileClose(h);
}
BENCHMARK(BM_FileLayerLockUnlockBusy);

void BM_OSFileLockUnlockGhost(benchmark::State& state) {
  TTempFile t;
  TOSFile f(&AlwaysWritable);
  f.OpenAbort(UTF8ToString(t.Path), {ofRead, ofWrite, ofShareRead, ofShareWrite}, cfOpenAlways, {});
  Int64 off = 0;
  for (auto _ : state) {
    if (f.Lock(off, 1, true, true) != loShare) state.SkipWithError("lock refused");
    f.Unlock(off, 1, true);
    off = (off + 1) & 1023;
  }
}
BENCHMARK(BM_OSFileLockUnlockGhost);

void BM_Crc16(benchmark::State& state) {
  std::vector<Byte> buf(size_t(state.range(0)));
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = Byte(i * 31);
  Word h = 0;
  for (auto _ : state) {
    h = Crc16(buf.data(), buf.size(), Word(h ^ CrcSeed));
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(64)->Arg(4096)->Arg(65536);

// Keeps the time per iteration of every run so that main can print the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs)
      if (r.run_type == Run::RT_Iteration) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nLock+unlock pairs relative to raw fcntl(F_OFD_SETLK) on the same file:\n");
  const std::pair<const char*, const char*> pairs[] = {
      {"BM_FileLayerLockUnlock", "BM_RawOfdLockUnlock"},
      {"BM_OSFileLockUnlockGhost", "BM_RawOfdLockUnlock"},
      {"BM_FileLayerLockUnlockBusy", "BM_RawOfdLockUnlockBusy"},
  };
  for (auto [ours, peer] : pairs) {
    auto a = reporter.Times.find(ours), b = reporter.Times.find(peer);
    if (a == reporter.Times.end() || b == reporter.Times.end() || b->second <= 0) continue;
    std::printf("  %-28s %.2fx the time of %s (%.0f against %.0f pairs/s)\n", ours, a->second / b->second, peer,
                1e9 / a->second, 1e9 / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
