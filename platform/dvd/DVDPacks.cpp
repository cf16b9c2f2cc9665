/*
 * Splits one MPEG-2 program stream pack into its video, audio and sub-picture payloads.
 * SplitDVDPack walks the packets by their length fields, and PrivateStream sorts the private ones
 * by sub-stream number. Payloads point into the caller's block without copying, so the block has
 * to outlive them.
 */
#include "platform/dvd/DVDPacks.h"

namespace {

bool StartCode(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

// Joins the 33 bits of a time stamp from five bytes, leaving out the marker bits: 21 00 05 BF 21
// (hex) gives 65536 + 24448 + 16 = 90000, one second at 90 kHz.
std::int64_t ReadPts(const std::uint8_t* p) {
    return (std::int64_t(p[0] & 0x0E) << 29) | (std::int64_t(p[1]) << 22) |
           (std::int64_t(p[2] & 0xFE) << 14) | (std::int64_t(p[3]) << 7) | (std::int64_t(p[4]) >> 1);
}

// Private stream 1 carries its sub-stream number in the payload's first byte, and audio
// sub-streams three more bytes (frame count, first access unit) that the decoders skip.
bool PrivateStream(TDVDPayload& out) {
    if (out.Size < 1)
        return false;
    const std::uint8_t id = out.Data[0];
    std::size_t skip = 4;
    if (id >= 0x20 && id <= 0x3F) {
        out.Kind = TDVDStreamKind::Subpicture;
        out.Number = id - 0x20;
        skip = 1;
    } else if (id >= 0x80 && id <= 0x87) {
        out.Kind = TDVDStreamKind::Ac3;
        out.Number = id - 0x80;
    } else if (id >= 0x88 && id <= 0x8F) {
        out.Kind = TDVDStreamKind::Dts;
        out.Number = id - 0x88;
    } else if (id >= 0xA0 && id <= 0xA7) {
        out.Kind = TDVDStreamKind::Lpcm; // the decoder reads the last three header bytes
        out.Number = id - 0xA0;
        skip = 4;
    } else {
        return false;
    }
    // Size is unsigned, so a payload shorter than its header must be dropped before the
    // subtraction wraps.
    if (out.Size < skip)
        return false;
    out.Data += skip;
    out.Size -= skip;
    return true;
}

} // namespace

std::vector<TDVDPayload> SplitDVDPack(const std::uint8_t* block, std::size_t size) {
    std::vector<TDVDPayload> out;
    if (size < 14 || !StartCode(block) || block[3] != 0xBA || (block[4] & 0xC0) != 0x40)
        return out; // not an MPEG-2 pack
    // The low three bits count the stuffing bytes after the fixed 14.
    std::size_t at = 14 + (block[13] & 0x07);
    while (at + 6 <= size && StartCode(block + at)) {
        const std::uint8_t id = block[at + 3];
        const std::size_t length = (std::size_t(block[at + 4]) << 8) | block[at + 5];
        const std::size_t end = at + 6 + length;
        // A packet that overruns the block ends the walk; payloads found before it are still
        // returned.
        if (id == 0xB9 || end > size)
            break;
        const bool media = id == 0xBD || id == 0xE0 || (id >= 0xC0 && id <= 0xC7);
        if (media && length >= 3 && (block[at + 6] & 0xC0) == 0x80) {
            const std::uint8_t* header = block + at + 6;
            // header[2] counts the bytes after the first three: 5 puts the payload at 8.
            const std::size_t headerEnd = 3 + std::size_t(header[2]);
            if (headerEnd <= length) {
                TDVDPayload p;
                p.Scrambled = (header[0] & 0x30) != 0;
                if ((header[1] & 0x80) && header[2] >= 5) {
                    p.HasPts = true;
                    p.Pts = ReadPts(header + 3);
                }
                p.Data = header + headerEnd;
                p.Size = length - headerEnd;
                bool keep = true;
                if (id == 0xE0) {
                    p.Kind = TDVDStreamKind::Video;
                } else if (id == 0xBD) {
                    // A scrambled payload is kept whole, its sub-stream byte unread, so Kind and
                    // Number stay at their defaults.
                    keep = p.Scrambled || PrivateStream(p);
                } else {
                    p.Kind = TDVDStreamKind::Mpeg;
                    p.Number = id - 0xC0;
                }
                if (keep)
                    out.push_back(p);
            }
        }
        at = end;
    }
    return out;
}
