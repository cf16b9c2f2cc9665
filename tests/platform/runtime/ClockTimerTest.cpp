#include "platform/runtime/ClockTimer.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(ClockTimers, FireOnTheVirtualClockInTheOrderTheyFallDue) {
    TFakeSleeper clock;
    QStringList fired;
    TClockTimer slow, fast;
    slow.setInterval(500);
    fast.setInterval(300);
    QObject::connect(&slow, &TClockTimer::timeout, [&] { fired << "slow"; });
    QObject::connect(&fast, &TClockTimer::timeout, [&] { fired << "fast"; });
    slow.start();
    fast.start();
    ASSERT_TRUE(SleepServed(299));
    EXPECT_TRUE(fired.isEmpty()); // neither is due yet
    // Both fell due, fast at 300, 600 and 900, slow at 500 and 1000; a late tick does not
    // make up for the ones it missed.
    ASSERT_TRUE(SleepServed(701));
    EXPECT_EQ(fired, QStringList({"fast", "slow"}));
    fired.clear();
    ASSERT_TRUE(SleepServed(299));
    EXPECT_TRUE(fired.isEmpty());
    ASSERT_TRUE(SleepServed(1));
    EXPECT_EQ(fired, QStringList({"fast"}));
    slow.stop();
    fast.stop();
    ASSERT_TRUE(SleepServed(5000));
    EXPECT_EQ(fired, QStringList({"fast"}));
}
