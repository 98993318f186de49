// CSV and line reading over a generated 100 MB file, in MB/s, beside a plain read loop over
// the same file in the same run (the ceiling any reader can reach). Readers: the buffered
// text stream's GetLine, the whole-file text reader's GetLine, the buffered CSV stream's
// ReadString and the whole-file CSV reader's ReadString. The ratio of each to the plain
// loop is the figure to watch.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Strings.h"
#include "uStream.h"
#include "TempFolder.h"

namespace {

using namespace ledgora;

constexpr size_t kFileSize = 100u << 20;

// The file is made once per run, in a fresh temporary folder removed at exit.
struct BenchFile {
  test::TempFolder Temp{"ledgora-bench-csv"};
  std::string Dir, Path;
  Int64 Size = 0;
  BenchFile() {
    Dir = Temp.Path();
    Path = Dir + "/data.csv";
    const unsigned Seed = 20261217;
    std::printf("bench_csv: generating %zu MB with seed %u\n", kFileSize >> 20, Seed);
    std::mt19937 Rng(Seed);
    const char* Words[] = {"invoice", "Wh\xC4\x81nau", "\xE2\x82\xAC" "12.50", "ledger", "GST", "account",
                           "supplier", "M\xC4\x81ori", "customer", "payment"};
    std::string Buf;
    Buf.reserve(kFileSize + 256);
    unsigned Row = 0;
    while (Buf.size() < kFileSize) {
      Buf += std::to_string(++Row);
      Buf += ',';
      Buf += Words[Rng() % std::size(Words)];
      Buf += ",\"";
      Buf += Words[Rng() % std::size(Words)];
      Buf += ", ";
      Buf += Words[Rng() % std::size(Words)];
      if (Rng() % 16 == 0) Buf += " \"\"quoted\"\"";
      Buf += "\",";
      Buf += std::to_string(Rng() % 100000);
      Buf += '.';
      Buf += std::to_string(Rng() % 100);
      Buf += ",2026-12-";
      Buf += std::to_string(1 + Rng() % 28);
      Buf += "\r\n";
    }
    FILE* F = std::fopen(Path.c_str(), "wb");
    if (!F) std::abort();
    std::fwrite(Buf.data(), 1, Buf.size(), F);
    std::fclose(F);
    Size = static_cast<Int64>(Buf.size());
  }
};

BenchFile& File() {
  static BenchFile F;
  return F;
}

void Finish(benchmark::State& State, Int64 Units) {
  State.SetBytesProcessed(State.iterations() * File().Size);
  State.counters["units"] = static_cast<double>(Units);
}

void BM_PlainReadLoop(benchmark::State& State) {
  std::vector<char> Buf(1 << 16);
  Int64 Sum = 0;
  for (auto _ : State) {
    int fd = ::open(File().Path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n;
    while ((n = ::read(fd, Buf.data(), Buf.size())) > 0) Sum += Buf[static_cast<size_t>(n) - 1];
    ::close(fd);
  }
  benchmark::DoNotOptimize(Sum);
  Finish(State, 0);
}

void BM_TextStreamGetLine(benchmark::State& State) {
  Int64 Lines = 0;
  for (auto _ : State) {
    auto T = TBufferStream::CreateFromFile<TTextStream>(S(File().Path), fmOpenRead);
    Lines = 0;
    while (!T->IsEof()) {
      benchmark::DoNotOptimize(T->GetLine());
      ++Lines;
    }
  }
  Finish(State, Lines);
}

void BM_TextReaderGetLine(benchmark::State& State) {
  Int64 Lines = 0;
  for (auto _ : State) {
    TTextReaderStream T(S(File().Path));
    Lines = 0;
    while (T.GetPosition() < T.GetSize()) {
      benchmark::DoNotOptimize(T.GetLine());
      ++Lines;
    }
  }
  Finish(State, Lines);
}

void BM_CSVStreamReadString(benchmark::State& State) {
  Int64 Fields = 0;
  for (auto _ : State) {
    auto C = TBufferStream::CreateFromFile<TCSVStream>(S(File().Path), fmOpenRead);
    Fields = 0;
    while (!C->IsEof()) {
      do {
        benchmark::DoNotOptimize(C->ReadString());
        ++Fields;
      } while (!C->EOLN());
      C->ReadNextRecord();
    }
  }
  Finish(State, Fields);
}

void BM_CSVReaderReadString(benchmark::State& State) {
  Int64 Fields = 0;
  for (auto _ : State) {
    TCSVReaderStream C(S(File().Path));
    C.DetectEncoding();
    Fields = 0;
    while (!C.EOLN()) {
      do {
        benchmark::DoNotOptimize(C.ReadString());
        ++Fields;
      } while (!C.EOLN());
      C.ReadNextRecord();
    }
  }
  Finish(State, Fields);
}

}  // namespace

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextStreamGetLine)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TextReaderGetLine)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CSVStreamReadString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CSVReaderReadString)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  File();  // generated before any timing starts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
