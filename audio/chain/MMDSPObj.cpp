/*
 * Links audio components into chains, spreads the wave format downstream and passes buffers and
 * control calls along. Both ends of a link hold a pointer, so SetInput and SetOutput stop the
 * component, make former neighbours let go through Broadcast and LinkNotify, then set both ends
 * and the format. Sound components walk the chain with DriveDown, each covering the plain
 * components up to the next sound component, which carries on from there. Two global lists under
 * one mutex record the living components and threads.
 */
#include "audio/chain/MMDSPObj.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Components and threads are made and freed in the GUI thread, but chain threads may look
// at the lists while that happens: both are guarded.
std::mutex gListMutex;
std::vector<TMMDSPComponent*> DSPComponentList;
std::vector<TMMDSPThread*> DSPThreadList;

// Returns a copy so that callers can walk it without the lock: relinking during the walk calls
// Components again, and one thread must not lock a std::mutex twice.
std::vector<TMMDSPComponent*> Components() {
    std::lock_guard lock(gListMutex);
    return DSPComponentList;
}

const QString kInput = QStringLiteral("Input");
const QString kOutput = QStringLiteral("Output");

} // namespace

bool TakeLoop(TMMLoopRec& loop) {
    if (!loop.dwLoop)
        return false;
    // With dwLoopCnt and dwLooping both 2, successive ends of data leave dwLooping at 1, 0 and -1,
    // so the answers are true, true and false: three plays in all.
    if (loop.dwLoopCnt > 0)
        --loop.dwLooping;
    if (loop.dwLoopCnt != 0 && loop.dwLooping < 0)
        return false;
    loop.dwLoopTmpCnt = -1;
    return true;
}

int DSPComponentCount() {
    std::lock_guard lock(gListMutex);
    return int(DSPComponentList.size());
}

int DSPThreadCount() {
    std::lock_guard lock(gListMutex);
    return int(DSPThreadList.size());
}

TMMDSPComponent::TMMDSPComponent(QObject* owner) : QObject(owner) {
    std::lock_guard lock(gListMutex);
    DSPComponentList.push_back(this);
}

TMMDSPComponent::~TMMDSPComponent() {
    // Set first, so that dropping the input below does not send an empty format downstream from
    // SetPWaveFormat.
    FDestroying = true;
    SetInput(nullptr);
    SetOutput(nullptr);
    // Whoever still points here (a one-sided link) lets go.
    for (TMMDSPComponent* c : Components()) {
        if (c == this)
            continue;
        // During destruction PublishesInput and PublishesOutput resolve to the base versions,
        // which return false, so the base LinkNotify leaves the neighbours' links standing and
        // this loop has to clear them.
        if (c->FInput == this)
            c->SetInput(nullptr);
        if (c->FOutput == this)
            c->SetOutput(nullptr);
    }
    SetPWaveFormat(nullptr);
    std::lock_guard lock(gListMutex);
    DSPComponentList.erase(std::remove(DSPComponentList.begin(), DSPComponentList.end(), this),
                           DSPComponentList.end());
}

bool TMMDSPComponent::Publishes(const QString& propName) const {
    return (propName == kInput && PublishesInput()) || (propName == kOutput && PublishesOutput());
}

void TMMDSPComponent::Broadcast(TMMDSPComponent* component, bool linked, const QString& propName) {
    for (TMMDSPComponent* c : Components())
        c->LinkNotify(component, linked, propName);
}

void TMMDSPComponent::LinkNotify(TMMDSPComponent* component, bool linked, const QString& propName) {
    if (!component)
        return;
    // A true linked looks for a stale Input link, false for a stale Output link. The test against
    // the sender's own pointer picks its current partner, so Broadcast must run while the sender's
    // old link is still in place.
    if (linked) {
        if (component == FInput && FInputPropName == propName && component->Publishes(propName) &&
            component->FOutput == this)
            SetInputLink(nullptr, QString());
    } else {
        if (component == FOutput && FOutputPropName == propName && component->Publishes(propName) &&
            component->FInput == this)
            SetOutputLink(nullptr, QString());
    }
}

void TMMDSPComponent::UpdateWaveFormat() {
    if (FDestroying)
        return;
    if (FInput)
        ChangePWaveFormat(FInput->GetPWaveFormat());
    else if (FOutput)
        FOutput->ChangePWaveFormat(GetPWaveFormat());
}

