/*
 * Reads text lines and picture data byte by byte from one device, leaving it just behind what was
 * consumed, and offers small byte-wise helpers for the text.
 */
#include "designer/LineReader.h"

#include <QIODevice>
#include <climits>

std::optional<QByteArray> TLineReader::ReadLine() {
    QByteArray line;
    char c;
    while (FDevice->getChar(&c)) {
        if (c == '\r') {
            // The result is not checked: a CR as the last byte of the file still ends its line.
            FDevice->getChar(&c); // the LF, or whatever stands there
            return line;
        }
        line += c;
    }
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<QByteArray> TLineReader::ReadPicture() {
    static const QByteArray End("#/Image");
    QByteArray bytes;
    char c;
    while (FDevice->getChar(&c)) {
        bytes += c;
        // Tested after each byte, so nothing behind the marker is consumed.
        if (bytes.endsWith(End)) {
            bytes.chop(End.size());
            return bytes;
        }
    }
    return std::nullopt;
}

QByteArray TrimLine(const QByteArray& line) {
    qsizetype begin = 0, end = line.size();
    // The cast keeps bytes from 0x80 up, which are negative where char is signed, from counting as
    // blanks.
    while (begin < end && quint8(line[begin]) <= 0x20)
        ++begin;
    while (end > begin && quint8(line[end - 1]) <= 0x20)
        --end;
    return line.mid(begin, end - begin);
}

QByteArray LowerAscii(const QByteArray& text) {
    QByteArray lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

std::optional<int> ParseInteger(const QByteArray& text) {
    const QByteArray t = TrimLine(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // Empty text or a lone sign is no number.
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        value = value * 10 + (t[i] - '0');
        // One more than INT_MAX may pass, for "-2147483648"; stopping here also keeps the qint64
        // from overflowing on long digit strings.
        if (value > qint64(INT_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return int(value);
}
