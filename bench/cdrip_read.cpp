// Ripping a ten-minute audio track of a CUE/BIN image to WAV with jitter correction on,
// through the ripping component, against cd-paranoia reading the same image. Both WAVs must
// hold the image's bytes.

#include "ripper/CDRIP.h"

#include "AudioImage.h"
#include "Checks.h"
#include "PeerRatio.h"

namespace {

// The image is mounted as a drive once, in main's Prepare step, which leaves its number in Drive
// for the component's benchmark; cd-paranoia opens the cue file directly. Each benchmark rips to
// its own WAV in the work folder, and only after its timing loop is that WAV compared with
// album.bin.
constexpr int Seconds = 600;

// Stays negative until a drive is added; a negative result makes Prepare return false.
int Drive = -1;

void CheckRip(benchmark::State& state, const QString& who, const QString& wav) {
    // CD audio takes 44100 * 2 channels * 2 bytes = 176400 bytes a second, so 600 seconds make
    // 105,840,000 bytes.
    Check(state,
          QString("%1's WAV holds the image's %2 bytes of audio").arg(who).arg(qint64(Seconds) * 176400),
          Compare(WavSamples(wav), FileBytes(WorkPath("album.bin"))));
}

void BM_CDRIPJitterCorrected(benchmark::State& state) {
    const QString out = WorkPath("ours.wav");
    TCDRIP rip;
    rip.SetCDRomNum(Drive);
    rip.SetJitterCorrect(true);
    rip.WriteWAV = true;
    for (auto _ : state)
        try {
            rip.RipTrack(1, out);
        } catch (const std::exception& e) {
            Fail(state, e.what());
        }
    state.SetBytesProcessed(state.iterations() * qint64(Seconds) * 176400);
    // After a failed rip the WAV may be missing or cut short, so it is not compared.
    if (!state.error_occurred())
        CheckRip(state, "the ripping component", out);
}

void BM_CdParanoia(benchmark::State& state) {
    for (auto _ : state)
        RunTool(state, "cd-paranoia", {"-q", "-d", WorkPath("album.cue"), "-B", "1"}, nullptr, WorkPath());
    state.SetBytesProcessed(state.iterations() * qint64(Seconds) * 176400);
    // Batch mode (-B) picks this file name itself from the track number.
    if (!state.error_occurred())
        CheckRip(state, "cd-paranoia", WorkPath("track01.cdda.wav"));
}

BENCHMARK(BM_CDRIPJitterCorrected)->Apply(PeerTimed);
BENCHMARK(BM_CdParanoia)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return (Drive = AddAudioImageDrive(WorkPath(), Seconds)) >= 0; },
                          .Pairs = {{"BM_CDRIPJitterCorrected", "BM_CdParanoia", 1.0}}});
}
