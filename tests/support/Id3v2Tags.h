#pragma once
// Hand-made ID3v2 tags, and a rich ID3v2.3 tag written by mutagen, for the tag reader's
// tests and the viewer's.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The bytes of a string literal, zero bytes included.
template <std::size_t N> QByteArray Raw(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

// A synchsafe 32-bit number (four bytes of 7 bits).
QByteArray Synchsafe(std::uint32_t value);
// A frame: identifier, size (plain in ID3v2.3, synchsafe in ID3v2.4), flags and data.
QByteArray Id3Frame(const QByteArray& id, const QByteArray& data, int major = 3, std::uint16_t flags = 0);
// A text frame with the encoding byte before the data.
QByteArray Id3Text(const QByteArray& id, const QByteArray& text, std::uint8_t encoding = 0, int major = 3);
// One "ETCO" event: its code and its 32-bit time stamp.
QByteArray Id3Event(std::uint8_t code, std::uint32_t stamp);
// The 10-byte header and the body after it; size defaults to the body's.
QByteArray Id3Tag(const QByteArray& body, int major = 3, std::uint8_t flags = 0, std::int64_t size = -1);
// UTF-16 bytes of a text, with its byte-order mark when bom is set.
QByteArray Utf16(const QString& text, bool littleEndian, bool bom = true);

// The pictures the rich tag carries.
struct TRichPictures {
    QByteArray Png;  // the front cover, a 16 x 8 picture
    QByteArray Jpeg; // the band logo, an 8 x 16 picture
};
const TRichPictures& RichPictures();

// An MP3 of silent frames whose ID3v2.3 tag mutagen writes: every frame kind the reader
// knows, in Latin-1 and UTF-16, two "TPE1" frames ("A" and "B"), both pictures. The
// values are listed in Id3v2Tags.cpp's script. Returns the path.
QString MakeRichId3v23(const QString& path);
