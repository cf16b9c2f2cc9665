// The "ID3V2" window: its layout, the tag of the playing file, a window that opens
// whatever the tag holds, and the "Close" button.

#include "audio/tools/ID32.h"

#include "audio/tools/BUVisualId3v2.h"
#include "audio/tools/MasterLink.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/Id3v2Tags.h"
#include "support/Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A test picks the selected item by setting FSelectedPath. The playing file is a separate field,
// so the two can differ.
struct TId3Master : TMasterLink {
    QString SelectedItemPath() const override { return FSelectedPath; }
};

// Finds the label by its object name inside the ID32 control, so a renamed label breaks the lookup
// and not just the expected text.
QString Row(TID3V2X& window, const QString& name) {
    return Get<QLabel>(window.ID32, name)->text();
}

} // namespace

TEST(ID32, LayoutAndTheRowsOfAnEmptyPlayingPath) {
    TId3Master master;
    TID3V2X window(&master);
    EXPECT_EQ(window.windowTitle(), "ID3V2");
    EXPECT_EQ(window.size(), QSize(544, 375));
    EXPECT_EQ(window.ID32->objectName(), "ID32");
    EXPECT_EQ(window.ID32->geometry(), QRect(2, 1, 527, 311));
    EXPECT_EQ(window.ToolbarButton971->text(), "Close");
    EXPECT_EQ(window.ToolbarButton971->geometry(), QRect(458, 319, 59, 22));
    window.show();
    EXPECT_EQ(Get<QTreeWidget>(window.ID32, "TreeView")->geometry(), QRect(0, 0, 120, 311));
    // Tree and pages sit side by side: 120 + 407 = 527, the whole width of ID32, and both take its
    // full height of 311.
    EXPECT_EQ(Get<QStackedWidget>(window.ID32, "PageControl")->geometry(), QRect(120, 0, 407, 311));
    // The picture fills the page below its panel.
    auto* tree = Get<QTreeWidget>(window.ID32, "TreeView");
    tree->setCurrentItem(tree->findItems("Photos", Qt::MatchExactly)[0]);
    // The margins are 10 pixels: the width is 407 - 20 = 387, and the height is 311 - 95 = 216, so
    // the picture ends at 85 + 216 = 301, 10 above the bottom.
    EXPECT_EQ(Get<QLabel>(window.ID32, "Picture")->geometry(), QRect(10, 85, 407 - 20, 311 - 95));
    TBUPId3v2TreeView& mirror = window.ID32->TreeView();
    EXPECT_TRUE(mirror.HotTrack());
    EXPECT_FALSE(mirror.HideSelection());
    EXPECT_EQ(mirror.Width(), 120);
    EXPECT_TRUE(mirror.ReadOnly());
    // No file played yet: an absent tag.
    EXPECT_EQ(Row(window, "Informations.TagPresent"), "False");
    EXPECT_EQ(Row(window, "Informations.TagSize"), "0 byte(s)");
    // The version is formatted by the locale, so the expected text is too: "0.00" in one, "0,00"
    // in another.
    EXPECT_EQ(Row(window, "Informations.TagVersion"), QLocale().toString(0.0, 'f', 2));
    EXPECT_EQ(Row(window, "Informations.FileName"), "");
}

TEST(ID32, ShowsThePlayingFilesTagEvenAMalformedOne) {
    QTemporaryDir dir;
    TId3Master master;
    master.FSelectedPath = WriteAll(dir.filePath("selected.mp3"), Id3Tag(Id3Text("TIT2", "Selected")));
    // The two titles differ, so a window reading the selected file would show "Selected". The TALB
    // frame is malformed: its size bytes 00 00 01 00 claim far more than the encoding byte and
    // "Alb" given here. The literal is split before "Alb" because the A is a hex digit and would
    // join the last \x00 escape.
    master.FPlayingPath = WriteAll(dir.filePath("playing.mp3"),
                                   Id3Tag(Id3Text("TIT2", "Playing") + Raw("TALB\x00\x00\x01\x00\x00\x00\x00"
                                                                           "Alb")));
    TID3V2X window(&master);
    EXPECT_EQ(window.ID32->FileName(), master.FPlayingPath);
    EXPECT_EQ(Row(window, "Informations.FileName"), "playing.mp3");
    EXPECT_EQ(Row(window, "Texts.Text1.Title"), "Playing");
    EXPECT_EQ(Row(window, "Texts.Text2.Album"), "Alb");
}

TEST(ID32, CloseEndsTheModalWindow) {
    TId3Master master;
    // WA_DeleteOnClose makes Qt delete the window, so it must be on the heap and have no other
    // owner. The QPointer turns null when that happens.
    auto* window = new TID3V2X(&master);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TID3V2X> alive(window);
    // Set up before ShowModal, which does not return until the window is closed.
    TWhenShown close(window, [window] { Click(window, "ToolbarButton971"); });
    ShowModal(window);
    EXPECT_TRUE(close.Fired());
    // Qt defers the deletion to the event loop, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

// Pictures of every page for review, under a real X server: run with TARNWICK_ARTEFACTS
// naming the folder they go to.
TEST(ID32, ScreenshotsOfEveryPage) {
    const QString folder = qEnvironmentVariable("TARNWICK_ARTEFACTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TARNWICK_ARTEFACTS is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir dir;
    TId3Master master;
    master.FPlayingPath = MakeRichId3v23(dir.filePath("rich.mp3"));
    TID3V2X window(&master);
    window.show();
    auto* tree = Get<QTreeWidget>(window.ID32, "TreeView");
    auto* pages = Get<QStackedWidget>(window.ID32, "PageControl");
    for (QTreeWidgetItem* node : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive)) {
        // Nodes with children are passed over; a leaf must bring up the page whose object name is
        // its own text.
        if (node->childCount() > 0)
            continue;
        tree->setCurrentItem(node);
        ASSERT_EQ(pages->currentWidget()->objectName(), node->text(0));
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QString file = QDir(folder).filePath("id3v2-" + node->text(0).remove(' ').toLower() + ".png");
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}
