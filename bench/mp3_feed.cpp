// The MP3-to-CD-audio feed of a burn (27-sector packets from the program's decoder) against
// the mpg123 command decoding the same file to raw CD audio, in the same run: for a
// 44,100 Hz file and a 48,000 Hz one, which both resample to 44,100 Hz. The feed must hand
// out what mpg123 decodes, followed by silence to the end of its last packet.

#include "engine/burn/GetMP3DecodedData.h"

#include "Checks.h"
#include "PeerRatio.h"

#include <memory>
#include <vector>

namespace {

constexpr int PacketBytes = 27 * 2352;

QString Mp3(std::int64_t rate) {
    return WorkPath(QString("tone-%1.mp3").arg(rate));
}

// A two-minute sweep, encoded by lame at the given rate.
bool MakeMp3(int rate) {
    const QString wav = WorkPath("tone.wav");
    return QProcess::execute("sox", {"-n", "-r", QString::number(rate), "-c", "2", "-b", "16", wav, "synth",
                                     "120", "sine", "220-3520", "vol", "0.5"}) == 0 &&
           QProcess::execute("lame",
                             {"--quiet", "--resample", QString::number(rate / 1000.0), wav, Mp3(rate)}) == 0;
}

QStringList Mpg123Options(std::int64_t rate) {
    return rate == 44100 ? QStringList{"--no-gapless"}
                         : QStringList{"--no-gapless", "-r", "44100", "--stereo"};
}

void BM_Mp3Feed(benchmark::State& state) {
    const QString mp3 = Mp3(state.range(0));
    std::vector<char> fed;
    fed.reserve(std::size_t(130) * 176400);
    for (auto _ : state) {
        fed.clear();
        auto reader = std::make_unique<TGetMP3DecodedData>(mp3);
        std::vector<char> packet(PacketBytes);
        while (!reader->Ended()) {
            if (!reader->Read(packet.data(), PacketBytes)) {
                Fail(state, "the feed could not decode the file");
                break;
            }
            fed.insert(fed.end(), packet.begin(), packet.end());
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(fed.size()));
    if (state.error_occurred())
        return;
    bool ok = false;
    const QByteArray decoded = ReadAll(Mp3Samples(mp3, Mpg123Options(state.range(0))), &ok);
    QString problem;
    if (!ok)
        problem = "mpg123 could not decode the file";
    else if (qsizetype(fed.size()) < decoded.size() || qsizetype(fed.size()) >= decoded.size() + PacketBytes)
        problem = QString("%1 bytes for mpg123's %2").arg(fed.size()).arg(decoded.size());
    else if (std::memcmp(fed.data(), decoded.constData(), std::size_t(decoded.size())) != 0)
        problem = "the sound differs from mpg123's";
    else if (std::any_of(fed.begin() + decoded.size(), fed.end(), [](char c) { return c != 0; }))
        problem = "what follows the sound is not silence";
    Check(state, QString("the feed of the %1 Hz file is mpg123's decoding, then silence").arg(state.range(0)),
          problem);
}

void BM_Mpg123(benchmark::State& state) {
    const QString mp3 = Mp3(state.range(0));
    RunPeerTool(state, "mpg123", QStringList{"-q", "-s"} + Mpg123Options(state.range(0)) + QStringList{mp3},
                mp3);
}

BENCHMARK(BM_Mp3Feed)->Arg(44100)->Arg(48000)->Apply(PeerTimed);
BENCHMARK(BM_Mpg123)->Arg(44100)->Arg(48000)->Apply(PeerTimed);

} // namespace

int main(int argc, char** argv) {
    return BenchmarkMain(argc, argv,
                         {.Prepare = [] { return MakeMp3(44100) && MakeMp3(48000); },
                          .Pairs = {{"BM_Mp3Feed/44100", "BM_Mpg123/44100", 0.9},
                                    {"BM_Mp3Feed/48000", "BM_Mpg123/48000", 0.9}}});
}
