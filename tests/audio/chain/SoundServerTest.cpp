#include "ChainParts.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/chain/MMWaveOut.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(SoundServer, ASweepPlayedIsHeardOnTheSinksMonitor) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    const std::vector<TWaveDeviceInfo> outputs = WaveOutDevices(), inputs = WaveInDevices();
    int sink = -1;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].Name == TPulseServer::SinkName())
            sink = int(i);
    ASSERT_GE(sink, 0);
    bool monitorListed = false;
    for (const TWaveDeviceInfo& i : inputs)
        monitorListed = monitorListed || (i.Monitor && i.Name == TPulseServer::SinkName() + ".monitor");
    EXPECT_TRUE(monitorListed);

    QTemporaryDir dir;
    const QString sweep = dir.filePath("sweep.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", sweep, "synth", "1.5", "sine",
                              "300-3000", "vol", "0.5"})
                  .ExitCode,
              0);
    TMMWaveFile source;
    source.Wave()->SetFileName(sweep);
    TMMWaveOut player;
    player.SetInput(&source);
    player.DeviceID = sink;
    player.SetBufferSize(8192);
    player.SetNumBuffers(20);
    TMMDSWaveIn capture; // the default sink's monitor
    TCollector heard;
    heard.SetInput(&capture);
    QStringList log;
    player.OnStop = [&](QObject*) { log << "played"; };
    capture.OnStop = [&](QObject*) { log << "captured"; };

    capture.Start();
    EXPECT_EQ(capture.ProductName(), "Monitor of " + outputs[sink].ProductName);
    player.Start();
    EXPECT_EQ(player.ProductName(), outputs[sink].ProductName);
    ASSERT_TRUE(WaitUntil([&] { return player.Position() > 300; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return log.contains("played"); }, 20000));
    // A little more after the end, then the capture stops.
    const std::int64_t atEnd = heard.Bytes;
    ASSERT_TRUE(WaitUntil([&] { return heard.Bytes >= atEnd + 17640; }, 20000));
    capture.Stop();
    player.Close();
    capture.Close();
    EXPECT_EQ(log, (QStringList{"played", "captured"}));

    const std::vector<double> played = Channel(SoxRawSamples(sweep));
    const std::vector<double> pattern(played.begin() + 22050, played.begin() + 22050 + 2048);
    EXPECT_GT(BestCorrelation(Channel(heard.Data()), pattern), 0.95);
}
