// The normalise window on a playlist of its own: ticked items decoded, evened out and
// encoded into the program folder, cancelled, failing, and the single-file conversion.

#include "audio/chain/MMTrigger.h"
#include "audio/lame/LameCoder.h"
#include "audio/tools/MasterLink.h"
#include "audio/tools/mp3towav.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TNormaliseMaster : TMasterLink {
    struct TItem {
        TItem(const QString& path, bool queued, const QString& converted = {})
            : Path(path), Queued(queued), Converted(converted) {}
        QString Path;
        bool Queued;
        QString Converted;
    };
    std::vector<TItem> Items;
    QString SelectedItemPath() const override { return {}; }
    int ItemCount() const override { return int(Items.size()); }
    QString ItemPath(int i) const override { return Items.at(i).Path; }
    bool ItemQueued(int i) const override { return Items.at(i).Queued; }
    QString ItemConverted(int i) const override { return Items.at(i).Converted; }
    void SetItemConverted(int i, const QString& path) override { Items.at(i).Converted = path; }
};

// The peak of an MP3 as mpg123 decodes it, in dB.
double DecodedPeakDb(const QString& mp3) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("d.wav");
    EXPECT_EQ(RunTool("mpg123", {"-q", "--no-gapless", "-w", wav, mp3}).ExitCode, 0);
    return SoxPeakDb(wav);
}

// What a label shows each time one of the window's handlers runs (before the handler
// itself): one text per step, exactly, where polling the label could miss a short one.
struct TLabelLog {
    QStringList Texts;
    template <class... TArgs> TLabelLog(QLabel* label, std::function<void(TArgs...)>& handler) {
        handler = [this, label, own = handler](TArgs... args) {
            Texts << label->text();
            if (own)
                own(args...);
        };
    }
};

class NormaliseWindow : public ::testing::Test {
protected:
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music;
    TNormaliseMaster Master;

