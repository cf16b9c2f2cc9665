#pragma once
// Logs the events of audio devices and chain members, and whether each came in the GUI
// thread, as their users rely on.

#include "audio/chain/MMDevice.h"

#include <QStringList>
#include <functional>

struct TEventLog {
    QStringList Log;
    bool AllInGui = true;

    // A handler that notes the event under that name.
    std::function<void(QObject*)> Note(const QString& what);
    // Notes a device's start, stop, error and close.
    void Watch(TMMDeviceComponent& device);
    bool Stopped() const { return Log.contains("stop"); }
};
