// The folder tree over temporary folders: finding and selecting paths, following folders
// made and removed while it shows them, sorting and casing. The tree reads folders in the
// background, so every check of what it shows waits with a deadline.

#include "platform/shell/FolderTree.h"
#include "support/Gui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh temporary folder and an active, visible tree over the file system. Tests
// name folders relative to the temporary one and turn them into full paths with Path.
struct FolderTree : ::testing::Test {
    QTemporaryDir Dir;
    TFolderTree Tree;
    // The nodes passed to OnChange, in order. Tests clear the list before the step they watch,
    // because selecting a folder while setting up adds to it too.
    QList<QModelIndex> Changes;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Tree.SetActive(true);
        Tree.OnChange = [this](const QModelIndex& node) { Changes << node; };
        Tree.resize(300, 400);
        Tree.show();
    }
    QString Path(const QString& relative) const { return Dir.path() + "/" + relative; }
    void MakeFolders(const QStringList& relatives) const {
        for (const QString& r : relatives)
            ASSERT_TRUE(QDir().mkpath(Path(r)));
    }
    // The names the tree shows below the node.
    // Nodes held across events are persistent: the tree re-sorts as folders are read.
    QStringList Shown(const QPersistentModelIndex& node) const {
        QStringList shown;
        for (int row = 0; row < Tree.model()->rowCount(node); ++row)
            shown << Tree.model()->index(row, 0, node).data().toString();
        return shown;
    }
    // Opens the node and waits until the tree shows those names below it.
    void ExpectShown(const QPersistentModelIndex& node, const QStringList& expected) {
        Tree.expand(node);
        // The result of the wait is left unused on purpose: after a timeout the comparison below
        // fails and prints both lists.
        WaitUntil([&] { return Shown(node) == expected; });
        EXPECT_EQ(Shown(node), expected);
    }
};

TEST_F(FolderTree, SelectPathOpensTheWayAndSelectsTheDeepestExistingFolder) {
    MakeFolders({"a/b/c", "a/B2"});
    // An empty Selected stands for the temporary folder itself. For "a/b/missing/deeper" the walk
    // stops at a/b, the last part that exists; for "A/b" not even the first part matches, which
    // leaves the temporary folder.
    const struct {
        QString Asked, Selected;
    } cases[] = {
        {"a/b/c", "a/b/c"}, {"a/b/c/", "a/b/c"}, {"a/b/missing/deeper", "a/b"},
        {"A/b", ""}, // names are compared exactly: "A" is not "a"
        {"a/B2", "a/B2"},
    };
    for (const auto& c : cases) {
        Changes.clear();
        const QModelIndex node = Tree.SelectPath(Path(c.Asked));
        const QString expected = c.Selected.isEmpty() ? Dir.path() : Path(c.Selected);
        ASSERT_TRUE(node.isValid()) << c.Asked.toStdString();
        EXPECT_EQ(Tree.NodePath(node), expected) << c.Asked.toStdString();
        EXPECT_EQ(Tree.currentIndex(), node);
        // Walks up to the top, whose parent is invalid. The selected node itself is left out,
        // since only the folders on the way must be open.
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
            EXPECT_TRUE(Tree.isExpanded(up)) << Tree.NodePath(up).toStdString();
        // No change need be told when the node is already selected: "a/b/c/" leads to the same
        // node as "a/b/c" before it.
        if (!Changes.isEmpty()) {
            EXPECT_EQ(Changes.back(), node);
        }
    }
    EXPECT_FALSE(Tree.SelectPath("").isValid());
    EXPECT_EQ(Tree.NodePath(QModelIndex()), "");
    // The root of the file system is a node of its own at the top of the tree, so its parent is
    // invalid.
    const QModelIndex root = Tree.SelectPath("/");
    EXPECT_EQ(Tree.NodePath(root), "/");
    EXPECT_FALSE(root.parent().isValid());
}

TEST_F(FolderTree, AFolderRemovedBehindTheTreesBackGivesNoNode) {
    MakeFolders({"a/gone"});
    ASSERT_TRUE(Tree.SelectPath(Path("a/gone")).isValid());
    ASSERT_TRUE(QDir().rmdir(Path("a/gone")));
    Changes.clear();
    // Straight after the removal the tree may still hold the old entry. Then the answer is no
    // node, not the parent; the selection is cleared and OnChange is told with an invalid node.
    EXPECT_FALSE(Tree.SelectPath(Path("a/gone")).isValid());
    EXPECT_FALSE(Tree.currentIndex().isValid());
    ASSERT_FALSE(Changes.isEmpty());
    EXPECT_FALSE(Changes.back().isValid());
    // Once the tree has let go of it, the path finds its parent again.
    const QPersistentModelIndex a = Tree.SelectPath(Path("a"));
    // Waits until the background reading has dropped the row. From then on the usual rule of the
    // deepest existing folder applies and a is found.
    EXPECT_TRUE(WaitUntil([&] { return Tree.model()->rowCount(a) == 0; }));
    EXPECT_EQ(Tree.NodePath(Tree.SelectPath(Path("a/gone"))), Path("a"));
}

