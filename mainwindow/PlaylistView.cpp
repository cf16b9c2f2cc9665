#include "mainwindow/PlaylistView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <functional>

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

// A row of the list. Its texts and image are given on demand from what it was last shown,
// not kept role by role: a list of a million rows would spend most of its loading there.
class TPlaylistRow : public QTreeWidgetItem {
public:
    explicit TPlaylistRow(const TPlaylistItem& item) : QTreeWidgetItem(UserType) { Show(item); }

    void Show(const TPlaylistItem& item) {
        FTexts = {item.Caption, item.Cells[pcTime], item.Cells[pcTag]};
        FImage = item.ImageIndex;
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                 (item.CheckShown ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        if (item.CheckShown)
            setCheckState(0, item.Checked ? Qt::Checked : Qt::Unchecked);
        else if (QTreeWidgetItem::data(0, Qt::CheckStateRole).isValid())
            QTreeWidgetItem::setData(0, Qt::CheckStateRole, QVariant());
        emitDataChanged();
    }

    QVariant data(int column, int role) const override {
        if (IsText(column, role))
            return FTexts[std::size_t(column)];
        if (column == 0 && role == Qt::DecorationRole)
            return ItemImage(FImage);
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (!IsText(column, role))
            return QTreeWidgetItem::setData(column, role, value);
        FTexts[std::size_t(column)] = value.toString();
        emitDataChanged();
    }

private:
    static bool IsText(int column, int role) {
        return column >= 0 && column < 3 && (role == Qt::DisplayRole || role == Qt::EditRole);
    }

    std::array<QString, 3> FTexts;
    int FImage = imgIdle;
};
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
    // The rows are made before they join the list, which then takes them in one go: a row
    // in the list would tell the list of each change, and the list finds the row by
    // searching for it.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(items.size()));
    for (const TPlaylistItem& item : items)
        rows << new TPlaylistRow(item);
    addTopLevelItems(rows);
    FitColumns();
}

void TPlaylistView::ShowItem(int row, const TPlaylistItem& item) {
    auto* w = static_cast<TPlaylistRow*>(topLevelItem(row));
    if (!w)
        return;
    {
        const QSignalBlocker block(this);
        w->Show(item);
    }
    FitRow(row);
}

void TPlaylistView::SetColumnWidths(const std::array<int, 3>& widths) {
    FWidths = widths;
    FitColumns();
}

void TPlaylistView::FitColumns() {
    QHeaderView* h = header();
    for (int c = 0; c < 3; ++c)
        h->resizeSection(c, FWidths[c] > 0 ? std::max(FWidths[c], h->sectionSizeHint(c)) : 0);
    for (int row : WidestRows())
        FitRow(row);
}

std::vector<int> TPlaylistView::WidestRows() const {
    // Measuring a text as the list draws it takes as long as shaping it; for a playlist of
    // a million items that is most of its loading. The sum of its characters' widths comes
    // to the same (kerning takes a little back), so only the rows whose texts are widest by
    // that sum are measured, in each shown column, with and without a check box.
    constexpr std::size_t Candidates = 16;
    const QFontMetricsF metrics(font());
    std::vector<float> widths(0x10000, -1.0f);
    const auto textWidth = [&](const QString& text) {
        float sum = 0;
        for (const QChar c : text) {
            float& w = widths[c.unicode()];
            if (w < 0)
                w = float(metrics.horizontalAdvance(c));
            sum += w;
        }
        return sum;
    };
    using TRanked = std::pair<float, int>;
    std::vector<TRanked> ranked[3][2];
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* w = topLevelItem(row);
        const bool checkable = w->flags() & Qt::ItemIsUserCheckable;
        for (int c = 0; c < 3; ++c) {
            if (FWidths[c] <= 0)
                continue;
            std::vector<TRanked>& best = ranked[c][checkable];
            const TRanked entry{textWidth(w->text(c)), row};
            if (best.size() == Candidates && !(best.front() < entry))
                continue;
            if (best.size() == Candidates) {
                std::pop_heap(best.begin(), best.end(), std::greater<>());
                best.pop_back();
            }
            best.push_back(entry);
            std::push_heap(best.begin(), best.end(), std::greater<>());
        }
    }
    std::vector<int> rows;
    for (const auto& column : ranked)
        for (const auto& best : column)
            for (const TRanked& entry : best)
                rows.push_back(entry.second);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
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
