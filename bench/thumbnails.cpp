// The image picker's thumbnails of a folder of 24 camera-sized JPEGs (4000 x 3000, made
// by cjpeg at start), decoded at reduced size through the picker's loader, against djpeg
// decoding the same files at 1/8 scale in the same run.

#include "designer/FindImage.h"
#include "platform/runtime/Application.h"

#include "PeerRatio.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QStringList Pictures;

// A photograph-like picture: soft gradients with fine detail, so that its JPEG is as large
// and as slow to decode as a camera's.
bool MakePictures(const QTemporaryDir& dir) {
    QImage picture(4000, 3000, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
            line[3 * x] = uchar(x * 255 / 4000 + noise);
            line[3 * x + 1] = uchar(y * 255 / 3000 + noise);
            line[3 * x + 2] = uchar(((x + y) / 16) % 200 + noise);
        }
    }
    const QString ppm = dir.filePath("source.ppm");
    if (!picture.save(ppm, "PPM"))
        return false;
    for (int i = 1; i <= 24; ++i) {
        const QString jpeg = dir.filePath(QString("IMG_%1.JPG").arg(i, 4, 10, QChar('0')));
        QProcess cjpeg;
        cjpeg.start("cjpeg", {"-quality", QString::number(80 + i % 10), "-outfile", jpeg, ppm});
        if (!cjpeg.waitForFinished(-1) || cjpeg.exitCode() != 0)
            return false;
        Pictures << jpeg;
    }
    QFile::remove(ppm);
    return true;
}

void SetBytes(benchmark::State& state) {
    qint64 bytes = 0;
    for (const QString& p : Pictures)
        bytes += QFileInfo(p).size();
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_PickerThumbnails(benchmark::State& state) {
    for (auto _ : state)
        for (const QString& p : Pictures)
            if (LoadThumbnail(p).size() != QSize(100, 100))
                state.SkipWithError("a thumbnail did not decode");
    SetBytes(state);
}

void BM_DjpegScaled(benchmark::State& state) {
    for (auto _ : state)
        for (const QString& p : Pictures) {
            QProcess djpeg;
            djpeg.start("djpeg", {"-scale", "1/8", "-outfile", "/dev/null", p});
            if (!djpeg.waitForFinished(-1) || djpeg.exitCode() != 0)
                state.SkipWithError("djpeg failed");
        }
    SetBytes(state);
}

BENCHMARK(BM_PickerThumbnails)->Apply(PeerTimed);
BENCHMARK(BM_DjpegScaled)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    if (!MakePictures(dir)) {
        std::fprintf(stderr, "cjpeg could not make the pictures\n");
        return 1;
    }
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_PickerThumbnails", "BM_DjpegScaled", 1.0);
}
