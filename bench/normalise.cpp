// Normalising one five-minute MP3 the way the normalise window does before a burn (decode
// into a WAV, scale it to full scale, encode it at 256 kbit/s in high quality) against the
// same work done by a pipeline of command-line tools.

#include "audio/tools/MasterLink.h"
#include "audio/tools/mp3towav.h"
#include "platform/runtime/Application.h"

#include "PeerRatio.h"

#include <QProcess>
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    WorkDir = &dir;
    // The window writes its work files into the program folder.
    qputenv("TARNWICK_APP_DIR", dir.path().toUtf8());
    // Quiet music-like input: two tones and noise, 12 dB under full scale.
    const QString wav = dir.filePath("source.wav");
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300", "sine",
                                  "440", "sine", "660", "pinknoise", "vol", "0.25"}) != 0 ||
        QProcess::execute("lame", {"--quiet", "-b", "192", wav, Input()}) != 0)
        return 1;
    InitializePeerBenchmark(argc, argv);
    return RunWithPeerRatio("BM_NormaliseWindow", "BM_ToolPipeline", 0.95);
}
