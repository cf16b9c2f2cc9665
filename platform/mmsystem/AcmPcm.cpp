/*
 * Converts PCM of 8, 16, 24 or 32 bits to 8 or 16 bits, changing channels and rate as needed. At
 * equal rates no resampler exists and samples are converted directly as integers. Otherwise they
 * become floats in the destination's channels, pass through soxr and are rounded back. The
 * resampler holds samples back between calls, so a stream must end with Finish to get its tail,
 * and Reset must come before the next stream. Open refuses conversions that the driver's
 * capability flags or the rate limits exclude.
 */
#include "platform/mmsystem/AcmPcm.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The sub-format of an extensible record that marks plain PCM.
const std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// One source sample on the 16-bit scale.
inline int ReadSample(const std::uint8_t* p, int bits) {
    // 8-bit samples are unsigned around 128, so 0 gives -32768 and 255 gives 32512. For 24 and 32
    // bits only the top two bytes are used and the lower ones are cut off without rounding.
    switch (bits) {
    case 8:
        return (int(p[0]) - 128) * 256;
    case 16:
        return std::int16_t(p[0] | p[1] << 8);
    case 24:
        return std::int16_t(p[1] | p[2] << 8);
    default:
        return std::int16_t(p[2] | p[3] << 8);
    }
}

// 16-bit to 8-bit as everywhere in the chain: truncating division by 256, then offset.
inline std::uint8_t To8(int s) {
    // The ends map to 0 and 255. Everything from -255 to 255 becomes 128, since the division
    // rounds towards zero.
    return std::uint8_t(s / 256 + 128);
}

inline int Quantize(float x) {
    const float v = std::nearbyint(x * 32768.0f);
    // Full scale 1.0 gives 32768, one too many for 16 bits, and resampling can overshoot further;
    // the clamp prevents a wrap to the opposite sign.
    return int(std::clamp(v, -32768.0f, 32767.0f));
}

class TPcmCodec : public TAcmCodec {
public:
    TPcmCodec(int srcBits, int srcChannels, int srcRate, const TWaveFormatEx& dst, bool highQuality)
        : FSrcBits(srcBits), FSrcChannels(srcChannels), FSrcRate(srcRate), FDstBits(dst.wBitsPerSample),
          FDstChannels(dst.nChannels), FDstRate(int(dst.nSamplesPerSec)), FHigh(highQuality) {
        CreateResampler();
    }
    ~TPcmCodec() override {
        if (FSoxr)
            soxr_delete(FSoxr);
    }
    // False when the resampler could not be made.
    bool Ready() const { return FSrcRate == FDstRate || FSoxr; }
    int SrcBlock() const override { return FSrcBits / 8 * FSrcChannels; }
    std::int64_t OutputBound(std::int64_t srcBytes) const override {
        const std::int64_t frames = srcBytes / SrcBlock();
        // With a resampler the frame count is scaled by the rates, rounded up and given a margin
        // of 1024: 441 frames from 44,100 to 48,000 Hz count as 480 + 1024.
        std::int64_t out = frames;
        if (FSoxr)
            out = (frames * FDstRate + FSrcRate - 1) / FSrcRate + 1024;
        return out * FDstBits / 8 * FDstChannels;
    }
    void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        const std::int64_t frames = bytes / SrcBlock();
        // An empty call must stop here, because Resample takes a null input as the end of the
        // stream, and an empty buffer's pointer may be null.
        if (frames <= 0)
            return;
        if (!FSoxr) {
            Direct(src, frames, out);
            return;
        }
        FIn.resize(std::size_t(frames * FDstChannels));
        ToFloat(src, frames, FIn.data());
        Resample(FIn.data(), frames, out);
    }
    void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        Process(src, bytes - bytes % SrcBlock(), out);
        // Runs even when no bytes are left over, since the resampler may still hold output from
        // earlier calls.
        if (FSoxr)
            Resample(nullptr, 0, out);
    }
    void Reset() override {
        // After the end of input has been signalled, soxr must be cleared before it takes a new
        // signal.
        if (FSoxr)
            soxr_clear(FSoxr);
    }

