/*
 * Holds the rows of a CD layout and derives pregaps, disc type, totals and display texts from
 * them. UpdateLayout applies the pregap rule before summing, since the totals include the pregaps
 * it may raise. AddTrack runs it by itself; after DeleteRow, MoveRow or Clear the derived values
 * stay as they were until it is called.
 */
#include "engine/layout/LayoutModel.h"

#include "engine/sectors/Calculations.h"

#include <QFileInfo>

const QStringList& TLayoutModel::ColumnCaptions() {
    static const QStringList captions = {"Track #",      "Mode / Sector Size", "Pregap Time",    "Track Time",
                                         "Postgap Time", "Total Time",         "Source Filename"};
    return captions;
}

int TLayoutModel::AddTrack(std::unique_ptr<TTrackImageData> record) {
    // RowCount is still the old count here, so the first track gets number 1; the number is kept
    // in the row and moves with it.
    FRows.push_back({std::move(record), RowCount() + 1, false});
    UpdateLayout();
    return RowCount() - 1;
}

void TLayoutModel::DeleteRow(int row) {
    FRows.erase(FRows.begin() + row);
}

void TLayoutModel::MoveRow(int from, int to) {
    TRow moved = std::move(FRows[std::size_t(from)]);
    FRows.erase(FRows.begin() + from);
    // The target index applies to the list after the removal: moving row 0 to 2 in A, B, C gives
    // B, C, A.
    FRows.insert(FRows.begin() + to, std::move(moved));
}

void TLayoutModel::Clear() {
    FRows.clear();
}

std::vector<TTrackImageData> TLayoutModel::Snapshot() const {
    std::vector<TTrackImageData> tracks;
    tracks.reserve(FRows.size());
    for (const TRow& row : FRows)
        tracks.push_back(*row.Data);
    return tracks;
}

QStringList TLayoutModel::ColumnTexts(int row) const {
    const TTrackImageData& t = Track(row);
    // With Pregap 0, an index 0 part of 150 and SectorCount 5000, the pregap column shows 150
    // frames and the total 5000.
    std::int64_t pregap = std::int64_t(t.Pregap) + t.Index0Length();
    // The row's total is what it takes on the disc: the index 0 part is already counted in
    // SectorCount, so it is not added a second time with the pregap.
    std::int64_t total = std::int64_t(t.Pregap) + t.SectorCount + t.Postgap;
    return {QString::number(TrackCaption(row)),
            t.Mode + " / " + QString::number(t.SectorSize),
            FramesToText(pregap),
            FramesToText(t.SectorCount),
            FramesToText(t.Postgap),
            FramesToText(total),
            QFileInfo(t.FileName).fileName()};
}

void TLayoutModel::UpdateLayout() {
    ApplyPregapRule();
    DiscType = DiscTypeText();
    UpdateTotals();
}

void TLayoutModel::ApplyPregapRule() {
    for (int row = 0; row < RowCount(); ++row) {
        TTrackImageData& t = Track(row);
        t.ModeChanged = (row == 0 || t.Mode != Track(row - 1).Mode) ? 1 : 0;
        // Index 0 sectors count towards the minimum: if that is 150 and the index 0 part is 100,
        // Pregap becomes 50. Pregap is only ever raised, so a row whose mode no longer differs
        // keeps its value.
        if (t.ModeChanged && t.Pregap + t.Index0Length() < MinimumPregap)
            t.Pregap = MinimumPregap - t.Index0Length();
    }
}

QString TLayoutModel::DiscTypeText() const {
    // A single Mode2 track decides the type for the whole disc.
    for (const TRow& row : FRows)
        if (row.Data->Mode == QLatin1String("Mode2"))
            return QStringLiteral("CD-ROM XA");
    return QStringLiteral("CD-DA or CD-ROM");
}

void TLayoutModel::UpdateTotals() {
    SelectedDataSectors = DataSectors = SelectedTotalSectors = TotalSectors = 0;
    for (const TRow& row : FRows) {
        const TTrackImageData& t = *row.Data;
        // The index 0 part is pause, not data: 5150 sectors with 150 of index 0 add 5000 here but
        // 5150 to the total.
        std::int64_t data = std::int64_t(t.SectorCount) - t.Index0Length();
        std::int64_t total = std::int64_t(t.Pregap) + t.SectorCount + t.Postgap;
        DataSectors += data;
        TotalSectors += total;
        if (row.Selected) {
            SelectedDataSectors += data;
            SelectedTotalSectors += total;
        }
    }
}

QString TLayoutModel::SectorStatusText() const {
    return "Sectors:  " + QString::number(SelectedTotalSectors) + " (Selected)  " +
           QString::number(TotalSectors) + " (Total)";
}

QString TLayoutModel::TimeStatusText() const {
    return "Time:  " + FramesToText(SelectedTotalSectors) + " (Selected)  " + FramesToText(TotalSectors) +
           " (Total)";
}
