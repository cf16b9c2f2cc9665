/*
 * Checks in-place peak normalisation of WAV files against values worked out separately here.
 * WriteWave builds a mono 44,100 Hz file from listed sample values, NormaliseWave rewrites it, and
 * Samples reads the result back through sox, so the wave reader of the program is not its own
 * judge. RoundDiv supplies the exact integer results that the scaled samples are compared with.
 * Files that need no scaling, or are not PCM, must come out byte for byte as they went in.
 */
#include "audio/tools/WaveNormalise.h"
#include "audio/wave/MMPCMSup.h"
#include "audio/wave/MMWave.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Sample values are given as the file stores them: signed for 16 bits, unsigned with silence at
// 128 for 8 bits.
QString WriteWave(const QString& path, int bits, const std::vector<int>& samples) {
    TWaveFormatEx format{};
    BuildPCMWaveFormat(&format, bits, 1, 44100);
    QByteArray data;
    for (const int s : samples) {
        if (bits == 16) {
            const auto v = std::int16_t(s);
            data.append(reinterpret_cast<const char*>(&v), 2);
        } else {
            data.append(char(std::uint8_t(s)));
        }
    }
    TMMWave wave;
    wave.FileMustExist = false;
    wave.CreateFile(path, &format);
    EXPECT_EQ(wave.WriteData(data.constData(), data.size()), data.size());
    EXPECT_EQ(wave.CloseFile(), 0);
    return path;
}

// Integer division rounded to the nearest, ties to even: the exact result the scaling must give.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
    // C++ division truncates towards zero, so a negative remainder is moved into 0..den-1 and the
    // quotient lowered to match. For -8192 * 32767 / 16384, which is -16383.5, q goes from -16383
    // to -16384 and r from -8192 to 8192.
    std::int64_t q = num / den, r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    // A tie moves up only from an odd quotient: 16383.5 becomes 16384, while -16383.5 already
    // stands at the even -16384 and stays there.
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return q;
}

std::vector<int> Samples(const QString& path, int bits) {
    const QByteArray raw = SoxRawSamples(path);
    std::vector<int> out;
    if (bits == 16)
        for (int i = 0; i + 1 < raw.size(); i += 2) {
            std::int16_t v;
            std::memcpy(&v, raw.constData() + i, 2);
            out.push_back(v);
        }
    else
        for (const char c : raw)
            out.push_back(std::uint8_t(c));
    return out;
}

} // namespace

TEST(WaveNormalise, ScalesToFullScaleRoundingTiesToEven) {
    struct Case {
        const char* Name;
        int Bits;
        std::vector<int> In;
        TNormaliseOutcome Outcome;
        // The peak is the stored sample value with its sign, not its distance from silence; for
        // 8-bit data 64 and 192 are equally loud.
        int Peak;
        int Maximum; // factor = Maximum / (peak's magnitude)
    };
    const std::vector<Case> cases = {
        {"full_positive", 16, {0, 32767, -5, 1000}, noUnchanged, 32767, 0},
        {"full_negative", 16, {-32768, 100, 3}, noUnchanged, -32768, 0},
        {"half", 16, {16384, -16384, 8192, -8192, 3, -1, 0}, noScaled, 16384, 32767},
        {"half_negative_peak", 16, {-16384, 12345, -7, 8192}, noScaled, -16384, 32767},
        {"silence16", 16, {0, 0, 0, 0}, noUnchanged, 0, 0},
        {"eight_bit", 8, {192, 128, 160, 96, 129, 127, 64}, noScaled, 192, 127},
        {"eight_bit_low_peak", 8, {64, 128, 160}, noScaled, 64, 127},
        {"eight_bit_full", 8, {0, 200, 128}, noUnchanged, 0, 0},
        {"silence8", 8, {128, 128, 128}, noUnchanged, 128, 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = WriteWave(dir.filePath(QString(c.Name) + ".wav"), c.Bits, c.In);
        const QByteArray before = ReadAll(path);
        // Starting at -1 makes the check for 100 fail as well when the callback is never called.
        int lastPercent = -1;
        const TNormaliseResult r = NormaliseWave(path, [&](bool, int p) { lastPercent = p; });
        EXPECT_EQ(r.Outcome, c.Outcome);
        EXPECT_EQ(r.Peak, c.Peak);
        EXPECT_EQ(lastPercent, 100);
        EXPECT_FALSE(QFile::exists(dir.filePath(QString(c.Name) + ".TMP")));
        if (c.Outcome != noScaled) {
            EXPECT_EQ(ReadAll(path), before);
            continue;
        }
        // 8-bit samples are scaled about 128: with a peak of 192, sample 160 becomes 32 * 127 / 64
        // = 63.5, rounded to 64, and is stored as 192.
        const int centre = c.Bits == 8 ? 128 : 0;
        const int magnitude = std::abs(c.Peak - centre);
        std::vector<int> expected;
        for (const int s : c.In)
            expected.push_back(int(RoundDiv(std::int64_t(s - centre) * c.Maximum, magnitude)) + centre);
        EXPECT_EQ(Samples(path, c.Bits), expected);
        // Full scale is 127 of 128 steps for 8-bit data, 32,767 of 32,768 for 16-bit data.
        EXPECT_NEAR(SoxPeakDb(path), 20 * std::log10(c.Maximum / (c.Bits == 8 ? 128.0 : 32768.0)), 0.01);
    }
}

// The expected values are literals, so a mistake in RoundDiv could not hide here.
TEST(WaveNormalise, TheTableRowsTheScalingMustMeet) {
    QTemporaryDir dir;
    const QString p16 = WriteWave(dir.filePath("a.wav"), 16, {16384, -16384, 8192, -8192});
    NormaliseWave(p16);
    EXPECT_EQ(Samples(p16, 16), (std::vector<int>{32767, -32767, 16384, -16384}));
    const QString p8 = WriteWave(dir.filePath("b.wav"), 8, {192, 160, 96});
    EXPECT_DOUBLE_EQ(NormaliseWave(p8).Factor, 127.0 / 64.0);
    EXPECT_EQ(Samples(p8, 8), (std::vector<int>{255, 192, 64})); // 63.5 → 64 either way
}

TEST(WaveNormalise, NonPcmDataIsLeftAloneAndAMissingFileIsAnError) {
    QTemporaryDir dir;
    // A float WAV made by sox: not PCM, so it stays byte-identical.
    const QString tone = dir.filePath("tone.wav");
    MakeTone(tone, 0.1);
    const QString fl = dir.filePath("float.wav");
    // Quarter volume leaves room for scaling, so a file wrongly taken for PCM would not pass as
    // already at full scale.
    ASSERT_EQ(RunTool("sox", {tone, "-e", "floating-point", "-b", "32", fl, "vol", "0.25"}).ExitCode, 0);
    const QByteArray before = ReadAll(fl);
    EXPECT_EQ(NormaliseWave(fl).Outcome, noNotPCM);
    EXPECT_EQ(ReadAll(fl), before);
    EXPECT_THROW(NormaliseWave(dir.filePath("gone.wav")), EMMError);
    EXPECT_FALSE(QFile::exists(dir.filePath("gone.wav")));
}
