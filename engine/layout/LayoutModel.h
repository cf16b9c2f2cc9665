#pragma once
// The CD layout without its window: the ordered tracks of a burn, each row owning its
// record, and the facts derived from them: the pregap rule, the disc type and the sector
// and time totals of all rows and of the selected ones. The list view shows it; burn
// threads work on a Snapshot taken when they are created.

#include "engine/layout/WexcombeCETypes.h"

#include <QStringList>

#include <memory>
#include <vector>

constexpr int MinimumPregap = 150; // sectors before the first track and every mode change

class TLayoutModel {
public:
    // Column captions, in order.
    static const QStringList& ColumnCaptions();

    // Appends a row that owns the record, numbered with the row count, then UpdateLayout.
    // Returns the row's index.
    int AddTrack(std::unique_ptr<TTrackImageData> record);
    // Removes a row and disposes of its record; the caller runs UpdateLayout.
    void DeleteRow(int row);
    // Moves a row, record and "Track #" number included; the caller runs UpdateLayout.
    void MoveRow(int from, int to);
    // Removes every row (the totals are not refreshed).
    void Clear();

    int RowCount() const { return int(FRows.size()); }
    const TTrackImageData& Track(int row) const { return *FRows[std::size_t(row)].Data; }
    TTrackImageData& Track(int row) { return *FRows[std::size_t(row)].Data; }
    // The "Track #" number the row got when it was added; never renumbered.
    int TrackCaption(int row) const { return FRows[std::size_t(row)].Caption; }
    bool Selected(int row) const { return FRows[std::size_t(row)].Selected; }
    void SetSelected(int row, bool selected) { FRows[std::size_t(row)].Selected = selected; }
    // Copies of every record, in order, for a thread to work on.
    std::vector<TTrackImageData> Snapshot() const;

    // The seven column texts of a row.
    QStringList ColumnTexts(int row) const;

    // ApplyPregapRule, then DiscType, then UpdateTotals.
    void UpdateLayout();
    // Gives the first row and every row whose Mode differs from the previous row's at least
    // MinimumPregap sectors of pregap, counting an index 0 part held in the file.
    void ApplyPregapRule();
    // "CD-ROM XA" when any row is "Mode2", else "CD-DA or CD-ROM".
    QString DiscTypeText() const;
    void UpdateTotals();

    QString DiscType;
    // SectorCount less the index 0 part, over the selected rows and over all rows.
    std::int64_t SelectedDataSectors = 0, DataSectors = 0;
    // Pregap + SectorCount + Postgap, over the selected rows and over all rows.
    std::int64_t SelectedTotalSectors = 0, TotalSectors = 0;

    // The texts of the disc type label and of the two status panels.
    QString DiscTypeLabelText() const { return "DiscType: " + DiscType; }
    QString SectorStatusText() const;
    QString TimeStatusText() const;

private:
    struct TRow {
        std::unique_ptr<TTrackImageData> Data;
        int Caption = 0;
        bool Selected = false;
    };
    std::vector<TRow> FRows;
};
