// The MP3-to-WAV window on a selection of its own: a WAV of the item where the user wants
// it, refusals that keep the window open, and closing that leaves the player reset.

#include "audio/chain/MMTrigger.h"
#include "audio/tools/MasterLink.h"
#include "audio/tools/mp32wav.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the main window: it supplies the selected path and counts how often the player is
// released.
struct TMp3ToWavMaster : TMasterLink {
    QString Selected;
    int Released = 0;
    QString SelectedItemPath() const override { return Selected; }
    void ReleasePlayer() override { ++Released; }
};

// The first millisecond of a decode fades in from silence.
constexpr int Mp3FadeBytes = 44 * 4;

// mpg123's decode of an MP3 at its own rate, without gapless trimming.
QByteArray ReferenceDecode(const QString& mp3) {
    return RunTool("mpg123", {"-q", "--no-gapless", "-s", mp3}).Out;
}

// Each test gets fresh dialogs, folder and master. The members outlive a window declared in a test
// body, so the window's pointer to Master stays valid while it closes.
class Mp3ToWavWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Both flags start true so that a reset to false on closing can be seen.
        Master.FPlaying = Master.FAddMode = true;
        Master.Selected = QuietMp3(Music.filePath("item.mp3"), 1.0);
    }
    TScriptedDialogs Boxes;
    QTemporaryDir Music;
    TMp3ToWavMaster Master;
};

} // namespace

TEST_F(Mp3ToWavWindow, SaveLocationEnablesCompileOnlyWhenATargetIsChosen) {
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // Each pass builds a new window, since an accepted target changes which buttons are
        // enabled.
        Tmp3wav w(&Master);
        EXPECT_EQ(w.windowTitle(), "MP3 to WAV Technology- Quarvel Studios");
        EXPECT_EQ(w.caption1->text(), "Filename-" + Master.Selected);
        EXPECT_FALSE(w.KamButton2->isEnabled());
        if (accept)
            Boxes.AnswerFile(Music.filePath("out.wav"));
        else
            Boxes.AnswerCancel();
        w.show();
        Click(&w, "KamButton1");
        // The two buttons swap: a chosen target enables KamButton2 and disables KamButton1, while
        // a cancelled dialog leaves both as they were.
        EXPECT_EQ(w.KamButton2->isEnabled(), accept);
        EXPECT_EQ(w.KamButton1->isEnabled(), !accept);
        // ASSERT, because the lines below index the first dialog.
        ASSERT_EQ(Boxes.Shown().size(), 1u);
        EXPECT_EQ(Boxes.Shown()[0].Text, "Save Wave File");
        EXPECT_EQ(Boxes.Shown()[0].Filter, "Wave-Files(*.wav)|*.wav");
        EXPECT_EQ(Boxes.Shown()[0].DefaultSuffix, "wav"); // a name typed without it gets it
        // Dialogs add up across passes, so without this the second pass would count two.
        Boxes.Clear();
    }
}

