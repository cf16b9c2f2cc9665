#include "platform/runtime/Threads.h"

#include "platform/runtime/Application.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <deque>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <vector>

namespace {

struct SyncCall {
    std::function<void()> fn;
    const TThread* origin = nullptr;
    bool done = false;
    std::exception_ptr error;
};

// One queue for every worker's synchronous calls; the condition variable wakes
// waiters when a call is queued, when one is done and when a thread finishes.
std::mutex gMutex;
std::condition_variable gCv;
std::deque<SyncCall*> gQueue;

// Threads whose Execute has returned, in the order they ended, waiting for their end handlers.
std::deque<std::weak_ptr<TThread*>> gEnded;

thread_local const TThread* tCurrentThread = nullptr;
// The threads whose synchronous calls the GUI thread is running right now (nested).
std::vector<const TThread*> gServing;

} // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ServePendingCalls() {
    for (;;) {
        SyncCall* call;
        {
            std::lock_guard lock(gMutex);
            if (gQueue.empty())
                return;
            call = gQueue.front();
            gQueue.pop_front();
        }
        gServing.push_back(call->origin);
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        gServing.pop_back();
        {
            std::lock_guard lock(gMutex);
            call->done = true;
        }
        gCv.notify_all();
    }
}

void RunInGuiThread(const std::function<void()>& fn) {
    if (IsGuiThread()) {
        fn();
        return;
    }
    SyncCall call;
    call.fn = fn;
    call.origin = tCurrentThread;
    {
        // Posted under the lock, so that the GUI thread, which serves the call under it,
        // sees the posted wake-up as made before (Qt's own hand-over is invisible to
        // ThreadSanitizer).
        std::lock_guard lock(gMutex);
        gQueue.push_back(&call);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { ServePendingCalls(); }, Qt::QueuedConnection);
    }
    gCv.notify_all();
    std::unique_lock lock(gMutex);
    gCv.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

TThread::TThread() : FSelf(std::make_shared<TThread*>(this)) {}

TThread::~TThread() {
    *FSelf = nullptr;
    if (FStarted && !FFinished)
        Stop();
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TThread::Start() {
    if (FStarted.exchange(true))
        return;
    FThread = std::thread([this] { Run(); });
    ApplyPriority();
}

void TThread::Run() {
    tCurrentThread = this;
    try {
        Execute();
    } catch (const std::exception& e) {
        FatalException = std::current_exception();
        qWarning("Thread ended by an exception: %s", e.what());
    } catch (...) {
        FatalException = std::current_exception();
        qWarning("Thread ended by an unknown exception");
    }
    QCoreApplication* app = QCoreApplication::instance();
    {
        std::lock_guard lock(gMutex);
        FFinished = true;
        // Without an application object there is no GUI thread to run the end handler in.
        // The GUI thread is only woken; what it runs is handed over under our own lock,
        // and so is the wake-up itself (Qt's own hand-over is invisible to ThreadSanitizer).
        if (app) {
            gEnded.push_back(FSelf);
            QMetaObject::invokeMethod(
                app, [] { RunEndHandlers(); }, Qt::QueuedConnection);
        }
    }
    gCv.notify_all();
}

void TThread::RunEndHandlers() {
    for (;;) {
        std::shared_ptr<TThread*> self;
        {
            std::lock_guard lock(gMutex);
            if (gEnded.empty())
                return;
            self = gEnded.front().lock();
            gEnded.pop_front();
        }
        if (self && *self)
            (*self)->DoTerminate();
    }
}

void TThread::DoTerminate() {
    if (OnTerminate) {
        try {
            OnTerminate(this);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    if (FreeOnTerminate)
        delete this;
}

bool TThread::WaitFor() {
    if (!FStarted)
        return FFinished;
    if (FThread.joinable() && FThread.get_id() == std::this_thread::get_id())
        return false;
    if (IsGuiThread()) {
        for (const TThread* t : gServing)
            if (t == this)
                return false;
        for (;;) {
            ServePendingCalls();
            std::unique_lock lock(gMutex);
            if (FFinished)
                break;
            gCv.wait(lock, [&] { return FFinished || !gQueue.empty(); });
            if (FFinished && gQueue.empty())
                break;
        }
    } else {
        std::unique_lock lock(gMutex);
        gCv.wait(lock, [&] { return FFinished.load(); });
    }
    return true;
}

bool TThread::Stop() {
    Terminate();
    return WaitFor();
}

void TThread::Synchronize(const std::function<void()>& fn) {
    RunInGuiThread(fn);
}

void TThread::SetPriority(TThreadPriority p) {
    FPriority = p;
    if (FStarted && !FFinished)
        ApplyPriority();
}

void TThread::ApplyPriority() {
    // Linux lets an unprivileged process lower a thread's priority but not raise it;
    // requests it refuses are accepted and ignored.
    if (!FThread.joinable())
        return;
    pthread_t handle = FThread.native_handle();
    if (FPriority == tpIdle) {
        sched_param param{};
        pthread_setschedparam(handle, SCHED_IDLE, &param);
    } else {
        sched_param param{};
        pthread_setschedparam(handle, SCHED_OTHER, &param);
    }
}
