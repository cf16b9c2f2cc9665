/*
 * Reads the WAV in two passes through one 4096-byte buffer. The first finds the peak and from it
 * the factor. A file that is not PCM, is silent or is at full scale is returned before a temporary
 * file is made. The second pass scales each piece into a temporary file, which is renamed over the
 * WAV once it has closed without error.
 */
#include "audio/tools/WaveNormalise.h"

#include "audio/wave/MMPCMSup.h"
#include "audio/wave/MMWave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t kPiece = 4096;

int Percent(std::int64_t done, std::int64_t total) {
    // Ties go to even, so 1 of 8 is 12.5 and gives 12. A total of zero counts as finished.
    return total > 0 ? int(std::nearbyint(double(done) * 100.0 / double(total))) : 100;
}

// Magnitude in the centred scale: signed 16-bit as it is, 8-bit as a distance from 128.
int Magnitude(int sample, bool wide) {
    // The negative extremes reach one past the maximum: -32768 gives 32768 and byte 0 gives 128.
    return wide ? std::abs(sample) : std::abs(sample - 128);
}

void Scale(void* data, std::int64_t bytes, bool wide, double factor) {
    if (wide) {
        auto* s = static_cast<std::int16_t*>(data);
        for (std::int64_t i = 0; i < bytes / 2; ++i)
            s[i] = std::int16_t(std::clamp(std::nearbyint(s[i] * factor), -32768.0, 32767.0));
    } else {
        auto* s = static_cast<std::uint8_t*>(data);
        for (std::int64_t i = 0; i < bytes; ++i)
            s[i] = std::uint8_t(std::clamp(std::nearbyint((int(s[i]) - 128) * factor) + 128, 0.0, 255.0));
    }
}

QString TempName(const QString& path) {
    const QFileInfo info(path);
    // Only the last suffix is replaced: "a.b.wav" becomes "a.b.TMP". The same directory keeps the
    // later rename on one file system.
    return info.dir().filePath(info.completeBaseName() + ".TMP");
}

} // namespace

TNormaliseResult NormaliseWave(const QString& path, const TNormaliseProgress& progress) {
    TNormaliseResult result;
    TMMWave src;
    src.SetTimeFormat(tfByte);
    src.SetFileName(path);
    if (!src.IOCB() || src.FormatTag() != 1)
        return result;
    const TWaveFormatEx* format = src.GetPWaveFormat();
    const bool wide = format->wBitsPerSample == 16;
    const std::int64_t total = src.DataSize();
    std::vector<char> piece(kPiece);

    src.OpenFile();
    std::int64_t done = 0;
    int magnitude = 0;
    result.Peak = wide ? 0 : 128;
    for (std::int64_t n; (n = src.ReadData(piece.data(), kPiece)) > 0;) {
        std::int16_t left = 0, right = 0;
        PCMFindPeak(format, piece.data(), n, left, right);
        // For 8-bit data the finder answers 0 both for a byte of 0 and for a silent piece.
        const bool noPeak8 = !wide && std::memchr(piece.data(), 0, std::size_t(n)) == nullptr;
        for (const int p : {int(left), int(right)})
            if (!(noPeak8 && p == 0) && Magnitude(p, wide) > magnitude) {
                magnitude = Magnitude(p, wide);
                result.Peak = p;
            }
        done += n;
        if (progress)
            progress(false, Percent(done, total));
    }
    const int maximum = wide ? 32767 : 127;
    result.Outcome = noUnchanged;
    // Zero must be caught before the division below, and >= also takes the negative extremes,
    // which a factor below 1 would shrink.
    if (magnitude == 0 || magnitude >= maximum) {
        src.CloseFile();
        return result;
    }
    // An 8-bit peak byte of 28 lies 100 from the centre, so the factor is 1.27 and Scale turns
    // that byte into 1.
    result.Factor = double(maximum) / double(magnitude);
    result.Outcome = noScaled;

    const QString temp = TempName(path);
    try {
        // The peak pass left the source at its end.
        src.SetPosition(0);
        TMMWave dst;
        dst.SetTimeFormat(tfByte);
        dst.FileMustExist = false;
        dst.CreateFile(temp, format);
        done = 0;
        for (std::int64_t n; (n = src.ReadData(piece.data(), kPiece)) > 0;) {
            Scale(piece.data(), n, wide, result.Factor);
            if (dst.WriteData(piece.data(), n) != n)
                throw EMMError(QStringLiteral("Unable to write %1").arg(temp).toStdString());
            done += n;
            if (progress)
                progress(true, Percent(done, total));
        }
        // Closing can fail too, and must be checked before the rename, or an incomplete copy could
        // replace the WAV.
        if (dst.CloseFile() != 0)
            throw EMMError(QStringLiteral("Unable to write %1").arg(temp).toStdString());
        src.CloseFile();
        // rename() replaces the WAV in one step: it is never missing or half written.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            throw EMMError(QStringLiteral("Unable to replace %1").arg(path).toStdString());
    } catch (...) {
        src.CloseFile();
        QFile::remove(temp);
        throw;
    }
    return result;
}
