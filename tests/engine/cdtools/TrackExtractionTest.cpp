// Track extraction through its options window, headless of the layout panel: every mode
// by every choice, byte for byte against the source; the names; the chain of tracks with
// its lines, bars and title; cancel, failures and the refusal to "uncook".

#include "engine/burn/TrackSource.h"
#include "engine/cdtools/TrackSplitterSelector.h"
#include "engine/cdtools/WindowsWav.h"
#include "engine/layout/Cue.h"
#include "engine/layout/LayoutModel.h"
#include "engine/status/Status.h"
#include "platform/runtime/Title.h"
#include "support/BurnLayouts.h"
#include "support/CueSheets.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Bytes of the source file before the track, and bytes its last sector lacks.
constexpr int Lead = 517, Short = 700;

// The progress window, with what a test watches in it: each new total bar value, how often
// it was shown, and a cancel answered as soon as the first block is counted.
class TWatchedStatus : public TStatusForm {
public:
    QList<int> TotalBars;
    int Showings = 0;
    bool CancelAtFirstBlock = false;

protected:
    void StatusChanged() override {
        TStatusForm::StatusChanged();
        ++Showings;
        if (TotalBars.isEmpty() || TotalBars.last() != TotalBar())
            TotalBars << TotalBar();
        if (CancelAtFirstBlock && TrackBar() > 0)
            FCancelled = true;
    }
};

