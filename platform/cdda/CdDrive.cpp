/*
 * Gives real CD drives, reached through libcdio, and disc image files one interface for reading,
 * audio play and tray control, and keeps the list of both. Operations take the drive's lock and
 * then branch on its kind: a device uses a handle opened on first need, an image uses its disc
 * object and lets the file go when the call ends. Play on an image is computed from the clock.
 * Paranoia drives have their read function replaced, so that simulated jitter and read errors
 * reach them; a global map leads from the paranoia handle back to its drive.
 */
#include "platform/cdda/CdDrive.h"

#include "platform/cdda/ImageDisc.h"
#include "platform/emudrive/DriveList.h"
#include "platform/runtime/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cdio/cdio.h> // before the other libcdio headers, which need its types

#include <cdio/audio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_hl_cmds.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cstring>
#include <map>

// The category shows warnings and worse by default, so the info and debug lines written here
// appear only once logging rules enable them.
Q_LOGGING_CATEGORY(lcCdda, "tarnwick.cdda", QtWarningMsg)

namespace {

void CdioLog(cdio_log_level_t level, const char message[]) {
    if (level >= CDIO_LOG_WARN)
        qCInfo(lcCdda, "libcdio: %s", message);
    else
        qCDebug(lcCdda, "libcdio: %s", message);
}

constexpr int MmcTimeout = 10000;

// The drive a paranoia handle reads, for its read hook.
std::mutex HookLock;
// The read hook receives nothing but the paranoia handle, so this map supplies the object behind
// it. HookLock guards it; entries are made on open and removed on close.
std::map<cdrom_drive_t*, TCdDrive*> HookedDrives;

// Lets an emulated disc file go again (to its owner) when the call that used it ends.
struct TReleaseAfter {
    // Null for a real drive, which makes the destructor do nothing. Callers declare this object
    // after their lock guard, so it is destroyed first and the release still happens under the
    // drive's lock.
    TImageDisc* Image;
    ~TReleaseAfter() {
        if (Image)
            Image->Release();
    }
};

} // namespace

void InstallCdLog() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(CdioLog); });
}

void LogParanoiaMessages(cdrom_drive_s* drive) {
    // libcdio hands over each text to the caller, which has to free it after logging.
    for (char* text : {cdio_cddap_messages(drive), cdio_cddap_errors(drive)}) {
        if (text && *text)
            qCDebug(lcCdda, "paranoia: %s", text);
        cdio_cddap_free_messages(text);
    }
}

// State of one open paranoia drive. Keeping it per handle means that two handles on the same disc
// count their reads and remember their failed sectors separately.
struct TCdDrive::TJitterHook {
    cdrom_drive_t* Drive = nullptr;
    long (*Original)(cdrom_drive_t*, void*, lsn_t, long) = nullptr;
    long Reads = 0;
    std::set<std::int32_t> Unread; // sectors whose last read failed
};

TCdDrive::TCdDrive(TKind kind, const QString& path) : FKind(kind), FPath(path) {
    InstallCdLog();
    if (kind == TKind::Image)
        FImage = std::make_unique<TImageDisc>(path);
}

TCdDrive::~TCdDrive() {
    // Each close removes its hook from the list, which ends the loop. This must come before
    // CloseHandle, because a real drive's paranoia handles read through FCdio.
    while (!FHooks.empty())
        CloseParanoiaDrive(FHooks.back()->Drive);
    CloseHandle();
}

QString TCdDrive::Path() const {
    std::lock_guard guard(FLock);
    return FPath;
}

QString TCdDrive::Name() const {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image)
        return QDir::toNativeSeparators(FPath);
    cdio_hwinfo_t info{};
    // With no handle open, a temporary one is used and destroyed again, so asking for the name
    // leaves FCdio as it was.
    CdIo_t* cdio = FCdio ? FCdio : cdio_open(FPath.toLocal8Bit().constData(), DRIVER_DEVICE);
    const bool known = cdio && cdio_get_hwinfo(cdio, &info);
    if (cdio && cdio != FCdio)
        cdio_destroy(cdio);
    if (!known)
        return FPath;
    return QString("%1 %2 %3 (%4)")
        .arg(QString::fromLatin1(info.psz_vendor).trimmed(), QString::fromLatin1(info.psz_model).trimmed(),
             QString::fromLatin1(info.psz_revision).trimmed(), FPath);
}

