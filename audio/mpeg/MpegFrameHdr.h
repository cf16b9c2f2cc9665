#pragma once
// One 4-byte MPEG audio frame header: version, layer, bit rate, sample rate, frame length
// and the header's flags, decoded from the file's bytes.

#include <QString>
#include <cstdint>

class TMpegFrameHdr {
public:
    std::uint8_t Header[4] = {};
    bool Valid = false;
    int Version = 0;    // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 reserved
    int BitRate = 0;    // kbit/s; 0 free format, -1 not valid
    int SampleRate = 0; // Hz; -1 not valid
    int FrameLen = 0;   // bytes of the whole frame, padding included

    // False (and nothing changed) with fewer than 4 bytes; else decodes them and
    // answers Valid.
    bool Decode(const std::uint8_t* buffer, std::int64_t length);
    // The first offset holding a valid header, -1 when none; the fields keep the last
    // candidate tried.
    std::int64_t FindFrame(const std::uint8_t* buffer, std::int64_t count);

    bool HasSync() const { return Header[0] == 255 && Header[1] >= 224; }
    int Layer() const; // 1, 2, 3; 0 reserved
    QString VersionText() const;
    QString LayerText() const;
    bool CRCExists() const { return !(Header[1] & 1); }
    int BitRateBps() const { return BitRate * 1000; }
    bool Padding() const { return Header[2] >> 1 & 1; }
    int PaddingLen() const { return Padding() ? (Layer() == 1 ? 4 : 1) : 0; }
    int ChannelMode() const { return Header[3] >> 6; } // 0 stereo, 1 joint, 2 dual, 3 mono
    int ModeExtension() const { return Header[3] >> 4 & 3; }
    QString ChannelModeExtText() const;
    bool Copyright() const { return Header[3] >> 3 & 1; }
    bool Original() const { return Header[3] >> 2 & 1; }
    int Emphasis() const { return Header[3] & 3; }
    // The most frames of this stream that bytes can hold: no frame is shorter than one at
    // the lowest bit rate of its version and layer. 0 when the header is not valid.
    std::int64_t MostFrames(std::int64_t bytes) const;
    // PCM samples per channel in one frame; 0 when the layer is reserved.
    int SamplesPerFrame() const;
};
