/*
 * Checks the wave format converters from planning to sound: which stages a set of drivers allows,
 * conversions pulled through a file chain, buffers pushed through by hand, pass-through, and the
 * errors for what cannot be done. TDrivers swaps the driver set for one scope, and Path lists the
 * formats of the stages planned with it. TConvertChain runs from file to file and logs the
 * trigger's events; its output is measured with the sox tool, which the tests therefore need.
 */
#include "audio/acm/MMACMCvt.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMPCMSup.h"
#include "platform/mmsystem/AcmAdpcm.h"
#include "platform/mmsystem/AcmPcm.h"
#include "support/EventLog.h"
#include "support/Gui.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TWaveFormatEx Pcm(int bits, int channels, int rate) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    return f;
}

// A view into the bytes, not a copy, so the array must outlive the pointer.
const TWaveFormatEx* Fmt(const TWaveFormatBytes& bytes) {
    return reinterpret_cast<const TWaveFormatEx*>(bytes.data());
}

// A codec of its own tag that takes only 8-bit PCM, to show a path that needs 8 bits.
class TEightBitCodecDriver : public TAcmDriver {
public:
    static constexpr std::uint16_t kTag = 0x7A01;
    std::uint16_t Tag() const override { return kTag; }
    // Insists on the destination's channels and rate, so a path to this codec needs a PCM stage
    // that already matches them in 8 bits. The codec it opens merely copies PCM, which will do
    // because the test looks only at the stage formats.
    std::unique_ptr<TAcmCodec> Open(const TWaveFormatEx& src, const TWaveFormatEx& dst, bool) const override {
        if (src.wFormatTag != WAVE_FORMAT_PCM || src.wBitsPerSample != 8 || dst.wFormatTag != kTag ||
            src.nChannels != dst.nChannels || src.nSamplesPerSec != dst.nSamplesPerSec)
            return nullptr;
        return TAcmPcmDriver(0).Open(src, src, false);
    }
    std::vector<TWaveFormatBytes> Formats() const override { return {}; }
};

// Uses a driver set for as long as it lives.
struct TDrivers {
    TAcmDriverSet Set;
    // Hands out the address of its own member, so an instance must not be copied or moved while in
    // use, and the drivers behind the pointers must outlive it.
    explicit TDrivers(std::vector<const TAcmDriver*> drivers, bool present = true) : Set{present, drivers} {
        UseAcmDrivers(&Set);
    }
    ~TDrivers() { UseAcmDrivers(nullptr); }
};

// The formats of a conversion's stages, source first.
std::vector<TWaveFormatBytes> Path(const TWaveFormatEx& src, const TWaveFormatEx& dst) {
    std::vector<TWaveFormatBytes> path;
    PACMConversion c = ACMConvertCreate(&src, &dst, nullptr, cqLow, 8192);
    if (!c)
        return path;
    for (auto& s : c->Stages)
        path.push_back(s->SrcFormat);
    path.push_back(c->Stages.back()->DstFormat);
    ACMConvertFree(c);
    EXPECT_EQ(c, nullptr);
    return path;
}

// A source that pushes, and a sink that keeps what is pushed.
struct TPushSource : TMMDSPComponent {
    bool PublishesOutput() const override { return true; }
};
struct TKeeper : TMMDSPComponent {
    bool PublishesInput() const override { return true; }
    void BufferReady(PMMWaveHdr h) override { Data.append(h->lpData, int(h->dwBytesRecorded)); }
    QByteArray Data;
};

// Delivers one byte per pull, for ever.
struct TTrickle : TMMDSPComponent {
    explicit TTrickle(const TWaveFormatEx& f) { SetPWaveFormat(&f); }
    bool PublishesOutput() const override { return true; }
    // A byte per pull is less than one 4-byte frame of 16-bit stereo, and more stays true, so a
    // pull brings neither a full frame nor an end.
    void BufferLoad(PMMWaveHdr h, bool& more) override {
        h->lpData[0] = 1;
        h->dwBytesRecorded = 1;
        more = true;
    }
};

