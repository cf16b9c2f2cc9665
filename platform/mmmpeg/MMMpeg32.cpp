#include "platform/mmmpeg/MMMpeg32.h"

#include "platform/xaudio/Mpg123Setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

struct TMpegDecoder {
    std::mutex Lock;
    TMpegNotify Notify = nullptr;
    void* Instance = nullptr;
    TMpegDecodeCallback DecodeCallback = nullptr;
    void* DecodeData = nullptr;
    // The file, read by Stream (which is closed before the file is).
    std::unique_ptr<TMpg123Source> Source;
    TMpg123Handle Stream; // null while no file is named
    QString FileName;
    std::int64_t FileSize = 0;
    std::int32_t Trailing = 0;
    bool Exact = false;
    TChannelMode Channels = cmBoth;
    bool Decoding = false;
    // The frame decoded last, of which Left bytes at Pending are still to be delivered.
    // Decoding runs one frame ahead of the bytes delivered, so that the end is known with
    // the last bytes of the stream.
    const unsigned char* Pending = nullptr;
    std::size_t Left = 0;
    std::int64_t PendingFrame = 0;
    bool Done = false;
    int Failed = MPEG_OK; // a failure met after bytes were delivered, told at the next read
    TMpegFileInfo Info{};
    int LastCode = MPEG_OK; // the last failure the library explained
    QString LastError;      // and its words

    void Close() {
        Stream.reset();
        Source.reset();
        Decoding = false;
        Drop();
        Info = TMpegFileInfo{};
    }
    // Forgets the frame decoded ahead (before the stream moves).
    void Drop() {
        Pending = nullptr;
        Left = 0;
        Done = false;
        Failed = MPEG_OK;
    }
    std::int64_t Limit() const { return std::max<std::int64_t>(FileSize - Trailing, 0); }
    int Fail(int code) {
        LastCode = code;
        LastError = Stream ? QString::fromLocal8Bit(mpg123_strerror(Stream.get())) : QString();
        return code;
    }
    // The frame the next bytes come from.
    std::int64_t Position() const {
        if (Left > 0)
            return PendingFrame;
        return Stream ? std::max<std::int64_t>(mpg123_tellframe(Stream.get()), 0) : 0;
    }
    int Seek(std::int64_t frame) {
        Drop();
        return mpg123_seek_frame(Stream.get(), off_t(frame), SEEK_SET) < 0 ? Fail(MPEG_ERR_POSITION)
                                                                           : MPEG_OK;
    }
    // Decodes the next frame into Pending; false at the end (Done) or on a failure (code).
    bool DecodeNext(int& code) {
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            std::size_t size = 0;
            const int r = mpg123_decode_frame(Stream.get(), &frame, &audio, &size);
            if (r == MPG123_DONE) {
                Done = true;
                return false;
            }
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK) {
                code = Fail(MPEG_ERR_DECODE);
                return false;
            }
            if (size == 0)
                continue;
            Pending = audio;
            Left = size;
            PendingFrame = frame;
            return true;
        }
    }
    int Open(std::int64_t frame);
    // Open, or on a failure forget the file.
    int OpenOrForget(std::int64_t frame) {
        const int r = Open(frame);
        if (r != MPEG_OK) {
            Close();
            FileName.clear();
        }
        return r;
    }
    void ReadInfo();
};

namespace {

// Each call holds the handle's lock; a missing handle is refused.
#define MPEG_LOCK(h, failure)                                                                                \
    if (!(h))                                                                                                \
        return failure;                                                                                      \
    std::lock_guard lock((h)->Lock)

long MonoFlags(TChannelMode mode) {
    switch (mode) {
    case cmLeft:
        return MPG123_MONO_LEFT;
    case cmRight:
        return MPG123_MONO_RIGHT;
    case cmDownMix:
        return MPG123_MONO_MIX;
    default:
        return 0;
    }
}

} // namespace

