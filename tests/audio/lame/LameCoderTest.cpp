/*
 * Encodes small generated sounds with TLameCoder and judges the MP3 files by what independent
 * programs read from them. The usual path is to write a WAVE file into a temporary directory,
 * apply settings, name the input, call Encode and inspect the .mp3 that appears beside the input.
 * Further tests watch the callbacks during Encode, cancel it or make it fail, and then encode
 * again with the same object. The last test does Encode's work by hand, where the order matters:
 * open the stream, encode chunks, flush, fetch the header frame, close.
 */
#include "audio/lame/LameCoder.h"
#include "platform/runtime/StreamErrors.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// What outside tools see in an MP3 file.
struct TMp3Facts {
    QString Header;  // mp3info: version|layer|kbit/s|kHz|mode|CRC|copyright|original
    QString Mutagen; // length|bitrate mode|channels|rate
    // The whole report of mp3val; tests search it for phrases such as "CBR" or "Wrong CRC" instead
    // of comparing it.
    QString Mp3val;
};

TMp3Facts Inspect(const QString& mp3) {
    TMp3Facts f;
    f.Header = QString::fromUtf8(RunTool("mp3info", {"-p", "%v|%L|%r|%q|%o|%E|%C|%O", mp3}).Out);
    // The script cuts "BitrateMode.CBR" down to "CBR" and prints no line break, so the result can
    // be compared as a whole, for example with "1.0000|CBR|2|44100".
    f.Mutagen = QString::fromUtf8(
        RunTool("/usr/bin/python3",
                {"-c",
                 "import sys; from mutagen.mp3 import MP3; i=MP3(sys.argv[1]).info; "
                 "print('%.4f|%s|%d|%d' % (i.length, str(i.bitrate_mode).split('.')[-1], i.channels, "
                 "i.sample_rate), end='')",
                 mp3})
            .Out);
    f.Mp3val = QString::fromUtf8(RunTool("mp3val", {mp3}).Out);
    return f;
}

// Samples per channel that mpg123 decodes (trimmed by the VBR header's delay and padding
// when the file has one).
qint64 DecodedSamples(const QString& mp3, int channels) {
    TToolResult r = RunTool("mpg123", {"-q", "-s", mp3});
    EXPECT_EQ(r.ExitCode, 0);
    // The -s option writes raw 16-bit samples to standard output, so 352,800 bytes of stereo are
    // 88,200 samples per channel.
    return r.Out.size() / (2 * channels);
}

QByteArray Le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray Le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A RIFF/WAVE file around the given PCM: a "fmt " chunk of fmtSize bytes (16 or 18),
// chunks before and after the data as given.
QByteArray Wave(const QByteArray& pcm, int channels, int rate, int fmtSize, const QByteArray& before = {},
                const QByteArray& after = {}) {
    // In order: format tag 1 for PCM, channels, rate, bytes per second, bytes per frame, bits per
    // sample. For 44,100 Hz stereo the two derived fields are 176,400 and 4.
    QByteArray fmt =
        Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * channels * 2) + Le16(channels * 2) + Le16(16);
    // The 18-byte form ends with the length of extra format data, here none.
    if (fmtSize == 18)
        fmt += Le16(0);
    // The pieces are joined in file order, and each length field counts only its own content. The
    // RIFF length therefore leaves out the eight bytes of its own name and size.
    QByteArray body = "WAVE" + QByteArray("fmt ") + Le32(fmt.size()) + fmt + before + "data" +
                      Le32(pcm.size()) + pcm + after;
    return "RIFF" + Le32(body.size()) + body;
}

// Stereo PCM: a loud square wave on the left, silence on the right.
QByteArray LeftOnlyPcm(int frames) {
    QByteArray pcm(frames * 4, '\0');
    // The sign flips every 50 frames, which gives a period of 100 frames, or 441 Hz at 44,100 Hz.
    // Only the first sample of each frame is written; the right channel keeps the zeros of the
    // fill.
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>((i / 50) % 2 ? 12000 : -12000, pcm.data() + 4 * i);
    return pcm;
}

