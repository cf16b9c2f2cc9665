/*
 * Serves a track as one run of bytes, whether it lies in a file or is decoded from an MP3. Open
 * works out the byte count and passes over the skipped part, Read counts FLeft down and pads with
 * zeros, and Close releases whichever source was opened.
 */
#include "engine/burn/TrackSource.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
std::mutex gFaultMutex;
// A name stays here until one close of that file consumes it.
QSet<QString> gFailingCloses;

bool CloseFails(const QString& FileName) {
    std::lock_guard lock(gFaultMutex);
    return gFailingCloses.remove(FileName);
}
} // namespace

void TTrackSource::FailNextClose(const QString& FileName) {
    std::lock_guard lock(gFaultMutex);
    gFailingCloses.insert(FileName);
}

bool TTrackSource::Open(const TTrackImageData& Track, std::int32_t SkipSectors) {
    FFileName = Track.FileName;
    FLeft = Track.DataSize > 0 ? Track.DataSize : std::int64_t(Track.SectorCount) * Track.SectorSize;
    // Clamped to the track: 150 sectors of 2,352 bytes skip 352,800 bytes, or fewer when the track
    // is shorter.
    const std::int64_t skip = std::min(FLeft, std::int64_t(SkipSectors) * Track.SectorSize);
    if (Track.FileName.endsWith(".mp3", Qt::CaseInsensitive)) {
        FMp3 = std::make_unique<TGetMP3DecodedData>(Track.FileName);
        if (!FMp3->Opened())
            return false;
        std::vector<std::uint8_t> skipped(std::size_t(std::min<std::int64_t>(skip, 1 << 20)));
        // The decoder is moved forward by decoding and discarding.
        for (std::int64_t left = skip; left > 0;) {
            const auto n = std::min<std::int64_t>(left, std::int64_t(skipped.size()));
            if (!FMp3->Read(skipped.data(), n))
                return false;
            left -= n;
        }
    } else {
        FFile.setFileName(Track.FileName);
        if (!FFile.open(QIODevice::ReadOnly) || !FFile.seek(Track.FileOffset + skip))
            return false;
    }
    FLeft -= skip;
    return true;
}

bool TTrackSource::Read(std::uint8_t* Data, int Bytes) {
    const int n = int(std::min<std::int64_t>(Bytes, FLeft));
    // With 1,000 bytes left and 2,352 asked for, the last 1,352 are zeroed and 1,000 are read.
    std::memset(Data + n, 0, std::size_t(Bytes - n));
    FLeft -= n;
    if (n == 0)
        return true;
    if (FMp3)
        return FMp3->Read(Data, n);
    return FFile.read(reinterpret_cast<char*>(Data), n) == n;
}

bool TTrackSource::Close() {
    bool closed = true;
    if (FMp3) {
        closed = FMp3->Close();
        FMp3.reset();
    } else if (FFile.isOpen()) {
        FFile.close();
        closed = FFile.error() == QFileDevice::NoError;
    } else {
        return true;
    }
    // CloseFails is called first, so that its entry is consumed even when the real close failed.
    return !CloseFails(FFileName) && closed;
}
