#include "support/Tone.h"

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
    const double amplitude = 2.0 * std::sqrt(std::max(0.0, power)) / double(frames ? frames : 1);
    return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0;
}

int PeakSample(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}
