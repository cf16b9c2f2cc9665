// Building a data-disc image of a generated tree (about 600 MB in thousands of files, in
// nested folders): the tree read from disk and the image written, against genisoimage
// writing an image of the same tree in the same run, both from a warm cache.

#include "engine/iso/Iso9660Builder.h"
#include "engine/status/Status.h"

#include "PeerRatio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Source() {
    return WorkDir->filePath("tree");
}

// 40 folders of 5 subfolders, each holding 15 files of 20 KB to 300 KB.
bool MakeTree() {
    QByteArray block(300 * 1024, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + i / 4096) & 0xFF);
    qint64 total = 0;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 5; ++b) {
            const QString folder = QString("%1/Folder %2/sub%3").arg(Source()).arg(a).arg(b);
            if (!QDir().mkpath(folder))
                return false;
            for (int f = 0; f < 15; ++f) {
                const int size = 20 * 1024 + (a * 7919 + b * 104729 + f * 15485863) % (280 * 1024);
                QFile file(QString("%1/track %2.dat").arg(folder).arg(f));
                if (!file.open(QIODevice::WriteOnly) || file.write(block.constData(), size) != size)
                    return false;
                total += size;
            }
        }
    std::printf("source tree: %lld bytes in 3000 files\n", static_cast<long long>(total));
    return true;
}

void BM_Iso9660Builder(benchmark::State& state) {
    TStatusForm status;
    for (auto _ : state) {
        status.Start();
        TFileSystemTree tree;
        tree.AddFiles({Source()});
        auto* builder = new TIso9660Builder({}, false, false, true, tree.Sizes(),
                                            WorkDir->filePath("ours.iso"), "", tree.Root());
        builder->FreeOnTerminate = true;
        builder->Start();
        builder->WaitFor();
        if (status.FReadFailed)
            state.SkipWithError("the build failed");
    }
}

void BM_Genisoimage(benchmark::State& state) {
    for (auto _ : state) {
        QProcess peer;
        peer.start("genisoimage", {"-quiet", "-o", WorkDir->filePath("peer.iso"), Source()});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            state.SkipWithError("genisoimage failed");
    }
}

BENCHMARK(BM_Iso9660Builder)->Apply(PeerTimed);
BENCHMARK(BM_Genisoimage)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir, [](const QTemporaryDir&) { return MakeTree(); },
                             {{"BM_Iso9660Builder", "BM_Genisoimage", 0.8}});
}
