#include "engine/layout/Cue.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr std::int64_t Raw = 2352;

// A folder holding a sheet and its image files.
class TCueFolder {
public:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // An image of the given size (sparse: big images cost nothing).
    void Image(const QString& name, std::int64_t bytes) const {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(bytes));
    }
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A WAV of CD audio (or of the given rate) whose data payload (of `bytes` bytes) starts at
    // byte 60: an 18-byte "fmt " chunk and an odd-sized "LIST" chunk (padded) come first.
    void Wave(const QString& name, std::int64_t bytes, quint32 rate = 44100) const {
        auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
        const QByteArray format =
            le16(1) + le16(2) + le32(rate) + le32(rate * 4) + le16(4) + le16(16) + le16(0);
        QByteArray head = "RIFF" + le32(0) + "WAVE" + "fmt " + le32(18) + format + "LIST" + le32(5) +
                          "abcde" + QByteArray(1, '\0') + "data" + le32(quint32(bytes));
        Write(name, head + QByteArray(int(bytes), '\0'));
    }

private:
    QTemporaryDir FDir;
};

struct TExpected {
    int number;
    const char* mode;
    int sectorSize;
    std::int64_t fileOffset;
    int sectorCount;
    int pregap, postgap;
    std::vector<int> indexLengths; // with an INDEX 00 the first is its length
    bool hasIndex0 = false;
    std::int64_t dataSize = -1; // sectorCount × sectorSize unless given
};

std::vector<TCueTrackList> Import(const QString& sheet) {
    std::vector<TCueTrackList> result;
    EXPECT_FALSE(ParseCueFile(sheet, result));
    return result;
}

void ExpectTracks(const TCueTrackList& tracks, const std::vector<TExpected>& expected) {
    ASSERT_EQ(tracks.size(), expected.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(i);
        const TTrackImageData& t = tracks[i];
        const TExpected& e = expected[i];
        EXPECT_EQ(t.TrackNumber, e.number);
        EXPECT_EQ(t.Mode, e.mode);
        EXPECT_EQ(t.SectorSize, e.sectorSize);
        EXPECT_EQ(t.FileOffset, e.fileOffset);
        EXPECT_EQ(t.SectorCount, e.sectorCount);
        EXPECT_EQ(t.DataSize, e.dataSize >= 0 ? e.dataSize : std::int64_t(e.sectorCount) * e.sectorSize);
        EXPECT_EQ(t.EndOffset, e.fileOffset + t.DataSize);
        EXPECT_EQ(t.Pregap, e.pregap);
        EXPECT_EQ(t.Postgap, e.postgap);
        EXPECT_EQ(t.HasIndex0, e.hasIndex0 ? 1 : 0);
        ASSERT_EQ(t.IndexCount, int(e.indexLengths.size()));
        for (int k = 0; k < t.IndexCount; ++k) {
            EXPECT_EQ(t.Indexes[std::size_t(k)].Length, e.indexLengths[std::size_t(k)]) << "index " << k;
            EXPECT_EQ(t.Indexes[std::size_t(k)].Start, k == 0 ? 0 : e.indexLengths[std::size_t(k - 1)]);
        }
    }
}

// "m:ss.ff" of cuebreakpoints as frames.
int BreakpointFrames(const QString& text) {
    const QStringList parts = text.split(QRegularExpression("[:.]"));
    return parts[0].toInt() * 4500 + parts[1].toInt() * 75 + parts[2].toInt();
}

