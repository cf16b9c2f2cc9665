/*
 * Lays out the 44 header bytes in memory and writes them, or just their two size fields, to a
 * seekable stream. BuildWavHeader and RewriteWavSizes both take their sizes from PutSizes, so a
 * rewritten header keeps the same limits as a fresh one.
 */
#include "engine/cdtools/WindowsWav.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The largest data size whose RIFF size (data + 36) still fits 32 bits.
constexpr std::int64_t MaxDataSize = 0xFFFFFFFFLL - 36;

// A negative size becomes 0 and one above 4,294,967,259 becomes that number, so the 36 added for
// the RIFF size cannot wrap past 32 bits.
std::uint32_t DataField(std::int64_t DataSize) {
    return std::uint32_t(std::clamp<std::int64_t>(DataSize, 0, MaxDataSize));
}

// The RIFF size at 4 and the data size at 40.
void PutSizes(std::uint8_t* riff, std::uint8_t* data, std::int64_t DataSize) {
    qToLittleEndian<std::uint32_t>(DataField(DataSize) + 36, riff);
    qToLittleEndian<std::uint32_t>(DataField(DataSize), data);
}

bool WriteAt(QIODevice& Stream, qint64 at, const void* data, qint64 size) {
    return Stream.seek(at) && Stream.write(static_cast<const char*>(data), size) == size;
}

} // namespace

void BuildWavHeader(std::int32_t SampleRate, std::uint16_t BitsPerSample, std::int64_t DataSize,
                    TWavHeader& Header, std::uint16_t Channels) {
    std::uint8_t* h = Header.data();
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<std::uint32_t>(16, h + 16);
    qToLittleEndian<std::uint16_t>(1, h + 20); // PCM
    qToLittleEndian<std::uint16_t>(Channels, h + 22);
    qToLittleEndian<std::uint32_t>(std::uint32_t(SampleRate), h + 24);
    // Multiplied in 64 bits so that the product cannot overflow: 2 channels at 44,100 Hz and 16
    // bits give 1,411,200 bits, so 176,400 bytes a second.
    const auto byteRate = std::llround(double(std::int64_t(Channels) * SampleRate * BitsPerSample) / 8.0);
    qToLittleEndian<std::uint32_t>(std::uint32_t(byteRate), h + 28);
    qToLittleEndian<std::uint16_t>(std::uint16_t(std::lround(Channels * BitsPerSample / 8.0)), h + 32);
    qToLittleEndian<std::uint16_t>(BitsPerSample, h + 34);
    std::memcpy(h + 36, "data", 4);
    PutSizes(h + 4, h + 40, DataSize);
}

bool WriteWavHeader(QIODevice& Stream, const TWavHeader& Header) {
    return WriteAt(Stream, 0, Header.data(), WavHeaderSize);
}

bool RewriteWavSizes(QIODevice& Stream, std::int64_t DataSize) {
    const qint64 at = Stream.pos();
    std::uint8_t riff[4], data[4];
    PutSizes(riff, data, DataSize);
    // The chain stops at the first step that fails, so the old position is restored only after
    // both sizes were written.
    return WriteAt(Stream, 4, riff, 4) && WriteAt(Stream, 40, data, 4) && Stream.seek(at);
}
