/*
 * Checks, through a recording launcher, that exec arrives as an "open" with its file and folder
 * and ExecuteAndWait as a "run" of its command, in the order called.
 */
#include "platform/shell/BUExecute.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

TEST(BUExecute, OpenIsRecordedWithFileAndFolder) {
    TRecordingLauncher launcher;
    TBUExecute execute;
    execute.exec("SolvaneX.exe", "", "/opt/tarnwick/");
    execute.ExecuteAndWait("kelbrun", 1);
    auto launches = launcher.Launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].Verb, "open");
    EXPECT_EQ(launches[0].File, "SolvaneX.exe");
    EXPECT_EQ(launches[0].Directory, "/opt/tarnwick/");
    EXPECT_EQ(launches[1].Verb, "run");
    EXPECT_EQ(launches[1].File, "kelbrun");
}
