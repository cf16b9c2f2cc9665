// Recording what the generated discs play: through the playback mix on the paced virtual
// clock, and from the default sink's monitor of a private sound server in real time.
#include "RecordingRig.h"

#include "audio/chain/MMWaveIn.h"
#include "platform/dvd/DVDPlayer.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Clock.h"
#include "support/DVDFixtures.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/ScriptedDialogs.h"
#include "support/SinkRecording.h"
#include "support/TempAppDir.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// The capture device that is the private server's sink monitor, or -1.
int SinkMonitorDevice() {
    const std::vector<TWaveDeviceInfo> inputs = WaveInDevices();
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].Name == TPulseServer::SinkName() + ".monitor")
            return int(i);
    return -1;
}

// How many recordings right after Play are made in a row: under a sanitizer, whose checks
// make each several times slower, three.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int RecordingsRightAfterPlay = 3;
#else
constexpr int RecordingsRightAfterPlay = 10;
#endif

// The window over the disc player, its sound through a private sound server in real time.
// Skip says why a test cannot run (no server); else it is empty.
struct TServerRig {
    TPulseServer Server;
    QString Skip = UsePulseServer(Server);
    TTempAppDir App;
    TScriptedDialogs Dialogs;
    QTemporaryDir NoDrives;
    TSolvane Window{[this] { return std::make_unique<TDVDPlayer>(NoDrives.path()); }};

    ~TServerRig() { SetWaveBackend(TWaveBackend::Auto); }
    // The capture records the sink's monitor.
    bool HearTheSink() {
        Window.DSWaveIn->DeviceID = SinkMonitorDevice();
        return Window.DSWaveIn->DeviceID > 0;
    }
};
} // namespace

// Eight seconds of title 3 with a pause in the middle: the tone, then silence, then the
// tone again, in a WAV of the recording's length.
TEST(SolvaneDiscRecording, TheTonePlayedIsRecordedAndAPauseIsSilent) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TRecordingRig rig(TRecordingRig::Discs);
    TSolvane& w = rig.Window;
    // Title 3: 13 s, a 1 kHz tone on its first audio stream.
    rig.PlayTitle(3);
    rig.RunClock(500, 2);
    rig.StartRecording();
    rig.RunClock(3000, 2);
    w.TogglePause();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPaused);
    rig.RunClock(2000, 2);
    w.TogglePause();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    rig.RunClock(3000, 2);
    rig.StopRecording(8000);
    EXPECT_TRUE(rig.HoldsTheRecording(8000));

    const QString wav = rig.Recording();
    EXPECT_EQ(SoxInfo("-r", wav), "44100");
    EXPECT_EQ(SoxInfo("-c", wav), "2");
    EXPECT_EQ(SoxInfo("-b", wav), "16");
    const TWavLayout layout = ReadWavLayout(wav);
    EXPECT_NEAR(SoxInfo("-D", wav).toDouble(), layout.DataBytes / 176400.0, 0.001);
    EXPECT_EQ(layout.DataOffset, 46);
    EXPECT_EQ(layout.AfterData, "fact");
    EXPECT_NEAR(RoughFrequency(wav, 0.5, 2.0), 1000, 30);
    EXPECT_LT(MaximumAmplitude(wav, 3.4, 1.2), 0.001); // the pause
    EXPECT_NEAR(RoughFrequency(wav, 5.5, 2.0), 1000, 30);
    // -18 dBFS as the disc has it.
    const QByteArray samples = SoxRawSamples(wav).mid(176400, 176400);
    const auto* s = reinterpret_cast<const std::int16_t*>(samples.constData());
    EXPECT_NEAR(ToneLevelDb(s, samples.size() / 4, 1000), -18.06, 1.0);
    w.Stop1->trigger();
}

// Ten recordings started right after Play, of a disc made by outside tools whose packs
// carry the pictures most of a second ahead of their sound: each runs on as ffmpeg decodes
// the chosen stream, without a gap or a jump (the sound was read after it was due, and
// the recording had gaps in its first second).
TEST(SolvaneDiscRecording, RecordingsStartedRightAfterPlayRunOnWithoutAGap) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TRecordingRig rig(TRecordingRig::Discs);
    rig.PlayerSlackMs = -100;
    for (int round = 0; round < RecordingsRightAfterPlay; ++round) {
        SCOPED_TRACE(round);
        rig.Play(DVDFixture("twoac3"));
        rig.Record(1500);
        rig.Window.Stop1->trigger();
        EXPECT_GE(LeastCorrelationAlong(rig.Recording(), DVDFixture("twoac3-0.wav")), 0.95);
    }
}

