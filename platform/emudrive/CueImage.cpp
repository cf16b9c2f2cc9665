#include "platform/emudrive/CueImage.h"

#include <QFile>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cstring>

using namespace Ecma130;

namespace {

// libcdio's own handler ends the process on errors; a bad image must only fail to load.
void QuietLog(cdio_log_level_t, const char*) {}

} // namespace

std::unique_ptr<TCueImage> TCueImage::Open(const QString& cuePath, QString* error) {
    cdio_log_set_handler(QuietLog);
    std::unique_ptr<TCueImage> image(new TCueImage);
    image->FCdio = cdio_open_cue(QFile::encodeName(cuePath).constData());
    const int first = image->FCdio ? cdio_get_first_track_num(image->FCdio) : int(CDIO_INVALID_TRACK);
    const int count = image->FCdio ? cdio_get_num_tracks(image->FCdio) : int(CDIO_INVALID_TRACK);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        if (error)
            *error = QString("cannot read the CUE sheet %1").arg(cuePath);
        return nullptr;
    }
    image->FLeadOut = cdio_get_track_lsn(image->FCdio, CDIO_CDROM_LEADOUT_TRACK);
    for (track_t t = first; t < first + count; ++t) {
        TImageTrack track;
        track.Number = t;
        track.Start = cdio_get_track_lsn(image->FCdio, t);
        const lsn_t pregap = cdio_get_track_pregap_lsn(image->FCdio, t);
        track.Pregap = pregap == CDIO_INVALID_LSN ? track.Start : pregap;
        switch (cdio_get_track_format(image->FCdio, t)) {
        case TRACK_FORMAT_AUDIO:
            track.Kind = TSectorKind::Audio;
            track.Control = (cdio_get_track_preemphasis(image->FCdio, t) == CDIO_TRACK_FLAG_TRUE ? 1 : 0);
            break;
        case TRACK_FORMAT_XA:
            track.Kind = TSectorKind::Mode2Form1;
            track.Control = 4;
            break;
        default:
            track.Kind = TSectorKind::Mode1;
            track.Control = 4;
            break;
        }
        if (cdio_get_track_copy_permit(image->FCdio, t) == CDIO_TRACK_FLAG_TRUE)
            track.Control |= 2;
        image->FTracks.push_back(track);
    }
    for (size_t i = 0; i < image->FTracks.size(); ++i)
        image->FTracks[i].End =
            i + 1 < image->FTracks.size() ? image->FTracks[i + 1].Pregap : image->FLeadOut;
    return image;
}

TCueImage::~TCueImage() {
    if (FCdio)
        cdio_destroy(FCdio);
}

bool TCueImage::ReadSector(std::int32_t lba, std::uint8_t* sector) const {
    const TImageTrack* track = nullptr;
    for (const TImageTrack& t : FTracks)
        if (lba >= t.Pregap && lba < t.End)
            track = &t;
    if (!track)
        return false;
    std::lock_guard lock(FLock);
    switch (track->Kind) {
    case TSectorKind::Audio:
        return cdio_read_audio_sector(FCdio, sector, lba) == DRIVER_OP_SUCCESS;
    case TSectorKind::Mode1: {
        std::uint8_t user[2048];
        if (cdio_read_mode1_sector(FCdio, user, lba, false) != DRIVER_OP_SUCCESS)
            return false;
        EncodeSector(sector, lba, TSectorKind::Mode1, user);
        return true;
    }
    default: {
        // Sub-header and the rest of the sector after the header; its form bit picks the form.
        std::uint8_t data[2336];
        if (cdio_read_mode2_sector(FCdio, data, lba, true) != DRIVER_OP_SUCCESS)
            return false;
        std::memset(sector, 0, SectorSize);
        WriteHeader(sector, lba, 2);
        std::memcpy(sector + 16, data, sizeof data);
        CompleteSector(sector, KindOf(sector));
        return true;
    }
    }
}
