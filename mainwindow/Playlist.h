#pragma once
// The playlist of the main window without its widgets: the items with their captions,
// cells, check boxes and images, the running total of their lengths against the two CD
// budgets, and the edits (add, move, delete, sort, renumber).

#include "audio/chain/MMUtils.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// The six text cells of an item, by index.
enum TPlaylistCell { pcTime, pcTag, pcPath, pcMilliseconds, pcIndex, pcConverted, pcCellCount };

// One minute under each disc's length.
constexpr std::int64_t CD74Budget = 4380000;
constexpr std::int64_t CD80Budget = 4740000;

// Image indexes of an item.
constexpr int imgPlaying0 = 0, imgPlaying1 = 1, imgStored = 2, imgIdle = 3;

struct TPlaylistItem {
    QString Caption;
    QStringList Cells = QStringList(pcCellCount, QString());
    bool CheckShown = false; // the check box is visible (queued for normalising)
    bool Checked = false;
    int ImageIndex = imgIdle;

    QString Path() const { return Cells[pcPath]; }
    std::int64_t Milliseconds() const { return Cells[pcMilliseconds].toLongLong(); }
    std::int64_t Key() const { return Cells[pcIndex].toLongLong(); }
    bool operator==(const TPlaylistItem&) const = default;
};

// The file name of a path without its extension (everything from the last '.' on is cut).
QString ItemName(const QString& path);
// "position. name", the position counted from 1.
QString ItemCaption(int position, const QString& path);

// What the gauges and the remaining-time label show for a total against one disc.
struct TBudgetView {
    std::int64_t Gauge1; // against the 74-minute budget
    std::int64_t Gauge2; // against the 80-minute budget
    QString Remaining;   // "DD74]-..." or "DD80]-...", or the disc's OVERTIME text
};
TBudgetView BudgetView(std::int64_t total, bool disc80);

class TPlaylist {
public:
    int Count() const { return int(FItems.size()); }
    const std::vector<TPlaylistItem>& Items() const { return FItems; }
    TPlaylistItem& Item(int i) { return FItems.at(i); }
    const TPlaylistItem& Item(int i) const { return FItems.at(i); }
    // The sum of the items' lengths.
    std::int64_t TotalTime() const { return FTotalTime; }

    // Appends a file with its length and artist; the caption counts the new item, the
    // key is one more than the largest key in the list.
    TPlaylistItem& Append(const QString& path, std::int64_t milliseconds, const QString& artist);
    // Replaces every item (a loaded playlist); the total is summed anew.
    void Assign(std::vector<TPlaylistItem> items);
    void Clear();
    // The total counts only the items counted accepts (a loaded playlist whose files
    // were moved shows them without counting them).
    void Recount(const std::function<bool(const TPlaylistItem&)>& counted);
    // Moves the item at from to position to (the items between shift by one).
    void Move(int from, int to);
    // Removes exactly the items at these rows.
    void Remove(std::vector<int> rows);
    // Sorts by a column of the list (0 title, 1 time, 2 artist); stable.
    void Sort(int column, bool ascending);
    // Every caption becomes its position and the name of its path.
    void Renumber();
    // The position of the last item with this key, or -1.
    int FindKey(std::int64_t key) const;

private:
    void FindLastKey();

    std::vector<TPlaylistItem> FItems;
    std::int64_t FTotalTime = 0;
    std::int64_t FLastKey = -1; // the largest key in the list, -1 when empty
};
