// Dropping one folder of many files, all of one name stem ("Track 00001.mp3", ...), on the
// file-system builder: the whole drop as the window does it (the folder read, identifiers
// made, the tree sorted and summed, the tree view shown). The time per file at 2,000 and
// 8,000 files, and a folder of 20,000 against its allowance of two seconds. Each drop must
// then hold every file of its folder, each under an identifier of its own.

#include "engine/iso/FileSystemBuilder.h"

#include "Growth.h"

#include <QDir>
#include <QFile>

#include <set>

namespace {

const std::string Name = "BM_DropOneFolder";
constexpr std::int64_t Sizes[] = {2000, 4000, 8000, 20000};

QString Folder(std::int64_t files) {
    return WorkPath(QString("drop%1").arg(files));
}

bool MakeFolders() {
    for (std::int64_t files : Sizes) {
        if (!QDir().mkpath(Folder(files)))
            return false;
        for (std::int64_t i = 1; i <= files; ++i) {
            QFile file(QString("%1/Track %2.mp3").arg(Folder(files)).arg(i, 5, 10, QChar('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                return false;
        }
    }
    return true;
}

// What is wrong with the tree after the drop (empty: nothing).
QString TreeProblem(TFileSystemTree& tree, std::int64_t files) {
    if (tree.Root().Children.size() != 1)
        return QString("%1 entries at the root").arg(tree.Root().Children.size());
    const auto& entries = tree.Root().Children.front()->Children;
    std::set<QByteArray> identifiers;
    for (const auto& entry : entries)
        identifiers.insert(entry->Record.Identifier);
    if (std::int64_t(entries.size()) != files || identifiers.size() != entries.size())
        return QString("%1 entries with %2 identifiers for %3 files")
            .arg(entries.size())
            .arg(identifiers.size())
            .arg(files);
    return {};
}

void BM_DropOneFolder(benchmark::State& state) {
    const std::int64_t files = state.range(0);
    QString problem;
    for (auto _ : state) {
        auto builder = std::make_unique<TVisualFileSystemBuilder>();
        builder->AddFiles({Folder(files)});
        Untimed(state, [&] {
            problem = TreeProblem(builder->Tree(), files);
            builder.reset();
        });
    }
    Check(state, QString("a drop of %1 files holds each under an identifier of its own").arg(files), problem);
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_DropOneFolder)->Apply(GrowthTimedShort<Sizes[0], Sizes[1], Sizes[2], Sizes[3]>);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv, {.Prepare = MakeFolders, .Report = [] {
                                          PrintGrowth(Name, "file", 2000, 8000, 1.3);
                                          PrintAllowance(Name, 20000, 2.0);
                                      }});
}