// Opens the named file afresh with the current settings, positioned at frame.
int TMpegDecoder::Open(std::int64_t frame) {
    Stream.reset();
    Source.reset();
    Drop();
    TMpg123Handle h = NewMpg123Handle(TMpg123Output::Native16);
    if (!h)
        return MPEG_ERR_INIT;
    const long flags = MonoFlags(Channels) | (Exact ? 0 : MPG123_FUZZY);
    if (flags && mpg123_param(h.get(), MPG123_ADD_FLAGS, flags, 0) != MPG123_OK)
        return MPEG_ERR_INIT;
    std::unique_ptr<TMpg123Source> source = TMpg123Source::Open(FileName);
    if (!source)
        return MPEG_ERR_OPEN;
    FileSize = source->FileSize();
    source->SetLimit(Limit());
    if (!source->OpenOn(h.get()))
        return MPEG_ERR_FORMAT;
    Source = std::move(source);
    Stream = std::move(h);
    long rate = 0;
    int channels = 0, encoding = 0;
    // The first frame fixes the output: a later frame of another rate or channel count is
    // converted to it, so the chain never sees the format change mid-stream.
    if (mpg123_getformat(Stream.get(), &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_format_none(Stream.get()) != MPG123_OK ||
        mpg123_format(Stream.get(), rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        Close();
        return MPEG_ERR_FORMAT;
    }
    ReadInfo();
    Info.PlayBackRate = std::int32_t(rate);
    if (frame > 0 && mpg123_seek_frame(Stream.get(), off_t(frame), SEEK_SET) < 0) {
        const int r = Fail(MPEG_ERR_POSITION);
        Close();
        return r;
    }
    return MPEG_OK;
}

void TMpegDecoder::ReadInfo() {
    mpg123_frameinfo fi{};
    mpg123_info(Stream.get(), &fi);
    const std::uint16_t kept = Info.Kept;
    const std::int32_t playBack = Info.PlayBackRate;
    Info = TMpegFileInfo{};
    Info.Kept = kept;
    Info.PlayBackRate = playBack;
    Info.Version = fi.version == MPG123_1_0 ? v1 : v2LSF;
    Info.Layer = fi.layer;
    Info.SampleRate = std::int32_t(fi.rate);
    Info.Mode = std::uint8_t(fi.mode);
    Info.FrameSize = fi.framesize;
    // From the standard's samples per frame: the library's own figure halves MPEG-2 Layer II.
    const int samples = fi.layer == 1 ? 384 : fi.layer == 3 && fi.version != MPG123_1_0 ? 576 : 1152;
    Info.FrameMs = fi.rate > 0 ? samples * 1000.0 / double(fi.rate) : 0;
    const std::int64_t frames = std::max<std::int64_t>(mpg123_framelength(Stream.get()), 0);
    Info.Frames = std::int32_t(std::min<std::int64_t>(frames, INT32_MAX));
    const std::int64_t ms = std::llround(double(frames) * Info.FrameMs);
    Info.Time = std::int32_t(std::min<std::int64_t>(ms, INT32_MAX));
    if (fi.vbr == MPG123_CBR)
        Info.BitRate = fi.bitrate;
    else if (fi.vbr == MPG123_ABR)
        Info.BitRate = fi.abr_rate;
    else // the average over the file: bits per ms are kbit/s
        Info.BitRate = ms > 0 ? std::int32_t(Limit() * 8 / ms) : fi.bitrate;
}

int mpeg_Version() {
    return 20;
}

bool mpeg_Available() {
    static const bool available = NewMpg123Handle(TMpg123Output::Native16) != nullptr;
    return available;
}

TMpegHandle mpeg_Init(std::int32_t& code, TMpegNotify notify, void* instance) {
    if (code != MPEG_INIT_RUNTIME && code != MPEG_INIT_DESIGN) {
        code = MPEG_ERR_INIT;
        return nullptr;
    }
    if (!mpeg_Available()) {
        code = MPEG_ERR_INIT;
        return nullptr;
    }
    auto* h = new TMpegDecoder;
    h->Notify = notify;
    h->Instance = instance;
    code = MPEG_OK;
    return h;
}

void mpeg_Done(TMpegHandle& handle) {
    delete handle;
    handle = nullptr;
}

int mpeg_SetDecodeCallback(TMpegHandle h, TMpegDecodeCallback callback, void* data) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    h->DecodeCallback = callback;
    h->DecodeData = data;
    return MPEG_OK;
}

int mpeg_SetDecodeMode(TMpegHandle h, std::uint8_t mode) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    // Decoding to PCM is the only mode.
    return mode == 0 ? MPEG_OK : MPEG_ERR_PARAM;
}

