#pragma once
// The rip library: reads ranges of CD audio from the active drive of the shared drive list,
// through paranoia's jitter correction or with plain reads, converted to one of six PCM
// formats. Its state (the active drive, the parameter block, the table of contents and the
// open rip) is one for the whole process. Calls that return a status answer 1 for failure.
//
// A chunk that stays unreadable after a few retries is reported (status 1, with its byte
// count) and skipped; a chunk in which paranoia mended jitter reports status 3, its first
// and last sector being the jitter positions; the last chunk of a range reports 4.

#include <cstdint>

enum : int { CR_OK = 0, CR_ERROR = 1, CR_JITTER = 3, CR_DONE = 4 };

// The drive parameters as one packed block of 13 bytes: drive type, read method, speed
// method, endian, enable mode (a byte each), density and ATAPI flag (32 bits each).
#pragma pack(push, 1)
struct TCRDriveTable {
    std::uint8_t DriveType = 0;
    std::uint8_t ReadMethod = 0;
    std::uint8_t SetSpeed = 0;
    std::uint8_t Endian = 1; // little-endian
    std::uint8_t EnableMode = 0;
    std::int32_t Density = 0;
    std::int32_t Atapi = 0;
};
#pragma pack(pop)
static_assert(sizeof(TCRDriveTable) == 13);

struct TCDROMParams {
    std::int32_t SpeedFactor = 0;       // 0: the drive's default
    std::int32_t JitterCorrection = -1; // -1 on, 0 off
    TCRDriveTable DriveTable;
    std::uint8_t OutputFormat = 0; // 0..5: stereo/mono at 44,100, 22,050 and 11,025 Hz
};

struct TCRTocEntry {
    std::int32_t StartSector = 0; // LSN
    std::uint8_t Flag = 0;        // 0x10 audio, else the data track's control bits
    std::uint8_t TrackNumber = 0; // 0xAA for the lead-out
};

constexpr int CR_SectorsPerChunk = 26;
constexpr int CR_MaxRetries = 3;

// Bytes one CD sector becomes in an output format (0 for none).
int CR_BytesPerSector(int outputFormat);
// Converts frames of CD audio (2,352 bytes each) into the output format: (L+R)/2 for mono,
// the average of two or four samples for the lower rates. Returns the bytes written.
int CR_Convert(const std::uint8_t* cd, int frames, int outputFormat, std::uint8_t* out);

int CR_GetCDRipVersion();
int CR_Init();
int CR_GetCDROMParameters(TCDROMParams* params);
int CR_SetCDROMParameters(const TCDROMParams* params);
int CR_GetActiveCDROM();
int CR_SetActiveCDROM(int drive);
int CR_ReadToc();
int CR_GetNumTocEntries();
// Entry index (0-based); the entry after the last track is the lead-out.
TCRTocEntry CR_GetTocEntry(int index);
// Opens a rip of the sectors start..end (inclusive); bufferSize: the largest byte count one
// chunk may deliver.
int CR_OpenRipper(std::int32_t* bufferSize, std::int32_t start, std::int32_t end);
int CR_RipChunk(std::uint8_t* buffer, std::int32_t* bytes);
int CR_GetPercentCompleted();
int CR_GetNumberOfJitterErrors();
void CR_GetLastJitterErrorPosition(std::int32_t* first, std::int32_t* last);
int CR_CloseRipper();
