#pragma once
// The ripper's settings in the registry, under HKEY_CURRENT_USER "Software\Pellinor\Kestrow":
// the copy converter's output format, the drive, its reading set-up, each drive's type and
// the CDDB server. Reading keeps the component's own value for anything missing or
// invalid; every registry failure is ignored.

#include "audio/wave/WaveFormat.h"

#include <QByteArray>
#include <QString>

class TMMCDReader;
class TMMACMConverter;
class TMMCDDB;

constexpr const char* KestrowKey = "\\Software\\Pellinor\\Kestrow";
constexpr int MaxWaveFormatBytes = 1025;

// The stored bytes as a format the copy road can write: at least 16 bytes, its extra size
// matching its length, and reachable from CD audio through the codec layer; null otherwise.
TWaveFormatPtr StoredWaveFormat(const QByteArray& bytes);

struct TKestrowStart {
    int DeviceID = -1; // the drive to choose
};

// Reads "WaveFormat" into the converter, "BlockCount", "CopyMode", "IgnoreSpeed" and every
// "DeviceType" + n into the reader, and "CDDBLocation" into location.
TKestrowStart ReadKestrowSettings(TMMCDReader& reader, TMMACMConverter& converter, QString& location);
void WriteKestrowSettings(const TMMCDReader& reader, const TMMACMConverter& converter, const TMMCDDB& cddb,
                          const QString& location);
