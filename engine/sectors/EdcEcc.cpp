/*
 * Computes and checks the error codes of raw CD sectors. Tables built at compile time feed the
 * inner loops PParityInto, QParityInto and EDCOf; the generators and the checks both call these,
 * so a change there alters both sides at once. EncodeMode1Sector fills a sector in dependency
 * order, while the two sector checks recompute the codes, compare them with the stored bytes and
 * collect faults through TFaultLog.
 */
#include "engine/sectors/EdcEcc.h"

#include "engine/sectors/Calculations.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// ---- the EDC: a byte-wise CRC table, sliced eight ways so that eight bytes take one step.

constexpr std::uint32_t EDCPolynomial = 0xD8018001; // the product polynomial, bit-reversed

using TEDCTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Entry [0][i] is the CRC state after byte i alone, low bit first; for i = 128 seven plain shifts
// and one XOR leave the polynomial itself. Entry [k][i] is that state after k more zero bytes,
// made by running one zero byte at a time through table 0.
constexpr TEDCTables MakeEDCTables() {
    TEDCTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? EDCPolynomial : 0);
        t[0][i] = crc;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr TEDCTables EDCTables = MakeEDCTables();

// ---- GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1, and the parity tables.

struct TField {
    std::array<std::uint8_t, 256> Exp{};
    std::array<std::uint8_t, 256> Log{};
};

// Exp[i] is the i-th power of 2 and Log its inverse. Doubling 0x80 overflows to 0x100, and the XOR
// with 0x11D folds it back, so Exp[8] is 0x1D. Log[0] has no meaning, as no power gives zero.
constexpr TField MakeField() {
    TField f;
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
        f.Exp[std::size_t(i)] = std::uint8_t(x);
        f.Log[x] = std::uint8_t(i);
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    f.Exp[255] = 1;
    return f;
}
constexpr TField Field = MakeField();

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    return (a == 0 || b == 0) ? 0 : Field.Exp[(Field.Log[a] + Field.Log[b]) % 255];
}
// b must not be zero. The added 255 keeps the difference from going negative: logarithms 3 and 5
// give 253.
constexpr std::uint8_t Div(std::uint8_t a, std::uint8_t b) {
    return a == 0 ? 0 : Field.Exp[(Field.Log[a] + 255 - Field.Log[b]) % 255];
}

// A code word of n symbols (n - 2 data, then two parity symbols) satisfies two checks:
// the sum of all symbols is 0, and the sum of symbol i times alpha^(n - 1 - i) is 0.
// Solving them, each parity symbol is a fixed linear combination of the data symbols.
// Entry [i][x] holds the contributions of data symbol i of value x to both parity
// symbols: the first in the low byte, the second in the high byte.
template <int N> using TParityTables = std::array<std::array<std::uint16_t, 256>, N - 2>;

template <int N> constexpr TParityTables<N> MakeParityTables() {
    TParityTables<N> t{};
    const std::uint8_t alpha = Field.Exp[1];
    for (int i = 0; i < N - 2; ++i) {
        // Adding the two checks cancels the second parity symbol and leaves first = (1 + weight) /
        // (1 + alpha), where + is XOR; the first check then gives second = 1 + first. For the last
        // data symbol weight is 4 and alpha is 2, so first is 5 / 3 = 3 and second is 2: a value
        // of 1 there has the entry 0x0203.
        std::uint8_t weight = Field.Exp[std::size_t(N - 1 - i)];
        std::uint8_t first = Div(std::uint8_t(1 ^ weight), std::uint8_t(1 ^ alpha));
        std::uint8_t second = std::uint8_t(1 ^ first);
        for (int x = 0; x < 256; ++x)
            t[std::size_t(i)][std::size_t(x)] =
                std::uint16_t(Mul(first, std::uint8_t(x)) | (Mul(second, std::uint8_t(x)) << 8));
    }
    return t;
}

// P: 86 byte columns (43 words, each byte of a word on its own) of 24 bytes at a stride of
// 86 bytes from byte 12. Q: 52 byte diagonals (26 words) of 43 bytes, each step 88 bytes on,
// taken modulo the 2,236 bytes from byte 12.
constexpr int PColumns = 86, PRows = 24, QDiagonals = 52, QRows = 43, QSpan = 2236;
constexpr TParityTables<26> PTables = MakeParityTables<26>();
constexpr TParityTables<45> QTables = MakeParityTables<45>();

