/*
 * Turns a row index, a title or progress counts into display text, holding no state of its own.
 */
#include "ripper/CopyFigures.h"

#include "audio/chain/MMUtils.h"
#include "audio/wave/WaveFormat.h"

namespace {

constexpr int FrameBytes = 2352;
constexpr double CDBytesPerSecond = 176400.0;

} // namespace

QString CopyFileName(const QString& BaseName, int index) {
    const qsizetype slash = BaseName.lastIndexOf('/');
    const qsizetype dot = BaseName.lastIndexOf('.');
    const QString stem = dot > slash ? BaseName.left(dot) : BaseName;
    return stem + QString::asprintf("%.2d.wav", index + 1);
}

QString CopyTitleName(const QString& title) {
    QString name = title;
    for (QChar& c : name)
        if (c == '/' || c.category() == QChar::Other_Control)
            c = ' ';
    return name;
}

TCopyFigures CopyFigures(std::int64_t done, std::int64_t total, std::int64_t elapsedMs) {
    TCopyFigures f;
    f.Percent = QString::asprintf("%.1f %%", total > 0 ? double(done) * 100.0 / double(total) : 0.0);
    f.Elapsed = TimeText(elapsedMs);
    if (elapsedMs > 0 && done > 0) {
        const double seconds = double(elapsedMs) / 1000.0;
        // 750 frames in 5000 ms are 1,764,000 bytes in 5 seconds, which is 352,800 bytes a second
        // or "2.0 X".
        f.Speed = QString::asprintf("%.1f X", double(done) * FrameBytes / seconds / CDBytesPerSecond);
        // Scales the elapsed time to the whole copy and takes off what has passed: 750 of 3000
        // frames in 5000 ms give 20,000 - 5000 = 15,000 ms. The lower bound of 0 covers done
        // exceeding total.
        f.Remaining = TimeText(std::max<std::int64_t>(0, MulDivRound(elapsedMs, total, done) - elapsedMs));
    } else {
        f.Speed = QStringLiteral("0.0 X");
        f.Remaining = TimeText(0);
    }
    return f;
}