void TCdDrive::SetImage(const QString& path) {
    std::lock_guard guard(FLock);
    FPath = path;
    // Play state and position belong to the old disc, so both are dropped before the new path is
    // set.
    FPlaying = false;
    FLastPosition = -1;
    if (FImage)
        FImage->SetPath(path);
}

void TCdDrive::CloseHandle() {
    if (FCdio)
        cdio_destroy(FCdio);
    FCdio = nullptr;
}

// Expects the caller to hold FLock. A failed open leaves FCdio null, so the next call tries again;
// an image drive always gets null.
CdIo_t* TCdDrive::Handle() {
    if (FKind == TKind::Device && !FCdio)
        FCdio = cdio_open(FPath.toLocal8Bit().constData(), DRIVER_DEVICE);
    return FCdio;
}

// An open door hides the disc, so image operations that go through here fail as with an empty
// drive. Code that must reach the object regardless, such as the release at the end of a call,
// uses FImage directly.
TImageDisc* TCdDrive::Image() {
    return FDoorOpen ? nullptr : FImage.get();
}

std::shared_ptr<void> TCdDrive::Hold() {
    std::lock_guard guard(FLock);
    if (!FImage)
        return {};
    FImage->Hold();
    // The pointer is null but the deleter still runs when the last copy goes, which ends the hold.
    // A successful hold therefore tests false as a bool. The deleter uses this drive, so the drive
    // must outlive the token.
    return std::shared_ptr<void>(nullptr, [this](void*) {
        std::lock_guard guard(FLock);
        FImage->Unhold();
    });
}

bool TCdDrive::Ready() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image) {
        TReleaseAfter release{FImage.get()};
        return Image() && Image()->Disc();
    }
    CdIo_t* cdio = Handle();
    return cdio && mmc_test_unit_ready(cdio, MmcTimeout) == DRIVER_OP_SUCCESS;
}

bool TCdDrive::DoorOpen() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image)
        return FDoorOpen;
    CdIo_t* cdio = Handle();
    // Only 1 means open; an error code from libcdio counts as not open.
    return cdio && mmc_get_tray_status(cdio) == 1;
}

bool TCdDrive::LoadMedia(bool load) {
    std::lock_guard guard(FLock);
    // The lock blocks only opening; a locked drive can still be told to close its tray.
    if (!load && FLocked)
        return false;
    FPlaying = false;
    if (FKind == TKind::Image) {
        FDoorOpen = !load;
        return true;
    }
    CdIo_t* cdio = Handle();
    if (!cdio)
        return false;
    return (load ? mmc_close_tray(cdio) : mmc_eject_media(cdio)) == DRIVER_OP_SUCCESS;
}

bool TCdDrive::Lock(bool lock) {
    std::lock_guard guard(FLock);
    // On a real drive the flag changes only after the drive has accepted the command, so Locked()
    // does not claim a lock that was refused.
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        if (!cdio || mmc_prevent_allow_medium_removal(cdio, false, lock, MmcTimeout) != DRIVER_OP_SUCCESS)
            return false;
    }
    FLocked = lock;
    return true;
}

bool TCdDrive::Locked() const {
    std::lock_guard guard(FLock);
    return FLocked;
}

