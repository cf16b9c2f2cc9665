#pragma once
// The 44-byte RIFF/WAVE header in front of the PCM audio that track extraction and
// ripping save as ".wav": "RIFF", size, "WAVE", a 16-byte "fmt " chunk, "data", size.
// Writers put a header with a data size of 0 first and, once they know how many bytes
// they wrote, rewrite the two sizes, so that a file left by a cancel or a failure is a
// valid WAV of what it holds.

#include <QIODevice>
#include <array>
#include <cstdint>

constexpr int WavHeaderSize = 44;
using TWavHeader = std::array<std::uint8_t, WavHeaderSize>;

// Fills the header for DataSize bytes of PCM. Sizes beyond what the 32-bit fields hold are
// cut to the largest they can hold.
void BuildWavHeader(std::int32_t SampleRate, std::uint16_t BitsPerSample, std::int64_t DataSize,
                    TWavHeader& Header, std::uint16_t Channels = 2);
// Seeks the stream to 0 and writes the header; the stream is then at byte 44. False when
// the seek or the write failed.
bool WriteWavHeader(QIODevice& Stream, const TWavHeader& Header);
// Rewrites the RIFF and "data" sizes of a header written before for DataSize bytes of
// PCM and goes back to where the stream was. False when a seek or a write failed.
bool RewriteWavSizes(QIODevice& Stream, std::int64_t DataSize);
