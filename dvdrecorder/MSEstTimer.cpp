/*
 * Measures time from the mark FStart, with the QTimer's active state alone serving as the enabled
 * flag.
 */
#include "dvdrecorder/MSEstTimer.h"

#include "platform/runtime/Clock.h"

TMSEstTimer::TMSEstTimer(QObject* owner) : QObject(owner) {
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

void TMSEstTimer::SetEnabled(bool value) {
    // Switching on again while on keeps the first start time, so the elapsed count does not
    // restart.
    if (value == Enabled())
        return;
    if (value) {
        FStart = GetTickCount64();
        FTimer.start();
    } else {
        FTimer.stop();
    }
}

std::uint64_t TMSEstTimer::Elapsed() const {
    return Enabled() ? GetTickCount64() - FStart : 0;
}

void TMSEstTimer::Tick() {
    if (Enabled() && OnTimer)
        OnTimer(Elapsed());
}
