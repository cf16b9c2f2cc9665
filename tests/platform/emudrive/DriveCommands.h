#pragma once
// Sending command blocks to an emulated drive the way the ASPI layer does, for tests.

#include "platform/aspi/ScsiBus.h"
#include "platform/emudrive/Sense.h"

#include <QByteArray>
#include <cstdint>
#include <initializer_list>
#include <vector>

class TEmulatedDrive;

struct TReply {
    std::uint8_t RequestStatus = 0;
    std::uint8_t TargetStatus = 0;
    TSense Sense;
    std::vector<std::uint8_t> Data; // the bytes transferred in

    bool Good() const { return RequestStatus == SS_COMP; }
};

// Sends a command in (length > 0 and no data out), out (data given) or without data.
TReply Send(TScsiBus& bus, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength = 0,
            const std::vector<std::uint8_t>& out = {}, int adapter = 0, int target = 0);
TReply Send(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength = 0,
            const std::vector<std::uint8_t>& out = {});
// A CDB of the given length from leading bytes (the rest zero).
TScsiCommand MakeCommand(std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
                         const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& buffer);

// Big-endian fields of an answer.
inline std::uint32_t Be16(const std::vector<std::uint8_t>& d, size_t i) {
    return d.at(i) << 8 | d.at(i + 1);
}
inline std::int32_t Be32(const std::vector<std::uint8_t>& d, size_t i) {
    return static_cast<std::int32_t>(Be16(d, i) << 16 | Be16(d, i + 2));
}

// Byte `shift / 8` from the right of v, for building command blocks.
inline std::uint8_t B(std::int64_t v, int shift) {
    return static_cast<std::uint8_t>(v >> shift);
}

// Page 05 with the defaults and the given write type, track mode, block type and session
// format (a failed MODE SELECT fails the test).
void Select(TEmulatedDrive& drive, std::uint8_t writeType, std::uint8_t trackMode, std::uint8_t blockType,
            std::uint8_t sessionFormat = 0);
TReply Write(TEmulatedDrive& drive, std::int32_t lba, int blocks, const char* data, int blockSize,
             bool write12 = false);
// Writes `count` blocks from lba on in commands of up to `chunk` blocks; false on the first failure.
bool WriteAll(TEmulatedDrive& drive, std::int32_t lba, const QByteArray& data, int blockSize, int chunk = 26);
TReply DiscInfo(TEmulatedDrive& drive);
TReply TrackInfo(TEmulatedDrive& drive);
TReply Toc(TEmulatedDrive& drive, std::uint8_t format = 0);
TReply Sync(TEmulatedDrive& drive);
TReply CloseSession(TEmulatedDrive& drive);
