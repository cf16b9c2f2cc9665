#pragma once
// What the private sound server's null sink plays, recorded from outside by parec on the
// sink's monitor, and measures of it: how much of it holds sound, and, for sound whose frames
// carry their own number, whether every frame was heard once and in order. The monitor can
// miss the first milliseconds of a stream that starts or goes on after a pause, which the
// sink plays (TPipeSink records what a sink plays).

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <vector>

class TSinkRecording {
public:
    // Starts parec on the monitor of TPulseServer's sink, in 20 ms fragments: the null sink
    // then mixes no further ahead than a desktop sound card does (idle, it mixes 2 s ahead,
    // and a stream that starts waits that long). Waits until it records.
    explicit TSinkRecording(const QString& folder);
    ~TSinkRecording();
    TSinkRecording(const TSinkRecording&) = delete;
    TSinkRecording& operator=(const TSinkRecording&) = delete;

    // Empty while it records; else why it does not.
    QString Error() const { return FError; }
    // Waits until the recording holds seconds of sound, in tenths of a second whose left
    // channel is louder than -40 dBFS (a busy machine's real-time sound may come with gaps
    // between them); false when it did not within 30 s.
    bool WaitForSound(double seconds);
    // The bytes of samples recorded so far: where sound played from now on starts in what Stop
    // returns, give or take a fragment.
    qint64 Recorded() const;
    // Records moreMs on, ends parec and returns the 16-bit stereo samples it heard.
    QByteArray Stop(int moreMs = 500);

private:
    QString FFile;
    pid_t FPid = 0;
    QString FError;
};

// A WAV, made by sox, of seconds of 44,100 Hz 16-bit stereo frames that carry their number:
// the left sample holds its low 15 bits, the right one 1 + the rest, so no frame is silent.
void MakeCountingWav(const QString& path, double seconds);

// What a recording of such frames heard: how many, the first and the last number, and how
// often it jumped forwards (frames lost), back (frames heard twice) or fell silent between two
// frames in order (a gap).
struct THeardFrames {
    qint64 Frames = 0, First = -1, Last = -1;
    int Skips = 0, Repeats = 0, Gaps = 0;
};
THeardFrames CountHeardFrames(const QByteArray& samples);

// Whether each whole tenth of a second of 16-bit stereo samples holds sound (as WaitForSound
// counts them).
std::vector<bool> SoundTenths(const QByteArray& samples);
// The share (0 to 1) of the tenths of a second that hold sound, over seconds from the first
// one that does.
double SoundShare(const QByteArray& samples, double seconds);