using TQOffsets = std::array<std::array<std::uint16_t, QRows>, QDiagonals / 2>;
// Lists only the even byte of each word; all terms are even, so adding 1 for the odd byte stays
// inside the 2,236 bytes. Diagonal 25 starts at 2,150, and its next step, 2,238, wraps to 2.
constexpr TQOffsets MakeQOffsets() {
    TQOffsets offsets{};
    for (int diagonal = 0; diagonal < QDiagonals / 2; ++diagonal)
        for (int k = 0; k < QRows; ++k)
            offsets[std::size_t(diagonal)][std::size_t(k)] =
                std::uint16_t((2 * 43 * diagonal + 88 * k) % QSpan);
    return offsets;
}
constexpr TQOffsets QOffsets = MakeQOffsets();

// Goes row by row, so that one table serves 86 neighbouring bytes, and gathers both parity symbols
// of a column in one 16-bit sum. The low bytes become the first 86 parity bytes, the high bytes
// the second 86.
void PParityInto(const std::uint8_t* sector, std::uint8_t* parity) {
    std::uint16_t acc[PColumns] = {};
    for (int row = 0; row < PRows; ++row) {
        const std::uint8_t* bytes = sector + 12 + row * PColumns;
        const auto& table = PTables[std::size_t(row)];
        for (int column = 0; column < PColumns; ++column)
            acc[column] ^= table[bytes[column]];
    }
    for (int column = 0; column < PColumns; ++column) {
        parity[column] = std::uint8_t(acc[column]);
        parity[PColumns + column] = std::uint8_t(acc[column] >> 8);
    }
}

// The offsets reach up to sector byte 2,247, so the P parity must be in place before this runs.
void QParityInto(const std::uint8_t* sector, std::uint8_t* parity) {
    const std::uint8_t* bytes = sector + 12;
    for (int diagonal = 0; diagonal < QDiagonals / 2; ++diagonal) {
        std::uint16_t even = 0, odd = 0;
        const auto& offsets = QOffsets[std::size_t(diagonal)];
        for (int k = 0; k < QRows; ++k) {
            const auto& table = QTables[std::size_t(k)];
            even ^= table[bytes[offsets[std::size_t(k)]]];
            odd ^= table[bytes[offsets[std::size_t(k)] + 1]];
        }
        parity[2 * diagonal] = std::uint8_t(even);
        parity[2 * diagonal + 1] = std::uint8_t(odd);
        parity[QDiagonals + 2 * diagonal] = std::uint8_t(even >> 8);
        parity[QDiagonals + 2 * diagonal + 1] = std::uint8_t(odd >> 8);
    }
}

void StoreLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Byte ranges of the EDC by check name: first byte and count; the EDC follows the range.
bool EDCRange(const QString& name, int& first, int& count) {
    // An unknown name leaves first and count unset, so callers must test the result before using
    // them.
    if (name == QLatin1String("M1"))
        first = 0, count = 2064;
    else if (name == QLatin1String("M2F1"))
        first = 16, count = 2056;
    else if (name == QLatin1String("M2F2"))
        first = 16, count = 2332;
    else
        return false;
    return true;
}

// The memo lines of one sector's checks.
struct TFaultLog {
    QStringList& Memo;
    std::int64_t Offset;
    bool Faulty = false;
    void Check(bool invalid, const QString& what) {
        if (!invalid)
            return;
        Memo << "-" + what + " error detected in sector offset " + QString::number(Offset);
        Faulty = true;
    }
};
} // namespace

