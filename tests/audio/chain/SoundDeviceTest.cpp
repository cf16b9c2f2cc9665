/*
 * Plays and records through the null wave devices on a virtual clock, so no sound hardware is
 * needed and playing times can be checked. In most tests a counting source feeds the output, which
 * hands each played buffer on to a collector, while an event log notes what the handlers report.
 * The tests then compare the bytes, the events and the clock. TNullDevices comes first in each
 * test, because the backend must be chosen before a device is opened and put back after the last
 * one has gone.
 */
#include "ChainParts.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/chain/MMWaveOut.h"
#include "platform/mmsystem/NullWaveDevice.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The null device on the test's virtual clock.
struct TNullDevices {
    // As a member it exists before the constructor body picks the null backend, and it goes after
    // the destructor body has restored Auto.
    TFakeSleeper Clock;
    TNullDevices() { SetWaveBackend(TWaveBackend::Null); }
    ~TNullDevices() { SetWaveBackend(TWaveBackend::Auto); }
};

// Gives nullptr both when the output holds no device and when its device is of another kind, so a
// non-null result proves that the null backend is in use.
TNullWaveOut* NullDevice(const TMMWaveOut& out) {
    return dynamic_cast<TNullWaveOut*>(out.Device());
}

} // namespace

TEST(WaveOut, PlaysEveryBufferOnTheNullDeviceAndStopsAtTheEnd) {
    TNullDevices devices;
    struct Case {
        // The first two are what is asked for, the last two what the output must make of it. Sizes
        // become whole frames of 4 bytes, so 1001 gives 1000 and 0 gives 4; counts of 0 and 1 both
        // give 2.
        int BufferSize, NumBuffers, UsedSize, UsedCount;
    } cases[] = {{4096, 4, 4096, 4}, {1001, 3, 1000, 3}, {0, 0, 4, 2}, {8192, 1, 8192, 2}};
    for (const Case& c : cases) {
        TCounter source;
        source.Count = 10;
        TMMWaveOut out;
        TCollector meter;
        out.SetInput(&source);
        meter.SetInput(&out);
        out.SetBufferSize(c.BufferSize);
        out.SetNumBuffers(c.NumBuffers);
        TEventLog events;
        events.Watch(out);
        const std::uint64_t begin = GetTickCount64();
        out.Start();
        ASSERT_TRUE(NullDevice(out));
        EXPECT_EQ(out.ProductName(), "Null Output");
        ASSERT_TRUE(WaitUntil([&] { return events.Stopped(); })) << c.BufferSize;
        const std::uint64_t took = GetTickCount64() - begin;
        EXPECT_EQ(events.Log, (QStringList{"start", "stop"}));
        EXPECT_TRUE(events.AllInGui);
        EXPECT_EQ(NullDevice(out)->Written(), 10 * c.UsedSize);
        // The queue is filled to the full count and no further: 4 buffers of 4096 bytes make
        // 16384.
        EXPECT_EQ(NullDevice(out)->MostQueued(), c.UsedCount * c.UsedSize) << c.BufferSize;
        // Each buffer went on downstream, in order, once it had been played.
        QByteArray want;
        // The source fills buffer i with the byte i, so a lost, doubled or swapped buffer shows up
        // in the comparison.
        for (int i = 0; i < 10; ++i)
            want += QByteArray(c.UsedSize, char(i));
        EXPECT_EQ(meter.Data(), want);
        // The stop came when the last sample had been played, not before.
        const std::uint64_t duration = 10 * c.UsedSize * 1000 / 176400;
        // The rate is 44100 frames of 4 bytes, 176400 bytes a second. Ten buffers of 4096 bytes
        // thus last 40960 * 1000 / 176400 = 232 ms, and the stop may come up to 50 ms after that.
        EXPECT_GE(took, duration);
        EXPECT_LE(took, duration + 50);
        EXPECT_EQ(out.Position(), 0);
        // The device outlives the stop, which is why its counts could still be read above; Close
        // is what lets it go.
        out.Close();
        EXPECT_EQ(events.Log.last(), "close");
        EXPECT_FALSE(out.Device());
    }
}

