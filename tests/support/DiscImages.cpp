/*
 * Builds disc images and reads images back through outside tools. MakeIso writes a small file tree
 * and has genisoimage pack it; MakeMixedImage puts that image before two audio tracks and keeps
 * the bytes expected of each part. CdInfoTracks and IsoVolumeId turn the tools' printed text into
 * values a test can compare. Working files have fixed names in the caller's directory, so a second
 * image made there replaces the first.
 */
#include "support/DiscImages.h"

#include "platform/emudrive/Ecma130.h"
#include "support/CueDisc.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Ecma130;

QByteArray MakeIso(const QString& dir) {
    QDir(dir).mkpath("content/sub");
    QFile text(dir + "/content/readme.txt");
    text.open(QIODevice::WriteOnly);
    text.write(QByteArray("emulated disc\n").repeated(2000));
    text.close();
    QFile data(dir + "/content/sub/data.bin");
    data.open(QIODevice::WriteOnly);
    data.write(MakeAudio(100, 7));
    data.close();
    const TToolResult r =
        RunTool("genisoimage", {"-quiet", "-r", "-V", "EMUDISC", "-o", dir + "/fs.iso", dir + "/content"});
    EXPECT_EQ(0, r.ExitCode) << r.Err.toStdString();
    return ReadAll(dir + "/fs.iso");
}

QByteArray MakeAudio(int sectors, int seed) {
    QByteArray audio(sectors * SectorSize, 0);
    // Over a 2,352-byte sector i * 31 moves on by 208 (mod 256), which alone would repeat after 16
    // sectors; the added sector number makes that 209, an odd step, so 256 sectors pass before one
    // repeats.
    for (int i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<char>((i * 31 + seed * 101 + i / SectorSize) & 0xFF);
    return audio;
}

TMixedImage MakeMixedImage(const QString& dir, bool xa) {
    TMixedImage image;
    image.Iso = MakeIso(dir);
    image.DataSectors = static_cast<int>(image.Iso.size() / 2048);
    TCueDiscLayout layout;
    layout.Tracks.push_back(CueIso(image.Iso, xa));
    layout.Tracks.push_back(CueAudio(150 + 300));
    layout.Tracks.back().Index0Frames = 150;
    layout.Tracks.push_back(CueAudio(225));
    const TCueDisc disc = MakeCueDisc(dir, layout, "mixed");
    image.Cue = disc.Cue;
    // Track 2's 450 frames include its 150 of INDEX 00, so the audio is 675 sectors, from the
    // first one after the data track.
    image.Audio = disc.Slice(image.DataSectors, 150 + 300 + 225);
    return image;
}

void PrintTo(const TListedTrack& t, std::ostream* os) {
    *os << t.Number << " at " << t.Lsn << " " << t.Type.toStdString();
}

std::vector<TListedTrack> CdInfoTracks(const QString& cuePath) {
    const TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--no-analyze", "--cue-file", cuePath});
    // The captures are number, LSN and type; the time between them is matched but dropped.
    // MultilineOption lets ^ match at each line, and lines of another form are passed over, so
    // output without tracks gives an empty list.
    const QRegularExpression line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (data|audio|XA|leadout))",
                                  QRegularExpression::MultilineOption);
    std::vector<TListedTrack> listed;
    for (auto it = line.globalMatch(QString::fromUtf8(info.Out)); it.hasNext();) {
        const auto m = it.next();
        listed.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
    }
    return listed;
}

QString IsoVolumeId(const QString& binPath, std::int32_t first, int count, const QString& workDir) {
    const QByteArray bin = ReadAll(binPath);
    QByteArray iso;
    for (int i = 0; i < count; ++i) {
        // The product is taken in 64 bits because a byte offset can pass the range of int.
        const qint64 at = (first + i) * qint64(SectorSize);
        if (at + SectorSize > bin.size() ||
            CheckSector(reinterpret_cast<const std::uint8_t*>(bin.constData()) + at, first + i) !=
                TSectorCheck::Valid) {
            ADD_FAILURE() << "sector " << first + i << " is not a valid Mode 1 sector";
            return {};
        }
        // A raw Mode 1 sector starts with 12 sync and 4 header bytes; the 2,048 after them are the
        // user data, and the error detection and correction bytes that follow are left out.
        iso += bin.mid(at + 16, 2048);
    }
    const QString isoPath = workDir + "/track.iso";
    QFile file(isoPath);
    file.open(QIODevice::WriteOnly);
    file.write(iso);
    file.close();
    const TToolResult r = RunTool("isoinfo", {"-d", "-i", isoPath});
    const QRegularExpression id("Volume id: (\\S*)");
    // Captures up to the first blank; without a match the result is empty.
    return id.match(QString::fromUtf8(r.Out)).captured(1);
}
