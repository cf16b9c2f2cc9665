#pragma once
// Growth benchmarks: the same work at 1x, 2x and 4x its size (the size is the benchmark's
// argument), each size repeated and its fastest repetition kept. Prints the time per unit of
// work at every size and the ratio of the largest size's time per unit to the smallest's:
// about 1 when the cost grows with the work, 4 when it grows with its square. Allowances
// name a size that must be done within so many seconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TGrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                FSeconds[{run.run_name.function_name, std::stoll(run.run_name.args)}] =
                    run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The fastest repetition of name at size, in seconds; 0 when it did not run.
    double Seconds(const std::string& name, std::int64_t size) const {
        auto it = FSeconds.find({name, size});
        return it == FSeconds.end() ? 0 : it->second;
    }

private:
    std::map<std::pair<std::string, std::int64_t>, double> FSeconds;
};

// Registers the sizes, each run once per repetition, the fastest of five kept.
template <std::int64_t... Sizes> void GrowthTimed(benchmark::internal::Benchmark* b) {
    (b->Arg(Sizes), ...);
    b->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->DisplayAggregatesOnly();
}

// One benchmark's sizes: the first is 1x, the last the size whose time per unit is compared.
struct TGrowthSeries {
    std::string Benchmark;
    std::string Unit; // what one unit of work is, for the printout ("file", "item")
    std::int64_t Small, Large;
    double MaxRatio;
};

// A size that must be done within Seconds.
struct TGrowthAllowance {
    std::string Benchmark;
    std::int64_t Size;
    double Seconds;
};

// Runs the registered benchmarks (after benchmark::Initialize) and prints the series' ratios
// and the allowances.
inline int RunGrowthBenchmarks(const std::vector<TGrowthSeries>& series,
                               const std::vector<TGrowthAllowance>& allowances) {
    TGrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const TGrowthSeries& s : series) {
        const double small = reporter.Seconds(s.Benchmark, s.Small),
                     large = reporter.Seconds(s.Benchmark, s.Large);
        if (small <= 0 || large <= 0)
            continue; // filtered out
        const double perSmall = small / double(s.Small), perLarge = large / double(s.Large);
        const double ratio = perLarge / perSmall;
        std::printf("%s: %.2f us per %s at %lld, %.2f us at %lld: ratio %.2f (target at most %.2f) %s\n",
                    s.Benchmark.c_str(), perSmall * 1e6, s.Unit.c_str(), static_cast<long long>(s.Small),
                    perLarge * 1e6, static_cast<long long>(s.Large), ratio, s.MaxRatio,
                    ratio <= s.MaxRatio ? "met" : "NOT met");
    }
    for (const TGrowthAllowance& a : allowances) {
        const double seconds = reporter.Seconds(a.Benchmark, a.Size);
        if (seconds <= 0)
            continue;
        std::printf("%s at %lld: %.2f s (target at most %.2f s) %s\n", a.Benchmark.c_str(),
                    static_cast<long long>(a.Size), seconds, a.Seconds,
                    seconds <= a.Seconds ? "met" : "NOT met");
    }
    return 0;
}
