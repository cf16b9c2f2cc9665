// The main of every test program: an application object on the offscreen platform, a
// dialog service that fails the test on any box nobody scripted, settings kept apart from
// the user's, and emulated drives that record the commands they get.

#include "platform/emudrive/CommandLog.h"
#include "platform/runtime/Application.h"
#include "support/ScriptedDialogs.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TCommandLog::SetKeptByDefault(true);
    TApplication app(argc, argv);
    TScriptedDialogs strict;
    return RUN_ALL_TESTS();
}
