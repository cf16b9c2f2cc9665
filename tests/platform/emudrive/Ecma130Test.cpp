/*
 * The sector coding is checked against fixed byte values and against itself: sectors are encoded,
 * checked, damaged and checked again. Fixed values catch an encoder and a checker that agree on
 * the same mistake, which a round trip alone would miss. The remaining tests cover address
 * conversion, BCD and the CRC of the Q channel.
 */
#include "platform/emudrive/Ecma130.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Ecma130;

namespace {

// The i >> 8 term keeps the pattern from repeating every 256 bytes: with seed 1, byte 0 is 13 and
// byte 256 is 14.
std::vector<std::uint8_t> Pattern(int n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + (i >> 8));
    return v;
}

} // namespace

TEST(Ecma130, ScramblerSequenceStartsWithTheKnownPrefix) {
    std::uint8_t seq[8];
    ScramblerSequence(seq, 8);
    const std::uint8_t expected[8] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E};
    EXPECT_EQ(0, std::memcmp(seq, expected, 8));

    std::uint8_t sector[SectorSize];
    EncodeSector(sector, 0, TSectorKind::Mode1, Pattern(2048, 1).data());
    std::uint8_t scrambled[SectorSize];
    std::memcpy(scrambled, sector, SectorSize);
    Scramble(scrambled);
    EXPECT_EQ(0, std::memcmp(scrambled, SyncPattern, 12)) << "the sync is never scrambled";
    EXPECT_NE(0, std::memcmp(scrambled, sector, SectorSize));
    // Scrambling is an exclusive-or with a fixed sequence, so a second pass restores the sector.
    Scramble(scrambled);
    EXPECT_EQ(0, std::memcmp(scrambled, sector, SectorSize));
}

TEST(Ecma130, ZeroMode1SectorAtTwoSecondsHasTheKnownCheckBytes) {
    std::uint8_t sector[SectorSize];
    const std::vector<std::uint8_t> zeros(2048, 0);
    EncodeSector(sector, 0, TSectorKind::Mode1, zeros.data());
    // Address 0 is 00:02:00 in BCD, followed by the mode byte 1.
    const std::uint8_t header[4] = {0x00, 0x02, 0x00, 0x01};
    EXPECT_EQ(0, std::memcmp(sector + 12, header, 4));
    // The EDC follows 16 bytes of sync and header and 2048 of data. It also covers those 16 bytes,
    // so it is not zero for zero data.
    const std::uint8_t edc[4] = {0xC5, 0x13, 0x68, 0x2B};
    EXPECT_EQ(0, std::memcmp(sector + 2064, edc, 4));
    // P parity starts after the 4 EDC bytes and 8 zero bytes; its 172 bytes put Q parity at 2248.
    const std::uint8_t p[8] = {0x00, 0xF7, 0x00, 0xF5, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(sector + 2076, p, 8));
    const std::uint8_t q[8] = {0x00, 0x41, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(sector + 2248, q, 8));
    const std::uint8_t tail[8] = {0x00, 0x00, 0x00, 0x90, 0x00, 0xC1, 0x00, 0x12};
    EXPECT_EQ(0, std::memcmp(sector + 2344, tail, 8));
    EXPECT_EQ(TSectorCheck::Valid, CheckSector(sector, 0));
}

