#pragma once
// The reference CD sector codec: 2,352-byte sectors as a disc carries them (sync, header,
// sub-header, user data, EDC, P and Q parity) and the scrambling applied to data sectors
// on the disc. Plain and literal rather than fast: each step follows its definition (the
// parity bytes are solved from the two check equations of each code word), so that the
// fast codec of the disc engine can be checked against it and raw writes verified.
//
// Addresses are LBAs: LBA 0 is 00:02:00; LBAs below -150 lie in the lead-in (minutes >= 90).

#include <cstddef>
#include <cstdint>

namespace Ecma130 {

constexpr int SectorSize = 2352;
constexpr std::uint8_t SyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

enum class TSectorKind { Audio, Mode0, Mode1, Mode2Formless, Mode2Form1, Mode2Form2 };

// What checking a sector found; Valid means every field the kind defines is right.
enum class TSectorCheck { Valid, BadSync, BadHeader, BadEdc, BadParityP, BadParityQ };

struct TMsf {
    int M = 0, S = 0, F = 0;
};

// Address conversions. The absolute time is LBA + 150; lead-in LBAs wrap below 100:00:00.
TMsf LbaToMsf(std::int32_t lba);
std::int32_t MsfToLba(int m, int s, int f);
std::uint8_t ToBcd(int value);
int FromBcd(std::uint8_t bcd);

// CD-ROM error detection code over n bytes (polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1)).
std::uint32_t Edc(const std::uint8_t* data, std::size_t n);

// XORs bytes 12-2351 with the scrambler sequence; applying it twice restores the sector.
void Scramble(std::uint8_t* sector);
// The first n bytes of the scrambler sequence.
void ScramblerSequence(std::uint8_t* out, std::size_t n);

// Builds a whole sector at lba from its user data:
//   Mode1: 2,048 bytes; Mode2Formless: 2,336 bytes; Mode2Form1: 2,048 bytes;
//   Mode2Form2: 2,324 bytes; Mode0: none (zeros); Audio: 2,352 bytes copied.
// Mode 2 forms take the 4-byte sub-header (file, channel, submode, coding); the form bit
// 0x20 of the submode is set or cleared to match the kind.
void EncodeSector(std::uint8_t* sector, std::int32_t lba, TSectorKind kind, const std::uint8_t* user,
                  const std::uint8_t* subHeader = nullptr);
// Fills sync and header only (the mode byte at 15).
void WriteHeader(std::uint8_t* sector, std::int32_t lba, int mode);
// Recomputes EDC and parity of a sector whose sync, header, sub-header and user data are
// in place (Mode 1 and Mode 2 form 1; form 2 gets its EDC only).
void CompleteSector(std::uint8_t* sector, TSectorKind kind);

// The kind a sector's header and sub-header declare (Mode 2 by the form bit of its sub-header).
// Audio when the sync pattern is absent.
TSectorKind KindOf(const std::uint8_t* sector);
// Checks an unscrambled sector against what an encoder would have produced at lba.
// A form 2 sector whose EDC field is zero is valid (the EDC is optional there).
TSectorCheck CheckSector(const std::uint8_t* sector, std::int32_t lba);

// Offset and length of the user data of a kind within the sector.
int UserDataOffset(TSectorKind kind);
int UserDataSize(TSectorKind kind);

// The Q sub-channel CRC over 10 bytes (x^16+x^12+x^5+1, stored inverted, big-endian).
std::uint16_t QCrc(const std::uint8_t* q);

} // namespace Ecma130
