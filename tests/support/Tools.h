#pragma once
// Outside tools as test oracles and fixture makers (sox, lame, mpg123, cd-info, ...).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

#include "support/QtPrinters.h"

struct TToolResult {
    int ExitCode = -1; // -1 when the tool could not be started
    QByteArray Out;
    QByteArray Err;
};

// Runs a tool to its end (at most timeoutMs) with standard input closed.
TToolResult RunTool(const QString& program, const QStringList& args, int timeoutMs = 120000);
bool HaveTool(const QString& program);
// Starts a tool and returns at once: standard input closed, its output and errors into
// logPath, env ("NAME=value" entries) its whole environment. Returns its process id, 0 when
// it could not be started. The caller ends it and waits for it.
pid_t SpawnTool(const QString& program, const QStringList& args, const QStringList& env,
                const QString& logPath);

// A sine tone as a WAV file made by sox: 16-bit PCM.
void MakeTone(const QString& wavPath, double seconds, int rate = 44100, int channels = 2,
              double frequency = 440.0);
// An MP3 made by lame from such a tone; extra lame options may follow.
void MakeMp3(const QString& mp3Path, double seconds, int rate = 44100, int channels = 2,
             const QStringList& lameOptions = {});
// A quiet MP3 (its folder made when missing): a stereo sine 12 dB under full scale at
// 44,100 Hz, encoded by lame at 128 kbit/s. Returns the path.
QString QuietMp3(const QString& mp3Path, double seconds = 2.0, double frequency = 440.0);

// The samples of an audio file as sox decodes them (raw, in the file's own encoding).
QByteArray SoxRawSamples(const QString& path);
// The peak level of an audio file in dB against full scale, as "sox ... stats" reports it.
double SoxPeakDb(const QString& path);
// One answer of soxi ("-s" samples, "-r" rate, "-c" channels, "-b" bits ...), trimmed.
QString SoxInfo(const QString& option, const QString& path);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes a whole file (failing the test when it cannot) and returns its path.
QString WriteAll(const QString& path, const QByteArray& data);
