// Decoding a five-minute 44.1 kHz stereo MP3 through the audio file source, the trigger and
// the wave file component into a WAV file (the first step of MP3-to-WAV and of normalise),
// against the mpg123 command writing the same WAV. Ours must sound as mpg123's decoding does.

#include "audio/chain/MMAudio.h"

#include "Checks.h"
#include "Music.h"
#include "PeerRatio.h"
#include "PumpChain.h"

namespace {

constexpr int Seconds = 300;

QString Input() {
    return WorkPath("five-minutes.mp3");
}

// A decoding of the MP3 as a WAV file: five minutes of 44.1 kHz stereo, give or take the
// encoder's delay and padding (two frames).
void CheckLength(benchmark::State& state, const QString& who, const QString& wav) {
    const TSoundInfo info = TSoundInfo::Of(wav);
    Check(state, who + " wrote five minutes of 44100 Hz stereo (soxi)",
          info.Rate == 44100 && info.Channels == 2 && std::llabs(info.Frames - 44100LL * Seconds) <= 2304
              ? QString()
              : info.Text());
}

void BM_AudioFileDecode(benchmark::State& state) {
    const QString out = WorkPath("ours.wav");
    for (auto _ : state) {
        TMMAudioFile audio;
        audio.SetFileName(Input());
        if (const QString error = PumpToWav(audio, out); !error.isEmpty())
            Fail(state, error);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(Input()).size());
    if (state.error_occurred())
        return;
    CheckLength(state, "the audio file source", out);
    static const TSamples reference = TSamples::From(Mp3Samples(Input()), 2);
    Check(state, "the audio file source's decoding sounds as mpg123's does",
          SoundProblem(reference, TSamples::From(WavSamples(out), 2), 2304, 60, 2304));
}

void BM_Mpg123Decode(benchmark::State& state) {
    const QString out = WorkPath("peer.wav");
    RunPeerTool(state, "mpg123", {"-q", "--no-gapless", "-w", out, Input()}, Input());
    if (!state.error_occurred())
        CheckLength(state, "mpg123", out);
}

BENCHMARK(BM_AudioFileDecode)->Apply(PeerTimed);
BENCHMARK(BM_Mpg123Decode)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeMusicMp3(Input(), Seconds); },
                          .Pairs = {{"BM_AudioFileDecode", "BM_Mpg123Decode", 0.9}}});
}
