#pragma once
// The end of the user's session as it reaches a running program: SIGTERM (a logout, a
// shutdown, `kill`), SIGHUP (the terminal or the session went away) and the session
// manager's request to save before it quits. Each request arrives in the GUI thread as a
// call of the program's handler, which ends the program as its own close command does.
// The signals interrupt no system call of any thread: the handlers restart them.

#include <functional>
#include <memory>

class TSessionEndWatch {
public:
    // Watches until destroyed; OnEnd runs in the GUI thread, once per request.
    explicit TSessionEndWatch(std::function<void()> OnEnd);
    ~TSessionEndWatch(); // the signals get their earlier handling back
    TSessionEndWatch(const TSessionEndWatch&) = delete;
    TSessionEndWatch& operator=(const TSessionEndWatch&) = delete;

    // True once a request came while watching (also before the GUI thread has seen it).
    static bool Requested();

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};
