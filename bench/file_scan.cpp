// A case-insensitive search for a 12-byte text over a tree of MP3-sized files with the file
// scanner (what the explorer's search does) against grep counting the matches in the same
// tree, in the same run, the page cache warm for both. Both must find the text in each of
// the files that hold it.

#include "mainwindow/FileScanner.h"

#include "PeerRatio.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>

namespace {

const QByteArray Needle = "TarnwickBurn";
constexpr int Files = 48;
// The text is in every third file, in either case.
constexpr int FilesWithText = Files / 3;

// 48 files of 4 MiB in 4 folders, the text in every third file at an odd place.
bool MakeTree() {
    QRandomGenerator random(7);
    for (int i = 0; i < Files; ++i) {
        const QString folder = WorkPath(QString("album%1").arg(i % 4));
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
        scanner.Directory = WorkPath();
        scanner.Files = "*.mp3";
        scanner.Context.SetContextAsString(QString::fromLatin1(Needle));
        QEventLoop loop;
        bool done = false;
        hits = 0;
        scanner.OnContextFound = [&](const QString&, std::int64_t, std::int64_t) { ++hits; };
        scanner.OnProcessDone = [&](std::int64_t, std::int64_t) {
            done = true;
            loop.quit();
        };
        scanner.Start();
        if (!done)
            loop.exec();
        if (scanner.ScanFailed())
            Fail(state, scanner.ScanError());
    }
    state.counters["hits"] = double(hits);
    if (!state.error_occurred())
        Check(state, QString("the scanner finds the text %1 times").arg(FilesWithText),
              hits == FilesWithText ? QString() : QString("%1 times").arg(hits));
}

void BM_GrepCount(benchmark::State& state) {
    QByteArray counts;
    for (auto _ : state)
        RunTool(state, "grep",
                {"-r", "-i", "-F", "-c", "--include=*.mp3", QString::fromLatin1(Needle), WorkPath()},
                &counts);
    if (state.error_occurred())
        return;
    // One line "file:count" for each file.
    int matching = 0, files = 0;
    for (const QByteArray& line : counts.split('\n'))
        if (!line.isEmpty()) {
            ++files;
            matching += line.mid(line.lastIndexOf(':') + 1).toInt() > 0 ? 1 : 0;
        }
    Check(state, QString("grep finds the text in %1 of the %2 files").arg(FilesWithText).arg(Files),
          matching == FilesWithText && files == Files
              ? QString()
              : QString("in %1 of %2 files").arg(matching).arg(files));
}

BENCHMARK(BM_ContextScanner)->Apply(PeerTimed);
BENCHMARK(BM_GrepCount)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = MakeTree, .Pairs = {{"BM_ContextScanner", "BM_GrepCount", 1.0}}});
}