bool TCdDrive::ReadToc(TCdToc& toc) {
    std::lock_guard guard(FLock);
    // Cleared first so that nothing of an earlier disc survives. A failure midway can leave some
    // tracks filled in, so the contents count only when the result is true.
    toc = {};
    if (FTocUnreadable)
        return false;
    if (FKind == TKind::Image) {
        TReleaseAfter release{FImage.get()};
        return Image() && Image()->ReadToc(toc);
    }
    CdIo_t* cdio = Handle();
    if (!cdio)
        return false;
    const track_t first = cdio_get_first_track_num(cdio), count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return false;
    toc.LeadOut = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    // Numbering need not begin at 1: with first 3 and count 2 the loop reads tracks 3 and 4.
    for (track_t t = first; t < first + count; ++t) {
        TCdTrack track;
        track.Number = t;
        track.Start = cdio_get_track_lsn(cdio, t);
        // A track runs to the start of the next one, and the last to the lead-out. Starts 0 and
        // 15000 with lead-out 20000 give lengths 15000 and 5000.
        const lsn_t next = t + 1 < first + count ? cdio_get_track_lsn(cdio, t + 1) : toc.LeadOut;
        track.Length = next - track.Start;
        track.Audio = cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO;
        track.CopyPermitted = cdio_get_track_copy_permit(cdio, t) == CDIO_TRACK_FLAG_TRUE;
        track.PreEmphasis = cdio_get_track_preemphasis(cdio, t) == CDIO_TRACK_FLAG_TRUE;
        // Rebuilds the control bits of the table of contents from separate answers: 0x04 data,
        // 0x02 copying permitted, 0x01 pre-emphasis. A data track that may be copied gets 0x06.
        track.Control = std::uint8_t((track.Audio ? 0 : 0x04) | (track.CopyPermitted ? 0x02 : 0) |
                                     (track.PreEmphasis ? 0x01 : 0));
        // One track without a start, or with an end not after its start, makes the whole table
        // unusable.
        if (track.Start == CDIO_INVALID_LSN || track.Length <= 0)
            return false;
        toc.Tracks.push_back(track);
    }
    return toc.LeadOut != CDIO_INVALID_LSN;
}

bool TCdDrive::ReadCdText(std::vector<TCdTextEntry>& entries) {
    std::lock_guard guard(FLock);
    entries.clear();
    if (FKind == TKind::Image) {
        TReleaseAfter release{FImage.get()};
        return Image() && Image()->ReadCdText(entries);
    }
    CdIo_t* cdio = Handle();
    cdtext_t* text = cdio ? cdio_get_cdtext(cdio) : nullptr;
    if (!text)
        return false;
    const track_t count = cdio_get_num_tracks(cdio), first = cdio_get_first_track_num(cdio);
    if (count == CDIO_INVALID_TRACK)
        return false;
    auto field = [&](cdtext_field_t f, track_t t) {
        const char* value = cdtext_get_const(text, f, t);
        // A field the disc lacks becomes an empty string; longer ones are cut to 160 characters.
        return value ? QString::fromUtf8(value).left(160) : QString();
    };
    // Entries are indexed by track number, with 0 for the disc as a whole. First track 3 with 2
    // tracks gives 5 entries, of which 1 and 2 stay blank.
    entries.resize(std::size_t(first) + count);
    for (track_t t = 0; t < entries.size(); ++t) {
        if (t > 0 && t < first)
            continue;
        TCdTextEntry& e = entries[t];
        e = {field(CDTEXT_FIELD_TITLE, t),      field(CDTEXT_FIELD_PERFORMER, t),
             field(CDTEXT_FIELD_SONGWRITER, t), field(CDTEXT_FIELD_COMPOSER, t),
             field(CDTEXT_FIELD_ARRANGER, t),   field(CDTEXT_FIELD_MESSAGE, t),
             field(CDTEXT_FIELD_DISCID, t),     field(CDTEXT_FIELD_GENRE, t),
             field(CDTEXT_FIELD_ISRC, t)};
    }
    return true;
}

QString TCdDrive::Isrc(int track) {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image) {
        TReleaseAfter release{FImage.get()};
        return Image() ? Image()->Isrc(track) : QString();
    }
    CdIo_t* cdio = Handle();
    char* isrc = cdio ? cdio_get_track_isrc(cdio, track_t(track)) : nullptr;
    const QString result = isrc ? QString::fromLatin1(isrc).trimmed() : QString();
    // The text has been copied into the result, so libcdio's buffer can go.
    cdio_free(isrc);
    return result;
}

