#pragma once
// The recorder's window over the libdvdnav player with no drives, for the generated
// discs, on a paced virtual clock that the test runs a few times faster than real time; the
// sound goes to the null device.

#include "dvdrecorder/DVDXS.h"
#include "platform/dvd/DVDPlayer.h"
#include "platform/dvd/DVDVideoWindow.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/PacedClock.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <thread>

struct TDiscRig {
    QTemporaryDir NoDrives; // a device folder without drives
    TPacedClock Clock;      // only the test moves it: the player and the meter capture wait for it
    TScriptedDialogs Dialogs;
    TSolvane Window{[this] { return std::make_unique<TDVDPlayer>(NoDrives.path()); }};

    TDiscRig() { SetWaveBackend(TWaveBackend::Null); }
    ~TDiscRig() { SetWaveBackend(TWaveBackend::Auto); }

    // Serves the window while the clock moves 5 ms per real millisecond or so, until the
    // condition holds or ms of clock have passed.
    template <class Pred> bool RunUntil(Pred done, std::uint64_t ms = 30000) {
        const std::uint64_t end = GetTickCount64() + ms;
        while (!done()) {
            if (GetTickCount64() >= end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Sleep(5);
        }
        return true;
    }
    QImage Picture() {
        auto* video = static_cast<TDVDVideoWindow*>(Window.DVDGraph.Navigator().VideoWindow());
        return video->Picture();
    }
    bool Shows(QRgb colour) {
        const QImage p = Picture();
        if (p.isNull())
            return false;
        const QRgb at = p.pixel(p.width() / 2, p.height() / 2);
        return std::abs(qRed(at) - qRed(colour)) < 40 && std::abs(qGreen(at) - qGreen(colour)) < 40 &&
               std::abs(qBlue(at) - qBlue(colour)) < 40;
    }
};
