#pragma once
// Hand-made MPEG audio frames for fixtures: a header and zeros (side information and
// allocation of zero decode as silence), so any version, layer and rate can be made,
// and "Xing" header frames with chosen fields.

#include <QByteArray>
#include <cstdint>

// count frames with this header (padding bit as given); each the length the header
// implies.
QByteArray SilentFrames(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int count);
// A silent frame with "Xing" at offset xingAt, its flags word, and the frame count when
// flags has bit 0.
QByteArray XingFrame(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int xingAt, std::uint32_t flags,
                     std::uint32_t frames);
// The 128-byte ID3v1.1 tag with space-padded fields.
QByteArray ID3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                 const QByteArray& year, const QByteArray& comment, int track, int genre);
