// The settings file: keys by prefix in their order, any separator, the writer's lines.

#include "designer/DesignerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts raw bytes into CDLabel.ini in a temporary directory and loads them into a fresh settings
// object, which goes back by value. The file is opened without text mode, so mixed line ends reach
// the parser exactly as the test spells them. The tests below check parsing through this helper,
// then a save and reload through one directory. Loading comes first in both directions, because it
// also sets the base folder and saving takes no path.
TDesignerSettings Read(const QTemporaryDir& dir, const QByteArray& bytes) {
    QFile file(dir.filePath("CDLabel.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    TDesignerSettings settings;
    settings.LoadDesignerSettings(dir.path());
    return settings;
}

} // namespace

TEST(DesignerSettings, KeysByPrefixAnySeparatorLaterLinesWin) {
    QTemporaryDir dir;
    // Keys are case-sensitive: the later "templates|lower" does not replace Tpl, while the second
    // Images line does replace the first.
    TDesignerSettings s = Read(dir, "  Templates=Tpl  \r\ntemplates|lower\r\nImages|Pics\r\nImages|Later\n"
                                    "CDBackgrounds|CD\\Backs\r\nBackgrounds|Walls\r\nProjects\r\n"
                                    "DefaultMode|TILE\r\nDefaultBackground|C:\\w.jpg\r\nnoise\r\n");
    EXPECT_EQ(s.FBaseFolder, dir.path() + "/");
    EXPECT_EQ(s.FTemplatesFolder, "Tpl");
    EXPECT_EQ(s.FImagesFolder, "Later");
    // Backslashes in paths come out as forward slashes.
    EXPECT_EQ(s.FCDBackgroundsFolder, "CD/Backs");
    EXPECT_EQ(s.FBackgroundsFolder, "Walls");
    EXPECT_EQ(s.FProjectsFolder, ""); // a bare key
    EXPECT_EQ(s.FDefaultMode, "TILE");
    EXPECT_EQ(s.FDefaultBackground, "C:/w.jpg");

    // A folder without the file still resets the fields, so values from an earlier load do not
    // linger.
    QTemporaryDir empty;
    TDesignerSettings none;
    none.FTemplatesFolder = "stale";
    none.LoadDesignerSettings(empty.path());
    EXPECT_EQ(none.FTemplatesFolder, "");
}

TEST(DesignerSettings, TheWriterWritesSevenLinesInOrder) {
    QTemporaryDir dir;
    TDesignerSettings s;
    s.LoadDesignerSettings(dir.path());
    s.FDefaultBackground = "w.jpg";
    s.FDefaultMode = "STRETCH";
    s.FCDBackgroundsFolder = "CD";
    s.FBackgroundsFolder = "B";
    s.FTemplatesFolder = "Templates";
    s.FProjectsFolder = "P";
    s.FImagesFolder = "I";
    s.SaveDesignerSettings();
    QFile file(dir.filePath("CDLabel.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The last line ends in CRLF too, and the comparison is byte for byte.
    EXPECT_EQ(file.readAll(),
              QByteArray("DefaultBackground|w.jpg\r\nDefaultMode|STRETCH\r\nCDBackgrounds|CD\r\n"
                         "Backgrounds|B\r\nTemplates|Templates\r\nProjects|P\r\nImages|I\r\n"));
    TDesignerSettings again;
    again.LoadDesignerSettings(dir.path());
    EXPECT_EQ(again.FDefaultMode, "STRETCH");
    EXPECT_EQ(again.FImagesFolder, "I");
}
