// Throughput of the sector codec on one core: building scrambled Mode 1 sectors (what a raw
// disc-at-once burn does for every data sector) and checking Mode 1 sectors (what track
// verification does), each beside the reference encoder doing the same work, with the ratio
// printed at the end. Bytes are counted as 2,352-byte raw sectors.

#include "engine/sectors/Calculations.h"
#include "engine/sectors/EdcEcc.h"
#include "engine/sectors/Scramble.h"
#include "platform/emudrive/Ecma130.h"

#include "PeerRatio.h"

#include <QStringList>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
// One iteration of each benchmark handles this many sectors, 64 x 2,352 = 150,528 raw bytes. The
// loops, SetBytes and the report all count on it, so a loop that did a different amount of work
// would show a wrong speed.
constexpr int Sectors = 64;

// The fixed seed gives the same bytes on every call. BM_Mode1Encode and ReferenceSectors call this
// separately, and their sectors can only match because of it.
std::vector<std::uint8_t> UserData() {
    std::vector<std::uint8_t> user(std::size_t(Sectors) * Mode1SectorSize);
    std::mt19937 random(7);
    for (std::uint8_t& b : user)
        b = std::uint8_t(random());
    return user;
}

// Sector i is encoded at address i, the same number the benchmarks pass to the codec; a different
// one would change the header and the codes computed over it.
std::vector<std::uint8_t> ReferenceSectors(bool scrambled) {
    std::vector<std::uint8_t> user = UserData(), sectors(std::size_t(Sectors) * RawSectorSize);
    for (int i = 0; i < Sectors; ++i) {
        std::uint8_t* sector = sectors.data() + std::size_t(i) * RawSectorSize;
        Ecma130::EncodeSector(sector, i, Ecma130::TSectorKind::Mode1,
                              user.data() + std::size_t(i) * Mode1SectorSize);
        // The encode benchmark compares against scrambled sectors, while the check benchmarks need
        // them plain.
        if (scrambled)
            Ecma130::Scramble(sector);
    }
    return sectors;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Sectors * RawSectorSize);
}

void BM_Mode1Encode(benchmark::State& state) {
    std::vector<std::uint8_t> user = UserData(), sectors(std::size_t(Sectors) * RawSectorSize);
    for (auto _ : state)
        for (int i = 0; i < Sectors; ++i) {
            std::uint8_t* sector = sectors.data() + std::size_t(i) * RawSectorSize;
            // User data follows 12 sync and 4 header bytes. It is copied afresh in each pass
            // because ScrambleSector changed the sector in place; without the copy, the second
            // pass would encode scrambled data.
            std::memcpy(sector + 16, user.data() + std::size_t(i) * Mode1SectorSize, Mode1SectorSize);
            EncodeMode1Sector(sector, i);
            // Scrambling must come last, since the error codes are computed over the plain bytes.
            ScrambleSector(sector);
            benchmark::DoNotOptimize(sector);
        }
    // Compared outside the timed loop, so this covers the sectors left by the last pass.
    Check(state, "the encoded sectors are the reference encoder's", sectors == ReferenceSectors(true));
    SetBytes(state);
}

void BM_Mode1EncodeReference(benchmark::State& state) {
    std::vector<std::uint8_t> user = UserData(), sectors(std::size_t(Sectors) * RawSectorSize);
    for (auto _ : state)
        for (int i = 0; i < Sectors; ++i) {
            std::uint8_t* sector = sectors.data() + std::size_t(i) * RawSectorSize;
            Ecma130::EncodeSector(sector, i, Ecma130::TSectorKind::Mode1,
                                  user.data() + std::size_t(i) * Mode1SectorSize);
            Ecma130::Scramble(sector);
            benchmark::DoNotOptimize(sector);
        }
    SetBytes(state);
}

void BM_Mode1Check(benchmark::State& state) {
    std::vector<std::uint8_t> sectors = ReferenceSectors(false);
    // Shared by all the calls and read after the loop: an empty list joins to an empty string,
    // which Check takes as no problem.
    QStringList memo;
    for (auto _ : state)
        for (int i = 0; i < Sectors; ++i)
            benchmark::DoNotOptimize(
                CheckMode1Sector(sectors.data() + std::size_t(i) * RawSectorSize, i, memo));
    Check(state, "the check finds no fault in valid sectors", memo.join(" / "));
    SetBytes(state);
}

void BM_Mode1CheckReference(benchmark::State& state) {
    std::vector<std::uint8_t> sectors = ReferenceSectors(false);
    for (auto _ : state)
        for (int i = 0; i < Sectors; ++i)
            benchmark::DoNotOptimize(
                Ecma130::CheckSector(sectors.data() + std::size_t(i) * RawSectorSize, i));
    SetBytes(state);
}

// The report looks these up by name, pairing each with the same name plus "Reference", so renaming
// one means renaming the other and the table in main.
BENCHMARK(BM_Mode1Encode);
BENCHMARK(BM_Mode1EncodeReference);
BENCHMARK(BM_Mode1Check);
BENCHMARK(BM_Mode1CheckReference);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv, {.Report = [] {
                             // Encoding must keep far ahead of a 52x CD write (7.8 MB/s) so that raw burns
                             // are never held up by the host; checking has no target of its own.
                             const struct {
                                 const char* name;
                                 // Zero means no target, and no verdict is printed.
                                 double targetMBs;
                             } results[] = {{"BM_Mode1Encode", 400}, {"BM_Mode1Check", 0}};
                             for (const auto& r : results) {
                                 const std::string ours = r.name, reference = ours + "Reference";
                                 const TBenchFigures *a = BenchFigures(ours), *b = BenchFigures(reference);
                                 // A pair lacking figures for either side is skipped, which also
                                 // keeps the null pointers from being read below.
                                 if (!a || !b)
                                     continue;
                                 // Megabytes per iteration, 0.150528, divided by the wall seconds
                                 // of one iteration: 0.0003 s would give about 502 MB/s, which
                                 // meets the target of 400.
                                 const double bytes = double(Sectors) * RawSectorSize / 1e6;
                                 const double oursMBs = bytes / a->Wall, referenceMBs = bytes / b->Wall;
                                 std::printf("%s: %.0f MB/s, %.1f times the reference encoder (%.0f MB/s)",
                                             r.name, oursMBs, oursMBs / referenceMBs, referenceMBs);
                                 if (r.targetMBs > 0)
                                     std::printf("; target %.0f MB/s %s", r.targetMBs,
                                                 oursMBs >= r.targetMBs ? "met" : "NOT met");
                                 std::printf("\n");
                             }
                         }});
}
