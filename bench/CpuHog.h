#pragma once
// A bounded CPU hog for the benchmarks that must keep time on a busy machine: as many busy
// threads as the process may run on processors, from its start until Stop (or its end).

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

class TCpuHog {
public:
    TCpuHog() {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cores = sched_getaffinity(0, sizeof set, &set) == 0
                              ? CPU_COUNT(&set)
                              : int(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < cores; ++i)
            FThreads.emplace_back([this] {
                // Work the compiler cannot drop, checking the flag now and then.
                unsigned x = 1;
                while (!FStop.load(std::memory_order_relaxed))
                    for (int n = 0; n < 10000; ++n)
                        x = x * 1664525u + 1013904223u;
                FSink += x;
            });
    }
    ~TCpuHog() { Stop(); }
    TCpuHog(const TCpuHog&) = delete;
    TCpuHog& operator=(const TCpuHog&) = delete;

    int Threads() const { return int(FThreads.size()); }
    void Stop() {
        FStop = true;
        for (std::thread& t : FThreads)
            if (t.joinable())
                t.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::atomic<unsigned> FSink{0};
    std::vector<std::thread> FThreads;
};
