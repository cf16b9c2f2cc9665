#include "platform/runtime/ClockTimer.h"

#include "platform/runtime/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

// Every clock timer of the program, served by one Qt timer that wakes when the next one is
// due. A virtual clock moves without telling anyone, so while one is in place the Qt
// timer also looks at it every few milliseconds.
class TClockTimers {
public:
    static TClockTimers& Instance() {
        static TClockTimers timers;
        return timers;
    }

    void Add(TClockTimer* timer) { FTimers.push_back(timer); }
    void Remove(TClockTimer* timer) { std::erase(FTimers, timer); }

    void Arm() {
        if (!QCoreApplication::instance())
            return; // the program is ending
        const TClockTimer* next = nullptr;
        for (const TClockTimer* t : FTimers)
            if (t->FActive && (!next || t->FDue < next->FDue))
                next = t;
        QTimer* wake = Wake();
        if (!next) {
            wake->stop();
            return;
        }
        const std::uint64_t now = GetTickCount64();
        std::uint64_t wait = next->FDue > now ? next->FDue - now : 0;
        if (!RealClock())
            wait = std::min<std::uint64_t>(wait, VirtualPollMs);
        wake->start(int(std::min<std::uint64_t>(wait, 1u << 30)));
    }

    std::uint64_t NextOrder() { return ++FOrders; }

private:
    static constexpr int VirtualPollMs = 5;

    QTimer* Wake() {
        if (!FWake) {
            FWake = new QTimer(QCoreApplication::instance());
            FWake->setSingleShot(true);
            FWake->setTimerType(Qt::PreciseTimer);
            QObject::connect(FWake, &QTimer::timeout, [this] { Serve(); });
        }
        return FWake;
    }

    // Fires the timers that are due, earliest first. A tick that comes late does not make
    // up for the ones it missed. A handler may run a loop of its own, stop or delete any
    // timer: the list is looked at afresh for every tick.
    void Serve() {
        const std::uint64_t now = GetTickCount64();
        for (;;) {
            TClockTimer* due = nullptr;
            for (TClockTimer* t : FTimers)
                if (t->FActive && t->FDue <= now &&
                    (!due || t->FDue < due->FDue || (t->FDue == due->FDue && t->FOrder < due->FOrder)))
                    due = t;
            if (!due)
                break;
            due->FDue += std::uint64_t(due->FInterval);
            if (due->FDue <= now)
                due->FDue = now + std::uint64_t(due->FInterval);
            Arm();
            emit due->timeout();
        }
        Arm();
    }

    std::vector<TClockTimer*> FTimers;
    QPointer<QTimer> FWake;
    std::uint64_t FOrders = 0;
};

TClockTimer::TClockTimer(QObject* owner) : QObject(owner) {
    TClockTimers::Instance().Add(this);
}

TClockTimer::~TClockTimer() {
    TClockTimers::Instance().Remove(this);
    if (FActive)
        TClockTimers::Instance().Arm();
}

void TClockTimer::setInterval(int milliseconds) {
    FInterval = std::max(1, milliseconds);
    if (FActive)
        start();
}

void TClockTimer::start() {
    FActive = true;
    FDue = GetTickCount64() + std::uint64_t(FInterval);
    FOrder = TClockTimers::Instance().NextOrder();
    TClockTimers::Instance().Arm();
}

void TClockTimer::stop() {
    FActive = false;
    TClockTimers::Instance().Arm();
}
