// Recording into storedvd.wav on the scripted navigator: the commands' enabling, the
// recording time, Preview, and a recording that the disk or the WAVE format ends.
#include "RecordingRig.h"

#include "audio/chain/MMWaveIn.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/lame/LameCoder.h"
#include "audio/wave/MMWave.h"
#include "dvdrecorder/MSEstTimer.h"
#include "dvdrecorder/SolvaneStartup.h"
#include "platform/mmsystem/MMIOBackend.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SessionEnd.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

namespace {
const QString Waiting = "Engine Waiting.....";

// A two-second 1 kHz recording left by an earlier run.
void PutRecording(const QString& path, double seconds = 2.0) {
    MakeTone(path, seconds, 44100, 2, 1000.0);
}
} // namespace

TEST(SolvaneRecording, TheCommandsFollowTheEnablingTable) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    EXPECT_EQ(rig.Commands(), "0000");
    EXPECT_EQ(w.Label56->text(), Waiting);
    // Each event and the enabling of Record DVD, Stop, Preview and Save as MP3 after it.
    QStringList duringEncoding;
    QList<int> progress;
    const auto progressOf = w.LameCoder1->OnProgress;
    w.LameCoder1->OnProgress = [&](QObject* sender, uint16_t percent) {
        duringEncoding << rig.Commands();
        progressOf(sender, percent);
        progress << w.ProgressBar1->value();
    };
    const QString mp3 = rig.App.File("out.mp3");
    struct TRow {
        const char* Event;
        std::function<void()> Run;
        QString Commands;
    };
    const std::vector<TRow> rows{
        {"StartPlayback", [&] { rig.Play(); }, "1010"},
        {"Record DVD",
         [&] {
             w.KamButton13->click();
             rig.RunClock(500);
         },
         "0100"},
        {"Stop", [&] { w.KamButton15->click(); }, "1011"},
        {"Preview on", [&] { w.KamButton16->click(); }, "1010"},
        {"Preview off", [&] { w.KamButton16->click(); }, "1010"},
        {"Record DVD",
         [&] {
             w.RecordDVD1->trigger();
             rig.RunClock(500);
         },
         "0100"},
        {"Stop Recording", [&] { w.StopRecording1->trigger(); }, "1011"},
        {"Save as MP3, encoding ended",
         [&] {
             rig.Dialogs.AnswerFile(mp3);
             w.SaveAsMP31->trigger();
         },
         "1010"},
        {"StopPlayback", [&] { w.Stop1->trigger(); }, "0000"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Event);
        row.Run();
        EXPECT_EQ(rig.Commands(), row.Commands);
    }
    ASSERT_FALSE(duringEncoding.isEmpty());
    EXPECT_EQ(duringEncoding.filter("0000").size(), duringEncoding.size()); // the row "file chosen"
    EXPECT_EQ(progress.last(), 100);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(w.Label56->text(), Waiting);
    EXPECT_TRUE(QFileInfo(mp3).size() > 0);
}

TEST(SolvaneRecording, SixtyFiveSecondsOfClockAndASecondRecording) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    rig.Play();
    rig.StartRecording();
    EXPECT_EQ(w.Label56->text(), "Recording DVD Media...>");
    EXPECT_TRUE(w.msEstTimer1->Enabled());
    EXPECT_EQ(w.msEstTimer1->Interval(), 1000);
    QStringList shown;
    for (int second = 1; second <= 65; ++second) {
        rig.RunClock(1000, 50);
        w.msEstTimer1->Tick();
        shown << w.tarnwickvb->Text();
    }
    EXPECT_EQ(shown.first(), "00:00:01");
    EXPECT_EQ(shown[59], "00:01:00");
    EXPECT_EQ(shown.last(), "00:01:05");
    rig.StopRecording(65000);
    EXPECT_EQ(w.tarnwickvb->Text(), "00:00:00");
    EXPECT_EQ(w.Label56->text(), Waiting);
    EXPECT_FALSE(w.msEstTimer1->Enabled());

    const TWavLayout layout = ReadWavLayout(rig.Recording());
    EXPECT_EQ(layout.DataOffset, 46);
    EXPECT_EQ(layout.AfterData, "fact");
    EXPECT_TRUE(rig.HoldsTheRecording(65000));
    EXPECT_EQ(SoxInfo("-r", rig.Recording()), "44100");
    EXPECT_EQ(SoxInfo("-c", rig.Recording()), "2");
    EXPECT_EQ(SoxInfo("-b", rig.Recording()), "16");

    // The next recording replaces this one.
    rig.Record(1000);
    EXPECT_TRUE(rig.HoldsTheRecording(1000));
    EXPECT_EQ(SoxInfo("-s", rig.Recording()).toLongLong() * 4, ReadWavLayout(rig.Recording()).DataBytes);
}

