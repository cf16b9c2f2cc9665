/*
 * Converts 16-bit PCM to and from two block formats that spend 4 bits on a sample, coding its
 * distance from a prediction. Every block starts with a header per channel that restores the
 * decoder's state, so blocks decode independently. The encoders run the decoder's own expansion
 * after each code and predict from its result, which keeps both sides in step. The drivers' Open
 * checks the format fields and picks a decoder or encoder; the layouts computed here decide how
 * many samples a block carries.
 */
#include "platform/mmsystem/AcmAdpcm.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Quantiser steps, growing by about a tenth per entry once past the small ones. Indexes are
// clamped to 0..88 before they get here.
const std::int16_t kImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by a code's three magnitude bits: small codes shrink the step by one entry, large ones
// widen it by up to eight.
const std::int8_t kImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Weights of the last two samples in 1/256. The pair {512, -256}, for example, predicts 2 x last -
// previous, a straight line.
const std::int16_t kMsAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                 {240, 0}, {460, -208}, {392, -232}};
// Factors for the next delta in 1/256, indexed by the raw nibble: 230 shrinks it to about 0.9, 768
// triples it. Entry 8 belongs to the code -8.
const std::int16_t kMsAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};

namespace {

inline std::int16_t Read16(const std::uint8_t* p) {
    return std::int16_t(p[0] | p[1] << 8);
}
inline void Write16(std::uint8_t* p, int v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline int Clamp16(int v) {
    return std::clamp(v, -32768, 32767);
}

// --- IMA ---------------------------------------------------------------------------------

struct TImaState {
    int Predictor = 0;
    int Index = 0;
};

// The change is about (magnitude + 1/2) x step / 4, summed from shifts. At index 0 the step is 7,
// so code 7 gives 0 + 7 + 3 + 1 = 11 and moves the index to 8.
inline int ImaExpand(TImaState& s, int code) {
    const int step = kImaStepTable[s.Index];
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    s.Predictor = Clamp16(code & 8 ? s.Predictor - diff : s.Predictor + diff);
    s.Index = std::clamp(s.Index + kImaIndexTable[code & 7], 0, 88);
    return s.Predictor;
}

// The code that brings the predictor nearest to x, with the predictor moved as a decoder
// moves it.
inline int ImaCode(TImaState& s, int x) {
    // From predictor 0 at index 0, x = 10 takes 7 (bit 4), then 3 (bit 2), and leaves 0: code 6,
    // which expands to exactly 10.
    int diff = x - s.Predictor;
    int code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int step = kImaStepTable[s.Index];
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 2;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step)
        code |= 1;
    // Following the decoder's rounding, not x itself, keeps quantisation errors from adding up
    // over the block.
    ImaExpand(s, code);
    return code;
}

// Accepts a block that holds a 4-byte header per channel and at least one whole group of 4 bytes
// per channel. A stated sample count above the block's capacity is cut to it; a count of 0 means
// full capacity.
bool ImaLayout(const TWaveFormatEx& f, int& samplesPerBlock) {
    const int ch = f.nChannels;
    if (f.wFormatTag != WAVE_FORMAT_IMA_ADPCM || f.wBitsPerSample != 4 || ch < 1 || ch > 2 ||
        f.nSamplesPerSec == 0 || f.nBlockAlign < 8 * ch || (f.nBlockAlign - 4 * ch) % (4 * ch) != 0)
        return false;
    const int most = ImaSamplesPerBlock(f.nBlockAlign, ch);
    const int given = ExtraWord(f, 0);
    samplesPerBlock = given > 0 ? std::min(given, most) : most;
    return true;
}

// --- tag 2 ---------------------------------------------------------------------------------

struct TMsChannel {
    // S1 is the latest sample and S2 the one before it; Delta is the current quantiser step.
    int Coef1 = 256, Coef2 = 0, Delta = 16, S1 = 0, S2 = 0;
};

inline int MsExpand(TMsChannel& c, int code) {
    const int prediction = (c.S1 * c.Coef1 + c.S2 * c.Coef2) >> 8;
    // Maps the nibble to a signed value: 3 stays 3, 8 becomes -8 and 15 becomes -1.
    const int signedCode = (code ^ 8) - 8;
    const int sample = Clamp16(prediction + signedCode * c.Delta);
    // Bounded above as well, so that a damaged block cannot grow it past what an int holds.
    c.Delta = std::clamp((kMsAdpcmAdaptation[code & 15] * c.Delta) >> 8, 16, 0x7FFFFFFF / 768);
    // S2 has to take the old S1 before S1 is overwritten.
    c.S2 = c.S1;
    c.S1 = sample;
    return sample;
}

inline int MsCode(TMsChannel& c, int x) {
    const int prediction = (c.S1 * c.Coef1 + c.S2 * c.Coef2) >> 8;
    const int err = x - prediction;
    // Half a delta is added away from zero, so the division rounds to the nearest: with Delta 16,
    // an error of 40 gives 48 / 16 = 3 and -40 gives -3, stored as nibble 13. Delta is at least 16
    // here, so it cannot divide by zero.
    int code = (err + (err >= 0 ? c.Delta / 2 : -c.Delta / 2)) / c.Delta;
    code = std::clamp(code, -8, 7) & 15;
    MsExpand(c, code);
    return code;
}

// Encodes one channel's samples 2.. of a block with a channel state; returns the squared error.
double MsEncodeChannel(TMsChannel c, const std::int16_t* x, int stride, int count, std::uint8_t* codes) {
    // The state comes by value, so a trial leaves the caller's start untouched; codes may be null
    // when only the error is wanted.
    double error = 0;
    for (int i = 2; i < count; ++i) {
        const int code = MsCode(c, x[i * stride]);
        if (codes)
            codes[i - 2] = std::uint8_t(code);
        // MsCode has just put the reconstructed sample in S1, so this is what a decoder would be
        // off by.
        const double e = double(x[i * stride] - c.S1);
        error += e * e;
    }
    return error;
}

// The predictor and starting delta that encode a channel of a block best.
TMsChannel MsBestStart(const std::int16_t* x, int stride, int count, int& best) {
    TMsChannel chosen;
    // Each of the seven predictors encodes the whole block once; on a tie the earlier one stays.
    double least = std::numeric_limits<double>::max();
    for (int p = 0; p < 7; ++p) {
        TMsChannel c;
        c.Coef1 = kMsAdpcmCoefficients[p][0];
        c.Coef2 = kMsAdpcmCoefficients[p][1];
        // The header carries the first two samples exactly, the older one as S2.
        c.S2 = x[0];
        c.S1 = count > 1 ? x[stride] : x[0];
        // A starting delta near a quarter of the first prediction errors.
        int sum = 0, n = 0, s1 = c.S1, s2 = c.S2;
        for (int i = 2; i < std::min(count, 6); ++i, ++n) {
            sum += std::abs(x[i * stride] - ((s1 * c.Coef1 + s2 * c.Coef2) >> 8));
            s2 = s1;
            s1 = x[i * stride];
        }
        // Up to four errors are averaged: 100, 140, 60 and 100 give 100 / 4 = 25. The largest
        // possible error, 131070, gives 32767, so the result fits the header's signed 16-bit
        // field.
        c.Delta = std::max(16, n ? sum / n / 4 : 16);
        const double e = MsEncodeChannel(c, x, stride, count, nullptr);
        if (e < least) {
            least = e;
            chosen = c;
            best = p;
        }
    }
    return chosen;
}

// --- codecs --------------------------------------------------------------------------------

// Decodes whole blocks; a last short block as far as it goes.
class TAdpcmDecoder : public TAcmCodec {
public:
    TAdpcmDecoder(bool ima, int blockAlign, int channels, int samplesPerBlock)
        : FIma(ima), FAlign(blockAlign), FChannels(channels), FSpb(samplesPerBlock) {}
    int SrcBlock() const override { return FAlign; }
    std::int64_t OutputBound(std::int64_t srcBytes) const override {
        // The extra block covers a partial one at the end: 1000 bytes in mono blocks of 256 bytes
        // and 505 samples count as 4 blocks, 4040 bytes of PCM.
        return (srcBytes / FAlign + 1) * FSpb * FChannels * 2;
    }
    void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        for (std::int64_t at = 0; at < bytes; at += FAlign)
            Block(src + at, std::min<std::int64_t>(FAlign, bytes - at), out);
    }
    void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        Process(src, bytes, out);
    }
    // Nothing carries over between blocks, since each header holds the full state.
    void Reset() override {}

