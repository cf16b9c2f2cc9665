/*
 * Turns each 4-bit code into a 16-bit sample by adding a table difference to the channel's
 * predictor and then moving its step index. Two difference tables are built once from the IMA step
 * table, and a template flag selects both the table and the overflow rule, wrapping or limiting.
 * The public functions differ in nibble and byte order, and leave the state ready for the next
 * call.
 */
#include "audio/acm/MMAntex.h"

#include "platform/mmsystem/AcmAdpcm.h"

#include <algorithm>
#include <array>

namespace {

using TDiffTable = std::array<std::array<std::int16_t, 8>, 89>;

// D[i][m] = min(32767, ((2m + 1) * step[i]) div 8).
TDiffTable MakeDviTable() {
    // The limit matters in the high rows: step 32767 with m = 7 gives 15 * 32767 / 8 = 61438,
    // which is stored as 32767.
    TDiffTable d{};
    for (int i = 0; i < 89; ++i)
        for (int m = 0; m < 8; ++m)
            d[i][m] = std::int16_t(std::min(32767, (2 * m + 1) * kImaStepTable[i] / 8));
    return d;
}

// Tag 3's table: rows 0, 1 and 88 as that format has them; the others rounded from the step
// table, (2m + 1) * step[i] / 8, wrapped to 16 bits, which reproduces rows 1 and 88.
TDiffTable MakeStepTable() {
    // For step 32767 and m = 4 the rounded value is 36863, which wraps to -28673. Row 0 must be
    // replaced: step 7 with m = 0 would round to 1, where the format has 0.
    TDiffTable e{};
    for (int i = 0; i < 89; ++i)
        for (int m = 0; m < 8; ++m)
            e[i][m] = std::int16_t(std::uint16_t(((2 * m + 1) * kImaStepTable[i] + 4) / 8));
    e[0] = {0, 2, 4, 6, 8, 10, 12, 13};
    e[1] = {1, 3, 5, 7, 9, 11, 13, 15};
    e[88] = {4096, 12288, 20479, 28671, -28673, -20481, -12290, -4098};
    return e;
}

const TDiffTable kDvi = MakeDviTable();
const TDiffTable kStep = MakeStepTable();

// The difference comes from the index as it was before this code; the index moves only afterwards,
// for the next one. At predictor 32000 a difference of 1000 gives 33000, which wraps to -32536 for
// tag 3 and is limited to 32767 for the others.
template <bool Wrap> inline std::int16_t Decode(TStepADPCMState& s, int code) {
    const TDiffTable& table = Wrap ? kStep : kDvi;
    int diff = table[s.Index][code & 7];
    if (code & 8)
        diff = -diff;
    const int sum = s.Predictor + diff;
    s.Predictor = Wrap ? std::int16_t(std::uint16_t(sum)) : std::int16_t(std::clamp(sum, -32768, 32767));
    // The sign bit is masked off, so a code and its negative move the index alike. The clamp keeps
    // the next lookup within the 89 rows: 85 + 8 becomes 88.
    s.Index = std::int16_t(std::clamp(s.Index + kImaIndexTable[code & 7], 0, 88));
    s.LastCode = std::int16_t(code);
    return s.Predictor;
}

template <bool Wrap>
std::int64_t Mono(TStepADPCMState& state, std::int64_t srcBytes, std::int16_t* dst, const std::uint8_t* src) {
    // The state comes from the caller, so an index outside the table restarts at row 0 instead of
    // reading past it.
    if (state.Index < 0 || state.Index > 88)
        state.Index = 0;
    for (std::int64_t i = 0; i < srcBytes; ++i) {
        *dst++ = Decode<Wrap>(state, src[i] >> 4);
        *dst++ = Decode<Wrap>(state, src[i] & 15);
    }
    return std::max<std::int64_t>(srcBytes, 0) * 4;
}

inline void Frame(TStepADPCMStates& s, std::uint8_t byte, std::int16_t*& dst) {
    *dst++ = Decode<false>(s.Left, byte >> 4);
    *dst++ = Decode<false>(s.Right, byte & 15);
}

} // namespace

std::int64_t StepADPCMDecodeMono(TStepADPCMState& state, std::int64_t srcBytes, std::int16_t* dst,
                                 const std::uint8_t* src) {
    return Mono<true>(state, srcBytes, dst, src);
}

std::int64_t StepADPCMDecodeStereo(TStepADPCMStates& state, std::int64_t srcBytes, std::int16_t* dst,
                                   const std::uint8_t* src) {
    for (TStepADPCMState* s : {&state.Left, &state.Right})
        if (s->Index < 0 || s->Index > 88)
            s->Index = 0;
    for (std::int64_t i = 0; i < srcBytes; ++i) {
        *dst++ = Decode<true>(state.Left, src[i] & 15);
        *dst++ = Decode<true>(state.Right, src[i] >> 4);
    }
    return std::max<std::int64_t>(srcBytes, 0) * 4;
}

std::int64_t DVIADPCMDecodeMono(TStepADPCMState& state, std::int64_t srcBytes, std::int16_t* dst,
                                const std::uint8_t* src) {
    return Mono<false>(state, srcBytes, dst, src);
}

std::int64_t DVIADPCMDecodeStereo(TStepADPCMStates& state, std::int64_t srcBytes, std::int16_t* dst,
                                  const std::uint8_t* src) {
    for (TStepADPCMState* s : {&state.Left, &state.Right})
        if (s->Index < 0 || s->Index > 88)
            s->Index = 0;
    std::int64_t i = 0, written = 0;
    if (state.HasCarry && srcBytes > 0) { // the waiting byte is the first of its pair
        Frame(state, src[0], dst);
        Frame(state, state.Carry, dst);
        state.HasCarry = false;
        i = 1;
        written = 8;
    }
    // Bytes A B C decode as B, A, and C is kept. If the next call begins with D, the branch above
    // decodes D, then C. A call that brings a single byte with none waiting returns 0 and only
    // stores it.
    for (; i + 1 < srcBytes; i += 2, written += 8) {
        Frame(state, src[i + 1], dst);
        Frame(state, src[i], dst);
    }
    if (i < srcBytes) {
        state.Carry = src[i];
        state.HasCarry = true;
    }
    return written;
}