TEST(WaveOut, PauseHoldsAndRestartResumesThePosition) {
    TNullDevices devices;
    TCounter source; // endless
    TMMWaveOut out;
    TCollector meter;
    out.SetInput(&source);
    meter.SetInput(&out);
    out.SetBufferSize(4096);
    out.SetNumBuffers(8);
    TEventLog events;
    events.Watch(out);
    out.Start();
    ASSERT_TRUE(WaitUntil([&] { return out.Position() >= 500; }));
    out.Pause();
    EXPECT_TRUE(out.Paused());
    const std::int64_t held = out.Position();
    // The held position is read in other units. A sample here is a whole frame of 4 bytes, and
    // 88200 bytes would be 88200 * 1000 / 176400 = 500 ms.
    out.TimeFormat = tfByte;
    const std::int64_t heldBytes = out.Position();
    out.TimeFormat = tfSample;
    EXPECT_EQ(out.Position() * 4, heldBytes);
    // Back to milliseconds, which the waits below count in.
    out.TimeFormat = tfMillisecond;
    EXPECT_EQ(held, heldBytes * 1000 / 176400);
    devices.Clock.Sleep(3000); // time passes; a paused device plays nothing
    EXPECT_EQ(out.Position(), held);
    out.Restart();
    EXPECT_FALSE(out.Paused());
    ASSERT_TRUE(WaitUntil([&] { return out.Position() >= held + 500; }));
    // Stop drops what is queued: nothing more plays or reaches the meter.
    out.Stop();
    EXPECT_EQ(out.Position(), 0);
    EXPECT_EQ(NullDevice(out)->Played(), 0);
    const std::int64_t metered = meter.Bytes;
    // The meter gets whole buffers, even when the stop falls in the middle of one. It may have
    // fewer bytes than were written, since the dropped buffers never reach it.
    EXPECT_EQ(metered % 4096, 0);
    EXPECT_LE(metered, NullDevice(out)->Written());
    // The pause and the restart leave no entry in the log.
    EXPECT_EQ(events.Log, (QStringList{"start", "stop"}));
    // Pausing and stopping a stopped output changes nothing; it starts again from 0.
    out.Pause();
    EXPECT_FALSE(out.Paused());
    out.Start();
    ASSERT_TRUE(WaitUntil([&] { return out.Position() >= 100; }));
    out.Pause();
    out.Stop(); // a paused output stops too
    EXPECT_EQ(events.Log, (QStringList{"start", "stop", "start", "stop"}));
    EXPECT_EQ(meter.Bytes % 4096, 0);
}

TEST(WaveOut, StopsAndStartsFromItsOwnHandlersAndReportsErrorsBeforeTheStop) {
    TNullDevices devices;
    {
        TCounter source;
        TMMWaveOut out;
        out.SetInput(&source);
        out.SetNumBuffers(2);
        TEventLog events;
        events.Watch(out);
        int ready = 0;
        out.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr) {
            if (++ready == 3)
                out.Stop(); // inside the device thread's own call into the GUI thread
        };
        out.Start();
        ASSERT_TRUE(WaitUntil([&] { return events.Stopped(); }));
        // The source is endless, so a fourth report would mean that the output went on after the
        // stop.
        EXPECT_EQ(ready, 3);
        EXPECT_EQ(events.Log, (QStringList{"start", "stop"}));
    }
    {
        TCounter source;
        source.FailAt = 5;
        TMMWaveOut out;
        out.SetInput(&source);
        TEventLog events;
        events.Watch(out);
        out.Start();
        ASSERT_TRUE(WaitUntil([&] { return events.Stopped(); }));
        EXPECT_EQ(events.Log, (QStringList{"start", "error", "stop"}));
        EXPECT_EQ(out.LastError(), "source broke");
        EXPECT_TRUE(events.AllInGui);
    }
    {
        // The player's way to the next track: OnStop starts the output again.
        TCounter source;
        source.Count = 3;
        TMMWaveOut out;
        out.SetInput(&source);
        TEventLog events;
        events.Watch(out);
        // This replaces the handler that Watch had set, so it has to log the stop itself.
        out.OnStop = [&](QObject*) {
            events.Log << "stop";
            // Restarting on the first stop alone keeps the test from playing for ever.
            if (events.Log.count("stop") == 1) {
                // Without this the source would still count its three buffers as delivered, and
                // the second play would have nothing to load.
                source.Loaded = 0;
                out.Start();
            }
        };
        out.Start();
        ASSERT_TRUE(WaitUntil([&] { return events.Log.count("stop") == 2; }));
        EXPECT_EQ(events.Log, (QStringList{"start", "stop", "start", "stop"}));
        // The device's count runs on over both plays: 2 plays of 3 buffers, each of the 2048 bytes
        // used when no size is set.
        EXPECT_EQ(NullDevice(out)->Written(), 2 * 3 * 2048);
    }
    // Without a PCM format there is nothing to open.
    TMMWaveOut lonely;
    EXPECT_THROW(lonely.Open(), EMMError);
    EXPECT_FALSE(lonely.Opened());
}

