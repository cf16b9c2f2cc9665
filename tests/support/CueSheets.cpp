/*
 * Writes CUE sheets of many forms together with the files they name. For each sheet in its table,
 * MakeSheetTable also works out the disc it stands for: its raw sectors, the rows expected of it,
 * and a plain one-BIN equivalent, whose contents cd-info reports by way of CdInfoDisc.
 * MakeRefusedSheets makes the sheets to be turned down, each with the line and words of the
 * refusal. Noise and Wave run sox for the audio, and Frames and Zeros bring it to whole 2,352-byte
 * sectors.
 */
#include "support/CueSheets.h"

#include "platform/emudrive/Ecma130.h"
#include "support/CueDisc.h"
#include "support/DiscImages.h"
#include "support/Tools.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int Raw = 2352;

// CD audio noise from sox, raw.
QByteArray Noise(const QString& dir, const QString& name, double seconds) {
    const QString path = dir + "/" + name;
    // -R makes sox's random numbers repeatable, so the noise does not change from run to run. A
    // second is 44,100 samples of 4 bytes, or 75 sectors; 2.5 seconds give 441,000 bytes, which is
    // 187.5 sectors.
    const TToolResult r =
        RunTool("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-t", "raw",
                        path, "synth", QString::number(seconds), "whitenoise", "vol", "0.5"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QByteArray bytes = ReadAll(path);
    QFile::remove(path);
    return bytes;
}

// A WAVE file of the raw CD audio, made by sox.
void Wave(const QString& path, const QByteArray& raw) {
    const QString rawPath = path + ".raw";
    WriteAll(rawPath, raw);
    const TToolResult r = RunTool(
        "sox", {"-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", rawPath, path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QFile::remove(rawPath);
}

// Frames [from, from + frames) of raw sectors, zeros past its end.
QByteArray Frames(const QByteArray& raw, std::int32_t from, std::int32_t frames) {
    // mid stops at the end of raw, and the zeros make up the difference: for a file of 187.5
    // sectors, Frames(raw, 0, 188) adds 1,176 of them. A start past the end gives zeros alone.
    QByteArray out = raw.mid(qsizetype(from) * Raw, qsizetype(frames) * Raw);
    return out + QByteArray(qsizetype(frames) * Raw - out.size(), '\0');
}

QByteArray Zeros(std::int32_t frames) {
    return QByteArray(qsizetype(frames) * Raw, '\0');
}

// Writes a case's sheet, its equivalent and what cd-info reads of it.
TSheetCase Case(const QString& dir, const QString& name, const QString& sheetName, const QByteArray& sheet,
                const QByteArray& equivalent, const QByteArray& disc, std::vector<TSheetRow> rows,
                QStringList isrc = {}) {
    TSheetCase c;
    c.Name = name;
    c.Cue = WriteAll(dir + "/" + sheetName, sheet);
    QDir().mkpath(dir + "/equivalent");
    // equivalent comes without a FILE line, which is put in front here. The names are fixed, so
    // each case needs a folder of its own, or it would overwrite the equivalent of another.
    c.Equivalent = WriteAll(dir + "/equivalent/disc.cue", "FILE \"disc.bin\" BINARY\n" + equivalent);
    WriteAll(dir + "/equivalent/disc.bin", disc);
    c.Disc = disc;
    c.Rows = std::move(rows);
    // cd-info reads the files just written, so this comes after both. Its track count then sizes
    // the list of empty ISRCs when the caller gave none.
    c.Toc = CdInfoDisc(c.Equivalent);
    c.Isrc = isrc.isEmpty() ? QStringList(qsizetype(c.Toc.Tracks.size()), QString()) : isrc;
    return c;
}

QString Folder(const QString& dir, const QString& name) {
    QDir().mkpath(dir + "/" + name);
    return dir + "/" + name;
}

} // namespace

QByteArray TSheetCase::Slice(std::int32_t lba, std::int32_t frames) const {
    return Disc.mid(qsizetype(lba) * Raw, qsizetype(frames) * Raw);
}

QByteArray UserData(const QByteArray& sectors) {
    QByteArray user;
    // A raw Mode 1 sector starts with 12 sync and 4 header bytes, so its 2,048 data bytes begin at
    // 16. A part sector at the end is left out.
    for (qsizetype at = 0; at + Raw <= sectors.size(); at += Raw)
        user += sectors.mid(at + 16, 2048);
    return user;
}

TCdInfoDisc CdInfoDisc(const QString& cue) {
    TCdInfoDisc disc;
    const TToolResult info = RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", cue});
    EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString out = QString::fromUtf8(info.Out);
    // Data tracks have neither channels nor pre-emphasis.
    static const QRegularExpression track(
        R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (audio|data|XA)\s+\S+\s+(yes|no)(?:\s+\S+\s+(yes|no))?)",
        QRegularExpression::MultilineOption);
    static const QRegularExpression leadOut(R"(^\s*170: \d\d:\d\d:\d\d\s+(\d+) leadout)",
                                            QRegularExpression::MultilineOption);
    // Capture 5 is empty for a data track, so its flag reads false; an XA track counts as not
    // audio. The lead-out line, numbered 170, has none of the three types and so does not become a
    // track.
    for (auto it = track.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        disc.Tracks.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3) == "audio",
                               m.captured(4) == "yes", m.captured(5) == "yes"});
    }
    disc.LeadOut = leadOut.match(out).captured(1).toInt();
    // The pattern matches either a heading or a field, and entry carries the last heading on to
    // the fields below it: 0 for the disc, 3 after "CD-TEXT for Track 3:". Fields before the first
    // heading are passed over, as entry is still -1.
    int entry = -1;
    static const QRegularExpression text(R"(^CD-TEXT for (Disc|Track\s+(\d+)):|^\s+(TITLE|PERFORMER): (.*)$)",
                                         QRegularExpression::MultilineOption);
    for (auto it = text.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty())
            entry = m.captured(1) == "Disc" ? 0 : m.captured(2).toInt();
        else if (entry >= 0)
            (m.captured(3) == "TITLE" ? disc.Titles : disc.Performers)[entry] = m.captured(4);
    }
    return disc;
}

