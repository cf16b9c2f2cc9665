/*
 * Runs command line tools and builds audio fixtures and measurements on them. Both ways of
 * starting a tool set up its standard streams as spawn file actions and hand them to one helper:
 * SpawnTool leaves the process to its caller, while RunTool collects both outputs, enforces a time
 * limit and reaps the process. The sox, lame and soxi helpers all go through RunTool and read its
 * exit code or captured text.
 */
#include "support/Tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts a program by posix_spawn, which ThreadSanitizer follows; the child QProcess starts
// runs in our memory first and leaves the sanitizer's view of the calling thread corrupt
// (every lock that thread takes afterwards goes unseen). 0 when it could not be started.
pid_t Spawn(const QString& program, const QStringList& args, const posix_spawn_file_actions_t& actions,
            const QStringList* env = nullptr) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    // The pointers reach into the byte arrays, so words must be complete before the first is
    // taken: growing it later could move them. The same holds for entries and envp.
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> entries;
    std::vector<char*> envp;
    if (env) {
        for (const QString& e : *env)
            entries.push_back(e.toLocal8Bit());
        for (QByteArray& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    // Without env the tool inherits this process's environment; an empty list gives it an empty
    // one.
    return ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ) == 0
               ? pid
               : 0;
}

} // namespace

pid_t SpawnTool(const QString& program, const QStringList& args, const QStringList& env,
                const QString& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray log = QFile::encodeName(logPath);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after the open of descriptor 1, so that errors share the log's one file position and
    // the two streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const pid_t pid = Spawn(program, args, actions, &env);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TToolResult RunTool(const QString& program, const QStringList& args, int timeoutMs) {
    TToolResult r;
    int out[2], err[2];
    // Close-on-exec keeps the pipes' own descriptors out of the tool; the copies dup2 makes as 1
    // and 2 stay open in it.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return r;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const pid_t pid = Spawn(program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    // Both outputs are read as they come, so that a tool never blocks on a full pipe.
    QElapsedTimer clock;
    clock.start();
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&r.Out, &r.Err};
    bool timedOut = false;
    // A stream is done when read returns 0, which needs every write end closed, ours above
    // included. Its descriptor then becomes -1, which poll passes over, and the loop ends when
    // both are.
    while (pid != 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
        // The limit covers the whole run, not each wait: with 120,000 ms allowed and 50,000 gone,
        // poll waits at most 70,000.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come with output still in the pipe, so it leads to a read as well, and
            // only an empty read ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                sinks[i]->append(buffer, n);
            else if (n == 0 || errno != EINTR)
                fds[i].fd = -1;
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    // ExitCode is still -1 here, which tells the caller that nothing was started.
    if (pid == 0)
        return r;
    // Killed before the wait below, which has no limit of its own.
    if (timedOut) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << program.toStdString() << " did not finish in " << timeoutMs << " ms";
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal, the kill above included, has no exit status and reads as -1 too.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HaveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void MakeTone(const QString& wavPath, double seconds, int rate, int channels, double frequency) {
    // The fixed notation keeps very short lengths out of exponent form, which the default would
    // give (0.00001 as 1e-05). Volume 0.5 puts the peak at half of full scale, about -6 dB.
    TToolResult r =
        RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", "-e",
                        "signed-integer", wavPath, "synth", QString::number(seconds, 'f', 6), "sine",
                        QString::number(frequency), "vol", "0.5"});
    ASSERT_EQ(r.ExitCode, 0) << "sox failed: " << r.Err.toStdString();
}

void MakeMp3(const QString& mp3Path, double seconds, int rate, int channels, const QStringList& lameOptions) {
    // The WAV is only a step on the way and goes with this folder on return.
    QTemporaryDir dir;
    QString wav = dir.filePath("tone.wav");
    MakeTone(wav, seconds, rate, channels);
    QStringList args{"--quiet"};
    args << lameOptions << wav << mp3Path;
    TToolResult r = RunTool("lame", args);
    ASSERT_EQ(r.ExitCode, 0) << "lame failed: " << r.Err.toStdString();
}

QString QuietMp3(const QString& mp3Path, double seconds, double frequency) {
    QDir().mkpath(QFileInfo(mp3Path).path());
    QTemporaryDir dir;
    const QString wav = dir.filePath("quiet.wav");
    const TToolResult tone =
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(seconds),
                        "sine", QString::number(frequency), "gain", "-12"});
    // EXPECT rather than ASSERT: a failed ASSERT returns without a value, which a function with a
    // result cannot do. The other helpers that return something do the same.
    EXPECT_EQ(tone.ExitCode, 0) << tone.Err.toStdString();
    const TToolResult mp3 = RunTool("lame", {"--quiet", "-b", "128", wav, mp3Path});
    EXPECT_EQ(mp3.ExitCode, 0) << mp3.Err.toStdString();
    return mp3Path;
}

QByteArray SoxRawSamples(const QString& path) {
    // The dash sends the samples to standard output, so they arrive in Out.
    TToolResult r = RunTool("sox", {path, "-t", "raw", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return r.Out;
}

double SoxPeakDb(const QString& path) {
    const TToolResult r = RunTool("sox", {path, "-n", "stats"});
    // sox prints its statistics to standard error. The first figure of the line is taken, which
    // for several channels is the overall one; a silent file reads as -inf.
    const auto m = QRegularExpression(R"(Pk lev dB\s+(-?[\d.]+|-inf))").match(QString::fromUtf8(r.Err));
    EXPECT_TRUE(m.hasMatch()) << r.Err.constData();
    return m.captured(1).toDouble();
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
    // Opening for writing alone empties a file that exists.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(data), data.size());
    return path;
}