// wave file > converter > trigger > wave file.
struct TConvertChain : TEventLog {
    // Members are destroyed in reverse order, so the sink and the trigger go before the converter
    // and the source they draw from; the log, a base class, goes last.
    TMMWaveFile Source;
    TMMACMConverter Converter;
    TMMTrigger Trigger;
    TMMWaveFile Sink;
    TConvertChain(const QString& from, const TWaveFormatEx* to, const QString& out) {
        Source.Wave()->SetFileName(from);
        Converter.SetInput(&Source);
        Converter.SetPWaveFormat(to);
        Trigger.SetInput(&Converter);
        Trigger.SetBufferSize(4096);
        Sink.SetInput(&Trigger);
        Sink.Wave()->FileMustExist = false;
        Sink.Wave()->SetFileName(out);
        Watch(Trigger);
    }
    void Run() {
        Trigger.Start();
        // A failed ASSERT leaves only Run, not the test that called it, so Close is skipped and
        // the test's own checks still run.
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, 60000));
        Trigger.Close();
    }
};

} // namespace

TEST(ACMConvert, PathSearch) {
    const TAcmPcmDriver rateAndChannels(pcChannels | pcRate), bitsOnly(pcBits), allPcm;
    const TAcmImaDriver ima;
    const TEightBitCodecDriver eightBit;
    const TWaveFormatEx cd = Pcm(16, 2, 44100), cd8 = Pcm(8, 2, 44100), mono16 = Pcm(16, 1, 22050),
                        mono8 = Pcm(8, 1, 22050), low8 = Pcm(8, 1, 11025);
    const TWaveFormatBytes ima22 = ImaAdpcmFormat(22050, 1);
    // The made-up codec format is 8-bit mono at 22,050 Hz, so reaching it from CD audio takes a
    // PCM stage to exactly mono8.
    TWaveFormatEx odd = mono8;
    odd.wFormatTag = TEightBitCodecDriver::kTag;
    TWaveFormatEx mp3 = Pcm(16, 2, 44100);
    mp3.wFormatTag = 85;
    struct Case {
        const char* Name;
        std::vector<const TAcmDriver*> Drivers;
        TWaveFormatEx Src;
        const TWaveFormatEx* Dst;
        std::vector<TWaveFormatEx> Expected; // the formats along the path; empty: impossible
    } cases[] = {
        {"one driver does all", {&allPcm}, cd, &low8, {cd, low8}},
        {"no single driver does both", {&rateAndChannels, &bitsOnly}, cd, &mono8, {cd, mono16, mono8}},
        {"PCM to a codec at another rate", {&allPcm, &ima}, cd, Fmt(ima22), {cd, mono16, *Fmt(ima22)}},
        {"8-bit PCM reaches a codec through 16 bits",
         {&allPcm, &ima},
         cd8,
         Fmt(ima22),
         {cd8, mono16, *Fmt(ima22)}},
        {"16-bit PCM reaches a codec through 8 bits", {&allPcm, &eightBit}, cd, &odd, {cd, mono8, odd}},
        {"a codec to PCM at its own rate and channels",
         {&allPcm, &ima},
         *Fmt(ima22),
         &mono8,
         {*Fmt(ima22), mono16, mono8}},
        {"a codec to PCM at another rate", {&allPcm, &ima}, *Fmt(ima22), &cd, {*Fmt(ima22), mono16, cd}},
        {"no codec for the tag", {&allPcm, &ima}, cd, &mp3, {}},
        {"PCM cannot change without a PCM driver", {&ima}, cd, &mono16, {}},
        {"a codec cannot decode without its driver", {&allPcm}, *Fmt(ima22), &mono16, {}},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case plans with its own drivers.
        TDrivers use(c.Drivers);
        EXPECT_EQ(CanConvertWaveFormat(&c.Src, c.Dst, cqLow), !c.Expected.empty()) << c.Name;
        const auto path = Path(c.Src, *c.Dst);
        // Has to stop the test, since the loop below indexes Expected by the length of path.
        ASSERT_EQ(path.size(), c.Expected.size()) << c.Name;
        for (std::size_t i = 0; i < path.size(); ++i)
            EXPECT_FALSE(WaveFormatsDiffer(Fmt(path[i]), &c.Expected[i])) << c.Name << " at " << i;
    }
    // Equal formats need no stream at all; without the layer nothing converts.
    EXPECT_TRUE(CanConvertWaveFormat(&cd, &cd, cqLow));
    // Equal formats were accepted just above, so the refusals below come from the absent layer
    // alone.
    TDrivers none({}, false);
    EXPECT_FALSE(CanConvertWaveFormat(&cd, &cd, cqLow));
    EXPECT_FALSE(CanConvertWaveFormat(&cd, &mono16, cqLow));
    EXPECT_EQ(ACMConvertCreate(&cd, &mono16, nullptr, cqLow, 8192), nullptr);
}

