// The corruption scan and the sector browser as a user reaches them from the layout
// panel: a row selected, the right-click menu, the item.

#include "engine/cdtools/FileSectorBrowser.h"
#include "engine/layout/VisualCueBurner.h"
#include "engine/status/Status.h"
#include "support/CueDisc.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Takes a cue sheet with one data and one audio track through the layout panel: loads it, scans
// the first track for corruption, then opens the second in the sector browser. Both tools hide the
// owner window while they work and bring it back afterwards. The scan ends in the status form,
// which waits for OK; the browser is modal, so its checks run in a callback set up beforehand. A
// last call with no row selected must give a message box instead.
TEST(LayoutPanelTools, AUserScansAndBrowsesTheSelectedTrack) {
    TScriptedDialogs dialogs;
    TStatusForm status;
    QTemporaryDir dir;
    QWidget owner;
    auto* panel = new TVisualCueBurner(&owner);
    (new QVBoxLayout(&owner))->addWidget(panel);
    owner.show();
    QDir().mkpath(dir.filePath("isoroot"));
    WriteAll(dir.filePath("isoroot/readme.txt"), "hello\n");
    ASSERT_EQ(
        RunTool("genisoimage", {"-quiet", "-o", dir.filePath("data.iso"), dir.filePath("isoroot")}).ExitCode,
        0);
    TCueDiscLayout layout;
    layout.Tracks = {CueIso(ReadAll(dir.filePath("data.iso"))), CueAudio(20)};
    const TCueDisc disc = MakeCueDisc(dir.path(), layout);
    dialogs.AnswerFiles({disc.Cue});
    panel->PopupMenuPopup();
    Trigger(panel, "LoadCue");
    ASSERT_EQ(panel->FLayout->Model().RowCount(), 2);

    const auto choose = [&](int row, const QString& item) {
        panel->FLayout->clearSelection();
        panel->FLayout->topLevelItem(row)->setSelected(true);
        // Stands in for the right click. The menu is hidden again before its item is triggered by
        // name.
        emit panel->FLayout->customContextMenuRequested(QPoint(10, 10));
        EXPECT_TRUE(WaitUntil([&] { return panel->FPopup->isVisible(); }));
        panel->FPopup->hide();
        Trigger(panel, item);
    };

    choose(0, "ScanTrack");
    // The scan is over once the status form may be closed; its log is complete only then.
    ASSERT_TRUE(WaitUntil([&] { return status.FCloseAllowed.load(); }));
    EXPECT_EQ(status.LogLines(), (QStringList{"Checking Mode1/2352 Track 1 from " + disc.Bin, "",
                                              "Verification complete (No errors found)"}));
    // The owner stays hidden after the scan until OK is clicked.
    EXPECT_FALSE(owner.isVisible());
    Click(&status, "OKButton");
    EXPECT_TRUE(owner.isVisible());

    // The browser comes up modally with the owner hidden, on the track's first sector.
    QString shown;
    bool ownerHidden = false;
    // Must be set up before the item is chosen: the modal browser holds up that call until this
    // callback closes it.
    const TWhenNamedShown browse("FileSectorBrowserForm", [&](QWidget* window) {
        auto* browser = static_cast<TFileSectorBrowserForm*>(window);
        ownerHidden = !owner.isVisible();
        Click(browser, "IncButton");
        QStringList lines;
        for (QTextBlock b = browser->SectorViewer->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        shown = lines.join('\n');
        browser->close();
    });
    choose(1, "SectorBrowser");
    EXPECT_TRUE(browse.Fired());
    // One click on IncButton moves from sector 0 to sector 1 of the track, hence the start of the
    // second track plus one.
    const QByteArray second = disc.Slice(disc.Starts[1] + 1, 1);
    EXPECT_EQ(shown,
              TSectorViewer::DumpText(reinterpret_cast<const std::uint8_t*>(second.constData()), 2352));
    EXPECT_TRUE(ownerHidden);
    EXPECT_TRUE(owner.isVisible());
    // The closed browser must not remain as a child of the panel.
    EXPECT_EQ(Find(panel, "FileSectorBrowserForm"), nullptr);

    panel->FLayout->clearSelection();
    dialogs.Answer(mrOk);
    panel->SectorBrowserClick();
    EXPECT_EQ(dialogs.Texts().last(), "You must select a track to view with the sector browser!");
}

} // namespace
