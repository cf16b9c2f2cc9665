#pragma once
// Pumps a chain source through the trigger into a WAV file, as the tool windows do, and
// waits for its end in the GUI thread. Returns the error that ended the run, if any.

#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/Threads.h"

#include <QCoreApplication>
#include <QThread>

inline QString PumpToWav(TMMDSPComponent& source, const QString& out) {
    TMMTrigger trigger;
    trigger.SetBufferSize(32768);
    trigger.SetInput(&source);
    TMMWaveFile sink;
    sink.SetInput(&trigger);
    sink.Wave()->FileMustExist = false;
    sink.Wave()->SetFileName(out);
    bool stopped = false;
    trigger.OnStop = [&](QObject*) { stopped = true; };
    trigger.Start();
    while (!stopped) {
        ServePendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::yieldCurrentThread();
    }
    trigger.Close();
    return trigger.LastError();
}
