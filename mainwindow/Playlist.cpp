/*
 * Holds the playlist's items and keeps the total length and the largest key beside them. Append
 * updates both from the new item, while Assign and Remove find the largest key by a new scan.
 * Length and key are stored as text in the cells and parsed when needed, so editing a length
 * through Item leaves the total as it was. Move, Remove and Sort keep the old caption numbers
 * until Renumber is called.
 */
#include "mainwindow/Playlist.h"

#include <algorithm>

namespace {
// The result is a view into path and is valid only while that text lives. "/m/a.b.mp3" gives
// "a.b".
QStringView NameOf(QStringView path) {
    const QStringView name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}
} // namespace

QString ItemName(const QString& path) {
    return NameOf(path).toString();
}

QString ItemCaption(int position, const QString& path) {
    // Made in one piece: a loaded playlist is renumbered whole.
    const QStringView name = NameOf(path);
    QString caption;
    // Ten digits for the largest int and two characters for ". " make the 12.
    caption.reserve(12 + name.size());
    caption.append(QString::number(position)).append(u". ").append(name);
    return caption;
}

TBudgetView BudgetView(std::int64_t total, bool disc80) {
    const std::int64_t budget = disc80 ? CD80Budget : CD74Budget;
    const QString prefix = disc80 ? "DD80]-" : "DD74]-";
    // Each gauge stops at its own budget. A total of 4500000 reads OVERTIME on the shorter disc
    // but leaves 240000 on the longer one; a total equal to the budget leaves zero and is not
    // overtime.
    return {std::min(total, CD74Budget), std::min(total, CD80Budget),
            prefix + (total <= budget ? TimeText(budget - total) : QStringLiteral("OVERTIME"))};
}

TPlaylistItem& TPlaylist::Append(const QString& path, std::int64_t milliseconds, const QString& artist) {
    // An empty list has -1 here, so its first item gets key 0.
    const std::int64_t key = FLastKey;
    TPlaylistItem item;
    item.Caption = ItemCaption(Count() + 1, path);
    item.Cells[pcTime] = TimeText(milliseconds);
    item.Cells[pcTag] = artist;
    item.Cells[pcPath] = path;
    item.Cells[pcMilliseconds] = QString::number(milliseconds);
    item.Cells[pcIndex] = QString::number(key + 1);
    FTotalTime += milliseconds;
    FLastKey = key + 1;
    FItems.push_back(std::move(item));
    // The reference points into the vector, so a later Append can make it invalid.
    return FItems.back();
}

void TPlaylist::Assign(std::vector<TPlaylistItem> items) {
    FItems = std::move(items);
    FTotalTime = 0;
    for (const TPlaylistItem& item : FItems)
        FTotalTime += item.Milliseconds();
    FindLastKey();
}

void TPlaylist::FindLastKey() {
    FLastKey = -1;
    for (const TPlaylistItem& item : FItems)
        FLastKey = std::max(FLastKey, item.Key());
}

void TPlaylist::Clear() {
    Assign({});
}

void TPlaylist::Recount(const std::function<bool(const TPlaylistItem&)>& counted) {
    FTotalTime = 0;
    for (const TPlaylistItem& item : FItems)
        if (counted(item))
            FTotalTime += item.Milliseconds();
}

void TPlaylist::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to)
        return;
    auto first = FItems.begin();
    // Rotating only the span between the two rows keeps the others in place: moving 1 to 3 turns A
    // B C D into A C D B.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

void TPlaylist::Remove(std::vector<int> rows) {
    std::vector<bool> gone(FItems.size());
    std::int64_t removed = 0;
    // The rows are positions before the removal. Marking them first lets them come in any order,
    // and a repeated row is subtracted only once.
    for (int row : rows)
        if (row >= 0 && row < Count() && !gone[std::size_t(row)]) {
            gone[std::size_t(row)] = true;
            removed += FItems[std::size_t(row)].Milliseconds();
        }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (!gone[i]) {
            // An item already in its place is skipped, as moving it onto itself could lose its
            // contents.
            if (kept != i)
                FItems[kept] = std::move(FItems[i]);
            ++kept;
        }
    FItems.resize(kept);
    // An item that was not counted takes no more than the total.
    FTotalTime = std::max<std::int64_t>(0, FTotalTime - removed);
    // The removed items may have held the largest key; that number can then be given out again.
    FindLastKey();
}

void TPlaylist::Sort(int column, bool ascending) {
    auto less = [column](const TPlaylistItem& a, const TPlaylistItem& b) {
        switch (column) {
        case 1:
            return a.Milliseconds() < b.Milliseconds();
        case 2:
            return QString::localeAwareCompare(a.Cells[pcTag], b.Cells[pcTag]) < 0;
        default:
            // Names are taken from the path because a caption starts with its position, which
            // would put "10." before "2.".
            return QString::localeAwareCompare(ItemName(a.Path()), ItemName(b.Path())) < 0;
        }
    };
    // Descending order swaps the arguments instead of reversing the result, so equal items keep
    // their order both ways.
    if (ascending)
        std::stable_sort(FItems.begin(), FItems.end(), less);
    else
        std::stable_sort(FItems.begin(), FItems.end(),
                         [&less](const TPlaylistItem& a, const TPlaylistItem& b) { return less(b, a); });
}

void TPlaylist::Renumber() {
    for (int i = 0; i < Count(); ++i)
        FItems[i].Caption = ItemCaption(i + 1, FItems[i].Path());
}

int TPlaylist::FindKey(std::int64_t key) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[i].Key() == key)
            return i;
    return -1;
}