    QStringList AppFiles() {
        return QDir(App.Path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(NormaliseWindow, TickedItemsBecomeNormalisedCopiesOfTheirOwn) {
    // Two ticked items of the same file name in different folders, one not ticked, and a
    // file of that name in the program folder that is not the program's.
    Master.Items = {{QuietMp3(Music.filePath("a/song.mp3"), 2.0, 440), true},
                    {QuietMp3(Music.filePath("b/song.mp3"), 2.0, 1000), true},
                    {QuietMp3(Music.filePath("c/other.mp3")), false}};
    WriteAll(App.File("song.mp3"), "not ours");
    Master.FConvertPending = true;

    Tmp3towavx w(&Master);
    EXPECT_EQ(w.windowTitle(), "Preparing File for Normalization-");
    EXPECT_EQ(w.ListBox1->count(), 2);
    EXPECT_EQ(w.ListBox2->item(1)->text(), "1");
    // The queue position as each item's decode starts, and its peak once its copy is made.
    TLabelLog queue(w.Label4, w.Trigger->OnStart);
    TLabelLog peaks(w.Label3, w.LameCoder1->OnEndFile);
    ShowModal(&w);

    EXPECT_EQ(queue.Texts, (QStringList{"File in QUE-1-of 2", "File in QUE-2-of 2"}));
    EXPECT_FALSE(Master.FConvertPending);
    EXPECT_FALSE(Master.FConvertCancelled);
    EXPECT_EQ(ReadAll(App.File("song.mp3")), "not ours");
    const QString first = App.File("song-2.mp3"), second = App.File("song-3.mp3");
    EXPECT_EQ(Master.Items[0].Converted, first);
    EXPECT_EQ(Master.Items[1].Converted, second);
    EXPECT_TRUE(Master.Items[2].Converted.isEmpty());
    EXPECT_EQ(Master.listholder.DeleteFiles,
              (QStringList{first, App.File("song-2.wav"), second, App.File("song-3.wav")}));
    // The work WAVs are gone; only the copies are left beside the stranger's file.
    EXPECT_EQ(AppFiles(), (QStringList{"song-2.mp3", "song-3.mp3", "song.mp3"}));
    // Each copy holds its own item's tone, at full scale.
    ASSERT_EQ(peaks.Texts.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString copy = Master.Items[i].Converted;
        const int peak = std::abs(peaks.Texts[i].toInt());
        EXPECT_NEAR(20 * std::log10(peak / 32768.0), -12, 0.5) << peaks.Texts[i].toStdString();
        const QString info = QString::fromUtf8(RunTool("mp3info", {"-x", "-r", "m", copy}).Out);
        EXPECT_TRUE(info.contains("256 kbps")) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("CRC:\\s+Yes"))) << info.toStdString();
        const QString val = QString::fromUtf8(RunTool("mp3val", {copy}).Out);
        EXPECT_TRUE(val.contains("CBR, CRC")) << val.toStdString();
        EXPECT_FALSE(val.contains("WARNING: \"" + copy + "\": Wrong")) << val.toStdString();
        EXPECT_NEAR(DecodedPeakDb(copy), 0.0, 0.5);
    }
    const QByteArray a = RunTool("mpg123", {"-q", "-s", first}).Out,
                     b = RunTool("mpg123", {"-q", "-s", second}).Out;
    EXPECT_NE(a, b);
}

TEST_F(NormaliseWindow, WithNothingTickedItClosesASecondLater) {
    Master.Items = {{QuietMp3(Music.filePath("x.mp3")), false}};
    Master.FConvertPending = true;
    Tmp3towavx w(&Master);
    QElapsedTimer clock;
    clock.start();
    ShowModal(&w);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(Master.FConvertPending);
    EXPECT_FALSE(Master.FConvertCancelled);
    EXPECT_TRUE(AppFiles().isEmpty());
}

TEST_F(NormaliseWindow, CancelDuringTheSecondEncodeKeepsOnlyTheFirstCopy) {
    Master.Items = {{QuietMp3(Music.filePath("one.mp3"), 1.0), true},
                    {QuietMp3(Music.filePath("two.mp3"), 8.0), true}};
    Master.FConvertPending = true;
    Tmp3towavx w(&Master);
    AtEachGaugeMove(w.Gauge, [&] {
        if (w.Label4->text() != "File in QUE-2-of 2" || w.Gauge->format() != "Building Sectors" ||
            w.Gauge->value() <= 10 || !w.Button4->isEnabled())
            return false;
        Click(&w, "Button4");
        return true;
    });
    ShowModal(&w);

    EXPECT_FALSE(w.Button4->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Preparing to close...");
    EXPECT_TRUE(Master.FConvertCancelled);
    EXPECT_FALSE(Master.FConvertPending);
    EXPECT_EQ(Master.Items[0].Converted, App.File("one.mp3"));
    EXPECT_TRUE(Master.Items[1].Converted.isEmpty());
    // The partial MP3 and the WAV of the cancelled item are gone.
    EXPECT_EQ(AppFiles(), QStringList{"one.mp3"});
    EXPECT_TRUE(Boxes.Texts().isEmpty());
}

TEST_F(NormaliseWindow, AFailureIsReportedAndStopsTheBurn) {
    const struct {
        const char* Name;
        std::function<QString()> Make; // the source, after breaking what must break
    } cases[] = {
        {"not audio", [&] { return WriteAll(Music.filePath("text.mp3"), QByteArray(5000, 'x')); }},
        {"output not writable",
         [&] {
             // A work file of the program's own that cannot be written: a folder now.
             QDir().mkpath(App.File("tone.mp3"));
             Master.listholder.DeleteFiles << App.File("tone.mp3");
             return QuietMp3(Music.filePath("tone.mp3"), 1.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Clear();
        Boxes.Answer(IDOK);
        const QString source = c.Make();
        Master.Items = {{source, true, "old"}, {QuietMp3(Music.filePath("later.mp3"), 1.0), true}};
        Master.FConvertPending = true;
        Master.FConvertCancelled = false;
        Tmp3towavx w(&Master);
        ShowModal(&w);
        EXPECT_EQ(Boxes.Texts(), QStringList{"Unable to normalize " + source +
                                             "\r\nThe burning operation has been aborted."});
        EXPECT_TRUE(Master.FConvertCancelled);
        EXPECT_FALSE(Master.FConvertPending);
        EXPECT_TRUE(Master.Items[0].Converted.isEmpty());
        EXPECT_TRUE(Master.Items[1].Converted.isEmpty()); // never reached
        for (const QString& f : AppFiles())
            EXPECT_TRUE(QFileInfo(App.File(f)).isDir()) << f.toStdString();
    }
}

// A program folder that is full (a small file system): the batch fails as any failure does,
// and no work file is left in part to be burned or to fill the folder.
TEST_F(NormaliseWindow, OnAFullProgramFolderNoWorkFileIsLeft) {
    const QString source = QuietMp3(Music.filePath("tone.mp3"), 20.0);
    TSmallDisk disk(App.Path(), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    disk.Fill(64 * 1024);
    Boxes.Answer(IDOK);
    Master.Items = {{source, true}};
    Master.FConvertPending = true;
    Tmp3towavx w(&Master);
    ShowModal(&w);
    EXPECT_EQ(Boxes.Texts(),
              QStringList{"Unable to normalize " + source + "\r\nThe burning operation has been aborted."});
    EXPECT_TRUE(Master.FConvertCancelled);
    EXPECT_TRUE(Master.Items[0].Converted.isEmpty());
    EXPECT_EQ(AppFiles(), QStringList());
}

TEST_F(NormaliseWindow, ConvertDecodesOneFileToAWaveOfTheUsersChoice) {
    const QString mp3 = QuietMp3(Music.filePath("pick.mp3"), 1.0);
    const QString target = Music.filePath("out.wav");
    Tmp3towavx w(nullptr);
    w.Timer1->stop();
    Boxes.AnswerFile(mp3);
    Boxes.AnswerFile(target);
    w.show();
    Click(&w, "btnConvert");
    ASSERT_TRUE(WaitUntil([&] { return !w.Trigger->Opened() && w.btnConvert->isEnabled(); }, 30000));
    const std::vector<TDialogRequest> shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Filter,
              "All Audio Files (*.wav;*.mp?;*.atx)|*.wav;*.mp2;*.mp3;*.atx|Wave Files "
              "(*.wav)|*.wav|MPEG Audio Files (*.mp?)|*.mp2;*.mp3;|Antex MPEG Files (*.atx)|*.atx");
    EXPECT_EQ(shown[1].Text, "Save Wave File");
    EXPECT_EQ(shown[1].Filter, "Wave-Files(*.wav)|*.wav");
    EXPECT_EQ(shown[1].DefaultSuffix, "wav");
    EXPECT_EQ(SoxRawSamples(target), RunTool("mpg123", {"-q", "--no-gapless", "-s", mp3}).Out);
    EXPECT_EQ(w.Gauge->value(), 0);
}

TEST_F(NormaliseWindow, NormalizeShowsThePeakAndLeavesOtherDataAlone) {
    Tmp3towavx w(nullptr);
    w.Timer1->stop();
    const QString floats = Music.filePath("float.wav"), quiet = Music.filePath("quiet.wav");
    ASSERT_EQ(
        RunTool("sox", {"-n", "-e", "floating-point", "-b", "32", floats, "synth", "0.1", "sine", "440"})
            .ExitCode,
        0);
    const QByteArray before = ReadAll(floats);
    w.Normalize(floats);
    EXPECT_EQ(ReadAll(floats), before);
    EXPECT_TRUE(w.Label3->text().isEmpty());
    ASSERT_EQ(RunTool("sox", {"-n", "-b", "16", quiet, "synth", "0.1", "square", "440", "gain", "-6.0206"})
                  .ExitCode,
              0);
    int peak = 0;
    for (const std::int16_t s : Samples16(SoxRawSamples(quiet)))
        peak = std::max(peak, std::abs(int(s)));
    w.Normalize(quiet);
    EXPECT_EQ(std::abs(w.Label3->text().toInt()), peak);
    EXPECT_NEAR(SoxPeakDb(quiet), 0.0, 0.01);
}