private:
    // Decodes into samples of its own (the queue's bytes need not be aligned), then appends.
    void Block(const std::uint8_t* block, std::int64_t bytes, std::vector<std::uint8_t>& out) {
        std::int16_t* pcm = FSamples.data();
        const int frames =
            FIma ? ImaDecodeBlock(block, bytes, FChannels, FSpb, pcm, FSpb)
                 : MsAdpcmDecodeBlock(block, bytes, FChannels, FSpb, kMsAdpcmCoefficients, 7, pcm, FSpb);
        const auto* decoded = reinterpret_cast<const std::uint8_t*>(pcm);
        // A block whose header is cut short (0) or names an unknown predictor (-1) adds no output.
        out.insert(out.end(), decoded, decoded + std::size_t(std::max(frames, 0)) * FChannels * 2);
    }

    bool FIma;
    int FAlign, FChannels, FSpb;
    // Has to be declared after FChannels and FSpb, because members initialise in declaration order
    // and its size needs both.
    std::vector<std::int16_t> FSamples = std::vector<std::int16_t>(std::size_t(FSpb) * FChannels);
};

// Encodes blocks of samplesPerBlock frames; the last one padded with silence.
class TAdpcmEncoder : public TAcmCodec {
public:
    TAdpcmEncoder(bool ima, int blockAlign, int channels, int samplesPerBlock)
        : FIma(ima), FAlign(blockAlign), FChannels(channels), FSpb(samplesPerBlock) {}
    int SrcBlock() const override { return FSpb * FChannels * 2; }
    std::int64_t OutputBound(std::int64_t srcBytes) const override {
        return (srcBytes / SrcBlock() + 1) * FAlign;
    }
    void Process(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        const int block = SrcBlock();
        for (std::int64_t at = 0; at + block <= bytes; at += block) {
            // Copied first because the source bytes need not be aligned for 16-bit samples.
            std::memcpy(FFrame.data(), src + at, block);
            Encode(out);
        }
    }
    // Expects less than one block, which is what acmStreamConvert leaves over; more would overrun
    // FFrame. An incomplete frame at the end is dropped, and with no whole frame left no block is
    // written.
    void Finish(const std::uint8_t* src, std::int64_t bytes, std::vector<std::uint8_t>& out) override {
        const int frame = FChannels * 2;
        bytes -= bytes % frame;
        if (bytes <= 0)
            return;
        std::fill(FFrame.begin(), FFrame.end(), 0);
        std::memcpy(FFrame.data(), src, std::size_t(bytes));
        Encode(out);
    }
    // Only the IMA step index outlives a block; the other format searches for a new start each
    // time.
    void Reset() override { FState[0] = FState[1] = TImaState(); }

private:
    void Encode(std::vector<std::uint8_t>& out) {
        const std::size_t at = out.size();
        // The resize may move the storage, so the write pointer is taken after it. The zero fill
        // covers block bytes that no code reaches.
        out.resize(at + FAlign, 0);
        std::uint8_t* b = out.data() + at;
        const auto* x = FFrame.data();
        if (FIma)
            EncodeIma(x, b);
        else
            EncodeMs(x, b);
    }

