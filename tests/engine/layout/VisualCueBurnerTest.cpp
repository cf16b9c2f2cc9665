// The CD layout panel: which track each kind of file becomes, the questions and refusals
// on the way, the menu's enabling, reordering and deleting, the burn's refusals, and a
// burn of every kind of source as a user makes it.

#include "engine/layout/VisualCueBurner.h"
#include "engine/burn/DriveSelector.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/status/Status.h"
#include "platform/emudrive/Ecma130.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"
#include "support/WavFormats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Builds small source files of many kinds in a temporary folder, hands them to the layout panel,
// and compares the resulting layout records, dialog texts and disc bytes with values worked out by
// hand. The byte helpers compose WAV files and raw sector images, and the LayoutPanel fixture owns
// the folder, the scripted dialogs and one panel. Dialog answers are queued before the action that
// asks for them, and are used in that order. The two LayoutPanelBurn tests make their own panel
// instead, after the rig with its emulated recorder, and answer the burn dialog from a callback
// because Burn does not return while it is open.
QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Returns id, length, payload and, after an odd payload, one zero byte. The length field leaves
// the padding out: 2,353 bytes of data are stored with length 2353 but take 2,354 bytes. Exactly
// four characters are taken from id, so the space in "fmt " counts.
QByteArray Chunk(const char* id, const QByteArray& payload) {
    QByteArray chunk = QByteArray(id, 4) + Le32(quint32(payload.size())) + payload;
    if (payload.size() % 2)
        chunk += '\0';
    return chunk;
}

// A RIFF/WAVE file of the given chunks after a CD audio "fmt " chunk of fmtSize bytes.
QByteArray Wave(int fmtSize, const QByteArray& chunks) {
    // The fields below reach byte 15, so fmtSize must be at least 16. With 18 the two extra bytes
    // stay zero, and the data moves on by two.
    QByteArray fmt(fmtSize, '\0');
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(2, fmt.data() + 2);
    qToLittleEndian<quint32>(44100, fmt.data() + 4);
    // Bytes per second: 44,100 frames of 4 bytes each, two channels of 16 bits, make 176,400.
    qToLittleEndian<quint32>(176400, fmt.data() + 8);
    qToLittleEndian<quint16>(4, fmt.data() + 12);
    qToLittleEndian<quint16>(16, fmt.data() + 14);
    // With a 16-byte "fmt " payload, a chunk that follows at once has its own payload at 12 + 24 +
    // 8 = 44, the offset the tables below build on.
    const QByteArray body = "WAVE" + Chunk("fmt ", fmt) + chunks;
    // The RIFF length counts from "WAVE" onward, so it is 8 less than the file's size.
    return "RIFF" + Le32(quint32(body.size())) + body;
}

// An ISO 9660 image as a sector layout holds it: every 2,048-byte sector of the image
// turned into a sector of the kind, cut to what a file of that sector size keeps.
QByteArray RawImage(const QByteArray& iso, Ecma130::TSectorKind kind, int sectorSize) {
    // The image's length must be a multiple of 2,048, because each round copies a full 2,048
    // bytes.
    QByteArray out;
    std::uint8_t sector[Ecma130::SectorSize];
    std::uint8_t user[2336] = {};
    const std::uint8_t subHeader[4] = {0, 0, 0x08, 0};
    for (qsizetype at = 0; at < iso.size(); at += 2048) {
        // Only 2,048 of the 2,336 bytes come from the image; the rest are zeros whatever the
        // encoder did with the buffer in the round before.
        std::memset(user, 0, sizeof user);
        std::memcpy(user, iso.constData() + at, 2048);
        Ecma130::EncodeSector(sector, std::int32_t(at / 2048), kind, user, subHeader);
        // Keeps the tail of the raw sector: a 2,336-byte file loses the 16 leading bytes of sync
        // and header, a 2,352-byte file loses nothing.
        out.append(reinterpret_cast<const char*>(sector) + (Ecma130::SectorSize - sectorSize), sectorSize);
    }
    return out;
}

