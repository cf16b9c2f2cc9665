/*
 * Builds and checks PCM formats and converts, scales and searches sample buffers in memory. The
 * volume and search routines first pass format and size through ShapeOf, which turns away what
 * they cannot handle, and then read through Centred, so one signed scale serves both sample
 * widths. Nothing is kept between calls, so each buffer is judged on its own.
 */
#include "audio/wave/MMPCMSup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The shape of a buffer the level routines can work on: 8/16-bit, mono or stereo PCM.
struct TPcmShape {
    bool Ok = false;
    bool Wide = false; // 16-bit
    int Channels = 0;
    std::int64_t Frames = 0;
};

// Ok stays false for a missing or empty buffer or an unsupported format, and callers must test it
// before using the other fields. The sample rate is not looked at, unlike in IsValidPCMFormat. The
// frame count rounds down, so 10 bytes of 16-bit stereo give 2 frames and the last 2 bytes are
// left alone.
TPcmShape ShapeOf(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes) {
    TPcmShape s;
    if (!format || !buffer || bytes <= 0 || format->wFormatTag != WAVE_FORMAT_PCM)
        return s;
    if ((format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        (format->nChannels != 1 && format->nChannels != 2))
        return s;
    s.Ok = true;
    s.Wide = format->wBitsPerSample == 16;
    s.Channels = format->nChannels;
    s.Frames = bytes / ((s.Wide ? 2 : 1) * s.Channels);
    return s;
}

// Sample i of a buffer as a signed value (8-bit samples centred on 0).
int Centred(const TPcmShape& s, const void* buffer, std::int64_t i) {
    if (s.Wide) {
        std::int16_t v;
        // Copied bytewise because the buffer need not be aligned for 16-bit access.
        std::memcpy(&v, static_cast<const char*>(buffer) + 2 * i, 2);
        return v;
    }
    // Byte 0 becomes -128, 128 becomes 0 and 255 becomes 127.
    return int(static_cast<const std::uint8_t*>(buffer)[i]) - 128;
}

} // namespace

bool IsValidPCMFormat(const TWaveFormatEx* format) {
    return format && format->wFormatTag == WAVE_FORMAT_PCM &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) &&
           (format->nChannels == 1 || format->nChannels == 2) && format->nSamplesPerSec >= 4000 &&
           format->nSamplesPerSec <= 100000;
}

void BuildPCMWaveFormat(TWaveFormatEx* format, int bits, int channels, int sampleRate) {
    if (!format)
        return;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = std::uint16_t(channels);
    format->nSamplesPerSec = std::uint32_t(sampleRate);
    format->wBitsPerSample = std::uint16_t(bits);
    // Bytes per frame: 2 channels of 16 bits give 32 >> 3 = 4, which at 44,100 Hz makes 176,400
    // bytes per second below. The arguments are stored unchecked; IsValidPCMFormat is the test for
    // them.
    format->nBlockAlign = std::uint16_t(std::uint16_t(channels * bits) >> 3);
    format->nAvgBytesPerSec = std::uint32_t(format->nBlockAlign) * std::uint32_t(sampleRate);
    format->cbSize = 0;
}

std::int64_t PCMConvertBits(int dstBits, void* dst, int srcBits, std::int64_t bytes, const void* src) {
    if (bytes <= 0 || !dst || !src)
        return 0;
    // Equal widths are a plain copy, whatever the width; memmove allows the two buffers to
    // overlap.
    if (dstBits == srcBits) {
        std::memmove(dst, src, bytes);
        return bytes;
    }
    if (srcBits == 16 && dstBits == 8) {
        // An odd trailing byte is dropped.
        const std::int64_t n = bytes / 2;
        auto* out = static_cast<std::uint8_t*>(dst);
        for (std::int64_t i = 0; i < n; ++i) { // forwards: output never overtakes input
            std::int16_t v;
            std::memcpy(&v, static_cast<const char*>(src) + 2 * i, 2);
            // Division truncates towards zero, so -255 to 255 all become the midpoint 128, while
            // -32768 gives 0 and 32767 gives 255.
            out[i] = std::uint8_t(v / 256 + 128);
        }
        return n;
    }
    if (srcBits == 8 && dstBits == 16) {
        const auto* in = static_cast<const std::uint8_t*>(src);
        // Sample i is written to bytes 2i and 2i+1, which in a shared buffer hold input already
        // read on the way down; going forwards would overwrite input still to come. Dst needs room
        // for twice the source bytes.
        for (std::int64_t i = bytes - 1; i >= 0; --i) { // backwards, for the same buffer
            const std::int16_t v = std::int16_t((int(in[i]) - 128) * 256);
            std::memcpy(static_cast<char*>(dst) + 2 * i, &v, 2);
        }
        return bytes * 2;
    }
    return 0;
}

