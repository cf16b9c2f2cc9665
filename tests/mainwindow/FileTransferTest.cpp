/*
 * Moves and copies the files of a playlist through the transfer window and checks both the disk
 * and the paths the playlist holds afterwards. Each test fills the fixture's list with Items,
 * opens a window on it and calls Transfer, which answers the dialogs from a queue and clicks the
 * window's buttons. A move must change a path in the list only when the file has arrived; copies
 * and failures leave the path alone. The free-space function is static, so the fixture saves it
 * and puts it back after each test.
 */
#include "mainwindow/filetransfer.h"
#include "mainwindow/Playlist.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileTransfer : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TPlaylist List;
    // Taken when the fixture is built, before a test can replace the static function. TearDown
    // also runs after a failed assertion or a skip, so the replacement can't leak into later
    // tests.
    std::function<std::int64_t(const QString&)> SavedFreeSpace = TCopyFile::FreeSpaceOf;
    void TearDown() override { TCopyFile::FreeSpaceOf = SavedFreeSpace; }

    // Three items in a folder of their own, each file with its own bytes.
    QStringList Items(const QString& folder) {
        QDir().mkpath(folder);
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            const QString path = folder + QString("/song%1.mp3").arg(i);
            // The files hold 7000, 10000 and 13000 bytes of a, b and c. Different sizes and bytes
            // mean that swapped or shortened files can't pass a checksum comparison.
            WriteAll(path, QByteArray(7000 + i * 3000, char('a' + i)));
            List.Append(path, 1000, "[notag]");
            paths << path;
        }
        return paths;
    }
    static QString Sha(const QString& path) {
        // sha256sum prints 64 hex digits and then the file name. The name changes with a move, so
        // it is cut off.
        return QString::fromLatin1(RunTool("sha256sum", {path}).Out.left(64));
    }
    // Chooses the folder and the type, and transfers, answering boxes boxes with OK.
    void Transfer(Tfilexfer& w, const QString& folder, const QString& type, int boxes = 0) {
        // Answers must be queued before the click that opens the box, because the box is answered
        // inside that click. The check for zero pending answers at the end shows that as many
        // boxes opened as the caller announced.
        Boxes.AnswerFile(folder);
        Click(&w, "KamButton1");
        EXPECT_EQ(w.dropcaption->text(), "Directory-" + folder);
        EXPECT_TRUE(w.KamButton2->isEnabled());
        w.FlatComboBox1->setCurrentText(type);
        for (int i = 0; i < boxes; ++i)
            Boxes.Answer(mrOk);
        Click(&w, "KamButton2");
        EXPECT_EQ(Boxes.Pending(), 0);
    }
};

} // namespace

TEST_F(FileTransfer, CopiesAndMovesThePlaylistsFiles) {
    const QStringList sources = Items(Dir.filePath("music"));
    QStringList sums;
    for (const QString& s : sources)
        sums << Sha(s);

    Tfilexfer w(List);
    w.show();
    ASSERT_EQ(w.ListBox1->count(), 3);
    EXPECT_EQ(w.ListBox1->item(1)->text(), "2. song1");
    EXPECT_EQ(w.FlatComboBox1->currentText(), "Move Files");
    EXPECT_FALSE(w.KamButton2->isEnabled());

    const QString copies = Dir.filePath("copies");
    QDir().mkpath(copies);
    Transfer(w, copies, "Copy Files");
    for (int i = 0; i < 3; ++i) {
        const QString copy = copies + "/" + QFileInfo(sources[i]).fileName();
        EXPECT_EQ(RunTool("cmp", {sources[i], copy}).ExitCode, 0);
        // A copy leaves the playlist pointing to the original; the move below makes it point to
        // the new place.
        EXPECT_EQ(List.Item(i).Path(), sources[i]);
    }
    EXPECT_FALSE(w.isVisible()); // done: the window closes

    Tfilexfer m(List);
    m.show();
    const QString moved = Dir.filePath("moved");
    QDir().mkpath(moved);
    Transfer(m, moved, "Move Files");
    for (int i = 0; i < 3; ++i) {
        const QString target = moved + "/" + QFileInfo(sources[i]).fileName();
        EXPECT_FALSE(QFile::exists(sources[i]));
        EXPECT_EQ(Sha(target), sums[i]);
        EXPECT_EQ(List.Item(i).Path(), target);
    }
    EXPECT_EQ(Boxes.Pending(), 0);

    // Moving the items into their own folder changes nothing.
    Tfilexfer same(List);
    same.show();
    Transfer(same, moved, "Move Files");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sha(List.Item(i).Path()), sums[i]);
    // Source and target are the same file here, so removing the source after a copy would lose it.
    // Three intact files show that this doesn't happen.
    EXPECT_EQ(QDir(moved).entryList(QDir::Files).size(), 3);
}

