#pragma once
// The CD-ROM sector code: the EDC (a 32-bit CRC) and the P and Q parity of the Reed-Solomon
// product code over GF(2^8), for building Mode 1 sectors and for checking Mode 1 and Mode 2
// sectors of images.
//
// Raw sector layout (2,352 bytes): sync 0-11; header 12-15 (minute, second, frame, mode).
//   Mode 1: user data 16-2063, EDC 2064-2067 (little-endian), zero 2068-2075,
//           P parity 2076-2247, Q parity 2248-2351.
//   Mode 2 form 1: sub-header 16-23 (two copies of 4 bytes), user data 24-2071,
//           EDC 2072-2075, P and Q parity as Mode 1, computed with header bytes 12-15 as zero.
//   Mode 2 form 2: sub-header 16-23, user data 24-2347, EDC 2348-2351.
//
// The tables are computed at compile time: every function may be called from any thread.
// No function allocates memory, except for the memo lines of the two sector checks.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

constexpr int PParityBytes = 172; // at 2076: 43 columns x 2 words of 2 bytes
constexpr int QParityBytes = 104; // at 2248: 26 diagonals x 2 words of 2 bytes
constexpr int PParityOffset = 2076;
constexpr int QParityOffset = 2248;

// The EDC of n bytes: CRC with polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least
// significant bit first, initial value 0, no final inversion.
std::uint32_t EDCOf(const std::uint8_t* data, std::size_t n);

// Generation, on a sector buffer in place.
// "Mode1": the EDC of bytes 0-2063 into 2064; "Mode2": of bytes 16-2071 into 2072; other
// names leave the sector alone.
void ComputeEDC(std::uint8_t* sector, const QString& mode);
// XOR the P parity of bytes 12-2075 into 2076-2247, which must be zero before the call.
void ComputePParity(std::uint8_t* sector);
// XOR the Q parity of bytes 12-2247 (P parity included) into 2248-2351, zero before the call.
void ComputeQParity(std::uint8_t* sector);
// The parity of a sector as it should be, into buffers of PParityBytes and QParityBytes.
void PParityOf(const std::uint8_t* sector, std::uint8_t* parity);
void QParityOf(const std::uint8_t* sector, std::uint8_t* parity);

// A whole Mode 1 sector at lba around the 2,048 user bytes already at 16: sync, header,
// EDC, zero field, P and Q parity. The sector is not scrambled.
void EncodeMode1Sector(std::uint8_t* sector, std::int32_t lba);

// Checks; each is true when the field is wrong.
bool SyncInvalid(const std::uint8_t* sector);
// header: the 4 header bytes; name "M1" wants mode byte 1, "M2" wants 2.
bool HeaderInvalid(const std::uint8_t* header, const QString& name);
// subHeader: the 8 sub-header bytes; the two copies differ. formName becomes "M2F2" or "M2F1".
bool SubHeaderInvalid(const std::uint8_t* subHeader, QString& formName);
// The EDC of "M1" (bytes 0-2063), "M2F1" (16-2071) or "M2F2" (16-2347) differs from the four
// bytes after the range.
bool EDCInvalid(const std::uint8_t* sector, const QString& name);
bool PParityInvalid(const std::uint8_t* sector);
bool QParityInvalid(const std::uint8_t* sector);

// Checks sync, header, EDC, P and Q parity of a Mode 1 sector and adds a memo line for each
// fault ("-M1 EDC error detected in sector offset 7", ...). True when any fault was found.
bool CheckMode1Sector(const std::uint8_t* sector, std::int64_t offset, QStringList& memo);
// The same for Mode 2: sync, header, sub-header; for form 1 sectors whose sub-header copies
// agree also EDC, P and Q parity. Form 2 sectors get no EDC or parity check.
bool CheckMode2Sector(const std::uint8_t* sector, std::int64_t offset, QStringList& memo);
