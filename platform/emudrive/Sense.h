#pragma once
// Sense data of a CHECK CONDITION, and the exception the emulated drive's command handlers
// throw to end a command with one.

#include <cstdint>

struct TSense {
    std::uint8_t Key = 0, Asc = 0, Ascq = 0;
    bool operator==(const TSense&) const = default;
};

struct ECheckCondition {
    TSense Sense;
};

[[noreturn]] inline void Fail(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) {
    throw ECheckCondition{{key, asc, ascq}};
}