TEST_F(Mp3ToWavWindow, CompileWritesTheDecodedItemAndCloses) {
    const QString target = Music.filePath("out.wav");
    Tmp3wav w(&Master);
    Boxes.AnswerFile(target);
    int highest = 0;
    // The gauge is back at 0 by the time the window has closed, so progress can only be proved by
    // noting its highest value on the way.
    QObject::connect(w.Gauge, &QProgressBar::valueChanged,
                     [&](int value) { highest = std::max(highest, value); });
    // ShowModal returns only when the window closes, so the clicks are set up beforehand and run
    // once it is shown.
    TWhenShown act(&w, [&] {
        Click(&w, "KamButton1");
        Click(&w, "KamButton2");
    });
    ShowModal(&w);

    EXPECT_TRUE(act.Fired());
    EXPECT_GT(highest, 0);
    EXPECT_EQ(w.Gauge->value(), 0);
    const QString chunks = QString::fromUtf8(RunTool("exiftool", {"-v", target}).Out);
    EXPECT_TRUE(chunks.contains("RIFF 'fmt ' chunk (18 bytes of data)")) << chunks.toStdString();
    EXPECT_TRUE(chunks.contains("RIFF 'fact' chunk")) << chunks.toStdString();
    // The RIFF header takes 12 bytes, the "fmt " chunk 8 + 18, so "data" starts at 38; its tag and
    // size take 8 more, which puts the first sample at 46.
    EXPECT_EQ(ReadAll(target).mid(38, 4), "data");
    EXPECT_EQ(SoxInfo("-r", target), "44100");
    const QByteArray written = SoxRawSamples(target), reference = ReferenceDecode(Master.Selected);
    ASSERT_EQ(written.size(), reference.size());
    // The first 44 * 4 = 176 bytes are left out on both sides, because the window's decode fades
    // in there and mpg123's does not.
    EXPECT_TRUE(written.mid(Mp3FadeBytes) == reference.mid(Mp3FadeBytes));
    EXPECT_TRUE(ReadAll(target).mid(46, written.size()) == written); // the data, then "fact"
    EXPECT_TRUE(Boxes.Texts().size() == 1);                          // only the save dialog
    // Closing leaves the main window's player stopped and reset.
    EXPECT_EQ(Master.Released, 1);
    EXPECT_FALSE(Master.FPlaying);
    EXPECT_FALSE(Master.FAddMode);
}

TEST_F(Mp3ToWavWindow, ClosingWithoutConvertingResetsThePlayer) {
    Tmp3wav w(&Master);
    // The window is closed untouched, so the reset must come from closing and not from a finished
    // conversion.
    TWhenShown act(&w, [&] { w.close(); });
    ShowModal(&w);
    EXPECT_EQ(Master.Released, 1);
    EXPECT_FALSE(Master.FPlaying);
    EXPECT_FALSE(Master.FAddMode);
}

TEST_F(Mp3ToWavWindow, RefusedSourcesAndTargetsKeepTheWindowOpen) {
    const QString wav = Music.filePath("song.wav");
    MakeTone(wav, 0.5);
    // Kept to prove at the end that refusing to convert the file onto itself left it intact.
    const QByteArray song = ReadAll(wav);
    const struct {
        const char* Name;
        QString Source;
        QString Target; // empty: no save dialog comes
        QString Box;
    } cases[] = {
        {"text file",
         WriteAll(Music.filePath("notes.mp3"), QByteArray(3000, 'x')),
         {},
         "This is not a valid Audiofile"},
        {"missing file", Music.filePath("gone.mp3"), {}, "This is not a valid Audiofile"},
        {"onto itself", wav, wav, "Source and Destination must be different !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Clear();
        Master.Selected = c.Source;
        // Answers are used in order: a save dialog, where one comes, precedes the message box. An
        // unreadable source is refused before a target is asked for.
        if (!c.Target.isEmpty())
            Boxes.AnswerFile(c.Target);
        Boxes.Answer(IDOK);
        Tmp3wav w(&Master);
        w.show();
        Click(&w, "KamButton1");
        // The last text is the one to compare, as the "onto itself" case has the save dialog's
        // text before it.
        EXPECT_EQ(Boxes.Texts().last(), c.Box);
        // An answer left over would mean that an expected dialog never came.
        EXPECT_EQ(Boxes.Pending(), 0);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.KamButton2->isEnabled());
        EXPECT_TRUE(w.KamButton1->isEnabled());
    }
    EXPECT_EQ(ReadAll(wav), song);
}

