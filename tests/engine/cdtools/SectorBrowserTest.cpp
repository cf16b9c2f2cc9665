// The sector dump and the image file sector browser: the dump's exact text and its line
// counts, the bytes shown against od, moving between sectors, and the boxes for sectors
// outside the track, a number that is not one and an image that cannot be opened.

#include "engine/cdtools/FileSectorBrowser.h"
#include "support/BurnLayouts.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Checks the text of a sector dump and the form that pages through the sectors of a track in an
// image file. Dump gives the expected text for some bytes, Shown reads what a viewer really holds,
// and HexBytes turns a dump or the output of od back into bytes, so that the two can be compared.
// The FileBrowser fixture writes an image with a lead before its five sectors and sets the form's
// file, offset, count and size; these must be in place before the form is shown, as showing it
// reads the first sector.
QString Dump(const QByteArray& bytes) {
    return TSectorViewer::DumpText(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   int(bytes.size()));
}

// What the viewer holds, line by line, its characters as they are (plain text would turn a
// no-break space into a blank).
QString Shown(const QPlainTextEdit& viewer) {
    QStringList lines;
    for (QTextBlock b = viewer.document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join('\n');
}

// The byte values of a dump's lines, or of od's.
QByteArray HexBytes(const QString& text, const QString& from, const QString& to) {
    QByteArray bytes;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        // Skips the address at the start of the line, up to and including the first match of from.
        QString hex = line.mid(line.indexOf(from) + from.size());
        // A dump line has its text column after the first " ; ", which must not be read as hex.
        // Lines of od have no such column, so they pass an empty to.
        if (!to.isEmpty())
            hex.truncate(hex.indexOf(to));
        for (const QString& b : hex.split(' ', Qt::SkipEmptyParts))
            bytes += char(b.toInt(nullptr, 16));
    }
    return bytes;
}

TEST(SectorViewer, DumpsTwelveBytesALine) {
    // The length is given because the first byte is zero and would otherwise end the string. 26
    // bytes make two full lines and one of two bytes.
    const QByteArray bytes("\x00\x09\x1F\x20\x41\x5A\x61\x7A\x7E\x80\x30\x39"
                           "\x0D\x0A\x48\x69\x21\x2E\x3B\x20\x10\x41\x42\xE9"
                           "\x31\x32",
                           26);
    EXPECT_EQ(Dump(bytes), QString("0000:  00 09 1F 20 41 5A 61 7A 7E 80 30 39  ; ... AZaz~\u20AC09\n"
                                   "0012:  0D 0A 48 69 21 2E 3B 20 10 41 42 E9  ; ..Hi!.; .AB\u00E9\n"
                                   "0024:  31 32  ; 12"));
    TSectorViewer viewer;
    // A line holds twelve bytes and a rest takes one more: 2352 / 12 = 196, 2448 / 12 = 204, and
    // 2048 bytes fill 170 lines and leave 8 for the 171st.
    for (auto [size, lines] : {std::pair{2352, 196}, {2448, 204}, {2048, 171}}) {
        const QByteArray sector = PatternBytes(size, size);
        viewer.ShowSector(reinterpret_cast<const std::uint8_t*>(sector.constData()), size);
        EXPECT_EQ(viewer.blockCount(), lines);
        EXPECT_EQ(Shown(viewer), Dump(sector));
    }
    EXPECT_TRUE(viewer.isReadOnly());
    EXPECT_EQ(viewer.lineWrapMode(), QPlainTextEdit::NoWrap);
}

class FileBrowser : public ::testing::Test {
protected:
    FileBrowser() {
        // The image ends right after its fifth sector, so 0 to 4 are the valid sector numbers.
        Image = PatternBytes(Lead + 5 * 2352, 7);
        WriteAll(Dir.filePath("image.bin"), Image);
        Browser.FFileName = Dir.filePath("image.bin");
        Browser.FFileOffset = Lead;
        Browser.FSectorCount = 5;
        Browser.FSectorSize = 2352;
    }
    QByteArray Sector(int n) const { return Image.mid(Lead + qsizetype(n) * 2352, 2352); }
    // The scope operator is needed, as this member hides the free function of the same name.
    QString Shown() const { return ::Shown(*Browser.SectorViewer); }

