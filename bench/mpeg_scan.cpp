// Counting the frames of a five-minute 192 kbit/s MP3 with the MPEG file component (what the
// burn sizing and the scan window do) against mp3val, which also walks the file's frame
// headers, in the same run. Both must count the frames lame says it wrote.

#include "audio/mpeg/MMMPEG.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"

namespace {

constexpr int Seconds = 300;

QString Input() {
    return WorkPath("five-minutes.mp3");
}

// The audio frames lame wrote, as its tag frame counts them (a big-endian number after "Info"
// or "Xing" and four bytes of flags); -1 when the file has no such count.
int LameFrames() {
    static const int frames = [] {
        QFile file(Input());
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
        qsizetype at = head.indexOf("Info");
        if (at < 0)
            at = head.indexOf("Xing");
        if (at < 0 || at + 12 > head.size() || !(head[at + 7] & 0x01))
            return -1;
        const auto byte = [&](qsizetype i) { return int(std::uint8_t(head[at + 8 + i])); };
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }();
    return frames;
}

void BM_MpegFileScan(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        TMMMPEGFile file;
        file.SetFileName(Input());
        file.ScanFile(0, 0, nullptr);
        frames = file.Frames();
    }
    state.counters["frames"] = frames;
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    // The component counts the frames of sound, not the tag frame.
    Check(state,
          QString("the MPEG file component counts the %1 audio frames of lame's tag").arg(LameFrames()),
          frames == LameFrames() ? QString() : QString("%1 frames").arg(frames));
}

void BM_Mp3valScan(benchmark::State& state) {
    QByteArray report;
    for (auto _ : state)
        RunTool(state, "mp3val", {Input()}, &report);
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (state.error_occurred())
        return;
    const int frames = Mp3valFrames(QString::fromLocal8Bit(report));
    Check(state,
          QString("mp3val counts the %1 audio frames of lame's tag and the tag frame").arg(LameFrames()),
          frames == LameFrames() + 1 ? QString() : QString("%1 frames").arg(frames));
}

BENCHMARK(BM_MpegFileScan)->Apply(PeerTimed);
BENCHMARK(BM_Mp3valScan)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare =
                              [] {
                                  return MakeMusicMp3(Input(), Seconds, {"-b", "192"});
                              },
                          .Pairs = {{"BM_MpegFileScan", "BM_Mp3valScan", 1.0}}});
}
