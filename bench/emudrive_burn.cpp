// A whole session-at-once burn of an 80-minute audio disc through the emulated recorder,
// command by command as the burner sends it: how many times faster than a real 1x burn it
// runs (seconds of disc written per second), and the process's peak memory, which must not grow with the
// disc.

#include "platform/emudrive/EmulatedDrive.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

void Execute(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb, std::vector<std::uint8_t>* out) {
    TScsiCommand c;
    std::copy(cdb.begin(), cdb.end(), c.Cdb);
    c.CdbLength = static_cast<std::uint8_t>(cdb.size());
    if (out) {
        c.Direction = TScsiCommand::Out;
        c.Buffer = out->data();
        c.Length = static_cast<std::uint32_t>(out->size());
    }
    drive.Execute(c);
    if (c.RequestStatus != SS_COMP)
        throw std::runtime_error("command failed");
}

std::uint8_t B(std::int64_t v, int shift) {
    return static_cast<std::uint8_t>(v >> shift);
}

void BM_SessionAtOnce80Minutes(benchmark::State& state) {
    const std::int32_t sectors = 79 * 60 * 75 + 57 * 75; // track 1 from 00:02:00 to 79:59:00
    const int chunk = 26;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TEmulatedDrive drive(*ProfileByName("standard"));
        drive.InsertDisc(TDisc::Recordable(TMedium::CdR80, dir.filePath("burn.disc"), nullptr));
        const QByteArray defaults = drive.DefaultPage05();
        std::vector<std::uint8_t> select(8 + defaults.size(), 0);
        std::memcpy(select.data() + 8, defaults.constData(), defaults.size());
        select[8 + 2] = 0x02;
        select[8 + 3] = 0x00;
        select[8 + 4] = 0x00;
        Execute(drive, {0x55, 0x10, 0, 0, 0, 0, 0, 0, B(select.size(), 0), 0}, &select);
        const std::int32_t end = sectors + 150;
        std::vector<std::uint8_t> sheet = {0x01,
                                           0,
                                           0,
                                           0x01,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0x01,
                                           1,
                                           0,
                                           0x00,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0x01,
                                           1,
                                           1,
                                           0x00,
                                           0,
                                           0,
                                           2,
                                           0,
                                           0x01,
                                           0xAA,
                                           1,
                                           0x01,
                                           0,
                                           B(end / 4500, 0),
                                           B(end / 75 % 60, 0),
                                           B(end % 75, 0)};
        Execute(drive, {0x5D, 0, 0, 0, 0, 0, 0, 0, B(sheet.size(), 0), 0}, &sheet);
        std::vector<std::uint8_t> data(chunk * 2352);
        state.ResumeTiming();

        for (std::int32_t lba = -150; lba < sectors; lba += chunk) {
            const int n = std::min<std::int32_t>(chunk, sectors - lba);
            data.resize(n * 2352);
            for (size_t i = 0; i < data.size(); i += 64)
                data[i] = static_cast<std::uint8_t>(lba + i);
            Execute(drive, {0x2A, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, B(n, 0), 0}, &data);
        }
        Execute(drive, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr);
        if (drive.Disc()->Status() != TDiscStatus::Complete)
            state.SkipWithError("the disc is not complete");
        state.PauseTiming();
        drive.RemoveDisc();
        state.ResumeTiming();
    }
    const double seconds = (sectors + 150) / 75.0;
    state.counters["disc_seconds_per_second"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_memory_MB"] = usage.ru_maxrss / 1024.0;
    state.SetBytesProcessed(state.iterations() * std::int64_t(sectors + 150) * 2352);
}
BENCHMARK(BM_SessionAtOnce80Minutes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
