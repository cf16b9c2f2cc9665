#include "mainwindow/PlaylistView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace {
// The four item images: two playing phases, a stored state and idle.
QIcon ItemImage(int index) {
    static const QColor colours[] = {QColor(40, 200, 60), QColor(20, 120, 40), QColor(200, 160, 40),
                                     QColor(120, 120, 140)};
    static QIcon icons[4];
    if (icons[index].isNull()) {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colours[index]);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 10, 10);
        icons[index] = QIcon(pixmap);
    }
    return icons[index];
}
} // namespace

TPlaylistView::TPlaylistView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setSectionsClickable(true);
}

void TPlaylistView::ShowItems(const std::vector<TPlaylistItem>& items) {
    const QSignalBlocker block(this);
    clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        rows << new QTreeWidgetItem;
    addTopLevelItems(rows);
    for (size_t i = 0; i < items.size(); ++i)
        WriteItem(int(i), items[i]);
    FitColumns();
}

void TPlaylistView::ShowItem(int row, const TPlaylistItem& item) {
    if (WriteItem(row, item))
        FitRow(row);
}

bool TPlaylistView::WriteItem(int row, const TPlaylistItem& item) {
    QTreeWidgetItem* w = topLevelItem(row);
    if (!w)
        return false;
    const QSignalBlocker block(this);
    w->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                (item.CheckShown ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    w->setText(0, item.Caption);
    w->setText(1, item.Cells[pcTime]);
    w->setText(2, item.Cells[pcTag]);
    w->setIcon(0, ItemImage(item.ImageIndex));
    if (item.CheckShown)
        w->setCheckState(0, item.Checked ? Qt::Checked : Qt::Unchecked);
    else
        w->setData(0, Qt::CheckStateRole, QVariant());
    return true;
}

void TPlaylistView::SetColumnWidths(const std::array<int, 3>& widths) {
    FWidths = widths;
    FitColumns();
}

void TPlaylistView::FitColumns() {
    QHeaderView* h = header();
    for (int c = 0; c < 3; ++c)
        h->resizeSection(c, FWidths[c] > 0 ? std::max(FWidths[c], h->sectionSizeHint(c)) : 0);
    for (int row = 0; row < topLevelItemCount(); ++row)
        FitRow(row);
}

void TPlaylistView::FitRow(int row) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QHeaderView* h = header();
    for (int c = 0; c < 3; ++c) {
        if (FWidths[c] <= 0)
            continue;
        const QModelIndex index = model()->index(row, c);
        const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
        if (needed > h->sectionSize(c))
            h->resizeSection(c, needed);
    }
}

std::vector<int> TPlaylistView::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TPlaylistView::SelectRow(int row) {
    if (QTreeWidgetItem* w = topLevelItem(row))
        setCurrentItem(w);
}

void TPlaylistView::dragMoveEvent(QDragMoveEvent* event) {
    // Any drag over the list is accepted.
    event->acceptProposedAction();
}

void TPlaylistView::dropEvent(QDropEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (target.isValid() && OnDropOn)
        OnDropOn(target.row());
}

void TPlaylistView::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown)
        OnKeyDown(event->key());
    QTreeWidget::keyPressEvent(event);
}
