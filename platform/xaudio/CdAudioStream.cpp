/*
 * Turns MPEG frames into 16-bit stereo at 44,100 Hz along one of two paths. 16-bit audio already
 * at that rate is copied, while float audio goes through the libsyn123 resampler and is then
 * converted. Prepare picks the path when a stream is opened and again whenever the decoder reports
 * a new format, and DecodeFrame follows that choice.
 */
#include "platform/xaudio/CdAudioStream.h"

#include <QFile>
#include <cstring>
#include <syn123.h>

// One float for each 16-bit value that fits in MaxFrameBytes: 32768 / 2 = 16384 floats, or 8192
// stereo samples.
TCdAudioStream::TCdAudioStream() : FResampled(MaxFrameBytes / sizeof(std::int16_t)) {}

TCdAudioStream::~TCdAudioStream() {
    Close();
}

bool TCdAudioStream::Open(const char* fileName) {
    Close();
    FHandle = NewMpg123Handle(TMpg123Output::CdAudio);
    if (!FHandle)
        return false;
    FSource = TMpg123Source::Open(QFile::decodeName(fileName));
    if (!FSource || !FSource->OpenOn(FHandle.get()) || !Prepare()) {
        Close();
        return false;
    }
    return true;
}

void TCdAudioStream::Close() {
    FHandle.reset();
    FSource.reset();
    // The resampler keeps its filter history across setups of the same rates; a new
    // stream must not start with the tail of the last one.
    if (FResampler)
        syn123_del(FResampler);
    FResampler = nullptr;
    FResamplerRate = 0;
}

// Reads the stream's format (finding the first frame) and sets up the conversion to CD audio.
bool TCdAudioStream::Prepare() {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(FHandle.get(), &rate, &channels, &encoding) != MPG123_OK || channels != 2)
        return false;
    FFloat = encoding == MPG123_ENC_FLOAT_32;
    if (!FFloat)
        return encoding == MPG123_ENC_SIGNED_16 && rate == CdAudioRate;
    if (!FResampler) {
        int error = 0;
        // The single channel given here does not bind the resampler, which is set up for two
        // channels below.
        FResampler = syn123_new(CdAudioRate, 1, MPG123_ENC_SIGNED_16, 0, &error);
        if (!FResampler)
            return false;
    }
    if (rate != FResamplerRate) {
        if (syn123_setup_resample(FResampler, rate, CdAudioRate, 2, 0, 0) != SYN123_OK)
            return false;
        FResamplerRate = rate;
    }
    return true;
}

TCdAudioStream::TResult TCdAudioStream::DecodeFrame(unsigned char* output, std::size_t& bytes) {
    bytes = 0;
    if (!FHandle)
        return Failed;
    unsigned char* audio = nullptr;
    size_t size = 0;
    off_t frame = 0;
    for (;;) {
        int r = mpg123_decode_frame(FHandle.get(), &frame, &audio, &size);
        if (r == MPG123_OK)
            break;
        if (r == MPG123_DONE)
            return Ended;
        // A new format comes without audio, so the path is chosen anew and the loop decodes again.
        if (r != MPG123_NEW_FORMAT || !Prepare())
            return Failed;
    }
    if (!FFloat) {
        if (size > MaxFrameBytes)
            return Failed;
        if (output)
            std::memcpy(output, audio, size);
        bytes = size;
        return Decoded;
    }
    size_t samples = size / (2 * sizeof(float));
    // Checked beforehand because syn123_resample is not told the buffer's size. For example, 1152
    // samples at 8000 Hz give at most 6351, which is 12702 floats and fits in 16384.
    if (syn123_resample_count(FResamplerRate, CdAudioRate, samples) * 2 > FResampled.size())
        return Failed;
    size_t produced =
        syn123_resample(FResampler, FResampled.data(), reinterpret_cast<float*>(audio), samples);
    size_t floatBytes = produced * 2 * sizeof(float);
    size_t converted = 0;
    if (output) {
        if (syn123_conv(output, MPG123_ENC_SIGNED_16, MaxFrameBytes, FResampled.data(), MPG123_ENC_FLOAT_32,
                        floatBytes, &converted, nullptr, FResampler) != SYN123_OK)
            return Failed;
    } else {
        // Even when only measuring, the resampler has run, so its history advances as it does when
        // output is written.
        converted = produced * CdAudioBytesPerSample;
    }
    bytes = converted;
    return Decoded;
}
