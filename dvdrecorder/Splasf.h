#pragma once
// The recorder's splash window: a picture with "Loading Engine.." that gains a dot every
// 900 ms, closing itself after seven seconds. Its timers keep the runtime's clock.

#include <QDialog>

class QLabel;
class TClockTimer;

// Timer2's ticks since the splash came up.
extern int SplashTicks;

class TSplashC : public QDialog {
public:
    explicit TSplashC(QWidget* owner = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    TClockTimer* Timer1; // closes the window
    TClockTimer* Timer2; // adds a dot

    void Timer1Timer();
    void Timer2Timer();
};