    void EncodeIma(const std::int16_t* x, std::uint8_t* b) {
        const int ch = FChannels;
        for (int c = 0; c < ch; ++c) {
            // The first sample is stored exactly and restarts the prediction, while the index
            // carries on from the last block so that the step size need not adapt anew.
            FState[c].Predictor = x[c];
            Write16(b + 4 * c, x[c]);
            b[4 * c + 2] = std::uint8_t(FState[c].Index);
            b[4 * c + 3] = 0;
        }
        std::uint8_t* d = b + 4 * ch;
        // Each group takes 8 samples per channel into 4 bytes, one channel's bytes after the
        // other's. A mono block of 505 samples gives 63 groups, 252 bytes, which with the header
        // fill 256.
        for (int group = 1; group + 8 <= FSpb; group += 8)
            for (int c = 0; c < ch; ++c)
                for (int k = 0; k < 8; k += 2) {
                    // The low nibble holds the earlier sample, and each call moves the state, so
                    // this order matters.
                    const int lo = ImaCode(FState[c], x[(group + k) * ch + c]);
                    const int hi = ImaCode(FState[c], x[(group + k + 1) * ch + c]);
                    *d++ = std::uint8_t(lo | hi << 4);
                }
    }

    void EncodeMs(const std::int16_t* x, std::uint8_t* b) {
        const int ch = FChannels;
        FCodes.resize(std::size_t(FSpb) * ch);
        for (int c = 0; c < ch; ++c) {
            int predictor = 0;
            const TMsChannel start = MsBestStart(x + c, ch, FSpb, predictor);
            // Codes are stored channel after channel, FSpb slots apart. start is passed by value
            // and still describes the block's beginning when the header is written below.
            MsEncodeChannel(start, x + c, ch, FSpb, FCodes.data() + std::size_t(c) * FSpb);
            b[c] = std::uint8_t(predictor);
            // The header groups fields, not channels: in stereo the predictors are at 0, the
            // deltas at 2, S1 at 6, S2 at 10 and the codes from 14.
            Write16(b + ch + 2 * c, start.Delta);
            Write16(b + 3 * ch + 2 * c, start.S1);
            Write16(b + 5 * ch + 2 * c, start.S2);
        }
        std::uint8_t* d = b + 7 * ch;
        const int codes = (FSpb - 2) * ch;
        for (int i = 0; i < codes; i += 2) {
            // Deals codes out to the channels in turn, so a stereo byte holds left high and right
            // low. An odd mono count reads one slot that is never written and stays 0.
            auto code = [&](int n) { return FCodes[std::size_t(n % ch) * FSpb + n / ch]; };
            *d++ = std::uint8_t(code(i) << 4 | code(i + 1));
        }
    }

