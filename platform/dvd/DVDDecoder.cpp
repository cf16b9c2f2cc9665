/*
 * Decodes the payloads of a DVD's streams with FFmpeg into pictures, 16-bit stereo sound at 44,100
 * Hz and sub-picture bitmaps. Each decoder owns a TAvStream, whose Feed cuts payloads into
 * packets; for video and audio, Send passes a packet to the codec and Receive hands every finished
 * frame to the caller's callback, while sub-pictures come straight from one decode call. Times are
 * in units of 1/90,000 second. Payloads must come in stream order, and after a jump Reset must
 * drop what parser and codec still hold, along with the running clock of pictures or sound.
 */
#include "platform/dvd/DVDDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kOutRate = 44100;

AVCodecID CodecOf(TDVDStreamKind kind) {
    switch (kind) {
    case TDVDStreamKind::Video:
        return AV_CODEC_ID_MPEG2VIDEO;
    case TDVDStreamKind::Ac3:
        return AV_CODEC_ID_AC3;
    case TDVDStreamKind::Dts:
        return AV_CODEC_ID_DTS;
    case TDVDStreamKind::Lpcm:
        return AV_CODEC_ID_PCM_DVD;
    case TDVDStreamKind::Mpeg:
        return AV_CODEC_ID_MP2;
    case TDVDStreamKind::Subpicture:
        return AV_CODEC_ID_DVD_SUBTITLE;
    }
    // Reached only by a value outside the enum; no decoder is found for it, so TAvStream throws.
    return AV_CODEC_ID_NONE;
}

} // namespace

