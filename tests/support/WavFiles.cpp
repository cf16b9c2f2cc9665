/*
 * Reads and writes whole WAV files through the project's WAVE functions, and compares 16-bit
 * sound. ReadWav keeps the format record as raw bytes, so a codec's extra bytes survive and can go
 * back into WriteWav. The writing calls build on one block and keep their order: set the format,
 * create, write, finish, free.
 */
#include "support/WavFiles.h"

#include "audio/wave/MMWaveIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TWavData ReadWav(const QString& path) {
    TWavData wav;
    TWaveIOCBPtr block;
    if (WaveFileOpen(block, path) != 0 || WaveReopen(block.get()) != 0)
        return wav;
    // Copied out while the block still lives, as WaveFileFree below ends it.
    wav.Format = QByteArray(reinterpret_cast<const char*>(block->WaveFormat.get()),
                            SizeOfWaveFormat(block->WaveFormat.get()));
    wav.Data.resize(block->DataSize);
    const std::int64_t n = WaveRead(block.get(), wav.Data.data(), wav.Data.size());
    // Cut to what was really read; a negative result, an error, leaves no data.
    wav.Data.resize(int(std::max<std::int64_t>(n, 0)));
    WaveFileFree(block);
    return wav;
}

void WriteWav(const QString& path, const QByteArray& format, const QByteArray& data) {
    TWaveIOCBPtr block;
    ASSERT_EQ(WaveCreateInit(block, reinterpret_cast<const TWaveFormatEx*>(format.constData())), 0);
    ASSERT_EQ(WaveFileCreate(block.get(), path), 0);
    ASSERT_EQ(WaveWrite(block.get(), data.constData(), data.size()), data.size());
    ASSERT_EQ(WaveFileFinish(block.get()), 0);
    WaveFileFree(block);
}

QByteArray FormatRecord(const TWaveFormatEx& f) {
    return QByteArray(reinterpret_cast<const char*>(&f), sizeof f);
}

std::vector<std::int16_t> Samples16(const QByteArray& bytes) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> s(std::size_t(bytes.size() / 2));
    std::memcpy(s.data(), bytes.constData(), s.size() * 2);
    return s;
}

double SnrDb(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < n; ++i) {
        signal += double(a[i]) * a[i];
        noise += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    // Equal sound would divide by zero and reads as 200 dB. Samples of 1,000 against 999 give a
    // ratio of 1,000,000, or 60 dB.
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}
