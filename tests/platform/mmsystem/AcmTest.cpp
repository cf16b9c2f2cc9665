/*
 * Runs the audio conversion layer end to end and judges it against the sox command-line tool, so
 * sox has to be installed for most of these tests. The usual path is a generated tone, read back
 * as a format record plus samples, pushed through one conversion stream by a shared helper, and
 * compared with sox's output byte for byte or by signal-to-noise ratio. Format records travel as
 * raw bytes and are viewed as structures only at the moment of a call. The remaining tests need no
 * audio files: they check exact sample arithmetic, format suggestion and enumeration, and queries
 * that open nothing.
 */
#include "platform/mmsystem/Acm.h"
#include "platform/mmsystem/AcmAdpcm.h"
#include "platform/mmsystem/AcmGsm.h"
#include "platform/mmsystem/AcmPcm.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a view into the record's own bytes, not a copy, so the array has to outlive the reference
// and must not be changed in a way that moves its storage. Codec fields that follow the fixed
// structure stay reachable through it, which a copied TWaveFormatEx would lose.
const TWaveFormatEx& Fmt(const QByteArray& record) {
    return *reinterpret_cast<const TWaveFormatEx*>(record.constData());
}
// Copies the whole record, including the bytes a codec keeps after the fixed structure, so the
// result no longer depends on the vector it came from.
QByteArray Record(const TWaveFormatBytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// Converts all of data through one stream, in steps of `step` source bytes into a
// destination of `room` bytes, then drains it with the end flag.
QByteArray Convert(const QByteArray& src, const QByteArray& dst, const QByteArray& data, bool high = false,
                   int step = 5000, int room = 0) {
    // Source that the stream does not take in one call is kept and offered again in front of the
    // next piece. A step that splits a block, such as 3001 bytes, therefore loses nothing.
    HACMSTREAM s = nullptr;
    EXPECT_EQ(acmStreamOpen(&s, &Fmt(src), &Fmt(dst), high ? ACM_STREAMOPENF_NONREALTIME : 0),
              MMSYSERR_NOERROR);
    // The expectation above does not stop the function, so a failed open has to leave here before
    // the null handle is used.
    if (!s)
        return {};
    std::uint32_t bound = 0;
    // Asks how much output one step of source can give. That bound sizes the destination unless
    // the caller forces a smaller room.
    EXPECT_EQ(acmStreamSize(s, std::uint32_t(step), &bound, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    std::vector<std::uint8_t> in, out(room ? std::size_t(room) : bound);
    QByteArray result;
    TACMStreamHeader h;
    h.pbDst = out.data();
    h.cbDstLength = std::uint32_t(out.size());
    // The header is prepared once, with only its destination set. The source pointer and length
    // change on each pass, because the input vector may move when it grows.
    EXPECT_EQ(acmStreamPrepareHeader(s, &h), MMSYSERR_NOERROR);
    int at = 0;
    for (;;) {
        // The comparison includes equality, so data that is an exact multiple of step ends on its
        // last full piece: 10000 bytes in steps of 5000 take two passes. Empty data makes one pass
        // with no bytes and the end flag.
        const bool last = at + step >= data.size();
        const int n = std::min(step, int(data.size()) - at);
        in.insert(in.end(), data.begin() + at, data.begin() + at + n);
        at += n;
        h.pbSrc = in.data();
        h.cbSrcLength = std::uint32_t(in.size());
        // With the block-align flag the stream may leave an incomplete block unread, which is why
        // the used length is checked afterwards. The end flag on the last pass makes it take that
        // remainder too.
        EXPECT_EQ(
            acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0)),
            MMSYSERR_NOERROR);
        EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
        EXPECT_LE(h.cbDstLengthUsed, h.cbDstLength);
        result.append(reinterpret_cast<const char*>(out.data()), int(h.cbDstLengthUsed));
        // Drops only what was consumed. The rest stays at the front, so the order of the bytes is
        // kept across calls.
        in.erase(in.begin(), in.begin() + h.cbSrcLengthUsed);
        if (last)
            break;
    }
    EXPECT_TRUE(in.empty()) << "the end flag converts everything";
    // The end may take more calls, each giving at most the room there is.
    for (h.cbSrcLength = 0;;) {
        // The loop ends on the first call that gives no output, so a stream that kept producing
        // bytes after its end would hang the test here.
        EXPECT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
        if (h.cbDstLengthUsed == 0)
            break;
        result.append(reinterpret_cast<const char*>(out.data()), int(h.cbDstLengthUsed));
    }
    EXPECT_EQ(acmStreamUnprepareHeader(s, &h), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(s), MMSYSERR_NOERROR);
    return result;
}

// Owns a temporary folder that is removed with the object, so the paths it hands out are valid
// only while the fixture lives. Each test makes its own.
struct TFixtures {
    QTemporaryDir Dir;
    // A second of two tones (440 Hz left, 660 Hz right on stereo) as 16-bit PCM.
    QString Tone(int rate, int channels) {
        // The rate and channel count make up the name, so a tone asked for twice is generated once
        // and both callers get the same file.
        const QString path = Dir.filePath(QString("tone%1_%2.wav").arg(rate).arg(channels));
        if (!QFile::exists(path)) {
            // With -n sox reads no input, and the options after it describe the output file. The
            // odd length of 1.03 seconds makes it likely that the last codec block is only partly
            // filled: at 8000 Hz it is 8240 samples, or 25.75 GSM blocks of 320.
            QStringList args{"-n",
                             "-r",
                             QString::number(rate),
                             "-b",
                             "16",
                             "-c",
                             QString::number(channels),
                             path,
                             "synth",
                             "1.03",
                             "sine",
                             "440"};
            if (channels == 2)
                args << "sine"
                     << "660";
            // Lowers the level to 0.6 of full scale, which leaves headroom so that codec or filter
            // overshoot does not clip and spoil the comparison.
            args << "vol"
                 << "0.6";
            EXPECT_EQ(RunTool("sox", args).ExitCode, 0);
        }
        return path;
    }
};

// Lets sox decode the file to headerless signed 16-bit samples on its standard output, which is
// the reference the streams are measured against.
QByteArray SoxDecode16(const QString& path) {
    const TToolResult r = RunTool("sox", {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return r.Out;
}

QByteArray Pcm16Record(int channels, int rate) {
    return FormatRecord(Pcm16(channels, rate));
}

} // namespace

// Encodes each tone with the layer and has sox decode the result, so an error shared by our own
// encoder and decoder cannot hide. The minimum ratio differs by codec: GSM is held to only 8 dB
// because it models speech and does not preserve the waveform closely.
TEST(Acm, EncodedFilesDecodeInSoxCloseToTheSource) {
    TFixtures fx;
    struct Case {
        const char* Name;
        TWaveFormatBytes Format;
        double MinSnr;
    } cases[] = {
        {"IMA 22050 mono", ImaAdpcmFormat(22050, 1), 25},
        {"IMA 44100 stereo", ImaAdpcmFormat(44100, 2), 25},
        {"IMA 8000 mono", ImaAdpcmFormat(8000, 1), 20},
        {"ADPCM 22050 mono", MsAdpcmFormat(22050, 1), 25},
        {"ADPCM 44100 stereo", MsAdpcmFormat(44100, 2), 25},
        {"A-law 8000 mono", {}, 30},
        {"mu-law 11025 stereo", {}, 30},
        {"GSM 8000", GsmFormat(8000), 8},
    };
    for (Case& c : cases) {
        const QString name = c.Name;
        // The two companded formats come with an empty record in the table and are built here from
        // the words in their names. Renaming a case therefore changes what it tests.
        if (name.startsWith("A-law") || name.startsWith("mu-law")) {
            TWaveFormatEx g{};
            g.wFormatTag = name.startsWith("A") ? WAVE_FORMAT_ALAW : WAVE_FORMAT_MULAW;
            g.nChannels = name.contains("stereo") ? 2 : 1;
            g.nSamplesPerSec = name.contains("8000") ? 8000 : 11025;
            // One byte per sample makes a block one frame, so mu-law stereo at 11025 Hz has a
            // block of 2 bytes and 22050 bytes per second.
            g.nBlockAlign = g.nChannels;
            g.nAvgBytesPerSec = g.nSamplesPerSec * g.nChannels;
            g.wBitsPerSample = 8;
            c.Format = FormatBytes(g);
        }
        // Taken only after the record is filled in, since assigning to Format can replace the
        // storage this reference points into.
        const TWaveFormatEx& f = *reinterpret_cast<const TWaveFormatEx*>(c.Format.data());
        const TWavData src = ReadWav(fx.Tone(int(f.nSamplesPerSec), f.nChannels));
        const QByteArray coded = Convert(src.Format, Record(c.Format), src.Data);
        ASSERT_FALSE(coded.isEmpty()) << c.Name;
        // The encoder has to give whole blocks, even though the source rarely ends on a block
        // boundary.
        EXPECT_EQ(coded.size() % f.nBlockAlign, 0) << c.Name;
        const QString out = fx.Dir.filePath("coded.wav");
        WriteWav(out, Record(c.Format), coded);
        EXPECT_EQ(SoxInfo("-e", out).isEmpty(), false);
        const auto decoded = Samples16(SoxDecode16(out));
        const auto source = Samples16(src.Data);
        // Whole blocks: the last one is padded, never cut.
        EXPECT_GE(decoded.size(), source.size()) << c.Name;
        // The sizes count samples of all channels together, so the allowance for padding grows
        // with the channels: a stereo result may be up to 4081 samples longer than its source.
        EXPECT_LT(decoded.size(), source.size() + std::size_t(f.nChannels) * 2041) << c.Name;
        EXPECT_GT(SnrDb(source, decoded), c.MinSnr) << c.Name;
    }
}

// The reverse direction: sox encodes and both sides decode the same file. Most of these decoders
// are fully determined by the format, so the bytes must be equal, while GSM is only required to
// come within 40 dB of sox.
TEST(Acm, DecodersMatchSoxOnFilesSoxEncoded) {
    TFixtures fx;
    struct Case {
        const char* Encoding;
        int Rate, Channels;
        bool Exact;
    } cases[] = {{"ima-adpcm", 22050, 1, true},    {"ima-adpcm", 44100, 2, true},
                 {"ms-adpcm", 11025, 1, true},     {"ms-adpcm", 44100, 2, true},
                 {"a-law", 8000, 2, true},         {"u-law", 22050, 2, true},
                 {"gsm-full-rate", 8000, 1, false}};
    for (const Case& c : cases) {
        const QString coded = fx.Dir.filePath(QString("%1.wav").arg(c.Encoding));
        ASSERT_EQ(RunTool("sox", {fx.Tone(c.Rate, c.Channels), "-e", c.Encoding, coded}).ExitCode, 0);
        const TWavData wav = ReadWav(coded);
        ASSERT_FALSE(wav.Format.isEmpty()) << c.Encoding;
        // The odd step of 3001 bytes cuts through blocks and stereo frames, so the decoder also
        // has to cope with input that arrives in incomplete pieces.
        const QByteArray ours = Convert(wav.Format, Pcm16Record(c.Channels, c.Rate), wav.Data, false, 3001);
        const QByteArray sox = SoxDecode16(coded);
        if (c.Exact) {
            EXPECT_EQ(ours.size(), sox.size()) << c.Encoding << " " << c.Channels;
            EXPECT_TRUE(ours == sox) << c.Encoding << " " << c.Channels;
        } else {
            EXPECT_GT(SnrDb(Samples16(sox), Samples16(ours)), 40) << c.Encoding;
        }
    }
}

// Two resamplers need not agree bit for bit, so length and signal ratio are compared instead. The
// High flag picks the non-realtime stream on one side and sox's -h quality on the other; the fast
// path is matched with -l and a looser limit.
TEST(Acm, RateChangesFollowSox) {
    TFixtures fx;
    struct Case {
        int From, To, Channels;
        bool High;
    } cases[] = {
        {44100, 22050, 2, true}, {44100, 8000, 1, false}, {8000, 48000, 1, true}, {22050, 44100, 2, false}};
    for (const Case& c : cases) {
        const TWavData src = ReadWav(fx.Tone(c.From, c.Channels));
        const QByteArray ours = Convert(src.Format, Pcm16Record(c.Channels, c.To), src.Data, c.High);
        const QString ref = fx.Dir.filePath("ref.wav");
        ASSERT_EQ(RunTool("sox", {fx.Tone(c.From, c.Channels), "-r", QString::number(c.To), ref, "rate",
                                  c.High ? "-h" : "-l"})
                      .ExitCode,
                  0);
        const QByteArray sox = SoxDecode16(ref);
        // The sizes are in bytes, so the tolerance is one 16-bit frame: 2 bytes for mono, 4 for
        // stereo.
        EXPECT_NEAR(ours.size(), sox.size(), 2 * c.Channels) << c.From << " to " << c.To;
        EXPECT_GT(SnrDb(Samples16(sox), Samples16(ours)), c.High ? 40 : 25) << c.From << " to " << c.To;
    }
}

TEST(Acm, PcmChangesOfBitsAndChannelsAreExact) {
    // 16-bit stereo frames: (1000, -1000), (-300, 301), (32767, 32767).
    const std::int16_t frames[] = {1000, -1000, -300, 301, 32767, 32767};
    const QByteArray data(reinterpret_cast<const char*>(frames), sizeof frames);
    TWaveFormatEx mono8 = Pcm16(1, 8000);
    mono8.wBitsPerSample = 8;
    mono8.nBlockAlign = 1;
    mono8.nAvgBytesPerSec = 8000;
    // Channels are averaged, then 8 bits are s div 256 + 128.
    EXPECT_EQ(Convert(Pcm16Record(2, 8000), FormatRecord(mono8), data), QByteArray("\x80\x80\xff", 3));
    const QByteArray mono16 = Convert(Pcm16Record(2, 8000), Pcm16Record(1, 8000), data);
    EXPECT_EQ(Samples16(mono16), (std::vector<std::int16_t>{0, 0, 32767}));
    TWaveFormatEx stereo8 = mono8;
    stereo8.nChannels = 2;
    stereo8.nBlockAlign = 2;
    // Going up, a byte b becomes (b - 128) * 256: 0x00 gives -32768, 0x80 gives 0, 0xff gives
    // 32512 and 0x7f gives -256. The length is passed explicitly because the data begins with a
    // zero byte, which would otherwise end the string.
    EXPECT_EQ(
        Samples16(Convert(FormatRecord(stereo8), Pcm16Record(2, 8000), QByteArray("\x00\x80\xff\x7f", 4))),
        (std::vector<std::int16_t>{-32768, 0, 32512, -256}));
}

TEST(Acm, WidePcmAndExtensibleRecordsAreReadAsSixteenBit) {
    // 24-bit and 32-bit stereo frames holding 0x1234 in their top 16 bits, left, and -2 right.
    TWaveFormatEx f24 = Pcm16(2, 44100);
    f24.wBitsPerSample = 24;
    f24.nBlockAlign = 6;
    // Samples are little-endian, so 99 34 12 is 0x123499 and 01 fe ff is 0xfffe01. Dropping the
    // low byte leaves 0x1234 and 0xfffe, which is -2.
    const QByteArray d24("\x99\x34\x12\x01\xfe\xff", 6);
    TWaveFormatEx pcm{};
    ASSERT_EQ(acmFormatSuggest(&f24, &pcm, sizeof pcm, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(pcm.wBitsPerSample, 16);
    EXPECT_EQ(pcm.nChannels, 2);
    EXPECT_EQ(Samples16(Convert(FormatRecord(f24), FormatRecord(pcm), d24)),
              (std::vector<std::int16_t>{0x1234, -2}));
    // The extensible record with a PCM sub-format, 32-bit.
    QByteArray ext(18 + 22, '\0');
    TWaveFormatEx head = Pcm16(2, 44100);
    head.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    head.wBitsPerSample = 32;
    head.nBlockAlign = 8;
    head.cbSize = 22;
    std::memcpy(ext.data(), &head, sizeof head);
    const char sub[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};
    // The sub-format stands at offset 24: 18 bytes of fixed structure, 2 for the valid bits and 4
    // for the channel mask, both left at zero here.
    std::memcpy(ext.data() + 24, sub, 16);
    const QByteArray d32("\x00\x00\x34\x12\x00\x00\xfe\xff", 8);
    EXPECT_EQ(Samples16(Convert(ext, Pcm16Record(2, 44100), d32)), (std::vector<std::int16_t>{0x1234, -2}));
    ext[24] = 3; // a float sub-format is not read
    HACMSTREAM s = nullptr;
    EXPECT_EQ(acmStreamOpen(&s, &Fmt(ext), &pcm, ACM_STREAMOPENF_QUERY), ACMERR_NOTPOSSIBLE);
}

// Covers the calls that only answer questions about formats. In the table, a field of the asked
// format counts only if its flag is set, and the expected numbers are read only when the
// suggestion should succeed.
TEST(Acm, SuggestionsAndQueries) {
    const auto ima = ImaAdpcmFormat(22050, 1);
    const auto& imaFmt = *reinterpret_cast<const TWaveFormatEx*>(ima.data());
    struct Case {
        const char* Name;
        TWaveFormatEx Src;
        TWaveFormatEx Asked;
        std::uint32_t Flags;
        bool Ok;
        int Bits, Channels, Rate;
    } cases[] = {
        {"PCM keeps its layout", Pcm16(2, 44100), {}, 0, true, 16, 2, 44100},
        {"PCM to channels and rate", Pcm16(2, 44100), Pcm16(1, 22050),
         ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC, true, 16, 1, 22050},
        {"IMA to its PCM", imaFmt, Pcm16(2, 8000), ACM_FORMATSUGGESTF_WFORMATTAG, true, 16, 1, 22050},
        {"IMA cannot change rate", imaFmt, Pcm16(1, 8000),
         ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NSAMPLESPERSEC, false, 0, 0, 0},
        {"PCM at a rate out of range", Pcm16(1, 44100), Pcm16(1, 200000), ACM_FORMATSUGGESTF_NSAMPLESPERSEC,
         false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The structure goes in as the request and comes out as the suggestion, so each case works
        // on a copy.
        TWaveFormatEx dst = c.Asked;
        const MMRESULT r = acmFormatSuggest(&c.Src, &dst, sizeof dst, c.Flags);
        EXPECT_EQ(r == MMSYSERR_NOERROR, c.Ok) << c.Name;
        if (c.Ok) {
            EXPECT_EQ(dst.wFormatTag, WAVE_FORMAT_PCM) << c.Name;
            EXPECT_EQ(dst.wBitsPerSample, c.Bits) << c.Name;
            EXPECT_EQ(dst.nChannels, c.Channels) << c.Name;
            EXPECT_EQ(int(dst.nSamplesPerSec), c.Rate) << c.Name;
            EXPECT_EQ(dst.nBlockAlign, c.Bits / 8 * c.Channels) << c.Name;
        }
    }
    // Codecs keep rate and channels; only the PCM driver changes them.
    const TWaveFormatEx cd = Pcm16(2, 44100), mono = Pcm16(1, 22050);
    // A query creates no stream, so it can be asked without a place for the handle.
    EXPECT_EQ(acmStreamOpen(nullptr, &mono, &imaFmt, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamOpen(nullptr, &cd, &imaFmt, ACM_STREAMOPENF_QUERY), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(nullptr, &cd, &mono, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(acmGetVersion() >> 16, 0x0200u);
    // Without the layer nothing opens.
    const TAcmDriverSet none{false, {}};
    // This replaces the driver set for the whole process, so it has to be undone at the end of the
    // test; the other tests need working streams.
    UseAcmDrivers(&none);
    EXPECT_EQ(acmGetVersion(), 0u);
    EXPECT_NE(acmStreamOpen(nullptr, &cd, &mono, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    UseAcmDrivers(nullptr);
}

TEST(Acm, TheEndDrainsThroughASmallRoomAndStartWithEndResets) {
    TFixtures fx;
    const TWavData src = ReadWav(fx.Tone(44100, 2));
    const QByteArray dst = Pcm16Record(1, 22050);
    // The full result is about 45,000 bytes. With a room of 100, the 37 passes over the source
    // give at most 3,700 of them, so nearly everything has to come out through the drain loop
    // without loss or repetition.
    const QByteArray whole = Convert(src.Format, dst, src.Data, true);
    // The same stream through a destination of 100 bytes gives the same bytes.
    EXPECT_EQ(Convert(src.Format, dst, src.Data, true, 5000, 100), whole);

    HACMSTREAM s = nullptr;
    ASSERT_EQ(acmStreamOpen(&s, &Fmt(src.Format), &Fmt(dst), ACM_STREAMOPENF_NONREALTIME), MMSYSERR_NOERROR);
    std::vector<std::uint8_t> in(src.Data.begin(), src.Data.begin() + 40000), out(100000);
    TACMStreamHeader h;
    h.pbSrc = in.data();
    h.cbSrcLength = 40000;
    h.pbDst = out.data();
    h.cbDstLength = std::uint32_t(out.size());
    // Conversion is refused until the header has been prepared, even when its pointers and lengths
    // are already valid.
    EXPECT_EQ(acmStreamConvert(s, &h, 0), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(s, &h), MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    // Copied out now, because the later conversions write to the same destination buffer.
    const QByteArray first(reinterpret_cast<const char*>(out.data()), int(h.cbDstLengthUsed));
    h.cbSrcLength = 0;
    // The first conversion leaves filter history in the stream. Start together with end and no
    // source has to discard it without giving output; otherwise the repeated input below would
    // begin differently from the first time.
    ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    h.cbSrcLength = 40000;
    ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), int(h.cbDstLengthUsed)), first);
    acmStreamUnprepareHeader(s, &h);
    acmStreamClose(s);
}

// Guards the records a user can pick from a list. Each is copied to plain bytes, viewed again and
// queried as a target, which would fail if a codec's extra fields were lost on the way.
TEST(Acm, EveryListedFormatRoundTripsAsBytesAndOpens) {
    const auto tags = acmFormatTags();
    // The comparison covers the order as well as the set, so a reordered list fails too.
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{1, 6, 7, 17, 2, 49}));
    for (std::uint16_t tag : tags) {
        const auto formats = acmFormatEnum(tag);
        ASSERT_FALSE(formats.empty()) << tag;
        for (const TWaveFormatBytes& bytes : formats) {
            ASSERT_LE(bytes.size(), 1025u);
            // As stored and read back: the same record, and it converts from its PCM.
            const QByteArray stored = Record(bytes);
            const TWaveFormatEx& f = Fmt(stored);
            // A record is the 18 fixed bytes plus the extra bytes it announces in cbSize. For
            // plain PCM that field is not counted.
            EXPECT_EQ(int(bytes.size()), 18 + (tag == 1 ? 0 : f.cbSize));
            // The PCM source takes rate and channels from the format itself, since codecs convert
            // neither.
            const TWaveFormatEx pcm = Pcm16(f.nChannels, int(f.nSamplesPerSec));
            EXPECT_EQ(acmStreamOpen(nullptr, &pcm, &f, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR) << tag;
        }
    }
    // From CD audio: GSM is reachable at every rate (through mono PCM); from a GSM source,
    // no IMA format at another rate is.
    const TWaveFormatEx cd = Pcm16(2, 44100);
    // Passing a source limits the list to formats reachable from it. Equal counts mean that
    // nothing was filtered out.
    EXPECT_EQ(acmFormatEnum(WAVE_FORMAT_GSM610, &cd).size(), acmFormatEnum(WAVE_FORMAT_GSM610).size());
    const auto gsm = GsmFormat(8000);
    for (const auto& bytes :
         acmFormatEnum(WAVE_FORMAT_IMA_ADPCM, reinterpret_cast<const TWaveFormatEx*>(gsm.data())))
        EXPECT_EQ(reinterpret_cast<const TWaveFormatEx*>(bytes.data())->nSamplesPerSec, 8000u);
}
