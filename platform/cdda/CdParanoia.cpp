#include "platform/cdda/CdParanoia.h"

#include <algorithm>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cstring>

namespace {
// What paranoia reports while it works on a frame (its callback carries no context).
struct TFrameReport {
    bool Corrected = false;
};
thread_local TFrameReport* Report = nullptr;

void Callback(long, paranoia_cb_mode_t mode) {
    if (!Report)
        return;
    switch (mode) {
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
        Report->Corrected = true;
        break;
    default:
        break;
    }
}
} // namespace

TCdParanoiaReader::TCdParanoiaReader(std::shared_ptr<TCdDrive> drive) : FDrive(std::move(drive)) {}

TCdParanoiaReader::~TCdParanoiaReader() {
    if (FParanoia)
        cdio_paranoia_free(FParanoia);
    FDrive->CloseParanoiaDrive(FParanoiaDrive);
}

bool TCdParanoiaReader::Open(std::int32_t first, std::int32_t end) {
    if (!FParanoiaDrive)
        FParanoiaDrive = FDrive->OpenParanoiaDrive();
    if (!FParanoiaDrive)
        return false;
    if (!FParanoia)
        FParanoia = cdio_paranoia_init(FParanoiaDrive);
    if (!FParanoia)
        return false;
    cdio_paranoia_modeset(FParanoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(FParanoia, first, SEEK_SET);
    // paranoia bounds its reads by the audio tracks around the first frame, which it finds in
    // a real drive's track list; an image drive's paranoia drive has none, so the bounds are
    // given. Reads past the range's end let it place the range's last samples.
    if (const std::int32_t audioEnd = FDrive->ParanoiaAudioEnd(first); audioEnd > 0)
        cdio_paranoia_set_range(FParanoia, first, std::max(audioEnd, end) - 1);
    FNext = first;
    FEnd = end;
    return true;
}

bool TCdParanoiaReader::ReadFrame(void* out, bool& corrected) {
    corrected = false;
    if (!FParanoia || FNext >= FEnd) {
        std::memset(out, 0, CdFrameBytes);
        return false;
    }
    TFrameReport report;
    Report = &report;
    const std::int16_t* frame = cdio_paranoia_read_limited(FParanoia, Callback, MaxRetries);
    Report = nullptr;
    LogParanoiaMessages(FParanoiaDrive);
    const bool unread = FDrive->ParanoiaUnread(FParanoiaDrive, FNext);
    ++FNext;
    corrected = report.Corrected;
    if (!frame || unread) {
        std::memset(out, 0, CdFrameBytes);
        return false;
    }
    std::memcpy(out, frame, CdFrameBytes);
    return true;
}
