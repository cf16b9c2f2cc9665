#pragma once
// Decoders of a DVD's elementary streams over libavcodec: MPEG-2 video turned into RGB
// pictures (libswscale), AC-3, DTS, LPCM and MPEG audio turned into 44,100 Hz 16-bit
// stereo (libswresample), and sub-pictures (menu buttons, subtitles) as indexed pictures.

#include "platform/dvd/DVDPacks.h"

#include <QImage>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class EDVDDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDVDPictureScaler;
struct AVFrame;

// A decoded picture. Its RGB form is made when it is asked for: the conversion is most of
// what a picture costs, and a picture that is never shown (a busy machine shows only the
// last one due) never needs it.
class TDVDPicture {
public:
    std::int64_t Pts = 0;
    // RGB32 at the coded size; null when the picture's format does not convert.
    QImage Image() const;

private:
    friend class TDVDVideoDecoder;
    std::shared_ptr<AVFrame> FFrame;
    std::shared_ptr<TDVDPictureScaler> FScaler;
};

struct TDVDSound {
    std::vector<std::int16_t> Samples; // interleaved stereo at 44,100 Hz
    std::int64_t Pts = 0;
};

struct TDVDSubpicture {
    QImage Codes;                     // Indexed8: the pixel codes 0..3 (background, pattern, emphasis 1, 2)
    QRect Area;                       // where it lies in the coded frame
    std::array<QRgb, 4> Colours{};    // ARGB of the codes as the stream shows them
    std::int64_t Start = 0, End = -1; // 90 kHz; End -1 while it stays up
};

class TAvStream;

// One decoder of one stream kind; Decode is fed the stream's payloads in order.
class TDVDVideoDecoder {
public:
    TDVDVideoDecoder();
    ~TDVDVideoDecoder();
    void Decode(const TDVDPayload& p, const std::function<void(TDVDPicture&&)>& out);
    // Emits what the decoder still holds (before a still picture) and starts afresh.
    void Drain(const std::function<void(TDVDPicture&&)>& out);
    void Reset();

private:
    void Receive(const std::function<void(TDVDPicture&&)>& out);
    std::unique_ptr<TAvStream> FStream;
    std::shared_ptr<TDVDPictureScaler> FScaler;
    std::int64_t FNextPts = -1; // of the next picture without a stamp
};

class TDVDAudioDecoder {
public:
    explicit TDVDAudioDecoder(TDVDStreamKind kind);
    ~TDVDAudioDecoder();
    TDVDStreamKind Kind() const { return FKind; }
    void Decode(const TDVDPayload& p, const std::function<void(TDVDSound&&)>& out);
    void Reset();

private:
    void Receive(const std::function<void(TDVDSound&&)>& out);
    TDVDStreamKind FKind;
    std::unique_ptr<TAvStream> FStream;
    struct SwrContext* FResampler = nullptr;
    int FInRate = 0, FInChannels = 0, FInFormat = -1;
    std::int64_t FStamp = -1;    // the stamp the resampled samples are counted from
    std::int64_t FMadeSince = 0; // samples made since it
};

class TDVDSubpictureDecoder {
public:
    TDVDSubpictureDecoder();
    ~TDVDSubpictureDecoder();
    // The disc's 16 colours (Y Cr Cb); takes effect for the next sub-picture.
    void SetPalette(const std::array<std::uint32_t, 16>& clut);
    const std::array<QRgb, 16>& Palette() const { return FRgb; }
    void Decode(const TDVDPayload& p, const std::function<void(TDVDSubpicture&&)>& out);
    void Reset();

private:
    void Open();
    std::unique_ptr<TAvStream> FStream;
    std::array<QRgb, 16> FRgb{};
};

// A DVD colour (0x00YYCrCb) in RGB.
QRgb DVDColourToRgb(std::uint32_t ycrcb);
