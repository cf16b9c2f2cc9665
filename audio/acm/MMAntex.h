#pragma once
// The 4-bit step-table ADPCM family: tag 3 with its own difference table, whose sums wrap
// around, and tags 51 and 518 with the IMA/DVI tables, whose sums are limited. Every call
// starts from the state it is given and leaves its final state there, so a stream decodes
// the same in any number of calls.

#include <cstdint>

// One channel: the last code, the step index (0..88) and the predictor.
struct TStepADPCMState {
    std::int16_t LastCode = 0;
    std::int16_t Index = 0;
    std::int16_t Predictor = 0;
};

// Both channels, and for tags 51/518 stereo a byte waiting for its partner (its pair is
// decoded together).
struct TStepADPCMStates {
    TStepADPCMState Left, Right;
    bool HasCarry = false;
    std::uint8_t Carry = 0;
};

// Tag 3. Mono: two samples per byte, high nibble first. Stereo: one frame per byte, low
// nibble left. Both return the destination bytes, 4 per source byte.
std::int64_t StepADPCMDecodeMono(TStepADPCMState& state, std::int64_t srcBytes, std::int16_t* dst,
                                 const std::uint8_t* src);
std::int64_t StepADPCMDecodeStereo(TStepADPCMStates& state, std::int64_t srcBytes, std::int16_t* dst,
                                   const std::uint8_t* src);
// Tags 51 and 518. Mono as tag 3. Stereo: bytes in pairs, the second first, each one frame
// with the high nibble left; an odd last byte waits in the state for the next call.
std::int64_t DVIADPCMDecodeMono(TStepADPCMState& state, std::int64_t srcBytes, std::int16_t* dst,
                                const std::uint8_t* src);
std::int64_t DVIADPCMDecodeStereo(TStepADPCMStates& state, std::int64_t srcBytes, std::int16_t* dst,
                                  const std::uint8_t* src);
