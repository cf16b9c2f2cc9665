/*
 * Shows folders through a chain: the file system model reads the disk, the proxy sorts and recases
 * the names, and the view displays the proxy. SetActive builds and tears down the chain, and the
 * setters keep their values in fields so that they also work while it is absent. Indexes given out
 * belong to the proxy, so NodePath and SelectPath translate between it and the model.
 */
#include "platform/shell/FolderTree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSessionManager>
#include <QSortFilterProxyModel>

// Sorts the folders by name ignoring case and shows their names in the tree's case.
class TFolderCaseProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    TDisplayMode Mode = dmAsis;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = QSortFilterProxyModel::data(index, role);
        // Only the displayed text changes; the other roles pass through as the model gives them.
        if (role != Qt::DisplayRole || Mode == dmAsis)
            return value;
        return Mode == dmUppercase ? value.toString().toUpper() : value.toString().toLower();
    }
};

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setEditTriggers(NoEditTriggers);
    setUniformRowHeights(true);
    // A direct connection runs the handler inside the signal, while the session manager still
    // waits for the answer.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TFolderTree::CommitDataRequest,
            Qt::DirectConnection);
}

TFolderTree::~TFolderTree() {
    // FIconProvider would otherwise go before the model, which is a child and outlives the
    // members.
    SetActive(false);
}

void TFolderTree::SetActive(bool active) {
    if (active == Active())
        return;
    if (!active) {
        // The view lets go first, then the proxy goes before its source and the icon provider
        // last.
        setModel(nullptr);
        delete FProxy;
        delete FModel;
        FProxy = nullptr;
        FModel = nullptr;
        FIconProvider.reset();
        return;
    }
    FModel = new QFileSystemModel(this);
    FIconProvider = std::make_unique<QFileIconProvider>();
    FModel->setIconProvider(FIconProvider.get());
    FModel->setOption(QFileSystemModel::DontWatchForChanges, !FDynamicRefresh);
    // The filter and the watch option are in place before setRootPath, so the first read obeys
    // them.
    SetShowHidden(FShowHidden);
    FModel->setRootPath("/");
    FProxy = new TFolderCaseProxy(this);
    FProxy->Mode = FDisplayMode;
    FProxy->setSourceModel(FModel);
    FProxy->setSortRole(QFileSystemModel::FileNameRole);
    FProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    FProxy->sort(0, Qt::AscendingOrder);
    setModel(FProxy);
    for (int column = 1; column < FModel->columnCount(); ++column)
        hideColumn(column);
    // setModel installs a new selection model, so this connection has to follow it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (OnChange)
            OnChange(current);
    });
}

void TFolderTree::SetShowHidden(bool show) {
    FShowHidden = show;
    if (FModel)
        FModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | (show ? QDir::Hidden : QDir::Filters()));
}

void TFolderTree::SetDynamicRefresh(bool follow) {
    FDynamicRefresh = follow;
    if (FModel)
        FModel->setOption(QFileSystemModel::DontWatchForChanges, !follow);
}

void TFolderTree::SetDisplayMode(TDisplayMode mode) {
    FDisplayMode = mode;
    if (!FProxy)
        return;
    FProxy->Mode = mode;
    // Makes the view read the names again, as the proxy does not notice a change of Mode.
    FProxy->invalidate();
}

QString TFolderTree::NodePath(const QModelIndex& node) const {
    if (!FModel || !node.isValid() || node.model() != FProxy)
        return {};
    return FModel->filePath(FProxy->mapToSource(node));
}

QModelIndex TFolderTree::SelectPath(const QString& path) {
    if (!FModel || path.isEmpty() || !path.startsWith('/'))
        return {};
    // Walk down the folders the tree knows, reading each on the way; a folder it has not
    // read yet is taken from the disk.
    // Held across the walk: the tree re-sorts as folders are added to it.
    QPersistentModelIndex deepest = FModel->index("/");
    QString walked;
    // cleanPath settles dots and doubled slashes by text alone: "/usr//share/../lib/" walks "usr",
    // then "lib"; "/" walks nothing and stays at the root.
    for (const QString& name : QDir::cleanPath(path).split('/', Qt::SkipEmptyParts)) {
        walked += '/' + name;
        // fetchMore only starts a background read, so the rows searched below may still lack the
        // folder.
        if (FModel->canFetchMore(deepest))
            FModel->fetchMore(deepest);
        QModelIndex next;
        for (int row = 0; row < FModel->rowCount(deepest) && !next.isValid(); ++row) {
            const QModelIndex child = FModel->index(row, 0, deepest);
            if (FModel->fileName(child) == name)
                next = child;
        }
        if (!next.isValid() && QFileInfo(walked).isDir())
            next = FModel->index(walked);
        // The search ends at the last folder found: "/usr/none" selects "/usr" when "none" does
        // not exist.
        if (!next.isValid())
            break;
        deepest = next;
    }
    QList<QPersistentModelIndex> parents;
    // Collected upwards but opened from the top down; the indexes are persistent because opening
    // can re-sort the rows.
    for (QModelIndex up = FProxy->mapFromSource(deepest).parent(); up.isValid(); up = up.parent())
        parents.prepend(up);
    for (const QPersistentModelIndex& up : parents)
        expand(up);
    if (!QFileInfo(FModel->filePath(deepest)).isDir()) {
        // Gone behind the tree's back: the tree lets go of it (the folder's watch drops the
        // node from its parent) and answers no node.
        setCurrentIndex({});
        return {};
    }
    const QModelIndex node = FProxy->mapFromSource(deepest);
    setCurrentIndex(node);
    scrollTo(node);
    return node;
}

void TFolderTree::focusInEvent(QFocusEvent* event) {
    // The item view would make its first row current, which reports "/" as chosen.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TFolderTree::CommitDataRequest(QSessionManager& manager) {
    bool canEndSession = true;
    if (OnEndSessionQuery)
        OnEndSessionQuery(canEndSession);
    // An interaction is asked for only when the session is to be kept, and release ends it again.
    if (!canEndSession && manager.allowsInteraction()) {
        manager.cancel();
        manager.release();
    }
}
