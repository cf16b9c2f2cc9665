/*
 * Unpacks and converts packed disc times through the CDDA layer and holds the drive names.
 */
#include "ripper/MMCDATyp.h"

#include "platform/cdda/MMCDDA.h"

// The order must follow TCDDeviceType, as a type's value is the index of its name.
const std::array<const char*, dtYAMAHA + 1> DriveTypeNames = {
    "AutoDetect", "ATAPI",    "CYBER",   "DEC",  "GRUNDIG", "HITACHI", "HP",        "IBM",     "IMS",
    "KODAK",      "MATSHITA", "MITSUMI", "MP",   "MS",      "NEC",     "PANASONIC", "PHILIPS", "PIONEER",
    "PLASMON",    "PLEXTOR",  "RICOH",   "SONY", "TOSHIBA", "TEAC",    "YAMAHA"};

std::uint32_t MSFToFrames(std::uint32_t MSF) {
    return CddaFrames(MSF);
}

std::uint32_t FramesToMSF(std::uint32_t Frames, std::uint8_t* Minute, std::uint8_t* Second,
                          std::uint8_t* Frame) {
    const std::uint32_t msf = CddaMsf(Frames);
    if (Minute)
        *Minute = std::uint8_t(msf & 0xFF);
    if (Second)
        *Second = std::uint8_t((msf >> 8) & 0xFF);
    if (Frame)
        *Frame = std::uint8_t((msf >> 16) & 0xFF);
    return msf;
}

std::uint32_t MSFToSeconds(std::uint32_t MSF) {
    // The frame part is dropped, not rounded: 0x0A1903 is minute 3, second 25, frame 10 and gives
    // 205.
    return (MSF & 0xFF) * 60 + ((MSF >> 8) & 0xFF);
}
