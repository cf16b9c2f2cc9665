/*
 * Tests the encoding, scrambling and checking of raw sectors in two independent ways: against the
 * Ecma130 reference encoder, and against the code-word equations worked out with slow arithmetic.
 * Further tests flip a single bit in a valid sector and expect the exact list of fault lines. The
 * random bytes come from one generator shared by the tests, so the values a test sees depend on
 * which tests ran before it in the same process.
 */
#include "engine/sectors/Calculations.h"
#include "engine/sectors/EdcEcc.h"
#include "engine/sectors/Scramble.h"
#include "platform/emudrive/Ecma130.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {
using TSector = std::array<std::uint8_t, RawSectorSize>;

std::mt19937 Random(42);

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::uint8_t& b : bytes)
        b = std::uint8_t(Random());
    return bytes;
}

TSector Mode1Sector(std::int32_t lba, const std::vector<std::uint8_t>& user) {
    TSector s{};
    // The user data goes in before encoding because the EDC and parity are computed over it. At
    // most 2336 bytes fit between offset 16 and the end of the sector.
    std::copy(user.begin(), user.end(), s.begin() + 16);
    EncodeMode1Sector(s.data(), lba);
    return s;
}

// GF(2^8) product by shift and add, without tables.
std::uint8_t SlowMul(std::uint8_t a, std::uint8_t b) {
    // x is wider than a byte so that the bit shifted out stays visible and can be reduced by the
    // field polynomial 0x11D. For 0x80 times 2, x becomes 0x100, is reduced to 0x1D, and that is
    // the product.
    unsigned product = 0, x = a;
    for (; b; b >>= 1, x <<= 1) {
        if (x & 0x100)
            x ^= 0x11D;
        if (b & 1)
            product ^= x;
    }
    return std::uint8_t(product);
}

// The two check sums of a code word: sum of all symbols, and of symbol i times alpha^(n-1-i).
bool Satisfies(const std::vector<std::uint8_t>& word) {
    // Addition in this field is XOR. For three symbols a, b, c the weighted sum is 4a + 2b + c.
    // The word {1, 1} passes the plain sum but fails the weighted one with 2 ^ 1 = 3, so both are
    // needed.
    std::uint8_t plain = 0, weighted = 0;
    for (std::uint8_t symbol : word) {
        plain ^= symbol;
        weighted = std::uint8_t(SlowMul(weighted, 2) ^ symbol); // Horner's rule in alpha = 2
    }
    return plain == 0 && weighted == 0;
}
} // namespace

TEST(SectorCodec, ScramblerSequenceAndItsInverse) {
    const auto& sequence = ScramblerSequence();
    EXPECT_EQ(std::vector<std::uint8_t>(sequence.begin(), sequence.begin() + 8),
              (std::vector<std::uint8_t>{0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E}));
    std::array<std::uint8_t, ScrambledBytes> reference{};
    Ecma130::ScramblerSequence(reference.data(), reference.size());
    EXPECT_EQ(sequence, reference);

    auto bytes = RandomBytes(RawSectorSize);
    TSector original, s;
    std::copy(bytes.begin(), bytes.end(), original.begin());
    s = original;
    ScrambleSector(s.data());
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 12, original.begin())); // sync untouched
    EXPECT_NE(s, original);
    // Scrambling is an XOR with a fixed sequence, so a second pass restores the sector.
    ScrambleSector(s.data());
    EXPECT_EQ(s, original);
}

TEST(SectorCodec, EDCKnownAnswersAndLengths) {
    const std::uint8_t one = 1, two = 2, all = 255;
    EXPECT_EQ(EDCOf(&one, 1), 0x90910101u);
    EXPECT_EQ(EDCOf(&two, 1), 0x91210201u);
    EXPECT_EQ(EDCOf(&all, 1), 0x7070FF00u);
    // An empty range gives 0, and the null pointer must not be read.
    EXPECT_EQ(EDCOf(nullptr, 0), 0u);
    // Every length around the eight-byte steps, against the reference.
    auto bytes = RandomBytes(2400);
    // 7 bytes never fill a step, 8 fill exactly one and 9 leave one byte over. 2064 and 2056 are
    // the lengths covered in mode 1 and in form 1 of mode 2.
    for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 2056u, 2064u, 2332u, 2399u})
        EXPECT_EQ(EDCOf(bytes.data(), n), Ecma130::Edc(bytes.data(), n)) << n;
}

