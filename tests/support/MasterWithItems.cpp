/*
 * Makes both files before the window exists, then loads them through the window's own list box and
 * AddListedFiles, so the tests start from a playlist filled by the program's code.
 */
#include "support/MasterWithItems.h"

#include "support/Tools.h"

#include <QListWidget>

void TMasterWithItems::SetUp() {
    WriteAll(App.File("License.txt"), "started");
    A = Music.filePath("a.mp3");
    B = Music.filePath("b.mp3");
    MakeMp3(A, 1, 44100, 2, {"-b", "64"});
    MakeMp3(B, 1, 44100, 1, {"-b", "64"});
    ASSERT_EQ(RunTool("id3v2", {"-1", "-t", "Bee", B}).ExitCode, 0);
    M = std::make_unique<Tmaster>();
    M->ListBox2->addItems({A, B});
    M->AddListedFiles();
    ASSERT_EQ(M->FPlaylist.Count(), 2);
}

void TMasterWithItems::TearDown() {
    M->close();
    M.reset();
}

void TMasterWithItems::Select(std::initializer_list<int> rows) {
    M->mainlist->clearSelection();
    // The Select flag adds the row to the selection; without it each row would replace the one
    // before.
    for (int row : rows)
        M->mainlist->setCurrentItem(M->mainlist->topLevelItem(row), 0, QItemSelectionModel::Select);
}
