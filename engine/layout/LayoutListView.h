#pragma once
// The list control that shows a CD layout: one report-style row per track, whole-row
// multi-selection, read-only. The rules live in its TLayoutModel; the view keeps its rows,
// the disc type label and the two status panels in step with it.

#include "engine/layout/LayoutModel.h"

#include <QLabel>
#include <QTreeWidget>

class TLayoutListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TLayoutListView(QWidget* parent = nullptr);

    // Where the view writes the disc type and the totals; set by the owner, may stay unset.
    QLabel* DiscTypeLabel = nullptr;
    QLabel* SectorStatusPanel = nullptr;
    QLabel* TimeStatusPanel = nullptr;

    // Appends a row for the record, which the layout then owns, and updates the layout.
    void AddTrack(std::unique_ptr<TTrackImageData> record);
    // Deletes a row and disposes of its record; the caller runs UpdateLayout.
    void DeleteRow(int row);
    // Moves a row with its record and its "Track #"; the caller runs UpdateLayout.
    void MoveRow(int from, int to);
    // Deletes every row and record (the totals are not refreshed).
    void ClearRows();

    // The pregap rule, disc type and totals, shown in the rows, the label and the panels.
    void UpdateLayout();
    void UpdateTotals();

    const TLayoutModel& Model() const { return FModel; }
    // For changing records in place; run UpdateLayout afterwards.
    TLayoutModel& Model() { return FModel; }
    QString DiscType() const { return FModel.DiscType; }

private:
    void ShowRow(int row);
    void ShowTotals();
    void SelectionChanged();

    TLayoutModel FModel;
};
