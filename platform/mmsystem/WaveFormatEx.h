#pragma once
// The wave-format record: how audio is laid out in a "fmt " chunk, and what every audio
// component, sound device and codec agrees on. Its helpers live with the audio chain.

#include <cstdint>

#pragma pack(push, 1)
// Little-endian and packed, as it stands in a "fmt " chunk; cbSize extra bytes follow it
// in the same block.
struct TWaveFormatEx {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18);

using PWaveFormatEx = TWaveFormatEx*;

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_ADPCM = 2;
constexpr std::uint16_t WAVE_FORMAT_ALAW = 6;
constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;
constexpr std::uint16_t WAVE_FORMAT_IMA_ADPCM = 17;
constexpr std::uint16_t WAVE_FORMAT_GSM610 = 49;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
