/*
 * Offers the CD drives as functions on a handle that report result codes. A caller makes a handle,
 * selects a drive, opens the device and then reads either directly or as a copy: an init call sets
 * the range, and each read call delivers the next block until the range has ended. The handle
 * carries the selected drive, the disc hold and the one copy that can run at a time. Selected and
 * ReadyDrive check the handle first, and InitCopy and CopyBlock do the work of both copy kinds,
 * burst straight from the drive and sync through paranoia.
 */
#include "platform/cdda/MMCDDA.h"

#include "platform/cdda/CdParanoia.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

struct TCddaLibrary {
    bool Flag = false;
    int Device = -1;
    // Declared before Reading and so destroyed after it, because a drive must outlive its hold
    // token.
    std::shared_ptr<TCdDrive> Drive;
    std::map<int, int> Types;
    bool Opened = false;
    std::shared_ptr<void> Reading; // the disc held while the device is open for reading
    enum class TCopy { None, Burst, Sync } Copy = TCopy::None;
    int BlockCount = 1;
    // Frames still to be copied, [Next, End).
    std::int32_t Next = 0, End = 0;
    // Set only while a sync copy runs.
    std::unique_ptr<TCdParanoiaReader> Paranoia;
};

namespace {

// Absolute disc time starts two seconds (2 * 75 frames) before LSN 0.
constexpr int MsfOffset = 150;

// Callers return early on any non-zero result, so CDDA_OK has to stay zero.
int Selected(TCddaHandle h) {
    if (!h)
        return CDDA_INVALID_HANDLE;
    return h->Drive ? CDDA_OK : CDDA_INVALID_DEVICE;
}

int ReadyDrive(TCddaHandle h) {
    if (const int r = Selected(h))
        return r;
    return h->Drive->Ready() ? CDDA_OK : CDDA_NOT_READY;
}

void EndCopy(TCddaHandle h) {
    h->Copy = TCddaLibrary::TCopy::None;
    h->Paranoia.reset();
}

// Leaves the drive selected, so the device can be opened again without another cdda_SetDeviceID.
void CloseDevice(TCddaHandle h) {
    EndCopy(h);
    h->Opened = false;
    h->Reading.reset();
}

int InitCopy(TCddaHandle h, TCddaLibrary::TCopy kind, int blockCount, std::int32_t first,
             std::int32_t count) {
    if (const int r = ReadyDrive(h))
        return r;
    if (!h->Opened)
        return CDDA_NOT_OPEN;
    if (blockCount <= 0 || count < 0 || first < 0)
        return CDDA_INVALID_PARAMETER;
    // The checks come first, so a call refused by them leaves a running copy alone. From here on
    // the old copy is gone, even if the new one fails to open.
    EndCopy(h);
    h->BlockCount = blockCount;
    h->Next = first;
    h->End = first + count;
    if (kind == TCddaLibrary::TCopy::Sync) {
        h->Paranoia = std::make_unique<TCdParanoiaReader>(h->Drive);
        if (!h->Paranoia->Open(first, h->End)) {
            h->Paranoia.reset();
            return CDDA_READ_ERROR;
        }
    }
    // Set last: after a failed Open the handle has no copy, and reads answer CDDA_NO_COPY. A count
    // of 0 is accepted and ends at the first read.
    h->Copy = kind;
    return CDDA_OK;
}

// Delivers the next block into buffer, which needs room for BlockCount frames of CdFrameBytes
// each. The last block may be shorter: 100 frames in blocks of 27 come as 27, 27, 27 and 19, the
// rest of the buffer stays untouched, and only the fifth call returns CDDA_COPY_ENDED.
int CopyBlock(TCddaHandle h, TCddaLibrary::TCopy kind, void* buffer) {
    if (const int r = Selected(h))
        return r;
    if (h->Copy != kind)
        return CDDA_NO_COPY;
    if (h->Next >= h->End)
        return CDDA_COPY_ENDED;
    const int n = std::min<std::int32_t>(h->BlockCount, h->End - h->Next);
    bool ok = true;
    if (kind == TCddaLibrary::TCopy::Burst) {
        ok = h->Drive->ReadAudio(buffer, h->Next, n);
    } else {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (int i = 0; i < n; ++i) {
            bool corrected = false;
            // ReadFrame stands before "&& ok" so that it runs for every frame of the block, even
            // after one failed; the reader's position would otherwise fall behind Next.
            ok = h->Paranoia->ReadFrame(out + std::size_t(i) * CdFrameBytes, corrected) && ok;
        }
    }
    // Moves on after a failed read too, so the next call continues with the following block
    // instead of repeating this one.
    h->Next += n;
    return ok ? CDDA_OK : CDDA_READ_ERROR;
}

} // namespace

