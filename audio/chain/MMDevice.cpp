#include "audio/chain/MMDevice.h"

#include <algorithm>

class TMMDeviceComponent::TThreadImpl : public TMMDSPThread {
public:
    explicit TThreadImpl(TMMDeviceComponent* owner) : TMMDSPThread(owner), FDevice(owner) {}

protected:
    void Execute() override { FDevice->Run(); }

private:
    TMMDeviceComponent* FDevice;
};

TMMDeviceComponent::TMMDeviceComponent(QObject* owner) : TMMCustomSoundComponent(owner) {}

TMMDeviceComponent::~TMMDeviceComponent() {
    Shutdown();
}

void TMMDeviceComponent::Shutdown() {
    // Nothing of a component being freed is told to anybody.
    OnStart = OnStop = OnClose = OnError = nullptr;
    OnBufferReady = nullptr;
    if (FThread) {
        FThread->Terminate();
        Interrupt();
        FThread->WaitFor();
        FThread.reset();
    }
    FRetired.reset();
}

bool TMMDeviceComponent::Terminated() const {
    return !FThread || FThread->Terminated();
}

int TMMDeviceComponent::SafeBufferSize() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    const int align = f ? std::max<int>(1, f->nBlockAlign) : 1;
    const int size = std::max(BufferSize(), std::max(align, 4));
    return std::max(size - size % align, align);
}

bool TMMDeviceComponent::Pull(TMMWaveHdr& header) {
    bool more = false;
    header.dwBytesRecorded = 0;
    TMMDSPComponent::BufferLoad(&header, more);
    return more;
}

void TMMDeviceComponent::Push(TMMWaveHdr& header) {
    if (Output())
        Output()->BufferReady(&header);
    if (OnBufferReady)
        TMMDSPThread::SynchronizeCall([&] {
            if (OnBufferReady)
                OnBufferReady(this, &header);
        });
}

void TMMDeviceComponent::Start() {
    if (Started())
        return;
    if (!Opened())
        Open();
    if (FThread) {
        FThread->Stop();
        // A start from the end handler of the last run (OnStop) runs inside that thread
        // object's own end call: it is freed at the next start or with the component.
        FRetired = std::move(FThread);
    }
    FLastError.clear();
    FRunFailure.clear();
    TMMCustomSoundComponent::Start();
    FEndHandled = false;
    FThread = std::make_unique<TThreadImpl>(this);
    FThread->SetPriority(Priority);
    FThread->OnTerminate = [this](TThread* thread) {
        if (thread == FThread.get()) // not the late end call of a retired run
            ThreadEnded();
    };
    FThread->Start();
    if (OnStart)
        OnStart(this);
}

void TMMDeviceComponent::Stop() {
    if (!FThread || FEndHandled) {
        TMMCustomSoundComponent::Stop();
        return;
    }
    FThread->Terminate();
    Interrupt();
    // From inside one of the thread's own calls this cannot wait: the end handler follows.
    if (FThread->WaitFor())
        ThreadEnded();
}

void TMMDeviceComponent::ThreadEnded() {
    if (FEndHandled || !FThread)
        return;
    FEndHandled = true;
    const bool failed = FThread->FatalException || !FRunFailure.isEmpty();
    if (FThread->FatalException) {
        try {
            std::rethrow_exception(FThread->FatalException);
        } catch (const std::exception& e) {
            FLastError = QString::fromUtf8(e.what());
        } catch (...) {
            FLastError = QStringLiteral("Unknown error");
        }
    } else {
        FLastError = FRunFailure;
    }
    if (failed && OnError)
        OnError(this);
    ThreadStopped();
    TMMCustomSoundComponent::Stop();
    if (OnStop)
        OnStop(this);
}

void TMMDeviceComponent::Close() {
    if (!Opened())
        return;
    Stop();
    TMMCustomSoundComponent::Close();
    if (OnClose)
        OnClose(this);
}
