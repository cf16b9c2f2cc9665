#include "support/PulseServer.h"

#include "platform/mmsystem/PulseWaveDevice.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TPulseServer::TPulseServer() : FOldServer(qgetenv("PULSE_SERVER")) {
    const QString socket = FDir.filePath("native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Everything the server keeps goes into the private folder.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(name, FDir.path());
    env.remove("PULSE_SERVER");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default configuration; --system=false with a root user is still a private
    // server. It stays while the test has a connection open, and leaves by itself soon
    // after the test is gone, even when the test died before it could stop it.
    FProcess.start("pulseaudio",
                   {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=10", "--use-pid-file=false",
                    "--disallow-module-loading=false", "--log-target=stderr", "-L",
                    "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                    "module-null-sink sink_name=" + SinkName() + " rate=44100 channels=2"});
    if (!FProcess.waitForStarted(10000)) {
        FError = "pulseaudio could not be started: " + FProcess.errorString();
        return;
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    FRunning = WaitUntil(
        [&] {
            return FProcess.state() != QProcess::Running ||
                   (QFileInfo::exists(socket) && PulseServerAvailable());
        },
        15000);
    FRunning = FRunning && FProcess.state() == QProcess::Running;
    if (!FRunning)
        FError = "pulseaudio did not answer: " + QString::fromLocal8Bit(FProcess.readAll()).trimmed();
}

TPulseServer::~TPulseServer() {
    if (FOldServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", FOldServer);
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
}

QString UsePulseServer(const TPulseServer& server) {
    if (!HaveTool("pulseaudio"))
        return "pulseaudio is not installed (scripts/install-deps.sh installs it)";
    if (!server.Running())
        return "a private sound server could not start: " + server.Error();
    SetWaveBackend(TWaveBackend::Auto);
    if (CurrentWaveBackend() != TWaveBackend::Pulse) {
        ADD_FAILURE() << "the private sound server is running but not the sound backend";
        return "the private sound server is not the sound backend";
    }
    return {};
}
