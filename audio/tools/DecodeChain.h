#pragma once
// What the tool windows that decode an audio file into a WAV share: the chain that does
// it (the audio-file source, a trigger pump and the WAVE file it writes), the progress it
// shows, and the texts of their file dialogs.

#include <QString>

class QObject;
class QProgressBar;
class TMMAudioFile;
class TMMTrigger;
class TMMWaveFile;

// The open dialog's filter for any audio file the source reads.
extern const QString AudioFilesFilter;
// The dialog that names a WAV to write.
extern const QString SaveWaveTitle;
extern const QString WaveFilesFilter;

struct TDecodeChain {
    TMMAudioFile* AudioFile;
    TMMTrigger* Trigger;
    TMMWaveFile* WaveFile;
};

// AudioFile -> trigger (buffers of bufferSize bytes, no rest between them) -> WaveFile,
// owned by owner and named for their parts; the file to write need not exist.
TDecodeChain MakeDecodeChain(QObject* owner, int bufferSize, const QString& triggerName);

// The gauge "Gauge" the decode's progress shows in: 0 to 100, empty, 320 pixels wide at least.
QProgressBar* MakeDecodeGauge();

// The source's position as a rounded percentage of its length; 0 for an empty source.
int DecodedPercent(const TMMAudioFile* source);