private:
    void CreateResampler() {
        // A null FSoxr at equal rates is not an error: the other methods take it as the sign to
        // convert directly.
        if (FSrcRate == FDstRate)
            return;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(FHigh ? SOXR_HQ : SOXR_LQ, 0);
        soxr_error_t error = nullptr;
        // Created for the destination's channel count, so ToFloat has to mix or double the
        // channels before resampling.
        FSoxr = soxr_create(FSrcRate, FDstRate, unsigned(FDstChannels), &error, &io, &q, nullptr);
        if (error)
            FSoxr = nullptr;
    }

    // The source's frames, mapped to the destination's channels, on a -1..1 scale.
    void ToFloat(const std::uint8_t* src, std::int64_t frames, float* dst) const {
        const int bytes = FSrcBits / 8;
        const float scale = 1.0f / 32768.0f;
        for (std::int64_t i = 0; i < frames; ++i, src += bytes * FSrcChannels) {
            const int l = ReadSample(src, FSrcBits);
            const int r = FSrcChannels == 2 ? ReadSample(src + bytes, FSrcBits) : l;
            // Mono is the average of both sides: 1000 and 2000 give 1500 / 32768. A mono source
            // has r equal to l and keeps its level.
            if (FDstChannels == 1) {
                *dst++ = float(l + r) * (0.5f * scale);
            } else {
                *dst++ = float(l) * scale;
                *dst++ = float(r) * scale;
            }
        }
    }

    void Direct(const std::uint8_t* src, std::int64_t frames, std::vector<std::uint8_t>& out) const {
        const int bytes = FSrcBits / 8, outBytes = FDstBits / 8;
        const std::size_t at = out.size();
        out.resize(at + std::size_t(frames * FDstChannels * outBytes));
        std::uint8_t* d = out.data() + at;
        // Only this case is a plain copy. 8 bits to 8 bits takes the loop below and still comes
        // out unchanged, as (b - 128) * 256 is undone exactly by To8.
        if (FSrcBits == 16 && FDstBits == 16 && FSrcChannels == FDstChannels) {
            std::memcpy(d, src, std::size_t(frames * FDstChannels * 2));
            return;
        }
        for (std::int64_t i = 0; i < frames; ++i, src += bytes * FSrcChannels) {
            int l = ReadSample(src, FSrcBits);
            int r = FSrcChannels == 2 ? ReadSample(src + bytes, FSrcBits) : l;
            // The shift rounds down: 3 and 4 give 3, while -3 and -4 give -4. Only l is written
            // for mono, so r can stay as it is.
            if (FDstChannels == 1)
                l = (l + r) >> 1;
            for (int c = 0; c < FDstChannels; ++c) {
                const int s = c == 0 ? l : r;
                if (FDstBits == 8) {
                    *d++ = To8(s);
                } else {
                    *d++ = std::uint8_t(s);
                    *d++ = std::uint8_t(s >> 8);
                }
            }
        }
    }

    // Feeds frames (none: the end of input) through the resampler and writes what it gives.
    void Resample(const float* in, std::int64_t frames, std::vector<std::uint8_t>& out) {
        // Room for the expected output plus 4096 frames; the flush, with no input frames, gets
        // 4096 per call. Sizes are in frames, hence the channel factor below.
        const std::size_t room = std::size_t((frames * FDstRate) / FSrcRate + 4096);
        FOut.resize(room * FDstChannels);
        std::int64_t used = 0;
        for (;;) {
            std::size_t idone = 0, odone = 0;
            // One call may take only part of the input, so the next starts after the frames
            // already used. Null tells soxr that no more input will come.
            const float* from = in ? in + used * FDstChannels : nullptr;
            soxr_process(FSoxr, from, std::size_t(frames - used), &idone, FOut.data(), room, &odone);
            used += std::int64_t(idone);
            Emit(FOut.data(), std::int64_t(odone), out);
            // A full buffer means more output may be waiting. While flushing, the loop goes on
            // until a call gives nothing; with input it ends once all is taken, or once a call
            // takes none without filling the buffer, so it cannot spin.
            if (odone < room && (used >= frames || idone == 0) && (in || odone == 0))
                break;
        }
    }

    void Emit(const float* samples, std::int64_t frames, std::vector<std::uint8_t>& out) const {
        const std::int64_t n = frames * FDstChannels;
        const std::size_t at = out.size();
        out.resize(at + std::size_t(n * FDstBits / 8));
        std::uint8_t* d = out.data() + at;
        for (std::int64_t i = 0; i < n; ++i) {
            const int s = Quantize(samples[i]);
            if (FDstBits == 8) {
                *d++ = To8(s);
            } else {
                *d++ = std::uint8_t(s);
                *d++ = std::uint8_t(s >> 8);
            }
        }
    }

    int FSrcBits, FSrcChannels, FSrcRate, FDstBits, FDstChannels, FDstRate;
    bool FHigh;
    soxr_t FSoxr = nullptr;
    // Scratch buffers, kept only to reuse their memory; no samples carry over in them.
    std::vector<float> FIn, FOut;
};

} // namespace

