#pragma once
// Growth benchmarks on the runner of PeerRatio.h: the same work at several sizes (the
// benchmark's argument), 1x, 2x and 4x and perhaps a size with an allowance of its own. The
// report gives the time per unit of work at the smallest and the largest of the 1x-4x sizes
// and their ratio: about 1 when the cost grows with the work, 4 when it grows with its square.

#include "PeerRatio.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Registers the sizes, each repeated as a pair's sides are (PeerTimed).
template <std::int64_t... Sizes> void GrowthTimed(benchmark::internal::Benchmark* b) {
    (b->Arg(Sizes), ...);
    PeerTimed(b);
}

// For sizes that last a fraction of a second and move much memory: repeated as a short pair's
// sides are (PeerTimedShort).
template <std::int64_t... Sizes> void GrowthTimedShort(benchmark::internal::Benchmark* b) {
    (b->Arg(Sizes), ...);
    PeerTimedShort(b);
}

// The wall time of name at size, in seconds; 0 when it did not run or failed.
inline double GrowthSeconds(const std::string& name, std::int64_t size) {
    const TBenchFigures* figures = BenchFigures(name + "/" + std::to_string(size));
    return figures ? figures->Wall : 0;
}

// Prints the time per unit (what one unit of work is: "file", "item") at small and at large,
// and their ratio against the most it may be.
inline void PrintGrowth(const std::string& name, const char* unit, std::int64_t small, std::int64_t large,
                        double maxRatio) {
    const double a = GrowthSeconds(name, small), b = GrowthSeconds(name, large);
    if (a <= 0 || b <= 0)
        return; // filtered out, or failed (reported with the checks)
    const double perSmall = a / double(small), perLarge = b / double(large), ratio = perLarge / perSmall;
    std::printf("%s: %.2f us per %s at %lld, %.2f us at %lld: ratio %.2f (target at most %.2f) %s\n",
                name.c_str(), perSmall * 1e6, unit, static_cast<long long>(small), perLarge * 1e6,
                static_cast<long long>(large), ratio, maxRatio, ratio <= maxRatio ? "met" : "NOT met");
}

// Prints the time at size against the seconds allowed.
inline void PrintAllowance(const std::string& name, std::int64_t size, double allowed) {
    const double seconds = GrowthSeconds(name, size);
    if (seconds <= 0)
        return;
    std::printf("%s at %lld: %.2f s (target at most %.2f s) %s\n", name.c_str(), static_cast<long long>(size),
                seconds, allowed, seconds <= allowed ? "met" : "NOT met");
}