TEST(ACMConvert, PulledConversionsIntoWaveFiles) {
    QTemporaryDir dir;
    const QString in = dir.filePath("cd.wav");
    MakeTone(in, 3.0, 44100, 2, 1000);
    const TWaveFormatBytes ima = ImaAdpcmFormat(22050, 1);
    const TWaveFormatEx low8 = Pcm(8, 1, 11025), mono16 = Pcm(16, 1, 22050);
    struct Case {
        const char* Name;
        const TWaveFormatEx* To;
        TMMConvertQuality Quality;
        const char* Encoding;
        int Slack; // samples the end may add: a padded block
        // Decibels against sox's result; 8-bit and ADPCM coding add noise of their own, so they
        // get lower limits than 16-bit PCM.
        double MinSnr;
    } cases[] = {{"IMA ADPCM 22,050 mono", Fmt(ima), cqLow, "IMA ADPCM", 1017, 20},
                 {"IMA ADPCM at high quality", Fmt(ima), cqHigh, "IMA ADPCM", 1017, 20},
                 {"8-bit 11,025 mono", &low8, cqLow, "Unsigned Integer PCM", 1, 15},
                 {"16-bit 22,050 mono", &mono16, cqHigh, "Signed Integer PCM", 1, 40}};
    for (const Case& c : cases) {
        const QString out = dir.filePath("out.wav");
        TConvertChain chain(in, c.To, out);
        chain.Converter.SetQuality(c.Quality);
        ASSERT_TRUE(chain.Converter.CanConvert()) << c.Name;
        chain.Run();
        EXPECT_EQ(chain.Log, (QStringList{"start", "stop", "close"})) << c.Name;
        EXPECT_EQ(SoxInfo("-e", out), c.Encoding) << c.Name;
        EXPECT_EQ(SoxInfo("-r", out).toInt(), int(c.To->nSamplesPerSec)) << c.Name;
        EXPECT_EQ(SoxInfo("-c", out), "1") << c.Name;
        // The source's length at the new rate: nothing of the tail is lost.
        const int expected = 3 * int(c.To->nSamplesPerSec);
        const int samples = SoxInfo("-s", out).toInt();
        EXPECT_GE(samples, expected - 1) << c.Name;
        EXPECT_LE(samples, expected + c.Slack) << c.Name;
        // The tone is kept: close to sox's own conversion.
        const QString ref = dir.filePath("ref.wav");
        ASSERT_EQ(
            RunTool("sox", {in, "-b", "16", "-r", QString::number(c.To->nSamplesPerSec), "-c", "1", ref})
                .ExitCode,
            0);
        // Turns either file into plain signed 16-bit samples, so that 8-bit and ADPCM output can
        // be compared with the reference sample by sample.
        const QStringList raw{"-t", "raw", "-e", "signed-integer", "-b", "16", "-"};
        EXPECT_GT(SnrDb(Samples16(RunTool("sox", QStringList{ref} + raw).Out),
                        Samples16(RunTool("sox", QStringList{out} + raw).Out)),
                  c.MinSnr)
            << c.Name;
    }
}

