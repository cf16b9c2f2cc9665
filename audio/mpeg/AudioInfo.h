#pragma once
// What a file's own bytes tell about its MPEG audio: the first frame (confirmed by the
// header of the frame after it), a "Xing" frame count, the ID3v1 tag, the file's size,
// date and attributes, and the duration in whole seconds expressed in ms.

#include "audio/mpeg/MpegFrameHdr.h"
#include "audio/tags/ID3Tags.h"

#include <QIODevice>
#include <QString>
#include <cstdint>

class TAudioInfo {
public:
    TMpegFrameHdr Header;         // the first frame
    std::int64_t FirstFrame = -1; // from where the scan began; -1 none
    bool VBR = false;             // a "Xing" frame was found
    TID3v1Tag Tag;
    std::int64_t Duration = 0;      // ms
    std::int64_t ScanLimit = 10240; // bytes searched for the first frame
    std::int64_t FileSize = -1;
    std::int32_t FileDate = -1;
    int FileAttr = 0;

    void Clear();
    // Raises the stream's file error when the file cannot be opened; a blank name only
    // clears.
    void LoadFromFile(const QString& fileName);
    // Reads size bytes from the stream's position (at most what remains).
    void LoadFromStream(QIODevice& stream, std::int64_t size);
};

// The offset of the "Xing" text inside a frame: after the side information, which
// depends on the version and on mono.
int XingOffset(int version, bool mono);
