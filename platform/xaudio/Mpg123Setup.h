#pragma once
// The one configuration of libmpg123 that every MP3 decoder of the programs shares, so
// that the burner, the audio chain and the frame scanners agree on a file's length:
// the library is initialised once; gapless decoding is off, so every frame decodes
// whole (what frame-count arithmetic assumes); the LAME/Xing header frame is read as
// a header, never decoded as audio nor counted; nothing is printed on the console.

#include <cstdint>
#include <memory>
#include <mpg123.h>

struct TMpg123Closer {
    void operator()(mpg123_handle* h) const;
};
using TMpg123Handle = std::unique_ptr<mpg123_handle, TMpg123Closer>;

enum class TMpg123Output {
    // The stream's own rate and channels, 16-bit signed samples.
    Native16,
    // The feed for CD audio: always stereo (mono doubled). Streams at 44,100 Hz decode
    // straight to 16-bit; other rates decode to 32-bit float for the resampler of
    // TCdAudioStream.
    CdAudio
};

constexpr long CdAudioRate = 44100;
constexpr int CdAudioBytesPerSample = 4; // 16-bit stereo

// A new handle with the shared flags and the output formats; null when the library
// cannot make one.
TMpg123Handle NewMpg123Handle(TMpg123Output output);

// The number of MPEG audio frames of the open stream, found by scanning the whole file
// (the header frame is not counted); -1 when the scan fails.
std::int64_t ScanFrameCount(mpg123_handle* h);

// How many bytes of CD audio `samples` PCM frames at `rate` Hz become: the samples
// themselves at 44,100 Hz, the resampler's exact output count otherwise. -1 for an
// impossible rate.
std::int64_t CdAudioBytes(long rate, std::int64_t samples);
