/*
 * Runs libmp3lame encoders behind numeric handles. Opening a stream checks the configuration
 * record, turns it into encoder settings once, and puts the encoder into a map shared by the
 * calls; later calls find it there by handle and work on it outside the map's lock. The order is
 * open, encode chunk by chunk, flush, fetch the VBR header frame if one is wanted, then close.
 * Flushing does not release the encoder, which is why the header can still be read after it.
 */
#include "platform/lame/Lame_dll.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr uint32_t FrameSamples = 1152; // per channel and encoder call

// Owns one encoder: destroying the record closes it, whether the stream is closed or its opening
// fails halfway.
struct TStream {
    lame_global_flags* Flags = nullptr;
    uint32_t InputChannels = 2;
    bool Duplicate = false; // one input channel feeds both output channels
    uint32_t BufferSize = 0;
    ~TStream() {
        if (Flags)
            lame_close(Flags);
    }
};

// Guards both the map and the handle counter.
std::mutex StreamsLock;
std::map<HBE_STREAM, std::unique_ptr<TStream>> Streams;
HBE_STREAM NextHandle = 1;

// The lock covers the lookup alone, so the returned pointer is good only until the stream is
// closed. A caller must not close a stream while another call on it is running.
TStream* Find(HBE_STREAM handle) {
    std::lock_guard<std::mutex> lock(StreamsLock);
    auto it = Streams.find(handle);
    return it == Streams.end() ? nullptr : it->second.get();
}

// A mode outside the four known values encodes as plain stereo.
MPEG_mode LameMode(int32_t mode) {
    switch (mode) {
    case BE_MP3_MODE_JSTEREO:
        return JOINT_STEREO;
    case BE_MP3_MODE_DUALCHANNEL:
        return DUAL_CHANNEL;
    case BE_MP3_MODE_MONO:
        return MONO;
    default:
        return STEREO;
    }
}

// Sets every field of the record on the encoder; false when the library refuses it.
bool Configure(lame_global_flags* gf, const TBeConfig& c, TStream& s) {
    const bool monoOut = c.nMode == BE_MP3_MODE_MONO;
    // One input channel with mode stereo gives Duplicate and two encoder channels; with mode mono
    // it stays a single channel.
    s.Duplicate = s.InputChannels == 1 && !monoOut;
    // Two encoder channels also when one input channel feeds both, or when a stereo
    // input is mixed down by the encoder.
    lame_set_num_channels(gf, s.Duplicate ? 2 : int(s.InputChannels));
    lame_set_in_samplerate(gf, int(c.dwSampleRate));
    if (c.dwReSampleRate != 0)
        lame_set_out_samplerate(gf, int(c.dwReSampleRate));
    lame_set_mode(gf, LameMode(c.nMode));
    if (c.bEnableVBR) {
        lame_set_VBR(gf, vbr_default);
        // Quality runs from 0 (best) to 9, and a value outside is pulled in: 12 becomes 9.
        lame_set_VBR_q(gf, std::clamp(c.nVBRQuality, 0, 9));
        lame_set_VBR_min_bitrate_kbps(gf, int(c.dwBitrate));
        lame_set_VBR_max_bitrate_kbps(gf, int(c.dwMaxBitrate));
        // Without this the encoder may go below the minimum, as it does for silence.
        lame_set_VBR_hard_min(gf, 1);
    } else {
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, int(c.dwBitrate));
    }
    // A lower quality number means a slower, more careful encode.
    switch (c.nPreset) {
    case BE_QUALITY_LOW:
        lame_set_quality(gf, 9);
        break;
    case BE_QUALITY_HIGH:
        lame_set_quality(gf, 2);
        break;
    // Comes after the VBR settings because it lowers the maximum set there: 320 becomes 160, while
    // 128 stays. A constant bit rate is left alone.
    case BE_QUALITY_VOICE:
        lame_set_lowpassfreq(gf, 12000);
        lame_set_no_short_blocks(gf, 1);
        if (c.bEnableVBR)
            lame_set_VBR_max_bitrate_kbps(gf, std::min<int>(int(c.dwMaxBitrate), 160));
        break;
    default:
        break; // the encoder's own default quality
    }
    lame_set_emphasis(gf, int(c.dwEmphasis));
    lame_set_error_protection(gf, c.bCRC != 0);
    lame_set_copyright(gf, c.bCopyright != 0);
    lame_set_original(gf, c.bOriginal != 0); // the library would set it
    lame_set_extension(gf, c.bPrivate != 0);
    lame_set_bWriteVbrTag(gf, c.bWriteVBRHeader != 0); // the library would write one
    lame_set_write_id3tag_automatic(gf, 0);
    // Has to come last: the library checks and applies the settings here.
    return lame_init_params(gf) >= 0;
}

} // namespace

