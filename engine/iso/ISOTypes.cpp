/*
 * Derives the lengths of a directory record and writes volume fields byte by byte, so the result
 * does not depend on the machine's byte order. The Put functions write straight into the caller's
 * buffer, which must have room for the whole field.
 */
#include "engine/iso/ISOTypes.h"

#include <algorithm>
#include <cstring>

// The padding makes both lengths even: "DOC" gives 33 + 3 = 36 and 8 + 3 + 1 = 12.
void SetIdentifier(TDirectoryRecord& record, const QByteArray& identifier) {
    record.Identifier = identifier;
    record.IdentifierLength = std::uint8_t(identifier.size());
    record.RecordLength = std::uint8_t(33 + identifier.size() + (identifier.size() % 2 == 0 ? 1 : 0));
    record.PathRecordLength = std::uint8_t(8 + identifier.size() + (identifier.size() % 2 == 1 ? 1 : 0));
}

void PutPaddedString(std::uint8_t* field, const QByteArray& text, int width) {
    const int n = std::min<int>(int(text.size()), width);
    std::memcpy(field, text.constData(), std::size_t(n));
    std::memset(field + n, ' ', std::size_t(width - n));
}

void PutISODate(std::uint8_t* field, const QDateTime& utc) {
    const QDateTime t = utc.toUTC();
    const QDate d = t.date();
    const QTime h = t.time();
    // One byte holds the years 1900 to 2155; years outside are clamped to the nearer end.
    field[0] = std::uint8_t(std::clamp(d.year() - 1900, 0, 255));
    field[1] = std::uint8_t(d.month());
    field[2] = std::uint8_t(d.day());
    field[3] = std::uint8_t(h.hour());
    field[4] = std::uint8_t(h.minute());
    field[5] = std::uint8_t(h.second());
    field[6] = 0;
}

void PutVolumeDate(std::uint8_t* field, const QDateTime& utc) {
    // Fourteen digits of date and time plus "00" for the hundredths make the sixteen bytes copied
    // below.
    const QByteArray digits =
        utc.isValid() ? utc.toUTC().toString("yyyyMMddhhmmss").toLatin1() + "00" : QByteArray(16, '0');
    std::memcpy(field, digits.constData(), 16);
    field[16] = 0;
}

void PutLE16(std::uint8_t* field, std::uint16_t value) {
    field[0] = std::uint8_t(value);
    field[1] = std::uint8_t(value >> 8);
}
void PutBE16(std::uint8_t* field, std::uint16_t value) {
    field[0] = std::uint8_t(value >> 8);
    field[1] = std::uint8_t(value);
}
void PutLE32(std::uint8_t* field, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        field[i] = std::uint8_t(value >> (8 * i));
}
void PutBE32(std::uint8_t* field, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        field[i] = std::uint8_t(value >> (8 * (3 - i)));
}
void PutBoth16(std::uint8_t* field, std::uint16_t value) {
    PutLE16(field, value);
    PutBE16(field + 2, value);
}
// 2,048 is written as 00 08 00 00, then 00 00 08 00.
void PutBoth32(std::uint8_t* field, std::uint32_t value) {
    PutLE32(field, value);
    PutBE32(field + 4, value);
}