bool TCdDrive::Speeds(int& maximum, int& current) {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image) {
        maximum = FMaxSpeed;
        current = FCurrentSpeed;
        return true;
    }
    // The capabilities page: maximum read speed at bytes 8-9, current at 14-15.
    CdIo_t* cdio = Handle();
    std::uint8_t page[64] = {};
    if (!cdio || mmc_mode_sense_10(cdio, page, sizeof page, CDIO_MMC_CAPABILITIES_PAGE) != DRIVER_OP_SUCCESS)
        return false;
    // The reply starts with an 8-byte header whose bytes 6-7 give the length of the block
    // descriptors before the page. Without descriptors the page is at offset 8, with 8 bytes of
    // them at 16.
    const std::uint8_t* p = page + 8 + ((page[6] << 8) | page[7]);
    // The values are big-endian kB/s: bytes 0x1B 0x90 give 7056.
    maximum = (p[8] << 8) | p[9];
    current = (p[14] << 8) | p[15];
    return true;
}

bool TCdDrive::SetSpeed(int kbs) {
    std::lock_guard guard(FLock);
    if (kbs <= 0)
        return false;
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        return cdio && mmc_set_speed(cdio, kbs, MmcTimeout) == DRIVER_OP_SUCCESS;
    }
    // An image drive accepts a speed out of range and moves it to the nearest limit, so a request
    // above the maximum succeeds and Speeds() then reports the maximum.
    FCurrentSpeed = std::clamp(kbs, MinSpeed, FMaxSpeed);
    return true;
}

bool TCdDrive::SupportsIsrc() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Image)
        return true;
    CdIo_t* cdio = Handle();
    if (!cdio)
        return false;
    cdio_drive_read_cap_t read = 0;
    cdio_drive_write_cap_t write = 0;
    cdio_drive_misc_cap_t misc = 0;
    cdio_get_drive_cap(cdio, &read, &write, &misc);
    return read & CDIO_DRIVE_CAP_READ_ISRC;
}

void TCdDrive::SetMaxSpeed(int kbs) {
    std::lock_guard guard(FLock);
    // Keeping the maximum at or above MinSpeed is also what the clamp in SetSpeed needs, since its
    // lower bound may not exceed the upper one.
    FMaxSpeed = std::max(kbs, MinSpeed);
    FCurrentSpeed = FMaxSpeed;
}

// Expects the caller to hold FLock. No timer runs: the position is worked out on demand at 75
// sectors a second, so a play from 1000 is at 1000 + 2000 * 75 / 1000 = 1150 after 2000 ms.
// Passing the end is noticed here too, which clears FPlaying and leaves the position on the last
// sector, FPlayEnd - 1.
std::int32_t TCdDrive::PlayPosition() {
    if (!FPlaying)
        return FLastPosition;
    const std::uint64_t elapsed = GetTickCount64() - FPlayStartTick;
    const std::int64_t position = FPlayFrom + std::int64_t(elapsed * 75 / 1000);
    if (position >= FPlayEnd) {
        FPlaying = false;
        FLastPosition = FPlayEnd - 1;
    } else {
        FLastPosition = std::int32_t(position);
    }
    return FLastPosition;
}

bool TCdDrive::Play(std::int32_t first, std::int32_t end) {
    std::lock_guard guard(FLock);
    if (end <= first)
        return false;
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        msf_t from, to;
        cdio_lsn_to_msf(first, &from);
        cdio_lsn_to_msf(end, &to);
        return cdio && cdio_audio_play_msf(cdio, &from, &to) == DRIVER_OP_SUCCESS;
    }
    TReleaseAfter release{FImage.get()};
    TCdToc toc;
    // The range is checked before any state changes, so a refused request leaves a play already
    // under way alone. end is exclusive and may equal the lead-out.
    if (!Image() || !Image()->ReadToc(toc) || first < 0 || end > toc.LeadOut)
        return false;
    FPlayFrom = first;
    FPlayEnd = end;
    FPlayStartTick = GetTickCount64();
    FPlaying = true;
    FLastPosition = first;
    return true;
}