// Accepts plain or extensible PCM with one or two channels. bits and channels are written only on
// success.
bool PcmSourceLayout(const TWaveFormatEx& f, int& bits, int& channels) {
    if (f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec == 0)
        return false;
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (f.cbSize < 22)
            return false;
        // The sub-format follows 2 bytes of sample information and a 4-byte channel mask, hence
        // the offset 6 and the minimum cbSize of 6 + 16 = 22.
        const auto* sub = reinterpret_cast<const std::uint8_t*>(&f) + sizeof f + 6;
        if (std::memcmp(sub, kPcmSubFormat, 16) != 0)
            return false;
    } else if (f.wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32)
        return false;
    bits = f.wBitsPerSample;
    channels = f.nChannels;
    return true;
}

std::unique_ptr<TAcmCodec> TAcmPcmDriver::Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                               bool highQuality) const {
    int bits = 0, channels = 0;
    if (!PcmSourceLayout(src, bits, channels) || !IsPcm816(dst))
        return nullptr;
    // An extensible source counts as a change of bits even at 16 bits, so a driver without pcBits
    // refuses it.
    const bool bitsChange = bits != dst.wBitsPerSample || src.wFormatTag != WAVE_FORMAT_PCM;
    const bool rateChange = src.nSamplesPerSec != dst.nSamplesPerSec;
    if ((bitsChange && !(FCaps & pcBits)) || (channels != dst.nChannels && !(FCaps & pcChannels)) ||
        (rateChange && !(FCaps & pcRate)))
        return nullptr;
    // These limits apply only to resampling; 192,000 Hz in and out passes, because it needs no
    // rate change.
    if (rateChange && (src.nSamplesPerSec < 1000 || src.nSamplesPerSec > 384000 ||
                       dst.nSamplesPerSec < 8000 || dst.nSamplesPerSec > 96000))
        return nullptr;
    auto codec = std::make_unique<TPcmCodec>(bits, channels, int(src.nSamplesPerSec), dst, highQuality);
    if (!codec->Ready())
        return nullptr;
    return codec;
}

bool TAcmPcmDriver::SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const {
    int bits = 0, channels = 0;
    if (!PcmSourceLayout(src, bits, channels))
        return false;
    pcm = Pcm16(channels, int(src.nSamplesPerSec));
    // Plain 8-bit PCM stays at 8 bits; everything else, extensible 8-bit included, goes to 16. The
    // block size and byte rate from Pcm16 assume two bytes per sample and are redone: stereo at
    // 22,050 Hz gets 2 and 44,100.
    if (src.wFormatTag == WAVE_FORMAT_PCM && bits == 8) {
        pcm.wBitsPerSample = 8;
        pcm.nBlockAlign = std::uint16_t(channels);
        pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    }
    return true;
}

std::vector<TWaveFormatBytes> TAcmPcmDriver::Formats() const {
    std::vector<TWaveFormatBytes> formats;
    for (int rate : kAcmStandardRates)
        for (int bits : {8, 16})
            for (int channels : {1, 2}) {
                // Pcm16 supplies the tag, channels and rate; the fields that depend on the sample
                // size are then overwritten. The list has 7 * 2 * 2 = 28 records, ordered by rate,
                // then bits, then channels.
                TWaveFormatEx f = Pcm16(channels, rate);
                f.wBitsPerSample = std::uint16_t(bits);
                f.nBlockAlign = std::uint16_t(bits / 8 * channels);
                f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
                formats.push_back(FormatBytes(f));
            }
    return formats;
}
