#pragma once
// The byte-level pieces of ID3v2 tags: synchsafe numbers, the removal of
// unsynchronisation, and the four text encodings of a frame's encoding byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// The bytes of a view as unsigned numbers.
inline const std::uint8_t* Id3Bytes(QByteArrayView data) {
    return reinterpret_cast<const std::uint8_t*>(data.data());
}

// Four bytes of 7 significant bits each, most significant first. High bits are taken as
// they stand, so a malformed size reads larger, never negative.
std::uint32_t SynchsafeSize(const std::uint8_t* bytes);
// A plain 32-bit big-endian number.
std::uint32_t BigEndian32(const std::uint8_t* bytes);

// Appends data to out without the 0x00 that follows each 0xFF. afterFF carries the
// last byte's state from one piece to the next, so a pair may straddle two pieces.
void RemoveUnsynchronisation(QByteArrayView data, bool& afterFF, QByteArray& out);

enum class TId3Encoding : std::uint8_t {
    Latin1,  // 0: one byte, one character
    Utf16,   // 1: UTF-16 with a byte-order mark per string (none: big-endian)
    Utf16BE, // 2: UTF-16 big-endian; a byte-order mark, when one stands, still decides
    Utf8,    // 3
};

// The encoding an encoding byte names; values above 3 read as UTF-16 with a byte-order
// mark.
TId3Encoding Id3Encoding(std::uint8_t byte);

struct TId3String {
    QString Text;
    qsizetype Consumed = 0; // bytes taken, the terminator included
    bool Terminated = false;
};

// The string at the start of data, up to its terminator: a zero byte in Latin-1 and
// UTF-8, a whole zero unit in UTF-16. Without a terminator the string runs to the end.
TId3String ReadId3String(QByteArrayView data, TId3Encoding encoding);

// All of data as text: each terminator stays in the text as a NUL character, and in
// UTF-16 each string after one decides its own byte order by its own mark.
QString DecodeId3Text(QByteArrayView data, TId3Encoding encoding);
