#include "platform/runtime/Threads.h"

#include "platform/runtime/Application.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QThread>
#include <deque>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <vector>

// The exception that ends a thread is handed to its end handler, which reports it; the log
// only notes it.
Q_LOGGING_CATEGORY(lcThreads, "tarnwick.threads", QtWarningMsg)

namespace {

struct SyncCall {
    std::function<void()> fn;
    const TThread* origin = nullptr;
    bool done = false;
    std::exception_ptr error;
};

// The hand-over state lives as long as the process: a worker may still be finishing (and
// signal its end) while the program exits, so it is never destroyed with the statics.
template <typename T> T& Immortal() {
    static T* const value = new T;
    return *value;
}

// One queue for every worker's synchronous calls; the condition variable wakes
// waiters when a call is queued, when one is done and when a thread finishes.
std::mutex& gMutex = Immortal<std::mutex>();
std::condition_variable& gCv = Immortal<std::condition_variable>();
std::deque<SyncCall*>& gQueue = Immortal<std::deque<SyncCall*>>();

// Threads whose Execute has returned, in the order they ended, waiting for their end handlers.
std::deque<std::weak_ptr<TThread*>>& gEnded = Immortal<std::deque<std::weak_ptr<TThread*>>>();
// Calls posted to the GUI thread without waiting, in the order they were posted.
std::deque<std::function<void()>>& gPosted = Immortal<std::deque<std::function<void()>>>();

thread_local const TThread* tCurrentThread = nullptr;
// The threads whose synchronous calls the GUI thread is running right now (nested).
std::vector<const TThread*> gServing;

// The GUI thread's end of every hand-over from other threads. They only wake it, naming
// its method, so that the event Qt queues carries nothing of theirs: what it then runs was
// handed over under gMutex.
class TGuiWaker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TGuiWaker() override;
    Q_INVOKABLE void Wake() {
        ServePendingCalls();
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(gMutex);
                if (gPosted.empty())
                    break;
                fn = std::move(gPosted.front());
                gPosted.pop_front();
            }
            fn();
        }
        TThread::RunEndHandlers();
    }
};

// The waker of the application object, made by the GUI thread as the object is made and
// gone with it; read and replaced only under gMutex.
TGuiWaker* gWaker = nullptr;

TGuiWaker::~TGuiWaker() {
    std::lock_guard lock(gMutex);
    if (gWaker == this)
        gWaker = nullptr;
}

void CreateGuiWaker() {
    auto* waker = new TGuiWaker(QCoreApplication::instance());
    std::lock_guard lock(gMutex);
    gWaker = waker;
}
Q_COREAPP_STARTUP_FUNCTION(CreateGuiWaker)

// Called under gMutex.
void WakeGuiThread() {
    if (gWaker)
        QMetaObject::invokeMethod(gWaker, "Wake", Qt::QueuedConnection);
}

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

void PostToGuiThread(std::function<void()> fn) {
    if (!QCoreApplication::instance()) {
        fn();
        return;
    }
    {
        std::lock_guard lock(gMutex);
        gPosted.push_back(std::move(fn));
        WakeGuiThread();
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
        // Woken under the lock, so that the GUI thread, which serves the call under it,
        // sees the wake-up as made before.
        std::lock_guard lock(gMutex);
        gQueue.push_back(&call);
        WakeGuiThread();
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
        qCInfo(lcThreads, "Thread ended by an exception: %s", e.what());
    } catch (...) {
        FatalException = std::current_exception();
        qCInfo(lcThreads, "Thread ended by an unknown exception");
    }
    QCoreApplication* app = QCoreApplication::instance();
    {
        std::lock_guard lock(gMutex);
        FFinished = true;
        // Without an application object there is no GUI thread to run the end handler in.
        if (app) {
            gEnded.push_back(FSelf);
            WakeGuiThread();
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

#include "Threads.moc"
