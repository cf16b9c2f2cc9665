#pragma once
// WAV files of any format for codec tests: read through the project's WAVE reader, written
// whole with a given format record.

#include "platform/mmsystem/WaveFormatEx.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TWavData {
    QByteArray Format; // the record with its extra bytes
    QByteArray Data;
    const TWaveFormatEx& Fmt() const { return *reinterpret_cast<const TWaveFormatEx*>(Format.constData()); }
};

// An empty result (no format) when the file cannot be read.
TWavData ReadWav(const QString& path);
void WriteWav(const QString& path, const QByteArray& format, const QByteArray& data);
QByteArray FormatRecord(const TWaveFormatEx& f);

// 16-bit samples of little-endian bytes.
std::vector<std::int16_t> Samples16(const QByteArray& bytes);
// Signal to noise of b against a (over the shorter length) in dB.
double SnrDb(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b);
