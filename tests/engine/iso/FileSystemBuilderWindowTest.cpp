// The file-system builder window driven as a user drives it: files dropped from a file
// manager onto the tree, entries selected, opened, right-clicked and deleted, the totals
// beneath the tree, and "Build Data Track" writing the image through the data-disc dialog.

#include "IsoFixtures.h"

#include "engine/iso/DriveChooser.h"
#include "engine/iso/FyleSystemBuilder.h"
#include "engine/scsi/DriveScan.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
class BuilderWindow : public ::testing::Test {
protected:
    void SetUp() override { Form.show(); }
    void TearDown() override {
        Status.AllowClose();
        Status.close();
    }
    QString Src(const QString& name) const { return Dir.filePath("src/" + name); }
    TVisualFileSystemBuilder& Builder() { return *Form.VisualFileSystemBuilder; }
    QTreeWidget* Tree() { return Builder().TreeView; }

    // Drags the files from a file manager and drops them on the tree.
    void Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QWidget* target = Tree()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
    }
    // The item shown for a path of long names ("folder/file.txt").
    QTreeWidgetItem* Item(const QString& path) {
        QTreeWidgetItem* item = Tree()->invisibleRootItem();
        for (const QString& name : path.split('/')) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == name)
                    next = item->child(i);
            if (!next)
                return nullptr;
            item = next;
        }
        return item;
    }
    void ClickItem(const QString& path, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        Tree()->scrollToItem(item);
        QTest::mouseClick(Tree()->viewport(), button, {}, Tree()->visualItemRect(item).center());
    }
    // Every entry shown, as paths of long names, in the tree's order.
    QStringList Shown(QTreeWidgetItem* item = nullptr, const QString& prefix = "") {
        if (!item)
            item = Tree()->invisibleRootItem();
        QStringList paths;
        for (int i = 0; i < item->childCount(); ++i) {
            const QString path = prefix + item->child(i)->text(0);
            paths << path << Shown(item->child(i), path + "/");
        }
        return paths;
    }
    QStringList Texts() const {
        const TVisualFileSystemBuilder& b = *Form.VisualFileSystemBuilder;
        return {b.BottomPanel0->text(), b.BottomPanel1->text(), b.TopPanel0->text(), b.TopPanel1->text(),
                QString::number(b.ProgressBar->value())};
    }

    QTemporaryDir Dir;
    TTempAppDir App;
    TScriptedDialogs Dialogs;
    TStatusForm Status;
    TFileSystemBuilderForm Form;
};

bool SameSizes(const TFileSystemSizes& a, const TFileSystemSizes& b) {
    return a.MaxLevel == b.MaxLevel && a.PathTableBytes == b.PathTableBytes &&
           a.PathTableSectors == b.PathTableSectors && a.RootBytes == b.RootBytes &&
           a.RootSectors == b.RootSectors && a.DirectorySectors == b.DirectorySectors &&
           a.FileBytes == b.FileBytes;
}
} // namespace

// Where a drop lands: at the root without a selection or with a closed folder of the root
// selected; into any other selected folder; beside a selected file. A right click clears
// the selection, so the next drop goes to the root.
TEST_F(BuilderWindow, DropsLandWhereTheSelectionSays) {
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "F1/x.txt", "F2/sub/y.txt"})
        MakeFile(Src(f), f);
    EXPECT_EQ(Form.windowTitle(), "MP3 Tarnwick Burn 3.4 - File System Builder");
    Drop({Src("F1"), Src("F2"), Src("a.txt")});
    EXPECT_EQ(Shown(), (QStringList{"a.txt", "F1", "F1/x.txt", "F2", "F2/sub", "F2/sub/y.txt"}));

    ClickItem("F1"); // closed, at the root: the drop goes beside it
    Drop({Src("b.txt")});
    EXPECT_EQ(Item("b.txt")->parent(), nullptr);
    Item("F1")->setExpanded(true); // open: the drop goes into it
    ClickItem("F1");
    Drop({Src("c.txt")});
    ASSERT_NE(Item("F1/c.txt"), nullptr);
    ClickItem("F2"); // F2 stays closed; its closed subfolder takes drops
    Item("F2")->setExpanded(true);
    ClickItem("F2/sub");
    Drop({Src("d.txt")});
    ASSERT_NE(Item("F2/sub/d.txt"), nullptr);
    ClickItem("F1/x.txt"); // a file: the drop goes to its folder
    Drop({Src("e.txt")});
    ASSERT_NE(Item("F1/e.txt"), nullptr);
    ClickItem("F1/x.txt", Qt::RightButton);
    EXPECT_TRUE(Tree()->selectedItems().isEmpty());
    Drop({Src("f.txt")});
    EXPECT_EQ(Shown(), (QStringList{"a.txt", "b.txt", "f.txt", "F1", "F1/c.txt", "F1/e.txt", "F1/x.txt", "F2",
                                    "F2/sub", "F2/sub/d.txt", "F2/sub/y.txt"}));
    // Folders keep their pictures (open, closed) over later drops, files have theirs.
    const auto image = [&](const char* path) { return Item(path)->data(0, Qt::UserRole + 1).toInt(); };
    EXPECT_EQ(image("F1"), 1);
    EXPECT_EQ(image("F2/sub"), 0);
    EXPECT_EQ(image("f.txt"), 2);
    Item("F1")->setExpanded(false);
    EXPECT_EQ(image("F1"), 0);
    EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// A name already in its folder is refused with its box and one entry is kept; Delete and