bool TCdDrive::StopPlay() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        return cdio && cdio_audio_stop(cdio) == DRIVER_OP_SUCCESS;
    }
    // Brings FLastPosition up to date while the play still counts; once FPlaying is false the
    // position would stay at the last query.
    PlayPosition();
    FPlaying = false;
    return true;
}

TCdPlayState TCdDrive::PlayState() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        cdio_subchannel_t sub{};
        // Any other audio status, paused included, is reported as stopped.
        if (cdio && cdio_audio_read_subchannel(cdio, &sub) == DRIVER_OP_SUCCESS &&
            sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY)
            return TCdPlayState::Playing;
        return TCdPlayState::Stopped;
    }
    // This call may clear FPlaying when the end has passed, so it must come before the flag is
    // read.
    PlayPosition();
    return FPlaying ? TCdPlayState::Playing : TCdPlayState::Stopped;
}

int TCdDrive::CurrentTrack() {
    std::lock_guard guard(FLock);
    if (FKind == TKind::Device) {
        CdIo_t* cdio = Handle();
        cdio_subchannel_t sub{};
        return cdio && cdio_audio_read_subchannel(cdio, &sub) == DRIVER_OP_SUCCESS ? sub.track : -1;
    }
    TReleaseAfter release{FImage.get()};
    TCdToc toc;
    if (!Image() || !Image()->ReadToc(toc))
        return -1;
    const std::int32_t position = PlayPosition();
    if (position < 0 || position >= toc.LeadOut)
        return -1;
    // The last track that starts at or before the position wins, which relies on tracks in
    // ascending order. With starts 0 and 15000, position 14999 is in the first and 15000 in the
    // second.
    int track = 0; // before the first track: its pregap
    for (const TCdTrack& t : toc.Tracks)
        if (t.Start <= position)
            track = t.Number;
    return track;
}

// Finds the first marked sector at or after lsn and tests whether it lies inside the block. With
// sector 105 marked, 5 sectors from 100 pass (100-104) and 6 fail.
bool TCdDrive::FailsRead(std::int32_t lsn, int count) const {
    auto it = FReadErrors.lower_bound(lsn);
    return it != FReadErrors.end() && *it < lsn + count;
}

bool TCdDrive::ReadAudio(void* buffer, std::int32_t lsn, int count) {
    std::lock_guard guard(FLock);
    // One marked sector fails the whole request before the disc is touched, on real and image
    // drives alike.
    if (count <= 0 || FailsRead(lsn, count))
        return false;
    if (FKind == TKind::Image) {
        TReleaseAfter release{FImage.get()};
        return Image() && Image()->ReadAudio(buffer, lsn, count);
    }
    CdIo_t* cdio = Handle();
    return cdio && cdio_read_audio_sectors(cdio, buffer, lsn, std::uint32_t(count)) == DRIVER_OP_SUCCESS;
}

void TCdDrive::SetReadErrors(std::set<std::int32_t> sectors) {
    std::lock_guard guard(FLock);
    FReadErrors = std::move(sectors);
}

void TCdDrive::SetTocUnreadable(bool unreadable) {
    std::lock_guard guard(FLock);
    FTocUnreadable = unreadable;
}

void TCdDrive::SetJitter(int every, int samples) {
    std::lock_guard guard(FLock);
    // Zero turns jitter off, and negative values are taken as zero.
    FJitterEvery = std::max(every, 0);
    FJitterSamples = samples;
}

// Installed as the read function of a paranoia drive. HookLock is released before FLock is taken:
// opening and closing take FLock first and HookLock inside it, so holding both here in the
// opposite order could deadlock.
long TCdDrive::JitteredRead(cdrom_drive_s* d, void* p, std::int32_t begin, long sectors) {
    TCdDrive* self = nullptr;
    {
        std::lock_guard guard(HookLock);
        auto it = HookedDrives.find(d);
        if (it != HookedDrives.end())
            self = it->second;
    }
    if (!self)
        return -1;
    std::lock_guard guard(self->FLock);
    TJitterHook* hook = nullptr;
    for (auto& h : self->FHooks)
        if (h->Drive == d)
            hook = h.get();
    if (!hook)
        return -1;
    // paranoia probes with a null buffer; only reads that deliver are counted and changed.
    if (!p)
        return hook->Original(d, p, begin, sectors);
    // A simulated failure returns -1 without reaching the original read function, so it is not
    // counted for jitter either.
    const long read = self->FailsRead(begin, int(sectors)) ? -1 : self->ShiftedRead(*hook, p, begin, sectors);
    // Records the outcome sector by sector. If 4 sectors from 100 return 2, then 100 and 101 are
    // cleared and 102 and 103 marked; a result of -1 is taken as 0 and marks all four. A later
    // successful read clears the mark.
    for (std::int32_t s = begin; s < begin + sectors; ++s)
        if (s < begin + std::max(read, 0L))
            hook->Unread.erase(s);
        else
            hook->Unread.insert(s);
    return read;
}