// Each P column and Q diagonal of an encoded sector, read straight from the byte layout,
// is a code word of its Reed-Solomon code.
TEST(SectorCodec, ParityMakesEveryColumnAndDiagonalACodeWord) {
    TSector s = Mode1Sector(12345, RandomBytes(2048));
    // Parity positions count from the header, because the sync bytes take no part in it.
    const std::uint8_t* data = s.data() + 12;
    // A P column has 24 rows of data and two of parity. The 26 rows of 86 bytes end at 2236, where
    // the Q parity starts.
    for (int column = 0; column < 86; ++column) {
        std::vector<std::uint8_t> word;
        for (int row = 0; row < 26; ++row)
            word.push_back(data[row * 86 + column]);
        EXPECT_TRUE(Satisfies(word)) << "P column " << column;
    }
    for (int diagonal = 0; diagonal < 26; ++diagonal)
        for (int plane = 0; plane < 2; ++plane) {
            std::vector<std::uint8_t> word;
            // Each step of 88 goes one row down and one 16-bit word to the right, wrapping at
            // 2236: on diagonal 0, k = 26 gives 2288, which wraps to 52. All terms are even, so
            // plane keeps choosing the same byte of the word.
            for (int k = 0; k < 43; ++k)
                word.push_back(data[(86 * diagonal + 88 * k) % 2236 + plane]);
            // The two Q check symbols lie 52 bytes apart, one for each of the 26 diagonals and two
            // planes.
            word.push_back(data[2236 + 2 * diagonal + plane]);
            word.push_back(data[2288 + 2 * diagonal + plane]);
            EXPECT_TRUE(Satisfies(word)) << "Q diagonal " << diagonal << " byte " << plane;
        }
}

TEST(SectorCodec, AgreesWithTheReferenceEncoderOnRandomSectors) {
    for (int i = 0; i < 300; ++i) {
        // This spans -45150 to 404849, the range in which an address survives the trip through
        // MSF.
        std::int32_t lba = std::int32_t(Random() % 450000) - 45150;
        SCOPED_TRACE(lba);
        auto user = RandomBytes(2336);
        TSector ours = Mode1Sector(lba, user), reference{};
        Ecma130::EncodeSector(reference.data(), lba, Ecma130::TSectorKind::Mode1, user.data());
        ASSERT_EQ(ours, reference);
        ScrambleSector(ours.data());
        Ecma130::Scramble(reference.data());
        ASSERT_EQ(ours, reference);

        // Mode 2 sectors of both forms pass our checks; form 1 EDC and parity match ours.
        auto subHeader = RandomBytes(4);
        for (auto kind : {Ecma130::TSectorKind::Mode2Form1, Ecma130::TSectorKind::Mode2Form2}) {
            TSector m2{};
            Ecma130::EncodeSector(m2.data(), lba, kind, user.data(), subHeader.data());
            QStringList memo;
            EXPECT_FALSE(CheckMode2Sector(m2.data(), i, memo));
            EXPECT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
            // The random sub-header may hold either value of bit 0x20, so these checks need the
            // reference encoder to set that bit from kind.
            bool form2 = kind == Ecma130::TSectorKind::Mode2Form2;
            EXPECT_EQ(DetectRawSectorMode(m2.data()), form2 ? "M2F2" : "M2F1");
            EXPECT_FALSE(EDCInvalid(m2.data(), form2 ? "M2F2" : "M2F1"));
            if (!form2) {
                TSector rebuilt = m2;
                // Clearing the EDC and parity ensures that the comparison below sees values
                // computed here and not the reference's own.
                std::fill(rebuilt.begin() + 2072, rebuilt.end(), 0);
                ComputeEDC(rebuilt.data(), "Mode2");
                // Form 1 parity is defined with a zero header, so the header is cleared before the
                // parity is computed and left out of the comparison. The order matters too: P
                // covers the EDC, and Q covers both the EDC and P.
                std::fill(rebuilt.begin() + 12, rebuilt.begin() + 16, 0);
                ComputePParity(rebuilt.data());
                ComputeQParity(rebuilt.data());
                EXPECT_TRUE(std::equal(rebuilt.begin() + 16, rebuilt.end(), m2.begin() + 16));
            }
        }
    }
}