TEST_F(Mp3ToWavWindow, ClosingDuringAConversionRemovesTheUnfinishedWave) {
    Master.Selected = QuietMp3(Music.filePath("long.mp3"), 60.0);
    const QString target = Music.filePath("long.wav");
    Tmp3wav w(&Master);
    Boxes.AnswerFile(target);
    // The && holds close() back until the gauge has passed 5, so the conversion is under way when
    // the window goes.
    AtEachGaugeMove(w.Gauge, [&] { return w.Gauge->value() > 5 && w.close(); });
    TWhenShown act(&w, [&] {
        Click(&w, "KamButton1");
        Click(&w, "KamButton2");
    });
    ShowModal(&w);
    // The window object lives until the test ends, so its trigger can still be asked after the
    // modal loop is over.
    EXPECT_FALSE(w.Trigger->Opened());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(Master.Released, 1);
}

TEST_F(Mp3ToWavWindow, ConvertTakesTheFileChosenInItsDialog) {
    const QString chosen = QuietMp3(Music.filePath("chosen.mp3"), 1.0, 1000);
    const QString target = Music.filePath("chosen.wav");
    Tmp3wav w(&Master);
    // The first answer is the source to convert, the second the WAV to write; swapping them would
    // swap the roles.
    Boxes.AnswerFile(chosen);
    Boxes.AnswerFile(target);
    TWhenShown act(&w, [&] { Click(&w, "btnConvert"); });
    ShowModal(&w);
    ASSERT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_EQ(Boxes.Shown()[0].Filter,
              "All Audio Files (*.wav;*.mp?;*.atx)|*.wav;*.mp2;*.mp3;*.atx|Wave Files "
              "(*.wav)|*.wav|MPEG Audio Files (*.mp?)|*.mp2;*.mp3;|Antex MPEG Files (*.atx)|*.atx");
    // The reference is the decode of the chosen file, so converting Master.Selected by mistake
    // would show here.
    const QByteArray written = SoxRawSamples(target), reference = ReferenceDecode(chosen);
    ASSERT_EQ(written.size(), reference.size());
    EXPECT_TRUE(written.mid(Mp3FadeBytes) == reference.mid(Mp3FadeBytes));
}

// A disk that fills up (a small file system): no WAV that looks whole is left, one of that
// name written before stays byte for byte, and the box names the file.
TEST_F(Mp3ToWavWindow, OnAFullDiskNoPartIsLeftAndAnOldWaveStays) {
    Master.Selected = QuietMp3(Music.filePath("long.mp3"), 20.0);
    QTemporaryDir small;
    // Declared after the temporary folder, so it is destroyed before the folder is removed.
    TSmallDisk disk(small.path(), 256 * 1024);
    // Where no small file system can be mounted the test is skipped, as a full disk cannot be
    // staged.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString old = small.path() + "/old.wav";
    // Written before the disk is filled, while there is still room for it.
    WriteAll(old, "an earlier wave");
    disk.Fill(64 * 1024);
    // One target does not exist yet and the other does; both conversions run out of room, but the
    // box must end differently for each.
    for (const QString& target : {small.path() + "/new.wav", old}) {
        SCOPED_TRACE(target.toStdString());
        Boxes.Clear();
        Tmp3wav w(&Master);
        Boxes.AnswerFile(target);
        Boxes.Answer(IDOK);
        TWhenShown act(&w, [&] {
            Click(&w, "KamButton1");
            Click(&w, "KamButton2");
        });
        ShowModal(&w);
        // The save dialog's text comes first and the error box second; the checks below rely on
        // that order.
        ASSERT_EQ(Boxes.Texts().size(), 2);
        EXPECT_TRUE(Boxes.Texts()[1].startsWith("Unable to write " + target))
            << Boxes.Texts()[1].toStdString();
        EXPECT_TRUE(Boxes.Texts()[1].endsWith(target == old ? "the file there was left as it was."
                                                            : "was not kept."));
    }
    // Neither new.wav nor a work file under another name may remain; only files are listed, so a
    // folder on the disk does not count.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files), QStringList{"old.wav"});
    EXPECT_EQ(ReadAll(old), "an earlier wave");
}
