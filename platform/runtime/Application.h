#pragma once
// The application object of the three programs, the message pump for long work in
// the GUI thread, and the last stop for exceptions that escape an event handler.

#include <QApplication>
#include <exception>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    // An exception escaping a handler is shown to the user, not allowed to end the program.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Handles the window messages that are waiting, then returns. A call made while an
// earlier call is still handling messages returns at once, so handlers that pump
// messages cannot nest without bound.
void ProcessMessages();

// Waits for the next window message (a worker's call to this thread is one) and handles it
// with any others waiting, like ProcessMessages. Returns after at most maxWaitMs when none
// comes. Called inside ProcessMessages' own handling it handles nothing and only sleeps a
// millisecond. A wait loop that calls it sleeps while its worker runs and wakes as soon as
// the worker calls in.
void HandleMessage(int maxWaitMs = 10);

// A modal loop handles messages of its own: while one lives, ProcessMessages pumps again
// even when the loop was entered from a handler that ProcessMessages called, so a wait
// inside the modal window's handlers still sees its workers' calls, its timers and its
// buttons. The earlier state returns when it goes.
class TModalMessageLevel {
public:
    TModalMessageLevel();
    ~TModalMessageLevel();
    TModalMessageLevel(const TModalMessageLevel&) = delete;
    TModalMessageLevel& operator=(const TModalMessageLevel&) = delete;

private:
    int FSavedDepth;
};

// Logs the exception and shows its message in a box.
void HandleException(std::exception_ptr error);

// Runs a handler whose failures are swallowed: an exception ends it where it was thrown,
// is logged for debugging and goes no further.
void RunGuarded(const std::function<void()>& body);
