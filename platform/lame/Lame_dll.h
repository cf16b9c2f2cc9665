#pragma once
// The encoder interface of the programs: one stream per encoded file, opened from a
// 331-byte configuration record, fed chunk by chunk, flushed and closed. Backed by
// libmp3lame. Every call but beVersion answers a result code, 0 meaning success.

#include <cstddef>
#include <cstdint>

using BE_ERR = uint32_t;
using HBE_STREAM = uint32_t;

constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

constexpr uint32_t BE_CONFIG_LAME = 256;
constexpr uint32_t BE_CONFIG_VERSION = 1;

// Channel modes of the record (and of the component's Mode setting).
constexpr int32_t BE_MP3_MODE_STEREO = 0;
constexpr int32_t BE_MP3_MODE_JSTEREO = 1;
constexpr int32_t BE_MP3_MODE_DUALCHANNEL = 2;
constexpr int32_t BE_MP3_MODE_MONO = 3;

// Quality presets of the record.
constexpr uint32_t BE_QUALITY_NORMAL = 0;
constexpr uint32_t BE_QUALITY_LOW = 1;
constexpr uint32_t BE_QUALITY_HIGH = 2;
constexpr uint32_t BE_QUALITY_VOICE = 3;

#pragma pack(push, 1)
// The LAME form of the configuration, little-endian. Flags are 0 for off and nonzero
// for on. The input channel count lives in the first reserved word: 0 means "as Mode
// implies" (one for mono, two otherwise), which is what headerless input uses; WAVE
// input names its own, and Mode then chooses the output.
struct TBeConfig {
    uint32_t dwConfig = BE_CONFIG_LAME;
    uint32_t dwStructVersion = BE_CONFIG_VERSION;
    uint32_t dwStructSize = 331;
    uint32_t dwSampleRate = 44100; // of the input
    uint32_t dwReSampleRate = 0;   // of the output; 0 lets the encoder decide
    int32_t nMode = BE_MP3_MODE_STEREO;
    uint32_t dwBitrate = 128;    // kbit/s: constant, or the minimum with VBR
    uint32_t dwMaxBitrate = 320; // kbit/s: the VBR maximum
    uint32_t nPreset = BE_QUALITY_NORMAL;
    uint32_t dwMpegVersion = 1;
    uint32_t dwPsyModel = 0;
    uint32_t dwEmphasis = 0;
    int32_t bPrivate = 0;
    int32_t bCRC = 0;
    int32_t bCopyright = 0;
    int32_t bOriginal = 0;
    int32_t bWriteVBRHeader = 0;
    int32_t bEnableVBR = 0;
    int32_t nVBRQuality = 4;
    uint32_t dwInputChannels = 0;
    uint8_t btReserved[251] = {};
};
#pragma pack(pop)
static_assert(sizeof(TBeConfig) == 331, "the configuration record is 331 bytes");

// The version record; the first four bytes are what callers rely on.
struct TBeVersion {
    uint8_t DLLMajorVersion = 0; // of this interface
    uint8_t DLLMinorVersion = 0;
    uint8_t MajorVersion = 0; // of the encoding engine
    uint8_t MinorVersion = 0;
    char EngineVersion[32] = {};
    char HomePage[128] = {};
};

void beVersion(TBeVersion* version);

// Opens a stream. Announces how many 16-bit values (all channels together) one
// beEncodeChunk call takes, and the size the output buffer of every call must have.
BE_ERR beInitStream(const TBeConfig* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream);

// Encodes nSamples 16-bit values (interleaved when the input has two channels) into
// output, which holds the announced buffer size; written receives the bytes produced.
BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t nSamples, const int16_t* samples, uint8_t* output,
                     uint32_t* written);

// Flushes the last frames into output (the announced buffer size).
BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* written);

BE_ERR beCloseStream(HBE_STREAM stream);

// After beDeinitStream of a stream that writes a VBR header: the finished header frame,
// which replaces the stream's first frame (the stream emitted a placeholder of the same
// size there). length is 0 when the stream writes none.
BE_ERR beGetLameTagFrame(HBE_STREAM stream, uint8_t* buffer, uint32_t size, uint32_t* length);
