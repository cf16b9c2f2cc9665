// The image picker's thumbnails of a folder of 24 camera-sized JPEGs (4000 x 3000, made
// by cjpeg at start), decoded at reduced size through the picker's loader, against djpeg
// decoding the same files at 1/8 scale in the same run. Each thumbnail must be the picture
// made small, and each of djpeg's pictures an eighth of it.

#include "designer/FindImage.h"

#include "PeerRatio.h"

#include <QFile>
#include <QImage>

namespace {

QStringList Pictures;

// A photograph-like picture: soft gradients with fine detail, so that its JPEG is as large
// and as slow to decode as a camera's.
bool MakePictures() {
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
    const QString ppm = WorkPath("source.ppm");
    if (!picture.save(ppm, "PPM"))
        return false;
    for (int i = 1; i <= 24; ++i) {
        const QString jpeg = WorkPath(QString("IMG_%1.JPG").arg(i, 4, 10, QChar('0')));
        if (QProcess::execute("cjpeg", {"-quality", QString::number(80 + i % 10), "-outfile", jpeg, ppm}) !=
            0)
            return false;
        Pictures << jpeg;
    }
    QFile::remove(ppm);
    return true;
}

// A small picture of the generated one: as the picture's gradients do, its red grows from left
// to right and its green from top to bottom.
QString SmallPictureProblem(const QImage& image, const QSize& size) {
    if (image.size() != size)
        return QString("%1 x %2 pixels").arg(image.width()).arg(image.height());
    const QColor near = image.pixelColor(size.width() / 10, size.height() / 10),
                 far = image.pixelColor(size.width() * 8 / 10, size.height() * 8 / 10);
    if (far.red() - near.red() < 100 || far.green() - near.green() < 100)
        return QString("its colours run from %1 to %2").arg(near.name(), far.name());
    return {};
}

void SetBytes(benchmark::State& state) {
    qint64 bytes = 0;
    for (const QString& p : Pictures)
        bytes += QFileInfo(p).size();
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_PickerThumbnails(benchmark::State& state) {
    std::vector<QImage> thumbnails;
    for (auto _ : state) {
        thumbnails.clear();
        for (const QString& p : Pictures)
            thumbnails.push_back(LoadThumbnail(p));
    }
    SetBytes(state);
    QString problem;
    for (std::size_t i = 0; i < thumbnails.size() && problem.isEmpty(); ++i)
        if (const QString p = SmallPictureProblem(thumbnails[i], QSize(100, 100)); !p.isEmpty())
            problem = Pictures[qsizetype(i)] + ": " + p;
    Check(state, "each thumbnail is the picture at 100 x 100", problem);
}

void BM_DjpegScaled(benchmark::State& state) {
    for (auto _ : state)
        for (const QString& p : Pictures)
            if (!RunTool(state, "djpeg", {"-scale", "1/8", "-outfile", p + ".ppm", p}))
                break;
    SetBytes(state);
    QString problem;
    for (const QString& p : Pictures)
        if (const QString q = SmallPictureProblem(QImage(p + ".ppm"), QSize(500, 375));
            !q.isEmpty() && problem.isEmpty())
            problem = p + ": " + q;
    Check(state, "each of djpeg's pictures is the picture at 500 x 375", problem);
}

BENCHMARK(BM_PickerThumbnails)->Apply(PeerTimed);
BENCHMARK(BM_DjpegScaled)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(
        argc, argv, {.Prepare = MakePictures, .Pairs = {{"BM_PickerThumbnails", "BM_DjpegScaled", 1.0}}});
}