// Mean absolute sample value of each channel of decoded stereo output.
std::pair<double, double> ChannelLevels(const QString& mp3) {
    QByteArray raw = RunTool("mpg123", {"-q", "-s", mp3}).Out;
    double left = 0, right = 0;
    const qint64 frames = raw.size() / 4;
    for (qint64 i = 0; i < frames; ++i) {
        // Frames are four bytes with the left sample first, so the right one starts two bytes
        // later.
        left += std::abs(qFromLittleEndian<qint16>(raw.constData() + 4 * i));
        right += std::abs(qFromLittleEndian<qint16>(raw.constData() + 4 * i + 2));
    }
    // The divisor is at least 1, so a file that decodes to nothing gives two zeros instead of a
    // division by zero.
    return {left / std::max<qint64>(frames, 1), right / std::max<qint64>(frames, 1)};
}

} // namespace

TEST(LameCoder, ConfigurationRecordCarriesEverySettingAtItsOffset) {
    TLameCoder coder;
    // Reads the 32-bit word at a byte offset. Going through the raw bytes checks the layout that
    // the library sees, which a comparison by field name would not.
    auto word = [](const TBeConfig& c, int offset) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const char*>(&c) + offset, 4);
        return v;
    };
    TBeConfig c = coder.Config();
    // Pairs of byte offset and expected word. Switches are stored as 0 or -1, not 1: the word at
    // 52 is -1 here and becomes 0 once SetCRC(false) is called below.
    const std::vector<std::pair<int, int32_t>> defaults = {
        {0, 256}, {4, 1},  {8, 331}, {12, 44100}, {16, 0}, {20, 0}, {24, 128}, {28, 320}, {32, 0}, {36, 1},
        {40, 0},  {44, 0}, {48, 0},  {52, -1},    {56, 0}, {60, 0}, {64, 0},   {68, 0},   {72, 4}, {76, 0}};
    for (auto [offset, value] : defaults)
        EXPECT_EQ(word(c, offset), value) << "offset " << offset;
    EXPECT_TRUE(
        std::all_of(c.btReserved, c.btReserved + sizeof c.btReserved, [](uint8_t b) { return b == 0; }));

    coder.SetSampleRate(22050);
    coder.SetMode(MONO);
    coder.SetBitrate(64);
    coder.SetMaxBitrate(192);
    coder.SetQuality(VOICE_QUALITY);
    coder.SetPrivate(true);
    coder.SetCRC(false);
    coder.SetCopyright(true);
    coder.SetOriginal(true);
    coder.SetEnableVBR(true);
    coder.SetVBRQuality(7);
    // With an input format given, its 48000 goes to offset 12 and the coder's own 22050 to offset
    // 16. Without one, as in the defaults above, offset 12 holds 44100 and offset 16 is 0.
    c = coder.Config(48000, 2); // a WAVE input of its own format
    // Five words go from 0 to -1 although only four setters switch something on, because
    // SetEnableVBR(true) turns on the VBR header as well.
    const std::vector<std::pair<int, int32_t>> set = {{12, 48000}, {16, 22050}, {20, 3}, {24, 64}, {28, 192},
                                                      {32, 3},     {48, -1},    {52, 0}, {56, -1}, {60, -1},
                                                      {64, -1},    {68, -1},    {72, 7}, {76, 2}};
    for (auto [offset, value] : set)
        EXPECT_EQ(word(c, offset), value) << "offset " << offset;
}

TEST(LameCoder, SettingsRulesAndAssign) {
    TLameCoder coder;
    // Only an extension in the last path component is replaced: "b.x.wav" keeps its inner dot, and
    // the dot in "dir.d" does not count, so "noext" simply gains ".mp3".
    coder.SetInputFiles({"a.wav", "b.x.wav", "/tmp/dir.d/noext", "c"});
    EXPECT_EQ(coder.OutputFiles(), QStringList({"a.mp3", "b.x.mp3", "/tmp/dir.d/noext.mp3", "c.mp3"}));

    coder.SetEnableVBR(true);
    EXPECT_TRUE(coder.WriteVBRHeader());
    // The header setting follows the VBR switch in both directions. A caller who wants the header
    // on a constant-rate file has to ask for it with SetWriteVBRHeader, as later tests do.
    coder.SetEnableVBR(false);
    EXPECT_FALSE(coder.WriteVBRHeader());

    TLameCoder source;
    source.SetSampleRate(32000);
    source.SetMode(JSTEREO);
    source.SetBitrate(96);
    source.SetMaxBitrate(256);
    source.SetQuality(HIGH_QUALITY);
    source.SetPrivate(true);
    source.SetCRC(false);
    source.SetCopyright(true);
    source.SetOriginal(true);
    source.SetEnableVBR(true);
    source.SetVBRQuality(2);
    source.SetDefaultExt(".mpa");
    source.SetInputFiles({"x.wav"});
    // Assign copies what goes into the configuration record. The list of files and the default
    // extension belong to the single object and keep their initial values in the copy.
    TLameCoder copy;
    copy.Assign(source);
    TBeConfig a = source.Config(), b = copy.Config();
    // Comparing whole records covers every setting at once, including any that this test does not
    // set.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_TRUE(copy.InputFiles().isEmpty());
    EXPECT_EQ(copy.DefaultExt(), ".mp3");

    EXPECT_EQ(copy.LameVersion().MajorVersion(), 3);
    TLameVersion version;
    version.Assign(copy.LameVersion());
    EXPECT_EQ(version.MinorVersion(), copy.LameVersion().MinorVersion());
}