    bool FIma;
    int FAlign, FChannels, FSpb;
    TImaState FState[2];
    std::vector<std::int16_t> FFrame = std::vector<std::int16_t>(std::size_t(FSpb) * FChannels);
    std::vector<std::uint8_t> FCodes;
};

TWaveFormatEx AdpcmBase(std::uint16_t tag, int rate, int channels, int spb, int cbSize) {
    TWaveFormatEx f{};
    f.wFormatTag = tag;
    f.nChannels = std::uint16_t(channels);
    f.nSamplesPerSec = std::uint32_t(rate);
    f.nBlockAlign = std::uint16_t(AdpcmBlockAlign(rate, channels));
    // Average rate over whole blocks, rounded down: 22050 Hz mono with 512-byte blocks of 1017
    // samples gives 11100.
    f.nAvgBytesPerSec = std::uint32_t(std::int64_t(rate) * f.nBlockAlign / spb);
    f.wBitsPerSample = 4;
    f.cbSize = std::uint16_t(cbSize);
    return f;
}

} // namespace

int AdpcmBlockAlign(int rate, int channels) {
    // Blocks grow with the rate: 8000 and 11025 Hz give 256 bytes per channel, 22050 gives 512 and
    // 44100 gives 1024.
    return 256 * channels * std::max(1, rate / 11000);
}

int ImaSamplesPerBlock(int blockAlign, int channels) {
    // The 4 header bytes of a channel hold one sample, every further byte two: 256 mono bytes give
    // 252 x 2 + 1 = 505.
    return (blockAlign - 4 * channels) * 2 / channels + 1;
}

