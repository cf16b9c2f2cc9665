/*
 * Keeps the widget's items in step with FModel: the item at an index shows the model row at that
 * index, so a row change is made to both. Deleting, moving and clearing block signals, because
 * SelectionChanged expects an item for every model row. Selection flows from the widget to the
 * model, texts and totals the other way.
 */
#include "engine/layout/LayoutListView.h"

#include <QHeaderView>

TLayoutListView::TLayoutListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(int(TLayoutModel::ColumnCaptions().size()));
    setHeaderLabels(TLayoutModel::ColumnCaptions());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TLayoutListView::SelectionChanged);
}

void TLayoutListView::AddTrack(std::unique_ptr<TTrackImageData> record) {
    // The empty item must exist before UpdateLayout, which fills in its texts.
    addTopLevelItem(new QTreeWidgetItem);
    FModel.AddTrack(std::move(record));
    UpdateLayout();
}

void TLayoutListView::DeleteRow(int row) {
    // The model goes first so that the selection change the item's removal may cause
    // already sees the remaining rows.
    FModel.DeleteRow(row);
    const QSignalBlocker blocker(this);
    delete takeTopLevelItem(row);
    // With signals blocked, the selection is read back by hand; this also refreshes the totals.
    SelectionChanged();
}

void TLayoutListView::MoveRow(int from, int to) {
    FModel.MoveRow(from, to);
    const QSignalBlocker blocker(this);
    QTreeWidgetItem* item = takeTopLevelItem(from);
    insertTopLevelItem(to, item);
    // An item loses its selection when taken out of the tree, so it is restored from the model,
    // where the flag moved with the row.
    item->setSelected(FModel.Selected(to));
    ShowRow(to);
}

void TLayoutListView::ClearRows() {
    FModel.Clear();
    const QSignalBlocker blocker(this);
    clear();
}

void TLayoutListView::UpdateLayout() {
    FModel.UpdateLayout();
    // All rows are rewritten because the pregap rule compares neighbours, so a change to one row
    // can alter another.
    for (int row = 0; row < FModel.RowCount(); ++row)
        ShowRow(row);
    if (DiscTypeLabel)
        DiscTypeLabel->setText(FModel.DiscTypeLabelText());
    ShowTotals();
}

void TLayoutListView::UpdateTotals() {
    FModel.UpdateTotals();
    ShowTotals();
}

void TLayoutListView::ShowRow(int row) {
    const QStringList texts = FModel.ColumnTexts(row);
    QTreeWidgetItem* item = topLevelItem(row);
    for (int column = 0; column < texts.size(); ++column)
        item->setText(column, texts[column]);
}

void TLayoutListView::ShowTotals() {
    if (SectorStatusPanel)
        SectorStatusPanel->setText(FModel.SectorStatusText());
    if (TimeStatusPanel)
        TimeStatusPanel->setText(FModel.TimeStatusText());
}

void TLayoutListView::SelectionChanged() {
    for (int row = 0; row < FModel.RowCount(); ++row)
        FModel.SetSelected(row, topLevelItem(row)->isSelected());
    UpdateTotals();
}