TEST(SectorCodec, Mode1FaultsGiveTheirLines) {
    TSector zero = Mode1Sector(0, std::vector<std::uint8_t>(2048));
    // Address 0 is stored as 00:02:00 in BCD, followed by mode 1.
    EXPECT_EQ(std::vector<std::uint8_t>(zero.begin() + 12, zero.begin() + 16),
              (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x01}));
    QStringList memo;
    EXPECT_FALSE(CheckMode1Sector(zero.data(), 0, memo));
    EXPECT_TRUE(memo.isEmpty());

    const TSector valid = Mode1Sector(4500, RandomBytes(2048));
    // The expected lines follow from which ranges hold the byte. The EDC covers 0 to 2063, while
    // parity starts at 12 and also covers the stored EDC and the zero field. P parity fills 2076
    // to 2247 and Q parity the rest, so damage from 2248 on leaves P valid.
    struct {
        int byte;
        QStringList faults;
    } cases[] = {
        {3, {"Sync", "M1 EDC"}},                            // sync is inside the EDC range only
        {15, {"Header", "M1 EDC", "M1 ECC_P", "M1 ECC_Q"}}, // the mode byte
        {12, {"M1 EDC", "M1 ECC_P", "M1 ECC_Q"}},           // the address
        {16, {"M1 EDC", "M1 ECC_P", "M1 ECC_Q"}},           // user data
        {2063, {"M1 EDC", "M1 ECC_P", "M1 ECC_Q"}},
        {2064, {"M1 EDC", "M1 ECC_P", "M1 ECC_Q"}}, // the EDC itself
        {2070, {"M1 ECC_P", "M1 ECC_Q"}},           // the zero field
        {2076, {"M1 ECC_P", "M1 ECC_Q"}},           // P parity, which Q covers
        {2247, {"M1 ECC_P", "M1 ECC_Q"}},
        {2248, {"M1 ECC_Q"}},
        {2351, {"M1 ECC_Q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        TSector s = valid;
        s[std::size_t(c.byte)] ^= 0x10;
        QStringList lines, expected;
        for (const QString& fault : c.faults)
            expected << "-" + fault + " error detected in sector offset 4718592";
        EXPECT_TRUE(CheckMode1Sector(s.data(), 4718592, lines));
        // Comparing whole lists also fixes the order of the lines: sync, header, EDC, P, Q.
        EXPECT_EQ(lines, expected);
    }
}

TEST(SectorCodec, Mode2FaultsGiveTheirLines) {
    auto user = RandomBytes(2336);
    const std::uint8_t subHeader[4] = {1, 2, 0x08, 0};
    TSector form1{}, form2{};
    Ecma130::EncodeSector(form1.data(), 300, Ecma130::TSectorKind::Mode2Form1, user.data(), subHeader);
    Ecma130::EncodeSector(form2.data(), 300, Ecma130::TSectorKind::Mode2Form2, user.data(), subHeader);
    // Bytes 16 and 23 lie inside the range of the form 1 EDC, yet only the sub-header line is
    // expected: once the two copies differ, no EDC or parity fault is reported.
    struct {
        const TSector* sector;
        int byte;
        QStringList faults;
    } cases[] = {
        {&form1, 0, {"Sync"}},
        {&form1, 15, {"Header"}},
        {&form1, 13, {}}, // parity is computed without the header, so the address is unchecked
        {&form1, 16, {"SubHeader"}},
        {&form1, 23, {"SubHeader"}},
        {&form1, 24, {"M2F1 EDC", "M2F1 ECC_P", "M2F1 ECC_Q"}},
        {&form1, 2072, {"M2F1 EDC", "M2F1 ECC_P", "M2F1 ECC_Q"}},
        {&form1, 2100, {"M2F1 ECC_P", "M2F1 ECC_Q"}},
        {&form1, 2300, {"M2F1 ECC_Q"}},
        {&form2, 19, {"SubHeader"}}, // differing copies: the only line
        {&form2, 15, {"Header"}},
        {&form2, 24, {}}, // form 2 carries no checked EDC or parity
        {&form2, 2350, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        TSector s = *c.sector;
        s[std::size_t(c.byte)] ^= 0x01;
        QStringList lines, expected;
        for (const QString& fault : c.faults)
            expected << "-" + fault + " error detected in sector offset 9";
        // The result must be true exactly when a line was added.
        EXPECT_EQ(CheckMode2Sector(s.data(), 9, lines), !c.faults.isEmpty());
        EXPECT_EQ(lines, expected);
    }
}

TEST(SectorCodec, FieldChecksByName) {
    std::uint8_t header[4] = {0, 2, 0, 1};
    EXPECT_FALSE(HeaderInvalid(header, "M1"));
    EXPECT_TRUE(HeaderInvalid(header, "M2"));
    header[3] = 2;
    EXPECT_TRUE(HeaderInvalid(header, "M1"));
    EXPECT_FALSE(HeaderInvalid(header, "M2"));

    // The sub-header is stored as two copies of four bytes, with the form bit in bytes 2 and 6.
    // Changing byte 2 alone makes the copies differ, and the form is still reported, taken from
    // the first copy.
    std::uint8_t subHeader[8] = {0, 0, 0x20, 0, 0, 0, 0x20, 0};
    QString form;
    EXPECT_FALSE(SubHeaderInvalid(subHeader, form));
    EXPECT_EQ(form, "M2F2");
    subHeader[2] = 0x00;
    EXPECT_TRUE(SubHeaderInvalid(subHeader, form));
    EXPECT_EQ(form, "M2F1");

    // EDC by mode name: Mode1 covers 0-2063, Mode2 16-2071; other names change nothing.
    auto bytes = RandomBytes(RawSectorSize);
    TSector s;
    std::copy(bytes.begin(), bytes.end(), s.begin());
    TSector before = s;
    ComputeEDC(s.data(), "Audio");
    ComputeEDC(s.data(), "mode1");
    EXPECT_EQ(s, before);
    // Mode1 has to come before Mode2, because its EDC is stored at 2064, inside the range that the
    // Mode2 EDC covers.
    ComputeEDC(s.data(), "Mode1");
    EXPECT_FALSE(EDCInvalid(s.data(), "M1"));
    ComputeEDC(s.data(), "Mode2");
    EXPECT_FALSE(EDCInvalid(s.data(), "M2F1"));
    // The EDC is stored with its lowest byte first. The top byte is widened to unsigned before the
    // shift so that it cannot run into the sign bit of an int.
    EXPECT_EQ(Ecma130::Edc(s.data() + 16, 2056),
              std::uint32_t(s[2072] | s[2073] << 8 | s[2074] << 16 | std::uint32_t(s[2075]) << 24));
}
