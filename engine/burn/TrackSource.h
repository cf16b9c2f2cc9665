#pragma once
// The data of one layout track as a burn reads it: its bytes in its file from the track's
// offset, or the CD audio an MP3 decodes to. Only the track's own bytes are read (a WAV's
// trailing chunks or the rest of an image never end up in a sector); what the last sector
// lacks is zeros.

#include "engine/burn/GetMP3DecodedData.h"
#include "engine/layout/WexcombeCETypes.h"

#include <QFile>
#include <cstdint>
#include <memory>

class TTrackSource {
public:
    // Opens the track's file (an ".mp3" in any letter case through the decoder) past its
    // first SkipSectors sectors. False when it cannot be opened.
    bool Open(const TTrackImageData& Track, std::int32_t SkipSectors = 0);
    // Fills Bytes bytes at Data with the next bytes of the track, zeros once they are used
    // up. False when the file or the stream fails before that.
    bool Read(std::uint8_t* Data, int Bytes);
    // True once every byte of the track has been read.
    bool Exhausted() const { return FLeft == 0; }
    // Closes the file or the stream; false when that failed. Later calls do nothing.
    bool Close();

    // Tests: the next close of the named track file fails, as a close on a failing disk
    // or share does.
    static void FailNextClose(const QString& FileName);

private:
    QString FFileName;
    QFile FFile;
    std::unique_ptr<TGetMP3DecodedData> FMp3;
    std::int64_t FLeft = 0;
};
