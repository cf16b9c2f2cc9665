/*
 * Checks that the tag editor and the scan window open for the playlist item selected in the main
 * window, and that they do nothing without a selection. Each window is reached through two menu
 * entries, and a global pointer tells whether it exists. The tests select an item, run the entry
 * that shows or refreshes the menu, trigger the action, and then wait for the pointer to become
 * null again after the close.
 */
#include "audio/tools/MPEGSCANER.h"
#include "audio/tools/id3master.h"
#include "mainwindow/Unit1.h"
#include "support/Gui.h"
#include "support/MasterWithItems.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ToolWindows : public TMasterWithItems {};

TEST_F(ToolWindows, TheID3EditorOpensOnTheSelectedItem) {
    // Without a selection the entries do nothing.
    M->EditID31Click();
    EXPECT_EQ(id3x, nullptr);
    EXPECT_FALSE(M->FID3EditorOpen);
    M->DigitalOptions1Click();
    EXPECT_FALSE(M->DigitalOptions1->findChild<QAction*>("DigitalOptionsID31")->isEnabled());

    Select({1});
    EXPECT_EQ(M->SelectedItemPath(), B);
    EXPECT_EQ(M->FSelectedPath, B);
    M->PopupMenu20001Popup();
    Trigger(M.get(), "EditID31");
    ASSERT_NE(id3x, nullptr);
    EXPECT_TRUE(M->FID3EditorOpen);
    EXPECT_TRUE(id3x->isVisible());
    EXPECT_TRUE(id3x->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(id3x->FlatEdit4->text(), "Bee");
    Click(id3x, "FlatButton1");
    EXPECT_FALSE(M->FID3EditorOpen);
    // The open flag has to be down right after the click, but the pointer may need some turns of
    // the event loop to become null, hence the wait.
    EXPECT_TRUE(WaitUntil([] { return id3x == nullptr; }));

    // "ID3" of Digital Options does the same.
    M->DigitalOptions1Click();
    Trigger(M.get(), "DigitalOptionsID31");
    ASSERT_NE(id3x, nullptr);
    EXPECT_TRUE(M->FID3EditorOpen);
    id3x->close();
    EXPECT_FALSE(M->FID3EditorOpen);
    EXPECT_TRUE(WaitUntil([] { return id3x == nullptr; }));
}

TEST_F(ToolWindows, TheScanWindowOpensModallyOrNot) {
    M->ScanDecodeFile1Click();
    EXPECT_EQ(MP3S, nullptr);

    Select({0});
    QString shown;
    // The modal window holds up Trigger below until it is closed, so the label must be read and
    // the window closed from this callback.
    const TWhenNamedShown scan("MP3S", [&](QWidget* window) {
        shown = static_cast<TMP3S*>(window)->label6->text();
        window->close();
    });
    M->PopupMenu20001Popup();
    Trigger(M.get(), "ScanDecodeFile1");
    EXPECT_TRUE(scan.Fired());
    EXPECT_EQ(shown, "File Name: " + A);
    EXPECT_EQ(MP3S, nullptr);

    // "MP3 ENV" leaves it open beside the main window.
    Select({1});
    M->DigitalOptions1Click();
    Trigger(M.get(), "DigitalOptionsMP3ENV1");
    ASSERT_NE(MP3S, nullptr);
    EXPECT_TRUE(MP3S->isVisible());
    EXPECT_EQ(MP3S->windowTitle(), "Studio-Technology  MP3 ENV");
    EXPECT_EQ(MP3S->label6->text(), "File Name: " + B);
    MP3S->close();
    EXPECT_TRUE(WaitUntil([] { return MP3S == nullptr; }));
}
