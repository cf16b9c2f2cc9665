#pragma once
// The scrambling of data sectors on a CD: bytes 12-2351 of a raw sector are XORed with a
// fixed 2,340-byte sequence, the output of the 15-bit shift register x^15 + x + 1 seeded
// with 1, least significant bit first. Scrambling twice restores the sector.

#include <array>
#include <cstdint>

constexpr int ScrambledBytes = 2340; // bytes 12-2351

const std::array<std::uint8_t, ScrambledBytes>& ScramblerSequence();

// Scrambles (or descrambles) a 2,352-byte sector in place.
void ScrambleSector(std::uint8_t* sector);
