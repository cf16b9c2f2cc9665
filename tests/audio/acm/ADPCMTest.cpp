/*
 * Checks the decoding of block ADPCM (MS) and of the step-table tags 3, 51 and 518, first against
 * sox and values worked by hand, then with malformed input, split calls and parallel threads. The
 * tests reach the decoders in two ways. Some call the decode functions directly on byte arrays;
 * the others build a TDecodeChain, in which the trigger pulls a file through the converter and the
 * sink writes PCM that sox or ReadWav reads back. A chain must be started and then finished, which
 * closes it, before its output file is read. The inputs are made in a temporary directory.
 */
#include "audio/acm/MMADCvt.h"
#include "audio/acm/MMADPCM.h"
#include "audio/acm/MMAntex.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMPCMSup.h"
#include "platform/mmsystem/AcmAdpcm.h"
#include "support/EventLog.h"
#include "support/Gui.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace {

// wave file > ADPCM converter > trigger > wave file.
struct TDecodeChain : TEventLog {
    // Members are destroyed in reverse order, so a component goes before the one it was given as
    // input by pointer. Keep this order when adding a stage.
    TMMWaveFile Source;
    TMMADPCMConverter Converter;
    TMMTrigger Trigger;
    TMMWaveFile Sink;
    TDecodeChain(const QString& from, const QString& out, TMMBits bits = b16Bit) {
        Source.Wave()->SetFileName(from);
        Converter.SetBitLength(bits);
        Converter.SetInput(&Source);
        Trigger.SetInput(&Converter);
        // 3000 is no multiple of a decoded block: at 22,050 Hz mono a block gives 2,024 bytes, so
        // buffer ends fall inside blocks and the converter has to carry the rest over to the next
        // buffer.
        Trigger.SetBufferSize(3000);
        Sink.SetInput(&Trigger);
        // Cleared before the name is set, because the output file need not exist yet.
        Sink.Wave()->FileMustExist = false;
        Sink.Wave()->SetFileName(out);
        Watch(Trigger);
    }
    void Start() { Trigger.Start(); }
    void Finish() {
        // A failed ASSERT returns from this helper only: after a timeout Close is skipped and the
        // calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, 60000));
        Trigger.Close();
    }
};

