#pragma once
// A second sink on the private sound server (TPulseServer) whose whole output goes into a
// FIFO that a thread of the test reads: what the sink plays, as a sound card is given it. It
// keeps time by the system clock and takes nothing back once mixed. The null sink's monitor
// (TSinkRecording) is no such record where the sink takes back what it mixed ahead: a stream
// that starts or goes on after a pause is mixed again over silence the monitor has already
// passed on, and the monitor then drops the first milliseconds of the stream that the sink plays.

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPipeSink {
public:
    // Makes the FIFO in folder, loads the sink on the server PULSE_SERVER names and reads.
    explicit TPipeSink(const QString& folder);
    // Unloads the sink and stops reading.
    ~TPipeSink();
    TPipeSink(const TPipeSink&) = delete;
    TPipeSink& operator=(const TPipeSink&) = delete;

    static QString Name() { return QStringLiteral("tarnwick_pipe"); }
    // Empty while it plays into the FIFO; else why it does not.
    QString Error() const { return FError; }
    // Waits until ms more of the sink's output (sound or silence) have come out; false when
    // they did not within 20 s more.
    bool WaitPlayed(int ms);
    // Unloads the sink and returns the 16-bit stereo samples it played.
    QByteArray Stop();

private:
    void Read();

    QString FError, FModule;
    int FFifo = -1, FStopEvent = -1;
    std::thread FReader;
    std::mutex FMutex;
    std::condition_variable FGrown;
    QByteArray FPlayed;
};