void TMMDSPComponent::SetInput(QObject* value) {
    auto* v = dynamic_cast<TMMDSPComponent*>(value);
    if ((value && !v) || v == FInput || (v && !CanConnectInput(v)))
        return;
    Stop();
    if (FInput) {
        // The old upstream neighbour drops its Output here; LinkNotify compares with FInput, so
        // this comes before FInput is cleared.
        Broadcast(this, false, kInput);
        SetInputLink(nullptr, QString());
        ChangePWaveFormat(nullptr);
    }
    if (v) {
        // Whatever v fed until now loses its Input, before v's Output is overwritten below.
        Broadcast(v, true, kOutput);
        SetInputLink(v, kOutput);
        v->SetOutputLink(this, kInput);
        UpdateWaveFormat();
    }
}

void TMMDSPComponent::SetOutput(QObject* value) {
    auto* v = dynamic_cast<TMMDSPComponent*>(value);
    if ((value && !v) || v == FOutput || (v && !CanConnectOutput(v)))
        return;
    Stop();
    if (FOutput) {
        Broadcast(this, true, kOutput);
        FOutput->ChangePWaveFormat(nullptr);
        SetOutputLink(nullptr, QString());
    }
    if (v) {
        Broadcast(v, false, kInput);
        SetOutputLink(v, kInput);
        v->SetInputLink(this, kOutput);
        UpdateWaveFormat();
    }
}

void TMMDSPComponent::ChangePWaveFormat(const TWaveFormatEx* value) {
    SetPWaveFormat(value);
}

void TMMDSPComponent::SetPWaveFormat(const TWaveFormatEx* value) {
    // Compares addresses, not contents: an equal format at another address is copied anew and
    // stops a started component. With the base GetPWaveFormat, Loaded passes the pointer already
    // held, which skips the copy and just sends the format on.
    if (value != FPWaveFormat.get()) {
        if (FStarted)
            Stop();
        FPWaveFormat = CopyWaveFormat(value);
    }
    if (!FDestroying && FOutput)
        FOutput->ChangePWaveFormat(FPWaveFormat.get());
}

void TMMDSPComponent::SetBufferSize(int value) {
    if (value == FBufferSize)
        return;
    if (FStarted)
        Stop();
    // An open component keeps its FRealBufferSize; the new request counts from the next Open after
    // a Close.
    FBufferSize = value;
}

void TMMDSPComponent::Open() {
    if (FOpened)
        return;
    if (const TWaveFormatEx* f = GetPWaveFormat()) {
        // A format without a block alignment (a damaged stored format) counts bytes.
        const int align = std::max<int>(1, f->nBlockAlign);
        // Rounds down to whole blocks but not below one: 2048 with 6-byte blocks gives 2046, a
        // request of 3 with 4-byte blocks gives 4.
        FRealBufferSize = std::max(FBufferSize - FBufferSize % align, align);
    } else {
        FRealBufferSize = FBufferSize;
    }
    FOpened = true;
}

void TMMDSPComponent::Close() {
    FOpened = false;
}

void TMMDSPComponent::Start() {
    if (FOpened && !FStarted)
        FStarted = true;
}

void TMMDSPComponent::Stop() {
    FStarted = false;
}

void TMMDSPComponent::BufferReady(PMMWaveHdr lpWaveHdr) {
    if (OnBufferReady)
        OnBufferReady(this, lpWaveHdr);
    if (FOutput)
        FOutput->BufferReady(lpWaveHdr);
}

void TMMDSPComponent::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (OnBufferLoad)
        OnBufferLoad(this, lpWaveHdr, MoreBuffers);
    if (FInput)
        FInput->BufferLoad(lpWaveHdr, MoreBuffers);
    if (FOnAfterLoad && lpWaveHdr && lpWaveHdr->dwBytesRecorded != 0)
        FOnAfterLoad(this, lpWaveHdr);
}

void TMMDSPComponent::SetInputLink(TMMDSPComponent* component, const QString& propName) {
    FInput = component;
    FInputPropName = propName.left(20);
}

void TMMDSPComponent::SetOutputLink(TMMDSPComponent* component, const QString& propName) {
    FOutput = component;
    FOutputPropName = propName.left(20);
}

bool TMMDSPComponent::CanConnectInput(QObject* component) {
    auto* c = dynamic_cast<TMMDSPComponent*>(component);
    if (!c || c == this || !(c->PublishesOutput() || c->FProvidesOutput))
        return false;
    // Passes the question down the chain; if c already sits there, its own c == this test refuses.
    // With A feeding B feeding C, giving A the input C gets past A and B and fails at C, so no
    // cycle forms.
    return !FOutput || FOutput->CanConnectInput(c);
}

