#include "platform/runtime/ClockTimer.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Serves events for a while of real time, so that anything due would have happened.
void Settle() {
    WaitUntil([] { return false; }, 40);
}
} // namespace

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
    Settle();
    EXPECT_TRUE(fired.isEmpty()); // the virtual clock stands still
    Sleep(1000);                  // both fell due, fast at 300, 600 and 900, slow at 500 and 1000
    ASSERT_TRUE(WaitUntil([&] { return fired.size() >= 2; }));
    Settle();
    // A late tick does not make up for the ones it missed.
    EXPECT_EQ(fired, QStringList({"fast", "slow"}));
    fired.clear();
    Sleep(299);
    Settle();
    EXPECT_TRUE(fired.isEmpty());
    Sleep(1);
    ASSERT_TRUE(WaitUntil([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList({"fast"}));
    slow.stop();
    fast.stop();
    Sleep(5000);
    Settle();
    EXPECT_EQ(fired, QStringList({"fast"}));
}