TEST(LameCoder, EverySettingIsVisibleInTheOutput) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    MakeTone(wav, 1.0);
    struct TCase {
        const char* Name;
        std::function<void(TLameCoder&)> Set;
        const char* Header; // mp3info's fields
        // The case without CRC expects a line break right after "CBR", so that a report of "CBR,
        // CRC" cannot pass for it.
        QString Mp3val;     // a line mp3val must print
    };
    const std::vector<TCase> cases = {
        {"defaults", [](TLameCoder&) {}, "1.000000|III|128|44|stereo|Yes|No|No", "CBR, CRC"},
        {"joint, 192, no CRC, copyright, original",
         [](TLameCoder& c) {
             c.SetMode(JSTEREO);
             c.SetBitrate(192);
             c.SetCRC(false);
             c.SetCopyright(true);
             c.SetOriginal(true);
         },
         "1.000000|III|192|44|joint stereo|No|Yes|Yes", "CBR\n"},
        {"dual channel", [](TLameCoder& c) { c.SetMode(DUALCHANNEL); },
         "1.000000|III|128|44|dual channel|Yes|No|No", "CBR, CRC"},
        {"mono 64",
         [](TLameCoder& c) {
             c.SetMode(MONO);
             c.SetBitrate(64);
         },
         "1.000000|III|64|44|mono|Yes|No|No", "CBR, CRC"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TLameCoder coder;
        t.Set(coder);
        coder.SetInputFiles({wav});
        coder.Encode();
        // Every case writes the same file, so it has to be inspected before the next case
        // overwrites it.
        const QString mp3 = dir.filePath("tone.mp3");
        TMp3Facts facts = Inspect(mp3);
        EXPECT_EQ(facts.Header, t.Header);
        EXPECT_TRUE(facts.Mp3val.contains(t.Mp3val)) << facts.Mp3val.toStdString();
        EXPECT_FALSE(facts.Mp3val.contains("Wrong CRC")) << facts.Mp3val.toStdString();
        // The private bit of the first frame's header.
        EXPECT_FALSE(ReadAll(mp3).at(2) & 1);
    }

    // The private bit has a run of its own because the fields requested from mp3info do not
    // include it. It is the lowest bit of the third header byte.
    TLameCoder coder;
    coder.SetPrivate(true);
    coder.SetInputFiles({wav});
    coder.Encode();
    EXPECT_TRUE(ReadAll(dir.filePath("tone.mp3")).at(2) & 1);
}

