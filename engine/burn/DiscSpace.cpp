/*
 * Decides before a burn whether the layout fits on the disc in the recorder. LayoutDiscSectors
 * gives what the layout takes and DiscRoom what the disc offers, both counting the gap in front of
 * the first track. CheckDiscSpace compares them and words the refusal.
 */
#include "engine/burn/DiscSpace.h"

#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"

namespace {
// Minutes:seconds:frames of a block count, the minutes whole however many there are.
QString Duration(std::int64_t frames) {
    // 4,651 frames give 01:02:01: one minute of 4,500, two seconds of 75 and one frame.
    return QString("%1:%2:%3")
        .arg(frames / FramesPerMinute, 2, 10, QLatin1Char('0'))
        .arg(frames % FramesPerMinute / FramesPerSecond, 2, 10, QLatin1Char('0'))
        .arg(frames % FramesPerSecond, 2, 10, QLatin1Char('0'));
}
// True when the recorder names the disc's invisible track damaged and not blank: a write
// stopped half way (cancelled, failed, or cut short with the program) left it unfinished.
bool Unfinished(const TDriveData& Drive, const TDiscInformation& Disc) {
    TTrackInformation next;
    // The read functions return true on failure, so next is looked at only after a successful
    // read.
    return Disc.DiscStatus == 1 && !ReadTrackInformation(Drive.HostAdapter, Drive.Target, 255, next) &&
           next.Damage && !next.Blank;
}
} // namespace

std::int64_t LayoutDiscSectors(const std::vector<TTrackImageData>& Tracks, bool TrackAtOnce) {
    std::int64_t sectors = 0;
    for (const TTrackImageData& R : Tracks) {
        // A total of 0 marks the first track. Track-at-once counts fixed gaps in place of the
        // layout's pregaps and leaves out index 0 parts.
        if (TrackAtOnce)
            sectors += (sectors == 0 ? SessionPregap : TAOTrackGap) + std::int64_t(R.SectorCount) -
                       R.Index0Length() + R.Postgap;
        else
            sectors += std::int64_t(R.Pregap) + R.SectorCount + R.Postgap;
    }
    return sectors;
}

std::int64_t DiscRoom(const TDriveData& Drive) {
    TDiscInformation disc;
    if (ReadDiscInformation(Drive.HostAdapter, Drive.Target, disc))
        return -1;
    // On a blank disc the lead-out address counts from LBA 0; MSFOffset adds the stretch from
    // 00:00:00.
    if (disc.DiscStatus == 0)
        return std::int64_t(disc.LastPossibleLeadOutStart) + MSFOffset;
    if (disc.DiscStatus != 1)
        return -1;
    TTrackInformation next;
    if (ReadTrackInformation(Drive.HostAdapter, Drive.Target, 255, next))
        return -1;
    return std::int64_t(next.FreeBlocks) + SessionPregap;
}

bool CheckDiscSpace(const TDriveData& Drive, std::int64_t Sectors, QString& Error) {
    Error.clear();
    TDiscInformation disc;
    if (!ReadDiscInformation(Drive.HostAdapter, Drive.Target, disc) && Unfinished(Drive, disc)) {
        Error = QString("The disc in the recorder was left unfinished by a burn that did not end: a recorder "
                        "can write nothing more to it%1. Nothing was written to the disc.")
                    .arg(disc.Erasable ? " until it is erased" : "");
        return false;
    }
    const std::int64_t room = DiscRoom(Drive);
    // A negative room means the drive gave no usable answer, and the burn is then let through. An
    // exact fit passes too.
    if (room < 0 || Sectors <= room)
        return true;
    Error = "This layout does not fit on the disc in the recorder: written this way it takes " +
            Duration(Sectors) + " (Mins:Secs:Frames), and the disc has room for " + Duration(room) +
            ". Nothing was written to the disc.";
    return false;
}
