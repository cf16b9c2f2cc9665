// The cost of a worker's synchronous call into the GUI thread, which the burn's producer and
// writer make for every log line and progress step. Every call must have run.

#include "platform/runtime/Threads.h"

#include "PeerRatio.h"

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
    bool allServed = true;
    for (auto _ : state) {
        TCaller caller(calls);
        caller.Start();
        caller.WaitFor();
        allServed = allServed && caller.Served == calls;
    }
    state.SetItemsProcessed(state.iterations() * calls);
    Check(state, "every synchronous call ran in the GUI thread", allServed);
}
BENCHMARK(BM_SynchronizeRoundTrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv, {});
}
