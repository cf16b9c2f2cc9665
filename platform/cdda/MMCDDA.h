#pragma once
// The CD audio library of the ripper: the drives of the shared drive list, their discs'
// tables of contents, CD-Text and ISRC codes, play, speeds, door and lock, and CD audio in
// plain, burst (sequential blocks) and synchronised (jitter-corrected) copies. Every call
// answers 0 on success or an error code that cdda_GetErrorText turns into text.
//
// Linux has no drive letters: the drives get D, E, F... in list order.

#include "platform/cdda/CdDrive.h"

#include <QString>
#include <array>
#include <cstdint>

struct TCddaLibrary;
using TCddaHandle = TCddaLibrary*;

// The interface a caller of this library is written against; cdda_Init refuses others.
constexpr std::uint32_t CddaInterface = 0x0110;

enum TCddaError : int {
    CDDA_OK = 0,
    CDDA_INVALID_HANDLE = 1,
    CDDA_INVALID_DEVICE,
    CDDA_NOT_READY,
    CDDA_READ_ERROR,
    CDDA_NOT_SUPPORTED,
    CDDA_NOT_OPEN,
    CDDA_INVALID_PARAMETER,
    CDDA_REMOVAL_PREVENTED,
    CDDA_NO_COPY,
    CDDA_WRONG_INTERFACE,
    CDDA_COPY_ENDED,
    CDDA_DRIVE_LIST,
    CDDA_COMMAND_FAILED,
};

// MCI modes of cdda_GetDeviceStatus.
enum : int { CDDA_MODE_NOT_READY = 524, CDDA_MODE_STOP = 525, CDDA_MODE_PLAY = 526, CDDA_MODE_OPEN = 530 };

// Packed MSF values (minute in bits 0-7, second 8-15, frame 16-23) and frames.
std::uint32_t CddaFrames(std::uint32_t msf);
std::uint32_t CddaMsf(std::uint32_t frames);

struct TCddaTrackEntry {
    std::uint32_t Number = 0;
    std::uint32_t Start = 0;  // packed MSF, with the 2-second offset of the first track
    std::uint32_t Length = 0; // packed MSF
    std::uint8_t Type = 0;    // 1 audio
    std::uint32_t CopyFlag = 0;
    std::uint32_t PreEmphasis = 0;
};
struct TCddaTrackList {
    std::uint32_t Count = 0; // 0: no valid table of contents
    std::array<TCddaTrackEntry, 100> Entries;
};

constexpr std::uint8_t CDDA_CAP_READ_ISRC = 0x20;
struct TCddaDeviceCaps {
    std::uint8_t Flags = 0;
    std::uint16_t MaxReadSpeed = 0; // kB/s
    std::uint16_t CurrentReadSpeed = 0;
};

// CD-Text: entry 0 the disc, entry k track k.
struct TCddaTextBlock {
    std::array<TCdTextEntry, 101> Entries;
};
struct TCddaTextBlocks {
    std::array<TCddaTextBlock*, 7> Blocks{};
};

int cdda_Version();
// value: CddaInterface in, the initialisation result out; flag: the "/G" flag, returned.
TCddaHandle cdda_Init(std::uint32_t& value, bool& flag);
void cdda_Done(TCddaHandle& handle);
int cdda_GetNumDevices(TCddaHandle handle);
int cdda_GetDeviceName(TCddaHandle handle, int index, QString& name);
int cdda_GetDriveLetter(TCddaHandle handle, int index, char& letter);
int cdda_SetDeviceID(TCddaHandle handle, int id);
int cdda_SetDeviceType(TCddaHandle handle, int type, int reserved);
// mode 0 normal, 1 reading.
int cdda_OpenDevice(TCddaHandle handle, int mode);
int cdda_CloseDevice(TCddaHandle handle);
int cdda_GetDeviceReady(TCddaHandle handle);
int cdda_GetDeviceStatus(TCddaHandle handle);
int cdda_GetDeviceCaps(TCddaHandle handle, TCddaDeviceCaps& caps);
int cdda_ReadTOC(TCddaHandle handle, TCddaTrackList& list);
int cdda_ReadCDText(TCddaHandle handle, TCddaTextBlocks& blocks);
void cdda_FreeCDText(TCddaHandle handle, TCddaTextBlocks& blocks);
int cdda_ReadISRC(TCddaHandle handle, int track, QString& isrc);
// kB/s; 0xFFFF: the drive's default.
int cdda_SetSpeed(TCddaHandle handle, int kbs);
int cdda_LockMedia(TCddaHandle handle, bool lock);
int cdda_LoadMedia(TCddaHandle handle, bool load);
int cdda_GetCurrentTrack(TCddaHandle handle);
int cdda_PlayAudio(TCddaHandle handle, std::uint32_t startMsf, std::uint32_t lengthMsf);
int cdda_StopAudio(TCddaHandle handle);
// count frames from the frame address first (LSN) on.
int cdda_ReadAudio(TCddaHandle handle, void* buffer, std::int32_t first, int count);
// Copies of [first, first + count) in blocks of blockCount frames; each read delivers the
// next block (the last one may be shorter).
int cdda_InitBurstCopy(TCddaHandle handle, int blockCount, std::int32_t first, std::int32_t count);
int cdda_ReadAudioBurst(TCddaHandle handle, void* buffer);
int cdda_DoneBurstCopy(TCddaHandle handle);
int cdda_InitSyncCopy(TCddaHandle handle, int blockCount, std::int32_t first, std::int32_t count);
int cdda_ReadAudioSync(TCddaHandle handle, void* buffer);
int cdda_DoneSyncCopy(TCddaHandle handle);
// 0 and the text of the result, or non-zero when the library has none.
int cdda_GetErrorText(int result, QString& text);
