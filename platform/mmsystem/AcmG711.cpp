/*
 * Converts between 16-bit PCM and the two G.711 codes, one byte per sample. Open picks the
 * direction from the side that carries the driver's tag, and the codec then encodes by arithmetic
 * or decodes through tables filled once from the decoding functions. No sample depends on another,
 * so the codec carries nothing from call to call. Rate and channels must be equal on both sides.
 */
#include "platform/mmsystem/AcmG711.h"

#include <algorithm>
#include <array>

namespace {

// The segment whose upper end is the first at or above value; 8 when above all.
int Segment(int value, const std::array<int, 8>& ends) {
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

const std::array<int, 8> kALawEnds = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
const std::array<int, 8> kMuLawEnds = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
// The bias is on the 16-bit scale; the encoder works on samples shifted right by 2 and so adds 132
// >> 2 = 33.
constexpr int kMuBias = 0x84;

struct TTables {
    std::array<std::int16_t, 256> ALaw, MuLaw;
    TTables() {
        for (int i = 0; i < 256; ++i) {
            ALaw[i] = std::int16_t(ALawToLinear(std::uint8_t(i)));
            MuLaw[i] = std::int16_t(MuLawToLinear(std::uint8_t(i)));
        }
    }
};
const TTables& Tables() {
    static const TTables tables;
    return tables;
}

class TG711Codec : public TAcmCodec {
public:
    TG711Codec(bool alaw, bool encode, int channels) : FALaw(alaw), FEncode(encode), FChannels(channels) {}
    int SrcBlock() const override { return FEncode ? 2 * FChannels : FChannels; }
    std::int64_t OutputBound(std::int64_t srcBytes) const override {
        return FEncode ? srcBytes / 2 : srcBytes * 2;
    }
    void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        // The old size is kept as an offset, because the resize may move the queue's memory.
        const std::size_t at = out.size();
        if (FEncode) {
            const std::int64_t n = bytes / 2;
            out.resize(at + std::size_t(n));
            std::uint8_t* d = out.data() + at;
            for (std::int64_t i = 0; i < n; ++i) {
                const int s = std::int16_t(src[2 * i] | src[2 * i + 1] << 8);
                d[i] = FALaw ? LinearToALaw(s) : LinearToMuLaw(s);
            }
        } else {
            const auto& table = FALaw ? Tables().ALaw : Tables().MuLaw;
            out.resize(at + std::size_t(bytes) * 2);
            std::uint8_t* d = out.data() + at;
            for (std::int64_t i = 0; i < bytes; ++i) {
                const int s = table[src[i]];
                d[2 * i] = std::uint8_t(s);
                d[2 * i + 1] = std::uint8_t(s >> 8);
            }
        }
    }
    void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        // Bytes past the last whole frame are dropped: a stereo encoder given 7 bytes converts 4.
        Process(src, bytes - bytes % SrcBlock(), out);
    }
    void Reset() override {}

private:
    bool FALaw, FEncode;
    int FChannels;
};

TWaveFormatEx G711Format(std::uint16_t tag, int rate, int channels) {
    TWaveFormatEx f{};
    f.wFormatTag = tag;
    f.nChannels = std::uint16_t(channels);
    f.nSamplesPerSec = std::uint32_t(rate);
    f.nBlockAlign = std::uint16_t(channels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.wBitsPerSample = 8;
    return f;
}

bool IsG711(const TWaveFormatEx& f, std::uint16_t tag) {
    return f.wFormatTag == tag && f.wBitsPerSample == 8 && (f.nChannels == 1 || f.nChannels == 2) &&
           f.nBlockAlign == f.nChannels && f.nSamplesPerSec > 0;
}

} // namespace

std::uint8_t LinearToALaw(int sample) {
    // Works on 13 bits. For 1000, v is 125, which lies in segment 2; the step bits are (125 >> 2)
    // & 15 = 15, so the code is 0x2F, and 0xFA after the mask.
    int v = sample >> 3;
    int mask = 0xD5;
    if (v < 0) {
        mask = 0x55;
        // The extra -1 folds -4096 onto 4095, so 16-bit input stays inside the last segment.
        v = -v - 1;
    }
    const int seg = Segment(v, kALawEnds);
    if (seg >= 8)
        return std::uint8_t(0x7F ^ mask);
    int code = seg << 4;
    // Segments 0 and 1 share one step width; from there on it doubles with each segment.
    code |= seg < 2 ? (v >> 1) & 0xF : (v >> seg) & 0xF;
    return std::uint8_t(code ^ mask);
}

int ALawToLinear(std::uint8_t code) {
    // Undoes the mask, then rebuilds the middle of the step: 0xFA becomes 0xAF, segment 2 with
    // step 15, and (240 + 264) << 1 = 1008 for an original 1000.
    const int a = code ^ 0x55;
    int t = (a & 0xF) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return a & 0x80 ? t : -t;
}

std::uint8_t LinearToMuLaw(int sample) {
    int v = sample >> 2;
    int mask = 0xFF;
    if (v < 0) {
        v = -v;
        mask = 0x7F;
    }
    // For 1000, v is 250 + 33 = 283: segment 3, step (283 >> 4) & 15 = 1, code 0x31, and 0xCE
    // after the mask.
    v = std::min(v, 8159) + (kMuBias >> 2);
    const int seg = Segment(v, kMuLawEnds);
    // Reached by loud samples: the clipped 8159 plus 33 is 8192, one above the last end. 32767
    // thus gets 0x80, which decodes to 32124.
    if (seg >= 8)
        return std::uint8_t(0x7F ^ mask);
    return std::uint8_t(((seg << 4) | ((v >> (seg + 1)) & 0xF)) ^ mask);
}

int MuLawToLinear(std::uint8_t code) {
    // A set top bit means negative after the inversion. 0xCE gives 0x31, so (8 + 132) << 3 = 1120,
    // less the bias 988.
    const int u = ~code & 0xFF;
    int t = ((u & 0xF) << 3) + kMuBias;
    t <<= (u & 0x70) >> 4;
    return u & 0x80 ? kMuBias - t : t - kMuBias;
}

std::unique_ptr<TAcmCodec> TAcmG711Driver::Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                                bool) const {
    const bool alaw = FTag == WAVE_FORMAT_ALAW;
    if (IsG711(src, FTag) && MatchingPcm16(dst, src))
        return std::make_unique<TG711Codec>(alaw, false, src.nChannels);
    if (IsG711(dst, FTag) && MatchingPcm16(src, dst))
        return std::make_unique<TG711Codec>(alaw, true, dst.nChannels);
    return nullptr;
}

std::vector<TWaveFormatBytes> TAcmG711Driver::Formats() const {
    std::vector<TWaveFormatBytes> formats;
    for (int rate : kAcmStandardRates)
        for (int channels : {1, 2})
            formats.push_back(FormatBytes(G711Format(FTag, rate, channels)));
    return formats;
}
