/*
 * Turns SIGTERM, SIGHUP and Qt's commit-data request into calls of one handler in the GUI thread.
 * The signal handler only sets a flag and writes a byte to a pipe; a socket notifier reads that
 * pipe from the event loop and calls the handler. Pipe and flag belong to the whole process, hence
 * one watch at a time.
 */
#include "platform/runtime/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {
// The signal handler only writes a byte into this pipe; the GUI thread reads it.
int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gRequested = 0;
constexpr int Signals[] = {SIGTERM, SIGHUP};

extern "C" void OnSignal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    gRequested = 1;
    const char byte = char(signal);
    // The pipe is non-blocking: when it is full the byte is dropped, and those still unread wake
    // the notifier anyway.
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

struct TSessionEndWatch::TPrivate {
    std::function<void()> OnEnd;
    std::unique_ptr<QSocketNotifier> Notifier;
    QMetaObject::Connection CommitData;
    struct sigaction Previous[std::size(Signals)] = {};
};

TSessionEndWatch::TSessionEndWatch(std::function<void()> OnEnd) : d(std::make_unique<TPrivate>()) {
    if (gPipe[0] >= 0)
        throw std::logic_error("one session end watch at a time");
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the session's end");
    gRequested = 0;
    d->OnEnd = std::move(OnEnd);
    d->Notifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(d->Notifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        bool any = false;
        // Empties the pipe, so signals that piled up before this point give one call together.
        while (read(gPipe[0], bytes, sizeof bytes) > 0)
            any = true;
        if (any)
            d->OnEnd();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        d->CommitData = QObject::connect(app, &QGuiApplication::commitDataRequest, [this](QSessionManager&) {
            gRequested = 1;
            d->OnEnd();
        });
    // Installed last, once the pipe that OnSignal writes to exists.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &action, &d->Previous[i]);
}

TSessionEndWatch::~TSessionEndWatch() {
    // The old handlers return first, since OnSignal needs the pipe closed below.
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &d->Previous[i], nullptr);
    QObject::disconnect(d->CommitData);
    d->Notifier.reset();
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

bool TSessionEndWatch::Requested() {
    return gRequested != 0;
}
