// Track verification of a 700 MB raw Mode 1 image against md5sum reading the same file:
// both read every byte and compute over it. The checker must find the image sound and the
// one damaged sector of a small image; md5sum's digest must be the image's.

#include "engine/cdtools/TrackCheckerThread.h"

#include "PeerRatio.h"
#include "TrackBench.h"

#include <QCryptographicHash>

namespace {

constexpr std::int64_t SmallSectors = 1000;

QString Image() {
    return WorkPath("image.bin");
}

// The image, and a small one with a byte of sector 500's user data changed.
bool MakeImages() {
    const QString small = WorkPath("damaged.bin");
    if (!MakeRawMode1Image(Image()) || !MakeRawMode1Image(small, SmallSectors))
        return false;
    QFile file(small);
    char byte = 0;
    return file.open(QIODevice::ReadWrite) && file.seek(500 * 2352 + 16 + 100) && file.getChar(&byte) &&
           file.seek(500 * 2352 + 16 + 100) && file.putChar(char(byte ^ 0x01));
}

void BM_VerifyMode1(benchmark::State& state) {
    const TTrackImageData track = WholeImageTrack(Image(), "Mode1");
    bool sound = true;
    for (auto _ : state)
        sound = RunTrackWorker(new TrackChecker(track, 0, BenchSectors, 1));
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
    Check(state, "the checker finds the image sound", sound);
    Check(state, "the checker finds the damaged sector of a small image",
          !RunTrackWorker(new TrackChecker(WholeImageTrack(WorkPath("damaged.bin"), "Mode1", SmallSectors), 0,
                                           SmallSectors, 1)));
}

void BM_Md5sum(benchmark::State& state) {
    QByteArray output;
    for (auto _ : state)
        RunTool(state, "md5sum", {Image()}, &output);
    state.SetBytesProcessed(state.iterations() * BenchSectors * 2352);
    if (state.error_occurred())
        return;
    static const QByteArray digest = [] {
        QFile image(Image());
        QCryptographicHash hash(QCryptographicHash::Md5);
        return image.open(QIODevice::ReadOnly) && hash.addData(&image) ? hash.result().toHex() : QByteArray();
    }();
    Check(state, "md5sum's digest is the image's", output.startsWith(digest + " "));
}

BENCHMARK(BM_VerifyMode1)->Apply(PeerTimed);
BENCHMARK(BM_Md5sum)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = MakeImages, .Pairs = {{"BM_VerifyMode1", "BM_Md5sum", 1.0}}});
}
