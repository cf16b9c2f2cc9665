/*
 * Finds the first MPEG frame in a byte range, checks it against the following header, then looks
 * for a frame count and an ID3v1 tag to work out the duration. LoadFromFile wraps LoadFromStream
 * and adds the file's details. Offsets count from the stream's position on entry, so the range may
 * start in mid-stream.
 */
#include "audio/mpeg/AudioInfo.h"

#include "platform/runtime/FileAge.h"
#include "platform/runtime/StreamErrors.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

int XingOffset(int version, bool mono) {
    // Each figure is the 4 header bytes plus the side information: 32 or 17 bytes for MPEG-1, 17
    // or 9 for the lower-rate versions.
    if (version == 1)
        return mono ? 21 : 36;
    return mono ? 13 : 21;
}

void TAudioInfo::Clear() {
    Header.Valid = false;
    FirstFrame = -1;
    VBR = false;
    Tag.Exists = false;
    Duration = 0;
    FileSize = -1;
    FileDate = -1;
    FileAttr = 0;
}

void TAudioInfo::LoadFromFile(const QString& fileName) {
    Clear();
    if (fileName.trimmed().isEmpty())
        return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, f.errorString());
    LoadFromStream(f, f.size());
    // Set after LoadFromStream, whose Clear would reset it to -1.
    FileSize = f.size();
    f.close();
    FileDate = FileAge(fileName);
    FileAttr = FileGetAttr(fileName);
}

void TAudioInfo::LoadFromStream(QIODevice& stream, std::int64_t size) {
    Clear();
    const std::int64_t start = stream.pos();
    if (!stream.isSequential())
        size = std::min<std::int64_t>(size, stream.size() - start);
    size = std::max<std::int64_t>(size, 0);
    auto readAt = [&](std::int64_t offset, char* into, std::int64_t count) {
        return stream.seek(start + offset) ? stream.read(into, count) : -1;
    };

    // The first frame, searched in a window of 128 bytes that moves on by 124, so that a
    // header across two reads is seen whole.
    std::uint8_t window[128];
    std::int64_t filled = std::max<std::int64_t>(
        0, readAt(0, reinterpret_cast<char*>(window), std::min<std::int64_t>(128, size)));
    std::int64_t total = filled, base = 0;
    for (;;) {
        const std::int64_t hit = Header.FindFrame(window, filled);
        if (hit >= 0) {
            FirstFrame = base + hit;
            break;
        }
        // The test on filled also keeps the move below from starting before the window.
        if (total >= ScanLimit || total >= size || filled < 4)
            break;
        std::memmove(window, window + filled - 4, 4);
        const std::int64_t n =
            stream.read(reinterpret_cast<char*>(window) + 4, std::min<std::int64_t>(124, size - total));
        if (n <= 0)
            break;
        // The second window starts at offset 124, so a hit at index 10 in it means offset 134.
        base = total - 4;
        total += n;
        filled = 4 + n;
    }
    if (FirstFrame < 0)
        Header.Valid = false;

    // Confirmed by the header of the next frame, when it lies inside.
    if (Header.Valid && FirstFrame + Header.FrameLen + 4 <= size) {
        std::uint8_t next[4];
        TMpegFrameHdr second;
        // Sync bits can turn up by chance in other data, so an unreadable or undecodable second
        // header rejects the first. Where none fits in the range, the first stands unconfirmed.
        Header.Valid = readAt(FirstFrame + Header.FrameLen, reinterpret_cast<char*>(next), 4) == 4 &&
                       second.Decode(next, 4);
    }

    if (Header.Valid) {
        const std::int64_t at = FirstFrame + XingOffset(Header.Version, Header.ChannelMode() == 3);
        char xing[12];
        if (at + 12 <= size && readAt(at, xing, 12) == 12 && std::memcmp(xing, "Xing", 4) == 0) {
            VBR = true;
            // A count the file's bytes cannot hold is cut to the most they can.
            const std::int64_t frames = xing[7] & 1
                                            ? std::min<std::int64_t>(qFromBigEndian<quint32>(xing + 8),
                                                                     Header.MostFrames(size - FirstFrame))
                                            : 0;
            // With 1152 samples a frame at 44100 Hz, 1000 frames last 26.12 s, which is stored as
            // 26000.
            Duration = Header.SampleRate > 0 ? std::int64_t(std::nearbyint(double(Header.SamplesPerFrame()) /
                                                                           Header.SampleRate * frames)) *
                                                   1000
                                             : 0;
        }
    }

    // The tag ends the range after the first frame (the whole range without one).
    const std::int64_t from = Header.Valid ? FirstFrame + Header.FrameLen : 0;
    // When the range ends inside the first frame, from lies past size and the tag stays absent.
    if (from <= size && stream.seek(start + from))
        Tag.ReadFromStream(stream, size - from);

    if (!VBR) {
        const std::int64_t audio = size - FirstFrame - (Tag.Exists ? ID3v1TagSize : 0);
        // Dividing before the factor 1000 drops the part second: 1000000 bytes at 128000 bit/s
        // give 62, stored as 62000.
        Duration = Header.Valid && Header.BitRateBps() > 0 ? audio * 8 / Header.BitRateBps() * 1000 : 0;
    }
}
