/*
 * Turns PCM into meter readings: Feed keeps the largest absolute sample, and after every Samples
 * frames Measure converts it to dB and steps the decaying value. FCount and FLargest survive
 * between calls, so a measurement may span several buffers. FLock guards this state between the
 * feeding and the reading thread.
 */
#include "audio/controls/LevelModel.h"

#include "audio/wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
double Db(double peak) {
    // Silence has no logarithm, so it gets a fixed low value; 32768 gives 0 dB and 16384 about -6.
    return peak > 0 ? 20 * std::log10(peak / 32768.0) : -200;
}
} // namespace

void TLevelModel::SettingsChanged() {
    // Idle divides by Samples, so it must not be zero.
    FSettings.Samples = std::max(FSettings.Samples, 1);
    FValue.Reset(FSettings.Sensitivity);
    FCount = FLargest = 0;
}

void TLevelModel::Reset() {
    std::lock_guard lock(FLock);
    FValue.Reset(FSettings.Sensitivity);
    FCount = FLargest = 0;
}

void TLevelModel::Measure(double peak) {
    FValue.Step(Db(peak), FSettings.Decay);
}

void TLevelModel::Feed(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) {
    if (!DisplayableFormat(format))
        return;
    std::lock_guard lock(FLock);
    FRate = int(format->nSamplesPerSec);
    const int channels = format->nChannels;
    const int width = format->wBitsPerSample / 8;
    const std::uint32_t frames = bytes / std::uint32_t(channels * width);
    // Mono sound is both channels.
    const int first = channels == 1 || FSettings.Channel != chRight ? 0 : 1;
    // Left scans channel 0, right channel 1, and any other choice both, keeping the larger sample.
    const int last = channels == 1 || FSettings.Channel == chLeft ? first : 1;
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (int c = first; c <= last; ++c) {
            const int sample = int(std::lround(
                std::abs(PcmValue(data, std::size_t(i) * std::size_t(channels) + std::size_t(c), width)) *
                32768));
            FLargest = std::max(FLargest, sample);
        }
        if (++FCount >= FSettings.Samples) {
            Measure(FLargest);
            FCount = FLargest = 0;
        }
    }
}

void TLevelModel::Idle(int milliseconds) {
    std::lock_guard lock(FLock);
    // For 50 ms at 44100 Hz and 250 samples this makes 2205 / 250 = 8 silent measurements.
    const int steps = std::max(1, int(std::int64_t(milliseconds) * FRate / 1000 / FSettings.Samples));
    for (int i = 0; i < steps; ++i)
        Measure(0);
    FCount = FLargest = 0;
}

double TLevelModel::Level() const {
    std::lock_guard lock(FLock);
    return FValue.Value();
}

double TLevelModel::Peak() const {
    std::lock_guard lock(FLock);
    return FValue.Peak();
}

double TLevelModel::Position(double db) const {
    std::lock_guard lock(FLock);
    if (!FSettings.LogAmp)
        return std::clamp(std::pow(10.0, db / 20), 0.0, 1.0);
    const double floor = std::min(FSettings.Sensitivity, -1);
    // With a floor of -35, -17.5 dB stands at 0.5.
    return std::clamp((db - floor) / -floor, 0.0, 1.0);
}
