/*
 * Converts between 16-bit mono PCM and GSM 6.10 blocks through libgsm, 320 samples to 65 bytes.
 * Process handles whole blocks, and Finish pads a short last one when encoding. The libgsm state
 * runs on from block to block, so the blocks of one stream must come in order through one codec,
 * with Reset before another stream. Open hands out a codec only if libgsm could create its state.
 */
#include "platform/mmsystem/AcmGsm.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>

namespace {

class TGsmCodec : public TAcmCodec {
public:
    explicit TGsmCodec(bool encode) : FEncode(encode) { Create(); }
    ~TGsmCodec() override { gsm_destroy(FGsm); }
    bool Ready() const { return FGsm != nullptr; }
    int SrcBlock() const override { return FEncode ? 2 * kGsmSamplesPerBlock : kGsmBlockAlign; }
    std::int64_t OutputBound(std::int64_t srcBytes) const override {
        // The extra block covers the padded one from Finish: encoding 700 bytes gives one full and
        // one padded block, 130 bytes.
        const std::int64_t blocks = srcBytes / SrcBlock() + 1;
        return blocks * (FEncode ? kGsmBlockAlign : 2 * kGsmSamplesPerBlock);
    }
    void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        const int block = SrcBlock();
        // A tail shorter than a block is not converted here and not remembered; the caller must
        // keep it for Finish.
        for (std::int64_t at = 0; at + block <= bytes; at += block)
            Block(src + at, out);
    }
    void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        // A last short block of samples is padded with silence; a short coded block has no
        // whole frame pair and gives nothing.
        if (!FEncode || bytes < 2)
            return;
        std::uint8_t padded[2 * kGsmSamplesPerBlock] = {};
        // The input must fit the one-block buffer. An odd last byte is half a sample and is left
        // out.
        std::memcpy(padded, src, std::size_t(bytes - bytes % 2));
        Block(padded, out);
    }
    void Reset() override {
        // The option set on the old state goes with it, so the new state has to come from Create,
        // which sets it again.
        gsm_destroy(FGsm);
        Create();
    }

private:
    void Create() {
        FGsm = gsm_create();
        int one = 1;
        // Without this option libgsm uses separate 33-byte frames instead of pairs packed into 65
        // bytes.
        if (FGsm)
            gsm_option(FGsm, GSM_OPT_WAV49, &one);
    }
    // One block of two frames that share a byte: the encoder writes 32 bytes and then 33, the
    // decoder reads 33 and then 32 (libgsm keeps the shared half across the pair).
    void Block(const std::uint8_t* src, std::vector<std::uint8_t>& out) {
        const std::size_t at = out.size();
        if (FEncode) {
            gsm_signal samples[kGsmSamplesPerBlock];
            // Copied because the source bytes need not be aligned for 16-bit access.
            std::memcpy(samples, src, sizeof samples);
            out.resize(at + kGsmBlockAlign);
            gsm_encode(FGsm, samples, out.data() + at);
            gsm_encode(FGsm, samples + 160, out.data() + at + 32);
        } else {
            gsm_byte frame[kGsmBlockAlign];
            std::memcpy(frame, src, sizeof frame);
            gsm_signal samples[kGsmSamplesPerBlock];
            // If either frame is rejected, the whole block becomes silence; the output still grows
            // by 320 samples, so later audio keeps its place.
            if (gsm_decode(FGsm, frame, samples) < 0 || gsm_decode(FGsm, frame + 33, samples + 160) < 0)
                std::fill(samples, samples + kGsmSamplesPerBlock, gsm_signal(0));
            out.resize(at + sizeof samples); // the queue's bytes need not be aligned: copied
            std::memcpy(out.data() + at, samples, sizeof samples);
        }
    }

    bool FEncode;
    gsm FGsm = nullptr;
};

bool IsGsm(const TWaveFormatEx& f) {
    // A record without the extra word is accepted, but if the word is there it must say 320.
    return f.wFormatTag == WAVE_FORMAT_GSM610 && f.nChannels == 1 && f.nBlockAlign == kGsmBlockAlign &&
           f.nSamplesPerSec >= 4000 && f.nSamplesPerSec <= 96000 &&
           (f.cbSize < 2 || ExtraWord(f, 0) == kGsmSamplesPerBlock);
}

std::unique_ptr<TAcmCodec> Made(std::unique_ptr<TGsmCodec> codec) {
    if (!codec->Ready())
        return nullptr;
    return codec;
}

} // namespace

TWaveFormatBytes GsmFormat(int rate) {
    TWaveFormatEx f{};
    f.wFormatTag = WAVE_FORMAT_GSM610;
    f.nChannels = 1;
    f.nSamplesPerSec = std::uint32_t(rate);
    f.nBlockAlign = kGsmBlockAlign;
    // The product is taken in 64 bits and the result rounded down: 8000 Hz gives 1625 bytes per
    // second.
    f.nAvgBytesPerSec = std::uint32_t(std::int64_t(rate) * kGsmBlockAlign / kGsmSamplesPerBlock);
    // The extra word goes into the byte form: the struct itself has no room after it.
    TWaveFormatBytes bytes = FormatBytes(f);
    // cbSize was still 0 in the struct, so there are 18 bytes so far. Bytes 16 and 17 become
    // cbSize 2, and 320 is stored low byte first as 0x40, 0x01.
    bytes.resize(20);
    bytes[16] = 2;
    bytes[18] = std::uint8_t(kGsmSamplesPerBlock);
    bytes[19] = std::uint8_t(kGsmSamplesPerBlock >> 8);
    return bytes;
}

std::unique_ptr<TAcmCodec> TAcmGsmDriver::Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                               bool) const {
    if (IsGsm(src) && MatchingPcm16(dst, src))
        return Made(std::make_unique<TGsmCodec>(false));
    if (IsGsm(dst) && MatchingPcm16(src, dst))
        return Made(std::make_unique<TGsmCodec>(true));
    return nullptr;
}

std::vector<TWaveFormatBytes> TAcmGsmDriver::Formats() const {
    std::vector<TWaveFormatBytes> formats;
    for (int rate : {8000, 11025, 22050, 44100})
        formats.push_back(GsmFormat(rate));
    return formats;
}