long TCdDrive::ShiftedRead(TJitterHook& hook, void* p, std::int32_t begin, long sectors) {
    ++hook.Reads;
    // A stereo 16-bit sample takes 4 bytes, so 10 samples shift the data by 40. With FJitterEvery
    // at 3, reads 3, 6, 9 and so on of this handle are shifted.
    const int shift = FJitterSamples * 4;
    if (FJitterEvery <= 0 || shift <= 0 || hook.Reads % FJitterEvery != 0)
        return hook.Original(hook.Drive, p, begin, sectors);
    // The drive lands a few samples early: the block starts in the sector before (silence
    // before the disc).
    std::vector<std::uint8_t> wide(std::size_t(sectors + 1) * CdFrameBytes, 0);
    // Sector 0 has no sector before it, so the zeroed first frame serves as silence. The same
    // plain read, placed one frame into the buffer, is used when the wider one does not come back
    // complete.
    if (begin == 0 || hook.Original(hook.Drive, wide.data(), begin - 1, sectors + 1) < sectors + 1) {
        const long got = hook.Original(hook.Drive, wide.data() + CdFrameBytes, begin, sectors);
        if (got < sectors)
            return got;
    }
    // Copying starts shift bytes ahead of the requested block: with a shift of 40, the first 40
    // bytes come from the end of the sector before and the block's last 40 are left off.
    std::memcpy(p, wide.data() + CdFrameBytes - shift, std::size_t(sectors) * CdFrameBytes);
    return sectors;
}

// A real drive's paranoia drive comes from libcdio; an image drive's reads its disc in place.
cdrom_drive_s* TCdDrive::OpenParanoiaDrive() {
    std::lock_guard guard(FLock);
    cdrom_drive_t* d = nullptr;
    if (FKind == TKind::Image) {
        d = Image() ? Image()->OpenParanoiaDrive() : nullptr;
    } else if (CdIo_t* cdio = Handle()) {
        // The paranoia drive borrows FCdio and does not own it. That is why it is closed with the
        // variant that leaves the handle open, both on failure here and in CloseParanoiaDrive.
        d = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_LOGIT, nullptr);
        if (d)
            cdio_cddap_verbose_set(d, CDDA_MESSAGE_LOGIT, CDDA_MESSAGE_LOGIT);
        if (d && cdio_cddap_open(d) != 0) {
            // The messages are kept in the paranoia drive, so they are logged before it is closed.
            LogParanoiaMessages(d);
            cdio_cddap_close_no_free_cdio(d);
            d = nullptr;
        }
    }
    if (!d)
        return nullptr;
    auto hook = std::make_unique<TJitterHook>();
    hook->Drive = d;
    // The original function must be saved before it is replaced; the hook calls it for the actual
    // reading.
    hook->Original = d->read_audio;
    d->read_audio = JitteredRead;
    FHooks.push_back(std::move(hook));
    std::lock_guard hooks(HookLock);
    HookedDrives[d] = this;
    return d;
}