// "Clear Layout" bring back the totals of an empty tree.
TEST_F(BuilderWindow, DuplicatesDeleteAndClear) {
    MakeFile(Src("a.txt"), "1");
    MakeFile(Src("F1/x.txt"), "2");
    MakeFile(Src("other/x.txt"), "3");
    const TFileSystemSizes empty = Builder().Tree().Sizes();
    Drop({Src("a.txt"), Src("F1")});
    const QStringList texts = Texts();
    Dialogs.Answer(mrOk);
    Drop({Src("a.txt")});
    Item("F1")->setExpanded(true);
    ClickItem("F1");
    Dialogs.Answer(mrOk);
    Drop({Src("other/x.txt")});
    EXPECT_EQ(Dialogs.Texts(), (QStringList{"Duplicate found in root dir for A.TXT [Aborting]",
                                            "Duplicate found in tree for X.TXT [Aborting]"}));
    EXPECT_EQ(Dialogs.Shown().front().Type, mtError);
    EXPECT_EQ(Shown(), (QStringList{"a.txt", "F1", "F1/x.txt"}));
    EXPECT_EQ(Item("F1/x.txt")->data(0, Qt::UserRole).value<void*>(),
              Builder().Tree().Root().Children[1]->Children[0].get());
    EXPECT_EQ(TVisualFileSystemBuilder::NodeOf(Item("F1/x.txt"))->Record.SourcePath, Src("F1/x.txt"));
    EXPECT_EQ(Texts(), texts);

    ClickItem("F1");
    QTest::keyClick(Tree(), Qt::Key_Delete);
    ClickItem("a.txt");
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(SameSizes(Builder().Tree().Sizes(), empty));
    const QStringList emptyTexts = Texts();

    Drop({Src("a.txt"), Src("F1"), Src("other")});
    Click(&Form, "ClearBtn");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(SameSizes(Builder().Tree().Sizes(), empty));
    EXPECT_EQ(Texts(), emptyTexts);
    EXPECT_EQ(Dialogs.Texts().size(), 2);
}

// The texts beneath the tree: at creation; for a folder of 60 files whose records take two
// sectors; for a tree of exactly 74 minutes.
TEST_F(BuilderWindow, TotalsReadAsTheVolumeSizes) {
    EXPECT_EQ(Texts(), (QStringList{"Total MB: 0", "Total Time: 00:00:00 (Mins:Secs:Frames)", "0% Full",
                                    "Maximum capacity:  74 minutes", "0"}));
    EXPECT_EQ(Builder().ProgressBar->maximum(), 100);
    EXPECT_EQ(Form.Panel1->text(),
              "Use Windows Explorer to drag and drop files and directories into the TreeView");
    EXPECT_TRUE(Form.Panel1->font().bold());

    for (int i = 0; i < 60; ++i)
        MakeFile(Src(QString("sixty/FILE%1.TXT").arg(i, 4, 10, QChar('0'))), "x");
    Drop({Src("sixty")});
    EXPECT_EQ(Builder().Tree().Root().Children[0]->Record.DataLength, 2u);
    // 60 file sectors, the path table twice, the root's sector and the folder's two, 18.
    EXPECT_EQ(Texts(), (QStringList{"Total MB: 0.16", "Total Time: 00:01:08 (Mins:Secs:Frames)",
                                    "Total MB: 0 % Full", "Maximum capacity:  74 minutes", "0"}));

    Click(&Form, "ClearBtn");
    // One file at the root: 333,000 = f + 2 + 1 + 18.
    const QString big = MakeFile(Src("big.bin"), {});
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), off_t(333000 - 21) * 2048), 0);
    Drop({big});
    EXPECT_EQ(Texts(), (QStringList{"Total MB: 650.39", "Total Time: 74:00:00 (Mins:Secs:Frames)",
                                    "Total MB: 100 % Full", "Maximum capacity:  74 minutes", "100"}));
}

