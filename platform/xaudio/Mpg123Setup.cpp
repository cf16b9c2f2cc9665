#include "platform/xaudio/Mpg123Setup.h"

#include <mutex>
#include <syn123.h>

void TMpg123Closer::operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
}

TMpg123Handle NewMpg123Handle(TMpg123Output output) {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    if (!ready)
        return nullptr;
    int error = MPG123_OK;
    TMpg123Handle h(mpg123_new(nullptr, &error));
    if (!h)
        return nullptr;
    long flags = MPG123_QUIET;
    if (output == TMpg123Output::CdAudio)
        flags |= MPG123_FORCE_STEREO;
    if (mpg123_param(h.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
        mpg123_param(h.get(), MPG123_ADD_FLAGS, flags, 0) != MPG123_OK ||
        mpg123_format_none(h.get()) != MPG123_OK)
        return nullptr;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        int channels = MPG123_MONO | MPG123_STEREO;
        int encoding = MPG123_ENC_SIGNED_16;
        if (output == TMpg123Output::CdAudio) {
            // Decoding at the stream's own rate and resampling the float output gives
            // far cleaner audio than the library's drop-sample rate conversion.
            channels = MPG123_STEREO;
            encoding = rates[i] == CdAudioRate ? MPG123_ENC_SIGNED_16 : MPG123_ENC_FLOAT_32;
        }
        if (mpg123_format(h.get(), rates[i], channels, encoding) != MPG123_OK)
            return nullptr;
    }
    return h;
}

std::int64_t ScanFrameCount(mpg123_handle* h) {
    if (mpg123_scan(h) != MPG123_OK)
        return -1;
    off_t frames = mpg123_framelength(h);
    return frames < 0 ? -1 : std::int64_t(frames);
}

std::int64_t CdAudioBytes(long rate, std::int64_t samples) {
    if (rate <= 0 || samples < 0)
        return -1;
    if (rate == CdAudioRate)
        return samples * CdAudioBytesPerSample;
    off_t out = syn123_resample_total(rate, CdAudioRate, off_t(samples));
    return out < 0 ? -1 : std::int64_t(out) * CdAudioBytesPerSample;
}
