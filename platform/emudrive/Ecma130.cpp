#include "platform/emudrive/Ecma130.h"

#include <cstring>

namespace Ecma130 {

namespace {

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0, x = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1u << bit))
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<std::uint8_t>(product);
}

std::uint8_t GfPow(std::uint8_t a, int n) {
    std::uint8_t r = 1;
    for (int i = 0; i < n; ++i)
        r = GfMul(r, a);
    return r;
}

std::uint8_t GfInverse(std::uint8_t a) {
    return GfPow(a, 254);
}

// The parity bytes are the last two symbols of code words of n symbols (n = 26 for P,
// 45 for Q), each a byte of the sector chosen by Position(word, i). A word is valid when
//   sum V_i = 0  and  sum alpha^(n-1-i) V_i = 0.
struct TCode {
    int Words;
    int Length;
    int (*Position)(int word, int i);
};

// The 2,340 bytes from the header on are 1,170 16-bit words; the two bytes of a word are
// coded separately (word w, byte plane b). P runs down the 43 columns of 24 rows (plus two
// parity rows); Q along the 26 diagonals of the 26 x 43 matrix of header, data and P.
int PPosition(int word, int i) {
    const int column = word / 2, plane = word % 2;
    return 12 + 2 * (column + 43 * i) + plane;
}
int QPosition(int word, int i) {
    const int diagonal = word / 2, plane = word % 2;
    if (i < 43)
        return 12 + 2 * ((43 * diagonal + 44 * i) % 1118) + plane;
    return 12 + 2 * (1118 + 26 * (i - 43) + diagonal) + plane;
}
constexpr TCode PCode{86, 26, PPosition};
constexpr TCode QCode{52, 45, QPosition};

// S0 = sum V_i and S1 = sum alpha^(n-1-i) V_i over the first `symbols` symbols (the others
// taken as zero), S1 by Horner's rule.
void Syndromes(const std::uint8_t* sector, const TCode& code, int word, int symbols, std::uint8_t& s0,
               std::uint8_t& s1) {
    s0 = s1 = 0;
    for (int i = 0; i < symbols; ++i) {
        const std::uint8_t v = sector[code.Position(word, i)];
        s0 ^= v;
        s1 = GfMul(s1, 2) ^ v;
    }
    s1 = GfMul(s1, GfPow(2, code.Length - symbols));
}

void Encode(std::uint8_t* sector, const TCode& code) {
    // With data syndromes S0, S1: p + q = S0 and alpha p + q = S1, so p = (S0 + S1) / (alpha + 1).
    const std::uint8_t alphaPlusOne = 0x02 ^ 0x01; // addition in GF(2^8) is xor
    const std::uint8_t inv = GfInverse(alphaPlusOne);
    for (int word = 0; word < code.Words; ++word) {
        std::uint8_t s0, s1;
        Syndromes(sector, code, word, code.Length - 2, s0, s1);
        const std::uint8_t p = GfMul(s0 ^ s1, inv);
        sector[code.Position(word, code.Length - 2)] = p;
        sector[code.Position(word, code.Length - 1)] = s0 ^ p;
    }
}

bool Check(const std::uint8_t* sector, const TCode& code) {
    for (int word = 0; word < code.Words; ++word) {
        std::uint8_t s0, s1;
        Syndromes(sector, code, word, code.Length, s0, s1);
        if (s0 || s1)
            return false;
    }
    return true;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Parity of a Mode 2 form 1 sector is computed as if the header were zero.
template <typename F> void WithHeaderZeroed(std::uint8_t* sector, F f) {
    std::uint8_t header[4];
    std::memcpy(header, sector + 12, 4);
    std::memset(sector + 12, 0, 4);
    f(sector);
    std::memcpy(sector + 12, header, 4);
}

} // namespace

TMsf LbaToMsf(std::int32_t lba) {
    std::int32_t frames = lba >= -150 ? lba + 150 : lba + 450150;
    return {frames / 4500, frames / 75 % 60, frames % 75};
}

std::int32_t MsfToLba(int m, int s, int f) {
    const std::int32_t frames = (m * 60 + s) * 75 + f;
    return m >= 90 ? frames - 450150 : frames - 150;
}

std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}
int FromBcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}

std::uint32_t Edc(const std::uint8_t* data, std::size_t n) {
    // The polynomial 0x8001801B, processed least significant bit first.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0u);
    }
    return crc;
}

void ScramblerSequence(std::uint8_t* out, std::size_t n) {
    // x^15 + x + 1, preset to 1; the register's lowest bit is output first.
    unsigned reg = 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            byte |= static_cast<std::uint8_t>((reg & 1) << bit);
            const unsigned feedback = (reg ^ (reg >> 1)) & 1;
            reg = (reg >> 1) | (feedback << 14);
        }
        out[i] = byte;
    }
}

void Scramble(std::uint8_t* sector) {
    std::uint8_t sequence[SectorSize - 12];
    ScramblerSequence(sequence, sizeof sequence);
    for (int i = 12; i < SectorSize; ++i)
        sector[i] ^= sequence[i - 12];
}

