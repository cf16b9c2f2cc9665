/*
 * Checks disc address arithmetic, BCD bytes, the sizes and control bytes that belong to mode
 * names, recognition of a raw sector's mode, byte swapping and rounding. Larger tests run a table
 * of inputs with exact results, often with a trace that names the failing row. Boundary rows fix
 * where addresses wrap and what an unknown name falls back to.
 */
#include "engine/sectors/Calculations.h"
#include "support/ScriptedDialogs.h"

#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <climits>

TEST(Calculations, AddressesAndTheirMSF) {
    // Address 0 lies at 00:02:00, so 150 is added: 4350 gives 4500 frames, or 01:00:00 at 75
    // frames a second. Below -150 another 450000 is added: -11250 gives 438900, or 97:32:00.
    struct {
        std::int32_t lba;
        int m, s, f;
    } cases[] = {
        {0, 0, 2, 0},         {-150, 0, 0, 0},    {-151, 99, 59, 74},   {-1, 0, 1, 74},
        {4350, 1, 0, 0},      {-45150, 90, 0, 0}, {404849, 89, 59, 74}, {-11250, 97, 32, 0}, // lead-in
        {359849, 79, 59, 74}, {74, 0, 2, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lba);
        std::uint8_t m, s, f;
        LBAToMSF(c.lba, m, s, f);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(f, c.f);
        EXPECT_EQ(MSFToLBA(m, s, f), c.lba); // inside the round-trip range
        std::array<std::uint8_t, 3> bcd{};
        LBAToMSFBCD(c.lba, bcd.data());
        EXPECT_EQ(bcd[0], ToBCD(std::uint8_t(c.m)));
        EXPECT_EQ(bcd[1], ToBCD(std::uint8_t(c.s)));
        EXPECT_EQ(bcd[2], ToBCD(std::uint8_t(c.f)));
    }
    // Outside -45,150..404,849 the 90-minute rule folds addresses over.
    EXPECT_EQ(MSFToLBA(89, 59, 74), 404849);
    // -45151 becomes 404999 frames, the same 89:59:74 as address 404849. 404850 becomes 90:00:00,
    // which reads back as a lead-in address.
    std::uint8_t m, s, f;
    LBAToMSF(-45151, m, s, f);
    EXPECT_EQ(MSFToLBA(m, s, f), 404849);
    LBAToMSF(404850, m, s, f);
    EXPECT_EQ(MSFToLBA(m, s, f), -45150);
}

TEST(Calculations, BCDAndFrameTexts) {
    EXPECT_EQ(ToBCD(59), 0x59);
    EXPECT_EQ(ToBCD(0), 0x00);
    EXPECT_EQ(ToBCD(99), 0x99);
    EXPECT_EQ(ToBCD(100 + 9), 0xA9); // the lead-in's minute bytes rely on this

    // No 150-frame offset is added here, so 150 frames read 00:02:00. In the last row the 256
    // minutes wrap to 0 in a byte, and the remaining 76 frames give one second and one frame.
    struct {
        std::int64_t frames;
        const char* text;
        std::uint8_t m, s, f;
    } cases[] = {
        {0, "00:00:00", 0x00, 0x00, 0x00},      {4500, "01:00:00", 0x01, 0x00, 0x00},
        {150, "00:02:00", 0x00, 0x02, 0x00},    {333000, "74:00:00", 0x74, 0x00, 0x00},
        {449999, "99:59:74", 0x99, 0x59, 0x74}, {4500 * 256 + 76, "00:01:01", 0x00, 0x01, 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(FramesToText(c.frames), QString(c.text));
        std::uint8_t m, s, f;
        FramesToMSFBCD(c.frames, m, s, f);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(f, c.f);
    }
}

TEST(Calculations, SectorSizesAndControlBytesOfModeNames) {
    EXPECT_EQ(GetFileSectorSizefromMode("Mode2"), 2336);
    EXPECT_EQ(GetFileSectorSizefromMode("Mode1"), 2048);
    EXPECT_EQ(GetFileSectorSizefromMode("mode2"), 2352); // case-sensitive
    EXPECT_EQ(GetFileSectorSizefromMode("Audio"), 2352);
    EXPECT_EQ(GetFileSectorSizefromMode(""), 2352);

    // Each legacy name raises one box, so two answers are queued; the size still falls back to
    // 2352.
    TScriptedDialogs dialogs;
    dialogs.Answer(0);
    dialogs.Answer(0);
    EXPECT_EQ(GetFileSectorSizefromMode("M1"), 2352);
    EXPECT_EQ(GetFileSectorSizefromMode("M2"), 2352);
    EXPECT_EQ(dialogs.Texts(), QStringList(2, "Warning!  Legacy code detected in GetFileSectorSizefromMode"));

    EXPECT_EQ(ModeCtlAdr("Audio"), 0x01);
    EXPECT_EQ(ModeCtlAdr("Mode1"), 0x41);
    EXPECT_EQ(ModeCtlAdr("Mode2"), 0x41);
    EXPECT_EQ(ModeCtlAdr("audio"), 0x41);
}

TEST(Calculations, DetectRawSectorMode) {
    struct {
        int syncByte; // index of a sync byte to spoil, or -1
        std::uint8_t mode, subMode;
        const char* name;
    } cases[] = {
        {-1, 1, 0x00, "Mode1"}, {-1, 2, 0x00, "M2F1"},    {-1, 2, 0x20, "M2F2"},
        {-1, 2, 0x08, "M2F1"},  {-1, 0, 0x00, "Unknown"}, {-1, 3, 0x00, "Unknown"},
        {0, 1, 0x00, "Audio"},  {11, 2, 0x20, "Audio"},   {5, 1, 0x00, "Audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, RawSectorSize> sector{};
        std::copy(SyncPattern.begin(), SyncPattern.end(), sector.begin());
        // One wrong sync bit is enough to make the sector Audio, whatever its mode byte says. With
        // the sync whole, bit 0x20 of byte 18 separates the two forms of mode 2.
        if (c.syncByte >= 0)
            sector[c.syncByte] ^= 0x01;
        sector[15] = c.mode;
        sector[18] = c.subMode;
        EXPECT_EQ(DetectRawSectorMode(sector.data()), QString(c.name));
    }
}

TEST(Calculations, ByteSwapAndRoundingTiesToEven) {
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapBytes32(0x000000FFu), 0xFF000000u);

    // Exact halves go to the even neighbour: 100/8 is 12.5 and gives 12, while 300/8 is 37.5 and
    // gives 38. The last quotient exceeds a signed 32-bit integer, so the result must be wider.
    struct {
        std::int64_t n, d, q;
    } cases[] = {
        {100, 128, 1},
        {6400, 128, 50},
        {12800, 128, 100},
        {100, 8, 12},
        {300, 8, 38},
        {5, 2, 2},
        {7, 2, 4},
        {0, 5, 0},
        {1, 3, 0},
        {2, 3, 1},
        {10584000, 2352, 4500},
        {std::int64_t(INT_MAX) * 4 + 1, 2, std::int64_t(INT_MAX) * 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundDivHalfEven(c.n, c.d), c.q) << c.n << "/" << c.d;
}