void mpeg_Clear(TMpegHandle h) {
    MPEG_LOCK(h, );
    h->Close();
    h->FileName.clear();
    h->FileSize = 0;
}

int mpeg_SetTrailingHeader(TMpegHandle h, std::int32_t bytes) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    if (bytes < 0)
        return MPEG_ERR_PARAM;
    h->Trailing = bytes;
    if (h->Source)
        h->Source->SetLimit(h->Limit());
    return MPEG_OK;
}

int mpeg_SetExactPosition(TMpegHandle h, std::int32_t exact) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    h->Exact = exact != 0;
    if (!h->Stream)
        return MPEG_OK;
    const int r =
        mpg123_param(h->Stream.get(), h->Exact ? MPG123_REMOVE_FLAGS : MPG123_ADD_FLAGS, MPG123_FUZZY, 0);
    return r == MPG123_OK ? MPEG_OK : h->Fail(MPEG_ERR_PARAM);
}

// Runs a change under the handle's lock and, when it changed the information, tells the
// instance outside the lock (the notification asks for the information).
static int ChangeAndNotify(TMpegHandle h, const std::function<int(bool& changed)>& change) {
    TMpegNotify notify = nullptr;
    void* instance = nullptr;
    {
        MPEG_LOCK(h, MPEG_ERR_PARAM);
        bool changed = true;
        const int r = change(changed);
        if (r != MPEG_OK || !changed)
            return r;
        notify = h->Notify;
        instance = h->Instance;
    }
    if (notify)
        notify(0, instance);
    return MPEG_OK;
}

int mpeg_SetFileName(TMpegHandle h, const QString& name) {
    return ChangeAndNotify(h, [&](bool&) -> int {
        h->Close();
        h->FileName = name;
        h->FileSize = 0;
        // No name leaves the decoder empty.
        return name.isEmpty() ? MPEG_OK : h->OpenOrForget(0);
    });
}

int mpeg_GetFileName(TMpegHandle h, QString& name) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    name = h->FileName;
    return MPEG_OK;
}

bool mpeg_GetEmpty(TMpegHandle h) {
    MPEG_LOCK(h, true);
    return !h->Stream;
}

int mpeg_GetFileInfo(TMpegHandle h, TMpegFileInfo& info) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    if (!h->Stream)
        return MPEG_ERR_NO_FILE;
    info = h->Info;
    return MPEG_OK;
}

int mpeg_SetChannelMode(TMpegHandle h, TChannelMode mode) {
    return ChangeAndNotify(h, [&](bool& changed) -> int {
        if (mode > cmDownMix || h->Decoding)
            return MPEG_ERR_PARAM;
        changed = mode != h->Channels && h->Stream;
        h->Channels = mode;
        // The output's channels are fixed when the file opens: open it again where it stood.
        return changed ? h->OpenOrForget(h->Position()) : MPEG_OK;
    });
}

void mpeg_GetChannelMode(TMpegHandle h, std::int32_t& mode) {
    MPEG_LOCK(h, );
    mode = h->Channels;
}

