#pragma once
// Runs the registered benchmarks and prints how fast ours is against a peer tool
// measured in the same run: the peer's real time divided by ours (above 1: faster).
// Register both with ->Apply(PeerTimed), which repeats them and keeps the fastest repetition,
// so that load from other processes on the machine weighs as little as it can.

#include "platform/runtime/Application.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TPeerRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                FSeconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Seconds(const std::string& name) const {
        auto it = FSeconds.find(name);
        return it == FSeconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> FSeconds;
};

inline void PeerTimed(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->DisplayAggregatesOnly();
}

// The peer's side of a pair: runs the tool to its end once per iteration (a failure or an
// exit code other than 0 ends the benchmark with an error) and counts the input file's bytes.
inline void RunPeerTool(benchmark::State& state, const QString& program, const QStringList& args,
                        const QString& input) {
    for (auto _ : state) {
        QProcess tool;
        tool.start(program, args);
        if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
            state.SkipWithError((program + " failed").toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(input).size());
}

// Initializes the benchmark library with the repetitions of ours and the peer's
// interleaved in random order, so that neither runs in a quieter stretch than the other.
inline void InitializePeerBenchmark(int argc, char** argv) {
    static std::vector<std::string> args(argv, argv + argc);
    static std::vector<char*> pointers;
    args.insert(args.begin() + 1, "--benchmark_enable_random_interleaving=true");
    for (std::string& a : args)
        pointers.push_back(a.data());
    int count = int(pointers.size());
    benchmark::Initialize(&count, pointers.data());
}

// One comparison: our benchmark, the peer's, and the ratio aimed for.
struct TPeerPair {
    std::string Ours, Peer;
    double Target;
};

// Call after InitializePeerBenchmark; prints each pair's ratio and returns the process's exit code.
inline int RunWithPeerRatios(const std::vector<TPeerPair>& pairs) {
    TPeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const TPeerPair& p : pairs) {
        const double a = reporter.Seconds(p.Ours), b = reporter.Seconds(p.Peer);
        if (a <= 0 || b <= 0)
            continue; // filtered out
        std::printf("%s against %s: %.2f times as fast (target %.2f)\n", p.Ours.c_str(), p.Peer.c_str(),
                    b / a, p.Target);
    }
    return 0;
}

inline int RunWithPeerRatio(const std::string& ours, const std::string& peer, double target) {
    return RunWithPeerRatios({{ours, peer, target}});
}

// The whole main of a comparing program: an offscreen application, a work folder for the
// run (workDir points at it while the benchmarks run), the input that prepare makes there
// (false ends the program with 1), and the pairs' ratios.
inline int PeerBenchmarkMain(int argc, char** argv, QTemporaryDir*& workDir,
                             const std::function<bool(const QTemporaryDir& dir)>& prepare,
                             const std::vector<TPeerPair>& pairs) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    if (!prepare(dir))
        return 1;
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatios(pairs);
}
