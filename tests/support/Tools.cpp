#include "support/Tools.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TToolResult RunTool(const QString& program, const QStringList& args, int timeoutMs) {
    TToolResult r;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted())
        return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish in " << timeoutMs << " ms";
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

bool HaveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void MakeTone(const QString& wavPath, double seconds, int rate, int channels, double frequency) {
    TToolResult r =
        RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", "-e",
                        "signed-integer", wavPath, "synth", QString::number(seconds, 'f', 6), "sine",
                        QString::number(frequency), "vol", "0.5"});
    ASSERT_EQ(r.ExitCode, 0) << "sox failed: " << r.Err.toStdString();
}

void MakeMp3(const QString& mp3Path, double seconds, int rate, int channels, const QStringList& lameOptions) {
    QTemporaryDir dir;
    QString wav = dir.filePath("tone.wav");
    MakeTone(wav, seconds, rate, channels);
    QStringList args{"--quiet"};
    args << lameOptions << wav << mp3Path;
    TToolResult r = RunTool("lame", args);
    ASSERT_EQ(r.ExitCode, 0) << "lame failed: " << r.Err.toStdString();
}

QByteArray SoxRawSamples(const QString& path) {
    TToolResult r = RunTool("sox", {path, "-t", "raw", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return r.Out;
}

QString SoxInfo(const QString& option, const QString& path) {
    return QString::fromUtf8(RunTool("soxi", {option, path}).Out).trimmed();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(data), data.size());
    return path;
}
