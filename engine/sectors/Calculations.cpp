/*
 * Converts between frame counts, disc addresses and MSF times, and maps track mode names to sector
 * sizes and control bytes. The functions that start from an LBA share MSFFramesOf for the offset,
 * and both forms of LBAToMSFBCD end in FramesToMSFBCD.
 */
#include "engine/sectors/Calculations.h"

#include "platform/runtime/Dialogs.h"

#include <algorithm>

// 59 gives 0x59. From 160 on the shifted tens no longer fit the byte and the cast drops the
// excess: 160 gives 0x00.
std::uint8_t ToBCD(std::uint8_t n) {
    return std::uint8_t((n / 10) << 4) + n % 10;
}

void FramesToMSFBCD(std::int64_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame) {
    minute = ToBCD(std::uint8_t(frames / FramesPerMinute));
    second = ToBCD(std::uint8_t(frames % FramesPerMinute / FramesPerSecond));
    frame = ToBCD(std::uint8_t(frames % FramesPerSecond));
}

QString FramesToText(std::int64_t frames) {
    auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(std::uint8_t(frames / FramesPerMinute)) + ':' +
           two(frames % FramesPerMinute / FramesPerSecond) + ':' + two(frames % FramesPerSecond);
}

// LBA -150 is the last address with the small offset: it gives 0 frames, 00:00:00, while -151
// gives 449,999 frames, which is 99:59:74.
static std::int64_t MSFFramesOf(std::int32_t lba) {
    return std::int64_t(lba) + (lba < -MSFOffset ? LeadInMSFOffset : MSFOffset);
}

void LBAToMSF(std::int32_t lba, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame) {
    std::int64_t frames = MSFFramesOf(lba);
    minute = std::uint8_t(frames / FramesPerMinute);
    second = std::uint8_t(frames % FramesPerMinute / FramesPerSecond);
    frame = std::uint8_t(frames % FramesPerSecond);
}

void LBAToMSFBCD(std::int32_t lba, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame) {
    FramesToMSFBCD(MSFFramesOf(lba), minute, second, frame);
}

void LBAToMSFBCD(std::int32_t lba, std::uint8_t* msf) {
    LBAToMSFBCD(lba, msf[0], msf[1], msf[2]);
}

std::int32_t MSFToLBA(std::uint8_t minute, std::uint8_t second, std::uint8_t frame) {
    std::int32_t frames = minute * FramesPerMinute + second * FramesPerSecond + frame;
    // The minute alone picks the offset: 89:59:74 is 404,999 frames and gives 404,849, while
    // 90:00:00 is 405,000 frames and gives -45,150.
    return frames - (minute < 90 ? MSFOffset : LeadInMSFOffset);
}

int GetFileSectorSizefromMode(const QString& mode) {
    if (mode == QLatin1String("Mode2"))
        return Mode2SectorSize;
    if (mode == QLatin1String("Mode1"))
        return Mode1SectorSize;
    if (mode == QLatin1String("M1") || mode == QLatin1String("M2"))
        ShowMessage(QStringLiteral("Warning!  Legacy code detected in GetFileSectorSizefromMode"));
    return RawSectorSize;
}

std::uint8_t ModeCtlAdr(const QString& mode) {
    return mode == QLatin1String("Audio") ? 0x01 : 0x41;
}

QString DetectRawSectorMode(const std::uint8_t* sector) {
    if (!std::equal(SyncPattern.begin(), SyncPattern.end(), sector))
        return QStringLiteral("Audio");
    // Byte 15 is the header's mode byte; for mode 2, bit 0x20 of sub-header byte 18 marks form 2.
    switch (sector[15]) {
    case 1:
        return QStringLiteral("Mode1");
    case 2:
        return (sector[18] & 0x20) ? QStringLiteral("M2F2") : QStringLiteral("M2F1");
    default:
        return QStringLiteral("Unknown");
    }
}

std::uint32_t SwapBytes32(std::uint32_t value) {
    return __builtin_bswap32(value);
}