void beVersion(TBeVersion* version) {
    if (!version)
        return;
    *version = TBeVersion();
    lame_version_t v;
    get_lame_version_numerical(&v);
    version->DLLMajorVersion = 1;
    version->DLLMinorVersion = 32;
    version->MajorVersion = uint8_t(v.major);
    version->MinorVersion = uint8_t(v.minor);
    // The record was zeroed above, so copying one byte less than the field holds leaves a
    // terminator even when the text is cut.
    std::strncpy(version->EngineVersion, get_lame_version(), sizeof version->EngineVersion - 1);
    std::strncpy(version->HomePage, get_lame_url(), sizeof version->HomePage - 1);
}

BE_ERR beInitStream(const TBeConfig* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream) {
    if (!config || !samples || !bufferSize || !stream)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config->dwConfig != BE_CONFIG_LAME)
        return BE_ERR_INVALID_FORMAT;
    if (config->dwStructVersion != BE_CONFIG_VERSION || config->dwStructSize != sizeof(TBeConfig) ||
        config->dwInputChannels > 2 || config->dwSampleRate == 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    // From here an early return also closes the encoder.
    auto s = std::make_unique<TStream>();
    s->InputChannels =
        config->dwInputChannels != 0 ? config->dwInputChannels : (config->nMode == BE_MP3_MODE_MONO ? 1 : 2);
    s->Flags = lame_init();
    if (!s->Flags)
        return BE_ERR_NO_MORE_HANDLES;
    if (!Configure(s->Flags, *config, *s))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    // The worst case of one call is 1.25 times its output samples plus 7,200 bytes; a
    // higher output rate turns one call's input into more output samples.
    const double ratio = std::max(1.0, double(lame_get_out_samplerate(s->Flags)) / config->dwSampleRate);
    // The output rate is read after Configure, as the encoder may have chosen it. At equal rates
    // this gives 1440 + 7200 = 8640 bytes; from 22050 to 44100 Hz the ratio is 2 and it gives
    // 10080. A lower output rate does not shrink the buffer.
    s->BufferSize = uint32_t(std::ceil(1.25 * FrameSamples * ratio)) + 7200;

    std::lock_guard<std::mutex> lock(StreamsLock);
    HBE_STREAM handle = NextHandle++;
    // The counter wraps to 0 after the largest value, and 0 is not handed out as a handle.
    if (handle == 0)
        handle = NextHandle++;
    *samples = FrameSamples * s->InputChannels;
    *bufferSize = s->BufferSize;
    *stream = handle;
    Streams[handle] = std::move(s);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t nSamples, const int16_t* samples, uint8_t* output,
                     uint32_t* written) {
    TStream* s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !written || (nSamples > 0 && !samples))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // The count covers both channels: 2304 values of stereo input are 1152 per channel.
    const int perChannel = int(nSamples / s->InputChannels);
    auto* pcm = const_cast<short*>(samples); // the library does not write to its input
    int n;
    if (s->InputChannels == 2)
        n = lame_encode_buffer_interleaved(s->Flags, pcm, perChannel, output, int(s->BufferSize));
    else
        n = lame_encode_buffer(s->Flags, pcm, s->Duplicate ? pcm : nullptr, perChannel, output,
                               int(s->BufferSize));
    // Zero is no failure: the encoder may hold samples back until a later call or the flush.
    if (n < 0) {
        *written = 0;
        return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *written = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* written) {
    TStream* s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !written)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    int n = lame_encode_flush(s->Flags, output, int(s->BufferSize));
    if (n < 0) {
        *written = 0;
        return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *written = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM stream) {
    // Declared outside the locked block so that the encoder is closed after the lock is released,
    // without holding up other streams.
    std::unique_ptr<TStream> gone;
    {
        std::lock_guard<std::mutex> lock(StreamsLock);
        auto it = Streams.find(stream);
        if (it == Streams.end())
            return BE_ERR_INVALID_HANDLE;
        gone = std::move(it->second);
        Streams.erase(it);
    }
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beGetLameTagFrame(HBE_STREAM stream, uint8_t* buffer, uint32_t size, uint32_t* length) {
    TStream* s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!length)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *length = 0;
    if (!lame_get_bWriteVbrTag(s->Flags))
        return BE_ERR_SUCCESSFUL;
    size_t n = lame_get_lametag_frame(s->Flags, buffer, size);
    // When the buffer is too small the library returns the size it needs, and length stays 0.
    if (n > size)
        return BE_ERR_BUFFER_TOO_SMALL;
    *length = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}
