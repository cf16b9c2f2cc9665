#pragma once
// Worker threads the way the programs use them: created without running, given their
// fields and their end handler, then started. Workers reach the user interface only
// through Synchronize, which runs a call in the GUI thread and blocks until it has run.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// True in the thread that owns the QApplication (or when none exists yet).
bool IsGuiThread();

// Runs fn in the GUI thread and waits until it has run; runs it at once when called
// in the GUI thread or when no application object exists. An exception thrown by fn
// is carried back to the caller.
void RunInGuiThread(const std::function<void()>& fn);

// Runs fn in the GUI thread later, without waiting, after the calls posted before it; at
// once when no application object exists.
void PostToGuiThread(std::function<void()> fn);

// Runs, in the GUI thread, the synchronous calls that workers are waiting on.
void ServePendingCalls();

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute in a new thread; a thread starts once.
    void Start();
    // Asks Execute to end; Execute polls Terminated().
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // True once Execute has returned.
    bool Finished() const { return FFinished; }

    // Waits until Execute has returned. In the GUI thread it keeps serving the
    // synchronous calls of every worker meanwhile. Called from inside one of this
    // thread's own synchronous calls it cannot wait (the thread is blocked on us):
    // it returns false at once. Returns true when the thread has finished.
    bool WaitFor();
    // Terminate, then WaitFor.
    bool Stop();

    // Runs, in the GUI thread, the end handlers of the threads that have ended since, in the
    // order they ended (the runtime calls it when woken).
    static void RunEndHandlers();

    void SetPriority(TThreadPriority p);
    TThreadPriority Priority() const { return FPriority; }

    // Runs in the GUI thread after Execute returns, in the order the threads end.
    std::function<void(TThread*)> OnTerminate;
    // Deletes the thread object after its end handler has run.
    bool FreeOnTerminate = false;
    // The exception that ended Execute, if any.
    std::exception_ptr FatalException;

protected:
    virtual void Execute() = 0;
    void Synchronize(const std::function<void()>& fn);

private:
    void Run();
    void DoTerminate();
    void ApplyPriority();

    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FStarted{false};
    std::atomic<TThreadPriority> FPriority{tpNormal};
    std::shared_ptr<TThread*> FSelf;
};
