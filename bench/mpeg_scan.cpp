// Counting the frames of a five-minute 192 kbit/s MP3 with the MPEG file component (what the
// burn sizing and the scan window do) against the mpg123 command decoding the same file in
// test mode, in the same run.

#include "audio/mpeg/MMMPEG.h"

#include "Music.h"
#include "PeerRatio.h"

#include <QCoreApplication>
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
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir&) {
                                 return MakeMusicMp3(Input(), 300, {"-b", "192"});
                             },
                             {{"BM_MpegFileScan", "BM_Mpg123TestMode", 20}});
}
