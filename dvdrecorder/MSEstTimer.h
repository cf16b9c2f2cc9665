#pragma once
// An elapsed-time timer: switched on, it notes the runtime clock's time and then reports,
// at every interval, how long it has been on.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TMSEstTimer : public QObject {
public:
    explicit TMSEstTimer(QObject* owner = nullptr);

    int Interval() const { return FTimer.interval(); }
    void SetInterval(int ms) { FTimer.setInterval(ms); }
    bool Enabled() const { return FTimer.isActive(); }
    void SetEnabled(bool value);
    // Milliseconds since it was switched on (0 while off).
    std::uint64_t Elapsed() const;
    // Reports the elapsed time now, as a tick does.
    void Tick();

    std::function<void(std::uint64_t elapsedMs)> OnTimer;

private:
    QTimer FTimer;
    std::uint64_t FStart = 0;
};
