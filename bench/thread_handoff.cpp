// The cost of a worker's synchronous call into the GUI thread, which the burn's
// producer and writer make for every log line and progress step.

#include "platform/runtime/Application.h"
#include "platform/runtime/Threads.h"

#include <benchmark/benchmark.h>

namespace {
class TCaller : public TThread {
public:
    explicit TCaller(int calls) : FCalls(calls) {}
    int Served = 0;

protected:
    void Execute() override {
        for (int i = 0; i < FCalls; ++i)
            Synchronize([this] { ++Served; });
    }

private:
    int FCalls;
};

void BM_SynchronizeRoundTrip(benchmark::State& state) {
    const int calls = 1000;
    for (auto _ : state) {
        TCaller caller(calls);
        caller.Start();
        caller.WaitFor();
        benchmark::DoNotOptimize(caller.Served);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_SynchronizeRoundTrip)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
