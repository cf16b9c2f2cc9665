// A whole session-at-once burn of an 80-minute audio disc through the emulated recorder,
// command by command as the burner sends it: how many times faster than a real 1x burn it
// runs (seconds of disc written per second), and the process's peak memory, which must not
// grow with the disc. The write parameters keep the recorder's underrun protection, as the
// burner's do, so that a stall of the loaded machine pauses the write instead of ruining the
// disc. Afterwards every sector is read back from the disc and compared with what was sent.

#include "platform/emudrive/EmulatedDrive.h"

#include "PeerRatio.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t Sectors = 79 * 60 * 75 + 57 * 75; // track 1 from 00:02:00 to 79:59:00
constexpr int Chunk = 26;
constexpr double DiscSeconds = (Sectors + 150) / 75.0;

std::uint8_t B(std::int64_t v, int shift) {
    return static_cast<std::uint8_t>(v >> shift);
}

// Sends one command (data goes out with it, or comes back into it); what went wrong, if anything.
QString Execute(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb,
                std::vector<std::uint8_t>* data, TScsiCommand::TDirection direction = TScsiCommand::Out) {
    TScsiCommand c;
    std::copy(cdb.begin(), cdb.end(), c.Cdb);
    c.CdbLength = static_cast<std::uint8_t>(cdb.size());
    if (data) {
        c.Direction = direction;
        c.Buffer = data->data();
        c.Length = static_cast<std::uint32_t>(data->size());
    }
    drive.Execute(c);
    if (c.RequestStatus == SS_COMP)
        return {};
    return QString("command %1h failed, sense %2h/%3h/%4h")
        .arg(c.Cdb[0], 2, 16, QChar('0'))
        .arg(c.Sense[2] & 0x0F, 1, 16)
        .arg(c.Sense[12], 2, 16, QChar('0'))
        .arg(c.Sense[13], 2, 16, QChar('0'));
}

// The audio sent for the sector at lba: a pattern that differs from sector to sector.
void FillSector(std::uint8_t* sector, std::int32_t lba) {
    std::memset(sector, 0, 2352);
    for (int i = 0; i < 2352; i += 64)
        sector[i] = static_cast<std::uint8_t>(lba * 7 + i);
}

// The write parameters (session at once, raw audio) and the cue sheet, as the burner sends them.
QString StartSession(TEmulatedDrive& drive) {
    // The capabilities page tells whether the recorder protects against underruns.
    std::vector<std::uint8_t> capabilities(64);
    if (QString error = Execute(drive, {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, B(capabilities.size(), 0), 0},
                                &capabilities, TScsiCommand::In);
        !error.isEmpty())
        return error;
    const bool underrunFree = capabilities[8 + 4] & 0x80;

    const QByteArray defaults = drive.DefaultPage05();
    std::vector<std::uint8_t> select(8 + defaults.size(), 0);
    std::memcpy(select.data() + 8, defaults.constData(), defaults.size());
    select[8 + 2] = 0x02 | (underrunFree ? 0x40 : 0x00);
    select[8 + 3] = 0x00;
    select[8 + 4] = 0x00;
    if (QString error = Execute(drive, {0x55, 0x10, 0, 0, 0, 0, 0, 0, B(select.size(), 0), 0}, &select);
        !error.isEmpty())
        return error;

    const std::int32_t end = Sectors + 150;
    // clang-format off
    std::vector<std::uint8_t> sheet = {
        0x01, 0,    0, 0x01, 0, 0,                 0,                      0,                  // lead-in
        0x01, 1,    0, 0x00, 0, 0,                 0,                      0,                  // track 1, index 0
        0x01, 1,    1, 0x00, 0, 0,                 2,                      0,                  // index 1
        0x01, 0xAA, 1, 0x01, 0, B(end / 4500, 0), B(end / 75 % 60, 0), B(end % 75, 0)};   // lead-out
    // clang-format on
    return Execute(drive, {0x5D, 0, 0, 0, 0, 0, 0, 0, B(sheet.size(), 0), 0}, &sheet);
}

// The session from the pregap to the end, then the disc closed.
QString WriteSession(TEmulatedDrive& drive) {
    std::vector<std::uint8_t> data;
    for (std::int32_t lba = -150; lba < Sectors; lba += Chunk) {
        const int n = std::min<std::int32_t>(Chunk, Sectors - lba);
        data.resize(std::size_t(n) * 2352);
        for (int i = 0; i < n; ++i)
            FillSector(data.data() + std::size_t(i) * 2352, lba + i);
        if (QString error = Execute(
                drive, {0x2A, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, B(n, 0), 0}, &data);
            !error.isEmpty())
            return QString("at sector %1: ").arg(lba) + error;
    }
    if (QString error = Execute(drive, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr); !error.isEmpty())
        return error;
    if (drive.Disc()->Status() != TDiscStatus::Complete)
        return "the disc is not complete";
    return {};
}

void CheckDisc(benchmark::State& state, const TDisc& disc) {
    const auto& tracks = disc.Tracks();
    Check(state, QString("the disc holds one audio track of %1 sectors").arg(Sectors),
          tracks.size() == 1 && !tracks[0].Data() && tracks[0].Start == 0 && tracks[0].End == Sectors);
    std::uint8_t expected[2352], main[2352], sub[16];
    QString problem;
    for (std::int32_t lba = 0; lba < Sectors && problem.isEmpty(); ++lba) {
        FillSector(expected, lba);
        if (!disc.ReadSector(lba, main, sub))
            problem = QString("sector %1 does not read").arg(lba);
        else if (std::memcmp(main, expected, sizeof main) != 0)
            problem = QString("sector %1 differs").arg(lba);
    }
    Check(state, "every sector of the disc reads back as it was sent", problem);
}

void BM_SessionAtOnce80Minutes(benchmark::State& state) {
    const QString discFile = WorkPath("burn.disc");
    // The disc file goes on every way out of here.
    struct TRemove {
        QString Path;
        ~TRemove() { QFile::remove(Path); }
    } removeDisc{discFile};
    TEmulatedDrive drive(*ProfileByName("standard"));
    drive.InsertDisc(TDisc::Recordable(TMedium::CdR80, discFile, nullptr));
    if (QString error = StartSession(drive); !error.isEmpty())
        return Fail(state, "starting the session: " + error);
    QString error;
    for (auto _ : state)
        error = WriteSession(drive);
    if (!error.isEmpty())
        return Fail(state, error);
    state.counters["disc_seconds_per_second"] = benchmark::Counter(DiscSeconds, benchmark::Counter::kIsRate);
    state.counters["stalls_waited_out"] = drive.Writer().StallsWaitedOut();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_memory_MB"] = usage.ru_maxrss / 1024.0;
    state.SetBytesProcessed(std::int64_t(Sectors + 150) * 2352);
    CheckDisc(state, *drive.Disc());
}
BENCHMARK(BM_SessionAtOnce80Minutes)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv, {.Report = [] {
            if (const TBenchFigures* burn = BenchFigures("BM_SessionAtOnce80Minutes"))
                std::printf(
                    "80-minute session-at-once burn through the emulated recorder: %.0f times a 1x burn; "
                    "wall %.2f s, CPU %.2f s\n",
                    DiscSeconds / burn->Wall, burn->Wall, burn->Cpu);
        }});
}
