/*
 * Shows one folder's files through a chain of models: the file system model reads and filters the
 * folder, a proxy sorts it, and a report tree and an icon list both display the proxy. The two
 * views sit in a stack and share the tree's selection model, so a change of view keeps the
 * selection. Indexes taken from the views belong to the proxy and must be mapped back to the
 * source before they can give a path. Loading, changes and selection are passed on through
 * optional callbacks.
 */
#include "mainwindow/ShellList.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStackedLayout>
#include <QTreeView>
#include <algorithm>

TShellList::TShellList(const QString& mask, QWidget* parent)
    : QWidget(parent), FModel(new QFileSystemModel(this)), FSorted(new QSortFilterProxyModel(this)),
      FReport(new QTreeView), FIcons(new QListView), FStack(new QStackedLayout(this)) {
    FModel->setNameFilters({mask});
    // Files that do not match the mask are hidden; with the model's default they would be shown
    // disabled.
    FModel->setNameFilterDisables(false);
    FModel->setReadOnly(true);
    ApplyFilter();
    FSorted->setSourceModel(FModel);
    FSorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    FSorted->setSortRole(QFileSystemModel::FileNameRole);
    FSorted->sort(0, Qt::AscendingOrder);
    FReport->setModel(FSorted);
    FReport->setRootIsDecorated(false);
    FReport->setItemsExpandable(false);
    FIcons->setModel(FSorted);
    // Must follow both setModel calls, as Qt refuses a selection model that works on a different
    // model.
    FIcons->setSelectionModel(FReport->selectionModel());
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(FReport), static_cast<QAbstractItemView*>(FIcons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(true);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            bool handled = false;
            if (OnDblClickOpen)
                OnDblClickOpen(handled);
        });
        FStack->addWidget(view);
    }
    FStack->setCurrentWidget(FReport);
    connect(FReport->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TShellList::SelectionChanged);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        // The model reads folders in the background and may report another one, so the path is
        // compared with the folder now shown.
        if (QDir::cleanPath(folder) == FFolder && OnFillComplete)
            OnFillComplete();
    });
    for (auto signal : {&QFileSystemModel::rowsInserted, &QFileSystemModel::rowsRemoved})
        connect(FModel, signal, this, [this](const QModelIndex& parent) {
            if (FModel->filePath(parent) == FFolder && OnDataStateChange)
                OnDataStateChange();
        });
}

void TShellList::ApplyFilter() {
    // Directories are not asked for, so subfolders are left out of the list.
    FModel->setFilter(QDir::Files | QDir::NoDotAndDotDot | (FShowHidden ? QDir::Hidden : QDir::Filters()));
}

void TShellList::SetFolder(const QString& folder) {
    // Cleared while the old root is still in place, so that OnSelectItem reports the old files as
    // deselected.
    FReport->selectionModel()->clear();
    FFolder = QDir::cleanPath(folder);
    const QModelIndex root = FSorted->mapFromSource(FModel->setRootPath(FFolder));
    FReport->setRootIndex(root);
    FIcons->setRootIndex(root);
}

void TShellList::SetViewStyle(TShellViewStyle style) {
    FStyle = style;
    if (style == vsReport) {
        FStack->setCurrentWidget(FReport);
        return;
    }
    FIcons->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    const int extent = style == vsIcon ? 32 : 16;
    FIcons->setIconSize(QSize(extent, extent));
    // Small icons and the list share ListMode and 16 pixel icons; the flow is what tells them
    // apart.
    FIcons->setFlow(style == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
    FIcons->setWrapping(style != vsReport);
    FIcons->setResizeMode(QListView::Adjust);
    FStack->setCurrentWidget(FIcons);
}

void TShellList::SetShowHidden(bool show) {
    FShowHidden = show;
    ApplyFilter();
}

void TShellList::SetDynamicRefresh(bool follow) {
    FDynamicRefresh = follow;
    FModel->setOption(QFileSystemModel::DontWatchForChanges, !follow);
}

QString TShellList::PathOf(const QModelIndex& index) const {
    return index.isValid() ? FModel->filePath(FSorted->mapToSource(index)) : QString();
}

QStringList TShellList::Paths() const {
    QStringList out;
    const QModelIndex root = FReport->rootIndex();
    // Without a folder the root index is invalid and would stand for the model's top level.
    if (FFolder.isEmpty())
        return out;
    for (int row = 0; row < FSorted->rowCount(root); ++row)
        out << PathOf(FSorted->index(row, 0, root));
    return out;
}

QStringList TShellList::SelectedPaths() const {
    QModelIndexList rows = FReport->selectionModel()->selectedRows();
    // The selection model promises no list order, so the rows are sorted by position.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList out;
    for (const QModelIndex& index : rows)
        out << PathOf(index);
    return out;
}

int TShellList::SelectedCount() const {
    return int(FReport->selectionModel()->selectedRows().size());
}

void TShellList::SetSelected(const QString& path, bool selected) {
    const QModelIndex index = FSorted->mapFromSource(FModel->index(path));
    // A path in another folder, or one the filter leaves out, has no row here and is ignored.
    if (!index.isValid() || index.parent() != FReport->rootIndex())
        return;
    FReport->selectionModel()->select(
        index,
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void TShellList::ClearSelection() {
    FReport->selectionModel()->clearSelection();
}

int TShellList::ColumnWidth(int column) const {
    return FReport->columnWidth(column);
}

void TShellList::SetColumnWidth(int column, int width) {
    FReport->setColumnWidth(column, width);
}

void TShellList::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (!OnSelectItem)
        return;
    auto report = [this](const QItemSelection& range, bool state) {
        QModelIndexList rows;
        // A selected row brings one index per column; taking column 0 gives one report per file.
        for (const QModelIndex& index : range.indexes())
            if (index.column() == 0)
                rows << index;
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : rows)
            OnSelectItem(PathOf(index), state);
    };
    // Deselected files go first, so a listener that follows a single file ends on the newly
    // selected one.
    report(deselected, false);
    report(selected, true);
}
