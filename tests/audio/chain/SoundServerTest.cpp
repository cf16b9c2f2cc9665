#include "ChainParts.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/chain/MMWaveOut.h"
#include "support/Gui.h"
#include "support/PipeSink.h"
#include "support/PositionWatch.h"
#include "support/PulseServer.h"
#include "support/SinkRecording.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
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

// The player's output (set up as the player's is) and a WAV of numbered frames to play, on
// the tests' private sound server; Why says why a test cannot run.
struct TCountingPlay {
    static constexpr double kSeconds = 4.0;
    TCountingPlay() {
        if (Why = UsePulseServer(Server); !Why.isEmpty())
            return;
        if (!HaveTool("sox")) {
            Why = "sox is not installed";
            return;
        }
        const QString counting = Dir.filePath("counting.wav");
        MakeCountingWav(counting, kSeconds);
        Source.Wave()->SetFileName(counting);
        Player.SetInput(&Source);
        Player.SetBufferSize(8192);
        Player.SetNumBuffers(20);
    }

    TPulseServer Server;
    QTemporaryDir Dir;
    QString Why;
    TMMWaveFile Source;
    TMMWaveOut Player;
};

// The player's output through the server in real time, driven from a thread that nothing
// else wakes (the GUI thread rests in a plain event loop until the stop): every frame is
// heard once and in order, the run lasts as long as the sound, and the position follows
// the wall clock from the moment the sound is heard.
TEST(SoundServer, ThePlayersOutputKeepsTimeWithAPlainEventLoop) {
    TCountingPlay play;
    if (!play.Why.isEmpty())
        GTEST_SKIP() << play.Why.toStdString();
    TSinkRecording sink(play.Dir.path());
    ASSERT_EQ(sink.Error(), "");
    TMMWaveOut& player = play.Player;
    constexpr double kSeconds = TCountingPlay::kSeconds;
    QEventLoop loop;
    bool stopped = false;
    player.OnStop = [&](QObject*) {
        stopped = true;
        loop.quit();
    };
    QElapsedTimer wall;
    wall.start();
    player.Start();
    // The position is read from a thread of its own, so that nothing wakes the GUI thread.
    TPositionWatch watch([&] { return player.Position(); }, qint64(kSeconds * 1000));
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // the deadline, if it never stops
    if (!stopped)
        loop.exec();
    const double took = wall.elapsed() / 1000.0;
    watch.Stop();
    player.Close();
    ASSERT_TRUE(stopped) << "4 s of sound did not play in 30 s";

    const THeardFrames heard = CountHeardFrames(sink.Stop());
    EXPECT_EQ(heard.Last, qint64(kSeconds * 44100) - 1);
    // The monitor can miss the stream's first milliseconds (pacat's too): the sink takes back
    // the silence it had mixed ahead, to play the stream at once, after the monitor has passed
    // that silence on. The sink itself plays them (see APauseInThePlayLosesNoSound).
    EXPECT_LT(heard.First, 2205);
    EXPECT_EQ(heard.Frames, heard.Last - heard.First + 1);
    EXPECT_EQ(std::make_tuple(heard.Skips, heard.Repeats, heard.Gaps), std::make_tuple(0, 0, 0));
    // Bounds with room for a loaded machine; the stuck output took many times the sound's
    // length and its position stood still.
    EXPECT_LT(took, kSeconds + 2.0);
    EXPECT_LT(watch.WorstMs(), 400);
}

namespace {
// The place of a sink among the wave outputs; -1 when it is none of them.
int WaveOutIndexOf(const QString& sink) {
    const std::vector<TWaveDeviceInfo> outputs = WaveOutDevices();
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].Name == sink)
            return int(i);
    return -1;
}
} // namespace

// A pause and a restart in the middle of a play lose nothing: what the sink plays (its own
// output, as a sound card is given it) holds every frame once and in order, from the first to
// the last, with silence where the play was paused.
TEST(SoundServer, APauseInThePlayLosesNoSound) {
    TCountingPlay play;
    if (!play.Why.isEmpty())
        GTEST_SKIP() << play.Why.toStdString();
    TPipeSink sink(play.Dir.path());
    ASSERT_EQ(sink.Error(), "");
    TMMWaveOut& player = play.Player;
    player.DeviceID = WaveOutIndexOf(TPipeSink::Name());
    ASSERT_GE(player.DeviceID, 0);
    bool stopped = false;
    player.OnStop = [&](QObject*) { stopped = true; };
    player.Start();
    ASSERT_TRUE(WaitUntil([&] { return player.Position() > 1000; }, 20000));
    player.Pause();
    ASSERT_TRUE(sink.WaitPlayed(500));
    player.Restart();
    ASSERT_TRUE(WaitUntil([&] { return stopped; }, 30000));
    player.Close();

    const THeardFrames heard = CountHeardFrames(sink.Stop());
    EXPECT_EQ(heard.First, 0);
    EXPECT_EQ(heard.Last, qint64(TCountingPlay::kSeconds * 44100) - 1);
    EXPECT_EQ(heard.Frames, heard.Last + 1);
    EXPECT_EQ(std::make_tuple(heard.Skips, heard.Repeats), std::make_tuple(0, 0));
    // The pause (a busy machine may add gaps of its own).
    EXPECT_GE(heard.Gaps, 1);
}

