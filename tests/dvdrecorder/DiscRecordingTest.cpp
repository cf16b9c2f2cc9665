// Recording what the generated discs play: through the playback mix on the paced virtual
// clock, and from the default sink's monitor of a private sound server in real time.
#include "RecordingRig.h"

#include "audio/chain/MMWaveIn.h"
#include "platform/dvd/DVDPlayer.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/DVDFixtures.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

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
    w.KamButton13->click();
    rig.RunClock(3000, 2);
    w.TogglePause();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPaused);
    rig.RunClock(2000, 2);
    w.TogglePause();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    rig.RunClock(3000, 2);
    ASSERT_TRUE(rig.CaptureReaches(8000));
    w.KamButton15->click();

    const QString wav = rig.Recording();
    EXPECT_EQ(SoxInfo("-r", wav), "44100");
    EXPECT_EQ(SoxInfo("-c", wav), "2");
    EXPECT_EQ(SoxInfo("-b", wav), "16");
    EXPECT_NEAR(SoxInfo("-D", wav).toDouble(), 8.0, 4096.0 / 176400);
    const TWavLayout layout = ReadWavLayout(wav);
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

// The capture device chosen as the default sink's monitor hears the disc through the
// sound server.
TEST(SolvaneDiscRecording, TheDefaultSinksMonitorHearsTheDisc) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TTempAppDir app;
    TScriptedDialogs dialogs;
    QTemporaryDir noDrives;
    TSolvane w([&] { return std::make_unique<TDVDPlayer>(noDrives.path()); });
    const std::vector<TWaveDeviceInfo> inputs = WaveInDevices();
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].Name == TPulseServer::SinkName() + ".monitor")
            w.DSWaveIn->DeviceID = int(i);
    ASSERT_GT(w.DSWaveIn->DeviceID, 0);
    w.DVDLocationX = DVDFixture("video");
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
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
    SetWaveBackend(TWaveBackend::Auto);
}
