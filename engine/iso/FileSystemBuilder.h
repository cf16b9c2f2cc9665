#pragma once
// The control where a data disc is assembled: the tree of files and folders the disc will
// hold (closed and open folders, documents), fed by drops, with the sizes of the volume
// shown beneath it as megabytes, playing time and fill of a 74-minute disc. A drop lands
// in the selected folder, beside a selected file, or at the root when nothing is selected
// or the selection is a closed folder of the root; a right click clears the selection and
// Delete removes the selected entry. A big drop is read in slices: between them the totals
// show how far it has come and the window handles its messages (its owner keeps the tree
// from being changed meanwhile). BuildFileSystem hands the tree and its sizes to the
// data-disc dialog.

#include "engine/iso/FileSystemTree.h"

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWidget>
#include <set>

class TVisualFileSystemBuilder : public QWidget {
public:
    explicit TVisualFileSystemBuilder(QWidget* parent = nullptr);
    ~TVisualFileSystemBuilder() override;

    QTreeWidget* TreeView;
    QWidget* BottomStatusBar;
    QLabel* BottomPanel0; // "Total MB: ..."
    QLabel* BottomPanel1; // "Total Time: ..."
    QProgressBar* ProgressBar;
    QWidget* TopStatusBar;
    QLabel* TopPanel0; // "... % Full"
    QLabel* TopPanel1; // "Maximum capacity: ..."

    // Never set by the program: the volume has no name.
    QString FVolumeName;

    TFileSystemTree& Tree() { return FTree; }

    void AddFiles(const QStringList& Files);
    void ClearLayout();
    void BuildFileSystem(const QString& ImageFileName);
    void ShowTotals();

    void TreeViewCollapsed(QTreeWidgetItem* Node);
    void TreeViewExpanded(QTreeWidgetItem* Node);
    void TreeViewMouseUp(Qt::MouseButton Button);
    void TreeViewKeyUp(int Key);

    // The entry a tree item shows.
    static TFileSystemNode* NodeOf(const QTreeWidgetItem* Item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tree view made again from the model, folders open and the selection as they were.
    void ShowTree(const std::set<const TFileSystemNode*>& Expanded, const TFileSystemNode* Selected);
    std::set<const TFileSystemNode*> ExpandedNodes() const;
    void StatusBarsResize();

    TFileSystemTree FTree;
};