int MsAdpcmSamplesPerBlock(int blockAlign, int channels) {
    // The 7 header bytes of a channel hold two samples: 256 mono bytes give 249 x 2 + 2 = 500.
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

TWaveFormatBytes ImaAdpcmFormat(int rate, int channels) {
    const int spb = ImaSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    TWaveFormatBytes bytes = FormatBytes(AdpcmBase(WAVE_FORMAT_IMA_ADPCM, rate, channels, spb, 0));
    bytes.resize(20);
    // The low byte of cbSize, counting the 2 bytes that follow the 18-byte structure.
    bytes[16] = 2;
    Write16(bytes.data() + 18, spb);
    return bytes;
}

TWaveFormatBytes MsAdpcmFormat(int rate, int channels) {
    const int spb = MsAdpcmSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    TWaveFormatBytes bytes = FormatBytes(AdpcmBase(WAVE_FORMAT_ADPCM, rate, channels, spb, 0));
    // The 32 extra bytes are the samples per block, the pair count and seven pairs of 4 bytes: 2 +
    // 2 + 28.
    bytes.resize(18 + 32);
    bytes[16] = 32;
    Write16(bytes.data() + 18, spb);
    Write16(bytes.data() + 20, 7);
    for (int i = 0; i < 7; ++i) {
        Write16(bytes.data() + 22 + 4 * i, kMsAdpcmCoefficients[i][0]);
        Write16(bytes.data() + 24 + 4 * i, kMsAdpcmCoefficients[i][1]);
    }
    return bytes;
}

int MsAdpcmDecodeBlock(const std::uint8_t* block, std::int64_t bytes, int channels, int samplesPerBlock,
                       const std::int16_t (*coefs)[2], int count, std::int16_t* out, int maxFrames) {
    const int ch = channels;
    if (ch < 1 || ch > 2 || bytes < 7 * ch || maxFrames < 1)
        return 0;
    TMsChannel state[2];
    for (int c = 0; c < ch; ++c) {
        const int index = block[c];
        // A predictor outside the given table fails the block with -1, before anything is written
        // to out.
        if (index >= count)
            return -1;
        state[c].Coef1 = coefs[index][0];
        state[c].Coef2 = coefs[index][1];
        state[c].Delta = Read16(block + ch + 2 * c);
        state[c].S1 = Read16(block + 3 * ch + 2 * c);
        state[c].S2 = Read16(block + 5 * ch + 2 * c);
    }
    const int limit = std::min(samplesPerBlock, maxFrames);
    int frames = 0;
    // S2 is the older sample, so it comes out first.
    for (int c = 0; c < ch; ++c)
        out[c] = std::int16_t(state[c].S2);
    if (++frames >= limit)
        return frames;
    for (int c = 0; c < ch; ++c)
        out[ch + c] = std::int16_t(state[c].S1);
    ++frames;
    // Two codes per byte, high nibble first, channels in turn: a stereo byte is one frame, a
    // mono byte two. Each channel's state is a local of its own, so that it stays in registers.
    const std::uint8_t* p = block + 7 * ch;
    const std::int64_t codeBytes = bytes - 7 * ch;
    std::int16_t* o = out + 2 * ch;
    if (ch == 2) {
        TMsChannel left = state[0], right = state[1];
        // Stops at the frames wanted or at the bytes present, whichever comes first, so a short
        // block decodes as far as it goes.
        const std::int64_t n = std::min<std::int64_t>(limit - frames, codeBytes);
        for (std::int64_t i = 0; i < n; ++i, o += 2) {
            o[0] = std::int16_t(MsExpand(left, p[i] >> 4));
            o[1] = std::int16_t(MsExpand(right, p[i] & 15));
        }
        return frames + int(n);
    }
    TMsChannel mono = state[0];
    const std::int64_t whole = std::min<std::int64_t>((limit - frames) / 2, codeBytes);
    for (std::int64_t i = 0; i < whole; ++i, o += 2) {
        o[0] = std::int16_t(MsExpand(mono, p[i] >> 4));
        o[1] = std::int16_t(MsExpand(mono, p[i] & 15));
    }
    frames += int(2 * whole);
    // An odd frame takes just the high nibble of the next byte: with a limit of 5, the header
    // gives 2, one whole byte 2 more and this the last.
    if (frames < limit && whole < codeBytes) {
        *o = std::int16_t(MsExpand(mono, p[whole] >> 4));
        ++frames;
    }
    return frames;
}

int ImaDecodeBlock(const std::uint8_t* block, std::int64_t bytes, int channels, int samplesPerBlock,
                   std::int16_t* out, int maxFrames) {
    const int ch = channels;
    if (ch < 1 || ch > 2 || bytes < 4 * ch || maxFrames < 1)
        return 0;
    TImaState state[2];
    for (int c = 0; c < ch; ++c) {
        state[c].Predictor = Read16(block + 4 * c);
        // A damaged header could otherwise index past the step table.
        state[c].Index = std::clamp<int>(block[4 * c + 2], 0, 88);
        out[c] = std::int16_t(state[c].Predictor);
    }
    const int limit = std::min(samplesPerBlock, maxFrames);
    // Groups of 4 bytes per channel carry 8 samples each, low nibble first.
    int frames = 1;
    // A group not fully present is left undecoded, as one channel's bytes would be missing.
    for (std::int64_t at = 4 * ch; frames < limit && at + 4 * ch <= bytes; at += 4 * ch) {
        const int n = std::min(8, limit - frames);
        for (int c = 0; c < ch; ++c)
            for (int k = 0; k < n; ++k) {
                // In stereo the right channel's bytes start 4 further on. Sample k = 5 is in byte
                // 2 of its channel's four, in the high nibble.
                const std::uint8_t byte = block[at + 4 * c + k / 2];
                out[(frames + k) * ch + c] = std::int16_t(ImaExpand(state[c], k & 1 ? byte >> 4 : byte & 15));
            }
        frames += n;
    }
    return frames;
}

bool IsStandardMsAdpcm(const TWaveFormatEx& f) {
    const int ch = f.nChannels;
    if (f.wFormatTag != WAVE_FORMAT_ADPCM || f.wBitsPerSample != 4 || ch < 1 || ch > 2 ||
        f.nSamplesPerSec == 0 || f.cbSize < 32 || ExtraWord(f, 1) != 7)
        return false;
    // The decoder and encoder use the built-in table and not the format's own pairs, so the two
    // have to agree exactly.
    for (int i = 0; i < 7; ++i)
        if (std::int16_t(ExtraWord(f, 2 + 2 * i)) != kMsAdpcmCoefficients[i][0] ||
            std::int16_t(ExtraWord(f, 3 + 2 * i)) != kMsAdpcmCoefficients[i][1])
            return false;
    const int spb = ExtraWord(f, 0);
    // At least the header's two samples, and no more than the block has room for.
    return f.nBlockAlign >= 7 * ch && spb >= 2 && spb <= MsAdpcmSamplesPerBlock(f.nBlockAlign, ch);
}

std::unique_ptr<TAcmCodec> TAcmImaDriver::Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                               bool) const {
    int spb = 0;
    if (ImaLayout(src, spb) && MatchingPcm16(dst, src))
        return std::make_unique<TAdpcmDecoder>(true, src.nBlockAlign, src.nChannels, spb);
    // EncodeIma writes whole groups of 8, so only a full block is accepted as a target; a smaller
    // count could lose the samples after the last whole group.
    if (ImaLayout(dst, spb) && MatchingPcm16(src, dst) &&
        spb == ImaSamplesPerBlock(dst.nBlockAlign, dst.nChannels))
        return std::make_unique<TAdpcmEncoder>(true, dst.nBlockAlign, dst.nChannels, spb);
    return nullptr;
}