TEST_F(FileTransfer, AFileOfTheSameNameIsLeftAsItIs) {
    const QStringList sources = Items(Dir.filePath("music"));
    const QString target = Dir.filePath("target");
    QDir().mkpath(target);
    WriteAll(target + "/song1.mp3", "someone else's song");
    Tfilexfer w(List);
    w.show();
    Transfer(w, target, "Move Files", 1); // the list of files left out
    EXPECT_EQ(ReadAll(target + "/song1.mp3"), "someone else's song");
    EXPECT_TRUE(QFile::exists(sources[1]));
    EXPECT_EQ(List.Item(1).Path(), sources[1]);
    EXPECT_EQ(List.Item(0).Path(), target + "/song0.mp3");
    EXPECT_EQ(List.Item(2).Path(), target + "/song2.mp3");
    // The skipped file costs one box at the end and does not stop the transfer: songs 0 and 2
    // still move.
    ASSERT_EQ(Boxes.Texts().size(), 2); // the folder dialog, then the box
    EXPECT_TRUE(Boxes.Texts().last().contains(target + "/song1.mp3"));
}

TEST_F(FileTransfer, FullAndReadOnlyDisksKeepTheSourcesAndTheWindow) {
    const QStringList sources = Items(Dir.filePath("music"));
    const QString folder = Dir.filePath("disk");
    QDir().mkpath(folder);
    TSmallDisk disk(folder, 1 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    // The disk says it has room, then fills in the middle of the second file.
    TCopyFile::FreeSpaceOf = [](const QString&) { return std::int64_t(1) << 40; };
    // song0 takes 7000 bytes, and what then remains is too little for the 10000 of song1 or the
    // 13000 of song2. Both fail while being written, each with a box of its own.
    disk.Fill(12288); // room for the first file only
    Tfilexfer w(List);
    w.show();
    Transfer(w, folder, "Move Files", 2);
    int kept = 0;
    for (int i = 0; i < 3; ++i) {
        // An unchanged path marks an item that was not moved. Its source must still be there, and
        // no partly written target may be left on the disk.
        if (List.Item(i).Path() == sources[i]) {
            ++kept;
            EXPECT_TRUE(QFile::exists(sources[i]));
            EXPECT_FALSE(QFile::exists(folder + QString("/song%1.mp3").arg(i)));
        }
    }
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(Boxes.Texts().last().startsWith("Unable to transfer "));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.FlatComboBox1->isEnabled());

    // A read-only disk: each file reported, nothing lost, the window usable.
    disk.MakeReadOnly();
    Tfilexfer r(List);
    r.show();
    const QStringList before{List.Item(0).Path(), List.Item(1).Path(), List.Item(2).Path()};
    // song0 now lies in this very folder, so copying it is no work and brings no box; the other
    // two fail.
    Transfer(r, folder, "Copy Files", 2); // the first is already there
    EXPECT_TRUE(r.isVisible());
    EXPECT_TRUE(r.KamButton2->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(List.Item(i).Path(), before[i]);
}

TEST_F(FileTransfer, PathsBeyond255Characters) {
    // Five folder names of 60 characters with their slashes add 305 characters. Each single name
    // stays below the file system's usual limit of 255, so only the whole path is long.
    QString deep = Dir.path();
    for (int i = 0; i < 5; ++i)
        deep += '/' + QString(60, QChar('k' + i));
    const QStringList sources = Items(deep + "/from");
    ASSERT_GT(sources[0].size(), 255);
    const QString target = deep + "/to";
    QDir().mkpath(target);
    Tfilexfer w(List);
    w.show();
    Transfer(w, target, "Move Files");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(List.Item(i).Path(), target + QString("/song%1.mp3").arg(i));
        EXPECT_TRUE(QFile::exists(List.Item(i).Path()));
    }
}