// The lowest byte holds minutes, the next seconds, the third frames: 0x00000200 is 2 seconds, or
// 150 frames.
std::uint32_t CddaFrames(std::uint32_t msf) {
    return ((msf >> 16) & 0xFF) + ((msf >> 8) & 0xFF) * 75 + (msf & 0xFF) * 4500;
}

// The inverse of CddaFrames: 4650 frames are 1 minute, 2 seconds and 0 frames, packed as
// 0x00000201.
std::uint32_t CddaMsf(std::uint32_t frames) {
    return ((frames / 4500) & 0xFF) | (((frames / 75) % 60) << 8) | ((frames % 75) << 16);
}

int cdda_Version() {
    return 0x0110;
}

// value brings in the interface the caller expects and takes back the result. A handle is returned
// even when that is an error, so the caller must pass it to cdda_Done in any case. A wrong
// interface hides a drive list error.
TCddaHandle cdda_Init(std::uint32_t& value, bool& flag) {
    auto* h = new TCddaLibrary;
    h->Flag = flag;
    const bool known = value == CddaInterface;
    const QString listError = TCdDriveList::Instance().ListError();
    value = !known ? CDDA_WRONG_INTERFACE : listError.isEmpty() ? CDDA_OK : CDDA_DRIVE_LIST;
    return h;
}

void cdda_Done(TCddaHandle& handle) {
    if (handle)
        CloseDevice(handle);
    delete handle;
    // Clearing the caller's handle makes a second call do nothing.
    handle = nullptr;
}

int cdda_GetNumDevices(TCddaHandle handle) {
    return handle ? TCdDriveList::Instance().Count() : 0;
}

int cdda_GetDeviceName(TCddaHandle handle, int index, QString& name) {
    if (!handle)
        return CDDA_INVALID_HANDLE;
    const auto drive = TCdDriveList::Instance().Drive(index);
    if (!drive)
        return CDDA_INVALID_DEVICE;
    name = drive->Name();
    return CDDA_OK;
}

int cdda_GetDriveLetter(TCddaHandle handle, int index, char& letter) {
    if (!handle)
        return CDDA_INVALID_HANDLE;
    // Letters run from D to Z, so index 22 is the last that has one; a drive beyond it can still
    // be selected by index.
    if (index < 0 || index >= TCdDriveList::Instance().Count() || index > 'Z' - 'D')
        return CDDA_INVALID_DEVICE;
    letter = char('D' + index);
    return CDDA_OK;
}

int cdda_SetDeviceID(TCddaHandle handle, int id) {
    if (!handle)
        return CDDA_INVALID_HANDLE;
    auto drive = TCdDriveList::Instance().Drive(id);
    if (!drive)
        return CDDA_INVALID_DEVICE;
    // Comes after the lookup, so an invalid id keeps the old drive open, and before Drive is
    // replaced, so the hold is let go while its drive still exists. Selecting the same drive again
    // closes it as well.
    CloseDevice(handle);
    handle->Device = id;
    handle->Drive = std::move(drive);
    return CDDA_OK;
}

int cdda_SetDeviceType(TCddaHandle handle, int type, int) {
    if (const int r = Selected(handle))
        return r;
    if (type < 0 || type > 24)
        return CDDA_INVALID_PARAMETER;
    handle->Types[handle->Device] = type; // recorded only: Linux reads every drive alike
    return CDDA_OK;
}

int cdda_OpenDevice(TCddaHandle handle, int mode) {
    if (const int r = Selected(handle))
        return r;
    if (mode != 0 && mode != 1)
        return CDDA_INVALID_PARAMETER;
    handle->Opened = true;
    // Mode 0 takes no hold, so an emulated disc file may be closed between two reads.
    if (mode == 1)
        handle->Reading = handle->Drive->Hold();
    return CDDA_OK;
}

int cdda_CloseDevice(TCddaHandle handle) {
    if (const int r = Selected(handle))
        return r;
    CloseDevice(handle);
    return CDDA_OK;
}

int cdda_GetDeviceReady(TCddaHandle handle) {
    return ReadyDrive(handle);
}