// A drop of thousands of files is read in slices: between them the window handles its
// messages and its totals count up, while nothing in it can change the tree (a drop that
// comes meanwhile is not taken).
TEST_F(BuilderWindow, BigDropKeepsTheWindowLive) {
    for (int i = 1; i <= 3000; ++i)
        MakeFile(Src(QString("big/Track %1.mp3").arg(i, 4, 10, QChar('0'))), "x");
    const QString other = MakeFile(Src("other.txt"), "o");
    const QString before = Builder().BottomPanel0->text();
    bool served = false, enabled = true;
    QString during;
    QTimer::singleShot(0, [&] {
        served = true;
        enabled = Form.BigPanel->isEnabled();
        during = Builder().BottomPanel0->text();
        Form.DropFileTarget->Files = {other};
        Form.DropFileTargetDrop();
    });
    Drop({Src("big")});
    EXPECT_TRUE(served);
    EXPECT_FALSE(enabled);
    EXPECT_NE(during, before);
    EXPECT_NE(during, Builder().BottomPanel0->text());
    EXPECT_TRUE(Form.BigPanel->isEnabled());
    EXPECT_EQ(Shown().size(), 3001);
    EXPECT_EQ(Item("other.txt"), nullptr);
}

// A file of 4 GiB and a folder link that leads back to a folder holding it are refused with
// their boxes; the rest of the drop is added.
TEST_F(BuilderWindow, FilesTooBigAndLoopingLinksAreRefused) {
    const QString huge = MakeFile(Src("huge.bin"), {});
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), off_t(4) << 30), 0);
    MakeFile(Src("loop/in.txt"), "in");
    ASSERT_TRUE(QFile::link(Src("loop"), Src("loop/back")));
    MakeFile(Src("ok.txt"), "ok");
    Dialogs.Answer(mrOk);
    Dialogs.Answer(mrOk);
    Drop({huge, Src("loop"), Src("ok.txt")});
    ASSERT_EQ(Dialogs.Texts().size(), 2);
    EXPECT_TRUE(Dialogs.Texts()[0].startsWith(huge + " is 4 GB or larger"));
    EXPECT_TRUE(Dialogs.Texts()[1].startsWith(Src("loop/back") + " is a link to a folder that holds it"));
    EXPECT_EQ(Shown(), (QStringList{"loop", "loop/in.txt", "ok.txt"}));
}

// "Build Data Track": nothing with an empty tree; the control's own boxes for an empty tree
// and an empty name; the image named in the save dialog (".ISO" added) written through the
// data-disc dialog without any recorder, and read back by outside readers.
TEST_F(BuilderWindow, BuildDataTrackWritesTheImageWithoutARecorder) {
    ASSERT_TRUE(RecorderList.empty());
    Click(&Form, "BuildButton");
    EXPECT_TRUE(Dialogs.Shown().empty());
    Dialogs.Answer(mrOk);
    Builder().BuildFileSystem(Dir.filePath("x.iso"));
    MakeFile(Src("top/A.TXT"), PatternBytes(5000, 1));
    MakeFile(Src("top/deeper/Long name here.dat"), PatternBytes(70000, 2));
    MakeFile(Src("B.TXT"), PatternBytes(3, 3));
    Drop({Src("top"), Src("B.TXT")});
    Dialogs.Answer(mrOk);
    Builder().BuildFileSystem("");
    EXPECT_EQ(Dialogs.Texts(), (QStringList{"There are no files to build a file system with!",
                                            "The save filename is empty!"}));
    Dialogs.Clear();

    Dialogs.AnswerFile(Dir.filePath("disc"));
    Dialogs.Answer(mrOk); // no recorders
    bool okWithout = true;
    const TWhenNamedShown choose("DriveChooserForm", [&](QWidget* window) {
        auto* dialog = static_cast<TDriveChooserForm*>(window);
        EXPECT_EQ(dialog->windowTitle(), "Drive Selector");
        okWithout = dialog->OKButton->isEnabled();
        Click(dialog, "DebugCheckBox");
        Click(dialog, "OKButton");
    });
    Click(&Form, "BuildButton");
    ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
    EXPECT_TRUE(choose.Fired());
    EXPECT_FALSE(okWithout);
    ASSERT_GE(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, TDialogRequest::SaveFile);
    EXPECT_EQ(Dialogs.Shown()[0].Filter, "ISO|*.ISO");
    EXPECT_EQ(Dialogs.Texts()[1], "There are no detected recording devices!");
    const QString image = Dir.filePath("disc.ISO");
    EXPECT_EQ(Status.OperationCaption(), "[Test Burning File System]");
    const QStringList& lines = Status.LogLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Beginning Multi-session TAO Burn");
    EXPECT_EQ(lines[lines.size() - 2], "Thread1: " + image + " written successfully");
    EXPECT_EQ(lines.last(), "Recording complete");
    EXPECT_FALSE(Form.isVisible()); // hidden while the progress window is up
    Click(&Status, "OKButton");
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(QFileInfo(image).size(), qint64(Builder().Tree().Sizes().TotalSectors()) * 2048);
    ExpectReadersGiveBackTheTree(image, Builder().Tree().Root(), Dir.filePath("read"));
}