int mpeg_SetPosition(TMpegHandle h, std::int64_t frame) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    if (!h->Stream)
        return MPEG_ERR_NO_FILE;
    if (frame < 0)
        return MPEG_ERR_POSITION;
    return h->Seek(frame);
}

std::int64_t mpeg_GetPosition(TMpegHandle h) {
    MPEG_LOCK(h, 0);
    return h->Position();
}

int mpeg_OpenFile(TMpegHandle h) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    if (!h->Stream)
        return MPEG_ERR_NO_FILE;
    h->Decoding = true;
    return MPEG_OK;
}

int mpeg_CloseFile(TMpegHandle h) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    h->Decoding = false;
    return h->Stream ? h->Seek(0) : MPEG_OK;
}

int mpeg_ResetFile(TMpegHandle h) {
    MPEG_LOCK(h, MPEG_ERR_PARAM);
    if (!h->Decoding)
        return MPEG_ERR_NOT_OPEN;
    return h->Seek(0);
}

std::int64_t mpeg_ReadDataBytes(TMpegHandle h, void* buffer, std::int64_t bytes) {
    MPEG_LOCK(h, -MPEG_ERR_PARAM);
    if (!h->Decoding)
        return -MPEG_ERR_NOT_OPEN;
    if (!buffer || bytes < 0)
        return -MPEG_ERR_PARAM;
    auto* out = static_cast<unsigned char*>(buffer);
    std::int64_t filled = 0;
    int code = h->Failed;
    h->Failed = MPEG_OK;
    if (code != MPEG_OK)
        return -code;
    while (filled < bytes && (h->Left > 0 || h->DecodeNext(code))) {
        const std::size_t n = std::min<std::size_t>(h->Left, std::size_t(bytes - filled));
        std::memcpy(out + filled, h->Pending, n);
        h->Pending += n;
        h->Left -= n;
        filled += std::int64_t(n);
    }
    if (code == MPEG_OK && h->Left == 0 && !h->Done)
        h->DecodeNext(code);
    if (code != MPEG_OK && filled == 0)
        return -code;
    h->Failed = code;
    if (h->DecodeCallback && filled > 0)
        h->DecodeCallback(h->DecodeData, buffer, filled);
    return filled;
}

bool mpeg_GetDone(TMpegHandle h) {
    MPEG_LOCK(h, true);
    return h->Done;
}

int mpeg_ScanFile(TMpegHandle h, std::int32_t, std::int32_t, const TMpegScanProgress& progress) {
    const int r = ChangeAndNotify(h, [&](bool&) -> int {
        if (!h->Stream)
            return MPEG_ERR_NO_FILE;
        // The scan moves the stream: decoding goes on from the same frame afterwards.
        const std::int64_t frame = h->Position();
        if (ScanFrameCount(h->Stream.get()) < 0)
            return h->Fail(MPEG_ERR_DECODE);
        h->ReadInfo();
        return h->Decoding ? h->Seek(frame) : MPEG_OK;
    });
    if (r == MPEG_OK && progress)
        progress(100);
    return r;
}

int mpeg_GetErrorText(TMpegHandle h, int code, QString& text) {
    static const char* const texts[] = {
        "No error",
        "Invalid parameter",
        "The MPEG decoder cannot be initialised",
        "No file loaded",
        "Unable to open file",
        "No MPEG audio found in file",
        "File not opened for decoding",
        "Position out of range",
        "Unable to decode MPEG audio",
    };
    if (code < 0 || code >= int(std::size(texts)))
        return MPEG_ERR_PARAM;
    text = QString::fromLatin1(texts[code]);
    if (!h)
        return MPEG_OK;
    // The library's own reason, when it gave one, follows.
    std::lock_guard lock(h->Lock);
    if (code != MPEG_OK && code == h->LastCode && !h->LastError.isEmpty())
        text += QStringLiteral(" (") + h->LastError + QStringLiteral(")");
    return MPEG_OK;
}
