/*
 * Builds the scrambling sequence at compile time and XORs it over a sector, eight bytes at a time.
 */
#include "engine/sectors/Scramble.h"

#include <cstring>

namespace {
constexpr std::array<std::uint8_t, ScrambledBytes> MakeSequence() {
    std::array<std::uint8_t, ScrambledBytes> sequence{};
    unsigned shift = 1;
    for (std::uint8_t& byte : sequence) {
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit goes out before the register moves: the seed 1 gives a one, then 14 zero
            // bits follow until the feedback returns, so the first two bytes are 0x01 and 0x80.
            byte |= std::uint8_t((shift & 1) << bit);
            unsigned feedback = (shift ^ (shift >> 1)) & 1;
            shift = (shift >> 1) | (feedback << 14);
        }
    }
    return sequence;
}

constexpr std::array<std::uint8_t, ScrambledBytes> Sequence = MakeSequence();
} // namespace

const std::array<std::uint8_t, ScrambledBytes>& ScramblerSequence() {
    return Sequence;
}

void ScrambleSector(std::uint8_t* sector) {
    std::uint8_t* bytes = sector + 12;
    int i = 0;
    for (; i + 8 <= ScrambledBytes; i += 8) {
        std::uint64_t word, key;
        // Copying with memcpy allows any alignment, and XOR gives the same bytes in either byte
        // order.
        std::memcpy(&word, bytes + i, 8);
        std::memcpy(&key, Sequence.data() + i, 8);
        word ^= key;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < ScrambledBytes; ++i)
        bytes[i] ^= Sequence[std::size_t(i)];
}
