/*
 * Hands out handlers that keep a pointer to the log object, which must therefore stay in place as
 * long as they can be called.
 */
#include "support/EventLog.h"

#include <QCoreApplication>
#include <QThread>

std::function<void(QObject*)> TEventLog::Note(const QString& what) {
    return [this, what](QObject*) {
        // One event outside the GUI thread keeps this false from then on.
        AllInGui = AllInGui && QThread::currentThread() == QCoreApplication::instance()->thread();
        Log << what;
    };
}

void TEventLog::Watch(TMMDeviceComponent& device) {
    device.OnStart = Note("start");
    device.OnStop = Note("stop");
    device.OnError = Note("error");
    device.OnClose = Note("close");
}
