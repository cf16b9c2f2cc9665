#pragma once
// Sending command blocks to an emulated drive the way the ASPI layer does, for tests.

#include "platform/aspi/ScsiBus.h"
#include "platform/emudrive/Sense.h"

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
