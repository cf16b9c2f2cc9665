// Dropping one folder of many files, all of one name stem ("Track 0001.mp3", ...), on the
// file-system builder: the whole drop as the window does it (the folder read, identifiers
// made, the tree sorted and summed, the tree view shown). The time per file at 2,000 and
// 8,000 files, and a folder of 20,000 against its allowance of two seconds.

#include "engine/iso/FileSystemBuilder.h"
#include "platform/runtime/Application.h"

#include "Growth.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Folder(std::int64_t files) {
    return WorkDir->filePath(QString("drop%1").arg(files));
}

bool MakeFolder(std::int64_t files) {
    const QString folder = Folder(files);
    if (!QDir().mkpath(folder))
        return false;
    for (std::int64_t i = 1; i <= files; ++i) {
        QFile file(QString("%1/Track %2.mp3").arg(folder).arg(i, 5, 10, QChar('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
    }
    return true;
}

void BM_DropOneFolder(benchmark::State& state) {
    const QString folder = Folder(state.range(0));
    for (auto _ : state) {
        TVisualFileSystemBuilder builder;
        builder.AddFiles({folder});
        if (builder.Tree().Root().Children.size() != 1 ||
            std::int64_t(builder.Tree().Root().Children.front()->Children.size()) != state.range(0))
            state.SkipWithError("the drop lost files");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DropOneFolder)->Apply(GrowthTimed<2000, 4000, 8000, 20000>);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    for (std::int64_t files : {2000, 4000, 8000, 20000})
        if (!MakeFolder(files))
            return 1;
    benchmark::Initialize(&argc, argv);
    return RunGrowthBenchmarks({{"BM_DropOneFolder", "file", 2000, 8000, 1.3}},
                               {{"BM_DropOneFolder", 20000, 2.0}});
}