TEST(LameCoder, VbrWritesARealHeaderFrameAndKeepsToItsBitRates) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    MakeTone(wav, 2.0);
    TLameCoder coder;
    coder.SetEnableVBR(true);
    // With VBR on, the plain bit rate acts as the minimum and the other one as the maximum.
    coder.SetBitrate(112);
    coder.SetMaxBitrate(192);
    coder.SetVBRQuality(2);
    coder.SetInputFiles({wav});
    coder.Encode();
    const QString mp3 = dir.filePath("tone.mp3");
    TMp3Facts facts = Inspect(mp3);
    EXPECT_TRUE(facts.Mp3val.contains("Xing header")) << facts.Mp3val.toStdString();
    EXPECT_FALSE(facts.Mp3val.contains("Wrong CRC")) << facts.Mp3val.toStdString();
    EXPECT_EQ(facts.Mutagen, "2.0000|VBR|2|44100");
    // Two seconds at 44,100 Hz. The count is exact only because the header frame tells the decoder
    // how much delay and padding to drop.
    EXPECT_EQ(DecodedSamples(mp3, 2), 88200);

    // Every audio frame's bit rate lies within the minimum and the maximum.
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    const QByteArray data = ReadAll(mp3);
    std::set<int> seen;
    // A header takes four bytes, so the walk ends when fewer remain.
    for (int pos = 0; pos + 4 <= data.size();) {
        const auto* h = reinterpret_cast<const uint8_t*>(data.constData() + pos);
        // This also checks the step before it: a wrong frame length would put the position inside
        // a frame, where a sync byte is unlikely.
        ASSERT_EQ(h[0], 0xFF) << "at " << pos;
        const int rate = kbps[h[2] >> 4];
        // The first frame carries the VBR header instead of sound, and its rate need not keep to
        // the limits.
        if (pos > 0)
            seen.insert(rate);
        // 1,152 samples per frame give 144 x bit rate / sample rate bytes, rounded down, plus one
        // if the padding bit is set. At 128 kbit/s that is 417 or 418.
        pos += 144000 * rate / 44100 + ((h[2] >> 1) & 1);
    }
    // The set is sorted, so its first and last elements are the lowest and highest rates met.
    EXPECT_GE(*seen.begin(), 112);
    EXPECT_LE(*seen.rbegin(), 192);
}

TEST(LameCoder, OutputTakesTheChosenRateAndChannelsWhateverTheInput) {
    QTemporaryDir dir;
    struct TCase {
        int InRate, InChannels;
        TLameMode Mode;
        uint32_t Rate;
        const char* Mutagen;
    };
    const std::vector<TCase> cases = {
        {44100, 2, STEREO, 44100, "1.0000|CBR|2|44100"},  {44100, 2, MONO, 44100, "1.0000|CBR|1|44100"},
        {44100, 1, STEREO, 44100, "1.0000|CBR|2|44100"},  {44100, 1, MONO, 44100, "1.0000|CBR|1|44100"},
        {22050, 2, STEREO, 44100, "1.0000|CBR|2|44100"},  {22050, 1, MONO, 22050, "1.0000|CBR|1|22050"},
        {44100, 2, JSTEREO, 22050, "1.0000|CBR|2|22050"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message()
                     << t.InRate << " Hz " << t.InChannels << " ch -> " << t.Rate << " mode " << t.Mode);
        const QString wav = dir.filePath("in.wav");
        MakeTone(wav, 1.0, t.InRate, t.InChannels);
        TLameCoder coder;
        coder.SetMode(t.Mode);
        coder.SetSampleRate(t.Rate);
        coder.SetWriteVBRHeader(true); // so that decoders know the exact length
        coder.SetInputFiles({wav});
        coder.Encode();
        const QString mp3 = dir.filePath("in.mp3");
        EXPECT_EQ(Inspect(mp3).Mutagen, t.Mutagen);
        // A second opinion that reads the stream's own parameters, so the result does not rest on
        // mutagen alone.
        EXPECT_EQ(RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels", "-of",
                                      "csv=p=0", mp3})
                      .Out.trimmed(),
                  QString("%1,%2").arg(t.Rate).arg(t.Mode == MONO ? 1 : 2).toUtf8());
        // Each input lasts one second, so the count equals the output rate and not the input's:
        // the last case turns 44,100 frames into 22,050.
        EXPECT_EQ(DecodedSamples(mp3, t.Mode == MONO ? 1 : 2), qint64(t.Rate));
    }
}

