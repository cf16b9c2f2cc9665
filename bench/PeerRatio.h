#pragma once
// The runner of the benchmark programs. A program times our work against a peer tool doing
// the same work in the same run, checks what each of them made after timing it, and prints
// each pair's ratio with its wall and CPU times and a line for every check. Its exit code is
// 1 when a benchmark failed (an error, a check that failed, an exception), so that a wrong
// result never passes for a fast one.
//
// A program's main is BenchmarkMain; its inputs and outputs go in the run's work folder
// (WorkPath), which is removed on every way out: the end, a failure, and the signals that end
// a process.

#include "WorkFolder.h"

#include "platform/runtime/Application.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Failures and checks

// Ends the benchmark with an error (once; later calls keep the first reason).
inline void Fail(benchmark::State& state, const QString& why) {
    if (!state.error_occurred())
        state.SkipWithError(why.toStdString().c_str());
}

// Runs work with the clock stopped, inside a benchmark's timed loop. Once the benchmark has
// failed, its clock has stopped for good.
template <class TWork> void Untimed(benchmark::State& state, TWork&& work) {
    if (state.error_occurred())
        return work();
    state.PauseTiming();
    work();
    if (!state.error_occurred())
        state.ResumeTiming();
}

namespace BenchDetail {
struct TCheck {
    std::string What, Problem;
    int Runs = 0, Failed = 0;
};
inline std::vector<TCheck>& Checks() {
    static std::vector<TCheck> checks;
    return checks;
}
} // namespace BenchDetail

// Records one check of what a benchmark made (called after its timed loop, in every
// repetition): what it checks, and what is wrong (empty: nothing). A failure ends the
// benchmark with an error. Each check's line is printed once, at the end of the program.
inline bool Check(benchmark::State& state, const QString& what, const QString& problem) {
    auto& checks = BenchDetail::Checks();
    const std::string key = what.toStdString();
    auto it = std::find_if(checks.begin(), checks.end(), [&](const auto& c) { return c.What == key; });
    if (it == checks.end())
        it = checks.insert(checks.end(), BenchDetail::TCheck{key, {}, 0, 0});
    ++it->Runs;
    if (problem.isEmpty())
        return true;
    if (it->Failed++ == 0)
        it->Problem = problem.toStdString();
    Fail(state, "check failed: " + what + ": " + problem);
    return false;
}

inline bool Check(benchmark::State& state, const QString& what, bool ok) {
    return Check(state, what, ok ? QString() : QStringLiteral("not so"));
}

// ---------------------------------------------------------------------------------------------
// Peer tools

// CPU seconds (user and system) of this process's children that have ended and been waited for.
inline double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The counter in which a benchmark's peer tools leave their CPU time (per iteration); the
// report adds it to the benchmark's own.
inline constexpr const char* ChildrenCpuCounter = "children_cpu";

// Runs a tool to its end once, timed (no time limit), in folder (empty: the current one), with
// what it writes to its standard output into output (when given); its CPU time counts as the
// benchmark's. False, with the benchmark's error set, when it could not start or ended with an
// exit code other than 0.
inline bool RunTool(benchmark::State& state, const QString& program, const QStringList& args,
                    QByteArray* output = nullptr, const QString& folder = {}) {
    const double before = ChildrenCpuSeconds();
    QProcess tool;
    tool.setWorkingDirectory(folder);
    if (!output)
        tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, args);
    const bool ok =
        tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    benchmark::Counter& children = state.counters[ChildrenCpuCounter];
    children.value += ChildrenCpuSeconds() - before;
    children.flags = benchmark::Counter::kAvgIterations;
    if (output)
        *output = tool.readAllStandardOutput();
    if (!ok)
        Fail(state, program + " failed: " + QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
    return ok;
}

// The peer's side of a pair: runs the tool once per iteration and counts the input's bytes.
inline void RunPeerTool(benchmark::State& state, const QString& program, const QStringList& args,
                        const QString& input) {
    for (auto _ : state)
        if (!RunTool(state, program, args))
            break;
    state.SetBytesProcessed(state.iterations() * QFileInfo(input).size());
}

// ---------------------------------------------------------------------------------------------
// Pairs

namespace BenchDetail {
// Five repetitions of one iteration, of which the fastest counts; the CPU time is the whole
// process's (all its threads) and its tools'.
inline benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->Setup(SettleWorkFolder);
}
} // namespace BenchDetail

// Register both sides of a pair with ->Apply(PeerTimed): timed by the wall clock, the fastest of
// five runs counting, so that load from other processes on the machine weighs as little as it
// can.
inline void PeerTimed(benchmark::internal::Benchmark* b) {
    BenchDetail::Repeated(b)->UseRealTime();
}

// Register with ->Apply(PeerTimedManually) the sides of a pair whose time each run measures
// itself (State::SetIterationTime), such as how long its sound took to be heard; else as
// PeerTimed.
inline void PeerTimedManually(benchmark::internal::Benchmark* b) {
    BenchDetail::Repeated(b)->UseManualTime();
}

// Register the sides of a pair whose runs last less than a second or so and move hundreds of
// megabytes with ->Apply(PeerTimedShort): more repetitions, since a burst of load on the machine
// (others' memory and disk traffic more than their CPU) can take all five.
inline void PeerTimedShort(benchmark::internal::Benchmark* b) {
    PeerTimed(b);
    b->Repetitions(9);
}

// One comparison: our benchmark, the peer's, and the ratio aimed for.
struct TPeerPair {
    std::string Ours, Peer;
    double Target;
};

// A benchmark's figures in seconds: of a repeated one its fastest repetition's wall time and
// its least CPU time, of another its only run's.
struct TBenchFigures {
    double Wall = 0, Cpu = 0;
};

