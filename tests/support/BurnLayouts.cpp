/*
 * Makes track files with repeatable contents together with the layout rows that describe them, and
 * checks a burned disc against those files. The rows share one builder, which works out the sector
 * count from the file size; the long track then widens its row to fit the grown file. The check
 * reads the files again, so they must stay in place and unchanged until it has run.
 */
#include "support/BurnLayouts.h"

#include "platform/runtime/AtomicFile.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
constexpr int AudioSector = 2352, LongTrackEnds = 10;

// A row over a file of Size bytes.
TTrackImageData FileRow(const QString& Path, const QString& Mode, int SectorSize, qsizetype Size,
                        int Pregap) {
    TTrackImageData t;
    t.ModeChanged = 1;
    t.FileName = Path;
    t.Mode = Mode;
    t.SectorSize = SectorSize;
    // Rounds up, so a partly filled last sector counts: 2353 bytes at 2352 a sector give 4704 /
    // 2352 = 2.
    t.SectorCount = int((Size + SectorSize - 1) / SectorSize);
    t.DataSize = Size;
    t.IndexCount = 1;
    t.Indexes[0] = TTrackIndex{1, 0, t.SectorCount, 0};
    t.Pregap = Pregap;
    return t;
}
} // namespace

TTrackImageData ImageTrack(const QString& Path, const QString& Mode, int SectorSize, const QByteArray& Data,
                           int Pregap) {
    WriteAll(Path, Data);
    return FileRow(Path, Mode, SectorSize, Data.size(), Pregap);
}

QByteArray PatternBytes(qsizetype Size, int Seed) {
    QByteArray data(Size, '\0');
    // A xorshift generator whose low byte is taken at each step. A state of zero would stay zero,
    // hence the large constant; the unsigned type lets the sum wrap around.
    std::uint32_t x = 2463534242u + std::uint32_t(Seed) * 7919u;
    for (qsizetype i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

TTrackImageData LongAudioTrack(const QString& Path, std::int64_t Sectors, int Seed) {
    TTrackImageData t =
        ImageTrack(Path, "Audio", AudioSector, PatternBytes(LongTrackEnds * AudioSector, Seed));
    QFile f(Path);
    // ReadWrite keeps the ten sectors just written, where WriteOnly would empty the file.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(Sectors * AudioSector);
    // For 1000 sectors the second pattern starts at sector 990 and ends with the file. At least 20
    // sectors are needed to keep the two ends from overlapping.
    f.seek((Sectors - LongTrackEnds) * AudioSector);
    f.write(PatternBytes(LongTrackEnds * AudioSector, Seed + 1));
    t.SectorCount = std::int32_t(Sectors);
    t.DataSize = Sectors * AudioSector;
    t.Indexes[0].Length = t.SectorCount;
    return t;
}

void ExpectDiscHolds(const TDisc& Disc, const std::vector<TTrackImageData>& Layout) {
    const std::vector<TTrack>& tracks = Disc.Tracks();
    ASSERT_GE(tracks.size(), Layout.size());
    // The layout is matched from the end, so tracks of earlier sessions are skipped: with 5 tracks
    // on the disc and 2 rows, the rows are compared with tracks 3 and 4, counted from 0.
    const std::size_t first = tracks.size() - Layout.size();
    QByteArray fromDisc(AudioSector, '\0');
    for (std::size_t k = 0; k < Layout.size(); ++k) {
        const TTrack& track = tracks[first + k];
        EXPECT_EQ(track.End - track.Start, Layout[k].SectorCount + Layout[k].Postgap) << "track " << k;
        QFile f(Layout[k].FileName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (std::int32_t i = 0; i < Layout[k].SectorCount; ++i) {
            ASSERT_TRUE(
                Disc.ReadSector(track.Start + i, reinterpret_cast<std::uint8_t*>(fromDisc.data()), nullptr))
                << "track " << k << " sector " << i;
            // Fatal, so a shifted track stops at its first wrong sector instead of reporting each
            // one. The postgap counts in the length above but its contents are not compared.
            ASSERT_EQ(fromDisc, f.read(AudioSector)) << "track " << k << " sector " << i;
        }
    }
}

std::vector<TTrackImageData> KillTestLayout(const QString& Folder) {
    const struct {
        const char* Name;
        int Sectors, Pregap;
    } tracks[] = {{"kill-track1.img", 300, 150}, {"kill-track2.img", 450, 75}};
    std::vector<TTrackImageData> layout;
    int seed = 0;
    for (const auto& t : tracks) {
        const QString path = QDir(Folder).filePath(t.Name);
        const QByteArray data = PatternBytes(qsizetype(t.Sectors) * AudioSector, ++seed);
        // A missing file has size 0 and is written. Only the size is compared, so a change to the
        // pattern does not renew files that exist already; the atomic write keeps a half-written
        // one from appearing under this name.
        if (QFileInfo(path).size() != data.size()) {
            EXPECT_TRUE(WriteFileAtomically(path, data)) << path.toStdString();
        }
        layout.push_back(FileRow(path, "Audio", AudioSector, data.size(), t.Pregap));
    }
    return layout;
}
