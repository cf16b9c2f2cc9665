#include "mainwindow/Playlist.h"

#include <algorithm>

QString ItemName(const QString& path) {
    QString name = path.mid(path.lastIndexOf('/') + 1);
    qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString ItemCaption(int position, const QString& path) {
    return QString::number(position) + ". " + ItemName(path);
}

TBudgetView BudgetView(std::int64_t total, bool disc80) {
    const std::int64_t budget = disc80 ? CD80Budget : CD74Budget;
    const QString prefix = disc80 ? "DD80]-" : "DD74]-";
    return {std::min(total, CD74Budget), std::min(total, CD80Budget),
            prefix + (total <= budget ? TimeText(budget - total) : QStringLiteral("OVERTIME"))};
}

TPlaylistItem& TPlaylist::Append(const QString& path, std::int64_t milliseconds, const QString& artist) {
    std::int64_t key = -1;
    for (const TPlaylistItem& item : FItems)
        key = std::max(key, item.Key());
    TPlaylistItem item;
    item.Caption = ItemCaption(Count() + 1, path);
    item.Cells[pcTime] = TimeText(milliseconds);
    item.Cells[pcTag] = artist;
    item.Cells[pcPath] = path;
    item.Cells[pcMilliseconds] = QString::number(milliseconds);
    item.Cells[pcIndex] = QString::number(key + 1);
    FTotalTime += milliseconds;
    FItems.push_back(std::move(item));
    return FItems.back();
}

void TPlaylist::Assign(std::vector<TPlaylistItem> items) {
    FItems = std::move(items);
    FTotalTime = 0;
    for (const TPlaylistItem& item : FItems)
        FTotalTime += item.Milliseconds();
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
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

void TPlaylist::Remove(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= Count())
            continue;
        // An item that was not counted takes no more than the total.
        FTotalTime = std::max<std::int64_t>(0, FTotalTime - FItems[*it].Milliseconds());
        FItems.erase(FItems.begin() + *it);
    }
}

void TPlaylist::Sort(int column, bool ascending) {
    auto less = [column](const TPlaylistItem& a, const TPlaylistItem& b) {
        switch (column) {
        case 1:
            return a.Milliseconds() < b.Milliseconds();
        case 2:
            return QString::localeAwareCompare(a.Cells[pcTag], b.Cells[pcTag]) < 0;
        default:
            return QString::localeAwareCompare(ItemName(a.Path()), ItemName(b.Path())) < 0;
        }
    };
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
