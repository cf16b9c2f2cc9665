/*
 * Measures level, peak and likeness of recorded sound. ToneLevelDb and PeakSample work on raw
 * 16-bit samples, while Channel turns one side of a stereo recording into doubles, still on the
 * 16-bit scale, for BestMatch and RmsDb. Both levels stop at -200 dB, so silence never reaches the
 * logarithm.
 */
#include "support/Tone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double ToneLevelDb(const std::int16_t* samples, std::size_t frames, double frequency, int rate) {
    // Goertzel over the left channel.
    const double w = 2.0 * M_PI * frequency / rate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = samples[2 * i] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A sine of peak A over N frames gives a magnitude of about A * N / 2, hence the 2 / N: a peak
    // of 16,384 comes out as 0.5, or -6 dB. Rounding can leave the power just under zero, which
    // the square root must not see.
    const double amplitude = 2.0 * std::sqrt(std::max(0.0, power)) / double(frames ? frames : 1);
    return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0;
}

int PeakSample(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    // Widened to int first, as 32,768, the absolute value of the lowest sample, does not fit 16
    // bits.
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

std::vector<double> Channel(const QByteArray& samples, int channel) {
    std::vector<double> out(std::size_t(samples.size() / 4));
    const auto* p = reinterpret_cast<const std::int16_t*>(samples.constData());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = p[2 * i + std::size_t(channel)];
    return out;
}

TMatch BestMatch(const std::vector<double>& signal, const std::vector<double>& pattern) {
    // Plain pointers and the stretch's energy carried from lag to lag: the search runs often
    // over seconds of sound, also in unoptimised builds under a sanitizer.
    const double* s = signal.data();
    const double* p = pattern.data();
    const std::size_t n = pattern.size();
    TMatch best;
    // A pattern longer than the signal has no lag to try, and the unsigned count of lags below
    // would wrap.
    if (n == 0 || n > signal.size())
        return best;
    double patternEnergy = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        patternEnergy += p[i] * p[i];
        energy += s[i] * s[i];
    }
    const std::size_t lags = signal.size() - n + 1;
    for (std::size_t lag = 0; lag < lags; ++lag) {
        // One step on, the stretch gains the sample at its new end and loses the one before its
        // new start. Rounding may take the sum below zero, so it is held at 0.
        if (lag > 0)
            energy = std::max(0.0, energy + s[lag + n - 1] * s[lag + n - 1] - s[lag - 1] * s[lag - 1]);
        const double* at = s + lag;
        double dot = 0;
        for (std::size_t i = 0; i < n; ++i)
            dot += at[i] * p[i];
        const double correlation = energy > 0 ? dot / std::sqrt(energy * patternEnergy) : 0;
        // Of equal matches the earliest stays. Starting from 0, an inverted match (a negative
        // correlation) is not reported.
        if (correlation > best.Correlation)
            best = {correlation, lag};
    }
    return best;
}

double RmsDb(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v * v;
    const double rms = values.empty() ? 0 : std::sqrt(sum / double(values.size())) / 32768.0;
    return rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
}
