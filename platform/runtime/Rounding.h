#pragma once
// Whole numbers of a division as the programs show and count them: sector counts of a file,
// percentages of a burn.

#include <cstdint>

// numerator / denominator rounded to nearest, ties to even (denominator > 0, numerator >= 0).
std::int64_t RoundDivHalfEven(std::int64_t numerator, std::int64_t denominator);
