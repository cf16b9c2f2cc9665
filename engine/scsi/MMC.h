#pragma once
// One routine per MMC command the program sends. Each builds its request, sends it
// (repeating a failed command a fixed number of times, 250 ms apart) and returns 0 on
// success and 1 on failure; routines with a Status leave the last outcome in it. They
// keep no state and may be called from any thread; the ASPI layer carries one request
// at a time.

#include "engine/burn/Cache.h"
#include "engine/scsi/DriveData.h"
#include "engine/scsi/SCSIRequest.h"

#include <QString>
#include <cstdint>

// The answer to READ DISC INFORMATION.
struct TDiscInformation {
    std::uint8_t Raw[34] = {}; // the first 34 bytes as received
    std::uint16_t DataLength = 0;
    std::uint8_t Erasable = 0;
    std::uint8_t LastSessionState = 0; // byte 2 AND 0x0C, not shifted
    std::uint8_t DiscStatus = 0;       // byte 2 AND 0x03
    std::uint8_t DiscIDValid = 0, DiscBarCodeValid = 0, UnrestrictedUse = 0;
    std::uint32_t DiscIdentification = 0;
    std::int32_t LastSessionLeadInStart = 0;
    std::int32_t LastPossibleLeadOutStart = 0;
};

// The answer to READ TRACK INFORMATION.
struct TTrackInformation {
    std::uint16_t DataLength = 0;
    std::uint8_t TrackNumber = 0;
    std::uint8_t SessionNumber = 0;
    std::uint8_t Damage = 0, Copy = 0, TrackMode = 0;
    std::uint8_t RT = 0, Blank = 0, Packet = 0, FixedPacket = 0, DataMode = 0;
    std::uint8_t Reserved = 0;
    std::int32_t TrackStartAddress = 0;
    std::int32_t NextWritableAddress = 0;
    std::int32_t FreeBlocks = 0;
    std::int32_t FixedPacketSize = 0;
    std::int32_t TrackSize = 0;
};

using Byte = std::uint8_t;

Byte TestUnitReady(Byte HostAdapter, Byte Target);
Byte AllowMediumRemoval(Byte HostAdapter, Byte Target);
// Buffer: Length bytes, zeroed first.
Byte Inquiry(Byte HostAdapter, Byte Target, std::uint8_t* Buffer, Byte Length);
Byte ModeSense(Byte HostAdapter, Byte Target, Byte PageControl, TSCSIStatus& Status, std::uint16_t Length,
               std::uint8_t* Buffer, Byte Page);
// Warns when Length is 256 or more, zeroes the buffer and senses the page.
Byte ModeSenseChecked(Byte HostAdapter, Byte Target, Byte PageControl, std::uint16_t Length,
                      std::uint8_t* Buffer, Byte Page);
Byte ReadDiscInformation(Byte HostAdapter, Byte Target, TDiscInformation& Info);
Byte ReadTrackInformation(Byte HostAdapter, Byte Target, std::int32_t Track, TTrackInformation& Info);
// Mode: the track's mode name ("Audio", "Mode1", "Mode2"); SubChannel: 0 none, 1 raw
// P-W, 2 Q. Buffer: Length bytes, zeroed first.
Byte ReadCD(Byte HostAdapter, Byte Target, const QString& Mode, TSCSIStatus& Status, std::uint32_t Length,
            std::uint8_t* Buffer, std::uint16_t Count, std::int32_t LBA, Byte SubChannel, bool Raw);
// Format: "TOC", "SESSIONINFO", "TOCFULL", "PMA" or "ATIP" in any case. Buffer: Length
// bytes (1,024 unless told), zeroed first.
constexpr std::uint16_t ReadTOCLength = 1024;
Byte ReadTOC(Byte HostAdapter, Byte Target, const QString& Format, Byte Number, TSCSIStatus& Status,
             std::uint8_t* Buffer, bool Legacy, bool MSF, std::uint16_t Length = ReadTOCLength);
// Sends the write parameters page built from the drive's own copy of it. BurningMode: 1
// raw disc-at-once, 2 session-at-once, 3 track-at-once.
Byte setwriteparams(const TDriveData& Drive, int BurningMode, const QString& TrackMode,
                    const QString& DiscType, bool TestWrite, bool MultiSession);
Byte SendCueSheet(Byte HostAdapter, Byte Target, std::uint8_t* Buffer, TSCSIStatus& Status,
                  std::uint32_t Length);
Byte SendOPC(Byte HostAdapter, Byte Target, TSCSIStatus& Status);
// Speeds in kB/s; 0xFFFF is the drive's maximum.
Byte SetCDSpeed(Byte HostAdapter, Byte Target, std::uint16_t ReadSpeed, TSCSIStatus& Status,
                std::uint16_t WriteSpeed);
// Word: "Stop", "Start", "Eject" or "Load".
Byte StartStopUnit(Byte HostAdapter, Byte Target, const QString& Word);
Byte SynchronizeCache(Byte HostAdapter, Byte Target, TSCSIStatus& Status);
Byte CloseSession(Byte HostAdapter, Byte Target, TSCSIStatus& Status);
Byte WritePacket10(Byte HostAdapter, Byte Target, const TPacket& Packet, TSCSIStatus& Status);
Byte WritePacket12(Byte HostAdapter, Byte Target, const TPacket& Packet, TSCSIStatus& Status);

// Where a mode page starts in a MODE SENSE(10) answer of Size bytes: after the 8-byte
// header and the block descriptors it announces. -1 when the page there is not Page or
// does not fit.
int FindModePage(const std::uint8_t* Answer, int Size, Byte Page);
