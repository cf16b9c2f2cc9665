#pragma once
// What the program knows of one CD drive: its address, its name, its capabilities, the
// write modes it accepts and its speeds. One record per drive, entered into DriveList and,
// for recorders, into RecorderList. Copies of a record share its speed lists and its copy
// of the write parameters page, which never change after the bus scan.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One speed of a drive's list: "Max" or "<n>x", with the speed in kB/s (0xFFFF for "Max").
struct TSpeedEntry {
    QString Text;
    std::uint16_t Speed = 0;
    bool operator==(const TSpeedEntry&) const = default;
};
using TSpeedList = std::vector<TSpeedEntry>;

// Size of a drive's copy of its write parameters page answer.
constexpr int ModePageSize = 255;
using TModePage = std::array<std::uint8_t, ModePageSize>;

struct TDriveData {
    std::uint8_t CapabilitiesRead = 0;
    std::uint8_t CanRecord = 0;
    std::uint8_t SAOSupported = 0;
    std::uint8_t DAOSupported = 0;
    std::uint8_t TAOSupported = 0;
    std::shared_ptr<const TSpeedList> ReadSpeeds;
    std::shared_ptr<const TSpeedList> WriteSpeeds;
    std::uint8_t HostAdapter = 0;
    std::uint8_t Target = 0;
    QString VendorID;
    QString ProductID;
    QString ProductRevision;
    std::uint8_t PageLength = 0;
    std::uint8_t Method2 = 0, CDRWRead = 0, CDRRead = 0;
    std::uint8_t TestWrite = 0, CDRWWrite = 0, CDRWrite = 0;
    // Page byte 4 bit 7: the recorder pauses a write whose data stops coming instead of
    // ruining the disc, when the write parameters ask for it.
    std::uint8_t BufferUnderrunFree = 0;
    std::uint8_t MultiSession = 0, Mode2Form2 = 0, Mode2Form1 = 0, DigitalPort2 = 0, DigitalPort1 = 0,
                 Composite = 0, AudioPlay = 0;
    std::uint8_t ReadBarCode = 0, UPC = 0, ISRC = 0, C2Pointers = 0, RWDeinterleaved = 0, RWSupported = 0,
                 CDDAStreamAccurate = 0, CDDACommands = 0;
    std::uint8_t Eject = 0, PreventJumper = 0, LockState = 0, Lock = 0;
    std::uint8_t SoftwareSlotSelection = 0, SupportsDiscPresent = 0, SeparateChannelMute = 0,
                 SeparateVolumeLevels = 0;
    QString LoadingMechanism; // three "0"/"1" characters
    std::uint16_t VolumeLevels = 0;
    std::uint16_t BufferSize = 0; // KB
    std::uint16_t CurrentReadSpeed = 0;
    QString BCKLength; // two "0"/"1" characters
    std::uint8_t LSBF = 0, RCK = 0, BCK = 0;
    std::uint16_t MaxWriteSpeedKB = 0;
    std::uint16_t MaxReadSpeedKB = 0;
    std::int16_t MaxWriteSpeed = -1; // in units of 176 kB/s; -1 when not reported
    std::int16_t MaxReadSpeed = -1;
    std::uint16_t CurrentWriteSpeed = 0;
    // The drive's answer to MODE SENSE of the write parameters page, header included.
    std::shared_ptr<TModePage> ModePage;
};
