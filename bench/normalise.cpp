// Normalising one five-minute MP3 the way the normalise window does before a burn (decode
// into a WAV, scale it to full scale, encode it at 256 kbit/s in high quality) against the
// same work done by a pipeline of command-line tools.

#include "audio/tools/MasterLink.h"
#include "audio/tools/mp3towav.h"

#include "Music.h"
#include "PeerRatio.h"

#include <QTemporaryDir>
#include <QTimer>

namespace {

QTemporaryDir* WorkDir = nullptr;

QString Input() {
    return WorkDir->filePath("five-minutes.mp3");
}

// One ticked item.
struct TOneItem : TMasterLink {
    QString SelectedItemPath() const override { return {}; }
    int ItemCount() const override { return 1; }
    QString ItemPath(int) const override { return Input(); }
    bool ItemQueued(int) const override { return true; }
    QString ItemConverted(int) const override { return {}; }
    void SetItemConverted(int, const QString& path) override { Converted = path; }
    QString Converted;
};

void BM_NormaliseWindow(benchmark::State& state) {
    for (auto _ : state) {
        TOneItem master;
        Tmp3towavx window(&master);
        window.Timer1->stop();
        window.Timer1Timer();
        if (master.Converted.isEmpty() || master.FConvertCancelled)
            state.SkipWithError("the item was not converted");
    }
}

void BM_ToolPipeline(benchmark::State& state) {
    const QString script =
        QString("mpg123 -q --no-gapless -s '%1' | sox -t raw -r 44100 -e signed -b 16 -c 2 - -t "
                "wav - gain -n | lame --quiet -b 256 -h -p --noreplaygain - '%2'")
            .arg(Input(), WorkDir->filePath("peer.mp3"));
    RunPeerTool(state, "bash", {"-o", "pipefail", "-c", script}, Input());
}

BENCHMARK(BM_NormaliseWindow)->Apply(PeerTimed);
BENCHMARK(BM_ToolPipeline)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return PeerBenchmarkMain(argc, argv, WorkDir,
                             [](const QTemporaryDir& dir) {
                                 // The window writes its work files into the program folder.
                                 // Quiet input: 12 dB under full scale.
                                 qputenv("TARNWICK_APP_DIR", dir.path().toUtf8());
                                 return MakeMusicMp3(Input(), 300, {"-b", "192"}, "0.25");
                             },
                             {{"BM_NormaliseWindow", "BM_ToolPipeline", 0.95}});
}
