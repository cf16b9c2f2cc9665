/*
 * Drives a chain with TMMTrigger in place of a sound device. The trigger loads buffers from the
 * counting source and passes them to the collector until the source ends, fails or is stopped from
 * the test. Its handlers write to one log, so the order of start, error, stop and close can be
 * compared.
 */
#include "ChainParts.h"
#include "audio/chain/MMTrigger.h"
#include "support/Gui.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct TPump {
    TCounter Source;
    TMMTrigger Trigger;
    TCollector Sink;
    QStringList Log;
    // The handlers keep a pointer to this object, so a TPump must stay where it was built.
    TPump() {
        Trigger.SetInput(&Source);
        Sink.SetInput(&Trigger);
        Trigger.OnStart = [this](QObject*) { Log << "start"; };
        Trigger.OnStop = [this](QObject*) { Log << "stop"; };
        Trigger.OnError = [this](QObject*) { Log << "error " + Trigger.LastError(); };
        Trigger.OnClose = [this](QObject*) { Log << "close"; };
    }
};

} // namespace

TEST(Trigger, StopsWhenTheSourceHasNoMoreBuffers) {
    TPump p;
    p.Source.Count = 10;
    p.Trigger.SetBufferSize(1001);
    int ready = 0;
    // Counts the buffers that hold data, so an empty one at the end would not hide in the number.
    p.Trigger.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr h) { ready += h->dwBytesRecorded > 0; };
    p.Trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return p.Log.contains("stop"); }));
    EXPECT_EQ(p.Sink.Bytes, 10 * 1000); // the buffer size rounded to whole frames
    EXPECT_EQ(ready, 10);
    EXPECT_FALSE(p.Trigger.Started());
    p.Trigger.Close();
    EXPECT_EQ(p.Log, (QStringList{"start", "stop", "close"}));
}

TEST(Trigger, StopFromTheGuiEndsAnEndlessPump) {
    TPump p;
    p.Trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return p.Source.Loaded > 50; }));
    p.Trigger.Stop();
    // Read once Stop has returned; from there on the count must stand still.
    const int loaded = p.Source.Loaded;
    EXPECT_EQ(p.Log, (QStringList{"start", "stop"}));
    EXPECT_FALSE(p.Source.Started());
    EXPECT_EQ(p.Source.Loaded, loaded); // nothing moves after the stop
    // It starts again, and a second stop is told once.
    p.Trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return p.Source.Loaded > loaded + 10; }));
    // Closing a running trigger stops it first, hence "stop" before "close", and the Stop that
    // follows adds nothing.
    p.Trigger.Close();
    p.Trigger.Stop();
    EXPECT_EQ(p.Log, (QStringList{"start", "stop", "start", "stop", "close"}));
}

TEST(Trigger, AnErrorInTheChainComesBeforeTheStop) {
    TPump p;
    p.Source.FailAt = 3;
    p.Trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return p.Log.contains("stop"); }));
    EXPECT_EQ(p.Log, (QStringList{"start", "error source broke", "stop"}));
    // Three buffers of 2048 bytes get through, 6144 in all, before the load that fails.
    EXPECT_EQ(p.Sink.Bytes, 3 * 2048);
}

TEST(Trigger, ABufferSizeOfZeroIsOneBlock) {
    TPump p;
    p.Source.Count = 3;
    p.Trigger.SetBufferSize(0);
    p.Trigger.Start();
    ASSERT_TRUE(WaitUntil([&] { return p.Log.contains("stop"); }));
    EXPECT_EQ(p.Sink.Bytes, 3 * 4);
}
