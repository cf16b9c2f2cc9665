#pragma once
// Disc addresses and sector sizes: the small conversions every disc routine shares.
// All are pure functions without state.
//
// 75 frames (sectors) a second, 4,500 a minute. LBA 0 is MSF 00:02:00. Lead-in addresses
// below -150 are written with minutes 90 and above (MSF frames = LBA + 450,150), so the
// addresses that survive a round trip run from -45,150 (90:00:00) to 404,849 (89:59:74).

#include "platform/runtime/Rounding.h"

#include <QString>

#include <array>
#include <cstdint>

constexpr int FramesPerSecond = 75;
constexpr int FramesPerMinute = 4500;
constexpr int MSFOffset = 150;          // LBA 0 is 00:02:00
constexpr int LeadInMSFOffset = 450150; // LBA -151 is 99:59:74

// Bytes per sector: a raw sector, a Mode 2 (form-less) payload, a Mode 1 payload.
constexpr int RawSectorSize = 2352;
constexpr int Mode2SectorSize = 2336;
constexpr int Mode1SectorSize = 2048;

// The 12 bytes that open every data sector.
constexpr std::array<std::uint8_t, 12> SyncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// (n div 10) shl 4 + n mod 10. Values of 100 and above give non-BCD bytes; the lead-in's
// minute values (0xA0 and up) rely on that.
std::uint8_t ToBCD(std::uint8_t n);

// Minute, second and frame of a frame count, each in BCD; no address offset.
void FramesToMSFBCD(std::int64_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame);
// "mm:ss:ff" of a frame count, the minute taken modulo 256.
QString FramesToText(std::int64_t frames);

// MSF of an address, binary or BCD. The BCD form can also fill three consecutive bytes.
void LBAToMSF(std::int32_t lba, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame);
void LBAToMSFBCD(std::int32_t lba, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame);
void LBAToMSFBCD(std::int32_t lba, std::uint8_t* msf);
// Address of a binary MSF; minutes 90 and above are lead-in (negative) addresses.
std::int32_t MSFToLBA(std::uint8_t minute, std::uint8_t second, std::uint8_t frame);

// Bytes per sector in a file of a track mode: "Mode2" 2,336, "Mode1" 2,048, anything else
// 2,352. Mode names are compared case-sensitively. The retired names "M1" and "M2" show a
// warning box and give 2,352.
int GetFileSectorSizefromMode(const QString& mode);
// Control/ADR byte of a track mode: 0x01 for "Audio", 0x41 for any data track.
std::uint8_t ModeCtlAdr(const QString& mode);

// Mode of a raw 2,352-byte sector: "Audio" (no sync), "Mode1", "M2F1", "M2F2" or "Unknown".
QString DetectRawSectorMode(const std::uint8_t* sector);

// Byte order reversed, for big-endian SCSI fields.
std::uint32_t SwapBytes32(std::uint32_t value);
