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
    // A WAV whose data payload (of `bytes` bytes) starts at byte 60: an 18-byte "fmt "
    // chunk and an odd-sized "LIST" chunk (padded) come first.
    void Wave(const QString& name, std::int64_t bytes) const {
        auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        QByteArray head = "RIFF" + le32(0) + "WAVE" + "fmt " + le32(18) + QByteArray(18, '\1') + "LIST" +
                          le32(5) + "abcde" + QByteArray(1, '\0') + "data" + le32(quint32(bytes));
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
    { // the chosen file serves the segment
        TScriptedDialogs dialogs;
        dialogs.AnswerFile(folder.Path("elsewhere/found.img"));
        std::vector<TCueTrackList> result = Import(folder.Path("x.cue"));
        ASSERT_EQ(result[0].size(), 1u);
        EXPECT_EQ(result[0][0].FileName, folder.Path("elsewhere/found.img"));
        EXPECT_EQ(result[0][0].SectorCount, 50);
    }
}

TEST(CueImport, BadSheetsImportNothingAndSayWhy) {
    struct {
        const char* name;
        const char* body; // after a FILE line naming a 1,000-sector image, unless it has its own
        const char* why;
    } cases[] = {
        {"non-numeric time", "TRACK 01 AUDIO\nINDEX 01 00:0x:00\n",
         "\"00:0x:00\" is not a time of the form mm:ss:ff."},
        {"seconds out of range", "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "\"00:60:00\" is not a time"},
        {"frames out of range", "TRACK 01 AUDIO\nPREGAP 00:00:75\nINDEX 01 00:00:00\n",
         "\"00:00:75\" is not"},
        {"non-numeric track number", "TRACK A1 AUDIO\nINDEX 01 00:00:00\n", "\"A1\", which is not a number"},
        {"track number out of range", "TRACK 100 AUDIO\nINDEX 01 00:00:00\n",
         "track numbers run from 1 to 99."},
        {"non-numeric index number", "TRACK 01 AUDIO\nINDEX x 00:00:00\n", "\"x\", which is not a number"},
        {"no INDEX 01", "TRACK 01 AUDIO\nINDEX 00 00:00:00\n", "Track 1 has no INDEX 01."},
        {"sector size 0", "TRACK 01 MODE1/0\nINDEX 01 00:00:00\n", "cannot be burned"},
        {"unsupported mode", "TRACK 01 CDG\nINDEX 01 00:00:00\n", "cannot be burned"},
        {"unsupported size", "TRACK 01 AUDIO/2048\nINDEX 01 00:00:00\n", "cannot be burned"},
        {"index before any track", "INDEX 01 00:00:00\nTRACK 01 AUDIO\n", "comes before the first TRACK"},
        {"indexes out of order", "TRACK 01 AUDIO\nINDEX 01 00:05:00\nINDEX 02 00:04:00\n", "does not follow"},
        {"track past the end of the file",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n", "lies outside its file"},
        {"tracks out of order", "TRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         "Track 1 lies outside its file"},
        {"index past the end of the track", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:20:00\n",
         "INDEX 2 lies at or past the end"},
        {"no track at all", "REM nothing\n", "The sheet holds no TRACK."},
        {"no FILE at all", nullptr, "The sheet holds no TRACK."},
        {"an MP3 file", nullptr, "MP3 files cannot be burned from a Cue sheet (\"a.mp3\")."},
        {"a WAVE file without data", nullptr, "is not a WAVE file with a data chunk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCueFolder folder;
        folder.Image("a.bin", 1000 * Raw);
        folder.Write("a.mp3", "ID3");
        folder.Write("a.wav", QByteArray("RIFF\x04\0\0\0WAVEfmt \x10\0\0\0", 20) + QByteArray(16, '\0'));
        QByteArray sheet = c.body ? "FILE \"a.bin\" BINARY\n" + QByteArray(c.body) : QByteArray();
        if (QString(c.name) == "an MP3 file")
            sheet = "FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
        if (QString(c.name) == "a WAVE file without data")
            sheet = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
        if (QString(c.name) == "no FILE at all")
            sheet = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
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
    EXPECT_TRUE(dialogs.Texts()[0].endsWith("Track 1 has more than 100 indexes."))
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
        EXPECT_THROW(CueTimeToFrames(bad), ECueError) << bad;
}
