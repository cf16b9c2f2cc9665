// Normalising one five-minute MP3 the way the normalise window does before a burn (decode
// into a WAV, scale it to full scale, encode it at 256 kbit/s in high quality) against the
// same work done by a pipeline of command-line tools. Both MP3s must be the input raised to
// full scale, and last it.

#include "audio/tools/MasterLink.h"
#include "audio/tools/mp3towav.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"

#include <QTimer>
#include <cmath>

namespace {

constexpr int Seconds = 300;

QString Input() {
    return WorkPath("five-minutes.mp3");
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

// A normalised MP3: without a fault mp3val finds, as long as the input give or take the delays
// and padding of two encodings (six frames), and the input raised until its peak reaches full
// scale: its level is the input's times 32767 over the input's peak (within half a dB), and its
// own peak within 1 dB of full scale.
void CheckMp3(benchmark::State& state, const QString& who, const QString& mp3) {
    static const TSamples input = TSamples::From(Mp3Samples(Input(), {"--no-gapless"}), 2);
    Check(state, who + "'s MP3 has no fault mp3val finds", Mp3valFaults(mp3));
    const TSamples decoded = TSamples::From(Mp3Samples(mp3, {"--no-gapless"}), 2);
    const std::int64_t extra = decoded.Frames() - input.Frames();
    Check(state, who + "'s MP3 lasts the input's five minutes",
          decoded.Ok && extra >= -2 * 1152 && extra <= 6 * 1152
              ? QString()
              : QString("%1 frames of sound").arg(decoded.Frames()));
    const double wantedDb = 20 * std::log10(32767.0 / std::max(input.Peak(), 1));
    const double gainDb = 20 * std::log10(std::max(decoded.Rms(), 1e-9) / std::max(input.Rms(), 1e-9));
    Check(state, QString("%1's MP3 is the input raised %2 dB").arg(who).arg(wantedDb, 0, 'f', 1),
          std::abs(gainDb - wantedDb) <= 0.5 ? QString() : QString("raised %1 dB").arg(gainDb, 0, 'f', 2));
    const double peakDb = 20 * std::log10(std::max(decoded.Peak(), 1) / 32767.0);
    Check(state, who + "'s MP3 peaks within 1 dB of full scale",
          peakDb >= -1 ? QString() : QString("its peak is at %1 dB").arg(peakDb, 0, 'f', 2));
}

void BM_NormaliseWindow(benchmark::State& state) {
    QString mp3;
    for (auto _ : state) {
        TOneItem master;
        Tmp3towavx window(&master);
        window.Timer1->stop();
        window.Timer1Timer();
        if (master.Converted.isEmpty() || master.FConvertCancelled)
            Fail(state, "the item was not converted");
        mp3 = master.Converted;
    }
    if (!state.error_occurred())
        CheckMp3(state, "the normalise window", mp3);
    QFile::remove(mp3);
}

void BM_ToolPipeline(benchmark::State& state) {
    const QString mp3 = WorkPath("peer.mp3");
    const QString script =
        QString("mpg123 -q --no-gapless -s '%1' | sox -t raw -r 44100 -e signed -b 16 -c 2 - -t "
                "wav - gain -n | lame --quiet -b 256 -h -p --noreplaygain - '%2'")
            .arg(Input(), mp3);
    RunPeerTool(state, "bash", {"-o", "pipefail", "-c", script}, Input());
    if (!state.error_occurred())
        CheckMp3(state, "the tool pipeline", mp3);
}

BENCHMARK(BM_NormaliseWindow)->Apply(PeerTimed);
BENCHMARK(BM_ToolPipeline)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare =
                              [] {
                                  // The window writes its work files into the program folder.
                                  qputenv("TARNWICK_APP_DIR", WorkPath().toUtf8());
                                  // Quiet input: 12 dB under full scale.
                                  return MakeMusicMp3(Input(), Seconds, {"-b", "192"}, "0.25");
                              },
                          .Pairs = {{"BM_NormaliseWindow", "BM_ToolPipeline", 0.95}}});
}
