/*
 * Records the null sink's monitor with parec into a WAV file and judges what was heard. While
 * parec writes, the file's growing size serves as the clock: the constructor, WaitForSound and
 * Stop all poll it. Stop ends parec and returns the samples, which the free functions then
 * examine, either by loudness in tenths of a second or by the frame numbers that MakeCountingWav
 * hides in its samples.
 */
#include "support/SinkRecording.h"

#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <sys/wait.h>

namespace {
// Sizes in bytes: a frame is two 16-bit samples, so a tenth of a second at 44100 Hz is 4410 * 4 =
// 17640 bytes after the WAV header.
constexpr qint64 kHeader = 44;
constexpr qint64 kFrame = 4;
constexpr qint64 kTenth = 4410 * kFrame;

// Whether a tenth of a second of 16-bit stereo frames holds sound.
bool HoldsSound(const QByteArray& tenth) {
    return RmsDb(Channel(tenth)) > -40;
}
} // namespace

TSinkRecording::TSinkRecording(const QString& folder) : FFile(QDir(folder).filePath("sink.wav")) {
    if (!HaveTool("parec")) {
        FError = "parec is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    // A recording left by an earlier one would pass for this one's start below.
    QFile::remove(FFile);
    FPid = SpawnTool("parec",
                     {"--device=" + TPulseServer::SinkName() + ".monitor", "--format=s16le", "--rate=44100",
                      "--channels=2", "--latency-msec=20", "--file-format=wav", FFile},
                     QProcessEnvironment::systemEnvironment().toStringList(),
                     QDir(folder).filePath("parec.log"));
    // Recording once a tenth of a second has come in.
    if (!FPid || !WaitUntil([&] { return QFileInfo(FFile).size() > kHeader + 17640; }, 20000))
        FError =
            "parec does not record: " + QString::fromLocal8Bit(ReadAll(QDir(folder).filePath("parec.log")));
}

// Does nothing after Stop, which clears FPid. Otherwise parec is killed outright, since nobody
// will read its file.
TSinkRecording::~TSinkRecording() {
    if (FPid) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

bool TSinkRecording::WaitForSound(double seconds) {
    QFile file(FFile);
    if (!FPid || !file.open(QIODevice::ReadOnly))
        return false;
    // The tenths are read once each, as parec writes them.
    const int wanted = int(seconds * 10 + 0.5);
    // Both counters outlive the single polls, so each poll goes on where the last one ended. The
    // tenths with sound add up from the start of the recording and need not be adjacent.
    qint64 at = kHeader;
    int heard = 0;
    return WaitUntil(
        [&] {
            // Only a tenth that is completely in the file is read; a partial one waits for a later
            // poll.
            for (; heard < wanted && file.size() >= at + kTenth; at += kTenth)
                if (file.seek(at) && HoldsSound(file.read(kTenth)))
                    ++heard;
            return heard >= wanted;
        },
        30000);
}

qint64 TSinkRecording::Recorded() const {
    return std::max<qint64>(0, QFileInfo(FFile).size() - kHeader);
}

QByteArray TSinkRecording::Stop(int moreMs) {
    if (!FPid)
        return {};
    const qint64 at = QFileInfo(FFile).size();
    // The wait is for recorded sound, not wall time: for 500 ms the file must grow by 500 * 4410 /
    // 100 = 22050 frames, or 88200 bytes. SIGINT then lets parec finish the file, and it is reaped
    // before the file is read.
    WaitUntil([&] { return QFileInfo(FFile).size() >= at + moreMs * 4410 / 100 * kFrame; }, moreMs + 20000);
    ::kill(FPid, SIGINT);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = 0;
    return SoxRawSamples(FFile);
}

void MakeCountingWav(const QString& path, double seconds) {
    const qint64 frames = qint64(seconds * 44100);
    QByteArray pcm(frames * kFrame, 0);
    auto* p = reinterpret_cast<std::int16_t*>(pcm.data());
    // The left sample holds the low 15 bits of the frame number, the right one the rest plus 1.
    // Frame 40000 becomes 7232 and 2. The right sample is thus at least 1, which sets even frame 0
    // apart from silence.
    for (qint64 i = 0; i < frames; ++i) {
        p[2 * i] = std::int16_t(i & 0x7FFF);
        p[2 * i + 1] = std::int16_t(1 + (i >> 15));
    }
    const QString raw = WriteAll(path + ".raw", pcm);
    RunTool("sox", {"-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", raw, path});
    QFile::remove(raw);
}

// Reads the numbers back and compares each with the one before. Frames 5, 6, silence, 7, 9, 8 give
// one gap (before 7), one skip (at 9) and one repeat (at 8), with First 5 and Last 8.
THeardFrames CountHeardFrames(const QByteArray& samples) {
    THeardFrames out;
    const auto* p = reinterpret_cast<const std::int16_t*>(samples.constData());
    bool silence = false;
    for (qint64 f = 0; f < samples.size() / kFrame; ++f) {
        if (p[2 * f + 1] <= 0) {
            // Silence before the first frame is ignored, and silence at the end is no gap because
            // no frame follows it.
            silence = out.Frames > 0;
            continue;
        }
        const qint64 number = qint64(p[2 * f]) + (qint64(p[2 * f + 1] - 1) << 15);
        if (out.Frames > 0) {
            const qint64 expected = out.Last + 1;
            out.Skips += number > expected ? 1 : 0;
            out.Repeats += number < expected ? 1 : 0;
            // Silence counts as a gap only when the numbering goes on unbroken after it; otherwise
            // the break is a skip or a repeat alone.
            out.Gaps += number == expected && silence ? 1 : 0;
        } else {
            out.First = number;
        }
        out.Last = number;
        ++out.Frames;
        silence = false;
    }
    return out;
}

// A rest shorter than a tenth at the end is left out.
std::vector<bool> SoundTenths(const QByteArray& samples) {
    std::vector<bool> sound;
    for (qint64 at = 0; at + kTenth <= samples.size(); at += kTenth)
        sound.push_back(HoldsSound(samples.mid(at, kTenth)));
    return sound;
}

double SoundShare(const QByteArray& samples, double seconds) {
    const std::vector<bool> sound = SoundTenths(samples);
    std::size_t first = 0;
    while (first < sound.size() && !sound[first])
        ++first;
    const auto windows = std::size_t(seconds * 10 + 0.5);
    std::size_t held = 0;
    // Counting starts at the first tenth with sound. Tenths missing past the end count as silent,
    // because the share is taken of all windows: for 2 s, 18 sounding tenths give 18 / 20 = 0.9.
    for (std::size_t i = first; i < first + windows && i < sound.size(); ++i)
        held += sound[i] ? 1 : 0;
    return windows > 0 ? double(held) / double(windows) : 0;
}
