#include "DiscFixtures.h"

#include "DriveCommands.h"
#include "platform/emudrive/EmulatedDrive.h"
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
    for (int i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<char>((i * 31 + seed * 101 + i / SectorSize) & 0xFF);
    return audio;
}

TMixedImage MakeMixedImage(const QString& dir, bool xa) {
    TMixedImage image;
    image.Iso = MakeIso(dir);
    image.DataSectors = static_cast<int>(image.Iso.size() / 2048);
    image.Audio = MakeAudio(150 + 300 + 225, 3);
    QFile bin(dir + "/mixed.bin");
    bin.open(QIODevice::WriteOnly);
    std::uint8_t sector[SectorSize];
    for (int lba = 0; lba < image.DataSectors; ++lba) {
        const auto* user = reinterpret_cast<const std::uint8_t*>(image.Iso.constData()) + lba * 2048;
        const std::uint8_t subHeader[4] = {0, 0, 0x08, 0};
        EncodeSector(sector, lba, xa ? TSectorKind::Mode2Form1 : TSectorKind::Mode1, user, subHeader);
        bin.write(reinterpret_cast<const char*>(sector), SectorSize);
    }
    bin.write(image.Audio);
    bin.close();
    auto time = [](int frames) {
        return QString("%1:%2:%3")
            .arg(frames / 4500, 2, 10, QChar('0'))
            .arg(frames / 75 % 60, 2, 10, QChar('0'))
            .arg(frames % 75, 2, 10, QChar('0'));
    };
    const int n = image.DataSectors;
    QFile cue(dir + "/mixed.cue");
    cue.open(QIODevice::WriteOnly);
    cue.write(QString("FILE \"mixed.bin\" BINARY\n"
                      "  TRACK 01 %1\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 %2\n    INDEX 01 %3\n"
                      "  TRACK 03 AUDIO\n    INDEX 01 %4\n")
                  .arg(xa ? "MODE2/2352" : "MODE1/2352", time(n), time(n + 150), time(n + 450))
                  .toUtf8());
    image.Cue = cue.fileName();
    return image;
}

std::unique_ptr<TDisc> MakeRecordedDisc(TDiscStatus status, int sectors) {
    std::unique_ptr<TDisc> disc = TDisc::Recordable(TMedium::CdR80, {}, nullptr);
    std::uint8_t sector[SectorSize];
    const std::vector<std::uint8_t> zeros(2048, 0);
    for (int lba = -150; lba < sectors; ++lba) {
        EncodeSector(sector, lba, TSectorKind::Mode1, zeros.data());
        disc->Store(lba, sector);
    }
    disc->AddTrack({1, 1, -150, 0, sectors, 4, TSectorKind::Mode1});
    disc->SetStatus(TDiscStatus::Open);
    disc->SetNextWritable(sectors + 157);
    if (status == TDiscStatus::Appendable || status == TDiscStatus::Complete)
        disc->CloseSession({1, TDisc::DefaultLeadIn, sectors, TDisc::FirstLeadOut, 0x00},
                           status == TDiscStatus::Appendable);
    if (status == TDiscStatus::Damaged)
        disc->SetStatus(TDiscStatus::Damaged);
    return disc;
}

void PrintTo(const TListedTrack& t, std::ostream* os) {
    *os << t.Number << " at " << t.Lsn << " " << t.Type.toStdString();
}

std::vector<TListedTrack> CdInfoTracks(const QString& cuePath) {
    const TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--no-analyze", "--cue-file", cuePath});
    const QRegularExpression line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (data|audio|XA|leadout))",
                                  QRegularExpression::MultilineOption);
    std::vector<TListedTrack> listed;
    for (auto it = line.globalMatch(QString::fromUtf8(info.Out)); it.hasNext();) {
        const auto m = it.next();
        listed.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
    }
    return listed;
}

std::vector<TListedTrack> TocTracks(TEmulatedDrive& drive) {
    const TReply toc = Send(drive, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
    std::vector<TListedTrack> tracks;
    for (size_t at = 4; at + 8 <= toc.Data.size(); at += 8) {
        const int number = toc.Data[at + 2] == 0xAA ? 170 : toc.Data[at + 2];
        const std::int32_t lba = Be32(toc.Data, at + 4);
        QString type = number == 170 ? "leadout" : toc.Data[at + 1] & 0x04 ? "data" : "audio";
        if (type == "data") {
            const auto b = [&](int shift) { return static_cast<std::uint8_t>(lba >> shift); };
            const TReply sector =
                Send(drive, {0xBE, 0, b(24), b(16), b(8), b(0), 0, 0, 1, 0xF8, 0, 0}, SectorSize);
            if (sector.Data.size() == SectorSize && sector.Data[15] == 2)
                type = "XA";
        }
        tracks.push_back({number, lba, type});
    }
    return tracks;
}

QString IsoVolumeId(const QString& binPath, std::int32_t first, int count, const QString& workDir) {
    const QByteArray bin = ReadAll(binPath);
    QByteArray iso;
    for (int i = 0; i < count; ++i) {
        const qint64 at = (first + i) * qint64(SectorSize);
        if (at + SectorSize > bin.size() ||
            CheckSector(reinterpret_cast<const std::uint8_t*>(bin.constData()) + at, first + i) !=
                TSectorCheck::Valid) {
            ADD_FAILURE() << "sector " << first + i << " is not a valid Mode 1 sector";
            return {};
        }
        iso += bin.mid(at + 16, 2048);
    }
    const QString isoPath = workDir + "/track.iso";
    QFile file(isoPath);
    file.open(QIODevice::WriteOnly);
    file.write(iso);
    file.close();
    const TToolResult r = RunTool("isoinfo", {"-d", "-i", isoPath});
    const QRegularExpression id("Volume id: (\\S*)");
    return id.match(QString::fromUtf8(r.Out)).captured(1);
}
