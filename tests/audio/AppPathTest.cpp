#include "audio/AppPath.h"
#include "support/TempAppDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(AppPath, IsTheProgramsFolderOrTheOverrideWithATrailingSlash) {
    TAppPath path;
    {
        TTempAppDir dir;
        EXPECT_EQ(path.Path(), dir.Path());
        qputenv("TARNWICK_APP_DIR", "/opt/tarnwick"); // no trailing slash given
        EXPECT_EQ(path.Path(), "/opt/tarnwick/");
    }
    // The tests' own folder can be written: it is the program folder.
    EXPECT_EQ(path.Path(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(path.Path() + "eqdata.ini", QCoreApplication::applicationDirPath() + "/eqdata.ini");
    EXPECT_EQ(path.Path(), InstallFolder());
}
