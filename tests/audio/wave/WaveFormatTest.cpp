/*
 * Checks the helpers that describe, copy and convert wave format records, and the PCM routines
 * that rewrite or search raw sample buffers. Pcm builds most of the records, and Bytes16 turns
 * sample values into the bytes the buffer routines work on. Those routines take lengths in bytes,
 * not samples, and the crossing search also answers in bytes. Many tests are tables of cases whose
 * expected values sit on either side of a limit or a rounding step. The separators for format text
 * are shared state, so the test that replaces them resets them at its end.
 */
#include "audio/wave/WaveFormat.h"
#include "audio/wave/MMPCMSup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Nothing is checked here, so tests can also ask for records that are not valid PCM, such as 24
// bits, 6 channels or a rate of 0.
TWaveFormatEx Pcm(int bits, int channels, int rate) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, rate);
    return f;
}

// A record followed by its extra bytes, as the size rule sees it.
struct TFormatWithExtra {
    TWaveFormatEx Format;
    // Room for the 32 bytes the ADPCM record announces, so reading 18 + 32 bytes from Format
    // onwards stays inside the struct.
    std::uint8_t Extra[64];
};

// Cuts each value to 16 bits and stores the low byte first: -256 is 0xFF00 and becomes 0x00, 0xFF.
// The byte count handed to a routine is therefore twice the number of samples.
std::vector<std::uint8_t> Bytes16(std::initializer_list<int> samples) {
    std::vector<std::uint8_t> out;
    for (int s : samples) {
        const auto v = std::int16_t(s);
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

} // namespace

TEST(WaveFormat, SizeAndCopyRules) {
    TFormatWithExtra pcm{};
    pcm.Format = Pcm(16, 2, 44100);
    // PCM has no extra bytes, so this value must be ignored: the size stays 18 instead of 40, and
    // the copy comes back with cbSize 0.
    pcm.Format.cbSize = 22;
    TFormatWithExtra adpcm{};
    // Tag 2 is not PCM, so its last field, cbSize, counts: 18 + 32 = 50 bytes.
    adpcm.Format = {2, 1, 22050, 11155, 512, 4, 32};
    std::memset(adpcm.Extra, 0xAB, sizeof adpcm.Extra);

    EXPECT_EQ(SizeOfWaveFormat(nullptr), 0);
    EXPECT_EQ(SizeOfWaveFormat(&pcm.Format), 18);
    EXPECT_EQ(SizeOfWaveFormat(&adpcm.Format), 50);

    EXPECT_FALSE(CopyWaveFormat(nullptr));
    TWaveFormatPtr pcmCopy = CopyWaveFormat(&pcm.Format);
    EXPECT_EQ(pcmCopy->cbSize, 0);
    EXPECT_EQ(pcmCopy->nAvgBytesPerSec, 176400u);
    TWaveFormatPtr adpcmCopy = CopyWaveFormat(&adpcm.Format);
    EXPECT_TRUE(SameWaveFormat(adpcmCopy.get(), &adpcm.Format));
    // Index 49 is the last of the 50 bytes, so a copy that stops at the fixed part or one byte
    // short fails here.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(adpcmCopy.get())[49], 0xAB);

    // From raw chunk bytes: a cbSize beyond the bytes present is cut to them.
    std::uint8_t raw[24] = {};
    // The copied header still announces 32 extra bytes, but only 24 - 18 = 6 follow it in raw.
    std::memcpy(raw, &adpcm.Format, 18);
    TWaveFormatPtr fromBytes = WaveFormatFromBytes(raw, sizeof raw);
    EXPECT_EQ(fromBytes->cbSize, 6);
    EXPECT_EQ(SizeOfWaveFormat(fromBytes.get()), 24);
    EXPECT_FALSE(WaveFormatFromBytes(raw, 15));
    // Sixteen bytes are enough for PCM, while 15 were refused above. They end just before cbSize,
    // so the 22 stored there is not part of the input.
    TWaveFormatPtr shortPcm = WaveFormatFromBytes(&pcm.Format, 16);
    EXPECT_EQ(shortPcm->cbSize, 0);
}

TEST(WaveFormat, NamesAndText) {
    struct Case {
        int Tag;
        const char* Name;
    } names[] = {{17, "IMA ADPCM"},  {4, "Unknown"},       {1, "PCM"},
                 {521, "Dolby AC2"}, {85, "MPEG Layer-3"}, {65535, "*DEVELOPMENT ONLY TAG*"}};
    for (const Case& c : names) {
        TWaveFormatEx f{};
        f.wFormatTag = std::uint16_t(c.Tag);
        EXPECT_EQ(GetWaveFormatName(&f), c.Name) << c.Tag;
    }
    EXPECT_EQ(GetWaveFormatName(nullptr), "Unknown");

    // The first character separates the parts of the text, the second is the decimal sign. Fixing
    // both keeps the expected strings independent of the machine's locale.
    SetWaveSeparatorSource([] { return TWaveSeparators{QLatin1Char(','), QLatin1Char('.')}; });
    TWaveFormatEx cd = Pcm(16, 2, 44100), mono = Pcm(16, 1, 22050), low = Pcm(8, 1, 8000);
    // The average is 11100 * 8 / 22050 = 4.03 bits per sample, shown as 4.
    TWaveFormatEx ima{17, 1, 22050, 11100, 512, 4, 2};
    TWaveFormatEx six = Pcm(16, 6, 48000);
    // A rate of 0 leaves no average to compute, so the text falls back to "Unknown".
    TWaveFormatEx noRate = Pcm(16, 2, 0);
    EXPECT_EQ(GetWaveFormatText(&cd), "44.100 kHz, 16 Bit, Stereo");
    EXPECT_EQ(GetWaveFormatText(&mono), "22.050 kHz, 16 Bit, Mono");
    EXPECT_EQ(GetWaveFormatText(&low), "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(GetWaveFormatText(&ima), "22.050 kHz, 4 Bit, Mono"); // average bits of the stream
    EXPECT_EQ(GetWaveFormatText(&six), "48.000 kHz, 16 Bit, 6 Channels");
    EXPECT_EQ(GetWaveFormatText(&noRate), "Unknown");
    EXPECT_EQ(GetWaveFormatText(nullptr), "Unknown");
    // The same record gives a different text after this, so the separators may not be cached from
    // the earlier calls.
    SetWaveSeparatorSource([] { return TWaveSeparators{QLatin1Char(';'), QLatin1Char(',')}; });
    EXPECT_EQ(GetWaveFormatText(&cd), "44,100 kHz; 16 Bit; Stereo");
    // The source outlives this test; without the reset, later tests would inherit the semicolon
    // and the decimal comma.
    SetWaveSeparatorSource(nullptr);
}

TEST(WaveFormat, Conversions) {
    EXPECT_EQ(MulDivRound(10, 1, 4), 3);                        // 2.5 rounds away from zero
    EXPECT_EQ(MulDivRound(9, 1, 4), 2);                         // 2.25
    EXPECT_EQ(MulDivRound(5, 7, 0), 0);                         // no divisor, no crash
    EXPECT_EQ(MulDivRound(INT64_MAX / 2, 4, 4), INT64_MAX / 2); // the product passes 64 bits

    const TWaveFormatEx cd = Pcm(16, 2, 44100);
    // One millisecond of this stream is about 11 bytes and one sample about half a byte. Both
    // conversions must still give a whole block of 2048, not 0 or a part of a block.
    TWaveFormatEx blocky{17, 1, 22050, 11100, 2048, 4, 2};
    TWaveFormatEx zero{};
    // In milliseconds. At 176400 bytes per second this gives 6,350,400,000 bytes, which no longer
    // fits in 32 bits.
    const std::int64_t tenHours = 36000000;
    struct Case {
        const char* What;
        std::int64_t Got, Want;
    } cases[] = {
        {"bytes to samples", WaveBytesToSamples(&cd, 176400), 44100},
        {"bytes to time", WaveBytesToTime(&cd, 88200), 500},
        {"bytes to time rounds", WaveBytesToTime(&cd, 265), 2}, // 1.502 ms
        {"samples to bytes", WaveSamplesToBytes(&cd, 3), 12},
        {"samples to time", WaveSamplesToTime(&cd, 22050), 500},
        {"time to samples", WaveTimeToSamples(&cd, 1), 44}, // 44.1
        {"time to bytes", WaveTimeToBytes(&cd, 1), 176},    // 176.4, whole frames
        {"time to bytes, blocks", WaveTimeToBytes(&blocky, 1), 2048},
        {"one sample is one block", WaveSamplesToBytes(&blocky, 1), 2048},
        {"ten hours in bytes", WaveTimeToBytes(&cd, tenHours), 6350400000LL},
        {"ten hours of bytes in samples", WaveBytesToSamples(&cd, 6350400000LL), 1587600000LL},
        {"no rate", WaveBytesToSamples(&zero, 1000), 0},
        {"no format", WaveSamplesToBytes(nullptr, 1000), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Got, c.Want) << c.What;
}

TEST(PCMSupport, ValidityAndConstruction) {
    struct Case {
        int Tag, Bits, Channels, Rate;
        bool Valid;
    } cases[] = {{1, 16, 2, 44100, true},  {1, 8, 1, 4000, true},     {1, 16, 1, 100000, true},
                 {1, 16, 2, 3999, false},  {1, 16, 2, 100001, false}, {1, 24, 2, 44100, false},
                 {1, 16, 3, 44100, false}, {2, 16, 2, 44100, false}};
    for (const Case& c : cases) {
        TWaveFormatEx f = Pcm(c.Bits, c.Channels, c.Rate);
        // Set after building, so the last case differs from a valid format in its tag alone.
        f.wFormatTag = std::uint16_t(c.Tag);
        EXPECT_EQ(IsValidPCMFormat(&f), c.Valid) << c.Bits << " " << c.Channels << " " << c.Rate;
    }
    EXPECT_FALSE(IsValidPCMFormat(nullptr));
    const TWaveFormatEx f = Pcm(16, 2, 44100);
    // Two channels of two bytes make a 4-byte frame, and 44100 frames of 4 bytes make the 176400
    // bytes per second.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.cbSize, 0);
}

TEST(PCMSupport, ConvertBits) {
    // Narrowing divides by 256 towards zero and adds 128: -1 and -255 become 128, and -256 becomes
    // 127. A plain right shift would turn -1 into 127.
    std::vector<std::uint8_t> wide = Bytes16({-1, -256, 0, 32767, -32768, 255, -255});
    std::vector<std::uint8_t> narrow(7);
    EXPECT_EQ(PCMConvertBits(8, narrow.data(), 16, std::int64_t(wide.size()), wide.data()), 7);
    EXPECT_EQ(narrow, (std::vector<std::uint8_t>{128, 127, 128, 255, 0, 128, 128}));

    // 8 to 16 bits in the same buffer.
    std::vector<std::uint8_t> buffer = {0, 128, 255, 1, 0, 0, 0, 0};
    // The four source bytes grow to eight in place. A pass from the front would overwrite the 128
    // at index 1 while writing the first sample. Each byte becomes (b - 128) * 256, so 255 gives
    // 32512.
    EXPECT_EQ(PCMConvertBits(16, buffer.data(), 8, 4, buffer.data()), 8);
    EXPECT_EQ(buffer, Bytes16({-32768, 0, 32512, -32512}));
    // Equal sizes copy.
    std::vector<std::uint8_t> copy(4);
    EXPECT_EQ(PCMConvertBits(8, copy.data(), 8, 4, narrow.data()), 4);
    EXPECT_EQ(copy[1], 127);
}

TEST(PCMSupport, Volume) {
    const TWaveFormatEx mono16 = Pcm(16, 1, 44100), stereo16 = Pcm(16, 2, 44100), stereo8 = Pcm(8, 2, 8000);
    std::vector<std::uint8_t> b = Bytes16({20000, -20000});
    EXPECT_FALSE(PCMVolume(&mono16, b.data(), 4, 16384, 0)); // right does not apply to mono
    EXPECT_EQ(b, Bytes16({20000, -20000}));
    // Unity is 16384, so 32768 doubles: 40000 and -40000 are held at the 16-bit limits, and the
    // result is true because samples were clipped.
    EXPECT_TRUE(PCMVolume(&mono16, b.data(), 4, 32768, 16384));
    EXPECT_EQ(b, Bytes16({32767, -32768}));

    b = Bytes16({1000, 1000, -1001, -1001});
    // Samples alternate left and right. Left is halved, so -1001 gives -500.5 and ends at -501;
    // right is tripled. Nothing reaches a limit, hence false.
    EXPECT_FALSE(PCMVolume(&stereo16, b.data(), 8, 8192, 16384 * 3));
    EXPECT_EQ(b, Bytes16({500, 3000, -501, -3003})); // arithmetic shift floors

    std::vector<std::uint8_t> u = {128 + 100, 128 - 100, 200, 10};
    // The 8-bit samples are scaled around 128. Left doubles 100 and 72 past the top, giving 255
    // twice; right halves -100 to -50 and -118 to -59.
    EXPECT_TRUE(PCMVolume(&stereo8, u.data(), 4, 32768, 8192));
    EXPECT_EQ(u, (std::vector<std::uint8_t>{255, 128 - 50, 255, 128 - 59}));

    // Volumes far above unity do not overflow the product.
    b = Bytes16({30000});
    // 30000 * 200000 is 6,000,000,000, more than 32 bits hold, so the product must be formed in a
    // wider type before it is scaled and clipped.
    EXPECT_TRUE(PCMVolume(&mono16, b.data(), 2, 200000, 0));
    EXPECT_EQ(b, Bytes16({32767}));
    TWaveFormatEx adpcm{2, 1, 22050, 11155, 512, 4, 0};
    EXPECT_FALSE(PCMVolume(&adpcm, b.data(), 2, 0, 0));
}

TEST(PCMSupport, Peak) {
    // Starting at -1 shows that the zeros expected for silence are really written.
    std::int16_t l = -1, r = -1;
    const TWaveFormatEx mono8 = Pcm(8, 1, 8000), stereo8 = Pcm(8, 2, 8000), mono16 = Pcm(16, 1, 8000),
                        stereo16 = Pcm(16, 2, 8000);
    std::vector<std::uint8_t> silence(64, 128);
    // A byte of 128 has distance 0 and is not strictly larger than the starting peak, so the
    // result stays 0 and not the raw 128.
    PCMFindPeak(&stereo8, silence.data(), 64, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    std::vector<std::uint8_t> u = {130, 20, 250, 5};
    PCMFindPeak(&mono8, u.data(), 4, l, r);
    EXPECT_EQ(l, 5); // |5 - 128| = 123 is the largest: the raw byte is kept
    EXPECT_EQ(r, 5);
    // The frames are (100, -32768), (-300, 200) and (300, 0). The magnitude of -32768 does not fit
    // in 16 bits, so it has to be compared in a wider type to win on the right.
    std::vector<std::uint8_t> s = Bytes16({100, -32768, -300, 200, 300, 0});
    PCMFindPeak(&stereo16, s.data(), 12, l, r);
    EXPECT_EQ(l, -300); // 300 later is not strictly larger
    EXPECT_EQ(r, -32768);
    PCMFindPeak(&mono16, s.data(), 3, l, r); // one whole sample only
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 100);
}

TEST(PCMSupport, Crossing) {
    const TWaveFormatEx mono16 = Pcm(16, 1, 8000), stereo16 = Pcm(16, 2, 8000), mono8 = Pcm(8, 1, 8000);
    // 50 % is 16,350 for 16-bit.
    std::vector<std::uint8_t> m = Bytes16({0, 16349, 16350, 0, -16350, -20000, 0});
    // Want is a byte offset. Mode 1 looks upwards and finds sample 2 at byte 4; mode 2 looks
    // downwards and finds -16350 in sample 4 at byte 8. Reaching the level exactly is enough, and
    // mode 3 gives -1.
    struct Case {
        int Level, Mode, Channel;
        std::int64_t Want;
    } cases[] = {{50, 1, 0, 4}, {50, 2, 0, 8}, {50, 3, 0, -1}, {60, 1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PCMFindCrossing(&mono16, m.data(), std::int64_t(m.size()), c.Level, c.Mode, c.Channel),
                  c.Want)
            << c.Level << " " << c.Mode;
    // The scan ends two samples before the end: a crossing into the last sample is not seen.
    std::vector<std::uint8_t> late = Bytes16({0, 0, 0, 20000});
    EXPECT_EQ(PCMFindCrossing(&mono16, late.data(), 8, 50, 1, 0), -1);

    // Stereo: frames; the right channel crosses in frame 1, the left in frame 2.
    std::vector<std::uint8_t> st = Bytes16({0, 0, 0, 20000, 20000, 20000, 0, 0, 0, 0});
    // Channel 0 takes whichever side crosses first, 1 the left and 2 the right. Offsets point at
    // the start of the 4-byte frame, so frame 1 is 4 and frame 2 is 8.
    EXPECT_EQ(PCMFindCrossing(&stereo16, st.data(), 20, 50, 1, 0), 4);
    EXPECT_EQ(PCMFindCrossing(&stereo16, st.data(), 20, 50, 1, 1), 8);
    EXPECT_EQ(PCMFindCrossing(&stereo16, st.data(), 20, 50, 1, 2), 4);

    // 8-bit: 50 % is round(63.5) + 128 = 192.
    std::vector<std::uint8_t> u = {128, 191, 192, 128, 128};
    // The 191 just misses the level. The two bytes after the 192 keep it within the scanned part.
    EXPECT_EQ(PCMFindCrossing(&mono8, u.data(), 5, 50, 1, 0), 2);
}

TEST(PCMSupport, MinMax) {
    std::int16_t l1, l2, r1, r2;
    const TWaveFormatEx mono16 = Pcm(16, 1, 8000), stereo8 = Pcm(8, 2, 8000);
    std::vector<std::uint8_t> m = Bytes16({5, 900, -3, -700, 20});
    // Each pair holds the two extremes in the order they occur in the buffer, not as minimum then
    // maximum. Mono fills the right pair with the same values.
    PCMFindMinMax(&mono16, m.data(), 10, l1, l2, r1, r2);
    EXPECT_EQ((std::vector<int>{l1, l2, r1, r2}), (std::vector<int>{900, -700, 900, -700})); // max came first
    std::vector<std::uint8_t> u = {100, 200, 50, 130};
    // Here 8-bit samples are centred, unlike the raw byte PCMFindPeak gives: left is 100 - 128 =
    // -28 and 50 - 128 = -78, right is 72 and 2.
    PCMFindMinMax(&stereo8, u.data(), 4, l1, l2, r1, r2);
    EXPECT_EQ((std::vector<int>{l1, l2, r1, r2}), (std::vector<int>{-28, -78, 72, 2}));
    // A buffer at full negative scale reports what it holds.
    std::vector<std::uint8_t> floor = Bytes16({-32768, -32768});
    // A maximum that started its search at 0 would wrongly come out as 0 here.
    PCMFindMinMax(&mono16, floor.data(), 4, l1, l2, r1, r2);
    EXPECT_EQ(l1, -32768);
    EXPECT_EQ(l2, -32768);
    // l1 and l2 still hold -32768 from the call before, so the zeros show that an empty buffer
    // also writes its results.
    PCMFindMinMax(&mono16, floor.data(), 0, l1, l2, r1, r2);
    EXPECT_EQ((std::vector<int>{l1, l2, r1, r2}), (std::vector<int>{0, 0, 0, 0}));
}