TEST(LameCoder, TakesThePcmFromTheDataChunkWhereverItLies) {
    QTemporaryDir dir;
    const int frames = 10000;
    // With one loud and one silent channel, a start that is off by one sample shows up at once,
    // because the channels trade places.
    const QByteArray pcm = LeftOnlyPcm(frames);
    // Read as samples, these bytes would be 0x7F7F = 32639, close to full scale on both channels.
    // If they were encoded, the sample count would grow too.
    const QByteArray junk(1000, char(0x7F));
    struct TCase {
        const char* Name;
        QByteArray File;
        qint64 Samples; // per channel, decoded
    };
    // The odd LIST chunk has three bytes of content and one pad byte, which its length does not
    // count; a reader that forgets the pad misses the next chunk. Cutting 400 bytes from the end
    // removes 100 frames of four bytes, although the data length still claims them.
    const std::vector<TCase> cases = {
        {"16-byte fmt", Wave(pcm, 2, 44100, 16), frames},
        {"18-byte fmt, odd LIST before, fact and junk after",
         Wave(pcm, 2, 44100, 18, "LIST" + Le32(3) + "abc" + QByteArray(1, '\0'),
              "fact" + Le32(4) + Le32(0) + junk),
         frames},
        {"data longer than the file", Wave(pcm, 2, 44100, 16).chopped(400), frames - 100},
        {"headerless", pcm, frames},
        {"headerless of odd length: the last byte is no sample", pcm + '\x7F', frames},
        {"lower-case wave is headerless",
         [&] {
             QByteArray w = Wave(pcm, 2, 44100, 16);
             // Bytes 8 to 11 hold the form name. Once it no longer matches, the 44 bytes of
             // headers count as sound too, and 44 / 4 gives the 11 extra frames.
             w.replace(8, 4, "wave");
             return w;
         }(),
         frames + 11},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        const QString in = dir.filePath("in.wav");
        WriteAll(in, t.File);
        TLameCoder coder;
        coder.SetWriteVBRHeader(true);
        coder.SetInputFiles({in});
        coder.Encode();
        const QString mp3 = dir.filePath("in.mp3");
        EXPECT_EQ(DecodedSamples(mp3, 2), t.Samples);
        auto [left, right] = ChannelLevels(mp3);
        // The encoding is lossy, so the levels are compared with wide margins: the source has
        // 12000 on the left and 0 on the right.
        EXPECT_GT(left, 5000);
        EXPECT_LT(right, 100);
    }
}

TEST(LameCoder, EventsComeInOrderAndProgressEndsAtOneHundred) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav"), empty = dir.filePath("empty.wav"),
                  tiny = dir.filePath("tiny.wav");
    MakeTone(a, 0.5);
    // A valid file whose data chunk has length zero.
    WriteAll(empty, Wave({}, 2, 44100, 16));
    WriteAll(tiny, Wave(LeftOnlyPcm(1000), 2, 44100, 16));
    TLameCoder coder;
    QStringList log;
    std::vector<int> progress;
    coder.OnBeginProcess = [&](QObject* s) { log << "begin" + QString(s == &coder ? "" : "?"); };
    // The begin event names the input file, the end event the output file; both carry the same
    // index, counted from 0.
    coder.OnBeginFile = [&](QObject*, uint16_t n, const QString& f) {
        log << QString("file %1 %2").arg(n).arg(QFileInfo(f).fileName());
        // Cleared for each file, so that the count logged at its end belongs to that file alone.
        progress.clear();
    };
    coder.OnProgress = [&](QObject*, uint16_t p) { progress.push_back(p); };
    coder.OnEndFile = [&](QObject*, uint16_t n, const QString& f) {
        log << QString("end %1 %2 %3").arg(n).arg(QFileInfo(f).fileName()).arg(progress.size());
        // A file without sound reports no progress at all, so there is no last value to check.
        if (!progress.empty()) {
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_EQ(progress.back(), 100);
        }
    };
    coder.OnEndProcess = [&](QObject*) { log << "done"; };

    // Without input files the two outer events still fire, with nothing between them.
    coder.Encode(); // nothing to do
    EXPECT_EQ(log, QStringList({"begin", "done"}));

    log.clear();
    coder.SetInputFiles({a, empty, tiny});
    coder.Encode();
    // 0.5 s of stereo is 22,050 frames: 20 chunks of 1,152 frames; the empty file flushes;
    // 1,000 frames are one call.
    EXPECT_EQ(log, QStringList({"begin", "file 0 a.wav", "end 0 a.mp3 20", "file 1 empty.wav",
                                "end 1 empty.mp3 0", "file 2 tiny.wav", "end 2 tiny.mp3 1", "done"}));
    // The encoder's flush alone yields output, so even an empty input leaves a file that is not
    // empty.
    EXPECT_GT(QFileInfo(dir.filePath("empty.mp3")).size(), 0);
}