QByteArray Decode16(const QString& path) {
    // Sox writes headerless samples to its standard output, so the result compares byte for byte
    // with a chain's 16-bit data. EXPECT is used because an ASSERT can't return from a function
    // with a result.
    const TToolResult r = RunTool("sox", {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return r.Out;
}

QString SoxMsAdpcm(QTemporaryDir& dir, int rate, int channels) {
    const QString pcm = dir.filePath(QString("tone%1_%2.wav").arg(rate).arg(channels));
    const QString coded = dir.filePath(QString("adpcm%1_%2.wav").arg(rate).arg(channels));
    QStringList args{
        "-n",   "-r", QString::number(rate), "-b", "16", "-c", QString::number(channels), pcm, "synth", "1.3",
        "sine", "440"};
    // The second channel gets noise instead of the sine, so a decoder that swaps or mixes the
    // channels can't pass.
    if (channels == 2)
        args << "pinknoise";
    EXPECT_EQ(RunTool("sox", args).ExitCode, 0);
    EXPECT_EQ(RunTool("sox", {pcm, "-e", "ms-adpcm", coded}).ExitCode, 0);
    return coded;
}

// A WAVE file of a step-table tag holding these bytes.
QString StepFile(QTemporaryDir& dir, std::uint16_t tag, int channels, const QByteArray& data) {
    TWaveFormatEx f{};
    f.wFormatTag = tag;
    f.nChannels = std::uint16_t(channels);
    f.nSamplesPerSec = 8000;
    // An alignment of 1 marks a plain stream of codes without block headers, for stereo too. At 4
    // bits a sample, 8,000 samples a second make the 4,000 bytes a second per channel set below.
    f.nBlockAlign = 1;
    f.nAvgBytesPerSec = 4000 * channels;
    f.wBitsPerSample = 4;
    const QString path = dir.filePath(QString("tag%1_%2.wav").arg(tag).arg(channels));
    WriteWav(path, FormatRecord(f), data);
    return path;
}

std::vector<std::int16_t> DecodeMono(std::int64_t (*mono)(TStepADPCMState&, std::int64_t, std::int16_t*,
                                                          const std::uint8_t*),
                                     TStepADPCMState state, const std::vector<std::uint8_t>& bytes) {
    // A byte holds two codes, hence two samples. The state comes in by value, so a caller can
    // reuse one starting state for several decodes.
    std::vector<std::int16_t> out(bytes.size() * 2);
    mono(state, std::int64_t(bytes.size()), out.data(), bytes.data());
    return out;
}

} // namespace

TEST(MSADPCM, DecodesAsSoxDoes) {
    QTemporaryDir dir;
    struct Case {
        int Rate, Channels, Align;
    } cases[] = {{8000, 1, 256}, {22050, 1, 512}, {44100, 1, 1024}, {22050, 2, 1024}, {44100, 2, 2048}};
    for (const Case& c : cases) {
        const QString coded = SoxMsAdpcm(dir, c.Rate, c.Channels);
        const TWavData wav = ReadWav(coded);
        // The block size is sox's choice for the rate and channel count; the table has to match
        // it, since the 2,048 case below is picked by it.
        ASSERT_EQ(wav.Fmt().nBlockAlign, c.Align);
        ASSERT_TRUE(IsMSADPCMFormat(&wav.Fmt()));
        const QString out = dir.filePath("out.wav");
        TDecodeChain chain(coded, out);
        EXPECT_TRUE(chain.Converter.CanPlay());
        chain.Start();
        chain.Finish();
        const QByteArray ours = SoxRawSamples(out);
        EXPECT_EQ(ours.size(), Decode16(coded).size()) << c.Rate << " " << c.Channels;
        EXPECT_TRUE(ours == Decode16(coded)) << c.Rate << " " << c.Channels;
        if (c.Align == 2048) { // a second, independent decoder
            const TToolResult ff = RunTool("ffmpeg", {"-v", "error", "-i", coded, "-f", "s16le", "-"});
            ASSERT_EQ(ff.ExitCode, 0);
            // The second decoder need only agree to 30 dB, while sox's samples must match exactly.
            EXPECT_GT(SnrDb(Samples16(ours), Samples16(ff.Out)), 30);
        }
    }
    // Each 512-byte block of 22,050 Hz mono gives 1,012 samples; a chunk of 8 blocks 16,192 bytes.
    const TWavData wav = ReadWav(SoxMsAdpcm(dir, 22050, 1));
    // A mono block starts with 7 bytes that hold two whole samples, and the other 505 bytes give
    // two each: 2 + 505 * 2 = 1012.
    ASSERT_EQ(ExtraWord(wav.Fmt(), 0), 1012);
    TWaveFormatEx pcm{};
    ASSERT_TRUE(MSADPCMPCMFormat(&wav.Fmt(), pcm, 0));
    std::vector<char> out(20000);
    EXPECT_EQ(MSADPCMDecode(&wav.Fmt(), &pcm, wav.Data.constData(), 512, out.data(), 20000), 2024);
    // This call overwrites the single block decoded before it. The 8-bit loop below reads these
    // 8,096 samples from out, so it must stay the last 16-bit decode.
    EXPECT_EQ(MSADPCMDecode(&wav.Fmt(), &pcm, wav.Data.constData(), 4096, out.data(), 20000), 16192);
    // 8 bits: s div 256 + 128.
    TWaveFormatEx pcm8{};
    ASSERT_TRUE(MSADPCMPCMFormat(&wav.Fmt(), pcm8, 8));
    std::vector<char> out8(20000);
    ASSERT_EQ(MSADPCMDecode(&wav.Fmt(), &pcm8, wav.Data.constData(), 4096, out8.data(), 20000), 8096);
    for (int i = 0; i < 8096; i += 101) {
        std::int16_t s;
        std::memcpy(&s, out.data() + 2 * i, 2);
        // The division truncates toward zero, which a shift would not: -300 / 256 is -1 and gives
        // 127, where -300 >> 8 is -2 and would give 126.
        EXPECT_EQ(std::uint8_t(out8[std::size_t(i)]), std::uint8_t(s / 256 + 128));
    }
}

TEST(MSADPCM, RecordsThatAreNotTheStandardOnePassThrough) {
    QTemporaryDir dir;
    const TWavData wav = ReadWav(SoxMsAdpcm(dir, 11025, 1));
    struct Case {
        const char* Name;
        // In an MS ADPCM record the number of coefficient pairs is at byte 20 and the pairs of 4
        // bytes start at 22, so byte 30 lies in the third pair.
        int At; // byte of the record to change
        std::uint8_t To;
    } cases[] = {{"six pairs", 20, 6}, {"an altered pair", 30, 0x55}, {"no pairs", 20, 0}};
    for (const Case& c : cases) {
        QByteArray record = wav.Format;
        record[c.At] = char(c.To);
        const QString path = dir.filePath("odd.wav");
        WriteWav(path, record, wav.Data);
        EXPECT_FALSE(IsMSADPCMFormat(reinterpret_cast<const TWaveFormatEx*>(record.constData()))) << c.Name;
        const QString out = dir.filePath("out.wav");
        TDecodeChain chain(path, out);
        EXPECT_FALSE(chain.Converter.CanPlay()) << c.Name;
        EXPECT_EQ(chain.Converter.GetPWaveFormat()->wFormatTag, WAVE_FORMAT_ADPCM) << c.Name;
        // CanPlay is false for this record, so the converter is switched off before the start and
        // the coded bytes have to reach the sink as they are.
        chain.Converter.SetEnabled(false); // as the audio-file source leaves it
        chain.Start();
        chain.Finish();
        EXPECT_EQ(ReadWav(out).Data, wav.Data) << c.Name; // untouched
    }
}

TEST(MSADPCM, MalformedInputStaysInBounds) {
    QTemporaryDir dir;
    const TWavData wav = ReadWav(SoxMsAdpcm(dir, 11025, 2));
    struct Case {
        const char* Name;
        // A stereo block has 14 header bytes with two frames in them, then one frame a byte, so
        // 512 bytes hold at most 2 + 498 = 500. That is why 600 is refused and 500 taken;
        // alignments 0 and 1 can't even hold the header.
        int Align, SamplesPerBlock;
        int Bytes;
        bool Accepted;
    } cases[] = {
        {"samples beyond the block", 512, 600, 4096, false},
        {"alignment 0", 0, 2, 100, false},
        {"alignment 1", 1, 2, 100, false},
        {"alignment 65,535", 65535, 2000, 4096, true},
        {"a block cut short", 512, 500, 700, true},
        {"an odd length", 512, 500, 513, true},
        {"fewer samples than fit", 512, 10, 4096, true},
    };
    for (const Case& c : cases) {
        // Writing through data() detaches this copy, so the changes of one case don't reach the
        // next.
        QByteArray record = wav.Format;
        auto* f = reinterpret_cast<TWaveFormatEx*>(record.data());
        f->nBlockAlign = std::uint16_t(c.Align);
        // Bytes 18 and 19, just after the basic record, hold the samples per block. Copying two
        // bytes of the int takes its low half on a little-endian machine.
        std::memcpy(record.data() + 18, &c.SamplesPerBlock, 2);
        EXPECT_EQ(IsMSADPCMFormat(f), c.Accepted) << c.Name;
        QByteArray data = wav.Data.left(c.Bytes);
        TWaveFormatEx pcm{};
        BuildPCMWaveFormat(&pcm, 16, 2, 11025);
        // The destination holds exactly what the bytes can give: a guard after it stays.
        std::vector<char> out(std::size_t(c.Bytes) * 4 + 16, '\x5a');
        // A coded byte gives at most one 4-byte stereo frame, which sets the capacity; the 16
        // guard bytes are kept out of it. Refused records are decoded too, and must respect the
        // same bound.
        const std::int64_t capacity = std::int64_t(out.size()) - 16;
        const std::int64_t n = MSADPCMDecode(f, &pcm, data.constData(), data.size(), out.data(), capacity);
        EXPECT_LE(n, capacity) << c.Name;
        EXPECT_EQ(out.back(), '\x5a') << c.Name;
        if (c.Accepted) {
            const int spb = std::min(c.SamplesPerBlock, 2 + (c.Align - 14));
            // Rounded up, so that a block cut short counts: 700 bytes at 512 a block are (700 +
            // 511) / 512 = 2 blocks.
            const int blocks = (c.Bytes + c.Align - 1) / c.Align;
            EXPECT_GT(n, 0) << c.Name;
            EXPECT_LE(n, std::int64_t(blocks) * spb * 4) << c.Name;
        }
        if (!c.Accepted)
            continue;
        // Through the converter as well.
        const QString path = dir.filePath("bad.wav");
        WriteWav(path, record, data);
        TDecodeChain chain(path, dir.filePath("out.wav"));
        chain.Start();
        chain.Finish();
        EXPECT_EQ(chain.Trigger.LastError(), QString()) << c.Name;
    }
}

TEST(StepADPCM, HandComputedVectors) {
    // Codes 1, 2, 3, 4 from a cleared state. Tag 3's first row is 0 2 4 6 8 10 12 13, the
    // DVI one (2m + 1) * 7 div 8 = 0 2 4 6 7 9 11 13; the index moves by -1, -1, -1, +2.
    const std::vector<std::uint8_t> bytes{0x12, 0x34};
    // The high nibble comes first in mono. The index can't fall below 0, so all four codes use the
    // first row: 0 + 2 = 2, + 4 = 6, + 6 = 12, then + 8 = 20 for tag 3 or + 7 = 19 for DVI.
    EXPECT_EQ(DecodeMono(StepADPCMDecodeMono, {}, bytes), (std::vector<std::int16_t>{2, 6, 12, 20}));
    EXPECT_EQ(DecodeMono(DVIADPCMDecodeMono, {}, bytes), (std::vector<std::int16_t>{2, 6, 12, 19}));
    // DVI stereo: 0x34 first (left 3, right 4), then 0x12 (left 1, right 2 at index 2: 5 * 9 div 8).
    TStepADPCMStates s;
    std::vector<std::int16_t> out(4);
    // The result counts bytes, not samples: four samples of two bytes make 8. The right channel's
    // code 4 raised its index to 2, so its second step is 45 / 8 = 5 and 7 + 5 = 12.
    EXPECT_EQ(DVIADPCMDecodeStereo(s, 2, out.data(), bytes.data()), 8);
    EXPECT_EQ(out, (std::vector<std::int16_t>{6, 7, 8, 12}));
    // Tag 3 stereo: low nibble left: (2, 1) then (4, 3).
    TStepADPCMStates t;
    EXPECT_EQ(StepADPCMDecodeStereo(t, 2, out.data(), bytes.data()), 8);
    EXPECT_EQ(out, (std::vector<std::int16_t>{4, 2, 12, 8}));
    // 32,000 plus 1,083 (index 51, step 963, code 4: 9 * 963 / 8) wraps under tag 3 and is
    // limited under the DVI tags.
    const TStepADPCMState high{0, 51, 32000};
    EXPECT_EQ(DecodeMono(StepADPCMDecodeMono, high, {0x40})[0], 33083 - 65536);
    EXPECT_EQ(DecodeMono(DVIADPCMDecodeMono, high, {0x40})[0], 32767);
    // The last row of tag 3's table, as that format has it.
    const TStepADPCMState top{0, 88, 0};
    std::vector<std::int16_t> row;
    for (std::uint8_t code = 0; code < 8; ++code)
        row.push_back(DecodeMono(StepADPCMDecodeMono, top, {std::uint8_t(code << 4)})[0]);
    EXPECT_EQ(row, (std::vector<std::int16_t>{4096, 12288, 20479, 28671, -28673, -20481, -12290, -4098}));
}

TEST(StepADPCM, CallsSplitAnywhereGiveTheSameSamples) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(1001);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    using TStereo = std::int64_t (*)(TStepADPCMStates&, std::int64_t, std::int16_t*, const std::uint8_t*);
    using TMono = std::int64_t (*)(TStepADPCMState&, std::int64_t, std::int16_t*, const std::uint8_t*);
    for (TMono mono : {TMono(StepADPCMDecodeMono), TMono(DVIADPCMDecodeMono)}) {
        TStepADPCMState a, b;
        std::vector<std::int16_t> one(2002), two(2002);
        mono(a, 1001, one.data(), bytes.data());
        const std::int64_t first = mono(b, 333, two.data(), bytes.data());
        // The result is in bytes, so half of it is the sample offset: 333 bytes give 1,332 bytes
        // or 666 samples. Only the state b links the two calls.
        mono(b, 668, two.data() + first / 2, bytes.data() + 333);
        EXPECT_EQ(one, two);
    }
    for (TStereo stereo : {TStereo(StepADPCMDecodeStereo), TStereo(DVIADPCMDecodeStereo)}) {
        TStepADPCMStates a, b;
        std::vector<std::int16_t> one(2002), two(2002);
        // 1,000 bytes, not 1,001, so that no byte is left without a partner at the end and both
        // runs can finish the same work.
        const std::int64_t whole = stereo(a, 1000, one.data(), bytes.data());
        std::int64_t made = 0;
        for (std::int64_t at : {0, 333, 334, 601}) { // odd pieces: a byte waits for its partner
            // The pieces are 333, 1, 267 and 399 bytes. After the first, a DVI decoder has one
            // byte left over, which the one-byte call completes; the output offset therefore
            // follows made, not the input position.
            const std::int64_t to = at == 601 ? 1000 : (at == 0 ? 333 : at == 333 ? 334 : 601);
            made += stereo(b, to - at, two.data() + made / 2, bytes.data() + at);
        }
        EXPECT_EQ(made, whole);
        EXPECT_EQ(one, two);
    }
}

