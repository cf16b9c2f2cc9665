#pragma once
// Conversion between two wave formats through the codec layer: finding a path (directly,
// or through PCM intermediates) and running it as a row of streams, each stage feeding the
// next.

#include "audio/wave/WaveFormat.h"
#include "platform/mmsystem/Acm.h"

#include <cstdint>
#include <memory>
#include <vector>

enum TMMConvertQuality { cqHigh, cqLow };

// True when both exist and differ in tag, bits, channels or rate.
bool WaveFormatsDiffer(const TWaveFormatEx* A, const TWaveFormatEx* B);
// A PCM source is copied; otherwise the PCM format its codec decodes to, confirmed by a
// query; Dst stays zero when there is none.
void SuggestPCMFormat(const TWaveFormatEx* Src, TWaveFormatEx& Dst);
bool CanConvertWaveFormat(const TWaveFormatEx* Src, const TWaveFormatEx* Dst, TMMConvertQuality Quality);

// One stream of a conversion. Every stage has buffers of its own: its input holds the bytes
// it kept unconverted from the last step followed by the new bytes.
struct TACMStage {
    TWaveFormatBytes SrcFormat, DstFormat;
    HACMSTREAM Stream = nullptr;
    TACMStreamHeader Header;
    std::vector<std::uint8_t> Input;
    std::vector<std::uint8_t> Output;
    std::uint32_t Kept = 0;
    bool Ended = false; // drained by the end flag since the last reset
};

struct TACMConversion {
    std::uint8_t* SrcBuffer = nullptr; // where callers place source bytes
    std::int32_t ChunkSize = 0;        // source bytes per step, whole source blocks
    std::int32_t DstSize = 0;
    std::int32_t Produced = 0; // bytes the last step gave
    std::int32_t HandedOn = 0; // of them, already passed on
    bool KeptInput = false;    // a stage kept unconverted input in the last step
    bool ConsumedWithoutOutput = false;
    std::vector<std::uint8_t> OwnSource; // the source buffer, when the caller gave none
    std::vector<std::unique_ptr<TACMStage>> Stages;

    // The last stage's output.
    const std::uint8_t* DstBuffer() const;
};
using PACMConversion = TACMConversion*;

// A conversion along the path CanConvertWaveFormat finds, or null. With no source buffer
// the context owns one of four chunks.
PACMConversion ACMConvertCreate(const TWaveFormatEx* Src, const TWaveFormatEx* Dst, std::uint8_t* SrcBuffer,
                                TMMConvertQuality Quality, std::int32_t ChunkSize);
// Converts Bytes (at most a chunk) placed at the start of the source buffer; returns the
// output bytes, or -1 on failure.
std::int32_t ACMConvert(PACMConversion Conversion, std::int32_t Bytes);
// The same at the end of the input: drains the stages, over several calls when needed. A
// call that gives nothing drops whatever partial input the stages still held.
std::int32_t ACMConvertEnd(PACMConversion Conversion, std::int32_t Bytes);
void ACMConvertReset(PACMConversion Conversion);
void ACMConvertFree(PACMConversion& Conversion);
