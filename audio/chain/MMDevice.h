#pragma once
// What every sound component that owns a chain thread shares (the trigger pump, wave
// output, wave input): starting and stopping the thread with the chain, and its events,
// which arrive in the GUI thread. A thread that ends by itself (no more buffers, an error)
// is stopped from the GUI thread afterwards: OnError first, then OnStop. A Stop issued
// from inside one of the thread's own calls into the GUI thread never waits for it.

#include "audio/chain/MMDSPObj.h"

#include <QString>
#include <memory>
#include <vector>

class TMMDeviceComponent : public TMMCustomSoundComponent {
public:
    explicit TMMDeviceComponent(QObject* owner = nullptr);
    ~TMMDeviceComponent() override;

    std::function<void(QObject*Sender)> OnStart, OnStop, OnClose, OnError;
    // Fired in the GUI thread for every buffer the component passed on (the thread waits).
    TMMBufferEvent OnBufferReady;

    void Start() override;
    void Stop() override;
    void Close() override;
    TThreadPriority Priority = tpNormal;
    // The message of the error that ended the last run; empty when none.
    QString LastError() const { return FLastError; }

protected:
    // Ends the thread and silences the events; the most derived destructor calls it, as
    // long as the thread may still be running its Run.
    void Shutdown();
    // The thread's work; returns when the chain has no more buffers or Terminated() holds.
    virtual void Run() = 0;
    // The device leaves a blocking wait so that the thread can end (Stop from the GUI).
    virtual void Interrupt() {}
    // The thread has ended (in the GUI thread, before the chain stops and OnStop fires).
    virtual void ThreadStopped() {}
    bool Terminated() const;
    // Pulls a buffer from upstream into the header (bytes and MoreBuffers reset first).
    bool Pull(TMMWaveHdr& header);
    // Passes a filled buffer downstream and to OnBufferReady.
    void Push(TMMWaveHdr& header);
    // Ends the run as failed (from the thread, which then returns): the end handler reports
    // why through LastError and OnError, as it does for an exception.
    void RunFailed(const QString& why) { FRunFailure = why; }
    // The buffer size in force, at least one block and at least 4 bytes.
    int SafeBufferSize() const;

private:
    class TThreadImpl;
    void ThreadEnded();

    std::unique_ptr<TMMDSPThread> FThread;
    std::unique_ptr<TMMDSPThread> FRetired; // the last run's finished thread
    bool FEndHandled = true;
    QString FLastError;
    QString FRunFailure; // set by the thread, read once it has ended
};
