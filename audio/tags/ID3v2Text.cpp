/*
 * Decodes the numbers and texts of ID3v2 data. ReadId3String takes one string up to its terminator
 * and reports how many bytes it used, so a caller can step to the next field; DecodeId3Text
 * repeats that to the end of the data. Both hand the bytes to Decode, which picks the conversion
 * by encoding.
 */
#include "audio/tags/ID3v2Text.h"

#include <vector>

// Seven bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. Bytes must be below 0x80, or their bits
// would overlap.
std::uint32_t SynchsafeSize(const std::uint8_t* bytes) {
    return (std::uint32_t(bytes[0]) << 21) | (std::uint32_t(bytes[1]) << 14) |
           (std::uint32_t(bytes[2]) << 7) | std::uint32_t(bytes[3]);
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

// Drops the zero after each FF: FF 00 00 becomes FF 00. The caller keeps afterFF between calls, so
// a pair split across two blocks is still recognised.
void RemoveUnsynchronisation(QByteArrayView data, bool& afterFF, QByteArray& out) {
    out.reserve(out.size() + data.size());
    for (const char c : data) {
        if (!(afterFF && c == 0))
            out.append(c);
        afterFF = std::uint8_t(c) == 0xFF;
    }
}

TId3Encoding Id3Encoding(std::uint8_t byte) {
    switch (byte) {
    case 0:
        return TId3Encoding::Latin1;
    case 2:
        return TId3Encoding::Utf16BE;
    case 3:
        return TId3Encoding::Utf8;
    default:
        return TId3Encoding::Utf16;
    }
}

namespace {

// UTF-16 units from data, in the order its mark gives (big-endian without one); an odd
// last byte is half a unit and is dropped.
QString DecodeUtf16(QByteArrayView data) {
    const std::uint8_t* b = Id3Bytes(data);
    qsizetype n = data.size() & ~qsizetype(1);
    bool little = false;
    qsizetype i = 0;
    // A byte order mark decides even for text declared big-endian, and is not part of the result.
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        little = b[0] == 0xFF;
        i = 2;
    }
    std::vector<char16_t> units;
    units.reserve(std::size_t((n - i) / 2));
    for (; i < n; i += 2)
        units.push_back(little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1]));
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

QString Decode(QByteArrayView data, TId3Encoding encoding) {
    switch (encoding) {
    case TId3Encoding::Latin1:
        return QString::fromLatin1(data);
    case TId3Encoding::Utf8:
        return QString::fromUtf8(data);
    default:
        return DecodeUtf16(data);
    }
}

} // namespace

TId3String ReadId3String(QByteArrayView data, TId3Encoding encoding) {
    TId3String s;
    qsizetype end = data.size();
    qsizetype terminator = 0;
    if (encoding == TId3Encoding::Utf16 || encoding == TId3Encoding::Utf16BE) {
        // Steps by whole units, so in 01 00 00 41 the two zeros in the middle, halves of different
        // units, end nothing.
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            if (data[i] == 0 && data[i + 1] == 0) {
                end = i;
                terminator = 2;
                break;
            }
    } else if (const qsizetype zero = data.indexOf('\0'); zero >= 0) {
        end = zero;
        terminator = 1;
    }
    s.Text = Decode(data.first(end), encoding);
    s.Terminated = terminator > 0;
    s.Consumed = end + terminator;
    return s;
}

QString DecodeId3Text(QByteArrayView data, TId3Encoding encoding) {
    if (encoding == TId3Encoding::Latin1)
        return QString::fromLatin1(data);
    QString text;
    // Each string is decoded separately, as each may start with its own byte order mark. Consumed
    // is at least 1 for non-empty data, so the loop ends.
    while (!data.isEmpty()) {
        const TId3String s = ReadId3String(data, encoding);
        text += s.Text;
        if (s.Terminated)
            text += QChar(0);
        data = data.sliced(s.Consumed);
    }
    return text;
}
