#pragma once
// WAV files of the formats people meet, made by sox and ffmpeg from one half-second
// stereo tone, with what a reader of the "fmt " chunk should make of each.

#include <QString>
#include <vector>

struct TWavSample {
    QString Path;
    bool CDAudio;   // 44,100 Hz 16-bit stereo PCM, plain or as WAVE_FORMAT_EXTENSIBLE
    QString Format; // the format's text in messages
};

// Makes the files in the folder (once per call).
std::vector<TWavSample> MakeWavSamples(const QString& folder);
