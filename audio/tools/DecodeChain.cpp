/*
 * Wires a file source, a trigger and a WAVE writer into a pipeline by chaining their inputs and
 * turns the source's position into a percentage, while naming the files and starting the trigger
 * stay with the caller.
 */
#include "audio/tools/DecodeChain.h"

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/Named.h"

#include <QProgressBar>
#include <cmath>

const QString AudioFilesFilter = QStringLiteral(
    "All Audio Files (*.wav;*.mp?;*.atx)|*.wav;*.mp2;*.mp3;*.atx|Wave Files (*.wav)|*.wav|MPEG Audio Files "
    "(*.mp?)|*.mp2;*.mp3;|Antex MPEG Files (*.atx)|*.atx");
const QString SaveWaveTitle = QStringLiteral("Save Wave File");
const QString WaveFilesFilter = QStringLiteral("Wave-Files(*.wav)|*.wav");

TDecodeChain MakeDecodeChain(QObject* owner, int bufferSize, const QString& triggerName) {
    TDecodeChain chain{new TMMAudioFile(owner), new TMMTrigger(owner), new TMMWaveFile(owner)};
    chain.AudioFile->setObjectName("AudioFile");
    chain.Trigger->setObjectName(triggerName);
    chain.Trigger->SetInput(chain.AudioFile);
    chain.Trigger->SetBufferSize(bufferSize);
    chain.Trigger->Interval = 0;
    chain.WaveFile->setObjectName("WaveFile");
    chain.WaveFile->Wave()->FileMustExist = false;
    chain.WaveFile->SetInput(chain.Trigger);
    return chain;
}

QProgressBar* MakeDecodeGauge() {
    auto* gauge = Named(new QProgressBar, "Gauge");
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setMinimumWidth(320);
    return gauge;
}

int DecodedPercent(const TMMAudioFile* source) {
    const std::int64_t length = source->Length();
    // The conversion to double comes before the multiplication by 100, so a large 64-bit position
    // cannot overflow. Halves round away from zero: position 1 of length 8 is 12.5 and gives 13.
    return length > 0 ? int(std::lround(double(source->GetPosition()) * 100.0 / double(length))) : 0;
}
