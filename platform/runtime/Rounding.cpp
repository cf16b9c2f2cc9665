/*
 * Truncates, then compares twice the remainder with the denominator: 5/2 stays 2, 7/2 becomes 4.
 */
#include "platform/runtime/Rounding.h"

std::int64_t RoundDivHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    std::int64_t twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (quotient & 1)))
        ++quotient;
    return quotient;
}
