/*
 * Gathers the fed samples into frames of FFTLength, transforms each full frame once, without
 * overlap, and steps every bar towards its new level. Idle steps the same bars with silence when
 * no sound comes. Feed, Idle, Reset and the readers take the lock; Restart and Measure do not, and
 * rely on their callers for it.
 */
#include "audio/controls/FrequencyBarsModel.h"

#include "audio/chain/MMFFT.h"
#include "audio/wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TSpectrumModel::SettingsChanged() {
    // Both limits are powers of two, so clamping after the rounding keeps the length valid: 1,000
    // becomes 1,024, then 512.
    FSettings.FFTLength = std::clamp(NextPowerOfTwo(FSettings.FFTLength), 8, 512);
    FSettings.FrequencyScale = std::clamp(FSettings.FrequencyScale, 1, 16);
    FRate = FSettings.SampleRate > 0 ? FSettings.SampleRate : 44100;
    Restart();
}

void TSpectrumModel::Reset() {
    std::lock_guard lock(FLock);
    Restart();
}

void TSpectrumModel::Restart() {
    const int bins = FSettings.FFTLength / 2;
    // Length 256 at scale 4 gives 128 / 4 = 32 bars; length 8 at scale 16 would give none, hence
    // the minimum of 1.
    FBars.assign(std::size_t(std::max(1, bins / FSettings.FrequencyScale)), TDecayingValue(Floor));
    FFrame.clear();
}

void TSpectrumModel::Measure() {
    const std::vector<float> magnitudes = SpectrumMagnitudes(FFrame.data(), int(FFrame.size()), fwHanning);
    for (std::size_t bar = 0; bar < FBars.size(); ++bar) {
        const double m = magnitudes[bar];
        // The logarithm of 0 is minus infinity, so -200 stands for silence. A magnitude of 0.1
        // with a gain of 9 gives -11 dB.
        const double db = (m > 0 ? 20 * std::log10(m) : -200) + FSettings.Gain;
        FBars[bar].Step(db, FSettings.Decay);
    }
    FFrame.clear();
}

void TSpectrumModel::Feed(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) {
    if (!DisplayableFormat(format))
        return;
    std::lock_guard lock(FLock);
    FRate = int(format->nSamplesPerSec);
    const int channels = format->nChannels;
    const int width = format->wBitsPerSample / 8;
    const std::uint32_t frames = bytes / std::uint32_t(channels * width);
    auto sample = [&](std::uint32_t frame, int channel) {
        return PcmValue(data, std::size_t(frame) * std::size_t(channels) + std::size_t(channel), width);
    };
    for (std::uint32_t i = 0; i < frames; ++i) {
        float value;
        // Mono is tested first because it has no second channel to read, whatever Channel says.
        if (channels == 1 || FSettings.Channel == chLeft)
            value = sample(i, 0);
        else if (FSettings.Channel == chRight)
            value = sample(i, 1);
        else
            value = (sample(i, 0) + sample(i, 1)) / 2;
        FFrame.push_back(value);
        // One block may complete several frames; what is left over waits for the next Feed.
        if (int(FFrame.size()) == FSettings.FFTLength)
            Measure();
    }
}

void TSpectrumModel::Idle(int milliseconds) {
    std::lock_guard lock(FLock);
    // One step for each frame the time would have filled: 100 ms at 44,100 Hz and length 256 gives
    // 17. Shorter times still make one step.
    const int steps = std::max(1, int(std::int64_t(milliseconds) * FRate / 1000 / FSettings.FFTLength));
    for (int i = 0; i < steps; ++i)
        for (TDecayingValue& bar : FBars)
            bar.Step(-200, FSettings.Decay);
    // Drops a half-filled frame, so that sound from before and after the pause is not joined in
    // one spectrum.
    FFrame.clear();
}

int TSpectrumModel::BarCount() const {
    std::lock_guard lock(FLock);
    return int(FBars.size());
}

std::vector<double> TSpectrumModel::Bars() const {
    std::lock_guard lock(FLock);
    std::vector<double> values;
    for (const TDecayingValue& bar : FBars)
        values.push_back(bar.Value());
    return values;
}

std::vector<double> TSpectrumModel::Peaks() const {
    std::lock_guard lock(FLock);
    std::vector<double> values;
    for (const TDecayingValue& bar : FBars)
        values.push_back(bar.Peak());
    return values;
}

double TSpectrumModel::BarFrequency(int bar) const {
    std::lock_guard lock(FLock);
    return double(bar) * FRate / FSettings.FFTLength;
}

double TSpectrumModel::Position(double db) const {
    std::lock_guard lock(FLock);
    // On the linear scale -20 dB stands at 0.1; on the dB scale below, -15 dB stands at 45 / 60 =
    // 0.75.
    if (!FSettings.LogAmp)
        return std::clamp(std::pow(10.0, db / 20), 0.0, 1.0);
    return std::clamp((db - Floor) / -Floor, 0.0, 1.0);
}
