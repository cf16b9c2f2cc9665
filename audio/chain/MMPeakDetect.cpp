/*
 * Mixes every block passing through the chain down to mono, keeps the latest frames as a sliding
 * window and turns a full window into bin amplitudes. Pushed buffers are measured before they go
 * on, pulled ones after the chain above has filled them, and both ways meet in Analyse. One lock
 * guards the window, amplitudes, rate and peak, which the chain's thread writes and other threads
 * read.
 */
#include "audio/chain/MMPeakDetect.h"

#include "audio/chain/MMFFT.h"
#include "platform/mmsystem/WaveFormatEx.h"

#include <algorithm>
#include <cstring>

#include <cmath>

int TMMPeakDetect::FFTLength() const {
    std::lock_guard lock(FLock);
    return FFFTLength;
}

void TMMPeakDetect::SetFFTLength(int value) {
    if (!IsPowerOfTwo(value) || value < 8 || value > 4096)
        throw EMMError("The FFT length must be a power of two from 8 to 4096");
    // Length, window and amplitudes change under one lock, as Analyse compares the window's size
    // with the length.
    std::lock_guard lock(FLock);
    FFFTLength = value;
    FFrames.clear();
    FAmplitudes.assign(std::size_t(value / 2), 0);
    FTotalPeak = 0;
}

double TMMPeakDetect::BinAmplitude(int bin) const {
    std::lock_guard lock(FLock);
    if (bin < 0 || bin >= int(FAmplitudes.size()))
        return 0;
    return FAmplitudes[std::size_t(bin)];
}

int TMMPeakDetect::FrequencyBin(double hz) const {
    // No lock is held here: Resolution and Bins each take it, and a std::mutex must not be locked
    // twice by one thread. At 44,100 Hz and length 1,024 a bin is 43.07 Hz wide, so 1,000 Hz gives
    // 23.2, bin 23.
    const int bin = int(std::lround(hz / Resolution()));
    return std::clamp(bin, 0, Bins() - 1);
}

double TMMPeakDetect::Resolution() const {
    std::lock_guard lock(FLock);
    return double(FRate) / FFFTLength;
}

int TMMPeakDetect::TotalPeak() const {
    std::lock_guard lock(FLock);
    return FTotalPeak;
}

void TMMPeakDetect::Analyse(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) {
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
        return;
    const int channels = format->nChannels;
    const bool wide = format->wBitsPerSample == 16;
    // An incomplete frame at the end is dropped: 10 bytes of 16-bit stereo count as 2 frames.
    const std::size_t frames = bytes / std::size_t(channels * (wide ? 2 : 1));
    if (frames == 0)
        return;
    // On the 16-bit scale.
    auto sample = [&](std::size_t index) -> int {
        if (wide) {
            std::int16_t v;
            std::memcpy(&v, data + 2 * index, 2);
            return v;
        }
        // 8-bit PCM is unsigned with silence at 128, so 0 becomes -32,768 and 255 becomes 32,512.
        return (int(std::uint8_t(data[index])) - 128) * 256;
    };
    std::lock_guard lock(FLock);
    FRate = int(format->nSamplesPerSec);
    FTotalPeak = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            const int v = sample(f * std::size_t(channels) + std::size_t(c));
            FTotalPeak = std::max(FTotalPeak, std::abs(v));
            sum += v;
        }
        FFrames.push_back(float(sum) / float(channels));
    }
    const auto length = std::size_t(FFFTLength);
    // The window slides by whole blocks: short blocks give overlapping spectra, while a block
    // longer than the window is measured only by its end.
    if (FFrames.size() > length)
        FFrames.erase(FFrames.begin(), FFrames.end() - std::ptrdiff_t(length));
    if (FFrames.size() == length)
        FAmplitudes = SpectrumMagnitudes(FFrames.data(), FFFTLength, fwRectangular);
}

void TMMPeakDetect::BufferReady(PMMWaveHdr lpWaveHdr) {
    if (lpWaveHdr && lpWaveHdr->dwBytesRecorded > 0)
        Analyse(GetPWaveFormat(), lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMPeakDetect::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    if (lpWaveHdr && lpWaveHdr->dwBytesRecorded > 0)
        Analyse(GetPWaveFormat(), lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
}
