#pragma once
// MP3 fixtures of several rates and channel counts, made once per test program by lame,
// and the reference decode of each as CD audio by the mpg123 command.

#include <QByteArray>
#include <QString>
#include <vector>

struct TMp3Fixture {
    int Rate;
    int Channels;
    int SamplesPerFrame; // 1,152 for MPEG-1, 576 for MPEG-2 Layer III
    QString Path;
    // `mpg123 --no-gapless -r 44100 --stereo -s` of the file.
    QByteArray Reference;
};

// Three-second tones at 44,100 Hz stereo and mono, 48,000 Hz stereo and 22,050 Hz mono.
const std::vector<TMp3Fixture>& Mp3Fixtures();

// The reference decode of any MP3 file as CD audio.
QByteArray ReferenceCdAudio(const QString& mp3Path);
