#pragma once
// One packet of sectors on its way to the recorder: where its bytes are, how many there
// are, and the disc address of its first sector.

#include <cstdint>

struct TPacket {
    std::uint8_t* Data = nullptr;
    std::uint32_t Length = 0;  // bytes
    std::uint32_t Sectors = 0; // sectors in Data
    std::int32_t LBA = 0;      // address of the first sector (negative in the lead-in and pregap)
};
