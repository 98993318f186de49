// A console reporter that also keeps the time per iteration of each run by benchmark name,
// for the engine/peer ratios a benchmark program prints after its runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  // The ratio of two runs' times; 0 when either is missing.
  double Ratio(const std::string& Engine, const std::string& Peer) const {
    const auto e = Times.find(Engine);
    const auto p = Times.find(Peer);
    return e != Times.end() && p != Times.end() && p->second > 0 ? e->second / p->second : 0;
  }
  std::map<std::string, double> Times;
};