bool TMMDSPComponent::CanConnectOutput(QObject* component) {
    auto* c = dynamic_cast<TMMDSPComponent*>(component);
    if (!c || c == this || !(c->PublishesInput() || c->FAcceptsInput))
        return false;
    return !FInput || FInput->CanConnectOutput(c);
}

void TMMDSPComponent::Loaded() {
    SetPWaveFormat(GetPWaveFormat());
}

// --- Sound components -------------------------------------------------------------------

TMMDSPComponent* TMMCustomSoundComponent::StartPoint(bool* driven) const {
    // Climbs to the head of the chain, or returns this component when another sound component sits
    // above, because that one drives the plain components between them. The driven flag is set to
    // true but not cleared here, so the caller clears it first.
    const TMMDSPComponent* c = this;
    while (c->Input()) {
        c = c->Input();
        if (dynamic_cast<const TMMCustomSoundComponent*>(c)) {
            if (driven)
                *driven = true;
            return const_cast<TMMCustomSoundComponent*>(this);
        }
    }
    return const_cast<TMMDSPComponent*>(c);
}

TMMCustomSoundComponent* TMMCustomSoundComponent::NextSoundComponent() const {
    for (TMMDSPComponent* c = Output(); c; c = c->Output())
        if (auto* s = dynamic_cast<TMMCustomSoundComponent*>(c))
            return s;
    return nullptr;
}

void TMMCustomSoundComponent::DriveDown(const std::function<void(TMMDSPComponent*)>& op,
                                        bool includeNextSound) {
    // In a chain of source, this, filter and next sound component, op reaches source, filter and,
    // if includeNextSound holds, the next one. This component is skipped because the callers run
    // its base method themselves.
    for (TMMDSPComponent* c = StartPoint(nullptr); c; c = c->Output()) {
        if (c == this)
            continue;
        if (dynamic_cast<TMMCustomSoundComponent*>(c)) {
            if (includeNextSound)
                op(c);
            return;
        }
        op(c);
    }
}

void TMMCustomSoundComponent::Open() {
    FDriven = false;
    StartPoint(&FDriven);
    const int size = BufferSize();
    DriveDown(
        [size](TMMDSPComponent* c) {
            // The size goes in before Open, which derives FRealBufferSize from it.
            c->SetBufferSize(size);
            c->Open();
        },
        true);
    TMMDSPComponent::Open();
}

void TMMCustomSoundComponent::Start() {
    DriveDown([](TMMDSPComponent* c) { c->Start(); }, true);
    TMMDSPComponent::Start();
}

void TMMCustomSoundComponent::Pause() {
    DriveDown([](TMMDSPComponent* c) { c->Pause(); }, true);
    TMMDSPComponent::Pause();
}

void TMMCustomSoundComponent::Restart() {
    DriveDown([](TMMDSPComponent* c) { c->Restart(); }, true);
    TMMDSPComponent::Restart();
}

void TMMCustomSoundComponent::Reset() {
    DriveDown([](TMMDSPComponent* c) { c->Reset(); }, true);
    TMMDSPComponent::Reset();
}

void TMMCustomSoundComponent::Close() {
    if (TMMCustomSoundComponent* next = NextSoundComponent())
        next->Close();
    DriveDown([](TMMDSPComponent* c) { c->Close(); }, false);
    TMMDSPComponent::Close();
}

void TMMCustomSoundComponent::Stop() {
    // The far end stops first: the next sound component with all it drives, then the plain ones,
    // which is why DriveDown leaves it out here.
    if (TMMCustomSoundComponent* next = NextSoundComponent())
        next->Stop();
    DriveDown([](TMMDSPComponent* c) { c->Stop(); }, false);
    TMMDSPComponent::Stop();
}

// --- Chain threads ----------------------------------------------------------------------

TMMDSPThread::TMMDSPThread(TMMCustomSoundComponent* owner) : FOwner(owner) {
    std::lock_guard lock(gListMutex);
    DSPThreadList.push_back(this);
}

TMMDSPThread::~TMMDSPThread() {
    std::lock_guard lock(gListMutex);
    DSPThreadList.erase(std::remove(DSPThreadList.begin(), DSPThreadList.end(), this), DSPThreadList.end());
}

void TMMDSPThread::SynchronizeCall(const std::function<void()>& fn) {
    RunInGuiThread(fn);
}