    // Not a multiple of the sector size, so a browser that ignored the offset would show other
    // bytes.
    static constexpr int Lead = 1001;
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    QByteArray Image;
    // Declared last and so destroyed first, before the directory with its image is removed.
    TFileSectorBrowserForm Browser;
};

TEST_F(FileBrowser, MovesBetweenTheTracksSectors) {
    Browser.show();
    EXPECT_EQ(Browser.windowTitle(), "Image File Sector Browser");
    EXPECT_EQ(Shown(), Dump(Sector(0)));
    Click(&Browser, "IncButton");
    Click(&Browser, "IncButton");
    EXPECT_EQ(Browser.CurrentSectorEdit->text(), "2");
    // The bytes shown are those od finds at FileOffset + 2 x SectorSize.
    const TToolResult od = RunTool("od", {"-A", "d", "-t", "x1", "-v", "-j", QString::number(Lead + 2 * 2352),
                                          "-N", "2352", Browser.FFileName});
    ASSERT_EQ(od.ExitCode, 0);
    // The output of od ends with a line that holds just the end address, and a line break. Split
    // at line breaks, the last field is empty and the one before it is that address, so -3 is the
    // last line with data.
    const QByteArray odBytes = HexBytes(QString::fromLatin1(od.Out).section('\n', 0, -3), " ", "");
    EXPECT_TRUE(HexBytes(Shown(), ":  ", " ; ") == odBytes.mid(0, 2352)) << odBytes.size();
    EXPECT_TRUE(odBytes.left(2352) == Sector(2));
    Click(&Browser, "DecButton");
    EXPECT_EQ(Shown(), Dump(Sector(1)));
    TypeInto(&Browser, "CurrentSectorEdit", "4");
    Click(&Browser, "RefreshButton");
    EXPECT_EQ(Shown(), Dump(Sector(4)));
    TypeInto(&Browser, "CurrentSectorEdit", "3");
    // Return in the edit field must work like the refresh button.
    QTest::keyClick(Browser.CurrentSectorEdit, Qt::Key_Return);
    EXPECT_EQ(Browser.CurrentSector(), 3);
    EXPECT_EQ(Shown(), Dump(Sector(3)));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(FileBrowser, SectorsOutsideTheTrackShowTheBoxThenSectorZero) {
    Browser.show();
    const QString outside = "You have tried to read a sector that is outside of the image file!";
    // Answers are queued before the click, since the box is modal and comes up during it.
    Dialogs.Answer(mrOk);
    // A step back from sector 0 asks for sector -1.
    Click(&Browser, "DecButton");
    EXPECT_EQ(Dialogs.Texts(), QStringList{outside});
    EXPECT_EQ(Browser.CurrentSectorEdit->text(), "0");
    EXPECT_EQ(Shown(), Dump(Sector(0)));
    Dialogs.Answer(mrOk);
    // One past the last sector, 4.
    TypeInto(&Browser, "CurrentSectorEdit", "5");
    Click(&Browser, "RefreshButton");
    EXPECT_EQ(Dialogs.Texts(), (QStringList{outside, outside}));
    EXPECT_EQ(Browser.CurrentSector(), 0);
}

TEST_F(FileBrowser, ANumberThatIsNotOneAndAMissingImageKeepWhatIsShown) {
    Browser.show();
    Click(&Browser, "IncButton");
    Dialogs.Answer(mrOk);
    TypeInto(&Browser, "CurrentSectorEdit", "4x");
    Click(&Browser, "RefreshButton");
    EXPECT_EQ(Dialogs.Texts(), QStringList{"'4x' is not a valid integer value"});
    // The refused text leaves the current sector at 1, unlike a number out of range, which sets it
    // to 0.
    EXPECT_EQ(Browser.CurrentSector(), 1);
    EXPECT_EQ(Shown(), Dump(Sector(1)));

    // Removing the file while the form is open shows that a move opens the image again.
    QFile::remove(Browser.FFileName);
    Dialogs.Answer(mrOk);
    Click(&Browser, "IncButton");
    // Stops the test here if the second box is missing, as the next line indexes it.
    ASSERT_EQ(Dialogs.Texts().size(), 2);
    EXPECT_TRUE(Dialogs.Texts()[1].startsWith("Cannot open file \"" + Browser.FFileName + "\"."));
    EXPECT_EQ(Shown(), Dump(Sector(1)));
}

} // namespace