// The console report that keeps each benchmark's figures and errors: it shows a repeated
// benchmark's aggregates (and any repetition that failed), and the CPU time of the tools a
// benchmark ran within its own.
class TBenchReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (Run run : runs) {
            // Times accumulate over a run's iterations (an aggregate's over its repetitions).
            if (auto it = run.counters.find(ChildrenCpuCounter); it != run.counters.end()) {
                run.cpu_accumulated_time += it->second.value * double(run.iterations);
                run.counters.erase(it);
            }
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred)
                AddError(Key(run) + ": " + run.error_message);
            else if ((aggregate && run.aggregate_name == "min") || (!aggregate && run.repetitions <= 1))
                Figures[Key(run)] = {run.GetAdjustedRealTime() * Seconds(run),
                                     run.GetAdjustedCPUTime() * Seconds(run)};
            if (run.error_occurred || aggregate || run.repetitions <= 1)
                shown.push_back(run);
        }
        ConsoleReporter::ReportRuns(shown);
    }

    // A benchmark's name and its arguments, as in "BM_Burn" or "BM_Drop/4000".
    static std::string Key(const Run& run) {
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }

    std::map<std::string, TBenchFigures> Figures;
    // Each error once, with the runs it ended.
    std::vector<std::pair<std::string, int>> Errors;

private:
    void AddError(const std::string& error) {
        auto it = std::find_if(Errors.begin(), Errors.end(), [&](const auto& e) { return e.first == error; });
        if (it == Errors.end())
            Errors.emplace_back(error, 1);
        else
            ++it->second;
    }
    static double Seconds(const Run& run) { return 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit); }
};

namespace BenchDetail {
inline TBenchReporter*& Reporter() {
    static TBenchReporter* reporter = nullptr;
    return reporter;
}

// Prints the pairs' ratios.
inline void PrintRatios(const TBenchReporter& reporter, const std::vector<TPeerPair>& pairs) {
    for (const TPeerPair& p : pairs) {
        const auto ours = reporter.Figures.find(p.Ours), peer = reporter.Figures.find(p.Peer);
        if (ours == reporter.Figures.end() || peer == reporter.Figures.end())
            continue; // filtered out, or failed (reported with the checks)
        const TBenchFigures& a = ours->second;
        const TBenchFigures& b = peer->second;
        const double ratio = b.Wall / a.Wall;
        std::printf("%s against %s: %.2f times as fast (target %.2f, %s); wall %.3f s against %.3f s, "
                    "CPU %.3f s against %.3f s (%.2f times as little)\n",
                    p.Ours.c_str(), p.Peer.c_str(), ratio, p.Target, ratio >= p.Target ? "met" : "NOT met",
                    a.Wall, b.Wall, a.Cpu, b.Cpu, a.Cpu > 0 ? b.Cpu / a.Cpu : 0.0);
    }
}

// Prints the checks and the failures; the process's exit code.
inline int PrintChecks(const TBenchReporter& reporter) {
    int failures = 0;
    for (const TCheck& c : Checks()) {
        if (c.Failed == 0) {
            std::printf("check: %s: ok\n", c.What.c_str());
        } else {
            std::printf("check: %s: FAILED in %d of %d runs: %s\n", c.What.c_str(), c.Failed, c.Runs,
                        c.Problem.c_str());
            ++failures;
        }
    }
    for (const auto& [error, runs] : reporter.Errors) {
        std::printf("FAILED in %d run(s): %s\n", runs, error.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
} // namespace BenchDetail

// The figures of a benchmark that has run (nullptr when it has not run or failed), for a
// program's own report.
inline const TBenchFigures* BenchFigures(const std::string& name) {
    const TBenchReporter* reporter = BenchDetail::Reporter();
    if (!reporter)
        return nullptr;
    auto it = reporter->Figures.find(name);
    return it == reporter->Figures.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// The program

struct TBenchProgram {
    // Makes the input in the work folder before any benchmark runs; false ends the program with 1.
    std::function<bool()> Prepare = {};
    // The pairs whose ratios are printed.
    std::vector<TPeerPair> Pairs = {};
    // Prints the program's own figures (against its targets) after the benchmarks.
    std::function<void()> Report = {};
};

// The whole main of a benchmark program: an offscreen application, the work folder, the input,
// the benchmarks (the repetitions of all of them interleaved in random order, so that none
// runs in a quieter stretch than another), and the summary. The exit code: 0 when every
// benchmark ran and every check passed.
inline int BenchmarkMain(int argc, char** argv, const TBenchProgram& program) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    TWorkFolder work;
    if (!work.Valid()) {
        std::fprintf(stderr, "The work folder could not be made\n");
        return 1;
    }
    std::vector<std::string> args(argv, argv + argc);
    args.insert(args.begin() + 1, "--benchmark_enable_random_interleaving=true");
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    int count = int(pointers.size());
    benchmark::Initialize(&count, pointers.data());
    TBenchReporter reporter;
    BenchDetail::Reporter() = &reporter;
    int result = 0;
    try {
        if (program.Prepare && !program.Prepare()) {
            std::printf("FAILED: the input could not be made\n");
            result = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter);
        }
    } catch (const std::exception& e) {
        std::printf("FAILED: an exception ended the benchmarks: %s\n", e.what());
        result = 1;
    }
    BenchDetail::PrintRatios(reporter, program.Pairs);
    if (program.Report)
        program.Report();
    result |= BenchDetail::PrintChecks(reporter);
    benchmark::Shutdown();
    BenchDetail::Reporter() = nullptr;
    std::fflush(stdout);
    return result;
}