TEST(LameCoder, CancelStopsAfterTheChunkInProgress) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav"), b = dir.filePath("b.wav");
    MakeTone(a, 1.0);
    MakeTone(b, 1.0);
    TLameCoder coder;
    coder.SetInputFiles({a, b});
    QStringList log;
    coder.OnProgress = [&](QObject*, uint16_t p) {
        // The check for an empty log lets the handler cancel just once, near the middle of the
        // first file.
        if (p >= 50 && log.isEmpty()) {
            log << "cancel";
            coder.Cancel();
        }
    };
    coder.OnEndFile = [&](QObject*, uint16_t, const QString&) { log << "end file"; };
    coder.OnEndProcess = [&](QObject*) { log << "end process"; };
    coder.Encode();
    // After a cancel neither the file's end nor the end of the process is reported, and the second
    // file is not created.
    EXPECT_EQ(log, QStringList({"cancel"}));
    const qint64 partial = QFileInfo(dir.filePath("a.mp3")).size();
    EXPECT_GT(partial, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.mp3")));

    // The flag lives until the next Encode.
    coder.OnProgress = nullptr;
    // A new Encode clears the flag and starts from the first file again, so a.mp3 is replaced by a
    // complete one.
    coder.Encode();
    EXPECT_EQ(log, QStringList({"cancel", "end file", "end file", "end process"}));
    EXPECT_GT(QFileInfo(dir.filePath("a.mp3")).size(), partial);
}

TEST(LameCoder, FailuresRaiseTheirErrorsAndReleaseTheStream) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    MakeTone(wav, 0.5);
    struct TCase {
        const char* Name;
        std::function<void(TLameCoder&)> Set;
        const char* Text; // empty: a file error
    };
    const std::vector<TCase> cases = {
        {"output refuses writes", [&](TLameCoder& c) { c.SetOutputFiles({"/dev/full"}); }, "Write Error"},
        {"missing input", [&](TLameCoder& c) { c.SetInputFiles({dir.filePath("none.wav")}); }, ""},
        {"output cannot be created",
         [&](TLameCoder& c) { c.SetOutputFiles({dir.filePath("no/such/dir/x.mp3")}); }, ""},
        {"refused configuration",
         [&](TLameCoder& c) {
             // Headerless input at no rate at all.
             const QString raw = dir.filePath("tone.pcm");
             WriteAll(raw, QByteArray(4000, '\0'));
             // Raw input brings no rate of its own, so the coder's rate is the only one, and the
             // library rejects zero when the stream is opened.
             c.SetSampleRate(0);
             c.SetInputFiles({raw});
         },
         "beInitStream failed 2"},
        {"output is the input", [&](TLameCoder& c) { c.SetOutputFiles({wav}); },
         "Source and Destination must be different !"},
        {"8-bit WAVE",
         [&](TLameCoder& c) {
             const QString w8 = dir.filePath("8bit.wav");
             // An ASSERT macro leaves its function with a plain return, which works here because
             // the lambda returns nothing.
             ASSERT_EQ(RunTool("sox", {wav, "-b", "8", w8}).ExitCode, 0);
             c.SetInputFiles({w8});
         },
         "Unsupported input format: 16-bit PCM expected"},
        {"input cut short while it is read",
         [&](TLameCoder& c) {
             const QString shrinking = dir.filePath("shrinking.wav");
             QFile::remove(shrinking);
             ASSERT_TRUE(QFile::copy(wav, shrinking));
             c.SetInputFiles({shrinking});
             c.SetOutputFiles({dir.filePath("shrinking.mp3")});
             // The first progress call cuts the file to 1,000 bytes in the middle of encoding, so
             // a later read gets less than the data chunk promised.
             c.OnProgress = [shrinking](QObject*, uint16_t) { QFile::resize(shrinking, 1000); };
         },
         "Read Error"},
        // The stream taken away under the encoder: the library refuses the next call.
        {"a chunk refused",
         [&](TLameCoder& c) { c.OnProgress = [&c](QObject*, uint16_t) { c.CloseStream(); }; },
         "beEncodeChunk failed 4"},
        {"the flush refused",
         [&](TLameCoder& c) {
             // At 100 the last chunk has been encoded and only the flush is left, so the refusal
             // hits that call and not a chunk.
             c.OnProgress = [&c](QObject*, uint16_t p) {
                 if (p == 100)
                     c.CloseStream();
             };
         },
         "beDeinitStream failed 4"},
        {"flushed frames cannot be written",
         [&](TLameCoder& c) {
             const QString empty = dir.filePath("empty.wav");
             WriteAll(empty, Wave({}, 2, 44100, 16));
             c.SetInputFiles({empty});
             // The device refuses every write as if the disk were full. Without chunks the first
             // write is that of the flushed frames, and its text differs from the first case's in
             // the case of one letter, which tells the two places apart.
             c.SetOutputFiles({"/dev/full"});
         },
         "Write error"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TLameCoder coder;
        coder.SetSampleRate(22050); // the WAVE input is resampled
        coder.SetInputFiles({wav});
        // Runs after the common settings so that a case can override them. SetInputFiles derives
        // the output names anew, so a case that sets both has to set the outputs last.
        t.Set(coder);
        QStringList log;
        coder.OnEndFile = [&](QObject*, uint16_t, const QString&) { log << "end file"; };
        coder.OnEndProcess = [&](QObject*) { log << "end process"; };
        try {
            coder.Encode();
            // Reached only if Encode returns normally; it records a failure and lets the remaining
            // checks run.
            ADD_FAILURE() << "no error";
        } catch (const ELameError& e) {
            EXPECT_STREQ(e.what(), t.Text);
        } catch (const EStreamError& e) {
            // File errors come as another type whose text is not fixed here. Only cases with an
            // empty expected text may end up in this branch.
            EXPECT_STREQ("", t.Text) << e.what();
        }
        // A failure reaches the caller as an exception alone; neither end event is fired for it.
        EXPECT_TRUE(log.isEmpty());
        // 22,050 frames of four bytes and a 44-byte header. The input must be untouched, above all
        // when it was also named as the output.
        EXPECT_EQ(QFileInfo(wav).size(), 88244);
        // The coder is usable again: its stream and buffers were released.
        coder.OnProgress = nullptr;
        // The handler is removed first, since it could close the stream or shrink a file again.
        // Naming the input once more also restores the default output name.
        coder.SetSampleRate(44100);
        coder.SetInputFiles({wav});
        coder.Encode();
        EXPECT_TRUE(QFile::exists(dir.filePath("tone.mp3")));
    }
}