// Gives each test a fresh panel, folder and dialog script. Tests reach into the panel's own
// widgets and its layout model, so they check what is stored as well as what is shown.
class LayoutPanel : public ::testing::Test {
protected:
    // Opens the pop-up menu and picks the item, as a user does.
    void Choose(const QString& item) {
        // The panel works out which items are enabled as the menu opens, so this has to come
        // before the item is triggered.
        Panel.PopupMenuPopup();
        Trigger(&Panel, item);
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Writes the file and hands back its path, so that a test can create a source and name it in
    // one expression.
    QString File(const QString& name, const QByteArray& data) { return WriteAll(Path(name), data); }
    const TLayoutModel& Model() const { return Panel.FLayout->Model(); }
    // The iso image genisoimage makes of a small folder.
    QByteArray Iso() {
        // An empty FIso means the image has not been made yet; later calls in the same test reuse
        // the bytes and do not run the tool again.
        if (FIso.isEmpty()) {
            QDir().mkpath(Path("isoroot"));
            WriteAll(Path("isoroot/readme.txt"), "hello");
            TToolResult r = RunTool("genisoimage", {"-quiet", "-o", Path("image.iso"), Path("isoroot")});
            // A fatal ASSERT cannot be used in a function that returns a value, so a failed tool
            // is recorded here and the test goes on.
            EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
            FIso = ReadAll(Path("image.iso"));
        }
        return FIso;
    }

    // Declared before Panel, so the script is in place before the panel is built and goes away
    // only after the panel is destroyed.
    TScriptedDialogs Dialogs;
    QTemporaryDir FDir;
    QByteArray FIso;
    TVisualCueBurner Panel;
};

TEST_F(LayoutPanel, StartsEmptyWithItsTextsAndMenu) {
    EXPECT_EQ(Panel.FTitleLabel->text(), "CD Track Layout");
    EXPECT_TRUE(Panel.FTitleLabel->font().bold());
    EXPECT_EQ(Panel.FDiscTypeLabel->text(), "DiscType: Unknown");
    // These are the texts before any update. Once tracks have been added the panel switches to the
    // "(Selected)" and "(Total)" form that the moving test checks.
    EXPECT_EQ(Panel.FStatusPanel0->text(), "Total Sectors:  0");
    EXPECT_EQ(Panel.FStatusPanel1->text(), "Total Time:  00:00:00 (Mins:Secs:Frames)");
    EXPECT_EQ(Panel.toolTip(), "Right click for pop-up menu");
    QStringList captions;
    // Separators become "-", so the comparison fixes the grouping of the items as well as their
    // order.
    for (QAction* action : Panel.FPopup->actions())
        captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(
        captions,
        (QStringList{"Load Tracks from *.ISO, *.WAV, *.PCM or *.MP3", "Load Tracks from *.CUE",
                     "Open Windows Explorer", "-", "Track Sector Browser", "Save Track As (Track Splitter)",
                     "Scan Track for Corruption", "-", "Burn / Test Burn", "-", "Move Track Up",
                     "Move Track Down", "Delete Track", "-", "Clear CD Layout"}));
    Panel.resize(400, 300);
    // An odd width cannot be halved evenly: 200.5 goes to 200 for the first part, and the second
    // takes the remaining 201.
    Panel.FStatusBar->resize(401, 20);
    Panel.StatusBarResize();
    EXPECT_EQ(Panel.FStatusPanel0->width(), 200); // half, to nearest even
    EXPECT_EQ(Panel.FStatusPanel1->width(), 201);
    EXPECT_EQ(Panel.FStatusBar->height(), Panel.FStatusPanel0->fontMetrics().height() + 10);
}

// Runs one table of files through AddTrackFile and checks each field of the resulting record. The
// cases cover how the mode, sector size, data offset and length are found, and which files raise a
// question first.
TEST_F(LayoutPanel, AddTrackFileMakesTheTrackOfEachKindOfFile) {
    MakeMp3(Path("tone.mp3"), 1.0);
    QFile::copy(Path("tone.mp3"), Path("tone.MP3"));
    QFile::copy(Path("tone.mp3"), Path("tone.Mp3"));
    std::int64_t decoded = 0;
    ASSERT_TRUE(DecodedLength(Path("tone.mp3"), decoded));
    const QByteArray iso = Iso();
    const std::int64_t isoSize = iso.size();
    // One byte more than a CD sector, and odd: it has to count as two sectors, and Chunk has to
    // pad it.
    const QByteArray data2353(2353, '\x11');
    const QString canonical = File("canonical.wav", Wave(16, Chunk("data", data2353)));
    // The larger "fmt " moves the data to offset 46, and the chunks after the data must not be
    // counted as audio: exactly 4,704 bytes, two sectors, are expected.
    const QString chain =
        File("chain.wav", Wave(18, Chunk("data", QByteArray(4704, '\x22')) + Chunk("fact", Le32(1176)) +
                                       Chunk("LIST", "INFOabcd")));
    // Damaged chunk walks: an odd chunk padded, an empty chunk, a data chunk longer than
    // the file, a chunk running past the end before any data.
    const QString oddChunk = File("odd.wav", Wave(16, Chunk("LIST", "abc") + Chunk("data", data2353)));
    // A chunk without payload is 8 bytes of header, so the data starts at 44 + 8 = 52. In the odd
    // case above, the 3-byte payload and its padding make 12 bytes, giving 56.
    const QString emptyChunk = File("empty.wav", Wave(16, Chunk("junk", {}) + Chunk("data", data2353)));
    // The header claims 1,000,000 bytes but 3,000 follow, and the track is expected to take what
    // is there: 3,000 bytes, two sectors.
    const QString longData = File("long.wav", Wave(16, "data" + Le32(1000000) + QByteArray(3000, 'd')));
    // The length is close to 2^32. Added in 32 bits to the payload's offset of 44 it would wrap to
    // 28 and send the walk backwards, so the sum needs a wider type.
    const QString runaway = File(
        "runaway.wav", Wave(16, "LIST" + Le32(0xFFFFFFF0) + QByteArray(100, 'r') + Chunk("data", data2353)));
    const QString runawayRefusal =
        "Unable to add " + runaway +
        " as a track.  It is not a WAV file: it has no \"fmt \" chunk or no \"data\" chunk.";
    // Far smaller than one sector. Despite its extension it is expected to become a one-sector
    // audio track, with no question asked.
    const QString shortIso = File("short.iso", QByteArray(100, '\x55'));
    // Past 4 GiB (a sparse file): sizes and counts must not wrap.
    const std::int64_t bigSize = (std::int64_t(1) << 32) + 1234;
    // Created empty and then grown by resize. If its size were cut to 32 bits only 1,234 bytes
    // would remain, one sector instead of 1,826,093.
    const QString big = File("big.pcm", {});
    ASSERT_TRUE(QFile::resize(big, bigSize));
    const QString pcm = File("audio.pcm", QByteArray(5000, '\x33'));
    const QString bin = File("audio.bin", QByteArray(2352 * 3, '\x44'));
    const QString iso2048 = File("m1.iso", iso);
    const QString iso2336 = File("m2.iso", RawImage(iso, Ecma130::TSectorKind::Mode2Formless, 2336));
    // This image and the next have the same length and extension, so the Mode1 and Mode2 expected
    // of them can only come from the sectors' contents.
    const QString raw1 = File("m1.img", RawImage(iso, Ecma130::TSectorKind::Mode1, 2352));
    const QString raw2 = File("m2.img", RawImage(iso, Ecma130::TSectorKind::Mode2Form1, 2352));
    // The 100 extra bytes break the 2,048-byte grid. If the user goes on, they count as one more
    // sector, as the table's isoSize / 2048 + 1 says.
    const QString odd = File("odd.iso", iso + QByteArray(100, '\0'));
    // The 44 bytes up to the data with a 16-byte "fmt ", 2 more for the 18-byte one, the data,
    // then "fact" (8 + 4) and "LIST" (8 + 8): 4,778 in all.
    const std::int64_t chainSize = 44 + 2 + 4704 + 8 + 4 + 8 + 8;
    const QString binQuestion =
        bin + " appears to be a BIN file.  The way to import tracks into the layout from a "
              "BIN file is to open its Cue file.  Do you wish to continue loading this file "
              "as a track?";
    const QString oddQuestion =
        "Warning!  " + odd +
        " may be corrupt.  Sector size is not a multiple of 2048, 2336, or 2352.  Do you "
        "wish to continue importing this file as a track?";
    // One file with its script and its outcome. Marker goes into FullDecodeMarker for the call,
    // Answers are queued for the dialogs, and Shown lists the texts expected. When Added is false
    // the fields after it are not looked at.
    struct TRow {
        QString File;
        QString Marker;
        std::vector<int> Answers;
        QStringList Shown;
        bool Added;
        QString Mode;
        int SectorSize;
        std::int64_t Offset, DataSize;
        int Sectors;
    };
    // Rounds up, since a started sector takes a whole one on the disc.
    const std::int32_t decodedSectors = std::int32_t((decoded + 2351) / 2352);
    // The MP3 rows show two sources for the length. With an empty marker it is the panel's
    // MP3DataSize, 12,345 bytes or 5.25 sectors, hence 6; with a marker it is the length of the
    // full decode. The three spellings of the extension must all be recognised.
    const TRow rows[] = {
        {Path("tone.mp3"), {}, {}, {}, true, "Audio", 2352, 0, 12345, 6},
        {Path("tone.MP3"), {}, {}, {}, true, "Audio", 2352, 0, 12345, 6},
        {Path("tone.Mp3"), "dry", {}, {}, true, "Audio", 2352, 0, decoded, decodedSectors},
        {canonical, {}, {}, {}, true, "Audio", 2352, 44, 2353, 2},
        {chain, {}, {}, {}, true, "Audio", 2352, 46, 4704, 2},
        {oddChunk, {}, {}, {}, true, "Audio", 2352, 56, 2353, 2},
        {emptyChunk, {}, {}, {}, true, "Audio", 2352, 52, 2353, 2},
        {longData, {}, {}, {}, true, "Audio", 2352, 44, 3000, 2},
        // The data chunk lies beyond a chunk that runs past the end: no WAV to trust.
        {runaway, {}, {mrOk}, {runawayRefusal}, false, {}, 0, 0, 0, 0},
        {shortIso, {}, {}, {}, true, "Audio", 2352, 0, 100, 1},
        {big, {}, {}, {}, true, "Audio", 2352, 0, bigSize, int((bigSize + 2351) / 2352)},
        {pcm, {}, {}, {}, true, "Audio", 2352, 0, 5000, 3},
        {bin, {}, {mrYes}, {binQuestion}, true, "Audio", 2352, 0, 2352 * 3, 3},
        {bin, {}, {mrNo}, {binQuestion}, false, {}, 0, 0, 0, 0},
        {iso2048, {}, {}, {}, true, "Mode1", 2048, 0, isoSize, int(isoSize / 2048)},
        {iso2336, {}, {}, {}, true, "Mode2", 2336, 0, isoSize / 2048 * 2336, int(isoSize / 2048)},
        {raw1, {}, {}, {}, true, "Mode1", 2352, 0, isoSize / 2048 * 2352, int(isoSize / 2048)},
        {raw2, {}, {}, {}, true, "Mode2", 2352, 0, isoSize / 2048 * 2352, int(isoSize / 2048)},
        {odd, {}, {mrYes}, {oddQuestion}, true, "Mode1", 2048, 0, isoSize + 100, int(isoSize / 2048) + 1},
        {odd, {}, {mrNo}, {oddQuestion}, false, {}, 0, 0, 0, 0},
    };
    for (const TRow& row : rows) {
        // Each row starts from an empty layout and an empty script, so neither tracks nor unused
        // answers reach the next one.
        Panel.ClearTracks();
        Dialogs.Clear();
        for (int answer : row.Answers)
            Dialogs.Answer(answer);
        Panel.MP3DataSize = 12345;
        FullDecodeMarker = row.Marker;
        const bool refused = Panel.AddTrackFile(row.File);
        // The marker outlives the call, so it is reset before the assertions: a failing ASSERT
        // leaves the test at once and would otherwise hand the marker on to later tests.
        FullDecodeMarker.clear();
        const std::string name = QFileInfo(row.File).fileName().toStdString();
        EXPECT_EQ(Dialogs.Texts(), row.Shown) << name;
        // AddTrackFile returns true when the file was not added, hence the negation.
        ASSERT_EQ(refused, !row.Added) << name;
        ASSERT_EQ(Model().RowCount(), row.Added ? 1 : 0) << name;
        if (!row.Added)
            continue;
        const TTrackImageData& t = Model().Track(0);
        EXPECT_EQ(t.FileName, row.File) << name;
        EXPECT_EQ(t.Mode, row.Mode) << name;
        EXPECT_EQ(t.SectorSize, row.SectorSize) << name;
        EXPECT_EQ(t.FileOffset, row.Offset) << name;
        EXPECT_EQ(t.DataSize, row.DataSize) << name;
        EXPECT_EQ(t.SectorCount, row.Sectors) << name;
        // EndOffset is the end of the file, not of the audio: for chain.wav 4,778, although its
        // data ends at 46 + 4,704 = 4,750.
        EXPECT_EQ(t.EndOffset, QFileInfo(row.File).size()) << name;
        EXPECT_EQ(t.IndexCount, 1) << name;
        EXPECT_EQ(t.Indexes[0].Number, 1) << name;
        // A single file gets one index, number 1, which spans the whole track and starts where the
        // data starts.
        EXPECT_EQ(t.Indexes[0].Length, row.Sectors) << name;
        EXPECT_EQ(t.Indexes[0].Offset, row.Offset) << name;
    }
    // Confirms the sum worked out above, and with it that the helpers wrote the chunks with the
    // sizes the table assumes.
    EXPECT_EQ(chainSize, QFileInfo(chain).size());
}

// Each of these files must bring up exactly one message, make AddTrackFile return true and leave
// the layout empty.
TEST_F(LayoutPanel, RefusesWhatCannotBeATrack) {
    QDir().mkpath(Path("folder"));
    const QString empty = File("empty.pcm", {});
    MakeMp3(Path("song.mp3"), 0.5);
    const QString noData = File("nodata.wav", Wave(16, Chunk("LIST", QByteArray(3000, 'x'))));
    const QString headerless = File("headerless.wav", QByteArray(3000, 'x'));
    struct TRow {
        QString File;
        QString Text;
    };
    const TRow rows[] = {
        {Path("gone.wav"),
         "Unable to track image file.  An error has trying to open " + Path("gone.wav") + "."},
        {Path("folder"),
         "You tried to import a directory as a track into the CD Layout.  Add only track image files."},
        {empty, "Unable to add " + empty + " as a track.  It holds no audio or data to burn."},
        {Path("song.mp3"),
         "Unable to add " + Path("song.mp3") + " as a track.  It holds no audio or data to burn."},
        {noData, "Unable to add " + noData +
                     " as a track.  It is not a WAV file: it has no \"fmt \" chunk or no \"data\" chunk."},
        {headerless,
         "Unable to add " + headerless +
             " as a track.  It is not a WAV file: it has no \"fmt \" chunk or no \"data\" chunk."},
    };
    // The MP3 itself is playable. It is this length of zero, used because no full decode is asked
    // for, that makes the panel treat it as holding no audio.
    Panel.MP3DataSize = 0;
    for (const TRow& row : rows) {
        Dialogs.Clear();
        Dialogs.Answer(mrOk);
        EXPECT_TRUE(Panel.AddTrackFile(row.File));
        EXPECT_EQ(Dialogs.Texts(), QStringList{row.Text});
    }
    EXPECT_EQ(Model().RowCount(), 0);
}

// A WAV's data goes to the disc as it stands, so only CD audio may become a track.
TEST_F(LayoutPanel, RefusesWavsThatAreNotCDAudio) {
    QStringList files, refusals;
    // Expected refusals are collected in the order of the files, which is also the order in which
    // their messages have to appear.
    for (const TWavSample& sample : MakeWavSamples(FDir.path())) {
        files << sample.Path;
        if (!sample.CDAudio)
            refusals
                << sample.Path + " holds " + sample.Format +
                       " audio.  Only WAV files of 44,100 Hz 16-bit stereo PCM can be burned as CD audio.";
    }
    Dialogs.AnswerFiles(files);
    // One OK for each refusal, queued after the file choice because the messages come once the
    // dialog has closed.
    for (qsizetype i = 0; i < refusals.size(); ++i)
        Dialogs.Answer(mrOk);
    Choose("LoadTracks");
    // The first recorded entry is the file dialog itself, so the comparison starts at the second.
    EXPECT_EQ(Dialogs.Texts().mid(1), refusals);
    // A refused file does not end the load: both CD audio samples of the same choice become
    // tracks.
    ASSERT_EQ(Model().RowCount(), 2);
    EXPECT_EQ(QFileInfo(Model().Track(0).FileName).fileName(), "cd.wav");
    EXPECT_EQ(QFileInfo(Model().Track(1).FileName).fileName(), "extensible.wav");
}

TEST_F(LayoutPanel, TakesThePregapSettingOnlyAboveOne) {
    const QString pcm = File("a.pcm", QByteArray(2352, '\0'));
    Panel.AddTrackFile(pcm); // the first track gets the disc's pregap whatever the setting
    // Settings 0 and 1 both give a pregap of 0, while 2 and 150 are taken as they are, so the
    // boundary lies between 1 and 2.
    for (int setting : {0, 1, 2, 150}) {
        Panel.PregapSectors = setting;
        ASSERT_FALSE(Panel.AddTrackFile(pcm));
        // Rows pile up over the rounds, so the track just added is the last one.
        EXPECT_EQ(Model().Track(Model().RowCount() - 1).Pregap, setting > 1 ? setting : 0) << setting;
    }
}

TEST_F(LayoutPanel, ImportsEveryTrackOfACueSheet) {
    File("disc.bin", QByteArray(2352 * 30, '\0'));
    // The second track starts at frame 10 of a 30-sector file, which leaves 10 sectors to the
    // first and 20 to the second. The sheet names its file without a folder, and the two lie side
    // by side.
    const QString cue =
        File("disc.cue", "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                         "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:10\r\n");
    EXPECT_FALSE(Panel.AddTrackFile(cue));
    ASSERT_EQ(Model().RowCount(), 2);
    EXPECT_EQ(Model().Track(0).SectorCount, 10);
    EXPECT_EQ(Model().Track(1).SectorCount, 20);
    Dialogs.Answer(mrOk);
    // A sheet with a TRACK but no FILE before it is refused with one message, and the two tracks
    // already in the layout stay.
    EXPECT_TRUE(Panel.ImportCue(File("bad.cue", "TRACK 01 AUDIO\r\n")));
    EXPECT_EQ(Model().RowCount(), 2);
}

TEST_F(LayoutPanel, LoadsThroughItsMenuAndOpensTheFileManager) {
    MakeMp3(Path("tone.mp3"), 0.5);
    std::int64_t decoded = 0;
    ASSERT_TRUE(DecodedLength(Path("tone.mp3"), decoded));
    File("disc.bin", QByteArray(2352 * 5, '\0'));
    const QString cue =
        File("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    // Three dialogs are scripted, one for each menu choice below and in the same order: two
    // tracks, one CUE sheet, one cancel.
    Dialogs.AnswerFiles({Path("tone.mp3"), File("a.pcm", QByteArray(100, '\0'))});
    Dialogs.AnswerFiles({cue});
    Dialogs.AnswerCancel();
    // A wrong length on purpose: if the menu took it over without decoding, the first track's
    // DataSize would be 1.
    Panel.MP3DataSize = 1;
    Choose("LoadTracks"); // every .mp3 of the choice decoded whole
    Choose("LoadCue");
    Choose("LoadTracks");
    // The MP3, the PCM file and the sheet's one track. The cancelled dialog adds nothing.
    ASSERT_EQ(Model().RowCount(), 3);
    EXPECT_EQ(Model().Track(0).DataSize, decoded);
    EXPECT_EQ(Model().Track(2).SectorCount, 5);
    // Loading must not leave the marker set, or a later AddTrackFile would decode in full as well.
    EXPECT_TRUE(FullDecodeMarker.isEmpty());
    const auto shown = Dialogs.Shown();
    ASSERT_EQ(shown.size(), 3u);
    // One filter for both; the tracks open on its first entry, the CUE sheets on its second.
    for (const TDialogRequest& request : shown) {
        EXPECT_TRUE(request.Multi);
        EXPECT_EQ(request.Filter, "ISO, WAV, PCM and MP3 files|*.ISO;*.WAV;*.PCM;*.MP3|CUE files|*.CUE");
    }
    // Filter entries are counted from 1.
    EXPECT_EQ(shown[0].FilterIndex, 1);
    EXPECT_EQ(shown[1].FilterIndex, 2);
    EXPECT_EQ(shown[2].FilterIndex, 1);

    // Created before the menu item is chosen, so that the launch is recorded here; the folder
    // expected is the user's home.
    TRecordingLauncher launcher;
    Choose("OpenExplorer");
    ASSERT_EQ(launcher.Launches().size(), 1u);
    EXPECT_EQ(launcher.Launches()[0].File, QDir::homePath());
}

TEST_F(LayoutPanel, MenuEnablingFollowsSelectionLayoutAndRecorders) {
    // Opens the menu anew on each call and lists the enabled items by object name, so every
    // expectation below reflects the state at that moment.
    auto enabled = [&] {
        Panel.PopupMenuPopup();
        QStringList names;
        for (QAction* action : Panel.FPopup->actions())
            if (!action->isSeparator() && action->isEnabled())
                names << action->objectName();
        return names;
    };
    const QStringList always = {"LoadTracks", "LoadCue", "OpenExplorer", "ClearLayout"};
    EXPECT_EQ(enabled(), always);
    Panel.AddTrackFile(File("a.pcm", QByteArray(2352, '\0')));
    EXPECT_EQ(enabled(), always); // no recorder
    // Selecting a row enables the items that work on tracks. Both moves are enabled even with a
    // single row, where there is nowhere to move to.
    Panel.FLayout->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(enabled(),
              (QStringList{"LoadTracks", "LoadCue", "OpenExplorer", "SectorBrowser", "SaveTrackAs",
                           "ScanTrack", "MoveTrackUp", "MoveTrackDown", "DeleteTrack", "ClearLayout"}));
    // The recorder appears while the panel already exists, so the menu has to look for recorders
    // each time it opens. Only Burn is added to the list.
    TBurnRig rig;
    EXPECT_EQ(enabled(), (QStringList{"LoadTracks", "LoadCue", "OpenExplorer", "SectorBrowser", "SaveTrackAs",
                                      "ScanTrack", "Burn", "MoveTrackUp", "MoveTrackDown", "DeleteTrack",
                                      "ClearLayout"}));
}

// The three files hold 1, 2 and 3 sectors, so a track can be recognised by its length wherever it
// moves.
TEST_F(LayoutPanel, MovesDeletesAndClearsKeepRecordsAndTotals) {
    for (int sectors : {1, 2, 3})
        Panel.AddTrackFile(File(QString("t%1.pcm").arg(sectors), QByteArray(2352 * sectors, '\0')));
    // Packs caption and sector count into one number: 22 is the track captioned 2 with 2 sectors.
    // After a move the pairs stay together, so captions travel with the tracks and are not
    // renumbered.
    auto order = [&] {
        QList<int> captions;
        for (int row = 0; row < Model().RowCount(); ++row)
            captions << Model().TrackCaption(row) * 10 + Model().Track(row).SectorCount;
        return captions;
    };
    EXPECT_EQ(order(), (QList<int>{11, 22, 33}));
    Panel.ClearTracks(); // the totals stay as they were until the next update
    EXPECT_EQ(Model().RowCount(), 0);
    // The first track's pregap of 150 plus 1 + 2 + 3 sectors of data.
    EXPECT_EQ(Panel.FStatusPanel0->text(), "Sectors:  0 (Selected)  156 (Total)");
    for (int sectors : {1, 2, 3})
        Panel.AddTrackFile(Path(QString("t%1.pcm").arg(sectors)));
    // The selection follows the moved row, so this one selection serves all the moves below, which
    // keep acting on the 2-sector track.
    Panel.FLayout->topLevelItem(1)->setSelected(true);
    Choose("MoveTrackUp");
    EXPECT_EQ(order(), (QList<int>{22, 11, 33}));
    Choose("MoveTrackUp"); // already first
    EXPECT_EQ(order(), (QList<int>{22, 11, 33}));
    Choose("MoveTrackDown");
    Choose("MoveTrackDown");
    Choose("MoveTrackDown"); // already last
    EXPECT_EQ(order(), (QList<int>{11, 33, 22}));
    // The records travel with their rows: the pregap rule gave both former first rows 150
    // sectors, and it never takes a pregap back.
    EXPECT_EQ(Model().Track(0).Pregap, 150);
    EXPECT_EQ(Model().Track(1).Pregap, 0);
    EXPECT_EQ(Model().Track(2).Pregap, 150);
    // Two pregaps of 150 and the 6 sectors of data: 306.
    EXPECT_EQ(Model().TotalSectors, 150 + 150 + 6);
    // The 2-sector track is still selected from the moves, so this adds a second row to the
    // selection, and one Delete removes both.
    Panel.FLayout->topLevelItem(0)->setSelected(true);
    Choose("DeleteTrack");
    EXPECT_EQ(order(), (QList<int>{33}));
    // The remaining track had no pregap until now; becoming the first row gives it the 150, for a
    // total of 153.
    EXPECT_EQ(Model().Track(0).Pregap, 150);
    EXPECT_EQ(Model().TotalSectors, 153);
    EXPECT_EQ(Panel.FStatusPanel0->text(), "Sectors:  0 (Selected)  153 (Total)");
    // Unlike the direct ClearTracks call above, the menu item also brings the totals up to date.
    Choose("ClearLayout");
    EXPECT_EQ(Model().RowCount(), 0);
    EXPECT_EQ(Panel.FStatusPanel0->text(), "Sectors:  0 (Selected)  0 (Total)");
}

TEST_F(LayoutPanel, BurnRefusesAnEmptyLayoutAndAMissingRecorder) {
    Dialogs.Answer(mrOk);
    Dialogs.Answer(mrOk);
    // Neither a track nor a recorder is there yet, and the message is about the layout, so that is
    // checked first. Burn returns true when it refuses.
    EXPECT_TRUE(Panel.Burn());
    Panel.AddTrackFile(File("a.pcm", QByteArray(2352, '\0')));
    EXPECT_TRUE(Panel.Burn());
    EXPECT_EQ(
        Dialogs.Texts(),
        (QStringList{"The burning operation has been aborted.  There is nothing in the CD Layout to burn.",
                     "The burning operation has been aborted.  Wexcombe did not detect any supported "
                     "recording devices."}));
}

// An 81-minute layout on a blank 80-minute CD-R, by each method: OK in the burn dialog is
// refused with both times while the recorder has only been read; the dialog stays until
// cancelled, and nothing is burned.
TEST(LayoutPanelBurn, ALayoutLongerThanTheDiscIsRefusedBeforeAnyWrite) {
    TScriptedDialogs dialogs;
    TFakeSleeper sleeper;
    TBurnRig rig;
    TStatusForm status;
    QWidget owner;
    // The owner deletes the panel. It is declared after the rig, so the panel is gone before the
    // rig is.
    auto* panel = new TVisualCueBurner(&owner);
    QFile pcm(rig.Path("long.pcm")); // 81 minutes of silence in a file that costs nothing
    ASSERT_TRUE(pcm.open(QIODevice::WriteOnly));
    // At 75 sectors a second this is 364,500 sectors, or 857,304,000 bytes.
    ASSERT_TRUE(pcm.resize(qint64(81) * 60 * 75 * 2352));
    pcm.close();
    panel->PregapSectors = 150;
    ASSERT_FALSE(panel->AddTrackFile(pcm.fileName()));
    for (const char* method : {"Session at Once (SAO) aka \"SEND CUE SHEET\"",
                               "Disk at Once (DAO) aka \"RAW\"", "Track at Once (TAO)"}) {
        SCOPED_TRACE(method);
        dialogs.Clear();
        // Emptied for each method, so the opcodes checked below belong to this round alone.
        rig.Drive().Log().Clear();
        bool stayed = false;
        // Burn does not return while its dialog is open, so the clicks are set up beforehand and
        // run when the dialog is shown. The OK for the refusal is queued before the click that
        // brings the refusal up.
        const TWhenShown answer(panel->FDriveSelector, [&] {
            panel->FDriveSelector->RecordingMethodComboBox->setCurrentText(method);
            dialogs.Answer(mrOk);
            Click(panel->FDriveSelector, "OKButton");
            // Read between the two clicks: after Cancel it could no longer tell whether the
            // refusal had left the dialog open.
            stayed = panel->FDriveSelector->isVisible();
            Click(panel->FDriveSelector, "CancelButton");
        });
        panel->Burn();
        // Without this a dialog that never appeared would show up only as failures further on.
        EXPECT_TRUE(answer.Fired());
        EXPECT_TRUE(stayed);
        // 81 minutes and the 150-sector pregap, which is 2 seconds, make 81:02:00. The room is one
        // frame short of 80:00:00.
        EXPECT_EQ(dialogs.Texts(),
                  QStringList{"This layout does not fit on the disc in the recorder: written this "
                              "way it takes 81:02:00 (Mins:Secs:Frames), and the disc has room "
                              "for 79:59:74. Nothing was written to the disc."});
        // A list of what is allowed, so any command outside these three fails the test, whether it
        // writes or not.
        for (std::uint8_t op : rig.Drive().Log().Opcodes())
            EXPECT_TRUE(op == 0x00 || op == 0x51 || op == 0x52) << "sent " << int(op);
        EXPECT_FALSE(status.isVisible());
        EXPECT_EQ(rig.Drive().Disc()->Status(), TDiscStatus::Blank);
    }
}

// As a user burns a disc: a data image and audio files of every kind added through the
// menu's file dialogs, a CUE/BIN through its own item, Burn pressed and the burn dialog's
// OK clicked. The panel's Burn stays modal until the burn has ended; the disc then holds
// a data track that is the image and audio tracks that are the sources.
TEST(LayoutPanelBurn, EveryKindOfSourceBecomesTheDisc) {
    TScriptedDialogs dialogs;
    TFakeSleeper sleeper;
    TBurnRig rig; // before the panel: its burn dialog lists the recorders it is made with
    TStatusForm status;
    QWidget owner;
    auto* panel = new TVisualCueBurner(&owner);
    (new QVBoxLayout(&owner))->addWidget(panel);
    // The window has to be visible at the start, or the later checks that it is hidden and then
    // comes back would prove nothing.
    owner.show();
    const auto path = [&](const QString& name) { return rig.Path(name); };

    QDir().mkpath(path("isoroot"));
    WriteAll(path("isoroot/readme.txt"), "hello from the data track\n");
    const TToolResult made = RunTool("genisoimage", {"-quiet", "-o", path("data.iso"), path("isoroot")});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    MakeTone(path("tone.wav"), 1.2);
    // Two channels other than front left and right: ffmpeg writes WAVE_FORMAT_EXTENSIBLE.
    const TToolResult extensible =
        RunTool("ffmpeg", {"-loglevel", "error", "-i", path("tone.wav"), "-af",
                           "channelmap=channel_layout=FLC+FRC", "-c:a", "pcm_s16le", path("extensible.wav")});
    ASSERT_EQ(extensible.ExitCode, 0) << extensible.Err.toStdString();
    // 40 full sectors and 1,000 bytes, so the burn has to fill up a 41st sector with 1,352 zeros.
    QByteArray pcm(2352 * 40 + 1000, '\0');
    // Neighbouring bytes differ and neighbouring sectors start at different points of the 256-byte
    // pattern, so shifted audio or swapped neighbours would show in the comparison.
    for (qsizetype i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * 13 + 5);
    WriteAll(path("raw.pcm"), pcm);
    MakeMp3(path("song.mp3"), 1.5);
    QByteArray bin(2352 * 50, '\0');
    for (qsizetype i = 0; i < bin.size(); ++i)
        bin[i] = char(i * 3 + 1);
    WriteAll(path("album.bin"), bin);
    // Splits the 50 sectors at frame 30, giving tracks of 30 and 20 sectors.
    WriteAll(path("album.cue"), "FILE \"album.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:30\r\n");

    // The order of the choice becomes the order of the tracks, with the data image first. The
    // sources compared at the end rely on it.
    dialogs.AnswerFiles(
        {path("data.iso"), path("tone.wav"), path("raw.pcm"), path("song.mp3"), path("extensible.wav")});
    panel->PopupMenuPopup();
    Trigger(panel, "LoadTracks");
    dialogs.AnswerFiles({path("album.cue")});
    panel->PopupMenuPopup();
    Trigger(panel, "LoadCue");
    const TLayoutModel& model = panel->FLayout->Model();
    // Five files and the two tracks of the sheet.
    ASSERT_EQ(model.RowCount(), 7);

    // The burn dialog comes up inside Burn's modal run: OK starts the burn there.
    const TWhenShown answer(panel->FDriveSelector, [&] { Click(panel->FDriveSelector, "OKButton"); });
    panel->PopupMenuPopup();
    Trigger(panel, "Burn");
    ASSERT_TRUE(answer.Fired());
    EXPECT_TRUE(status.FCloseAllowed); // Burn returned only after the burn's end
    EXPECT_EQ(status.LogLines().last(), "Recording complete") << status.LogText().toStdString();
    // The panel's window stays hidden while the status form is open, and returns when that form's
    // OK is clicked below.
    EXPECT_FALSE(owner.isVisible());
    EXPECT_EQ(panel->FDriveSelector->FTotalSectors, model.TotalSectors);
    std::int64_t written = 0;
    for (const TLoggedCommand& e : rig.Drive().Log().Entries())
        if (e.Opcode() == 0x2A)
            written += e.Blocks;
    // The layout's total includes the first track's pregap, so the blocks written have to cover
    // that as well as the tracks.
    EXPECT_EQ(written, model.TotalSectors);
    EXPECT_EQ(rig.OverlapViolations(), 0);
    EXPECT_TRUE(rig.Drive().TrayOpen()); // "Eject CD" is ticked
    Click(&status, "OKButton");
    EXPECT_TRUE(owner.isVisible());

    QString error;
    ASSERT_TRUE(rig.Drive().Disc()->Export(path("out.cue"), path("out.bin"), {}, &error))
        << error.toStdString();
    const QByteArray disc = ReadAll(path("out.bin"));
    // Track 1: the image's 2,048-byte sectors inside raw Mode 1 sectors.
    const QByteArray iso = ReadAll(path("data.iso"));
    const qsizetype isoSectors = iso.size() / 2048;
    QByteArray userData;
    for (qsizetype at = 0; at < isoSectors; ++at)
        userData += disc.mid(at * 2352 + 16, 2048);
    EXPECT_TRUE(userData == iso);
    WriteAll(path("track1.iso"), userData);
    const TToolResult listing = RunTool("isoinfo", {"-f", "-i", path("track1.iso")});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
    // Plain ISO 9660 names are in capitals with a version number, so readme.txt is listed this
    // way.
    EXPECT_EQ(QString::fromUtf8(listing.Out).trimmed(), "/README.TXT;1");
    // Then each audio track after its pregap, its last sector filled with zeros.
    const auto padded = [](QByteArray audio) {
        // The outer remainder keeps a full last sector from gaining another: a length divisible by
        // 2,352 gives 2,352 % 2,352 = 0, while the PCM file's 1,000 spare bytes get 1,352 zeros.
        return audio + QByteArray((2352 - audio.size() % 2352) % 2352, '\0');
    };
    // One entry for each audio track in layout order, without the data track, so row n is compared
    // with entry n - 1.
    const QByteArray sources[] = {SoxRawSamples(path("tone.wav")),
                                  pcm,
                                  ReferenceCdAudio(path("song.mp3")),
                                  SoxRawSamples(path("extensible.wav")),
                                  bin.left(30 * 2352),
                                  bin.mid(30 * 2352)};
    QByteArray audio;
    for (int row = 1; row < model.RowCount(); ++row)
        audio += QByteArray(model.Track(row).Pregap * 2352, '\0') + padded(sources[row - 1]);
    // The exported file starts at the first data sector, so the first track's pregap is not in it,
    // while the pregaps between tracks are.
    EXPECT_EQ(disc.size(), isoSectors * 2352 + audio.size());
    EXPECT_TRUE(disc.mid(isoSectors * 2352) == audio);

    const TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", path("out.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString out = QString::fromUtf8(info.Out);
    // Sector 0 comes after the first track's pregap, which is why the loop adds pregaps only from
    // the second row on.
    std::int64_t lba = 0;
    for (int row = 0; row < model.RowCount(); ++row) {
        const TTrackImageData& t = model.Track(row);
        if (row > 0)
            lba += t.Pregap;
        // Disc times run 150 sectors ahead of sector addresses. Sector 0 becomes 150, that is 0
        // minutes, 2 seconds, 0 frames, printed as "  1: 00:02:00"; 4,500 is the number of sectors
        // in a minute.
        const std::int64_t msf = lba + 150;
        const QString start = QString::asprintf("%3d: %02d:%02d:%02d", row + 1, int(msf / 4500),
                                                int(msf / 75 % 60), int(msf % 75));
        EXPECT_TRUE(out.contains(start)) << start.toStdString() << "\n" << out.toStdString();
        lba += t.SectorCount + t.Postgap;
    }
    EXPECT_EQ(out.count(" data "), 1) << out.toStdString();
    EXPECT_EQ(out.count(" audio "), 6) << out.toStdString();
}

} // namespace