TEST(SolvaneRecording, PreviewRunsTheChainWithoutAFile) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    const QString earlier = rig.Recording();
    PutRecording(earlier);
    const QByteArray before = ReadAll(earlier);

    // Nothing rendered (state 0), then stopped (state 1): Preview does nothing.
    for (int state : {gsNothing, gsStopped}) {
        w.DVDGraph.GraphState = state;
        w.KamButton16Click();
        EXPECT_FALSE(w.DSWaveIn->Opened());
        EXPECT_EQ(w.Label56->text(), Waiting);
    }
    rig.Play();
    w.KamButton16->click();
    EXPECT_EQ(w.Label56->text(), "Preview Active - Digital Connection Made");
    EXPECT_TRUE(w.DSWaveIn->Started());
    rig.RunClock(1000);
    EXPECT_GT(w.DSWaveIn->Position(), 500);
    w.Preview1->trigger();
    EXPECT_FALSE(w.DSWaveIn->Opened());
    EXPECT_EQ(w.Label56->text(), Waiting);
    EXPECT_EQ(rig.Commands(), "1010");
    // The earlier recording is untouched and nothing else was written.
    EXPECT_EQ(ReadAll(earlier), before);
    EXPECT_EQ(QDir(rig.App.Path()).entryList(QDir::Files), QStringList{"storedvd.wav"});
}

// Record DVD while Preview runs: the preview's capture (opened without the file) is closed
// and the recording opens with it.
TEST(SolvaneRecording, RecordAfterPreviewRecords) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    rig.Play();
    w.KamButton16->click();
    rig.RunClock(300);
    rig.StartRecording([&] { w.RecordDVD1->trigger(); });
    EXPECT_EQ(w.Label56->text(), "Recording DVD Media...>");
    EXPECT_EQ(rig.Commands(), "0100");
    rig.RunClock(2000);
    rig.StopRecording(2000);
    EXPECT_TRUE(rig.HoldsTheRecording(2000));
}

// A file left unfinished by an earlier run that is no WAVE file at all does not stop the
// next recording.
TEST(SolvaneRecording, AnUnreadableOldFileIsReplaced) {
    TRecordingRig rig;
    WriteAll(rig.Recording(), "not a wave file");
    rig.Play();
    rig.Record(1000);
    EXPECT_TRUE(rig.Dialogs.Shown().empty());
    EXPECT_TRUE(rig.HoldsTheRecording(1000));
}