TEST(WaveOut, PlaysAWaveFileIntoAWaveFileSampleForSample) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    TNullDevices devices;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.wav"), out = dir.filePath("out.wav");
    MakeTone(in, 1.3);
    TMMWaveFile source, sink;
    TMMWaveOut player;
    source.Wave()->SetFileName(in);
    player.SetInput(&source);
    // The sink hangs behind the player, so the new file holds what was handed on after playing,
    // not a direct copy of the source.
    sink.SetInput(&player);
    // The output file does not exist yet, so this must be off before the name is set.
    sink.Wave()->FileMustExist = false;
    sink.Wave()->SetFileName(out);
    player.SetBufferSize(8192);
    player.SetNumBuffers(20);
    TEventLog events;
    events.Watch(player);
    player.Start();
    ASSERT_TRUE(WaitUntil([&] { return events.Stopped(); }));
    player.Close();
    EXPECT_EQ(SoxRawSamples(out), SoxRawSamples(in));
}

TEST(WaveIn, TheNullInputRecordsSilenceAtTheClocksPace) {
    TNullDevices devices;
    TMMDSWaveIn capture;
    EXPECT_EQ(capture.NumBuffers(), 20);
    EXPECT_EQ(capture.BufferSize(), 4096);
    EXPECT_EQ(capture.SampleRate(), 44100);
    EXPECT_EQ(capture.BitLength(), 16);
    EXPECT_EQ(capture.Mode(), mStereo);
    TCollector sink;
    sink.SetInput(&capture);
    ASSERT_TRUE(sink.GetPWaveFormat());
    // 44100 frames of 2 channels with 2 bytes each; the sink sees this format before the capture
    // has started.
    EXPECT_EQ(sink.GetPWaveFormat()->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(capture.ProductName(), "Null Input");
    TEventLog events;
    events.Watch(capture);
    const std::uint64_t begin = GetTickCount64();
    capture.Start();
    ASSERT_TRUE(WaitUntil([&] { return capture.Position() >= 2000; }));
    capture.Stop();
    const std::uint64_t took = GetTickCount64() - begin;
    EXPECT_EQ(events.Log, (QStringList{"start", "stop"}));
    EXPECT_TRUE(events.AllInGui);
    const QByteArray data = sink.Data();
    EXPECT_EQ(data.size() % 4096, 0);
    EXPECT_EQ(data, QByteArray(data.size(), '\0'));
    EXPECT_GE(took, std::uint64_t(data.size()) * 1000 / 176400); // never ahead of the clock

    // 8-bit silence is 0x80; a buffer size of 0 records whole frames all the same.
    TMMWaveIn meter;
    meter.SetBitLength(8);
    meter.SetMode(mMono);
    meter.SetBufferSize(0);
    meter.SetNumBuffers(0);
    TCollector bytes;
    bytes.SetInput(&meter);
    meter.Start();
    ASSERT_TRUE(WaitUntil([&] { return bytes.Bytes >= 400; }));
    meter.Close();
    EXPECT_EQ(bytes.Data(), QByteArray(bytes.Data().size(), '\x80'));
    // A mono 8-bit frame is a single byte, yet the total must still be a multiple of 4.
    EXPECT_EQ(bytes.Data().size() % 4, 0);
}