class Extraction : public ::testing::Test {
protected:
    Extraction() {
        Form.FItems = &Model;
        Form.FOwnerForm = &Owner;
        QDir().mkpath(Out());
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    QString Out() const { return Dir.filePath("out"); }
    QStringList OutFiles() const { return QDir(Out()).entryList(QDir::Files, QDir::Name); }

    // A track of Sectors records of SectorSize bytes in a file of its own, after Lead
    // bytes of something else and Short bytes short of its last record.
    TTrackImageData Track(const QString& name, const QString& mode, int sectorSize, int sectors, int seed) {
        const QByteArray data = PatternBytes(qsizetype(sectors) * sectorSize - Short, seed);
        TTrackImageData t = ImageTrack(Path(name), mode, sectorSize, PatternBytes(Lead, -seed) + data);
        t.FileOffset = Lead;
        t.SectorCount = sectors;
        t.DataSize = data.size();
        t.EndOffset = Lead + data.size();
        Sources[Path(name)] = data;
        return t;
    }
    void Add(const TTrackImageData& t, bool selected = true) {
        const int row = Model.AddTrack(std::make_unique<TTrackImageData>(t));
        Model.SetSelected(row, selected);
    }
    // Chooses the options, answers the folder chooser, clicks OK and waits for the end.
    void Run(const QString& mode1 = "2048", const QString& mode2 = "2352", const QString& audio = "Wav") {
        if (Status.isVisible())
            Click(&Status, "OKButton");
        Form.Mode1ComboBox->setCurrentText(mode1);
        Form.Mode2ComboBox->setCurrentText(mode2);
        Form.AudioComboBox->setCurrentText(audio);
        Dialogs.AnswerFile(Out());
        Form.show();
        Click(&Form, "OKButton");
        ASSERT_TRUE(WaitUntil([&] { return Status.FCloseAllowed.load(); }, 60000));
        EXPECT_FALSE(Form.FChain.Running());
        EXPECT_FALSE(Form.isVisible());
    }

    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TWatchedStatus Status;
    QWidget Owner;
    TLayoutModel Model;
    TTrackSplitterForm Form;
    std::map<QString, QByteArray> Sources; // each track's bytes from its FileOffset
};

// What every record gives: Length bytes from Skip, the missing end of the source as zeros.
QByteArray Cut(const QByteArray& source, int sectorSize, int sectors, int skip, int length) {
    QByteArray out;
    for (int i = 0; i < sectors; ++i) {
        QByteArray record = source.mid(qsizetype(i) * sectorSize + skip, length);
        out += record + QByteArray(length - record.size(), '\0');
    }
    return out;
}

TEST_F(Extraction, EveryModeByEveryChoice) {
    struct TCase {
        const char* Mode;
        int SectorSize, Sectors;
        const char *Mode1, *Mode2, *Audio;
        int Skip, Length; // of each record; Length 0: refused
        const char* Suffix;
    } cases[] = {
        {"Mode1", 2352, 111, "2048", "2352", "Wav", 16, 2048, "Mode1 2048.iso"}, // 110 to a block, then 1
        {"Mode1", 2352, 5, "2352", "2352", "Wav", 0, 2352, "Mode1 2352.iso"},
        {"Mode1", 2048, 127, "2048", "2352", "Wav", 0, 2048, "Mode1 2048.iso"}, // 126 to a block
        {"Mode1", 2048, 3, "2352", "2352", "Wav", 0, 0, nullptr},
        {"Mode2", 2352, 4, "2048", "2336", "Wav", 16, 2336, "Mode2 2336.iso"},
        {"Mode2", 2352, 4, "2048", "2352", "Wav", 0, 2352, "Mode2 2352.iso"},
        {"Mode2", 2336, 112, "2048", "2336", "Wav", 0, 2336, "Mode2 2336.iso"},
        {"Mode2", 2336, 3, "2048", "2352", "Wav", 0, 0, nullptr},
        {"Mode1", 2448, 106, "2352", "2352", "Wav", 0, 2352, "Mode1 2352.iso"}, // 105 to a block
        {"Mode1", 2448, 4, "2048", "2352", "Wav", 16, 2048, "Mode1 2048.iso"},
        {"Mode1", 2368, 110, "2048", "2352", "Wav", 16, 2048, "Mode1 2048.iso"}, // 109 to a block
        {"Mode2", 2448, 4, "2048", "2336", "Wav", 16, 2336, "Mode2 2336.iso"},
        {"Mode2", 2048, 3, "2048", "2336", "Wav", 0, 0, nullptr}, // a larger sector than the source's
        {"Audio", 2048, 3, "2048", "2352", "Wav", 0, 0, nullptr},
        {"Audio", 2352, 111, "2048", "2352", "Pcm", 0, 2352, "Audio 2352.pcm"},
        {"Audio", 2352, 111, "2048", "2352", "Wav", 0, 2352, "Audio 2352.wav"},
    };
    int seed = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString("%1/%2 %3 %4 %5")
                         .arg(c.Mode)
                         .arg(c.SectorSize)
                         .arg(c.Mode1, c.Mode2, c.Audio)
                         .toStdString());
        Model.Clear();
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        Add(Track("first.bin", "Audio", 2352, 1, 99), false); // not selected, still numbered
        const TTrackImageData t = Track("my.disc.bin", c.Mode, c.SectorSize, c.Sectors, ++seed);
        Add(t);
        Run(c.Mode1, c.Mode2, c.Audio);
        const QString converting = QString("Converting %1/%2 Track 2 --> %1/").arg(c.Mode).arg(c.SectorSize);
        ASSERT_GE(Status.LogLines().size(), 3);
        EXPECT_EQ(Status.LogLines()[0], "Filename: " + t.FileName);
        EXPECT_TRUE(Status.LogLines()[1].startsWith(converting)) << Status.LogLines()[1].toStdString();
        if (c.Length == 0) {
            EXPECT_EQ(Status.LogLines().mid(2),
                      (QStringList{"Error - This version of the Track Splitter can not "
                                   "\"uncook\" tracks",
                                   "Conversion aborted due to error"}));
            EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(", ").toStdString();
            continue;
        }
        EXPECT_EQ(Status.LogLines()[1], converting + QString::number(c.Length));
        EXPECT_EQ(Status.LogLines().mid(2), QStringList{"Conversion complete"});
        ASSERT_EQ(OutFiles(), QStringList{QString("my T02 ") + c.Suffix});
        const QString out = Out() + "/my T02 " + c.Suffix;
        QByteArray expected = Cut(Sources[t.FileName], c.SectorSize, c.Sectors, c.Skip, c.Length);
        if (QString(c.Suffix).endsWith(".wav")) {
            TWavHeader header;
            BuildWavHeader(44100, 16, expected.size(), header);
            expected.prepend(QByteArray(reinterpret_cast<const char*>(header.data()), WavHeaderSize));
            EXPECT_EQ(SoxInfo("-s", out), QString::number(c.Sectors * 588));
        }
        EXPECT_TRUE(ReadAll(out) == expected);
    }
}