// A codec context with the parser that cuts its payloads into packets.
class TAvStream {
public:
    TAvStream(AVCodecID id, const char* palette = nullptr) {
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec)
            throw EDVDDecodeError("No decoder for a DVD stream");
        Context = avcodec_alloc_context3(codec);
        if (id == AV_CODEC_ID_PCM_DVD) {
            // Parsed from each packet's header; these only let the decoder open.
            Context->sample_rate = 48000;
            av_channel_layout_default(&Context->ch_layout, 2);
            Context->bits_per_coded_sample = 16;
        } else {
            // Null when FFmpeg has no parser for the codec; Feed then sends each payload as one
            // packet.
            Parser = av_parser_init(id);
        }
        // The sub-picture decoder reads this option while it opens, so it has to be set before
        // avcodec_open2.
        if (palette)
            av_opt_set(Context->priv_data, "palette", palette, 0);
        if (avcodec_open2(Context, codec, nullptr) < 0)
            throw EDVDDecodeError("A DVD stream's decoder does not open");
        Packet = av_packet_alloc();
        Frame = av_frame_alloc();
    }
    ~TAvStream() {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        if (Parser)
            av_parser_close(Parser);
        avcodec_free_context(&Context);
    }
    // Cuts the payload into packets and hands each to send.
    template <class Send> void Feed(const TDVDPayload& p, Send send) {
        const std::int64_t pts = p.HasPts ? p.Pts : AV_NOPTS_VALUE;
        if (!Parser) {
            av_packet_unref(Packet);
            // av_new_packet also allocates the padding that decoders read past the end, which the
            // payload itself may not have.
            if (av_new_packet(Packet, int(p.Size)) < 0)
                throw EDVDDecodeError("Out of memory");
            std::copy(p.Data, p.Data + p.Size, Packet->data);
            Packet->pts = pts;
            send(Packet);
            return;
        }
        // The parser reads a little past its input: hand it a copy with the padding it needs.
        FPadded.assign(p.Data, p.Data + p.Size);
        FPadded.resize(p.Size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const std::uint8_t* data = FPadded.data();
        int left = int(p.Size);
        bool first = true;
        while (left > 0) {
            std::uint8_t* out = nullptr;
            int outSize = 0;
            // The stamp belongs to the first packet that starts in this payload, so only the first
            // call passes it on. Repeated, it would give later packets of the same payload the
            // same time.
            const int used = av_parser_parse2(Parser, Context, &out, &outSize, data, left,
                                              first ? pts : AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                throw EDVDDecodeError("A DVD stream does not parse");
            first = false;
            data += used;
            left -= used;
            if (outSize > 0)
                SendParsed(out, outSize, send);
            // Nothing used and nothing put out would repeat without end.
            if (used == 0 && outSize == 0)
                break;
        }
    }
    // The parser's output lies in a buffer that its next call may overwrite, so the packet gets a
    // copy. Its time is the one the parser kept for the packet's start, which may lie in an
    // earlier payload than its end.
    template <class Send> void SendParsed(std::uint8_t* data, int size, Send send) {
        av_packet_unref(Packet);
        if (av_new_packet(Packet, size) < 0)
            throw EDVDDecodeError("Out of memory");
        std::copy(data, data + size, Packet->data);
        Packet->pts = Parser->pts;
        send(Packet);
    }
    // Sends a packet. A packet the decoder refuses is dropped (it finds its feet at the
    // next picture or frame that stands alone); only a run of them is an error.
    void Send(AVPacket* packet, const char* error) {
        if (avcodec_send_packet(Context, packet) >= 0) {
            FRefused = 0;
        } else if (++FRefused >= kMaxRefused) {
            FRefused = 0;
            throw EDVDDecodeError(error);
        }
    }
    void Flush() {
        avcodec_flush_buffers(Context);
        // A parser has no flush of its own. Making a new one drops the half packet it held, which
        // would otherwise be joined to data from after the jump.
        if (Parser) {
            av_parser_close(Parser);
            Parser = av_parser_init(Context->codec_id);
        }
    }

    AVCodecContext* Context = nullptr;
    AVCodecParserContext* Parser = nullptr;
    // Packet and Frame are used again for each packet and frame, so neither may be kept beyond the
    // callback that works on it.
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;

private:
    static constexpr int kMaxRefused = 50;
    int FRefused = 0;
    std::vector<std::uint8_t> FPadded;
};

// The value holds Y, Cr and Cb from bit 16 down. 0x51F05A has Y 81, Cr 240 - 128 = 112 and Cb 90 -
// 128 = -38, which gives red 238, green 14 and blue 14. Sums outside 0 to 255 are cut to that
// range.
QRgb DVDColourToRgb(std::uint32_t v) {
    const double y = (v >> 16) & 0xFF, cr = ((v >> 8) & 0xFF) - 128.0, cb = (v & 0xFF) - 128.0;
    auto clamp = [](double c) { return std::clamp(int(c + 0.5), 0, 255); };
    return qRgb(clamp(y + 1.402 * cr), clamp(y - 0.344136 * cb - 0.714136 * cr), clamp(y + 1.772 * cb));
}

// --- Video ------------------------------------------------------------------------------

// Turns decoded pictures into RGB32, keeping its context from one picture to the next.
class TDVDPictureScaler {
public:
    TDVDPictureScaler() = default;
    // The scaler owns its context, and a copy would free it a second time.
    TDVDPictureScaler(const TDVDPictureScaler&) = delete;
    TDVDPictureScaler& operator=(const TDVDPictureScaler&) = delete;
    ~TDVDPictureScaler() { sws_freeContext(FContext); }

    QImage Convert(const AVFrame* f) {
        // Gives back the same context while size and pixel format stay the same, and otherwise
        // replaces it. The image keeps the decoded size; the display's aspect ratio is not
        // applied.
        FContext = sws_getCachedContext(FContext, f->width, f->height, AVPixelFormat(f->format), f->width,
                                        f->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!FContext)
            return {};
        QImage image(f->width, f->height, QImage::Format_RGB32);
        // RGB32 has a single plane, so only the first entry counts. The stride comes from the
        // image, as its lines may be longer than their pixels.
        std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(FContext, f->data, f->linesize, 0, f->height, dst, dstStride);
        return image;
    }

private:
    SwsContext* FContext = nullptr;
};

// Converts anew at each call, so a picture that is never shown costs no conversion. The pictures
// of one decoder share a scaler, which has no lock: calls for them must not overlap.
QImage TDVDPicture::Image() const {
    return FFrame && FScaler ? FScaler->Convert(FFrame.get()) : QImage();
}

TDVDVideoDecoder::TDVDVideoDecoder()
    : FStream(std::make_unique<TAvStream>(AV_CODEC_ID_MPEG2VIDEO)),
      FScaler(std::make_shared<TDVDPictureScaler>()) {}

// Defined here because the unique_ptr can delete a TAvStream only where that class is complete.
TDVDVideoDecoder::~TDVDVideoDecoder() = default;

void TDVDVideoDecoder::Receive(const std::function<void(TDVDPicture&&)>& out) {
    AVFrame* f = FStream->Frame;
    while (avcodec_receive_frame(FStream->Context, f) == 0) {
        // Only some pictures carry a stamp; the others follow at the frame rate.
        const AVRational rate = FStream->Context->framerate;
        // 25 pictures a second give a step of 3,600, and 30000/1001 gives 3,003. With no known
        // rate 25 is assumed.
        const std::int64_t step = rate.num > 0 && rate.den > 0 ? 90000LL * rate.den / rate.num : 3600;
        const std::int64_t pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        // Pictures before the first stamped one after a start or a jump have no time.
        if (pts == AV_NOPTS_VALUE && FNextPts < 0) {
            av_frame_unref(f);
            continue;
        }
        TDVDPicture picture;
        picture.Pts = pts != AV_NOPTS_VALUE ? pts : FNextPts;
        FNextPts = picture.Pts + step;
        // The picture takes over the frame's references without copying pixels, and f is left
        // blank for the next one. The deleter gives the buffers back when the last copy of the
        // picture goes.
        picture.FFrame =
            std::shared_ptr<AVFrame>(av_frame_alloc(), [](AVFrame* held) { av_frame_free(&held); });
        if (!picture.FFrame) {
            av_frame_unref(f);
            throw EDVDDecodeError("Out of memory");
        }
        av_frame_move_ref(picture.FFrame.get(), f);
        picture.FScaler = FScaler;
        out(std::move(picture));
    }
}

void TDVDVideoDecoder::Decode(const TDVDPayload& p, const std::function<void(TDVDPicture&&)>& out) {
    FStream->Feed(p, [&](AVPacket* packet) {
        // Finished pictures are taken out after each packet, since a decoder whose output is not
        // fetched comes to refuse further input.
        FStream->Send(packet, "A DVD picture does not decode");
        Receive(out);
    });
}

void TDVDVideoDecoder::Drain(const std::function<void(TDVDPicture&&)>& out) {
    // The parser holds the last picture until the next one starts.
    std::uint8_t* data = nullptr;
    int size = 0;
    // Empty input tells the parser that the stream has ended, and it gives out what it holds.
    av_parser_parse2(FStream->Parser, FStream->Context, &data, &size, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (size > 0)
        FStream->SendParsed(data, size,
                            [&](AVPacket* packet) { avcodec_send_packet(FStream->Context, packet); });
    // A null packet makes the decoder release the pictures it keeps back for reordering. From then
    // on it takes no more input until it is flushed, which is why Reset ends this method.
    avcodec_send_packet(FStream->Context, nullptr);
    Receive(out);
    Reset();
}

void TDVDVideoDecoder::Reset() {
    FStream->Flush();
    // Until a stamped picture comes, Receive now drops pictures rather than count on from the time
    // before the jump.
    FNextPts = -1;
}

// --- Audio ------------------------------------------------------------------------------

TDVDAudioDecoder::TDVDAudioDecoder(TDVDStreamKind kind)
    : FKind(kind), FStream(std::make_unique<TAvStream>(CodecOf(kind))) {}

TDVDAudioDecoder::~TDVDAudioDecoder() {
    swr_free(&FResampler);
}

void TDVDAudioDecoder::Receive(const std::function<void(TDVDSound&&)>& out) {
    AVFrame* f = FStream->Frame;
    while (avcodec_receive_frame(FStream->Context, f) == 0) {
        const int channels = f->ch_layout.nb_channels;
        // A stream may change its rate, channels or sample format on the way, and the resampler is
        // built for just one set of them.
        if (!FResampler || f->sample_rate != FInRate || channels != FInChannels || f->format != FInFormat) {
            swr_free(&FResampler);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&FResampler, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &f->ch_layout,
                                    AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(FResampler) < 0)
                throw EDVDDecodeError("DVD sound does not convert");
            FInRate = f->sample_rate;
            FInChannels = channels;
            FInFormat = f->format;
            // Samples still inside the old resampler went with it, so the count no longer holds.
            // The clock starts again at the next stamp, which is this frame's if it has one.
            FStamp = -1;
        }
        const std::int64_t pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        // Follow the stream's stamps, unless the output runs within a tenth of a second of
        // them. The time of what follows a stamp is counted from it in samples: the rounding
        // of each frame's length, added up, took the sound a fifth of a millisecond a second
        // off its pictures and off another stream's.
        const std::int64_t next = FStamp < 0 ? -1 : FStamp + FMadeSince * 90000 / kOutRate;
        // With a stamp of 90,000 and 44,100 samples made since, next is 180,000. A stamp of
        // 185,000 is within 9,000 of it and is ignored; one of 190,000 starts the count anew.
        if (pts != AV_NOPTS_VALUE && (next < 0 || std::llabs(pts - next) > 90000 / 10)) {
            FStamp = pts;
            FMadeSince = 0;
        }
        if (FStamp < 0) {
            av_frame_unref(f); // no time for it yet
            continue;
        }
        // An upper bound that includes samples kept from earlier frames. It counts samples for
        // each channel, hence the factor of 2 for stereo.
        const int room = swr_get_out_samples(FResampler, f->nb_samples);
        TDVDSound sound;
        sound.Samples.resize(std::size_t(std::max(0, room)) * 2);
        std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(sound.Samples.data());
        const int made = swr_convert(FResampler, &dst, room,
                                     const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
        av_frame_unref(f);
        // The resampler may keep a short frame's samples for later, and a frame it fails to
        // convert is passed over as well.
        if (made <= 0)
            continue;
        sound.Samples.resize(std::size_t(made) * 2);
        // The time of the first sample, so it must be worked out before FMadeSince grows;
        // otherwise each piece would be late by its own length.
        sound.Pts = FStamp + FMadeSince * 90000 / kOutRate;
        FMadeSince += made;
        out(std::move(sound));
    }
}

void TDVDAudioDecoder::Decode(const TDVDPayload& p, const std::function<void(TDVDSound&&)>& out) {
    FStream->Feed(p, [&](AVPacket* packet) {
        FStream->Send(packet, "DVD sound does not decode");
        Receive(out);
    });
}

void TDVDAudioDecoder::Reset() {
    FStream->Flush();
    FStamp = -1;
    // Initialising again empties the resampler, so no sound from before the jump runs into what
    // follows.
    if (FResampler)
        swr_init(FResampler);
}

// --- Sub-pictures -----------------------------------------------------------------------

TDVDSubpictureDecoder::TDVDSubpictureDecoder() {
    // A ramp of greys from black to white (15 * 17 = 255) serves until SetPalette brings the
    // disc's colours.
    for (int i = 0; i < 16; ++i)
        FRgb[i] = qRgb(i * 17, i * 17, i * 17);
    Open();
}

TDVDSubpictureDecoder::~TDVDSubpictureDecoder() = default;

// Writes the palette as sixteen six-digit hex colours with commas between them, without the alpha
// byte. Since the decoder takes it only on opening, new colours need a new stream, and a
// sub-picture that was half received is lost.
void TDVDSubpictureDecoder::Open() {
    QByteArray palette;
    for (int i = 0; i < 16; ++i)
        palette += (i ? ", " : "") + QByteArray::number(FRgb[i] & 0xFFFFFF, 16).rightJustified(6, '0');
    FStream = std::make_unique<TAvStream>(AV_CODEC_ID_DVD_SUBTITLE, palette.constData());
}

void TDVDSubpictureDecoder::SetPalette(const std::array<std::uint32_t, 16>& clut) {
    for (int i = 0; i < 16; ++i)
        FRgb[i] = DVDColourToRgb(clut[i]);
    Open();
}

void TDVDSubpictureDecoder::Decode(const TDVDPayload& p, const std::function<void(TDVDSubpicture&&)>& out) {
    FStream->Feed(p, [&](AVPacket* packet) {
        AVSubtitle sub{};
        int got = 0;
        // A packet that fails or gives no sub-picture is passed over in silence; the count of
        // refusals in Send plays no part here.
        if (avcodec_decode_subtitle2(FStream->Context, &sub, &got, packet) < 0 || !got)
            return;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect* r = sub.rects[i];
            if (r->type != SUBTITLE_BITMAP || r->w <= 0 || r->h <= 0)
                continue;
            TDVDSubpicture s;
            s.Area = QRect(r->x, r->y, r->w, r->h);
            s.Codes = QImage(r->w, r->h, QImage::Format_Indexed8);
            // Copied line by line, because the lengths of a line in the bitmap and in the QImage
            // can differ.
            for (int y = 0; y < r->h; ++y)
                std::copy_n(r->data[0] + std::size_t(y) * r->linesize[0], r->w, s.Codes.scanLine(y));
            // The second plane holds the colours as 32-bit ARGB, the layout of QRgb. Codes without
            // a colour become 0, which is fully transparent.
            const auto* colours = reinterpret_cast<const std::uint32_t*>(r->data[1]);
            QList<QRgb> table;
            for (int c = 0; c < 4; ++c) {
                s.Colours[c] = c < r->nb_colors ? colours[c] : 0;
                table.append(s.Colours[c]);
            }
            s.Codes.setColorTable(table);
            const std::int64_t pts = packet->pts == AV_NOPTS_VALUE ? 0 : packet->pts;
            // Display times are in milliseconds from the packet's stamp, so 500 becomes 45,000.
            // Without a stamp they count from 0.
            s.Start = pts + std::int64_t(sub.start_display_time) * 90;
            // An end of -1 says that the stream gives no time for taking the sub-picture down.
            s.End = sub.end_display_time == UINT32_MAX || sub.end_display_time == 0
                        ? -1
                        : pts + std::int64_t(sub.end_display_time) * 90;
            out(std::move(s));
        }
        // Frees the bitmaps and colours that r points to, so it must come after the loop; what
        // went to the caller are copies.
        avsubtitle_free(&sub);
    });
}

// The palette outlasts a reset, as the codec context stays open and only its buffers and the
// parser are renewed.
void TDVDSubpictureDecoder::Reset() {
    FStream->Flush();
}