TEST(Ecma130, EncodedSectorsOfEveryKindCheckValidAndDamageIsFound) {
    struct TCase {
        TSectorKind Kind;
        std::int32_t Lba;
    };
    const TCase cases[] = {{TSectorKind::Mode1, 0},         {TSectorKind::Mode1, 359849},
                           {TSectorKind::Mode1, -11634},    {TSectorKind::Mode2Form1, 16},
                           {TSectorKind::Mode2Form2, 4500}, {TSectorKind::Mode2Formless, 75}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        SCOPED_TRACE(c.Lba);
        const std::vector<std::uint8_t> user = Pattern(UserDataSize(c.Kind), c.Lba);
        const std::uint8_t subHeader[4] = {1, 2, 0x08, 0};
        std::uint8_t sector[SectorSize];
        EncodeSector(sector, c.Lba, c.Kind, user.data(), subHeader);
        EXPECT_EQ(c.Kind, KindOf(sector));
        EXPECT_EQ(0, std::memcmp(sector + UserDataOffset(c.Kind), user.data(), user.size()));
        EXPECT_EQ(TSectorCheck::Valid, CheckSector(sector, c.Lba));
        // The same sector is wrong one block further on, because the header holds its own address.
        EXPECT_EQ(TSectorCheck::BadHeader, CheckSector(sector, c.Lba + 1));

        // Only these two kinds carry P and Q parity.
        if (c.Kind == TSectorKind::Mode1 || c.Kind == TSectorKind::Mode2Form1) {
            std::uint8_t bad[SectorSize];
            std::memcpy(bad, sector, SectorSize);
            // One flipped data bit upsets the parity as well, so this also fixes the order of the
            // checks: EDC is reported before P, and below P before Q, since Q parity covers the P
            // bytes.
            bad[UserDataOffset(c.Kind) + 100] ^= 0x01;
            EXPECT_EQ(TSectorCheck::BadEdc, CheckSector(bad, c.Lba));
            std::memcpy(bad, sector, SectorSize);
            bad[2076 + 3] ^= 0x40;
            EXPECT_EQ(TSectorCheck::BadParityP, CheckSector(bad, c.Lba));
            std::memcpy(bad, sector, SectorSize);
            // The last byte of the sector belongs to Q parity alone, so neither EDC nor P notices
            // it.
            bad[2351] ^= 0x80;
            EXPECT_EQ(TSectorCheck::BadParityQ, CheckSector(bad, c.Lba));
        }
    }
    std::uint8_t audio[SectorSize] = {};
    EXPECT_EQ(TSectorKind::Audio, KindOf(audio));
    EXPECT_EQ(TSectorCheck::BadSync, CheckSector(audio, 0));
}

TEST(Ecma130, Mode2Form1ParityIgnoresTheHeader) {
    // Form 1 parity is computed with the header zeroed, so it is the same at every address.
    const std::vector<std::uint8_t> user = Pattern(2048, 3);
    std::uint8_t a[SectorSize], b[SectorSize];
    EncodeSector(a, 100, TSectorKind::Mode2Form1, user.data());
    EncodeSector(b, 200000, TSectorKind::Mode2Form1, user.data());
    // The comparison starts after the sync and the header, the only part where the two addresses
    // show.
    EXPECT_EQ(0, std::memcmp(a + 16, b + 16, SectorSize - 16));
}

TEST(Ecma130, AddressesAndQCrc) {
    struct TCase {
        std::int32_t Lba;
        int M, S, F;
    };
    // The time is the address plus 150 frames: -1 gives frame 149, or 00:01:74. Below -150 it
    // wraps by 450000 frames: -11634 becomes 438516, or 97:26:66, and must convert back to the
    // negative address.
    const TCase cases[] = {{0, 0, 2, 0},      {-150, 0, 0, 0},      {-1, 0, 1, 74},      {-11634, 97, 26, 66},
                           {-900, 99, 50, 0}, {359849, 79, 59, 74}, {337349, 74, 59, 74}};
    for (const TCase& c : cases) {
        const TMsf msf = LbaToMsf(c.Lba);
        EXPECT_EQ(c.M, msf.M) << c.Lba;
        EXPECT_EQ(c.S, msf.S) << c.Lba;
        EXPECT_EQ(c.F, msf.F) << c.Lba;
        EXPECT_EQ(c.Lba, MsfToLba(c.M, c.S, c.F));
    }
    EXPECT_EQ(0x59, ToBcd(59));
    EXPECT_EQ(74, FromBcd(0x74));

    // Q of track 1 index 1 at relative 00:00:00, absolute 00:02:00 (CRC-CCITT, inverted).
    const std::uint8_t q[10] = {0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0x02, 0};
    EXPECT_EQ(0x5A28, QCrc(q));
}
