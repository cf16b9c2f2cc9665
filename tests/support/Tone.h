#pragma once
// Measures of a tone in 16-bit interleaved stereo PCM (test oracles of recorded sound).

#include <cstddef>
#include <cstdint>

// The level of the frequency's component in the left channel, in dB against a full-scale
// sine (a sine of peak 32,768 reads 0 dB); -200 for silence.
double ToneLevelDb(const std::int16_t* samples, std::size_t frames, double frequency, int rate = 44100);
// The largest absolute sample.
int PeakSample(const std::int16_t* samples, std::size_t count);
