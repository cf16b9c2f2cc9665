/*
 * Checks the FFT, the equalizer's response and filtering, and the reading and writing of its ini
 * sections. Sound tests feed known bytes through an equalizer, either pulled from a source by a
 * loop at the end of the chain or pushed in and gathered by a sink, and then compare length and
 * samples with the input or let sox measure the level. The engine is opened separately from the
 * component, and without it the sound passes unchanged. Ini tests write a file, load it into a
 * fresh equalizer and compare the bands.
 */
#include "ChainParts.h"
#include "audio/chain/MMEqualizer.h"
#include "audio/chain/MMFFT.h"
#include "platform/runtime/AtomicFile.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// A source that hands out its bytes in buffers, the last one possibly short.
class TBytesSource : public TMMDSPComponent {
public:
    TBytesSource(const TWaveFormatEx& format, QByteArray bytes) : FBytes(std::move(bytes)) {
        SetPWaveFormat(&format);
    }
    bool PublishesOutput() const override { return true; }
    void BufferLoad(PMMWaveHdr h, bool& more) override {
        // With 10 bytes and buffers of 4 this hands out 4, 4 and 2. The flag for more turns false
        // together with the last bytes, not one empty buffer later.
        const qsizetype n = std::min<qsizetype>(h->dwBufferLength, FBytes.size() - FAt);
        std::memcpy(h->lpData, FBytes.constData() + FAt, std::size_t(n));
        FAt += n;
        h->dwBytesRecorded = std::uint32_t(n);
        more = FAt < FBytes.size();
    }

private:
    QByteArray FBytes;
    qsizetype FAt = 0;
};

TWaveFormatEx PcmFormat(int bits, int channels, int rate) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    return f;
}

// Pulls from the last component until it has no more; between(pulls) runs after each pull.
QByteArray PullAll(TMMDSPComponent& last, int bufferSize, const std::function<void(int)>& between = {}) {
    // One buffer serves all pulls, so its bytes are copied to the result before the next pull
    // overwrites them.
    std::vector<char> buffer(std::size_t(bufferSize), 0);
    QByteArray out;
    bool more = true;
    for (int pulls = 1; more; ++pulls) {
        TMMWaveHdr h;
        h.lpData = buffer.data();
        h.dwBufferLength = std::uint32_t(bufferSize);
        // Preset to false so that a component which leaves the flag alone ends the loop.
        more = false;
        last.BufferLoad(&h, more);
        out.append(buffer.data(), qsizetype(h.dwBytesRecorded));
        if (between)
            between(pulls);
        if (pulls > 100000)
            ADD_FAILURE() << "no end";
    }
    return out;
}

// The input through an equalizer (engine open) with the bands given.
QByteArray Equalize(const TWavData& wav, const std::vector<TMMEQBand>& bands, int bufferSize = 8192) {
    // Declared before the equalizer, so it outlives the component that pulls from it.
    TBytesSource source(wav.Fmt(), wav.Data);
    TMMEqualizer eq;
    eq.SetInput(&source);
    eq.SetBands(bands);
    eq.OpenEngine();
    eq.Open();
    eq.Start();
    return PullAll(eq, bufferSize);
}

// The RMS amplitude sox's stat gives for the middle second of a file.
double SoxRms(const QString& path) {
    // Leaves out the first half second, where the filter is still settling, and whatever follows
    // the middle second. The stat effect prints its figures to standard error, hence r.Err below.
    const TToolResult r = RunTool("sox", {path, "-n", "trim", "0.5", "1", "stat"});
    const QRegularExpressionMatch m =
        QRegularExpression(R"(RMS\s+amplitude:\s+([0-9.eE+-]+))").match(QString::fromUtf8(r.Err));
    EXPECT_TRUE(m.hasMatch()) << r.Err.toStdString();
    return m.captured(1).toDouble();
}

// The fixed seed makes the samples the same in each run. The count is in single samples, so stereo
// callers pass twice the number of frames. Clamping keeps rare peaks from overflowing 16 bits.
QByteArray Noise(std::size_t samples, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 6000);
    QByteArray bytes(qsizetype(samples * 2), 0);
    auto* s = reinterpret_cast<std::int16_t*>(bytes.data());
    for (std::size_t i = 0; i < samples; ++i)
        s[i] = std::int16_t(std::clamp(noise(random), -32768.0, 32767.0));
    return bytes;
}

