#include "engine/cdtools/TrackChunkerThread.h"

#include "engine/burn/TrackSource.h"
#include "engine/cdtools/WindowsWav.h"
#include "engine/sectors/Calculations.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sync and header in front of the user data of a raw data sector.
constexpr int RawHeaderBytes = 16;

// The bytes of one track: audio as the burn reads it (only the track's own bytes, an MP3
// decoded), data straight from its image, where a short read at the end of the file leaves
// zeros.
class TChunkSource {
public:
    bool Open(const TTrackImageData& Track) {
        FAudio = Track.Mode == QLatin1String("Audio");
        if (FAudio)
            return FTrackSource.Open(Track);
        FFile.setFileName(Track.FileName);
        return FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && FFile.seek(Track.FileOffset);
    }
    bool Read(std::uint8_t* Data, int Bytes) {
        if (FAudio)
            return FTrackSource.Read(Data, Bytes);
        return ReadTrackBlock(FFile, Data, Bytes);
    }
    bool Close() {
        if (FAudio)
            return FTrackSource.Close();
        FFile.close();
        return FFile.error() == QFileDevice::NoError;
    }

private:
    bool FAudio = false;
    TTrackSource FTrackSource;
    QFile FFile;
};

} // namespace

TrackChunker::TrackChunker(const TTrackImageData& Track, std::uint64_t RunningTotal,
                           std::int64_t TotalSectors, const QString& Folder, bool CookMode2, bool CookMode1,
                           bool AudioAsWav, int TrackNumber)
    : TTrackWorker("Chunk", RunningTotal, TotalSectors, TrackNumber, Track.SectorCount), FTrack(Track),
      FFolder(Folder), FCookMode2(CookMode2), FCookMode1(CookMode1), FAudioAsWav(AudioAsWav) {}

bool TrackChunker::KeepRaw() const {
    return (FTrack.Mode == QLatin1String("Mode1") && !FCookMode1) ||
           (FTrack.Mode == QLatin1String("Mode2") && !FCookMode2);
}

int TrackChunker::OutputSectorSize() const {
    return KeepRaw() ? RawSectorSize : GetFileSectorSizefromMode(FTrack.Mode);
}

QString TrackChunker::OutputName() const {
    const bool audio = FTrack.Mode == QLatin1String("Audio");
    const QString extension = !audio ? ".iso" : FAudioAsWav ? ".wav" : ".pcm";
    return TrackFileName(FFolder, FTrack.FileName, FTrackNumber, FTrack.Mode, OutputSectorSize(), extension);
}

void TrackChunker::Execute() {
    const QString source = FTrack.FileName, output = OutputName();
    const std::int64_t inSize = FTrack.SectorSize, outSize = OutputSectorSize();
    const bool wav = FTrack.Mode == QLatin1String("Audio") && FAudioAsWav;
    Log("Filename: " + source);
    Log("Converting " + FTrack.Mode + "/" + QString::number(inSize) + " Track " +
        QString::number(FTrackNumber) + " --> " + FTrack.Mode + "/" + QString::number(outSize));

    TChunkSource in;
    if (!in.Open(FTrack)) {
        Fail("A critical error has occurred while trying to open " + source + " for reading");
        HandOn();
        return;
    }
    auto closeSource = [&] {
        if (!in.Close())
            Fail("A critical error has occurred while trying to free " + source);
    };
    // Sectors are only ever cut down to what they hold, never made larger: a larger output
    // sector would need data the source does not have. Refused before the file exists.
    if (outSize > inSize) {
        Fail("Error - This version of the Track Splitter can not \"uncook\" tracks");
        closeSource();
        HandOn();
        return;
    }
    QFile out;
    if (!OpenOutput(output, out)) {
        Fail("A critical error has occurred while trying to open " + output + " for writing");
        closeSource();
        HandOn();
        return;
    }

    // Cooking a raw record (2,352 bytes or more) takes the user data after its sync and header.
    const bool cooking =
        !KeepRaw() && (FTrack.Mode == QLatin1String("Mode1") || FTrack.Mode == QLatin1String("Mode2"));
    const std::int64_t skip = cooking && inSize >= RawSectorSize ? RawHeaderBytes : 0;
    const std::int64_t perBlock = std::max<std::int64_t>(ChunkBlockSize / inSize, 1);
    std::vector<std::uint8_t> inBlock(std::size_t(perBlock * inSize));
    std::vector<std::uint8_t> outBlock(outSize == inSize ? 0 : std::size_t(perBlock * outSize));
    std::int64_t written = 0;
    bool writeFailed = false;
    if (wav) {
        TWavHeader header;
        BuildWavHeader(44100, 16, 0, header);
        writeFailed = !WriteWavHeader(out, header);
    }
    while (!writeFailed && FDone < FTrack.SectorCount && !Cancelled()) {
        const std::int64_t block = std::min<std::int64_t>(perBlock, FTrack.SectorCount - FDone);
        if (!in.Read(inBlock.data(), int(block * inSize))) {
            Fail("A critical error has occurred while trying to read from " + source);
            break;
        }
        const std::uint8_t* data = inBlock.data();
        if (outSize != inSize) {
            for (std::int64_t i = 0; i < block; ++i)
                std::memcpy(outBlock.data() + i * outSize, inBlock.data() + i * inSize + skip,
                            std::size_t(outSize));
            data = outBlock.data();
        }
        const qint64 bytes = block * outSize;
        if (out.write(reinterpret_cast<const char*>(data), bytes) != bytes) {
            writeFailed = true;
            break;
        }
        written += bytes;
        Advance(block);
    }
    // The header tells what the file holds, however the track ended.
    if (wav && !writeFailed && !RewriteWavSizes(out, written))
        writeFailed = true;
    if (writeFailed)
        Fail("A critical error has occurred while trying to write to " + output);
    EndOutput(out, writeFailed);
    closeSource();
    HandOn();
}