// CUE sheets as other programs write them, imported: every track extracts as the sectors
// it holds on the disc the sheet describes (the same disc as one BIN; the data track as its
// user data). The sheet with a track that runs on from one file into the next is refused.
TEST_F(Extraction, SheetsAsOtherProgramsWriteThem) {
    if (!HaveSheetTools())
        GTEST_SKIP() << "sox, cd-info or genisoimage missing";
    QTemporaryDir work;
    for (const TSheetCase& c : MakeSheetTable(work.path())) {
        SCOPED_TRACE(c.Name.toStdString());
        Model.Clear();
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        std::vector<TCueTrackList> files;
        if (!c.Importable) {
            Dialogs.Answer(mrOk);
            EXPECT_TRUE(ParseCueFile(c.Cue, files));
            EXPECT_TRUE(Dialogs.Texts().last().contains("runs on from one FILE into the next"))
                << Dialogs.Texts().last().toStdString();
            continue;
        }
        ASSERT_FALSE(ParseCueFile(c.Cue, files));
        for (const TCueTrackList& tracks : files)
            for (const TTrackImageData& t : tracks)
                Add(t);
        ASSERT_EQ(Model.RowCount(), int(c.Rows.size()));
        Run("2048", "2352", "Pcm");
        EXPECT_EQ(Status.LogLines().last(), "Conversion complete");
        const QStringList out = OutFiles();
        ASSERT_EQ(out.size(), qsizetype(c.Rows.size()));
        for (std::size_t t = 0; t < c.Rows.size(); ++t) {
            const QStringList named = out.filter(QString::asprintf(" T%02d ", int(t + 1)));
            ASSERT_EQ(named.size(), 1) << t + 1;
            const QByteArray slice = c.Slice(c.Rows[t].Lba, c.Rows[t].Frames);
            const QByteArray expected = c.Toc.Tracks[t].Audio ? slice : UserData(slice);
            EXPECT_TRUE(ReadAll(Out() + "/" + named[0]) == expected) << named[0].toStdString();
        }
    }
}

TEST_F(Extraction, TracksRunOneAfterAnotherWithTheirLinesBarsAndTitle) {
    SetApplicationTitle("Before");
    const TTrackImageData a = Track("a.bin", "Mode1", 2352, 150, 1);
    const TTrackImageData b = Track("b.pcm", "Audio", 2352, 40, 2);
    const TTrackImageData c = Track("c.iso", "Mode1", 2048, 30, 3);
    Add(a);
    Add(b, false);
    Add(c);
    Run();
    EXPECT_EQ(Status.LogLines(),
              (QStringList{"Filename: " + a.FileName, "Converting Mode1/2352 Track 1 --> Mode1/2048",
                           "Filename: " + c.FileName, "Converting Mode1/2048 Track 3 --> Mode1/2048",
                           "Conversion complete"}));
    EXPECT_EQ(OutFiles(), (QStringList{"a T01 Mode1 2048.iso", "c T03 Mode1 2048.iso"}));
    EXPECT_EQ(Status.OperationCaption(), "[Converting]");
    EXPECT_FALSE(Status.bufferprogressbar->isVisible());
    EXPECT_TRUE(Status.OKButton->isVisible());
    // The total counts the selected tracks' sectors: 150 + 30, in blocks of 110 and 126.
    EXPECT_EQ(Status.TotalBars, (QList<int>{0, 61, 83, 100}));
    EXPECT_EQ(ApplicationTitle(), "Chunk [100%]");
    EXPECT_EQ(Status.TrackBar(), 100);
    EXPECT_EQ(Status.TotalBar(), 100);
    EXPECT_EQ(Status.FTotalDone, 180u);
    EXPECT_FALSE(Owner.isVisible());
    Click(&Status, "OKButton");
    EXPECT_EQ(ApplicationTitle(), "Before");
}

TEST_F(Extraction, ProgressIsShownOnlyWhenAPercentageChanges) {
    // 150 blocks of 126 sectors: half of the percentages take two blocks.
    Add(Track("long.iso", "Mode1", 2048, 150 * 126, 1));
    Run();
    EXPECT_EQ(Status.TotalBars.size(), 101);
    // Both bars for each percentage, the log lines and the end: far fewer than two per block.
    EXPECT_LT(Status.Showings, 2 * 101 + 20);
}