// Gives the sector where audio reading from lsn has to stop on an image, or 0 for a real drive or
// an unreadable disc. With a data track at 20000 and lead-out 30000, lsn 100 gives 20000 and lsn
// 25000 gives 30000.
std::int32_t TCdDrive::ParanoiaAudioEnd(std::int32_t lsn) {
    std::lock_guard guard(FLock);
    TReleaseAfter release{FImage.get()};
    TCdToc toc;
    if (FKind != TKind::Image || !Image() || !Image()->ReadToc(toc))
        return 0;
    for (const TCdTrack& t : toc.Tracks)
        if (!t.Audio && t.Start > lsn)
            return t.Start;
    return toc.LeadOut;
}

bool TCdDrive::ParanoiaUnread(cdrom_drive_s* drive, std::int32_t lsn) const {
    std::lock_guard guard(FLock);
    // Marks belong to one handle and tell how its latest read of the sector went; a handle not
    // open here gives false.
    for (const auto& hook : FHooks)
        if (hook->Drive == drive)
            return hook->Unread.count(lsn) > 0;
    return false;
}

void TCdDrive::CloseParanoiaDrive(cdrom_drive_s* drive) {
    if (!drive)
        return;
    std::lock_guard guard(FLock);
    {
        // The map entry and the hook go before the handle is freed. A stale entry could otherwise
        // match a later handle that happens to get the same address.
        std::lock_guard hooks(HookLock);
        HookedDrives.erase(drive);
    }
    std::erase_if(FHooks, [&](const auto& h) { return h->Drive == drive; });
    if (FKind == TKind::Image) {
        // An image's paranoia drive was made by the image object, so that object has to dispose of
        // it; libcdio closes only those it opened.
        FImage->CloseParanoiaDrive(drive);
        return;
    }
    LogParanoiaMessages(drive);
    cdio_cddap_close_no_free_cdio(drive);
}

TCdDriveList& TCdDriveList::Instance() {
    static TCdDriveList list;
    return list;
}

// Expects the caller to hold FLock. The flag is set before the work, so a faulty drive list is
// parsed once and its error kept until Reset.
void TCdDriveList::Build() {
    if (FBuilt)
        return;
    FBuilt = true;
    InstallCdLog();
    FDrives.clear();
    FListError.clear();
    QStringList seen;
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** d = devices; *d; ++d) {
            const QString path = QString::fromLocal8Bit(*d);
            // Two names for one drive, such as a link and its target, resolve to the same
            // canonical path and are listed once, under the name met first. A path that cannot be
            // resolved stands for itself.
            const QString real = QFileInfo(path).canonicalFilePath();
            const QString key = real.isEmpty() ? path : real;
            if (seen.contains(key))
                continue;
            seen << key;
            FDrives.push_back(std::make_shared<TCdDrive>(TCdDrive::TKind::Device, path));
        }
        cdio_free_device_list(devices);
    }
    // Emulated drives follow the real ones, so their indexes depend on how many real drives were
    // found.
    if (const auto entries = ParseEmulatedDrives(EmulatedDrivesSetting(), &FListError))
        for (const TEmulatedDriveEntry& entry : *entries)
            if (entry.Profile.DeviceType == 0x05) // disks are no CD drives
                FDrives.push_back(std::make_shared<TCdDrive>(TCdDrive::TKind::Image, entry.Image));
}

int TCdDriveList::Count() {
    std::lock_guard guard(FLock);
    Build();
    return int(FDrives.size());
}

std::shared_ptr<TCdDrive> TCdDriveList::Drive(int index) {
    std::lock_guard guard(FLock);
    Build();
    return index >= 0 && index < int(FDrives.size()) ? FDrives[std::size_t(index)] : nullptr;
}

QString TCdDriveList::ListError() {
    std::lock_guard guard(FLock);
    Build();
    return FListError;
}

int TCdDriveList::AddImage(const QString& path) {
    std::lock_guard guard(FLock);
    // Building first matters: a build after the append would clear the list and lose the new
    // drive.
    Build();
    FDrives.push_back(std::make_shared<TCdDrive>(TCdDrive::TKind::Image, path));
    return int(FDrives.size()) - 1;
}

void TCdDriveList::Reset() {
    std::lock_guard guard(FLock);
    // Building again drops drives added by AddImage and may change indexes. A caller that still
    // holds a shared pointer keeps its old drive alive.
    FBuilt = false;
    Build();
}
