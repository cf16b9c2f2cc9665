#pragma once
// A window timer that keeps the runtime's clock (Clock.h) instead of Qt's: real time in
// the programs, a test's virtual clock in tests, so a window whose timers pace what the
// user sees (a splash that counts its seconds) can be driven step by step. Timers that
// fall due together fire in the order of their due times. GUI thread only.

#include <QObject>
#include <cstdint>

class TClockTimer : public QObject {
    Q_OBJECT
public:
    explicit TClockTimer(QObject* owner = nullptr);
    ~TClockTimer() override;

    // Milliseconds between ticks, at least 1.
    void setInterval(int milliseconds);
    int interval() const { return FInterval; }
    // The first tick comes one interval after the start; a running timer starts over.
    void start();
    void stop();
    bool isActive() const { return FActive; }

signals:
    void timeout();

private:
    friend class TClockTimers;
    int FInterval = 1;
    bool FActive = false;
    std::uint64_t FDue = 0;
    std::uint64_t FOrder = 0; // among timers due at the same moment, the one started first
};