// The independent readers of a sheet agree with the import on where each track lies in its
// file. They read a copy of the sheet in upper case (neither reads lower-case keywords)
// without POSTGAP lines (cd-info refuses them; they hold no position in the file). Their
// conventions: both place a track at its INDEX 01 and ignore PREGAP (a gap the burn
// generates, not held in the file). cuebreakpoints lists the cuts between tracks as
// positions in each track's own file, leaving out cuts at 0 (where a per-track file
// starts); with --prepend-gaps a cut lies at INDEX 00 where one exists, and the first
// track's start is listed too when its file holds something before it. cd-info reads
// sheets of one image only, found under the sheet's own name (so the copy's image is a
// link named like it); it lists every track and the lead-out at the end of the file in
// whole 2,352-byte sectors, dropping a partial last sector that the import rounds up.
void ExpectOraclesAgree(const TCueFolder& folder, const QByteArray& sheet, const TCueTrackList& tracks) {
    if (!HaveTool("cuebreakpoints") || !HaveTool("cd-info"))
        return;
    QByteArray copy;
    for (const QByteArray& line : sheet.toUpper().split('\n'))
        if (!line.trimmed().startsWith("POSTGAP"))
            copy += line + '\n';
    folder.Write("oracle.cue", copy);
    const QString oracle = folder.Path("oracle.cue");

    std::vector<int> index01, first;
    bool oneFile = true;
    for (const TTrackImageData& t : tracks) {
        int start = t.EndSector - t.SectorCount;
        first.push_back(start);
        index01.push_back(start + t.Index0Length());
        oneFile = oneFile && t.FileName == tracks[0].FileName;
    }
    for (bool prepend : {false, true}) {
        QStringList args = {oracle};
        if (prepend)
            args.prepend("--prepend-gaps");
        TToolResult r = RunTool("cuebreakpoints", args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        std::vector<int> points, ours;
        for (const QString& line : QString::fromUtf8(r.Out).split('\n', Qt::SkipEmptyParts))
            points.push_back(BreakpointFrames(line));
        if (prepend && first[0] > 0)
            ours.push_back(first[0]);
        for (std::size_t i = 1; i < tracks.size(); ++i)
            if (int cut = prepend ? first[i] : index01[i]; cut > 0)
                ours.push_back(cut);
        EXPECT_EQ(points, ours) << "prepend " << prepend;
    }
    if (!oneFile)
        return;
    QFile::link(tracks[0].FileName, folder.Path("oracle.bin"));
    TToolResult r = RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", oracle});
    ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
    static const QRegularExpression row("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) (\\w+)",
                                        QRegularExpression::MultilineOption);
    std::vector<int> lsns, ours = index01;
    ours.push_back(int(QFileInfo(tracks[0].FileName).size() / Raw));
    for (auto it = row.globalMatch(QString::fromUtf8(r.Out)); it.hasNext();)
        lsns.push_back(it.next().captured(2).toInt());
    EXPECT_EQ(lsns, ours) << r.Out.toStdString();
}
} // namespace

