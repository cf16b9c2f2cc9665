// A case-insensitive search for a 12-byte text over a tree of MP3-sized files with the file
// scanner (what the explorer's search does) against grep counting the matches in the same
// tree, in the same run, the page cache warm for both.

#include "mainwindow/FileScanner.h"

#include "PeerRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QTemporaryDir* WorkDir = nullptr;
const QByteArray Needle = "TarnwickBurn";

// 48 files of 4 MiB in 4 folders, the text in every third file at an odd place.
bool MakeTree() {
    QRandomGenerator random(7);
    for (int i = 0; i < 48; ++i) {
        const QString folder = WorkDir->filePath(QString("album%1").arg(i % 4));
        QDir().mkpath(folder);
        QByteArray data(4 << 20, '\0');
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        if (i % 3 == 0)
            data.replace(1000003 + i, Needle.size(), i % 2 ? Needle.toLower() : Needle);
        QFile f(folder + QString("/track%1.mp3").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return false;
    }
    return true;
}

void BM_ContextScanner(benchmark::State& state) {
    std::int64_t hits = 0;
    for (auto _ : state) {
        TContextScanner scanner;
        scanner.ScanStrategy = ssSpecifiedDir;
        scanner.Directory = WorkDir->path();
        scanner.Files = "*.mp3";
        scanner.Context.SetContextAsString(QString::fromLatin1(Needle));
        bool done = false;
        hits = 0;
        scanner.OnContextFound = [&](const QString&, std::int64_t, std::int64_t) { ++hits; };
        scanner.OnProcessDone = [&](std::int64_t, std::int64_t) { done = true; };
        scanner.Start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    state.counters["hits"] = double(hits);
}

void BM_GrepCount(benchmark::State& state) {
    for (auto _ : state) {
        QProcess grep;
        grep.start("grep",
                   {"-r", "-i", "-F", "-c", "--include=*.mp3", QString::fromLatin1(Needle), WorkDir->path()});
        if (!grep.waitForFinished(-1))
            state.SkipWithError("grep failed");
        grep.readAll();
    }
}

BENCHMARK(BM_ContextScanner)->Apply(PeerTimed);
BENCHMARK(BM_GrepCount)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    if (!MakeTree())
        return 1;
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_ContextScanner", "BM_GrepCount", 1.0);
}
