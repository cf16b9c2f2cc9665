#pragma once
// One MP3 file decoded as CD audio (16-bit stereo at 44,100 Hz), frame by frame. Mono
// streams come out doubled to both channels; streams at other rates are resampled, so
// every file plays at its own speed and pitch.

#include "platform/xaudio/Mpg123Setup.h"

#include <cstddef>
#include <vector>

struct syn123_struct;

class TCdAudioStream {
public:
    enum TResult { Decoded, Ended, Failed };

    // The most bytes one frame can give: 1,152 samples at the lowest MPEG rate
    // (8,000 Hz) become about 6,351 samples at 44,100 Hz.
    static constexpr std::size_t MaxFrameBytes = 32768;

    TCdAudioStream();
    ~TCdAudioStream();
    TCdAudioStream(const TCdAudioStream&) = delete;
    TCdAudioStream& operator=(const TCdAudioStream&) = delete;

    // Opens the file and finds its first frame. False when the file is missing or
    // unreadable or holds no MPEG audio.
    bool Open(const char* fileName);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }

    // Decodes the next frame into output (at most MaxFrameBytes; output may be null to
    // measure only) and stores the byte count in bytes. Ended at the end of the stream.
    TResult DecodeFrame(unsigned char* output, std::size_t& bytes);

private:
    bool Prepare();

    // The file, read by the handle (which is closed before it).
    std::unique_ptr<TMpg123Source> FSource;
    TMpg123Handle FHandle;
    syn123_struct* FResampler = nullptr;
    bool FFloat = false;     // decoding to float for the resampler
    long FResamplerRate = 0; // the input rate the resampler is set up for
    std::vector<float> FResampled;
};