TEST(ACMConvert, PushedBuffersAreConvertedAndPassedOnInPieces) {
    TPushSource source;
    TMMACMConverter converter;
    TKeeper keeper;
    const TWaveFormatEx stereo = Pcm(16, 2, 8000), mono = Pcm(16, 1, 8000);
    source.SetPWaveFormat(&stereo);
    converter.SetInput(&source);
    converter.SetPWaveFormat(&mono);
    keeper.SetInput(&converter);
    // Far less than the 120,000 bytes pushed below, so the converter has to work in pieces.
    converter.SetBufferSize(1000);
    converter.Open();
    converter.Start();
    // 30,000 frames of (n, n + 2): each mono sample is n + 1.
    std::vector<std::int16_t> frames;
    // For n = 0 the pair is -15,000 and -14,998, whose mean is -14,999; the last pair ends at
    // 15,001, well inside 16 bits.
    for (int n = 0; n < 30000; ++n)
        frames.insert(frames.end(), {std::int16_t(n - 15000), std::int16_t(n - 14998)});
    TMMWaveHdr h;
    // Borrows the vector's memory, which must stay in place until BufferReady returns.
    h.lpData = reinterpret_cast<char*>(frames.data());
    h.dwBufferLength = h.dwBytesRecorded = std::uint32_t(frames.size() * 2);
    converter.BufferReady(&h);
    const auto got = Samples16(keeper.Data);
    ASSERT_EQ(got.size(), 30000u);
    // The step of 977 shares no factor with the 500 samples in 1,000 bytes, so the checks fall at
    // different places within such pieces.
    for (int n = 0; n < 30000; n += 977)
        EXPECT_EQ(got[std::size_t(n)], n - 14999);
    converter.Close();
}

TEST(ACMConvert, PassThroughAndPlanning) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.wav");
    MakeTone(in, 0.5, 22050, 1, 440);
    const TWaveFormatEx mono = Pcm(16, 1, 22050), low8 = Pcm(8, 1, 11025);
    TWaveFormatEx mp3 = mono;
    mp3.wFormatTag = 85;

    // Disabled, or asked for what comes in: the data passes untouched.
    for (bool enabled : {false, true}) {
        const QString out = dir.filePath("same.wav");
        // The disabled run asks for 8 bits at 11,025 Hz and the enabled one for the source's own
        // format, so each has a different reason to pass the data through.
        TConvertChain chain(in, enabled ? &mono : &low8, out);
        chain.Converter.SetEnabled(enabled);
        EXPECT_FALSE(chain.Converter.NeedsConversion());
        EXPECT_FALSE(WaveFormatsDiffer(chain.Converter.GetPWaveFormat(), &mono));
        chain.Run();
        EXPECT_EQ(SoxRawSamples(out), SoxRawSamples(in));
    }

    TMMWaveFile source;
    source.Wave()->SetFileName(in);
    TMMACMConverter converter;
    converter.SetInput(&source);
    converter.SetPWaveFormat(&low8);
    EXPECT_FALSE(WaveFormatsDiffer(converter.GetPWaveFormat(), &low8));
    // Impossible: Open refuses, and the converter stays refused until the formats change.
    converter.SetPWaveFormat(&mp3);
    EXPECT_TRUE(converter.NeedsConversion());
    EXPECT_FALSE(WaveFormatsDiffer(converter.GetPWaveFormat(), &mono)); // passes through meanwhile
    // The second round shows that a refused Open can be tried again and gives the same error.
    for (int i = 0; i < 2; ++i) {
        try {
            converter.Open();
            // FAIL returns from the test rather than throwing, so the catch below cannot hide it.
            FAIL() << "Open converted the impossible";
        } catch (const EMMConverterError& e) {
            EXPECT_STREQ(e.what(), "Unable to convert to destination format");
        }
        EXPECT_FALSE(converter.CanConvert());
    }
    converter.SetPWaveFormat(&low8);
    EXPECT_TRUE(converter.CanConvert());
    converter.Open();
    EXPECT_TRUE(converter.Opened());
    converter.Close();
}

