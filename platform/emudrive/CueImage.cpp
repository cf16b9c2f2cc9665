/*
 * Presents a cue sheet and its data files as one disc that is read by block address in full raw
 * sectors. Open reads the sheet, finds the files, works out their runs and lays them out on the
 * disc, each step building on the one before. A read looks up the disc part that holds the
 * address, and through it the track and the run of file bytes. Data sectors are rebuilt around the
 * file's contents, while audio is passed on as stored.
 */
#include "platform/emudrive/CueImage.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Ecma130;

namespace {

// Any Mode 2 track counts as Form 1 here; when ReadSector reads one from a file, it decides the
// form again for each sector.
TSectorKind KindOfMode(TCueMode mode) {
    return mode == TCueMode::Audio   ? TSectorKind::Audio
           : mode == TCueMode::Mode1 ? TSectorKind::Mode1
                                     : TSectorKind::Mode2Form1;
}

// Reads bytes at offset, whole or not at all.
bool ReadAt(int fd, std::uint8_t* to, std::int64_t bytes, std::int64_t offset) {
    while (bytes > 0) {
        // pread takes its own offset and leaves the file position alone, so readers can share a
        // handle. It may return fewer bytes than asked, hence the loop; a return of 0 is the end
        // of the file and counts as failure. A request for 0 bytes succeeds without reading.
        const ssize_t got = ::pread(fd, to, std::size_t(bytes), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        bytes -= got;
        offset += got;
    }
    return true;
}

} // namespace

std::unique_ptr<TCueImage> TCueImage::Open(const QString& cuePath, QString* error) {
    std::unique_ptr<TCueImage> image(new TCueImage);
    try {
        image->FSheet = ReadCueSheet(cuePath);
        image->FFiles = OpenCueFiles(image->FSheet);
        image->FRuns = CueRuns(image->FSheet, image->FFiles);
        image->FDisc = LayOutCueDisc(image->FSheet, image->FRuns);
    } catch (const ECueError& refusal) {
        if (error)
            *error = refusal.Text();
        return nullptr;
    }
    for (const TCueFileData& file : image->FFiles) {
        // Handles are added in the order of FFiles, so a run's File number indexes both. If a
        // later file cannot be opened, the image is destroyed on return and its destructor closes
        // those already open.
        const int fd = ::open(QFile::encodeName(file.Path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (error)
                *error = QString("%1: \"%2\" cannot be read").arg(cuePath, file.Path);
            return nullptr;
        }
        image->FHandles.push_back(fd);
    }
    for (std::size_t t = 0; t < image->FSheet.Tracks.size(); ++t) {
        const TCueTrack& sheetTrack = image->FSheet.Tracks[t];
        // The sheet and the layout list the tracks in the same order, so one index serves both.
        const TCueDiscTrack& placed = image->FDisc.Tracks[t];
        image->FTracks.push_back({sheetTrack.Number, placed.Pregap, placed.Start, placed.End,
                                  sheetTrack.Control(), KindOfMode(sheetTrack.Mode)});
    }
    return image;
}

TCueImage::~TCueImage() {
    for (int fd : FHandles)
        ::close(fd);
}

// Reads one sector as the file stores it and fills whatever lies past the end of the run with
// zeros.
bool TCueImage::ReadRunSector(const TCueDiscPart& part, std::int32_t lba, std::uint8_t* buffer) const {
    const TCueRun& run = FRuns[std::size_t(part.Run)];
    const std::int64_t size = FSheet.Tracks[std::size_t(part.Track)].SectorSize;
    const std::int64_t offset = run.Offset + (lba - part.Lba) * size;
    // With a run of 4000 bytes at offset 0 and sectors of 2352, the second sector starts at 2352
    // and has 1648 bytes available; the other 704 become zeros. Past the end the clamp gives 0 and
    // nothing is read.
    const std::int64_t available = std::clamp<std::int64_t>(run.Offset + run.Bytes - offset, 0, size);
    std::memset(buffer + available, 0, std::size_t(size - available));
    return ReadAt(FHandles[std::size_t(run.File)], buffer, available, offset);
}

bool TCueImage::ReadSector(std::int32_t lba, std::uint8_t* sector) const {
    const TCueDiscPart* part = FDisc.PartAt(lba);
    if (!part)
        return false;
    const TCueTrack& track = FSheet.Tracks[std::size_t(part->Track)];
    const TSectorKind kind = KindOfMode(track.Mode);
    std::uint8_t data[SectorSize] = {};
    if (part->Run < 0) { // a gap the sheet asks for
        // No file backs this part, so the sector is made from the zeroed buffer in the track's own
        // kind.
        EncodeSector(sector, lba, kind, data, data);
        return true;
    }
    if (!ReadRunSector(*part, lba, data))
        return false;
    if (kind == TSectorKind::Audio) {
        std::memcpy(sector, data, SectorSize);
    } else if (kind == TSectorKind::Mode1) {
        // A file with full sectors has 12 sync and 4 header bytes before the user data, which are
        // skipped because the sector is encoded afresh for lba.
        EncodeSector(sector, lba, kind, track.SectorSize == SectorSize ? data + 16 : data);
    } else {
        // Sub-header and the rest of the sector after the header; its form bit picks the form.
        std::uint8_t rest[2336];
        std::memcpy(rest, track.SectorSize == SectorSize ? data + 16 : data, sizeof rest);
        std::memset(sector, 0, SectorSize);
        // The header is written for this lba, not taken from the file. KindOf must come after the
        // copy, since it looks at the sub-header in the assembled sector.
        WriteHeader(sector, lba, 2);
        std::memcpy(sector + 16, rest, sizeof rest);
        CompleteSector(sector, KindOf(sector));
    }
    return true;
}

// Works through the request one disc part at a time. On failure it returns false, with the sectors
// before that point already written.
bool TCueImage::ReadSectors(std::int32_t lba, int count, std::uint8_t* sectors) const {
    while (count > 0) {
        const TCueDiscPart* part = FDisc.PartAt(lba);
        if (!part)
            return false;
        // For a part at 100 with 50 frames, 30 sectors from 140 give min(30, 10) = 10; the next
        // round looks up 150 for the other 20.
        const int inPart = std::min(count, part->Lba + part->Frames - lba);
        const TCueTrack& track = FSheet.Tracks[std::size_t(part->Track)];
        const TCueRun* run = part->Run >= 0 ? &FRuns[std::size_t(part->Run)] : nullptr;
        // Audio read straight from the file where the file holds every byte asked for.
        const std::int64_t offset = run ? run->Offset + std::int64_t(lba - part->Lba) * SectorSize : 0;
        // One large read replaces a read per sector. A gap, a data track or a request that passes
        // the end of the run goes through ReadSector, which encodes or fills with zeros as needed.
        if (run && track.Mode == TCueMode::Audio &&
            offset + std::int64_t(inPart) * SectorSize <= run->Offset + run->Bytes) {
            if (!ReadAt(FHandles[std::size_t(run->File)], sectors, std::int64_t(inPart) * SectorSize, offset))
                return false;
        } else {
            for (int i = 0; i < inPart; ++i)
                if (!ReadSector(lba + i, sectors + std::size_t(i) * SectorSize))
                    return false;
        }
        lba += inPart;
        count -= inPart;
        sectors += std::size_t(inPart) * SectorSize;
    }
    return true;
}
