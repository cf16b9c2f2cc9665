#pragma once
// Where the audio of a RIFF/WAVE file lies and what its "fmt " chunk says it is, so that
// only CD audio (44,100 Hz 16-bit stereo PCM) goes to a disc as it stands. The chunks are
// walked with bounds checks, so a damaged or crafted file can neither hang the walk nor
// give an offset or size outside the file.

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <optional>

struct TWaveData {
    std::int64_t Offset = 0; // first byte of the "data" chunk's payload
    std::int64_t Size = 0;   // bytes of that payload (cut at the end of the file)
    // 44,100 Hz, 16-bit, two channels, PCM (also as WAVE_FORMAT_EXTENSIBLE): the payload's
    // bytes are CD audio as they stand.
    bool CDAudio = false;
    // The format for messages, e.g. "IMA ADPCM, 22,050 Hz, 4-bit, mono".
    QString Format;
};

// The "fmt " and "data" chunks of the open file, in whatever order and among whatever other
// chunks; nothing when the file is not RIFF/WAVE or lacks either chunk.
std::optional<TWaveData> ReadWaveData(QIODevice& file);

// The refusal of a WAV that is not CD audio: names the file and its format.
QString NotCDAudioText(const QString& fileName, const TWaveData& wave);
