// The test discs themselves, checked with outside tools.
#include "support/DVDFixtures.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

TEST(DVDFixtures, TitlesChaptersAndLanguagesAsLsdvdReadsThem) {
    if (!HaveTool("lsdvd"))
        GTEST_SKIP() << "lsdvd is not installed (scripts/install-deps.sh installs it)";
    // The folder, the image and the menu disc must give the same answers, so one set of expected
    // values serves all three. A tool run that fails ends the whole test, while a wrong value is
    // reported with its disc and the loop goes on.
    for (const char* disc : {"video", "video.iso", "menu"}) {
        const TToolResult r = RunTool("lsdvd", {"-a", DVDFixture(disc)});
        ASSERT_EQ(r.ExitCode, 0) << disc << r.Err.toStdString();
        const QString out = QString::fromUtf8(r.Out);
        QStringList chapters;
        // Matches come in the order printed, so the list checks the order of the titles too. The
        // digits stay text, so five chapters must read "05", not "5".
        for (const auto& m : QRegularExpression("Chapters: (\\d+)").globalMatch(out))
            chapters << m.captured(1);
        EXPECT_EQ(chapters, QStringList({"05", "01", "12"})) << disc;
        QStringList lengths;
        for (const auto& m : QRegularExpression("Length: ([0-9:.]+)").globalMatch(out))
            lengths << m.captured(1);
        EXPECT_EQ(lengths, QStringList({"00:00:06.000", "00:00:02.000", "00:00:13.000"})) << disc;
        EXPECT_EQ(out.count("Language: en"), 3) << disc;
        EXPECT_EQ(out.count("Language: fr"), 3) << disc;
    }
}

TEST(DVDFixtures, TheImageIsLabelledSolvtest) {
    const TToolResult r = RunTool("isoinfo", {"-d", "-i", DVDFixture("video.iso")});
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(r.Out.contains("Volume id: SOLVTEST")) << r.Out.toStdString();
}