TEST_F(FolderTree, FoldersMadeAndRemovedInAnOpenFolderShowWithoutClosingIt) {
    MakeFolders({"open/old"});
    const QPersistentModelIndex open = Tree.SelectPath(Path("open"));
    ExpectShown(open, {"old"});
    // This is row 0 now and becomes row 1 when "new" is sorted in before it. A persistent index
    // follows the move; a plain one would point at the wrong folder.
    const QPersistentModelIndex old = Tree.model()->index(0, 0, open);
    Tree.expand(old);

    ASSERT_TRUE(QDir().mkdir(Path("open/new")));
    ExpectShown(open, {"new", "old"});
    EXPECT_TRUE(Tree.isExpanded(open));
    EXPECT_TRUE(Tree.isExpanded(old));
    EXPECT_EQ(Tree.NodePath(Tree.currentIndex()), Path("open"));

    // The rename also changes the order: "new" stood before "old", while "renamed" comes after it.
    ASSERT_TRUE(QDir().rename(Path("open/new"), Path("open/renamed")));
    ExpectShown(open, {"old", "renamed"});
    ASSERT_TRUE(QDir().rmdir(Path("open/renamed")));
    ExpectShown(open, {"old"});
    EXPECT_TRUE(Tree.isExpanded(open));
}

TEST_F(FolderTree, FoldersOnlySortedIgnoringCaseDotFoldersToo) {
    MakeFolders({"s/b", "s/A", "s/.hidden", "s/C"});
    // A plain file in the same folder, which must not appear. Ordering by character code would
    // give A, C, b, so the expected A, b, C shows that case is ignored.
    QFile file(Path("s/a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QPersistentModelIndex s = Tree.SelectPath(Path("s"));
    ExpectShown(s, {".hidden", "A", "b", "C"});
}

TEST_F(FolderTree, DisplayModeRecasesEveryShownName) {
    MakeFolders({"Mixed/Inner"});
    const QPersistentModelIndex mixed = Tree.SelectPath(Path("Mixed"));
    ExpectShown(mixed, {"Inner"});
    // The top node's name is a lone slash, which no change of case can alter.
    const QPersistentModelIndex root = Tree.model()->index(0, 0);
    Tree.SetDisplayMode(dmUppercase);
    EXPECT_EQ(mixed.data().toString(), "MIXED");
    EXPECT_EQ(Shown(mixed), QStringList{"INNER"});
    EXPECT_EQ(root.data().toString(), "/");
    // The parent of Mixed is the temporary folder, whose name is made up at run time, so the
    // expected text is derived from it.
    const QString tmpName = QDir(Dir.path()).dirName();
    EXPECT_EQ(mixed.parent().data().toString(), tmpName.toUpper());
    Tree.SetDisplayMode(dmLowercase);
    EXPECT_EQ(Shown(mixed), QStringList{"inner"});
    Tree.SetDisplayMode(dmAsis);
    // Going back to dmAsis must bring back the real casing, so the tree has to keep the names and
    // may not overwrite them with the recased ones.
    EXPECT_EQ(mixed.data().toString(), "Mixed");
    // Paths keep the real names whatever the tree shows.
    Tree.SetDisplayMode(dmUppercase);
    EXPECT_EQ(Tree.NodePath(Tree.SelectPath(Path("Mixed/Inner"))), Path("Mixed/Inner"));
}

TEST_F(FolderTree, TakingTheFocusSelectsNothing) {
    Tree.setFocus();
    // setFocus brings no focus event while the window is not the active one, so the event is also
    // sent by hand. Tab is the reason that in Qt's item views can make the first item current.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&Tree, &focus);
    EXPECT_FALSE(Tree.currentIndex().isValid());
    EXPECT_TRUE(Changes.isEmpty());
}

TEST_F(FolderTree, InactiveTreeIsEmptyAndFindsNothing) {
    MakeFolders({"x"});
    Tree.SetActive(false);
    // An inactive tree has no model at all, so code that reaches through model() must check it
    // first. SelectPath copes with this and returns an invalid node.
    EXPECT_EQ(Tree.model(), nullptr);
    EXPECT_FALSE(Tree.SelectPath(Path("x")).isValid());
    // Activating again must give a working tree, with nothing left over from the time it was off.
    Tree.SetActive(true);
    EXPECT_EQ(Tree.NodePath(Tree.SelectPath(Path("x"))), Path("x"));
}

} // namespace
