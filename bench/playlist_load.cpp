// The main window's start with a long auto-saved playlist: the list read, renumbered and
// shown with its totals. The time per item at 100,000 and 400,000 items, and a playlist of a
// million items against its allowance of ten seconds. Each start must then show every item,
// numbered in order, with the list's total time.

#include "mainwindow/PlaylistFile.h"
#include "mainwindow/Unit1.h"

#include "Growth.h"

#include <QDir>
#include <QFile>

namespace {

const std::string Name = "BM_StartWithPlaylist";
constexpr std::int64_t Sizes[] = {100000, 200000, 400000, 1000000};
constexpr std::int64_t ItemMilliseconds(std::size_t i) {
    return 120000 + std::int64_t(i % 181) * 1000;
}

QString Folder(std::int64_t items) {
    return WorkPath(QString("items%1/").arg(items));
}

// Program folders that have seen their first run, each with an auto-saved playlist of
// music-library paths (the files need not exist to be listed).
bool MakeFolders() {
    for (std::int64_t items : Sizes) {
        std::vector<TPlaylistItem> list(static_cast<std::size_t>(items));
        for (std::size_t i = 0; i < list.size(); ++i) {
            TPlaylistItem& item = list[i];
            item.Cells[pcPath] = QString("/home/user/Music/Artist %1/Album %2/%3 - Song number %4.mp3")
                                     .arg(i % 97)
                                     .arg(i % 13)
                                     .arg(i % 20 + 1, 2, 10, QChar('0'))
                                     .arg(i);
            item.Caption = ItemCaption(int(i) + 1, item.Cells[pcPath]);
            item.Cells[pcTime] = TimeText(ItemMilliseconds(i));
            item.Cells[pcTag] = i % 7 ? QString("Artist %1").arg(i % 97) : QString("[notag]");
            item.Cells[pcMilliseconds] = QString::number(ItemMilliseconds(i));
            item.Cells[pcIndex] = QString::number(i);
        }
        QFile marker(Folder(items) + "License.txt");
        if (!QDir().mkpath(Folder(items)) || !marker.open(QIODevice::WriteOnly) ||
            !SavePlaylistFile(Folder(items) + "digitalhold.zrc", list))
            return false;
    }
    return true;
}

// What is wrong with the window's list (empty: nothing).
QString ListProblem(const Tmaster& window, std::int64_t items) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < std::size_t(items); ++i)
        total += ItemMilliseconds(i);
    const int last = int(items) - 1;
    if (window.FPlaylist.Count() != items || window.mainlist->topLevelItemCount() != items)
        return QString("%1 items and %2 rows for %3")
            .arg(window.FPlaylist.Count())
            .arg(window.mainlist->topLevelItemCount())
            .arg(items);
    if (window.mainlist->topLevelItem(last)->text(0) !=
        ItemCaption(last + 1, window.FPlaylist.Item(last).Path()))
        return "the last row reads " + window.mainlist->topLevelItem(last)->text(0);
    if (window.FPlaylist.TotalTime() != total)
        return QString("a total of %1 ms for %2").arg(window.FPlaylist.TotalTime()).arg(total);
    return {};
}

void BM_StartWithPlaylist(benchmark::State& state) {
    const std::int64_t items = state.range(0);
    qputenv("TARNWICK_APP_DIR", QFile::encodeName(Folder(items)));
    QString problem;
    for (auto _ : state) {
        auto window = std::make_unique<Tmaster>();
        Untimed(state, [&] {
            problem = ListProblem(*window, items);
            window.reset(); // without closing: the saved playlist stays as it is
        });
    }
    Check(state, QString("a start with %1 items shows them all, numbered, with their total").arg(items),
          problem);
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_StartWithPlaylist)->Apply(GrowthTimedShort<Sizes[0], Sizes[1], Sizes[2], Sizes[3]>);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv, {.Prepare = MakeFolders, .Report = [] {
                                          PrintGrowth(Name, "item", 100000, 400000, 1.3);
                                          PrintAllowance(Name, 1000000, 10.0);
                                      }});
}
