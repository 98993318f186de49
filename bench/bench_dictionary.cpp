// Cost of loading a data dictionary edition: what every session open of a system pays.
//
//   BM_DictionaryLoad/<edition>   TzvMetaData::Init of the second (0) or first (1) edition into
//       a manager: clear, every builder call with its checks, the sorted indexes, the link marks
//       and the reverse relation lists. Target: under 5 ms.
//   BM_IdentFind                  one identifier look-up by code in a loaded manager.
#include <benchmark/benchmark.h>

#include "ZvMetaData.h"
#include "ZvMetaRegistration.h"

namespace {

using namespace ledgora;

void BM_DictionaryLoad(benchmark::State& State) {
  RegisterDataDictionary();
  TzvMetaData* version = TzvMetaDataList::Find(State.range(0) == 0 ? u"080Q" : u"080H", true);
  TzvMetaManager manager;
  for (auto _ : State) {
    version->Init(manager);
    benchmark::DoNotOptimize(manager.Relations.Count());
  }
  State.counters["declarations"] = manager.Relations.Count() + manager.IDRelations.Count() + manager.Idents.Count();
}
BENCHMARK(BM_DictionaryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IdentFind(benchmark::State& State) {
  RegisterDataDictionary();
  TzvMetaManager& m = TzvMetaDataList::FindManager(u"080Q", true);
  const String codes[] = {u"ARCUST", u"glacct", u"ICTRKDTL", u"NOSUCH"};
  size_t i = 0;
  for (auto _ : State) benchmark::DoNotOptimize(m.Idents.Find(codes[i++ & 3]));
}
BENCHMARK(BM_IdentFind);

}  // namespace

BENCHMARK_MAIN();
