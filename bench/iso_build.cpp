// Building a data-disc image of a generated tree (about 600 MB in thousands of files, in
// nested folders): the tree read from disk and the image written, against genisoimage
// writing an image of the same tree in the same run, both from a warm cache. isoinfo then
// reads each image: every file of the tree must be in it once, whole, in a folder of its own
// folder's files only.

#include "engine/iso/Iso9660Builder.h"
#include "engine/status/Status.h"

#include "Checks.h"
#include "PeerRatio.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

constexpr int Folders = 40, Subfolders = 5, FilesEach = 15;

QString Source() {
    return WorkPath("tree");
}

// 40 folders of 5 subfolders, each holding 15 files of 20 KB to 300 KB. Each file begins with
// its own path in the tree, so that its bytes tell which file they are.
bool MakeTree() {
    QByteArray block(300 * 1024, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + i / 4096) & 0xFF);
    qint64 total = 0;
    for (int a = 0; a < Folders; ++a)
        for (int b = 0; b < Subfolders; ++b) {
            const QString folder = QString("Folder %1/sub%2").arg(a).arg(b);
            if (!QDir().mkpath(Source() + "/" + folder))
                return false;
            for (int f = 0; f < FilesEach; ++f) {
                const QString name = QString("%1/track %2.dat").arg(folder).arg(f);
                const int size = 20 * 1024 + (a * 7919 + b * 104729 + f * 15485863) % (280 * 1024);
                QByteArray data = block.left(size);
                data.replace(0, name.size() + 1, (name + "\n").toUtf8());
                QFile file(Source() + "/" + name);
                if (!file.open(QIODevice::WriteOnly) || file.write(data) != size)
                    return false;
                total += size;
            }
        }
    std::printf("source tree: %lld bytes in %d files\n", static_cast<long long>(total),
                Folders * Subfolders * FilesEach);
    return true;
}

// What is wrong with an image of the tree, as isoinfo lists it (empty: nothing).
QString ImageProblem(const QString& iso) {
    const QString listing = ToolText("isoinfo", {"-l", "-i", iso});
    if (listing.isEmpty())
        return "isoinfo cannot list it";
    QFile image(iso);
    if (!image.open(QIODevice::ReadOnly))
        return "it cannot be read";
    static const QRegularExpression folderLine("^Directory listing of (.*)$");
    static const QRegularExpression fileLine("^-\\S*\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+)\\s+\\S+\\s+\\d+\\s+"
                                             "\\d+\\s+\\[\\s*(\\d+)\\s+\\d+\\]\\s+(.*\\S)\\s*$");
    QString folder;
    std::set<QString> seen;
    // The tree's folder of each image folder's files, and the other way round.
    std::map<QString, QString> sourceOf, imageOf;
    for (const QString& line : listing.split('\n')) {
        if (const auto m = folderLine.match(line); m.hasMatch()) {
            folder = m.captured(1);
            continue;
        }
        const auto m = fileLine.match(line);
        if (!m.hasMatch())
            continue;
        const qint64 size = m.captured(1).toLongLong(), extent = m.captured(2).toLongLong();
        const QString where = folder + m.captured(3);
        if (!image.seek(extent * 2048))
            return where + " lies past the end of the image";
        const QByteArray data = image.read(size);
        const QString name = QString::fromUtf8(data.left(data.indexOf('\n')));
        QFile original(Source() + "/" + name);
        if (data.size() != size || !original.open(QIODevice::ReadOnly) || original.readAll() != data)
            return where + " is not a file of the tree";
        if (!seen.insert(name).second)
            return name + " is in it twice";
        const QString sourceFolder = name.left(name.lastIndexOf('/'));
        if (sourceOf.emplace(folder, sourceFolder).first->second != sourceFolder ||
            imageOf.emplace(sourceFolder, folder).first->second != folder)
            return where + " is in a folder with files of another folder";
    }
    if (int(seen.size()) != Folders * Subfolders * FilesEach)
        return QString("%1 files of %2").arg(seen.size()).arg(Folders * Subfolders * FilesEach);
    return {};
}

void BM_Iso9660Builder(benchmark::State& state) {
    const QString iso = WorkPath("ours.iso");
    TStatusForm status;
    for (auto _ : state) {
        status.Start();
        TFileSystemTree tree;
        tree.AddFiles({Source()});
        auto* builder = new TIso9660Builder({}, false, false, true, tree.Sizes(), iso, "", tree.Root());
        builder->FreeOnTerminate = true;
        builder->Start();
        builder->WaitFor();
        if (status.FReadFailed)
            Fail(state, "the build failed: " + status.LogLines().join(" / "));
    }
    if (!state.error_occurred())
        Check(state, "the builder's image holds the whole tree (isoinfo)", ImageProblem(iso));
}

void BM_Genisoimage(benchmark::State& state) {
    const QString iso = WorkPath("peer.iso");
    RunPeerTool(state, "genisoimage", {"-quiet", "-o", iso, Source()}, iso);
    if (!state.error_occurred())
        Check(state, "genisoimage's image holds the whole tree (isoinfo)", ImageProblem(iso));
}

BENCHMARK(BM_Iso9660Builder)->Apply(PeerTimedShort);
BENCHMARK(BM_Genisoimage)->Apply(PeerTimedShort);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = MakeTree, .Pairs = {{"BM_Iso9660Builder", "BM_Genisoimage", 0.8}}});
}
