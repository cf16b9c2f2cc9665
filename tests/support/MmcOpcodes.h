#pragma once
// The operation codes of the MMC commands that tests look for in a drive's command log, and the
// size of a raw CD sector as a burn writes it.

#include <cstdint>

constexpr std::uint8_t OpTestUnitReady = 0x00, OpStartStop = 0x1B, OpPreventAllow = 0x1E, OpWrite10 = 0x2A,
                       OpSynchronizeCache = 0x35, OpReadDiscInfo = 0x51, OpReadTrackInfo = 0x52,
                       OpSendOpc = 0x54, OpModeSelect = 0x55, OpClose = 0x5B, OpSendCueSheet = 0x5D,
                       OpWrite12 = 0xAA, OpSetCdSpeed = 0xBB;

constexpr int Sector = 2352;
