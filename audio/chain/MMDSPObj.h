#pragma once
// The base of every audio component. A chain is a row of components, each linked to its
// Input (upstream) and Output (downstream) neighbour, that agree on one wave format and
// move audio in buffers described by a wave buffer header. Sound components own a worker
// thread and drive the chain: they pull (BufferLoad) from upstream and push (BufferReady)
// downstream. Links, formats and open/close are changed in the GUI thread while the chain
// is stopped; buffers move in the driving sound component's thread.

#include "audio/wave/WaveFormat.h"
#include "platform/runtime/Threads.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

// The errors of audio components (files, converters, decoders) share this base.
class EMMError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A looping source reads and updates this record of the header it fills.
struct TMMLoopRec {
    std::int32_t dwLoop = 0;       // looping wanted (a Boolean)
    std::int32_t dwLoopCnt = 0;    // plays after the first; 0 loops without end
    std::int32_t dwLooping = 0;    // loops still to go
    std::int32_t dwLoopTmpCnt = 0; // -1 right after a source rewound for a loop
};

// At the end of a looping source's data: counts the loop and answers whether the source
// rewinds for another play (then the restart marker is set).
bool TakeLoop(TMMLoopRec& loop);

// One buffer travelling through the chain: the buffer length is its capacity, the bytes
// recorded what a source delivered or what a pushed buffer holds.
struct TMMWaveHdr {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    TMMWaveHdr* lpNext = nullptr;
    std::uintptr_t reserved = 0;
    std::uint32_t wh_Dev[3] = {}; // for the sound devices
    TMMLoopRec LoopRec;
};
using PMMWaveHdr = TMMWaveHdr*;

class TMMDSPComponent;
using TMMBufferEvent = std::function<void(TMMDSPComponent* Sender, PMMWaveHdr lpWaveHdr)>;
using TMMBufferLoadEvent =
    std::function<void(TMMDSPComponent* Sender, PMMWaveHdr lpWaveHdr, bool& MoreBuffers)>;

class TMMDSPComponent : public QObject {
public:
    explicit TMMDSPComponent(QObject* owner = nullptr);
    ~TMMDSPComponent() override;

    // After a link change: take the Input's format, or offer ours to the Output.
    virtual void UpdateWaveFormat();
    // A link changed somewhere: drop a link the change has made one-sided.
    virtual void LinkNotify(TMMDSPComponent* component, bool linked, const QString& propName);

    TMMDSPComponent* Input() const { return FInput; }
    TMMDSPComponent* Output() const { return FOutput; }
    // Refused silently for this component itself, objects that are no chain component,
    // and anything that would make a cycle.
    virtual void SetInput(QObject* value);
    virtual void SetOutput(QObject* value);

    // The upstream neighbour offers a new format (null: none).
    virtual void ChangePWaveFormat(const TWaveFormatEx* value);
    // Keeps a copy of the format and hands it on downstream.
    virtual void SetPWaveFormat(const TWaveFormatEx* value);
    virtual const TWaveFormatEx* GetPWaveFormat() const { return FPWaveFormat.get(); }

    // The size in force while open, else the requested one.
    int BufferSize() const { return FOpened ? FRealBufferSize : FBufferSize; }
    virtual void SetBufferSize(int value);

    virtual void Open();
    virtual void Close();
    virtual void Start();
    virtual void Pause() {}
    virtual void Restart() {}
    virtual void Stop();
    virtual void Reset() {}
    bool Opened() const { return FOpened; }
    bool Started() const { return FStarted; }

    // Push: the event, then the Output.
    virtual void BufferReady(PMMWaveHdr lpWaveHdr);
    // Pull: the event, then the Input, then the after-load hook when bytes arrived.
    virtual void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers);

    virtual void SetInputLink(TMMDSPComponent* component, const QString& propName);
    virtual void SetOutputLink(TMMDSPComponent* component, const QString& propName);
    virtual bool CanConnectInput(QObject* component);
    virtual bool CanConnectOutput(QObject* component);

    // Re-sends the component's own format downstream (after its settings were loaded).
    virtual void Loaded();

    // Whether the component offers an Input / Output property to link through.
    virtual bool PublishesInput() const { return false; }
    virtual bool PublishesOutput() const { return false; }

    TMMBufferEvent OnBufferReady;
    TMMBufferLoadEvent OnBufferLoad;

protected:
    bool Destroying() const { return FDestroying; }
    TMMBufferEvent FOnAfterLoad;  // after a pull that delivered bytes
    bool FAcceptsInput = false;   // may be an Output without publishing Input
    bool FProvidesOutput = false; // may be an Input without publishing Output

private:
    void Broadcast(TMMDSPComponent* component, bool linked, const QString& propName);
    bool Publishes(const QString& propName) const;

    TMMDSPComponent* FInput = nullptr;
    TMMDSPComponent* FOutput = nullptr;
    TWaveFormatPtr FPWaveFormat;
    int FBufferSize = 2048;
    int FRealBufferSize = 2048;
    bool FOpened = false;
    // Read by any thread (the position of a device beside its running chain).
    std::atomic<bool> FStarted{false};
    bool FDestroying = false;
    QString FInputPropName;
    QString FOutputPropName;
};

// A component that owns a worker thread and drives the plain components around it.
class TMMCustomSoundComponent : public TMMDSPComponent {
public:
    using TMMDSPComponent::TMMDSPComponent;

    void Open() override;
    void Close() override;
    void Start() override;
    void Pause() override;
    void Restart() override;
    void Stop() override;
    void Reset() override;
    // Another sound component drives the chain above this one.
    bool Driven() const { return FDriven; }

protected:
    bool FDriven = false;

private:
    TMMDSPComponent* StartPoint(bool* driven) const;
    TMMCustomSoundComponent* NextSoundComponent() const;
    // Runs op on every component this one drives, down to and including the next sound
    // component (which hands it on itself).
    void DriveDown(const std::function<void(TMMDSPComponent*)>& op, bool includeNextSound);
};

// The worker thread of a sound component. Plain components reach the GUI thread from it
// through SynchronizeCall.
class TMMDSPThread : public TThread {
public:
    explicit TMMDSPThread(TMMCustomSoundComponent* owner);
    ~TMMDSPThread() override;
    TMMCustomSoundComponent* Owner() const { return FOwner; }

    // Runs fn in the GUI thread and waits; directly when called there. Any other thread is
    // handed over to the GUI thread, registered chain thread or not.
    static void SynchronizeCall(const std::function<void()>& fn);

private:
    TMMCustomSoundComponent* FOwner;
};

// How many components and chain threads are alive.
int DSPComponentCount();
int DSPThreadCount();