int cdda_GetDeviceStatus(TCddaHandle handle) {
    if (Selected(handle))
        return 0;
    // Asked before Ready(), which is false for an open door too and would hide the reason.
    if (handle->Drive->DoorOpen())
        return CDDA_MODE_OPEN;
    if (!handle->Drive->Ready())
        return CDDA_MODE_NOT_READY;
    return handle->Drive->PlayState() == TCdPlayState::Playing ? CDDA_MODE_PLAY : CDDA_MODE_STOP;
}

int cdda_GetDeviceCaps(TCddaHandle handle, TCddaDeviceCaps& caps) {
    if (const int r = Selected(handle))
        return r;
    int maximum = 0, current = 0;
    if (!handle->Drive->Speeds(maximum, current))
        return CDDA_NOT_SUPPORTED;
    caps = {};
    caps.Flags = handle->Drive->SupportsIsrc() ? CDDA_CAP_READ_ISRC : 0;
    // The fields have 16 bits; a faster speed is reported as 0xFFFF instead of wrapping round.
    caps.MaxReadSpeed = std::uint16_t(std::clamp(maximum, 0, 0xFFFF));
    caps.CurrentReadSpeed = std::uint16_t(std::clamp(current, 0, 0xFFFF));
    return CDDA_OK;
}

int cdda_ReadTOC(TCddaHandle handle, TCddaTrackList& list) {
    // Cleared first, so that a failed call leaves an empty list.
    list.Count = 0;
    if (const int r = ReadyDrive(handle))
        return r;
    TCdToc toc;
    // A disc with more tracks than the list can hold is an error; it is not cut short.
    if (!handle->Drive->ReadToc(toc) || toc.Tracks.size() > list.Entries.size())
        return CDDA_READ_ERROR;
    for (std::size_t i = 0; i < toc.Tracks.size(); ++i) {
        const TCdTrack& t = toc.Tracks[i];
        // The start is an absolute time and gets the offset, the length does not: a track at LSN 0
        // with 15000 frames starts at 00:02:00 and lasts 03:20:00.
        list.Entries[i] = {std::uint32_t(t.Number),          CddaMsf(std::uint32_t(t.Start + MsfOffset)),
                           CddaMsf(std::uint32_t(t.Length)), std::uint8_t(t.Audio ? 1 : 0),
                           t.CopyPermitted ? 1u : 0u,        t.PreEmphasis ? 1u : 0u};
    }
    list.Count = std::uint32_t(toc.Tracks.size());
    return CDDA_OK;
}

int cdda_ReadCDText(TCddaHandle handle, TCddaTextBlocks& blocks) {
    if (const int r = ReadyDrive(handle))
        return r;
    // Deletes what an earlier call left, so the pointers in blocks must be null or come from this
    // function. The new block belongs to the caller until cdda_FreeCDText.
    cdda_FreeCDText(handle, blocks);
    std::vector<TCdTextEntry> entries;
    if (!handle->Drive->ReadCdText(entries))
        return CDDA_NOT_SUPPORTED;
    auto* block = new TCddaTextBlock;
    std::copy_n(entries.begin(), std::min(entries.size(), block->Entries.size()), block->Entries.begin());
    blocks.Blocks[0] = block;
    return CDDA_OK;
}

void cdda_FreeCDText(TCddaHandle, TCddaTextBlocks& blocks) {
    for (TCddaTextBlock*& block : blocks.Blocks) {
        delete block;
        block = nullptr;
    }
}

// A track without an ISRC and a track number the disc lacks give the same result, as both come
// back empty.
int cdda_ReadISRC(TCddaHandle handle, int track, QString& isrc) {
    if (const int r = ReadyDrive(handle))
        return r;
    isrc = handle->Drive->Isrc(track);
    return isrc.isEmpty() ? CDDA_NOT_SUPPORTED : CDDA_OK;
}

int cdda_SetSpeed(TCddaHandle handle, int kbs) {
    if (const int r = Selected(handle))
        return r;
    if (kbs <= 0 || kbs > 0xFFFF)
        return CDDA_INVALID_PARAMETER;
    return handle->Drive->SetSpeed(kbs) ? CDDA_OK : CDDA_COMMAND_FAILED;
}

int cdda_LockMedia(TCddaHandle handle, bool lock) {
    if (const int r = Selected(handle))
        return r;
    return handle->Drive->Lock(lock) ? CDDA_OK : CDDA_COMMAND_FAILED;
}

int cdda_LoadMedia(TCddaHandle handle, bool load) {
    if (const int r = Selected(handle))
        return r;
    // Checked before the copy is ended, so a locked door leaves the copy running.
    if (!load && handle->Drive->Locked())
        return CDDA_REMOVAL_PREVENTED;
    // The disc may change once the door moves, so a copy does not carry on across it; the device
    // itself stays open.
    EndCopy(handle);
    return handle->Drive->LoadMedia(load) ? CDDA_OK : CDDA_COMMAND_FAILED;
}