// Compares just the length both have in common, so callers check the sizes first. The samples are
// widened to int because their difference can reach 65535.
int LargestDifference(const QByteArray& a, const QByteArray& b) {
    const std::vector<std::int16_t> x = Samples16(a), y = Samples16(b);
    int largest = 0;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        largest = std::max(largest, std::abs(int(x[i]) - int(y[i])));
    return largest;
}

} // namespace

TEST(FFT, TransformsBackAndFindsASine) {
    const int n = 1024;
    const TMMFFT fft(n);
    std::vector<std::complex<float>> data(n);
    std::vector<float> frame(n);
    for (int i = 0; i < n; ++i) {
        frame[std::size_t(i)] = float(std::sin(2 * std::numbers::pi * 37 * i / n));
        data[std::size_t(i)] = {frame[std::size_t(i)], 0.5f}; // the imaginary part only at bin 0
    }
    const auto original = data;
    fft.Forward(data.data());
    // A unit sine with a whole number of periods puts half the frame length into its bin, here
    // 512.
    EXPECT_NEAR(std::abs(data[37]), n / 2.0, 1e-2);
    // Forward and Inverse together multiply by n, so the comparison below divides by it.
    fft.Inverse(data.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(std::abs(data[std::size_t(i)] / float(n) - original[std::size_t(i)]), 0, 1e-4) << i;
    // The magnitude spectrum reads a unit sine as 1 in its bin, with every window.
    for (int window : {fwRectangular, fwHanning, fwHamming, fwBlackman}) {
        const std::vector<float> m = SpectrumMagnitudes(frame.data(), n, window);
        ASSERT_EQ(m.size(), std::size_t(n / 2));
        EXPECT_NEAR(m[37], 1.0, 1e-3) << window;
        EXPECT_EQ(std::max_element(m.begin(), m.end()) - m.begin(), 37) << window;
    }
    // The length has to be a power of two, and 1000 is not.
    EXPECT_THROW(TMMFFT(1000), std::invalid_argument);
}

TEST(Equalizer, DesignedBandsAddUpToAFlatLine) {
    const std::vector<TMMEQBand> bands = DefaultEqualizerBands();
    ASSERT_EQ(bands.size(), 16u);
    EXPECT_NEAR(bands.front().f1, 30, 1e-9);
    EXPECT_NEAR(bands.back().f1, 16000, 1e-6);
    std::vector<TMMEQBand> all = bands;
    for (TMMEQBand& b : all)
        b.Gain = 6;
    // Growing by a factor spaces the points evenly in pitch, about 93 from 30 Hz to 16 kHz, so the
    // stretches between band centres are tested and not just the centres.
    for (double f = 30; f < 16000; f *= 1.07) {
        EXPECT_NEAR(EqualizerResponseDb(all, f), 6, 1e-9) << f;
        EXPECT_NEAR(EqualizerResponseDb(bands, f), 0, 1e-12) << f;
    }
    // Each bell ends at its neighbours' centres.
    std::vector<TMMEQBand> one = bands;
    // Lowers one band alone: the response must be -12 at its own centre and back at 0 at the
    // centres on either side.
    one[8].Gain = -12;
    EXPECT_NEAR(EqualizerResponseDb(one, bands[8].f1), -12, 1e-9);
    EXPECT_NEAR(EqualizerResponseDb(one, bands[7].f1), 0, 1e-9);
    EXPECT_NEAR(EqualizerResponseDb(one, bands[9].f1), 0, 1e-9);
}

// Sines at band centres, measured by sox: the raised band by its gain, another band not.
TEST(Equalizer, BandsChangeTheirOwnCentresByTheirGainAtEveryRate) {
    QTemporaryDir dir;
    struct Case {
        int Rate, Band, Other;
        double Gain;
    };
    // In the first row band 8 is raised by 6 dB at 44100 Hz. A tone at its centre must gain 6 dB,
    // and one at the centre of band 5 must stay as it was.
    const Case cases[] = {{44100, 8, 5, 6},    {44100, 8, 11, -12}, {44100, 4, 7, 6},   {48000, 10, 6, 6},
                          {48000, 12, 9, -12}, {22050, 6, 9, 6},    {22050, 11, 8, -12}};
    for (const Case& c : cases) {
        std::vector<TMMEQBand> bands = DefaultEqualizerBands();
        bands[std::size_t(c.Band)].Gain = c.Gain;
        for (int band : {c.Band, c.Other}) {
            const double f = bands[std::size_t(band)].f1;
            const QString in = dir.filePath(QString("in-%1-%2.wav").arg(c.Rate).arg(band));
            const QString out = dir.filePath(QString("out-%1-%2-%3.wav").arg(c.Rate).arg(c.Band).arg(band));
            // Makes a two-second tone. At -16 dB even a band raised by 6 dB peaks near -10 dB, so
            // clipping cannot distort the measured level.
            ASSERT_EQ(RunTool("sox", {"-n", "-r", QString::number(c.Rate), "-c", "2", "-b", "16", in, "synth",
                                      "2", "sine", QString::number(f), "gain", "-16"})
                          .ExitCode,
                      0);
            const TWavData wav = ReadWav(in);
            const QByteArray filtered = Equalize(wav, bands);
            // The same size out as in means the filter neither swallows its tail nor adds to it.
            ASSERT_EQ(filtered.size(), wav.Data.size());
            WriteWav(out, wav.Format, filtered);
            // The ratio of amplitudes in decibels: twice the amplitude reads about +6.02.
            const double change = 20 * std::log10(SoxRms(out) / SoxRms(in));
            const double expected = band == c.Band ? c.Gain : 0;
            EXPECT_NEAR(change, expected, 0.5)
                << c.Rate << " Hz, band " << c.Band << " at " << c.Gain << " dB, tone of band " << band;
        }
    }
}

TEST(Equalizer, FlatClosedDisabledOrOtherFormatsGiveTheInput) {
    // 50000 stereo frames; the 8-bit row reads the same bytes as twice as many samples.
    const QByteArray stereo = Noise(2 * 50000);
    const QByteArray mono = Noise(37777, 3);
    struct Case {
        const char* Name;
        int Bits, Channels;
        QByteArray Input;
        bool Open, Enabled, Raised;
        int Tolerance; // in steps of the samples
    };
    const Case cases[] = {
        {"flat, stereo", 16, 2, stereo, true, true, false, 1},
        {"flat, mono", 16, 1, mono, true, true, false, 1},
        {"closed", 16, 2, stereo, false, true, true, 0},
        {"disabled", 16, 2, stereo, true, false, true, 0},
        {"8-bit", 8, 2, stereo, true, true, true, 0},
    };
    for (const Case& c : cases) {
        // 1001 is no multiple of a 2-byte sample or a 4-byte stereo frame, so these pulls end
        // partway through one.
        for (int bufferSize : {8192, 1001}) {
            TBytesSource source(PcmFormat(c.Bits, c.Channels, 44100), c.Input);
            TMMEqualizer eq;
            eq.SetInput(&source);
            if (c.Raised)
                eq.SetGain(3, 10);
            // The rows that expect exact input also have a raised band, so filtering by mistake
            // would show. A flat filter does run, and rounding back to whole samples may move a
            // sample by one step.
            eq.SetEnabled(c.Enabled);
            if (c.Open)
                eq.OpenEngine();
            eq.Open();
            eq.Start();
            const QByteArray out = PullAll(eq, bufferSize);
            ASSERT_EQ(out.size(), c.Input.size()) << c.Name << " " << bufferSize;
            if (c.Tolerance == 0)
                EXPECT_TRUE(out == c.Input) << c.Name << " " << bufferSize;
            else
                EXPECT_LE(LargestDifference(out, c.Input), c.Tolerance) << c.Name << " " << bufferSize;
        }
    }
}

TEST(Equalizer, SwitchingTheEngineWhilePlayingLosesAndRepeatsNothing) {
    const QByteArray input = Noise(2 * 200000);
    TBytesSource source(PcmFormat(16, 2, 44100), input);
    TMMEqualizer eq;
    eq.SetInput(&source);
    eq.SetBands(DefaultEqualizerBands()); // flat, so the filtered stretch is the input too
    eq.OpenEngine();
    eq.Open();
    eq.Start();
    // Closed after 10 buffers, open again after 40, closed again after 60.
    const QByteArray out = PullAll(eq, 4096, [&eq](int pulls) {
        if (pulls == 10 || pulls == 60)
            eq.CloseEngine();
        if (pulls == 40)
            eq.OpenEngine();
    });
    ASSERT_EQ(out.size(), input.size());
    EXPECT_LE(LargestDifference(out, input), 1);
}

TEST(Equalizer, PushedSoundComesOutWholeAtTheStop) {
    // 30011 frames are 120044 bytes: 30 buffers of 4000 and a last one of 44.
    const QByteArray input = Noise(2 * 30011, 5);
    TMMEqualizer eq;
    TCollector sink;
    eq.SetOutput(&sink);
    const TWaveFormatEx f = PcmFormat(16, 2, 44100);
    // Nothing is linked above the equalizer, so no format can flow down to it and it is set by
    // hand.
    eq.SetPWaveFormat(&f);
    eq.OpenEngine();
    eq.Open();
    eq.Start();
    // The header needs a writable pointer, and the input must stay untouched for the comparison at
    // the end.
    QByteArray copy = input;
    for (qsizetype at = 0; at < copy.size(); at += 4000) {
        TMMWaveHdr h;
        h.lpData = copy.data() + at;
        h.dwBufferLength = std::uint32_t(std::min<qsizetype>(4000, copy.size() - at));
        h.dwBytesRecorded = h.dwBufferLength;
        eq.BufferReady(&h);
    }
    // Must come before the sink is read, since sound the filter still holds is passed on at the
    // stop.
    eq.Stop();
    ASSERT_EQ(sink.Data().size(), input.size());
    EXPECT_LE(LargestDifference(sink.Data(), input), 1);
}

TEST(EqualizerIni, PresetWrittenWithCommasReadsBackWithPoints) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preset.qve");
    TMMEqualizer eq;
    std::vector<TMMEQBand> bands = DefaultEqualizerBands();
    // Steps of 2.25 give every band its own gain, with fractions that need a decimal separator:
    // band 1 gets -16 + 2.25 = -13.75.
    for (std::size_t n = 0; n < bands.size(); ++n)
        bands[n].Gain = -16 + 2.25 * double(n);
    bands[5].Enabled = false;
    eq.SetBands(bands);
    eq.SetFFTLength(4096);
    eq.SetWindow(fwBlackman);
    // The file is written under a locale with a decimal comma and read under one with a point, so
    // reading must not depend on the current locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(eq.SaveToIni(path, "QUARVELX"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("Band1 Gain=-13,75\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Band5 Enabled=0\n"));

    TMMEqualizer other;
    ASSERT_TRUE(other.LoadFromIni(path, "QUARVELX"));
    // The default locale is shared by the whole process, so it is set back before later tests run.
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(other.FFTLength(), 4096);
    EXPECT_EQ(other.Window(), fwBlackman);
    ASSERT_EQ(other.BandCount(), 16);
    for (int n = 0; n < 16; ++n) {
        EXPECT_NEAR(other.Band(n).f1, bands[std::size_t(n)].f1, 1e-9) << n;
        EXPECT_NEAR(other.Band(n).f2, bands[std::size_t(n)].f2, 1e-9) << n;
        EXPECT_DOUBLE_EQ(other.Band(n).Gain, bands[std::size_t(n)].Gain) << n;
        EXPECT_EQ(other.Band(n).Enabled, n != 5) << n;
    }

    // Debian's own ini reader sees the same keys and values.
    const TToolResult python = RunTool(
        "/usr/bin/python3", {"-c",
                             "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                             "s=c['EQ.QUARVELX']\nprint(s['FFTLen'],s['Bands'],s['Band15 f1'],s['Band1 "
                             "Gain'],s['Band5 Enabled'])",
                             path});
    ASSERT_EQ(python.ExitCode, 0) << python.Err.toStdString();
    EXPECT_EQ(python.Out.trimmed(), "4096 16 16000 -13,75 0");
}

TEST(EqualizerIni, SectionsCountOnlyWithALength) {
    const std::vector<TMMEQBand> designed = DefaultEqualizerBands();
    struct Case {
        const char* Name;
        QByteArray Text;
        bool Taken;
    };
    const Case cases[] = {
        {"no section", "[EQ.Other]\nFFTLen=512\nBands=1\nBand0 Gain=3\n", false},
        {"no FFTLen", "[EQ.QUARVELX]\nBands=1\nBand0 Gain=3\n", false},
        {"FFTLen 0", "[EQ.QUARVELX]\nFFTLen=0\nBands=1\nBand0 Gain=3\n", false},
        {"FFTLen not a number", "[EQ.QUARVELX]\nFFTLen=many\nBands=1\nBand0 Gain=3\n", false},
        {"empty file", "", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = WriteAll(dir.filePath("p.qve"), c.Text);
        TMMEqualizer eq;
        EXPECT_EQ(eq.LoadFromIni(path, "QUARVELX"), c.Taken) << c.Name;
        // A section that is not taken must leave the designed bands as they were, even where it
        // holds a gain for band 0.
        EXPECT_EQ(eq.Bands(), designed) << c.Name;
    }
    TMMEqualizer eq;
    QString error;
    EXPECT_FALSE(eq.LoadFromIni(dir.filePath("missing.qve"), "QUARVELX", &error));
    EXPECT_FALSE(error.isEmpty());

    // Missing values read 0, a missing Enabled true; any separator; names in any case.
    TMMEQPreset preset;
    // Band 0 shows that 1;5 reads as 1.5 and that the first of two equal keys wins, giving 2.5 and
    // not 9. The x in band 2 reads 0, and the f1 under [EQ.Next] belongs to another section, so
    // band 2 keeps 0.
    ASSERT_TRUE(ReadEqualizerSection("; comment\r\n[eq.quarvelx]\r\nfftlen = 256\r\nBANDS=3\r\n"
                                     "Band0 f1=1;5\r\nBand0 Gain=2,5\r\nBand0 Gain=9\r\nBand1 f2=7.25\r\n"
                                     "Band1 Enabled=0\r\nBand2 Gain=x\r\n[EQ.Next]\r\nBand2 f1=5\r\n",
                                     "QUARVELX", preset));
    EXPECT_EQ(preset.FFTLength, 256);
    EXPECT_EQ(preset.SampleRate, 0);
    const std::vector<TMMEQBand> expected{{1.5, 0, 2.5, true}, {0, 7.25, 0, false}, {0, 0, 0, true}};
    EXPECT_EQ(preset.Bands, expected);
    // A taken section replaces every band: fewer bands leave fewer.
    const QString path = WriteAll(dir.filePath("two.qve"), "[EQ.QuarvelX]\nFFTLen=1000\nBands=2\n");
    ASSERT_TRUE(eq.LoadFromIni(path, "QuarvelX"));
    EXPECT_EQ(eq.BandCount(), 2);
    // The 1000 in the file is no power of two and becomes 1024.
    EXPECT_EQ(eq.FFTLength(), 1024);
}

TEST(EqualizerIni, SavingKeepsOtherSectionsAndFailsWhole) {
    QTemporaryDir dir;
    // The section to be replaced stands between two others, with no blank line before [Last], so
    // both of its borders are tested.
    const QByteArray before = "[Other]\nkey=value\n\n[EQ.QUARVELX]\nFFTLen=64\nBands=0\n[Last]\nx=1\n";
    const QString path = WriteAll(dir.filePath("keep.qve"), before);
    TMMEqualizer eq;
    ASSERT_TRUE(eq.SaveToIni(path, "QUARVELX"));
    const QByteArray after = ReadAll(path);
    EXPECT_TRUE(after.startsWith("[Other]\nkey=value\n\n[EQ.QUARVELX]\nFFTLen=8192\n"))
        << after.toStdString();
    EXPECT_TRUE(after.endsWith("Band15 Enabled=1\n[Last]\nx=1\n")) << after.toStdString();

    // Makes the write of the file fail until it is cleared below.
    SetAtomicFileFault([](const QString&) { return true; });
    // Changes what would be saved, so that even a partly written file would differ from the
    // earlier text.
    eq.SetGain(0, 5);
    QString error;
    EXPECT_FALSE(eq.SaveToIni(path, "QUARVELX", &error));
    SetAtomicFileFault(nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), after);
}

TEST(EqualizerIni, ShippedFileHoldsTheDesignedBands) {
    TMMEqualizer eq;
    // Starts without bands, so the 16 found afterwards must have come from the file.
    eq.SetBands({});
    ASSERT_TRUE(eq.LoadFromIni(QString(qgetenv("TARNWICK_TEST_BIN")) + "/eqdata.ini", "QuarvelX"));
    ASSERT_EQ(eq.BandCount(), 16);
    const std::vector<TMMEQBand> designed = DefaultEqualizerBands();
    for (int n = 0; n < 16; ++n) {
        // The tolerance is one percent of the centre, 0.3 Hz at 30 Hz and 160 Hz at 16 kHz, which
        // leaves room for rounded values in the file.
        EXPECT_NEAR(eq.Band(n).f1, designed[std::size_t(n)].f1, 0.01 * designed[std::size_t(n)].f1);
        EXPECT_EQ(eq.Band(n).Gain, 0);
    }
}