bool HaveSheetTools() {
    return HaveTool("sox") && HaveTool("cd-info") && HaveTool("genisoimage");
}

// dir must exist, as sox writes into it before a folder is made. Each block below fills its own
// folder and adds one case; a row is a track's first sector and its length in sectors.
std::vector<TSheetCase> MakeSheetTable(const QString& dir) {
    std::vector<TSheetCase> table;
    // Three tracks of noise: 225 frames, 187.5 and 127.5 (a run of sectors that ends half way
    // into a sector is rounded to the even count, up for both; the rest of the sector is zeros).
    const QByteArray one = Noise(dir, "one", 3.0), two = Noise(dir, "two", 2.5),
                     three = Noise(dir, "three", 1.7);
    // The first two parts are filled up to whole sectors so that the next track starts on a sector
    // border, while the third keeps its half sector: the file has 540.5 sectors, and the disc read
    // from it 541.
    const QByteArray album = Frames(one, 0, 225) + Frames(two, 0, 188) + three;
    const QByteArray albumDisc = Frames(album, 0, 541);
    const QByteArray albumToc =
        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n"
        "    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:38\n";
    // A track's row starts at its INDEX 00 where the file holds one: track 1 stops at 150
    // (00:02:00) and not at 225, and track 2 takes the 75 pregap sectors and its own 188, 263 in
    // all. Track 3 starts at 413 (00:05:38).
    const std::vector<TSheetRow> albumRows = {{0, 150}, {150, 263}, {413, 128}};
    {
        const QString d = Folder(dir, "named-otherwise");
        WriteAll(d + "/Greatest Hits - Album.bin", album);
        const QByteArray sheet =
            "REM GENRE Rock\nREM DATE 2001\nREM COMMENT \"ExactAudioCopy v1.0\"\n"
            "CATALOG 0724384960650\nPERFORMER \"The Band\"\nTITLE \"Greatest Hits\"\n"
            "FILE \"Greatest Hits - Album.bin\" BINARY\n"
            "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"The Band\"\n"
            "    ISRC USRC17607839\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    FLAGS DCP PRE\n"
            "    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n"
            "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    FLAGS DCP\n    INDEX 01 00:05:38\n";
        // REM, CATALOG and ISRC are left out here; the ISRCs go to Case as a list with one entry
        // per track, empty where the sheet has none.
        const QByteArray equivalent =
            "PERFORMER \"The Band\"\nTITLE \"Greatest Hits\"\n"
            "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"The Band\"\n"
            "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    FLAGS DCP PRE\n"
            "    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n"
            "    TITLE \"Three\"\n    FLAGS DCP\n    INDEX 01 00:05:38\n";
        table.push_back(
            Case(d, "a BIN named otherwise than its sheet, with CD-Text, FLAGS, ISRC, CATALOG and REM",
                 "album.cue", sheet, equivalent, albumDisc, albumRows, {"USRC17607839", "", ""}));
    }
    {
        const QString d = Folder(dir, "lower-case");
        WriteAll(d + "/music.bin", album);
        // A hex escape takes in all hex digits that follow, so the text after the byte order mark
        // must not start with a letter from a to f; the r of rem ends it.
        const QByteArray sheet =
            "\xEF\xBB\xBFrem written by hand\r\nfile music.bin binary\r\n  track 01 audio\r\n"
            "    index 01 00:00:00\r\n  Track 02 Audio\r\n    Index 00 00:02:00\r\n"
            "    Index 01 00:03:00\r\n  track 03 audio\r\n    index 01 00:05:38\r\n";
        table.push_back(Case(d, "lower-case keywords, an unquoted name, CR LF and a byte order mark",
                             "sheet.cue", sheet, albumToc, albumDisc, albumRows));
    }
    // One file a track: 225, 187.5 (rounded up to 188) and 127.5 (up to 128) frames.
    const QByteArray perTrackDisc = Frames(one, 0, 225) + Frames(two, 0, 188) + Frames(three, 0, 128);
    // The disc's bytes equal albumDisc, but the indexes differ: track 2's file starts at 225, so
    // its INDEX 00 is at 00:03:00 and its INDEX 01, a second into the file, at 00:04:00 (300).
    const QByteArray perTrackToc = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                   "    INDEX 00 00:03:00\n    INDEX 01 00:04:00\n  TRACK 03 AUDIO\n"
                                   "    INDEX 01 00:05:38\n";
    const std::vector<TSheetRow> perTrackRows = {{0, 225}, {225, 188}, {413, 128}};
    const auto perTrackSheet = [](const char* one, const char* two, const char* three, const char* type) {
        return QString("FILE \"%1\" %4\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"%2\" %4\n  TRACK 02 AUDIO\n"
                       "    INDEX 00 00:00:00\n    INDEX 01 00:01:00\nFILE \"%3\" %4\n  TRACK 03 AUDIO\n"
                       "    INDEX 01 00:00:00\n")
            .arg(one, two, three, type)
            .toUtf8();
    };
    {
        const QString d = Folder(dir, "bin-per-track");
        WriteAll(d + "/01.bin", one);
        WriteAll(d + "/02.bin", two);
        WriteAll(d + "/03.bin", three);
        table.push_back(Case(d, "one BIN per track", "per-track.cue", perTrackSheet("01.bin", "02.bin", "03.bin", "BINARY"),
                             perTrackToc, perTrackDisc, perTrackRows));
    }
    {
        const QString d = Folder(dir, "wave-per-track");
        Wave(d + "/01 One.wav", one);
        Wave(d + "/02 Two.wav", two);
        Wave(d + "/03 Three.wav", three);
        table.push_back(Case(d, "one WAVE file per track, made by sox", "waves.cue",
                             perTrackSheet("01 One.wav", "02 Two.wav", "03 Three.wav", "WAVE"), perTrackToc,
                             perTrackDisc, perTrackRows));
    }
    {
        // Track 2's INDEX 00 lies at the end of track 1's file, as some rippers write them.
        const QString d = Folder(dir, "gap-in-the-file-before");
        Wave(d + "/01.wav", one);
        Wave(d + "/02.wav", two);
        Wave(d + "/03.wav", three);
        // Times count within the file named last. Track 2 has its INDEX 00 at 150 in 01.wav and
        // its INDEX 01 at the start of 02.wav, sector 225; track 3's INDEX 00 is 150 sectors into
        // 02.wav, so at 375, which is 00:05:00 in the equivalent.
        const QByteArray sheet = "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\nFILE \"02.wav\" WAVE\n"
                                 "    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 00 00:02:00\n"
                                 "FILE \"03.wav\" WAVE\n    INDEX 01 00:00:00\n";
        const QByteArray equivalent = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                      "    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n"
                                      "    INDEX 00 00:05:00\n    INDEX 01 00:05:38\n";
        TSheetCase c = Case(d, "INDEX 00 in the file before, one WAVE file per track", "gaps.cue", sheet,
                            equivalent, perTrackDisc, {});
        c.Importable = false;
        table.push_back(c);
    }
    {
        // The disc: track 1, 75 generated sectors, track 2 and 30 more, track 3.
        const QString d = Folder(dir, "pregap-postgap");
        WriteAll(d + "/gaps.bin", album);
        // PREGAP and POSTGAP sectors are not in the file, so the sheet's times run on without
        // them: track 3 is at 413 in the file but at 413 + 75 + 30 = 518 (00:06:68) on the disc.
        const QByteArray sheet = "FILE \"gaps.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:03:00\n"
                                 "    POSTGAP 00:00:30\n  TRACK 03 AUDIO\n    INDEX 01 00:05:38\n";
        const QByteArray equivalent = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                      "    INDEX 00 00:03:00\n    INDEX 01 00:04:00\n  TRACK 03 AUDIO\n"
                                      "    INDEX 01 00:06:68\n";
        const QByteArray disc =
            Frames(album, 0, 225) + Zeros(75) + Frames(album, 225, 188) + Zeros(30) + Frames(album, 413, 128);
        // The generated sectors belong to no row: track 1 ends at 225 and track 2 starts at 300;
        // it ends at 488, and track 3 starts 30 sectors later.
        table.push_back(Case(d, "PREGAP and POSTGAP", "gaps.cue", sheet, equivalent, disc,
                             {{0, 225}, {300, 188}, {518, 128}}));
    }
    {
        // An ISO image as a Mode 1 track of 2,048-byte sectors, then audio after a 2-second
        // PREGAP; in the equivalent the ISO's sectors are whole raw Mode 1 sectors.
        const QString d = Folder(dir, "mixed-mode");
        const QByteArray iso = MakeIso(d + "/iso");
        const std::int32_t data = std::int32_t(iso.size() / 2048);
        WriteAll(d + "/data.iso", iso);
        WriteAll(d + "/audio.bin", Frames(one, 0, 225) + two);
        const QByteArray sheet = "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                                 "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n"
                                 "    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:03:00\n";
        // The image's size sets the later times: 150 pregap sectors follow its data sectors, track
        // 2 starts at data + 150, and track 3, 225 sectors on, at data + 375.
        const QByteArray equivalent =
            "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 " +
            CueMsf(data).toLatin1() + "\n    INDEX 01 " + CueMsf(data + 150).toLatin1() +
            "\n  TRACK 03 AUDIO\n    INDEX 01 " + CueMsf(data + 375).toLatin1() + "\n";
        QByteArray disc;
        for (std::int32_t lba = 0; lba < data; ++lba) {
            QByteArray sector(Raw, '\0');
            Ecma130::EncodeSector(
                reinterpret_cast<std::uint8_t*>(sector.data()), lba, Ecma130::TSectorKind::Mode1,
                reinterpret_cast<const std::uint8_t*>(iso.constData()) + qsizetype(lba) * 2048);
            disc += sector;
        }
        disc += Zeros(150) + Frames(one, 0, 225) + Frames(two, 0, 188);
        table.push_back(Case(d, "a mixed-mode disc: an ISO image, then audio", "mixed.cue", sheet, equivalent,
                             disc, {{0, data}, {data + 150, 225}, {data + 375, 188}}));
    }
    {
        const QString d = Folder(dir, "99-tracks");
        // 99 seconds are exactly 7,425 sectors, so each of the 99 tracks gets 75 with no padding,
        // and the noise itself is the disc.
        const QByteArray noise = Noise(dir, "long", 99.0);
        WriteAll(d + "/long.bin", noise);
        QByteArray sheet = "FILE \"long.bin\" BINARY\n", equivalent;
        std::vector<TSheetRow> rows;
        for (int t = 1; t <= 99; ++t) {
            const QByteArray track = QString("  TRACK %1 AUDIO\n    INDEX 01 %2\n")
                                         .arg(t, 2, 10, QChar('0'))
                                         .arg(CueMsf((t - 1) * 75))
                                         .toLatin1();
            sheet += track;
            equivalent += track;
            rows.push_back({(t - 1) * 75, 75});
        }
        table.push_back(Case(d, "99 tracks", "long.cue", sheet, equivalent, noise, rows));
    }
    {
        const QString d = Folder(dir, "one-sector");
        const QByteArray bin = Frames(one, 0, 225) + Frames(two, 0, 188);
        WriteAll(d + "/short.bin", bin);
        const QByteArray sheet =
            "FILE \"short.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:02:01\n"
            "  TRACK 04 AUDIO\n    INDEX 01 00:04:00\n";
        // The sheet without its FILE line serves as the equivalent, since Case adds one. 00:02:01
        // is sector 151, one after track 2's start, and the last track runs from 300 to the end of
        // the 413 sectors.
        table.push_back(Case(d, "a track of one sector", "short.cue", sheet,
                             sheet.mid(sheet.indexOf('\n') + 1), bin,
                             {{0, 150}, {150, 1}, {151, 149}, {300, 113}}));
    }
    return table;
}