bool PCMVolume(const TWaveFormatEx* format, void* buffer, std::int64_t bytes, int leftVolume,
               int rightVolume) {
    const TPcmShape s = ShapeOf(format, buffer, bytes);
    if (!s.Ok)
        return false;
    // Unity gain leaves the buffer untouched. Mono ignores the right volume here as it does in the
    // loop.
    if (leftVolume == 16384 && (s.Channels == 1 || rightVolume == 16384))
        return false;
    bool clipped = false;
    const std::int64_t samples = s.Frames * s.Channels;
    const int lo = s.Wide ? -32768 : -128, hi = s.Wide ? 32767 : 127;
    for (std::int64_t i = 0; i < samples; ++i) {
        const std::int64_t v = (s.Channels == 2 && (i & 1)) ? rightVolume : leftVolume;
        // The shift divides by 16,384 in 64 bits, so a large gain cannot overflow before limiting:
        // 20,000 at volume 32,768 gives 40,000, which is then held to 32,767. It rounds down, so
        // at half volume 1 becomes 0 but -1 stays -1.
        std::int64_t x = (std::int64_t(Centred(s, buffer, i)) * v) >> 14;
        if (x < lo || x > hi) {
            clipped = true;
            x = std::clamp<std::int64_t>(x, lo, hi);
        }
        if (s.Wide) {
            const std::int16_t w = std::int16_t(x);
            std::memcpy(static_cast<char*>(buffer) + 2 * i, &w, 2);
        } else {
            static_cast<std::uint8_t*>(buffer)[i] = std::uint8_t(x + 128);
        }
    }
    return clipped;
}

void PCMFindPeak(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, std::int16_t& peakLeft,
                 std::int16_t& peakRight) {
    peakLeft = peakRight = 0;
    const TPcmShape s = ShapeOf(format, buffer, bytes);
    if (!s.Ok)
        return;
    int magnitude[2] = {0, 0};
    std::int16_t peak[2] = {0, 0};
    for (std::int64_t f = 0; f < s.Frames; ++f)
        for (int c = 0; c < s.Channels; ++c) {
            const std::int64_t i = f * s.Channels + c;
            const int v = Centred(s, buffer, i);
            // The strict test keeps the earliest of equally loud samples. Magnitudes are held as
            // int because that of -32768 does not fit in 16 bits.
            if (std::abs(v) > magnitude[c]) {
                magnitude[c] = std::abs(v);
                // The sign or raw byte is kept rather than the magnitude: an 8-bit sample centred
                // at -100 is reported as 28.
                peak[c] = std::int16_t(s.Wide ? v : v + 128);
            }
        }
    peakLeft = peak[0];
    peakRight = s.Channels == 2 ? peak[1] : peak[0];
}

std::int64_t PCMFindCrossing(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, int level,
                             int mode, int channel) {
    const TPcmShape s = ShapeOf(format, buffer, bytes);
    if (!s.Ok || (mode != 1 && mode != 2))
        return -1;
    // Mode 2 mirrors the level below zero. At level 50 the 16-bit threshold is 16,350 and the
    // 8-bit one 64; in mode 2 they are -16,350 and -64.
    const int signedLevel = mode == 1 ? level : -level;
    // Thresholds in the centred scale of Centred().
    const int threshold = s.Wide ? signedLevel * 327 : int(std::lround(signedLevel * 127.0 / 100.0));
    // Mono searches its one channel whatever was asked for; in stereo, a channel value other than
    // 1 or 2 searches both.
    const bool left = s.Channels == 1 || channel != 2;
    const bool right = s.Channels == 2 && channel != 1;
    const int frameBytes = (s.Wide ? 2 : 1) * s.Channels;
    for (std::int64_t f = 0; f + 2 < s.Frames; ++f)
        for (int c = 0; c < s.Channels; ++c) {
            if ((c == 0 && !left) || (c == 1 && !right))
                continue;
            const int a = Centred(s, buffer, f * s.Channels + c);
            const int b = Centred(s, buffer, (f + 1) * s.Channels + c);
            // Reaching the threshold counts as crossing, but starting on it does not, so a signal
            // resting exactly at the level is not reported again. In 16-bit stereo with threshold
            // 16,350, a left sample of 16,000 in frame 4 and 16,350 in frame 5 returns offset 20.
            if (mode == 1 ? (a < threshold && b >= threshold) : (a > threshold && b <= threshold))
                return (f + 1) * frameBytes;
        }
    return -1;
}

void PCMFindMinMax(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, std::int16_t& left1,
                   std::int16_t& left2, std::int16_t& right1, std::int16_t& right2) {
    // Zeroed first, so a rejected or frameless buffer reports zeros.
    left1 = left2 = right1 = right2 = 0;
    const TPcmShape s = ShapeOf(format, buffer, bytes);
    if (!s.Ok || s.Frames == 0)
        return;
    std::int16_t pair[2][2];
    for (int c = 0; c < s.Channels; ++c) {
        // Start from the first sample, so a buffer at full negative scale reports it.
        int lo = Centred(s, buffer, c), hi = lo;
        std::int64_t loAt = 0, hiAt = 0;
        for (std::int64_t f = 1; f < s.Frames; ++f) {
            const int v = Centred(s, buffer, f * s.Channels + c);
            if (v < lo) {
                lo = v;
                loAt = f;
            }
            if (v > hi) {
                hi = v;
                hiAt = f;
            }
        }
        // Samples 5, -3, 9, 2 give -3 then 9, since the low comes first; 9, 2, -3 gives 9 then -3.
        // A constant channel gives the same value twice. 8-bit results stay centred on 0, unlike
        // the raw bytes PCMFindPeak returns.
        pair[c][0] = std::int16_t(loAt <= hiAt ? lo : hi);
        pair[c][1] = std::int16_t(loAt <= hiAt ? hi : lo);
    }
    left1 = pair[0][0];
    left2 = pair[0][1];
    // For mono this index is 0, so the right pair repeats the left.
    right1 = pair[s.Channels - 1][0];
    right2 = pair[s.Channels - 1][1];
}