TEST(LameCoder, ChunkByChunkOnAnOpenStream) {
    TLameCoder coder;
    coder.SetMode(MONO);
    coder.SetWriteVBRHeader(true);
    ASSERT_EQ(coder.InitStream(), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(coder.Samples, 1152u);
    EXPECT_GE(coder.MP3BufferSize, 8640u);
    // Both buffers take their sizes from the open stream. EncodeChunk is given no lengths, so it
    // depends on the caller for buffers this large.
    std::vector<int16_t> pcm(coder.Samples);
    std::vector<uint8_t> out(coder.MP3BufferSize);
    QByteArray mp3;
    for (int chunk = 0; chunk < 40; ++chunk) {
        // The phase runs on from chunk to chunk, which keeps the tone free of jumps at the
        // borders.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(8000 * std::sin((chunk * pcm.size() + i) * 0.05));
        uint32_t written = 0;
        ASSERT_EQ(coder.EncodeChunk(pcm.data(), out.data(), written), BE_ERR_SUCCESSFUL);
        // Only the bytes reported as written are kept. The encoder may hold sound back, so a chunk
        // need not produce a fixed amount.
        mp3.append(reinterpret_cast<const char*>(out.data()), written);
    }
    uint32_t written = 0;
    // The flush delivers what the encoder still holds; without these bytes the end of the sound
    // would be missing.
    ASSERT_EQ(coder.DeinitStream(out.data(), written), BE_ERR_SUCCESSFUL);
    mp3.append(reinterpret_cast<const char*>(out.data()), written);
    // The frame describes the finished stream, so it is fetched after the flush, and before
    // CloseStream gives the stream up.
    const QByteArray tag = coder.LameTagFrame();
    ASSERT_FALSE(tag.isEmpty());
    // The stream began with a placeholder frame of the same size. Overwriting it keeps every later
    // frame in its place, whereas inserting would leave the placeholder in the file.
    mp3.replace(0, tag.size(), tag);
    coder.CloseStream();

    QTemporaryDir dir;
    const QString path = dir.filePath("chunks.mp3");
    WriteAll(path, mp3);
    // Only a real header frame lets the decoder trim the encoder's delay and padding.
    EXPECT_EQ(DecodedSamples(path, 1), 40 * 1152);
}
