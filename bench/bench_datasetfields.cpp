// Typed field access against direct reads of the same row images. A dataset of 100,000 rows
// of 8 fields (float, integer or text) is read through AsFloat, AsInteger and AsString while
// it walks the rows, beside a loop that reads the row images directly (null flag and value
// bytes) and one that also copies each row into a record buffer first, as a cursor does.
// Writes go through AsFloat with rounding on one record in edit state, beside direct rounding
// and stores. Display text of float fields is compared with snprintf("%.15g"). Compare the
// items per second of each pair: typed reads aim at 3x the direct time, display text at 2x.
// Read/WalkOnly and Read/AsFloatOneRecord split a read into navigation and field access, and
// VirtualChainFloor is the cost of three virtual calls per value, the least any typed field
// protocol pays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "../tests/support/RowDataSet.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uMathUtils.h"

namespace {

using namespace ledgora;
using test::TRowDataSet;

constexpr int kRows = 100000;
constexpr int kFields = 8;

enum Kind { kFloat, kInteger, kText };

struct Table {
  TRowDataSet ds;
  std::vector<TField*> fields;
  explicit Table(Kind K) {
    for (int f = 0; f < kFields; ++f) {
      const String name = u"F" + IntToStr(f);
      if (K == kFloat) fields.push_back(ds.Add<TnFloatField>(name));
      else if (K == kInteger) fields.push_back(ds.Add<TnIntegerField>(name));
      else fields.push_back(ds.Add<TnStringField>(name, 12));
    }
    std::mt19937 rng(2026);
    for (int r = 0; r < kRows; ++r) {
      Byte* row = ds.AddRawRow();
      for (int f = 0; f < kFields; ++f) {
        const TnFieldDef* d = ds.Defs.GetItem(f);
        Byte* slot = row + d->GetOffset();
        slot[0] = 1;
        const double v = static_cast<double>(rng() % 1000000) / 100.0;
        if (K == kFloat) std::memcpy(slot + 1, &v, 8);
        else if (K == kInteger) {
          const Integer i = static_cast<Integer>(rng());
          std::memcpy(slot + 1, &i, 4);
        } else {
          std::snprintf(reinterpret_cast<char*>(slot + 1), 13, "T%09u", static_cast<unsigned>(rng() % 1000000000));
        }
      }
    }
    ds.Open();
  }
};

template <Kind K>
void BM_DatasetRead(benchmark::State& State) {
  static Table t(K);
  for (auto _ : State) {
    double sum = 0;
    size_t len = 0;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) {
      for (TField* f : t.fields) {
        if constexpr (K == kFloat) sum += f->GetAsFloat();
        else if constexpr (K == kInteger) sum += f->GetAsInteger();
        else len += f->GetAsString().size();
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(len);
  }
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

// The walk alone, to tell navigation from field access.
void BM_DatasetWalk(benchmark::State& State) {
  static Table t(kFloat);
  for (auto _ : State) {
    size_t n = 0;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}

// Field access alone: the same 8 fields read 100,000 times on one record.
void BM_DatasetReadOneRecord(benchmark::State& State) {
  static Table t(kFloat);
  t.ds.First();
  for (auto _ : State) {
    double sum = 0;
    for (int r = 0; r < kRows; ++r)
      for (TField* f : t.fields) sum += f->GetAsFloat();
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

// The floor of any typed field: three virtual calls (typed getter, value read, dataset read)
// over one slot, with nothing else; shows what dispatch alone costs on this machine.
struct FloorSource {
  virtual ~FloorSource() = default;
  virtual bool Read(int No, void* Buffer);
  Byte Row[kFields * 9] = {};
};
struct FloorField {
  virtual ~FloorField() = default;
  FloorSource* Source = nullptr;
  int No = 0;
  virtual double AsFloat();
  virtual bool Value(double& V);
};
__attribute__((noinline)) bool FloorSource::Read(int No, void* Buffer) {
  const Byte* slot = Row + No * 9;
  if (!slot[0]) return false;
  if (Buffer) std::memcpy(Buffer, slot + 1, 8);
  return true;
}
__attribute__((noinline)) bool FloorField::Value(double& V) {
  Byte b[8];
  if (!Source->Read(No, b)) return V = 0, false;
  std::memcpy(&V, b, 8);
  return true;
}
__attribute__((noinline)) double FloorField::AsFloat() {
  double v;
  Value(v);
  return v;
}

void BM_VirtualChainFloor(benchmark::State& State) {
  FloorSource source;
  std::vector<std::unique_ptr<FloorField>> fields;
  for (int f = 0; f < kFields; ++f) {
    source.Row[f * 9] = 1;
    fields.push_back(std::make_unique<FloorField>());
    fields.back()->Source = &source;
    fields.back()->No = f;
  }
  for (auto _ : State) {
    double sum = 0;
    for (int r = 0; r < kRows; ++r)
      for (auto& f : fields) sum += f->AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

template <Kind K, bool CopyRow>
void BM_DirectRead(benchmark::State& State) {
  static Table t(K);
  std::vector<Byte> buffer(static_cast<size_t>(t.ds.Defs.Size()));
  std::vector<Integer> offsets;
  for (int f = 0; f < kFields; ++f) offsets.push_back(t.ds.Defs.GetItem(f)->GetOffset());
  for (auto _ : State) {
    double sum = 0;
    size_t len = 0;
    for (const auto& row : t.ds.Rows) {
      const Byte* image = row.Image.data();
      if (CopyRow) {
        std::memcpy(buffer.data(), image, buffer.size());
        image = buffer.data();
      }
      for (Integer off : offsets) {
        const Byte* slot = image + off;
        if (!slot[0]) continue;
        if constexpr (K == kFloat) {
          double v;
          std::memcpy(&v, slot + 1, 8);
          sum += v;
        } else if constexpr (K == kInteger) {
          Integer v;
          std::memcpy(&v, slot + 1, 4);
          sum += v;
        } else {
          // What a caller of the text needs: UTF-16 text of the ANSI bytes.
          const char* p = reinterpret_cast<const char*>(slot + 1);
          String s;
          for (size_t n = strnlen(p, 12), i = 0; i < n; ++i) s.push_back(static_cast<unsigned char>(p[i]));
          len += s.size();
        }
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(len);
  }
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

void BM_DatasetWriteRounded(benchmark::State& State) {
  static Table t(kFloat);
  for (TField* f : t.fields) static_cast<TnFloatField*>(f)->UseRounding = true;
  t.ds.First();
  t.ds.Edit();
  double x = 0.123456;
  for (auto _ : State) {
    for (int r = 0; r < kRows; ++r) {
      for (TField* f : t.fields) f->SetAsFloat(x);
      x += 1.0078125;
    }
  }
  t.ds.Cancel();
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

void BM_DirectWriteRounded(benchmark::State& State) {
  std::vector<Byte> row(static_cast<size_t>(kFields) * 9);
  double x = 0.123456;
  for (auto _ : State) {
    for (int r = 0; r < kRows; ++r) {
      for (int f = 0; f < kFields; ++f) {
        const double v = RoundToDecimals(x, 8);
        row[static_cast<size_t>(f) * 9] = 1;
        std::memcpy(row.data() + f * 9 + 1, &v, 8);
      }
      x += 1.0078125;
    }
    benchmark::DoNotOptimize(row.data());
  }
  State.SetItemsProcessed(State.iterations() * kRows * kFields);
}

void BM_FloatDisplayText(benchmark::State& State) {
  static Table t(kFloat);
  t.ds.First();
  size_t len = 0;
  for (auto _ : State) {
    for (TField* f : t.fields) len += f->GetDisplayText().size();
  }
  benchmark::DoNotOptimize(len);
  State.SetItemsProcessed(State.iterations() * kFields);
}

void BM_SnprintfG15(benchmark::State& State) {
  static Table t(kFloat);
  t.ds.First();
  std::vector<double> values;
  for (TField* f : t.fields) values.push_back(f->GetAsFloat());
  size_t len = 0;
  char text[32];
  for (auto _ : State) {
    for (double v : values) len += static_cast<size_t>(std::snprintf(text, sizeof text, "%.15g", v));
  }
  benchmark::DoNotOptimize(len);
  State.SetItemsProcessed(State.iterations() * kFields);
}

BENCHMARK(BM_DatasetRead<kFloat>)->Name("Read/AsFloat/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatasetWalk)->Name("Read/WalkOnly/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatasetReadOneRecord)->Name("Read/AsFloatOneRecord/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualChainFloor)->Name("Read/AsFloatOneRecord/VirtualChainFloor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kFloat, false>)->Name("Read/AsFloat/DirectRowImages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kFloat, true>)->Name("Read/AsFloat/DirectCopiedRows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatasetRead<kInteger>)->Name("Read/AsInteger/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kInteger, false>)->Name("Read/AsInteger/DirectRowImages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kInteger, true>)->Name("Read/AsInteger/DirectCopiedRows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatasetRead<kText>)->Name("Read/AsString/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kText, false>)->Name("Read/AsString/DirectRowImages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead<kText, true>)->Name("Read/AsString/DirectCopiedRows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatasetWriteRounded)->Name("Write/AsFloatRounded/Dataset")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectWriteRounded)->Name("Write/AsFloatRounded/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatDisplayText)->Name("Display/Float/Field");
BENCHMARK(BM_SnprintfG15)->Name("Display/Float/snprintf15g");

}  // namespace

BENCHMARK_MAIN();