TEST_F(Extraction, NothingSelectedEndsAtOnce) {
    Add(Track("a.bin", "Audio", 2352, 3, 1), false);
    Run();
    EXPECT_EQ(Status.LogLines(), QStringList{"Conversion complete"});
    EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(Extraction, CancelAfterABlockLeavesAValidPartialWav) {
    const TTrackImageData a = Track("a.bin", "Audio", 2352, 300, 1);
    Add(a);
    Add(Track("b.bin", "Audio", 2352, 3, 2));
    Status.CancelAtFirstBlock = true;
    Run();
    EXPECT_EQ(Status.LogLines().last(), "Conversion cancelled");
    EXPECT_EQ(Status.LogLines().filter("Filename: ").size(), 1);
    ASSERT_EQ(OutFiles(), QStringList{"a T01 Audio 2352.wav"});
    const QString out = Out() + "/a T01 Audio 2352.wav";
    EXPECT_EQ(SoxInfo("-s", out), QString::number(110 * 588));
    EXPECT_TRUE(ReadAll(out).mid(44) == Sources[a.FileName].left(110 * 2352));
}

TEST_F(Extraction, FailuresEndTheRunWithTheirLines) {
    struct TCase {
        const char* Name;
        std::function<void(TTrackImageData&)> Break;
        std::function<QString(const TTrackImageData&)> Line;
    } cases[] = {
        {"unreadable source", [](TTrackImageData& t) { QFile::remove(t.FileName); },
         [](const TTrackImageData& t) {
             return "A critical error has occurred while trying to open " + t.FileName + " for reading";
         }},
        {"unwritable folder", [this](TTrackImageData&) { QDir(Out()).removeRecursively(); },
         [this](const TTrackImageData&) {
             return "A critical error has occurred while trying to open " + Out() + "/a T01 Audio 2352.wav" +
                    " for writing";
         }},
        {"source that fails to close", [](TTrackImageData& t) { TTrackSource::FailNextClose(t.FileName); },
         [](const TTrackImageData& t) {
             return "A critical error has occurred while trying to free " + t.FileName;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Model.Clear();
        QDir().mkpath(Out());
        TTrackImageData a = Track("a.bin", "Audio", 2352, 5, 1);
        Add(a);
        Add(Track("b.bin", "Audio", 2352, 5, 2));
        c.Break(a);
        Run();
        EXPECT_EQ(Status.LogLines().filter("Filename: ").size(), 1); // the next track never starts
        EXPECT_EQ(Status.LogLines().mid(Status.LogLines().size() - 2),
                  (QStringList{c.Line(a), "Conversion aborted due to error"}));
    }
}

// A destination that fills up (a small file system): the track that does not fit leaves no
// file that looks extracted, a file of its name from before stays byte for byte, and the
// log names it.
TEST_F(Extraction, OnAFullDiskNoPartIsLeftAndOldFilesStay) {
    TSmallDisk disk(Out(), 512 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString old = Out() + "/b T02 Mode1 2048.iso";
    WriteAll(old, "an earlier extraction");
    disk.Fill(64 * 1024);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        Model.Clear();
        Add(Track("a.bin", "Audio", 2352, 300, 1), std::string(name) == "a");
        Add(Track("b.bin", "Mode1", 2352, 300, 2), std::string(name) == "b");
        Run();
        const QString out =
            Out() + (std::string(name) == "a" ? "/a T01 Audio 2352.wav" : "/b T02 Mode1 2048.iso");
        const QStringList lines = Status.LogLines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(
            lines.mid(lines.size() - 3),
            (QStringList{"A critical error has occurred while trying to write to " + out,
                         out == old ? out + " could not be written whole; the file there was left as it was."
                                    : out + " could not be written whole and was not kept.",
                         "Conversion aborted due to error"}));
    }
    EXPECT_EQ(OutFiles(), QStringList{"b T02 Mode1 2048.iso"});
    EXPECT_EQ(ReadAll(old), "an earlier extraction");
}

TEST_F(Extraction, AnMp3TrackIsSavedAsTheAudioItBurnsAs) {
    const QString mp3 = Path("song.mp3");
    MakeMp3(mp3, 1.3);
    const QByteArray reference = ReferenceCdAudio(mp3);
    TTrackImageData t;
    t.FileName = mp3;
    t.Mode = "Audio";
    t.SectorSize = 2352;
    t.DataSize = reference.size();
    t.SectorCount = int((reference.size() + 2351) / 2352);
    Add(t);
    Run();
    const QByteArray wav = ReadAll(Out() + "/song T01 Audio 2352.wav");
    const QByteArray padded =
        reference + QByteArray(qsizetype(t.SectorCount) * 2352 - reference.size(), '\0');
    EXPECT_EQ(wav.size(), 44 + padded.size());
    EXPECT_TRUE(wav.mid(44) == padded);
}

} // namespace
