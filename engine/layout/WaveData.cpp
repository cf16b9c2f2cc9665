/*
 * Walks the chunks of a RIFF/WAVE file from byte 12 until it meets "data", and reports where that
 * payload starts and how long it is. The outputs are written only on success.
 */
#include "engine/layout/WaveData.h"

#include <algorithm>
#include <string_view>

bool FindWaveData(QIODevice& file, std::int64_t& offset, std::int64_t& size) {
    const std::int64_t fileSize = file.size();
    char header[12];
    if (!file.seek(0) || file.read(header, 12) != 12 || std::string_view(header, 4) != "RIFF" ||
        std::string_view(header + 8, 4) != "WAVE")
        return false;
    std::int64_t position = 12;
    while (position + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!file.seek(position) || file.read(reinterpret_cast<char*>(chunk), 8) != 8)
            return false;
        // Assembled byte by byte as little-endian in 64 bits, so sizes above 2 GiB stay positive
        // and the position always advances.
        std::int64_t chunkSize = std::int64_t(chunk[4]) | std::int64_t(chunk[5]) << 8 |
                                 std::int64_t(chunk[6]) << 16 | std::int64_t(chunk[7]) << 24;
        if (std::equal(chunk, chunk + 4, "data")) {
            offset = position + 8;
            // The loop condition ensures offset is at most fileSize, so the clipped size cannot be
            // negative.
            size = std::min(chunkSize, fileSize - offset);
            return true;
        }
        // A 5-byte chunk at 12 puts the next header at 12 + 8 + 5 + 1 = 26.
        position += 8 + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
    }
    return false;
}
