/*
 * Runs pulseaudio as a child process and points PULSE_SERVER of the test process at its socket,
 * putting the old value back at the end. Start launches the child and waits for it to answer;
 * Kill, Pause and Resume act on it by signals. FPid is the shared state: nonzero while there is a
 * child still to be reaped, which Alive checks and clears. UsePulseServer comes after a successful
 * start and has the sound backend chosen anew.
 */
#include "support/PulseServer.h"

#include "platform/mmsystem/PulseWaveDevice.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TPulseServer::TPulseServer() : FOldServer(qgetenv("PULSE_SERVER")) {
    Start();
}

bool TPulseServer::Start() {
    const QString socket = FDir.filePath("native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Everything the server keeps goes into the private folder.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(name, FDir.path());
    // On a restart after Kill this process still carries the address set below; the server itself
    // must not inherit it.
    env.remove("PULSE_SERVER");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // -n: no default configuration; --system=false with a root user is still a private
    // server. It stays while the test has a connection open, and leaves by itself soon
    // after the test is gone, even when the test died before it could stop it.
    const QString log = FDir.filePath("server.log");
    FPid = SpawnTool("pulseaudio",
                     {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=10", "--use-pid-file=false",
                      "--disallow-module-loading=false", "--log-target=stderr", "-L",
                      "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                      "module-null-sink sink_name=" + SinkName() + " rate=44100 channels=2"},
                     env.toStringList(), log);
    if (!FPid) {
        FError = "pulseaudio could not be started";
        return false;
    }
    // Set before the wait, because clients in this process find the server through this variable.
    // Kill leaves it set, so they find a restarted server at the same address.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    // A child that dies ends the wait too, so a failed start is reported at once and not after 15
    // s. The second look at Alive then tells the two outcomes apart.
    FRunning =
        WaitUntil([&] { return !Alive() || (QFileInfo::exists(socket) && PulseServerAvailable()); }, 15000);
    FRunning = FRunning && Alive();
    if (!FRunning) {
        QFile output(log);
        output.open(QIODevice::ReadOnly);
        FError = "pulseaudio did not answer: " + QString::fromLocal8Bit(output.readAll()).trimmed();
    }
    return FRunning;
}

// SIGKILL also ends a server held by Pause. The blocking waitpid reaps it, so it is surely gone
// before Start can put a new one on the same socket.
void TPulseServer::Kill() {
    if (Alive()) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = 0;
    }
    FRunning = false;
    // A killed server leaves its socket behind.
    QFile::remove(FDir.filePath("native"));
}

void TPulseServer::Pause() {
    if (Alive())
        ::kill(FPid, SIGSTOP);
}

void TPulseServer::Resume() {
    if (FPid > 0)
        ::kill(FPid, SIGCONT);
}

// With WNOHANG waitpid returns 0 while the child exists, and also while it is merely stopped by
// Pause. Once it has ended, this call reaps it and clears FPid, so that no later signal goes to a
// process that was given the same number.
bool TPulseServer::Alive() {
    if (!FPid)
        return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == 0)
        return true;
    FPid = 0; // ended and reaped
    return false;
}

TPulseServer::~TPulseServer() {
    // A null value means the variable was not set at all, which is restored by unsetting it, not
    // by setting it empty.
    if (FOldServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", FOldServer);
    if (!Alive())
        return;
    // A stopped process acts on SIGTERM only once it is continued, so a paused server is woken
    // first.
    Resume();
    ::kill(FPid, SIGTERM);
    // Up to 10 s in steps of 10 ms for an orderly end; Alive reaps the child as soon as it is
    // gone. After that it is killed.
    for (int waited = 0; waited < 10000 && Alive(); waited += 10)
        ::usleep(10000);
    if (Alive()) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

QString UsePulseServer(const TPulseServer& server) {
    if (!HaveTool("pulseaudio"))
        return "pulseaudio is not installed (scripts/install-deps.sh installs it)";
    if (!server.Running())
        return "a private sound server could not start: " + server.Error();
    // A server that cannot run only gives a reason to skip the test; a running one that is not
    // picked as the backend also counts as a failure.
    SetWaveBackend(TWaveBackend::Auto);
    if (CurrentWaveBackend() != TWaveBackend::Pulse) {
        ADD_FAILURE() << "the private sound server is running but not the sound backend";
        return "the private sound server is not the sound backend";
    }
    return {};
}
