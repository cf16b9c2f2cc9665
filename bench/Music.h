#pragma once
// Music-like input for the benchmarks: two tones and pink noise, 16-bit stereo at
// 44.1 kHz, made by sox.

#include <QProcess>
#include <QString>
#include <QStringList>

// Writes seconds of it to path at the volume given (1: full scale); format holds sox's
// options for the output (an encoding, a raw type). False when sox failed.
inline bool MakeMusic(const QString& path, int seconds, const QStringList& format = {},
                      const QString& volume = "0.3") {
    return QProcess::execute("sox", QStringList{"-n", "-r", "44100", "-c", "2", "-b", "16"} + format +
                                        QStringList{path, "synth", QString::number(seconds), "sine", "440",
                                                    "sine", "660", "pinknoise", "vol", volume}) == 0;
}

// The music as an MP3 at path, encoded by lame with its options, through a WAV beside it.
inline bool MakeMusicMp3(const QString& path, int seconds, const QStringList& lameOptions = {},
                         const QString& volume = "0.3") {
    const QString wav = path + ".wav";
    return MakeMusic(wav, seconds, {}, volume) &&
           QProcess::execute("lame", QStringList{"--quiet"} + lameOptions + QStringList{wav, path}) == 0;
}
