/*
 * Runs small lambdas as worker threads and checks how they work together with the GUI thread. The
 * test body is itself the GUI thread: workers hand it calls through Synchronize and block until
 * these have run, which needs the test to serve them, through WaitUntil or WaitFor. End handlers
 * run there too, after Execute has returned or thrown. Results are mostly plain locals, since the
 * blocking hand-over orders the accesses; values that threads poll are atomic.
 */
#include "platform/runtime/Threads.h"
#include "support/Gui.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

namespace {

// The GUI thread is the one the application object lives in, so an application object must exist
// before this is called.
bool InGui() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A thread whose Execute is the lambda it was given. Synchronize is made public here so that the
// lambdas, which are not members, can call it on the object they receive.
class TLambdaThread : public TThread {
public:
    explicit TLambdaThread(std::function<void(TLambdaThread&)> body) : FBody(std::move(body)) {}
    using TThread::Synchronize;
    ~TLambdaThread() override {
        if (Destroyed)
            *Destroyed = true;
    }
    // When set, the destructor writes true through it, so the flag must outlive the thread object.
    // Null means that nobody is watching.
    bool* Destroyed = nullptr;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaThread&)> FBody;
};

} // namespace

TEST(Threads, SynchronizeRunsInGuiAndEndHandlersFollowTheOrderThreadsEnd) {
    QStringList log;
    std::atomic<int> turn{0};
    bool allInGui = true;
    std::vector<std::unique_ptr<TLambdaThread>> threads;
    // Thread 1 has turn 0, thread 2 has turn 1 and thread 0 has turn 2, so both the synchronous
    // calls and the ends must come in the order 1, 2, 0, unlike the order of starting.
    const int order[3] = {2, 0, 1}; // thread i ends in turn order[i]
    for (int i = 0; i < 3; ++i) {
        threads.push_back(std::make_unique<TLambdaThread>([&, i](TLambdaThread& self) {
            while (turn != order[i])
                std::this_thread::yield();
            // The log has no lock: it is written only inside synchronous calls and end handlers,
            // which are expected to run in the GUI thread.
            self.Synchronize([&, i] {
                allInGui = allInGui && InGui();
                log << QString("sync %1").arg(i);
            });
        }));
        // The next thread's turn comes once this one has ended: a thread that is let go while
        // the previous one is still winding down may end first.
        threads.back()->OnTerminate = [&, i](TThread*) {
            allInGui = allInGui && InGui();
            log << QString("end %1").arg(i);
            ++turn;
        };
    }
    for (auto& t : threads)
        t->Start();
    // Three synchronous calls and three end handlers make six entries.
    ASSERT_TRUE(WaitUntil([&] { return log.size() == 6; }));
    EXPECT_TRUE(allInGui);
    EXPECT_EQ(log.filter("sync"), (QStringList{"sync 1", "sync 2", "sync 0"}));
    EXPECT_EQ(log.filter("end"), (QStringList{"end 1", "end 2", "end 0"}));
    // Each end handler comes after that thread's last synchronous call.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(log.indexOf(QString("sync %1").arg(i)), log.indexOf(QString("end %1").arg(i)));
}

TEST(Threads, GuiWaitServesABlockedWorker) {
    int served = 0;
    TLambdaThread worker([&](TLambdaThread& self) {
        for (int i = 0; i < 50; ++i)
            self.Synchronize([&] { ++served; });
    });
    worker.Start();
    EXPECT_TRUE(worker.WaitFor()); // no event loop runs here: WaitFor itself serves
    EXPECT_EQ(served, 50);
    EXPECT_TRUE(worker.Finished());
}

TEST(Threads, StopFromInsideItsOwnSynchronousCallDoesNotJoin) {
    bool stopResult = true;
    int rounds = 0;
    // The body needs the thread's address to call Stop on it, so the pointer is filled in after
    // construction and before Start.
    TLambdaThread* worker = nullptr;
    TLambdaThread thread([&](TLambdaThread& self) {
        while (!self.Terminated()) {
            ++rounds;
            // Stop runs in the GUI thread while the worker is blocked on this very call, so
            // joining here would deadlock. It returns false instead and marks the thread
            // terminated, and the loop ends after one round.
            self.Synchronize([&] { stopResult = worker->Stop(); });
        }
    });
    worker = &thread;
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
    EXPECT_FALSE(stopResult);
    EXPECT_EQ(rounds, 1);
}

TEST(Threads, FreeOnTerminateDeletesAfterTheEndHandler) {
    bool destroyed = false, handled = false;
    // The thread deletes itself, so it is allocated with new and the pointer must not be used once
    // it has been started.
    auto* thread = new TLambdaThread([](TLambdaThread&) {});
    thread->Destroyed = &destroyed;
    thread->FreeOnTerminate = true;
    // Becomes true only if the destructor has not yet run when the handler is called.
    thread->OnTerminate = [&](TThread*) { handled = !destroyed; };
    thread->Start();
    ASSERT_TRUE(WaitUntil([&] { return destroyed; }));
    EXPECT_TRUE(handled);
}

TEST(Threads, ExceptionsEndExecuteOrReturnToTheCaller) {
    bool carried = false, ended = false;
    TLambdaThread thread([&](TLambdaThread& self) {
        try {
            // An exception thrown in the GUI thread comes back out of Synchronize in the worker
            // with its type and text kept.
            self.Synchronize([] { throw std::runtime_error("in gui"); });
        } catch (const std::runtime_error& e) {
            carried = std::string(e.what()) == "in gui";
        }
        // This one leaves Execute. It is held in FatalException and the end handler is still
        // called.
        throw std::runtime_error("in worker");
    });
    thread.OnTerminate = [&](TThread*) { ended = true; };
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    EXPECT_TRUE(carried);
    EXPECT_TRUE(thread.FatalException != nullptr);
}

TEST(Threads, SynchronizeInTheGuiThreadRunsAtOnceAndUnstartedThreadsAreQuiet) {
    bool ran = false;
    RunInGuiThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    bool destroyed = false;
    {
        // Never started: the priority must be remembered without a running thread, and the
        // destructor must not wait for one.
        auto thread = std::make_unique<TLambdaThread>([](TLambdaThread&) {});
        thread->Destroyed = &destroyed;
        thread->SetPriority(tpIdle);
        EXPECT_EQ(thread->Priority(), tpIdle);
    }
    EXPECT_TRUE(destroyed);
}

TEST(Threads, IdlePriorityIsAcceptedWhileRunning) {
    std::atomic<bool> go{false};
    TLambdaThread thread([&](TLambdaThread&) {
        // Keeps the worker alive until the second priority change has been made on a running
        // thread.
        while (!go)
            std::this_thread::yield();
    });
    thread.SetPriority(tpIdle);
    thread.Start();
    thread.SetPriority(tpHighest); // refused by Linux for normal users: accepted, ignored
    go = true;
    EXPECT_TRUE(thread.WaitFor());
}
