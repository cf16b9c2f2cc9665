// The main window's start with a long auto-saved playlist: the list read, renumbered and
// shown with its totals. The time per item at 100,000 and 400,000 items, and a playlist of
// a million items against its allowance of ten seconds.

#include "mainwindow/PlaylistFile.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Application.h"

#include "Growth.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Folder(std::int64_t items) {
    return WorkDir->filePath(QString("items%1/").arg(items));
}

// A program folder that has seen its first run, with an auto-saved playlist of items of
// music-library paths (the files need not exist to be listed).
bool MakeFolder(std::int64_t items) {
    std::vector<TPlaylistItem> list(static_cast<std::size_t>(items));
    for (std::size_t i = 0; i < list.size(); ++i) {
        TPlaylistItem& item = list[i];
        item.Cells[pcPath] = QString("/home/user/Music/Artist %1/Album %2/%3 - Song number %4.mp3")
                                 .arg(i % 97)
                                 .arg(i % 13)
                                 .arg(i % 20 + 1, 2, 10, QChar('0'))
                                 .arg(i);
        item.Caption = ItemCaption(int(i) + 1, item.Cells[pcPath]);
        const std::int64_t ms = 120000 + std::int64_t(i % 181) * 1000;
        item.Cells[pcTime] = TimeText(ms);
        item.Cells[pcTag] = i % 7 ? QString("Artist %1").arg(i % 97) : QString("[notag]");
        item.Cells[pcMilliseconds] = QString::number(ms);
        item.Cells[pcIndex] = QString::number(i);
    }
    QFile marker(Folder(items) + "License.txt");
    return QDir().mkpath(Folder(items)) && marker.open(QIODevice::WriteOnly) &&
           SavePlaylistFile(Folder(items) + "digitalhold.zrc", list);
}

void BM_StartWithPlaylist(benchmark::State& state) {
    qputenv("TARNWICK_APP_DIR", QFile::encodeName(Folder(state.range(0))));
    for (auto _ : state) {
        auto* window = new Tmaster;
        if (window->FPlaylist.Count() != state.range(0))
            state.SkipWithError("the playlist was not loaded whole");
        state.PauseTiming();
        delete window; // without closing: the saved playlist stays as it is
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StartWithPlaylist)->Apply(GrowthTimed<100000, 200000, 400000, 1000000>);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    for (std::int64_t items : {100000, 200000, 400000, 1000000})
        if (!MakeFolder(items))
            return 1;
    benchmark::Initialize(&argc, argv);
    return RunGrowthBenchmarks({{"BM_StartWithPlaylist", "item", 100000, 400000, 1.3}},
                               {{"BM_StartWithPlaylist", 1000000, 10.0}});
}
