#pragma once
// Measures of a tone in 16-bit interleaved stereo PCM (test oracles of recorded sound).

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

// The level of the frequency's component in the left channel, in dB against a full-scale
// sine (a sine of peak 32,768 reads 0 dB); -200 for silence.
double ToneLevelDb(const std::int16_t* samples, std::size_t frames, double frequency, int rate = 44100);
// The largest absolute sample.
int PeakSample(const std::int16_t* samples, std::size_t count);

// One channel (0 left, 1 right) of 16-bit interleaved stereo samples.
std::vector<double> Channel(const QByteArray& samples, int channel = 0);
// The stretch of the signal that matches the pattern best: its normalised correlation
// and where it starts.
struct TMatch {
    double Correlation = 0;
    std::size_t Lag = 0;
};
TMatch BestMatch(const std::vector<double>& signal, const std::vector<double>& pattern);
// The highest normalised correlation of the pattern with any stretch of the signal.
inline double BestCorrelation(const std::vector<double>& signal, const std::vector<double>& pattern) {
    return BestMatch(signal, pattern).Correlation;
}
// The root mean square of the values, in dB against full scale (32,768); -200 for silence.
double RmsDb(const std::vector<double>& values);
