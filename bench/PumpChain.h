#pragma once
// Pumps a chain source through the trigger into a WAV file, as the tool windows do, and
// waits for its end in the GUI thread's event loop, which serves the pump's calls into the
// GUI thread as they come, without spinning a core. Returns the error that ended the run, if any.

#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMWave.h"

#include <QEventLoop>

inline QString PumpToWav(TMMDSPComponent& source, const QString& out, int bufferSize = 32768) {
    TMMTrigger trigger;
    trigger.SetBufferSize(bufferSize);
    trigger.SetInput(&source);
    TMMWaveFile sink;
    sink.SetInput(&trigger);
    sink.Wave()->FileMustExist = false;
    sink.Wave()->SetFileName(out);
    bool stopped = false;
    QEventLoop loop;
    trigger.OnStop = [&](QObject*) {
        stopped = true;
        loop.quit();
    };
    trigger.Start();
    if (!stopped)
        loop.exec();
    trigger.Close();
    return trigger.LastError();
}