TEST(ACMConvert, FiveFruitlessPullsEndTheRunWithAnError) {
    const TWaveFormatEx cd = Pcm(16, 2, 44100);
    // Same rate and channels as the source, so only the encoding is left to do. Five pulls bring 5
    // bytes, too few for one ADPCM block.
    const TWaveFormatBytes ima = ImaAdpcmFormat(44100, 2);
    TTrickle source(cd);
    TMMACMConverter converter;
    converter.SetInput(&source);
    converter.SetPWaveFormat(Fmt(ima));
    TMMTrigger trigger;
    trigger.SetInput(&converter);
    TEventLog log;
    log.Watch(trigger);
    trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return log.Stopped(); }));
    // No "close" is expected, because the trigger is closed only after this check.
    EXPECT_EQ(log.Log, (QStringList{"start", "error", "stop"}));
    EXPECT_EQ(trigger.LastError(), "Unable to convert to destination format");
    EXPECT_FALSE(converter.CanConvert());
    trigger.Close();
}

TEST(PCMConverter, Properties) {
    TMMPCMConverter pcm;
    // A rate out of range is brought to the nearer limit, 8,000 or 88,200, while an unknown mode
    // is ignored and the last valid one stays.
    pcm.SetSampleRate(100000);
    EXPECT_EQ(pcm.SampleRate(), 88200);
    pcm.SetSampleRate(7000);
    EXPECT_EQ(pcm.SampleRate(), 8000);
    pcm.SetMode(mStereo);
    pcm.SetMode(5);
    EXPECT_EQ(pcm.Mode(), mStereo);

    TPushSource source;
    const TWaveFormatEx cd = Pcm(16, 2, 44100);
    const TWaveFormatBytes ima = ImaAdpcmFormat(22050, 1);
    pcm.SetInput(&source);
    pcm.SetSampleRate(22050);
    pcm.SetBitLength(b8Bit);
    pcm.SetMode(mMono);
    struct Case {
        const TWaveFormatEx* Src;
        bool Auto;
        // Names which of the three settings above apply; the others come from the source. With
        // rpBits alone, CD audio keeps stereo and 44,100 Hz and turns to 8 bits. Automatic mode
        // leaves the PCM source as it is even with all three required, and gives the ADPCM source
        // 16-bit PCM at its own rate and channels.
        TMMRequiredParams Required;
        TWaveFormatEx Expected;
    } cases[] = {
        {&cd, true, rpBits | rpChannels | rpSampleRate, cd},
        {&cd, false, rpBits | rpChannels | rpSampleRate, Pcm(8, 1, 22050)},
        {&cd, false, rpBits, Pcm(8, 2, 44100)},
        {&cd, false, rpChannels | rpSampleRate, Pcm(16, 1, 22050)},
        {&cd, false, 0, cd},
        {Fmt(ima), true, 0, Pcm(16, 1, 22050)},
        {Fmt(ima), false, rpBits, Pcm(8, 1, 22050)},
    };
    for (const Case& c : cases) {
        source.SetPWaveFormat(c.Src);
        pcm.SetAutoConvert(c.Auto);
        pcm.SetRequired(c.Required);
        EXPECT_FALSE(WaveFormatsDiffer(pcm.GetPWaveFormat(), &c.Expected))
            << c.Auto << " " << c.Required << ": " << GetWaveFormatText(pcm.GetPWaveFormat()).toStdString();
    }
    try {
        pcm.SetPWaveFormat(Fmt(ima));
        FAIL() << "a PCM converter took a destination that is no PCM";
    } catch (const EMMConverterError& e) {
        EXPECT_STREQ(e.what(), "Invalid WaveFormat");
    }
}