std::uint32_t EDCOf(const std::uint8_t* data, std::size_t n) {
    std::uint32_t crc = 0;
    const auto& t = EDCTables;
    for (; n >= 8; n -= 8, data += 8) {
        // The state so far is mixed into the first four bytes. Byte 0 has seven bytes after it in
        // the step and so uses t[7]; byte 7 has none and uses t[0].
        std::uint32_t low = crc ^ LoadLE32(data);
        std::uint32_t high = LoadLE32(data + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    // Takes the bytes left over: 2,332 bytes make 291 steps of eight and leave 4.
    for (; n > 0; --n, ++data)
        crc = t[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The names differ from those of EDCRange: "Mode1" and "Mode2" here, "M1", "M2F1" and "M2F2"
// there. A mix-up does nothing and reports nothing.
void ComputeEDC(std::uint8_t* sector, const QString& mode) {
    if (mode == QLatin1String("Mode1"))
        StoreLE32(sector + 2064, EDCOf(sector, 2064));
    else if (mode == QLatin1String("Mode2"))
        StoreLE32(sector + 2072, EDCOf(sector + 16, 2056));
}

void PParityOf(const std::uint8_t* sector, std::uint8_t* parity) {
    PParityInto(sector, parity);
}

void QParityOf(const std::uint8_t* sector, std::uint8_t* parity) {
    QParityInto(sector, parity);
}

// The XOR works as a store only because the target is zero; a second call would cancel the first.
void ComputePParity(std::uint8_t* sector) {
    std::uint8_t parity[PParityBytes];
    PParityInto(sector, parity);
    for (int i = 0; i < PParityBytes; ++i)
        sector[PParityOffset + i] ^= parity[i];
}

void ComputeQParity(std::uint8_t* sector) {
    std::uint8_t parity[QParityBytes];
    QParityInto(sector, parity);
    for (int i = 0; i < QParityBytes; ++i)
        sector[QParityOffset + i] ^= parity[i];
}

void EncodeMode1Sector(std::uint8_t* sector, std::int32_t lba) {
    std::memcpy(sector, SyncPattern.data(), SyncPattern.size());
    LBAToMSFBCD(lba, sector + 12);
    sector[15] = 1;
    // Clears the zero field and both parity areas, which the parity functions then XOR into. The
    // order matters: the EDC covers the sync and header set above, P covers the EDC, and Q covers
    // P.
    std::memset(sector + 2068, 0, RawSectorSize - 2068);
    ComputeEDC(sector, QStringLiteral("Mode1"));
    ComputePParity(sector);
    ComputeQParity(sector);
}

bool SyncInvalid(const std::uint8_t* sector) {
    return !std::equal(SyncPattern.begin(), SyncPattern.end(), sector);
}

bool HeaderInvalid(const std::uint8_t* header, const QString& name) {
    if (name == QLatin1String("M1"))
        return header[3] != 1;
    if (name == QLatin1String("M2"))
        return header[3] != 2;
    return false;
}

bool SubHeaderInvalid(const std::uint8_t* subHeader, QString& formName) {
    formName = (subHeader[2] & 0x20) ? QStringLiteral("M2F2") : QStringLiteral("M2F1");
    return std::memcmp(subHeader, subHeader + 4, 4) != 0;
}

bool EDCInvalid(const std::uint8_t* sector, const QString& name) {
    int first, count;
    if (!EDCRange(name, first, count))
        return false;
    return EDCOf(sector + first, std::size_t(count)) != LoadLE32(sector + first + count);
}

bool PParityInvalid(const std::uint8_t* sector) {
    std::uint8_t parity[PParityBytes];
    PParityInto(sector, parity);
    return std::memcmp(parity, sector + PParityOffset, PParityBytes) != 0;
}

bool QParityInvalid(const std::uint8_t* sector) {
    std::uint8_t parity[QParityBytes];
    QParityInto(sector, parity);
    return std::memcmp(parity, sector + QParityOffset, QParityBytes) != 0;
}

bool CheckMode1Sector(const std::uint8_t* sector, std::int64_t offset, QStringList& memo) {
    const QString M1 = QStringLiteral("M1");
    // Each check runs even after an earlier fault, so one sector can add up to five lines.
    TFaultLog log{memo, offset};
    log.Check(SyncInvalid(sector), QStringLiteral("Sync"));
    log.Check(HeaderInvalid(sector + 12, M1), QStringLiteral("Header"));
    log.Check(EDCInvalid(sector, M1), QStringLiteral("M1 EDC"));
    log.Check(PParityInvalid(sector), QStringLiteral("M1 ECC_P"));
    log.Check(QParityInvalid(sector), QStringLiteral("M1 ECC_Q"));
    return log.Faulty;
}

bool CheckMode2Sector(const std::uint8_t* sector, std::int64_t offset, QStringList& memo) {
    TFaultLog log{memo, offset};
    log.Check(SyncInvalid(sector), QStringLiteral("Sync"));
    log.Check(HeaderInvalid(sector + 12, QStringLiteral("M2")), QStringLiteral("Header"));
    QString form;
    bool subHeaderInvalid = SubHeaderInvalid(sector + 16, form);
    log.Check(subHeaderInvalid, QStringLiteral("SubHeader"));
    if (!subHeaderInvalid && form == QLatin1String("M2F1")) {
        log.Check(EDCInvalid(sector, form), form + " EDC");
        // Form 1 parity is computed as if the header were zero.
        std::uint8_t copy[RawSectorSize];
        std::memcpy(copy, sector, RawSectorSize);
        // Working on a copy keeps the caller's sector unchanged; the EDC above needs none because
        // its range starts at byte 16, after the header.
        std::memset(copy + 12, 0, 4);
        log.Check(PParityInvalid(copy), QStringLiteral("M2F1 ECC_P"));
        log.Check(QParityInvalid(copy), QStringLiteral("M2F1 ECC_Q"));
    }
    return log.Faulty;
}