void WriteHeader(std::uint8_t* sector, std::int32_t lba, int mode) {
    std::memcpy(sector, SyncPattern, 12);
    const TMsf msf = LbaToMsf(lba);
    sector[12] = ToBcd(msf.M);
    sector[13] = ToBcd(msf.S);
    sector[14] = ToBcd(msf.F);
    sector[15] = static_cast<std::uint8_t>(mode);
}

void CompleteSector(std::uint8_t* sector, TSectorKind kind) {
    switch (kind) {
    case TSectorKind::Mode1:
        PutLe32(sector + 2064, Edc(sector, 2064));
        std::memset(sector + 2068, 0, 8);
        Encode(sector, PCode);
        Encode(sector, QCode);
        break;
    case TSectorKind::Mode2Form1:
        PutLe32(sector + 2072, Edc(sector + 16, 2056));
        WithHeaderZeroed(sector, [](std::uint8_t* s) {
            Encode(s, PCode);
            Encode(s, QCode);
        });
        break;
    case TSectorKind::Mode2Form2:
        PutLe32(sector + 2348, Edc(sector + 16, 2332));
        break;
    default:
        break;
    }
}

int UserDataOffset(TSectorKind kind) {
    switch (kind) {
    case TSectorKind::Audio:
        return 0;
    case TSectorKind::Mode2Form1:
    case TSectorKind::Mode2Form2:
        return 24;
    default:
        return 16;
    }
}

int UserDataSize(TSectorKind kind) {
    switch (kind) {
    case TSectorKind::Audio:
        return SectorSize;
    case TSectorKind::Mode0:
    case TSectorKind::Mode2Formless:
        return 2336;
    case TSectorKind::Mode2Form2:
        return 2324;
    default:
        return 2048;
    }
}

void EncodeSector(std::uint8_t* sector, std::int32_t lba, TSectorKind kind, const std::uint8_t* user,
                  const std::uint8_t* subHeader) {
    if (kind == TSectorKind::Audio) {
        std::memcpy(sector, user, SectorSize);
        return;
    }
    std::memset(sector, 0, SectorSize);
    const int mode = kind == TSectorKind::Mode0 ? 0 : kind == TSectorKind::Mode1 ? 1 : 2;
    WriteHeader(sector, lba, mode);
    if (kind == TSectorKind::Mode2Form1 || kind == TSectorKind::Mode2Form2) {
        std::uint8_t sh[4] = {0, 0, 0, 0};
        if (subHeader)
            std::memcpy(sh, subHeader, 4);
        sh[2] = kind == TSectorKind::Mode2Form2 ? (sh[2] | 0x20) : (sh[2] & ~0x20);
        std::memcpy(sector + 16, sh, 4);
        std::memcpy(sector + 20, sh, 4);
    }
    if (kind != TSectorKind::Mode0)
        std::memcpy(sector + UserDataOffset(kind), user, UserDataSize(kind));
    CompleteSector(sector, kind);
}

TSectorKind KindOf(const std::uint8_t* sector) {
    if (std::memcmp(sector, SyncPattern, 12) != 0)
        return TSectorKind::Audio;
    switch (sector[15] & 0x03) {
    case 0:
        return TSectorKind::Mode0;
    case 1:
        return TSectorKind::Mode1;
    default:
        if (std::memcmp(sector + 16, sector + 20, 4) != 0)
            return TSectorKind::Mode2Formless;
        return (sector[18] & 0x20) ? TSectorKind::Mode2Form2 : TSectorKind::Mode2Form1;
    }
}

TSectorCheck CheckSector(const std::uint8_t* sector, std::int32_t lba) {
    if (std::memcmp(sector, SyncPattern, 12) != 0)
        return TSectorCheck::BadSync;
    const TMsf msf = LbaToMsf(lba);
    if (sector[12] != ToBcd(msf.M) || sector[13] != ToBcd(msf.S) || sector[14] != ToBcd(msf.F) ||
        sector[15] > 2)
        return TSectorCheck::BadHeader;
    std::uint8_t copy[SectorSize];
    std::memcpy(copy, sector, SectorSize);
    switch (KindOf(sector)) {
    case TSectorKind::Mode1:
        if (GetLe32(sector + 2064) != Edc(sector, 2064))
            return TSectorCheck::BadEdc;
        if (!Check(copy, PCode))
            return TSectorCheck::BadParityP;
        if (!Check(copy, QCode))
            return TSectorCheck::BadParityQ;
        return TSectorCheck::Valid;
    case TSectorKind::Mode2Form1: {
        if (GetLe32(sector + 2072) != Edc(sector + 16, 2056))
            return TSectorCheck::BadEdc;
        std::memset(copy + 12, 0, 4);
        if (!Check(copy, PCode))
            return TSectorCheck::BadParityP;
        if (!Check(copy, QCode))
            return TSectorCheck::BadParityQ;
        return TSectorCheck::Valid;
    }
    case TSectorKind::Mode2Form2: {
        const std::uint32_t stored = GetLe32(sector + 2348);
        if (stored != 0 && stored != Edc(sector + 16, 2332))
            return TSectorCheck::BadEdc;
        return TSectorCheck::Valid;
    }
    default:
        return TSectorCheck::Valid;
    }
}

std::uint16_t QCrc(const std::uint8_t* q) {
    std::uint16_t crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= static_cast<std::uint16_t>(q[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<std::uint16_t>(~crc);
}

} // namespace Ecma130
