#pragma once
// The program-stream packs of a DVD-Video: each 2,048-byte block is a pack header and PES
// packets. Splits a block into the elementary-stream payloads the decoders take.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TDVDStreamKind { Video, Ac3, Dts, Lpcm, Mpeg, Subpicture };

struct TDVDPayload {
    TDVDStreamKind Kind = TDVDStreamKind::Video;
    int Number = 0; // the audio or sub-picture stream number; 0 for video
    bool HasPts = false;
    std::int64_t Pts = 0;   // 90 kHz
    bool Scrambled = false; // PES scrambling control set (an encrypted disc)
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// The payloads of one block in order; streams no decoder takes (navigation, padding) and
// malformed packets are left out.
std::vector<TDVDPayload> SplitDVDPack(const std::uint8_t* block, std::size_t size);
