// Counting the frames of a five-minute 192 kbit/s MP3 with the MPEG file component (what the
// burn sizing and the scan window do) against the mpg123 command decoding the same file in
// test mode, in the same run.

#include "audio/mpeg/MMMPEG.h"

#include "PeerRatio.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes.mp3");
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
}

void BM_Mpg123TestMode(benchmark::State& state) {
    RunPeerTool(state, "mpg123", {"-q", "-t", Input()}, Input());
}

BENCHMARK(BM_MpegFileScan)->Apply(PeerTimed);
BENCHMARK(BM_Mpg123TestMode)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    // Music-like input: two tones and noise.
    const QString wav = dir.filePath("five-minutes.wav");
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300", "sine",
                                  "440", "sine", "660", "pinknoise", "vol", "0.3"}) != 0 ||
        QProcess::execute("lame", {"--quiet", "-b", "192", wav, Input()}) != 0)
        return 1;
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_MpegFileScan", "BM_Mpg123TestMode", 20);
}
