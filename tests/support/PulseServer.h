#pragma once
// A private sound server for a test: pulseaudio with one null sink, its socket in a
// temporary folder, reached through PULSE_SERVER for the life of the object.

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

class TPulseServer {
public:
    // Starts the server and waits (with a deadline) until it answers.
    TPulseServer();
    // Stops the server it started.
    ~TPulseServer();
    // Kills the server at once, as a crash would end it (its clients are cut off).
    void Kill();
    // Starts it again on the same socket after Kill; false when it did not come up.
    bool Start();
    // Holds the server still, as a machine too busy to run it would; Resume lets it go on.
    void Pause();
    void Resume();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    bool Running() const { return FRunning; }
    // Why it did not come up.
    QString Error() const { return FError; }
    // The null sink, the server's default sink.
    static QString SinkName() { return QStringLiteral("tarnwick_null"); }

private:
    bool Alive();

    QTemporaryDir FDir;
    pid_t FPid = 0;
    QByteArray FOldServer;
    bool FRunning = false;
    QString FError;
};

// Makes the running private server the sound backend of a test. Empty when it is; else why
// the test cannot run, to skip it with.
QString UsePulseServer(const TPulseServer& server);