// An endless play through the output, whose errors and stops are logged.
struct TLoggedPlay {
    TLoggedPlay() {
        Player.SetInput(&Source);
        Player.OnError = [this](QObject*) { Log << "error " + Player.LastError(); };
        Player.OnStop = [this](QObject*) { Log << "stop"; };
    }
    // Starts the play; whether its position moved on.
    bool Heard() {
        Player.Start();
        return WaitUntil([&] { return Player.Position() > 300; }, 20000);
    }

    TCounter Source;
    TMMWaveOut Player;
    QStringList Log;
};

// A server that goes away while the output plays ends the run with its reason (no
// exception leaves the thread), and once the server is back the output plays again.
TEST(SoundServer, AServerThatGoesAwayEndsThePlayAndAStartAfterItsReturnPlays) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TLoggedPlay play;
    ASSERT_TRUE(play.Heard());
    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return play.Log.contains("stop"); }, 20000))
        << play.Log.join(", ").toStdString();
    ASSERT_EQ(play.Log.size(), 2);
    EXPECT_TRUE(play.Log[0].startsWith("error The sound server went away")) << play.Log[0].toStdString();
    EXPECT_FALSE(play.Player.Started());

    ASSERT_TRUE(server.Start());
    play.Log.clear();
    EXPECT_TRUE(play.Heard());
    EXPECT_TRUE(play.Log.isEmpty()) << play.Log.join(", ").toStdString();
    play.Player.Close();
}

// On a sink that mixes far ahead (the null sink, with nobody listening, mixes 2 s ahead) the
// server starts a new stream late. The position stays at 0 until the stream plays and then
// follows the wall clock: it neither runs while nothing is heard nor stands still after.
TEST(SoundServer, ThePositionWaitsForTheServerToStartTheSound) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TCounter source;   // endless
    TMMWaveOut player; // as the player's is
    player.SetInput(&source);
    player.SetBufferSize(8192);
    player.SetNumBuffers(20);
    player.Start();
    TPositionWatch watch([&] { return player.Position(); }, 1000000);
    ASSERT_TRUE(WaitUntil([&] { return player.Position() > 3000; }, 30000));
    watch.Stop();
    player.Close();
    EXPECT_LT(watch.WorstMs(), 400);
}

// Runs Resume on a server held still if the test has not let it go within 30 s: a call that
// waits on the server for ever then ends, and the test fails on its time instead of hanging.
class TLetGo {
public:
    explicit TLetGo(TPulseServer& server)
        : FThread([this, &server] {
              std::unique_lock lock(FMutex);
              if (!FDone.wait_for(lock, std::chrono::seconds(30), [this] { return FEnded; }))
                  server.Resume();
          }) {}
    ~TLetGo() {
        {
            std::lock_guard lock(FMutex);
            FEnded = true;
        }
        FDone.notify_one();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FEnded = false;
    std::thread FThread;
};

// A server held still (a machine too busy to run it, a stopped process) keeps its socket
// open and answers nothing: a stop (which makes the stream anew for the next play), a pause and
// a new start each come back once the device has waited its time for an answer (5 s); a play
// paused then ends with the reason, and once the server goes on a start plays on it again.
TEST(SoundServer, AServerHeldStillHoldsNoCallForEver) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TLoggedPlay play;
    ASSERT_TRUE(play.Heard());
    const QString sink = play.Player.ProductName();
    QElapsedTimer wall;

    server.Pause();
    {
        TLetGo letGo(server);
        wall.start();
        play.Player.Stop();
        EXPECT_LT(wall.elapsed(), 15000);
    }
    server.Resume();
    EXPECT_TRUE(play.Heard());

    server.Pause();
    {
        TLetGo letGo(server);
        wall.start();
        play.Player.Pause();
        EXPECT_LT(wall.restart(), 15000);
        // A server that does not answer is no server: the start takes the null device.
        play.Player.Start();
        EXPECT_LT(wall.elapsed(), 15000);
        play.Player.Close();
    }
    EXPECT_EQ(
        play.Log.mid(0, 3),
        (QStringList{"stop", "error The sound device failed (the sound server does not answer)", "stop"}));

    server.Resume();
    play.Log.clear();
    EXPECT_TRUE(play.Heard());
    EXPECT_EQ(play.Player.ProductName(), sink);
    EXPECT_TRUE(play.Log.isEmpty()) << play.Log.join(", ").toStdString();
    play.Player.Close();
}