std::vector<TRefusedSheet> MakeRefusedSheets(const QString& dir) {
    const QString d = Folder(dir, "refused");
    const QByteArray audio = QByteArray(300 * Raw, '\x11');
    WriteAll(d + "/a.bin", audio);
    QDir().mkpath(d + "/folder.bin");
    const TToolResult wave = RunTool(
        "sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", d + "/48k.wav", "synth", "1", "sine", "440"});
    EXPECT_EQ(wave.ExitCode, 0) << wave.Err.toStdString();
    WriteAll(d + "/song.mp3", "ID3\x03");
    QByteArray hundred = "FILE \"a.bin\" BINARY\n";
    // One sector a track keeps all 100 within the 300 sectors of a.bin, so it is the track number
    // alone that is out of range.
    for (int t = 1; t <= 100; ++t)
        hundred += QString("  TRACK %1 AUDIO\n    INDEX 01 %2\n")
                       .arg(t, 2, 10, QChar('0'))
                       .arg(CueMsf(t - 1))
                       .toLatin1();
    const auto track = [](const char* file, const char* type = "BINARY") {
        return QByteArray("FILE \"") + file + "\" " + type + "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    };
    const std::vector<std::pair<TRefusedSheet, QByteArray>> sheets = {
        {{"a missing file", "missing", 1, "The file \"gone.bin\" is missing"}, track("gone.bin")},
        {{"a device", "device", 1, "\"/dev/zero\" is a device"}, track("/dev/zero")},
        {{"a folder", "directory", 1, "\"folder.bin\" leads to"}, track("folder.bin")},
        {{"a file shorter than its tracks", "short", 5, "Track 2 starts past the end of"},
         track("a.bin") + "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n"},
        {{"a track past 99", "hundred", 200, "track numbers run from 1 to 99"}, hundred},
        {{"an MP3 file", "mp3", 1, "\"song.mp3\" is an MP3 file"}, track("song.mp3", "MP3")},
        {{"a WAVE file that is not CD audio", "wave", 1,
          "\"48k.wav\" holds PCM, 48,000 Hz, 16-bit, stereo audio"},
         track("48k.wav", "WAVE")},
    };
    std::vector<TRefusedSheet> refused;
    for (const auto& [sheet, text] : sheets) {
        TRefusedSheet r = sheet;
        r.Cue = WriteAll(d + "/" + sheet.Cue + ".cue", text);
        // A reader that fell back on the BIN named like the sheet would find audio of full length
        // here, and the refusal would fail to show.
        WriteAll(d + "/" + sheet.Cue + ".bin", audio); // what no sheet names
        refused.push_back(r);
    }
    return refused;
}
