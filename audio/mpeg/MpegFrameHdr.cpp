/*
 * Turns four header bytes into version, layer, rates and frame length, and scans a buffer for the
 * first offset where they decode as valid. Decode fills the fields that the other methods read, so
 * it or FindFrame has to run first. The layer and flags are taken from the stored Header bytes at
 * each call, while version, rates and length are kept as decoded.
 */
#include "audio/mpeg/MpegFrameHdr.h"

namespace {

// kbit/s by bit-rate index: MPEG-1 Layers I, II, III, then MPEG-2 (and 2.5) Layer I and
// Layers II and III (ISO/IEC 11172-3, 13818-3).
constexpr int BitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
};

constexpr int SampleRates[4][3] = {
    {0, 0, 0}, {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// MPEG-1 layers 1 to 3 take rows 0 to 2; layer must not be 0, which would give row -1.
int BitRateRow(int version, int layer) {
    return version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
}

// Bytes of a frame, padding included; 0 without a sample rate.
int FrameBytes(int version, int layer, std::int64_t bps, std::int64_t sr, bool padding) {
    if (sr <= 0)
        return 0;
    if (layer == 1)
        return int(4 * (12 * bps / sr) + 4 * padding);
    // Half the usual factor, as these frames carry 576 samples, not 1152.
    if (layer == 3 && version != 1)
        return int(72 * bps / sr + padding);
    return int(144 * bps / sr + padding);
}

} // namespace

int TMpegFrameHdr::Layer() const {
    const int bits = Header[1] >> 1 & 3;
    return bits == 0 ? 0 : 4 - bits;
}

bool TMpegFrameHdr::Decode(const std::uint8_t* buffer, std::int64_t length) {
    if (length < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        Header[i] = buffer[i];
    // Indexed by the two version bits: a second byte of 0xFB has version bits 3, so MPEG-1, and
    // layer bits 1, so Layer III.
    static constexpr int Versions[4] = {3, 0, 2, 1};
    Version = Versions[Header[1] >> 3 & 3];
    const int layer = Layer();
    if (Version == 0 || layer == 0)
        BitRate = -1;
    else
        BitRate = BitRates[BitRateRow(Version, layer)][Header[2] >> 4];
    const int rateIndex = Header[2] >> 2 & 3;
    SampleRate = Version == 0 || rateIndex == 3 ? -1 : SampleRates[Version][rateIndex];
    FrameLen = FrameBytes(Version, layer, BitRateBps(), SampleRate, Padding());
    Valid = HasSync() && Version != 0 && layer != 0 && BitRate != -1 && SampleRate != -1;
    return Valid;
}

std::int64_t TMpegFrameHdr::MostFrames(std::int64_t bytes) const {
    if (!Valid || bytes <= 0)
        return 0;
    // Column 1, since column 0 is free format, whose zero length would make the division below
    // fail.
    const int lowest = BitRates[BitRateRow(Version, Layer())][1] * 1000;
    return bytes / FrameBytes(Version, Layer(), lowest, SampleRate, false);
}

std::int64_t TMpegFrameHdr::FindFrame(const std::uint8_t* buffer, std::int64_t count) {
    // The bound leaves Decode its four bytes, and the cheap sync test spares decoding most
    // offsets.
    for (std::int64_t i = 0; i + 4 <= count; ++i)
        if (buffer[i] == 255 && buffer[i + 1] >= 224 && Decode(buffer + i, count - i))
            return i;
    return -1;
}

QString TMpegFrameHdr::VersionText() const {
    static const char* const texts[4] = {"?!!", "1.0", "2.0", "2.5"};
    return QString::fromLatin1(texts[Version & 3]);
}

QString TMpegFrameHdr::LayerText() const {
    static const char* const texts[4] = {"?!!", "I", "II", "III"};
    return QString::fromLatin1(texts[Layer()]);
}

QString TMpegFrameHdr::ChannelModeExtText() const {
    if (ChannelMode() != 1)
        return {};
    static const char* const layer3[4] = {"", "Intensity", "MS", "MS/Intensity"};
    static const char* const bands[4] = {"Bands 4-31", "Bands 8-31", "Bands 12-31", "Bands 16-31"};
    return QString::fromLatin1(Layer() == 3 ? layer3[ModeExtension()] : bands[ModeExtension()]);
}

int TMpegFrameHdr::SamplesPerFrame() const {
    switch (Layer()) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        return Version == 1 ? 1152 : 576;
    default:
        return 0;
    }
}