// Single-file sheets, checked field by field and against cuebreakpoints and cd-info (which
// looks for the image under the sheet's own name, so each image is named after its sheet).
TEST(CueImport, SingleFileSheets) {
    struct {
        const char* name;
        const char* sheet;
        std::int64_t imageBytes;
        std::vector<TExpected> tracks;
    } cases[] = {
        {"one audio track",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         10584000,
         {{1, "Audio", 2352, 0, 4500, 0, 0, {4500}}}},
        {"data, then audio with INDEX 00",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 00 10:00:00\n    INDEX 01 10:02:00\n",
         46000 * Raw,
         {{1, "Mode1", 2352, 0, 45000, 0, 0, {45000}},
          {2, "Audio", 2352, 45000 * Raw, 1000, 0, 0, {150, 850}, true}}},
        {"lower case, with CATALOG and other keywords",
         "catalog 0000000000000\nrem COMMENT x\ntitle \"t\"\nfile \"a.bin\" binary\n  track 01 mode1/2048\n"
         "    flags dcp\n    index 01 00:00:00\n",
         300 * 2048,
         {{1, "Mode1", 2048, 0, 300, 0, 0, {300}}}},
        {"gaps and several indexes",
         "FILE \"a.bin\" BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:00:00\r\nPOSTGAP 00:02:00\r\n"
         "TRACK 02 AUDIO\r\nPREGAP 00:03:00\r\nINDEX 01 00:10:00\r\nINDEX 02 00:12:00\r\nINDEX 03 "
         "00:12:10\r\n"
         "TRACK 03 AUDIO\r\nINDEX 00 00:20:00\r\nINDEX 01 00:20:50\r\n",
         2000 * Raw,
         {{1, "Mode2", 2352, 0, 750, 0, 150, {750}},
          {2, "Audio", 2352, 750 * Raw, 750, 225, 0, {150, 10, 590}},
          {3, "Audio", 2352, 1500 * Raw, 500, 0, 0, {50, 450}, true}}},
        {"a first track that starts after the head of the file",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n",
         1000 * Raw,
         {{1, "Audio", 2352, 150 * Raw, 600, 0, 0, {600}}, {2, "Audio", 2352, 750 * Raw, 250, 0, 0, {250}}}},
        {"Mode 2 sectors of 2,336 bytes, a partial last sector rounded up: its data ends with the file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
         100 * 2336 + 1200,
         {{1, "Mode2", 2336, 0, 101, 0, 0, {101}, false, 100 * 2336 + 1200}}},
        {"two tracks, the last one's partial sector rounded up",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         200 * Raw + 2000,
         {{1, "Audio", 2352, 0, 75, 0, 0, {75}},
          {2, "Audio", 2352, 75 * Raw, 126, 0, 0, {126}, false, 125 * Raw + 2000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCueFolder folder;
        folder.Image("a.bin", c.imageBytes);
        folder.Write("a.cue", c.sheet);
        std::vector<TCueTrackList> result = Import(folder.Path("a.cue"));
        ASSERT_EQ(result.size(), 1u);
        ExpectTracks(result[0], c.tracks);
        EXPECT_EQ(result[0][0].FileName, folder.Path("a.bin"));
        EXPECT_EQ(result[0][0].FileType, "BINARY");
        ExpectOraclesAgree(folder, c.sheet, result[0]);
    }
}

TEST(CueImport, SeveralFilesNamesAndWaves) {
    TCueFolder folder;
    folder.Image("my disc image.bin", 200 * Raw);
    folder.Image("sub/track2.bin", 300 * Raw);
    folder.Image("Track3.BIN", 100 * Raw);
    folder.Wave("four.wav", 75 * Raw + 4);
    const QByteArray sheet =
        "REM before any FILE\nPERFORMER \"p\"\n"
        "FILE \"my disc image.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
        "FILE \"sub\\track2.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:01:00\n"
        "FILE \"/elsewhere/track3.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
        "FILE \"four.wav\" WAVE\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n";
    folder.Write("x.cue", sheet);
    std::vector<TCueTrackList> result = Import(folder.Path("x.cue"));
    ASSERT_EQ(result.size(), 4u);
    // Each FILE has its own offsets, from the start of its own file (a WAV's data payload).
    ExpectTracks(result[0], {{1, "Audio", 2352, 0, 200, 0, 0, {200}}});
    ExpectTracks(result[1], {{2, "Audio", 2352, 0, 300, 0, 0, {75, 225}, true}});
    ExpectTracks(result[2], {{3, "Audio", 2352, 0, 100, 0, 0, {100}}});
    ExpectTracks(result[3], {{4, "Audio", 2352, 60, 75, 0, 0, {75}}});
    EXPECT_EQ(result[0][0].FileName, folder.Path("my disc image.bin")); // quotes gone, blanks kept
    EXPECT_EQ(result[1][0].FileName, folder.Path("sub/track2.bin"));    // backslash as separator
    EXPECT_EQ(result[2][0].FileName, folder.Path("Track3.BIN"));        // found without regard to case
    EXPECT_EQ(result[3][0].FileType, "WAVE");
    TCueTrackList all;
    for (const TCueTrackList& tracks : result)
        all.insert(all.end(), tracks.begin(), tracks.end());
    ExpectOraclesAgree(folder, sheet, all);
}

// The same two tracks however the sheet's lines are laid out: line ends of any system, tabs
// and runs of blanks between words, blanks at either end of a line, empty lines, a byte order
// mark, and a name holding blanks whether quoted or not.
TEST(CueImport, WhitespaceAsEditorsLeaveIt) {
    const std::pair<const char*, QByteArray> sheets[] = {
        {"CR line ends", "FILE \"my image.bin\" BINARY\rTRACK 01 AUDIO\rINDEX 01 00:00:00\rTRACK 02 AUDIO\r"
                         "INDEX 00 00:01:00\rINDEX 01 00:02:00\r"},
        {"tabs, runs of blanks, blanks at the ends, empty lines and CR LF",
         "\t FILE\t\"my image.bin\"  \tBINARY \r\n\r\n  \t\r\n\tTRACK\t01   "
         "AUDIO\t\r\n\t\tINDEX\t01\t00:00:00 "
         "\r\n TRACK 02\tAUDIO\n   INDEX  00  00:01:00\t\n   INDEX 01 00:02:00"},
        {"a byte order mark and an unquoted name with blanks",
         "\xEF\xBB\xBF  FILE my image.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "INDEX 00 00:01:00\nINDEX 01 00:02:00\n"},
    };
    for (const auto& [name, sheet] : sheets) {
        SCOPED_TRACE(name);
        TCueFolder folder;
        folder.Image("my image.bin", 300 * Raw);
        folder.Write("a.cue", sheet);
        std::vector<TCueTrackList> result = Import(folder.Path("a.cue"));
        ASSERT_EQ(result.size(), 1u);
        ExpectTracks(result[0], {{1, "Audio", 2352, 0, 75, 0, 0, {75}},
                                 {2, "Audio", 2352, 75 * Raw, 225, 0, 0, {75, 150}, true}});
        EXPECT_EQ(result[0][0].FileName, folder.Path("my image.bin"));
    }
}

TEST(CueImport, AMissingImageIsAskedForAndItsSegmentSkippedWhenNotGiven) {
    TCueFolder folder;
    folder.Image("a.bin", 100 * Raw);
    folder.Image("elsewhere/found.img", 50 * Raw);
    folder.Write("x.cue", "FILE \"missing.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                          "FILE \"a.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    const QString notFound =
        "Unable to find image file!  The operation to import tracks for this FILE command "
        "segment of the Cue has been aborted.";
    { // cancelled: the other segment is still imported
        TScriptedDialogs dialogs;
        dialogs.AnswerCancel();
        dialogs.Answer(mrOk);
        std::vector<TCueTrackList> result = Import(folder.Path("x.cue"));
        ASSERT_EQ(result.size(), 2u);
        EXPECT_TRUE(result[0].empty());
        ASSERT_EQ(result[1].size(), 1u);
        EXPECT_EQ(dialogs.Texts(),
                  (QStringList{"missing.bin not found.  Please specify location.", notFound}));
        EXPECT_EQ(dialogs.Shown()[0].Filter,
                  "BIN, RAW, ISO and PCM files|*.BIN; *.RAW; *.ISO; *.PCM|All Files|*.*");
    }
    { // a file that cannot be opened is the same as none
        TScriptedDialogs dialogs;
        dialogs.AnswerFile(folder.Path("nothing/here.bin"));
        dialogs.Answer(mrOk);
        std::vector<TCueTrackList> result = Import(folder.Path("x.cue"));
        EXPECT_TRUE(result[0].empty());
        EXPECT_EQ(dialogs.Texts().last(), notFound);
    }
    { // a name holding a NUL names no file, not the file named by the part before it
        folder.Write("nul.cue",
                     QByteArray("FILE \"a.bin\0x\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 55));
        TScriptedDialogs dialogs;
        dialogs.AnswerCancel();
        dialogs.Answer(mrOk);
        std::vector<TCueTrackList> result = Import(folder.Path("nul.cue"));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(result[0].empty());
        EXPECT_EQ(dialogs.Texts().last(), notFound);
    }
    { // the chosen file serves the segment
        TScriptedDialogs dialogs;
        dialogs.AnswerFile(folder.Path("elsewhere/found.img"));
        std::vector<TCueTrackList> result = Import(folder.Path("x.cue"));
        ASSERT_EQ(result[0].size(), 1u);
        EXPECT_EQ(result[0][0].FileName, folder.Path("elsewhere/found.img"));
        EXPECT_EQ(result[0][0].SectorCount, 50);
    }
}

TEST(CueImport, BadSheetsImportNothingAndSayWhereAndWhy) {
    struct {
        const char* name;
        const char* sheet; // a FILE line naming a 1,000-sector image comes first unless the sheet has its own
        const char* why;   // with the line it names, when it names one ("Line 3: ...")
    } cases[] = {
        {"non-numeric time", "TRACK 01 AUDIO\nINDEX 01 00:0x:00\n",
         "Line 3: \"00:0x:00\" is not a time of the form mm:ss:ff."},
        {"seconds out of range", "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "Line 3: \"00:60:00\" is not a time"},
        {"frames out of range", "TRACK 01 AUDIO\nPREGAP 00:00:75\nINDEX 01 00:00:00\n",
         "Line 3: \"00:00:75\" is not"},
        {"non-numeric track number", "TRACK A1 AUDIO\nINDEX 01 00:00:00\n", "\"A1\", which is not a number"},
        {"track number out of range", "TRACK 100 AUDIO\nINDEX 01 00:00:00\n",
         "Line 2: track numbers run from 1 to 99."},
        {"track numbers that do not follow each other",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n",
         "Line 4: Track 3 does not follow track 1."},
        {"non-numeric index number", "TRACK 01 AUDIO\nINDEX x 00:00:00\n", "\"x\", which is not a number"},
        {"no INDEX 01", "TRACK 01 AUDIO\nINDEX 00 00:00:00\n", "Line 2: Track 1 has no INDEX 01."},
        {"sector size 0", "TRACK 01 MODE1/0\nINDEX 01 00:00:00\n",
         "Tracks of type MODE1/0 are not supported"},
        {"unsupported mode", "TRACK 01 CDG\nINDEX 01 00:00:00\n", "Tracks of type CDG are not supported"},
        {"unsupported size", "TRACK 01 AUDIO/2048\nINDEX 01 00:00:00\n", "are not supported"},
        {"index before any track", "INDEX 01 00:00:00\nTRACK 01 AUDIO\n", "comes before the first TRACK"},
        {"indexes out of order", "TRACK 01 AUDIO\nINDEX 01 00:05:00\nINDEX 02 00:04:00\n",
         "Line 4: INDEX 02 at 00:04:00 does not follow the index before it."},
        {"track past the end of the file",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         "Line 5: Track 2 starts past the end of"},
        {"tracks out of order", "TRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         "Line 5: INDEX 01 at 00:01:00 does not follow the index before it."},
        {"index past the end of the track", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:20:00\n",
         "Line 4: INDEX 02 of track 1 lies at or past the end of"},
        {"no track at all", "REM nothing\n", "The sheet holds no TRACK."},
        {"no FILE at all", "!TRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "Line 1: TRACK comes before the first FILE."},
        {"an MP3 file", "!FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "\"a.mp3\" is an MP3 file"},
        {"a WAVE file without data", "!FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "is not a WAVE file with a format and a data chunk."},
        {"a WAVE file that is not CD audio", "!FILE \"b.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "Line 1: \"b.wav\" holds PCM, 48,000 Hz, 16-bit, stereo audio"},
        {"a data track in a WAVE file", "!FILE \"b.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "Line 2: Track 1 is a data track in a WAVE file"},
        {"a folder", "!FILE \"sub\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "which is a folder"},
        {"a device", "!FILE \"/dev/zero\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "Line 1: \"/dev/zero\" is a device"},
        {"a track running on into the next file",
         "!FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:10:00\n"
         "FILE \"c.bin\" BINARY\nINDEX 01 00:00:00\n",
         "Line 4: Track 2 runs on from one FILE into the next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCueFolder folder;
        folder.Image("a.bin", 1000 * Raw);
        folder.Image("c.bin", 1000 * Raw);
        folder.Image("sub/x", 0);
        folder.Write("a.mp3", "ID3");
        folder.Write("a.wav", QByteArray("RIFF\x04\0\0\0WAVEfmt \x10\0\0\0", 20) + QByteArray(16, '\0'));
        folder.Wave("b.wav", 100 * Raw, 48000);
        const QByteArray sheet =
            c.sheet[0] == '!' ? QByteArray(c.sheet + 1) : "FILE \"a.bin\" BINARY\n" + QByteArray(c.sheet);
        folder.Write("a.cue", sheet);
        TScriptedDialogs dialogs;
        dialogs.Answer(mrOk);
        std::vector<TCueTrackList> result(1);
        EXPECT_TRUE(ParseCueFile(folder.Path("a.cue"), result));
        EXPECT_TRUE(result.empty());
        ASSERT_EQ(dialogs.Texts().size(), 1);
        const QString text = dialogs.Texts()[0];
        EXPECT_TRUE(text.startsWith("Unable to import the Cue file " + folder.Path("a.cue") + ".  "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
    }
}

TEST(CueImport, MoreThanAHundredIndexesAndAnUnreadableSheet) {
    TCueFolder folder;
    folder.Image("a.bin", 1000 * Raw);
    QByteArray sheet = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n";
    for (int i = 0; i <= 100; ++i) // INDEX 00 to INDEX 100: 101 indexes
        sheet += "INDEX " + QByteArray::number(i) + " 00:0" + QByteArray::number(i / 75) + ":" +
                 QByteArray::number(i % 75).rightJustified(2, '0') + "\n";
    folder.Write("a.cue", sheet);
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    std::vector<TCueTrackList> result;
    EXPECT_TRUE(ParseCueFile(folder.Path("a.cue"), result));
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(ParseCueFile(folder.Path("none.cue"), result));
    ASSERT_EQ(dialogs.Texts().size(), 2);
    EXPECT_TRUE(dialogs.Texts()[0].endsWith("Line 103: index numbers run from 0 to 99."))
        << dialogs.Texts()[0].toStdString();
    EXPECT_EQ(dialogs.Texts()[1],
              "Unable to load Cue file.  An error has trying to open " + folder.Path("none.cue") + ".");
}

TEST(CueImport, Times) {
    EXPECT_EQ(CueTimeToFrames("00:00:00"), 0);
    EXPECT_EQ(CueTimeToFrames("10:02:00"), 45150);
    EXPECT_EQ(CueTimeToFrames("1:02:03"), 4653); // a short minute is read, not misplaced
    EXPECT_EQ(CueTimeToFrames("100:00:00"), 450000);
    for (const char* bad :
         {"", "00:00", "00:00:00:00", "-1:00:00", "00:00:0x", "aa:bb:cc", "00:00:75", "00: 1:00"})
        EXPECT_EQ(CueTimeToFrames(bad), -1) << bad;
}