int cdda_GetCurrentTrack(TCddaHandle handle) {
    if (ReadyDrive(handle))
        return -1;
    return handle->Drive->CurrentTrack();
}

int cdda_PlayAudio(TCddaHandle handle, std::uint32_t startMsf, std::uint32_t lengthMsf) {
    if (const int r = ReadyDrive(handle))
        return r;
    // The start is an absolute time, the length a plain duration: 00:02:00 with a length of
    // 00:10:00 plays LSN 0 up to 750.
    const std::int32_t first = std::int32_t(CddaFrames(startMsf)) - MsfOffset;
    const std::int32_t end = first + std::int32_t(CddaFrames(lengthMsf));
    return handle->Drive->Play(first, end) ? CDDA_OK : CDDA_INVALID_PARAMETER;
}

int cdda_StopAudio(TCddaHandle handle) {
    if (const int r = Selected(handle))
        return r;
    return handle->Drive->StopPlay() ? CDDA_OK : CDDA_COMMAND_FAILED;
}

// Reads at a position of its own and leaves a running copy's Next where it was.
int cdda_ReadAudio(TCddaHandle handle, void* buffer, std::int32_t first, int count) {
    if (const int r = ReadyDrive(handle))
        return r;
    if (!handle->Opened)
        return CDDA_NOT_OPEN;
    if (!buffer || count <= 0 || first < 0)
        return CDDA_INVALID_PARAMETER;
    return handle->Drive->ReadAudio(buffer, first, count) ? CDDA_OK : CDDA_READ_ERROR;
}

int cdda_InitBurstCopy(TCddaHandle handle, int blockCount, std::int32_t first, std::int32_t count) {
    return InitCopy(handle, TCddaLibrary::TCopy::Burst, blockCount, first, count);
}

int cdda_ReadAudioBurst(TCddaHandle handle, void* buffer) {
    return CopyBlock(handle, TCddaLibrary::TCopy::Burst, buffer);
}

// Ends the handle's copy whichever kind it is, which lets cdda_DoneSyncCopy share it; without a
// copy it still returns CDDA_OK.
int cdda_DoneBurstCopy(TCddaHandle handle) {
    if (const int r = Selected(handle))
        return r;
    EndCopy(handle);
    return CDDA_OK;
}

int cdda_InitSyncCopy(TCddaHandle handle, int blockCount, std::int32_t first, std::int32_t count) {
    return InitCopy(handle, TCddaLibrary::TCopy::Sync, blockCount, first, count);
}

int cdda_ReadAudioSync(TCddaHandle handle, void* buffer) {
    return CopyBlock(handle, TCddaLibrary::TCopy::Sync, buffer);
}

int cdda_DoneSyncCopy(TCddaHandle handle) {
    return cdda_DoneBurstCopy(handle);
}

int cdda_GetErrorText(int result, QString& text) {
    switch (result) {
    case CDDA_OK:
        text = "No error";
        break;
    case CDDA_INVALID_HANDLE:
        text = "Invalid library handle";
        break;
    case CDDA_INVALID_DEVICE:
        text = "Invalid device";
        break;
    case CDDA_NOT_READY:
        text = "No disc in the drive";
        break;
    case CDDA_READ_ERROR:
        text = "Read error";
        break;
    case CDDA_NOT_SUPPORTED:
        text = "Not supported by the drive or disc";
        break;
    case CDDA_NOT_OPEN:
        text = "Device not opened";
        break;
    case CDDA_INVALID_PARAMETER:
        text = "Invalid parameter";
        break;
    case CDDA_REMOVAL_PREVENTED:
        text = "Medium removal is prevented";
        break;
    case CDDA_NO_COPY:
        text = "No copy in progress";
        break;
    case CDDA_WRONG_INTERFACE:
        text = "Wrong library interface";
        break;
    case CDDA_COPY_ENDED:
        text = "End of the copy range";
        break;
    case CDDA_DRIVE_LIST:
        // Read from the drive list at this moment, so it is empty if the list was reset and built
        // without an error since.
        text = TCdDriveList::Instance().ListError();
        break;
    case CDDA_COMMAND_FAILED:
        text = "The drive refused the command";
        break;
    default:
        // An unknown code leaves text as the caller passed it.
        return CDDA_INVALID_PARAMETER;
    }
    return CDDA_OK;
}