// The file stops taking the recording: the window stops as Stop does, the file is finished
// with what was written, and a message says why.
TEST(SolvaneRecording, AFullDiskOrAFailedWriteStopsTheRecording) {
    struct TCase {
        const char* Name;
        QString Reason;
    };
    for (const TCase& c : {TCase{"disk full", "is full"}, TCase{"write failure", "could not be written"},
                           TCase{"4 GiB", "has reached the largest size of a WAVE file (4 GB)"}}) {
        SCOPED_TRACE(c.Name);
        TRecordingRig rig;
        TSolvane& w = rig.Window;
        const std::string name = c.Name;
        std::atomic<int> buffers{0};
        if (name == "disk full") {
            TMMCustomWaveFile::SetFreeSpaceSource(
                [&](const QString&) -> std::int64_t { return ++buffers > 40 ? 4096 : 1LL << 40; });
        } else if (name == "write failure") {
            auto faults = std::make_shared<TMMIOFaults>();
            faults->SpaceLeft = 40 * 4096 + 1000; // the medium fills up between two free-space checks
            SetMMIOOpenHook([faults](std::unique_ptr<TMMIOBackend> inner, const QString& file, TMMIOMode) {
                return file.endsWith("storedvd.wav") ? WrapWithFaults(std::move(inner), faults)
                                                     : std::move(inner);
            });
        } else {
            // Start the samples a few buffers short of the largest RIFF file (a sparse file).
            w.WaveFile->OnOpen = [&w](QObject*) {
                const std::int64_t frames = (0xFFFFFFFFLL + 8 - 12 - 46 - 10 * 4096) / 4;
                w.WaveFile->Wave()->IOCB()->Handle->Seek(46 + frames * 4, SEEK_SET);
            };
        }
        rig.Play();
        rig.Dialogs.Answer(mrOk);
        w.KamButton13->click();
        ASSERT_TRUE(rig.WaitFor([&] {
            rig.RunClock(20, 20);
            return w.RecordingFlag == "no";
        }));
        TMMCustomWaveFile::SetFreeSpaceSource(nullptr);
        SetMMIOOpenHook(nullptr);
        ASSERT_EQ(rig.Dialogs.Shown().size(), 1u);
        EXPECT_TRUE(rig.Dialogs.Shown()[0].Text.contains(c.Reason))
            << rig.Dialogs.Shown()[0].Text.toStdString();
        EXPECT_TRUE(rig.Dialogs.Shown()[0].Text.contains("storedvd.wav keeps what was recorded"));
        EXPECT_EQ(w.Label56->text(), Waiting);
        EXPECT_EQ(w.tarnwickvb->Text(), "00:00:00");
        EXPECT_EQ(rig.Commands(), "1011");
        EXPECT_FALSE(w.DSWaveIn->Opened());
        // Finished: the header counts what was written.
        const TWavLayout layout = ReadWavLayout(rig.Recording());
        EXPECT_EQ(layout.DataOffset, 46);
        EXPECT_GT(layout.DataBytes, 0);
        // A disk that filled up takes no "fact" chunk any more.
        EXPECT_EQ(QFileInfo(rig.Recording()).size(),
                  46 + layout.DataBytes + (layout.AfterData == "fact" ? 12 : 0));
        EXPECT_EQ(layout.AfterData, name == "write failure" ? "" : "fact");
        if (name == "4 GiB") {
            EXPECT_LE(QFileInfo(rig.Recording()).size(), 0xFFFFFFFFLL + 8);
            EXPECT_GT(QFileInfo(rig.Recording()).size() + 4096, 0xFFFFFFFFLL + 8);
        } else {
            EXPECT_EQ(SoxInfo("-s", rig.Recording()).toLongLong() * 4, layout.DataBytes);
        }
    }
}

// However the window closes while recording, the recording ends and its file is whole.
TEST(SolvaneRecording, ClosingTheWindowFinishesTheRecording) {
    TRecordingRig rig;
    TSolvane& w = rig.Window;
    w.show();
    rig.Play();
    rig.StartRecording();
    rig.RunClock(1500);
    rig.StopRecording(1500, [&] { w.close(); });
    EXPECT_FALSE(w.DSWaveIn->Opened());
    EXPECT_TRUE(rig.HoldsTheRecording(1500));
    EXPECT_EQ(ReadWavLayout(rig.Recording()).AfterData, "fact");
}

// A logout (SIGTERM, through the program's watch) at random moments of a recording: the
// window closes as its Exit closes it, storedvd.wav is a whole WAV of what was recorded (its
// header and soxi agree on every sample there) and the settings are written.
TEST(SolvaneRecording, TheSessionsEndFinishesTheRecordingAndWritesTheSettings) {
    QTemporaryDir registry;
    TRegistry::SetFileName(registry.filePath("registry.ini"));
    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(registry.filePath("registry.ini"));
        TRecordingRig rig;
        TSolvane& w = rig.Window;
        w.show();
        rig.Play();
        w.KamButton13->click();
        rig.RunClock(std::uint64_t(random.bounded(2000)));
        bool quit = false;
        {
            TSessionEndWatch watch([&] { EndSolvaneSession([&] { quit = true; }); });
            std::raise(SIGTERM);
            ASSERT_TRUE(rig.WaitFor([&] { return quit; }));
        }
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.RecordingFlag, "no");
        EXPECT_FALSE(w.DSWaveIn->Opened());
        const TWavLayout layout = ReadWavLayout(rig.Recording());
        EXPECT_EQ(layout.DataOffset, 46);
        EXPECT_EQ(layout.AfterData, "fact");
        EXPECT_EQ(QFileInfo(rig.Recording()).size(), 46 + layout.DataBytes + 12);
        EXPECT_EQ(SoxInfo("-s", rig.Recording()).toLongLong() * 4, layout.DataBytes);
        EXPECT_TRUE(ReadAll(registry.filePath("registry.ini")).contains("DataStream"));
        EXPECT_TRUE(rig.Dialogs.Shown().empty());
    }
    TRegistry::SetFileName({});
}
