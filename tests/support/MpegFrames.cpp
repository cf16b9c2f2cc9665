/*
 * Composes MPEG frames and an ID3v1 tag in memory. XingFrame starts from one silent frame and
 * overwrites part of it, so both kinds get their length from the decoded header.
 */
#include "support/MpegFrames.h"

#include "audio/mpeg/MpegFrameHdr.h"

#include <QtEndian>

QByteArray SilentFrames(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int count) {
    const std::uint8_t header[4] = {0xFF, b1, b2, b3};
    TMpegFrameHdr h;
    h.Decode(header, 4);
    QByteArray frame(h.FrameLen, '\0');
    frame.replace(0, 4, QByteArray(reinterpret_cast<const char*>(header), 4));
    return frame.repeated(count);
}

QByteArray XingFrame(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int xingAt, std::uint32_t flags,
                     std::uint32_t frames) {
    QByteArray frame = SilentFrames(b1, b2, b3, 1);
    // Twelve bytes: the name, the flags at 4 and the frame count at 8, which is written whatever
    // the flags say. They replace as many bytes of the frame, so its length stays if xingAt + 12
    // lies within it.
    QByteArray xing = "Xing" + QByteArray(8, '\0');
    qToBigEndian(flags, xing.data() + 4);
    qToBigEndian(frames, xing.data() + 8);
    frame.replace(xingAt, xing.size(), xing);
    return frame;
}

QByteArray ID3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                 const QByteArray& year, const QByteArray& comment, int track, int genre) {
    auto field = [](const QByteArray& text, int length) {
        return text.left(length).leftJustified(length, ' ');
    };
    // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes. The zero before the track number is what
    // marks version 1.1.
    QByteArray tag = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
                     field(comment, 28) + QByteArray(1, '\0') + QByteArray(1, char(track)) +
                     QByteArray(1, char(genre));
    return tag;
}