// The title menu is built from the disc as it was read when it was rendered: with the
// sound server held still, as on a machine too busy to run it, the disc's engine waited
// for the server, each chapter count asked of it meanwhile counted as none when it did not
// answer in time, and the menu came up empty.
TEST(SolvaneDiscRecording, TheTitleMenuIsBuiltWhileTheSoundServerStandsStill) {
    TServerRig rig;
    if (!rig.Skip.isEmpty())
        GTEST_SKIP() << rig.Skip.toStdString();
    TSolvane& w = rig.Window;
    w.DVDLocationX = DVDFixture("video");
    w.Play1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Label3->text() == "Title: 1"; }, 20000));
    w.Stop1->trigger();
    rig.Server.Pause();
    w.Play1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return w.TitlesChapters1->actions().size() == 3; }, 20000));
    rig.Server.Resume();
    w.Stop1->trigger();
}

// The capture device chosen as the default sink's monitor hears the disc through the
// sound server.
TEST(SolvaneDiscRecording, TheDefaultSinksMonitorHearsTheDisc) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TServerRig rig;
    if (!rig.Skip.isEmpty())
        GTEST_SKIP() << rig.Skip.toStdString();
    TSolvane& w = rig.Window;
    ASSERT_TRUE(rig.HearTheSink());
    w.DVDLocationX = DVDFixture("video");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    // The sound plays with the title's pictures (the engine reads most of a second of the
    // disc first: seconds under a sanitizer on a busy machine).
    ASSERT_TRUE(WaitUntil([&] { return w.Label3->text() == "Title: 1"; }, 20000));
    w.KamButton13->click();
    ASSERT_TRUE(WaitUntil([&] { return w.DSWaveIn->Position() >= 3000; }, 20000));
    w.KamButton15->click();
    w.Stop1->trigger();
    // Tenths of a second until one holds the tone whole (real-time sound on a loaded
    // machine may have gaps).
    const QByteArray samples = SoxRawSamples(TSolvane::RecordingFileName());
    const auto* s = reinterpret_cast<const std::int16_t*>(samples.constData());
    double level = -200;
    for (qsizetype at = 0; at + 4410 * 4 <= samples.size() && std::abs(level + 18.06) > 1.0; at += 4410 * 4)
        level = ToneLevelDb(s + at / 2, 4410, 1000);
    EXPECT_NEAR(level, -18.06, 1.0);
}

// The sound server goes away while a disc plays and the sink's monitor is recorded: no
// crash; the window tells the disc's unexpected error and the recording's end; storedvd.wav
// holds what was recorded, as soxi reads it; and once the server is back, Stop and Play play
// through it again.
TEST(SolvaneDiscRecording, ASoundServerThatGoesAwayEndsTheRecordingWholeAndPlayWorksAgain) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TServerRig rig;
    if (!rig.Skip.isEmpty())
        GTEST_SKIP() << rig.Skip.toStdString();
    TSolvane& w = rig.Window;
    TScriptedDialogs& dialogs = rig.Dialogs;
    ASSERT_TRUE(rig.HearTheSink());
    w.DVDLocationX = DVDFixture("video");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    // Title 3 (13 s): the disc still plays when the server goes.
    ASSERT_TRUE(w.DVDGraph.Navigator().PlayChapterInTitle(3, 1));
    w.KamButton13->click();
    ASSERT_TRUE(WaitUntil([&] { return w.DSWaveIn->Position() >= 2000; }, 20000));

    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    rig.Server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return w.RecordingFlag == "no" && dialogs.Texts().size() == 2; }, 20000))
        << dialogs.Texts().join(" | ").toStdString();
    const QStringList texts = dialogs.Texts();
    EXPECT_TRUE(texts.filter(QRegularExpression("^Solvane has experienced an internal error")).size() == 1)
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(
        texts
            .filter(QRegularExpression("^The recording device failed: The sound server went away.*\\r\\n"
                                       "The recording was stopped; storedvd.wav keeps what was recorded.$"))
            .size() == 1)
        << texts.join(" | ").toStdString();
    EXPECT_EQ(w.Label56->text(), "Engine Waiting.....");
    EXPECT_TRUE(w.KamButton13->isEnabled());
    EXPECT_FALSE(w.KamButton15->isEnabled());
    const QString wav = TSolvane::RecordingFileName();
    EXPECT_EQ(SoxInfo("-r", wav), "44100");
    const double recorded = SoxInfo("-D", wav).toDouble();
    EXPECT_GE(recorded, 2.0);
    EXPECT_LT(recorded, 30.0);
    EXPECT_EQ(ReadWavLayout(wav).AfterData, "fact");

    ASSERT_TRUE(rig.Server.Start());
    w.Stop1->trigger();
    QTemporaryDir work;
    TSinkRecording sink(work.path());
    ASSERT_EQ(sink.Error(), "");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    EXPECT_TRUE(sink.WaitForSound(1.5));
    w.Stop1->trigger();
}