std::vector<TWaveFormatBytes> TAcmImaDriver::Formats() const {
    std::vector<TWaveFormatBytes> formats;
    for (int rate : kAcmStandardRates)
        for (int channels : {1, 2})
            formats.push_back(ImaAdpcmFormat(rate, channels));
    return formats;
}

std::unique_ptr<TAcmCodec> TAcmMsAdpcmDriver::Open(const TWaveFormatEx& src, const TWaveFormatEx& dst,
                                                   bool) const {
    if (IsStandardMsAdpcm(src) && MatchingPcm16(dst, src))
        return std::make_unique<TAdpcmDecoder>(false, src.nBlockAlign, src.nChannels, ExtraWord(src, 0));
    if (IsStandardMsAdpcm(dst) && MatchingPcm16(src, dst))
        return std::make_unique<TAdpcmEncoder>(false, dst.nBlockAlign, dst.nChannels, ExtraWord(dst, 0));
    return nullptr;
}

// Turns down a format with other coefficients here, since Open would not decode it either.
bool TAcmMsAdpcmDriver::SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const {
    return IsStandardMsAdpcm(src) && TAcmDriver::SuggestPCM(src, pcm);
}

std::vector<TWaveFormatBytes> TAcmMsAdpcmDriver::Formats() const {
    std::vector<TWaveFormatBytes> formats;
    for (int rate : kAcmStandardRates)
        for (int channels : {1, 2})
            formats.push_back(MsAdpcmFormat(rate, channels));
    return formats;
}
