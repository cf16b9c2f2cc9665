#pragma once
// PCM helpers: the format check and construction, 8/16-bit conversion, volume scaling,
// and the peak, level-crossing and min/max searches. They handle 8-bit unsigned and
// 16-bit signed samples, mono and interleaved stereo (left first).

#include "audio/wave/WaveFormat.h"

#include <cstdint>

// Tag 1, 8 or 16 bits, 1 or 2 channels, 4,000 to 100,000 Hz.
bool IsValidPCMFormat(const TWaveFormatEx* format);
void BuildPCMWaveFormat(TWaveFormatEx* format, int bits, int channels, int sampleRate);

// Converts Bytes of Src between 8-bit and 16-bit samples into Dst (which may be Src);
// returns the bytes written.
std::int64_t PCMConvertBits(int dstBits, void* dst, int srcBits, std::int64_t bytes, const void* src);

// Scales in place with 16,384 as unity (left for mono and the first of each pair, right
// for the second); true when any sample had to be limited.
bool PCMVolume(const TWaveFormatEx* format, void* buffer, std::int64_t bytes, int leftVolume,
               int rightVolume);

// Per channel, the raw sample of strictly largest magnitude (the unsigned byte for 8-bit).
void PCMFindPeak(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, std::int16_t& peakLeft,
                 std::int16_t& peakRight);

// Mode 1: the first rising crossing of +Level %, mode 2: the first falling crossing of
// -Level %; channel 0 both, 1 left, 2 right. The byte offset of the sample (frame) after
// the crossing, or -1.
std::int64_t PCMFindCrossing(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, int level,
                             int mode, int channel);

// Smallest and largest sample per channel, each pair in the order they occur.
void PCMFindMinMax(const TWaveFormatEx* format, const void* buffer, std::int64_t bytes, std::int16_t& left1,
                   std::int16_t& left2, std::int16_t& right1, std::int16_t& right2);
