#include "audio/tags/BUId3v2.h"

#include "audio/tags/ID3v2Text.h"
#include "platform/runtime/StreamErrors.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int HeaderSize = 10;
// The body is read in pieces, so a header that declares more than the stream holds
// costs no more memory than the stream's own bytes.
constexpr qint64 BodyPiece = 64 * 1024;

// Frame flags of ID3v2.3 (second flag byte) and of ID3v2.4.
constexpr std::uint16_t V23Compressed = 0x0080, V23Encrypted = 0x0040, V23Grouped = 0x0020;
constexpr std::uint16_t V24Grouped = 0x0040, V24Compressed = 0x0008, V24Encrypted = 0x0004,
                        V24Unsynchronised = 0x0002, V24DataLength = 0x0001;

// Up to size bytes of the stream; with unsynchronisation, without the 0x00 after each
// 0xFF.
QByteArray ReadBody(QIODevice& stream, qint64 size, bool unsynchronised) {
    QByteArray body;
    bool afterFF = false;
    while (size > 0) {
        const QByteArray piece = stream.read(std::min(size, BodyPiece));
        if (piece.isEmpty())
            break;
        size -= piece.size();
        if (unsynchronised)
            RemoveUnsynchronisation(piece, afterFF, body);
        else
            body += piece;
    }
    return body;
}

} // namespace

TBUId3v2::TBUId3v2(QObject* owner) : QObject(owner) {
    Clear();
}

void TBUId3v2::SetFileName(const QString& value) {
    FTagSize = 0;
    FFileName = value;
    LoadFromFile(value);
}

void TBUId3v2::Reset() {
    FTagPresent = false;
    FTagSize = 0;
    Events.clear();
    TimeStampFormat = 0;
    Clear();
}

void TBUId3v2::Clear() {
    FVersion = 0;
    FMajor = 0;
    FUnsynchronisation = FExtendedHeader = FExperimental = false;
    FTexts.Clear();
    FWeb.Clear();
    FUserDefinedText.Clear();
    FUserDefinedWeb.Clear();
    FInvolvedPeople.Clear();
    FImages.Clear();
    FOwner.Clear();
    FPopularimeter.Clear();
    FPlayCounter = 0;
    FMusicCDIdentifier.clear();
}

void TBUId3v2::LoadFromFile(const QString& name) {
    Reset();
    if (!QFileInfo(name).isFile())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(name, file.errorString());
    if (file.size() < HeaderSize)
        return;
    LoadFromStream(file);
}

void TBUId3v2::LoadFromStream(QIODevice& stream) {
    Reset();
    const QByteArray header = stream.read(HeaderSize);
    if (header.size() < HeaderSize)
        throw EReadError();
    FTagPresent = header.startsWith("ID3");
    if (!FTagPresent)
        return;
    const auto* h = Id3Bytes(header);
    FMajor = h[3];
    FVersion = h[3] + h[4] / 100.0;
    FUnsynchronisation = h[5] & 0x80;
    FExtendedHeader = h[5] & 0x40;
    FExperimental = h[5] & 0x20;
    FTagSize = int(SynchsafeSize(h + 6));
    // Other versions lay their frames out differently: their header is all that is read.
    if (FMajor != 3 && FMajor != 4)
        return;
    // ID3v2.4 unsynchronises frame by frame, and its frame sizes count the bytes as stored.
    ReadFrames(ReadBody(stream, FTagSize, FUnsynchronisation && FMajor == 3));
}

void TBUId3v2::ReadFrames(const QByteArray& body) {
    const bool v24 = FMajor == 4;
    qsizetype pos = 0;
    if (FExtendedHeader) {
        // Its size leaves itself out in ID3v2.3 and counts itself in ID3v2.4.
        qint64 skip = body.size();
        if (body.size() >= 4)
            skip = v24 ? std::max<qint64>(SynchsafeSize(Id3Bytes(body)), 4)
                       : 4 + qint64(BigEndian32(Id3Bytes(body)));
        pos = qsizetype(std::min<qint64>(skip, body.size()));
    }
    while (body.size() - pos > HeaderSize) {
        const auto* h = Id3Bytes(body) + pos;
        const QByteArray id = body.mid(pos, 4);
        const qint64 size = v24 ? SynchsafeSize(h + 4) : BigEndian32(h + 4);
        const std::uint16_t flags = std::uint16_t((h[8] << 8) | h[9]);
        pos += HeaderSize;
        const qsizetype take = qsizetype(std::min<qint64>(size, body.size() - pos));
        QByteArrayView data(body.constData() + pos, take);
        pos += take;

        QByteArray plain;
        if (v24) {
            if (FUnsynchronisation || (flags & V24Unsynchronised)) {
                bool afterFF = false;
                RemoveUnsynchronisation(data, afterFF, plain);
                data = plain;
            }
            if (flags & (V24Compressed | V24Encrypted))
                continue;
            data = data.sliced(std::min<qsizetype>(data.size(), ((flags & V24Grouped) ? 1 : 0) +
                                                                    ((flags & V24DataLength) ? 4 : 0)));
        } else {
            if (flags & (V23Compressed | V23Encrypted))
                continue;
            data = data.sliced(std::min<qsizetype>(data.size(), (flags & V23Grouped) ? 1 : 0));
        }
        ReadFrame(id, data);
    }
}

void TBUId3v2::CheckEvent(int Position) {
    if (!Events.empty() && OnEventTiming) {
        if (Position < PreviousPosition)
            PreviousPosition = 0;
        // A handler may load another tag; the events of this call are the ones held now.
        const std::vector<TEvent> events = Events;
        const int from = PreviousPosition;
        for (const TEvent& e : events)
            if (e.TimeStamp >= from && e.TimeStamp <= Position)
                OnEventTiming(this, e.TimeStamp, e.EventType);
    }
    PreviousPosition = Position;
}