TEST(StepADPCM, FilesOfTheThreeTagsPlayThroughTheChain) {
    QTemporaryDir dir;
    const QByteArray data = QByteArray("\x12\x34", 2).repeated(501) + QByteArray("\x77", 1);
    struct Case {
        std::uint16_t Tag;
        int Channels;
        std::vector<std::int16_t> First;
    } cases[] = {{3, 1, {2, 6, 12, 20}},
                 {51, 1, {2, 6, 12, 19}},
                 {518, 1, {2, 6, 12, 19}},
                 {51, 2, {6, 7, 8, 12}},
                 {3, 2, {4, 2, 12, 8}}};
    for (const Case& c : cases) {
        const QString path = StepFile(dir, c.Tag, c.Channels, data);
        for (TMMBits bits : {b16Bit, b8Bit}) {
            const QString out = dir.filePath("out.wav");
            TDecodeChain chain(path, out, bits);
            ASSERT_TRUE(chain.Converter.CanPlay());
            chain.Start();
            chain.Finish();
            // Four samples per byte; a stereo file's odd last byte has no partner.
            const int bytes = c.Channels == 2 && c.Tag != 3 ? 1002 : 1003;
            EXPECT_EQ(SoxInfo("-s", out).toInt(), bytes * 2 / c.Channels) << c.Tag;
            EXPECT_EQ(SoxInfo("-b", out).toInt(), bits == b8Bit ? 8 : 16) << c.Tag;
            // In 8 bits the first four samples, none above 20, divide by 256 to 0 and come out as
            // 128, the middle value.
            const QByteArray samples = SoxRawSamples(out);
            const auto s16 = Samples16(samples);
            if (bits == b16Bit)
                EXPECT_EQ(std::vector<std::int16_t>(s16.begin(), s16.begin() + 4), c.First) << c.Tag;
            else
                EXPECT_EQ(samples.left(4), QByteArray(4, char(128))) << c.Tag;
        }
    }
}

TEST(ADPCMConverter, TwoConvertersInTwoThreadsDecodeAsOne) {
    QTemporaryDir dir;
    const QString coded = SoxMsAdpcm(dir, 22050, 2);
    const QString dvi = StepFile(dir, 51, 2, QByteArray("\x81\x2f\xe4", 3).repeated(3000));
    for (const QString& in : {coded, dvi}) {
        TDecodeChain a(in, dir.filePath("a.wav")), b(in, dir.filePath("b.wav")),
            alone(in, dir.filePath("c.wav"));
        // Both chains start before either is waited for, so that they can run at the same time;
        // the third runs only after they have closed and serves as the reference.
        a.Start();
        b.Start();
        a.Finish();
        b.Finish();
        alone.Start();
        alone.Finish();
        EXPECT_EQ(ReadAll(dir.filePath("a.wav")), ReadAll(dir.filePath("c.wav")));
        EXPECT_EQ(ReadAll(dir.filePath("b.wav")), ReadAll(dir.filePath("c.wav")));
    }
}
