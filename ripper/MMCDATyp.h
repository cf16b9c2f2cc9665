#pragma once
// Minute:second:frame arithmetic of packed MSF values (minute in bits 0-7, second 8-15,
// frame 16-23; no 2-second offset) and the names of the drive families.

#include <QString>
#include <array>
#include <cstdint>

enum TMMCDCopyMode { cmNormal, cmBurst, cmSync };

enum TCDDeviceType {
    dtAUTO,
    dtATAPI,
    dtCYBER,
    dtDEC,
    dtGRUNDIG,
    dtHITACHI,
    dtHP,
    dtIBM,
    dtIMS,
    dtKODAK,
    dtMATSHITA,
    dtMITSUMI,
    dtMP,
    dtMS,
    dtNEC,
    dtPANASONIC,
    dtPHILIPS,
    dtPIONEER,
    dtPLASMON,
    dtPLEXTOR,
    dtRICOH,
    dtSONY,
    dtTOSHIBA,
    dtTEAC,
    dtYAMAHA
};

extern const std::array<const char*, dtYAMAHA + 1> DriveTypeNames;

std::uint32_t MSFToFrames(std::uint32_t MSF);
// Frames as packed MSF; the parts also come back one by one when asked for.
std::uint32_t FramesToMSF(std::uint32_t Frames, std::uint8_t* Minute = nullptr,
                          std::uint8_t* Second = nullptr, std::uint8_t* Frame = nullptr);
std::uint32_t MSFToSeconds(std::uint32_t MSF);
