/*
 * Answers an image drive's questions about its disc from a TDisc opened on demand. The queries and
 * OpenParanoiaDrive go through Disc(), which keeps the open disc while it still fits the tray and
 * otherwise closes it and opens what the tray now names; null means no disc. The hold count
 * decides how long a disc stays open: while it is above zero, neither SetPath nor a changed sheet
 * replaces an open disc. A paranoia drive takes a hold of its own, because its read function goes
 * straight to FDisc without asking Disc().
 */
#include "platform/cdda/ImageDisc.h"

#include "platform/emudrive/Disc.h"

#include <QDateTime>
#include <QFileInfo>
#include <cdio/paranoia/cdda.h>

namespace {

// A paranoia drive of our own: paranoia reads through its read function, so the disc is read
// in place with every check paranoia makes. It has no libcdio handle; paranoia's reads keep
// to the range they are given, so the track queries it would make of one are not needed.
struct TParanoiaImageDrive {
    cdrom_drive_t Drive{}; // first, so that the read function finds the rest from its address
    TImageDisc* Disc = nullptr;
};

constexpr int ParanoiaSectorsPerRead = 25; // as libcdio's own image drives

// Needs at least one track. Disc() drops a disc without tracks, so whatever it returns can be
// passed here.
std::int32_t LeadOutOf(const TDisc& disc) {
    return disc.Tracks().back().End;
}

bool IsSheet(const QString& path) {
    return path.endsWith(".cue", Qt::CaseInsensitive);
}

// Cuts each field to 160 characters and leaves the ISRC empty; Isrc() looks that up by track.
TCdTextEntry Entry(const TCueText& text) {
    auto field = [](const QString& value) { return value.left(160); };
    return {field(text.Title),    field(text.Performer), field(text.Songwriter),
            field(text.Composer), field(text.Arranger),  field(text.Message),
            field(text.DiscId),   field(text.Genre),     QString()};
}

} // namespace

TImageDisc::~TImageDisc() = default;

QString TImageDisc::Stamp() const {
    const QFileInfo info(FPath);
    return QString("%1/%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

void TImageDisc::SetPath(const QString& path) {
    FPath = path;
    // A sheet refused before gets a new try when it is put in again, even unchanged.
    FRefusedStamp.clear();
    if (FHolds == 0)
        FDisc.reset();
}

const TDisc* TImageDisc::Disc() {
    // A disc held stays in use, even when another was put in the tray meanwhile.
    if (FDisc && (FHolds > 0 || (FDiscPath == FPath && (!IsSheet(FPath) || Stamp() == FStamp))))
        return FDisc.get();
    FDisc.reset();
    FDiscPath = FPath;
    if (FPath.isEmpty())
        return nullptr;
    QString error;
    if (IsSheet(FPath)) {
        // Taken before the sheet is read, so that an edit made during the read shows as a
        // different stamp at the next call.
        const QString stamp = Stamp();
        if (stamp == FRefusedStamp)
            return nullptr;
        FDisc = TDisc::Pressed(FPath, &error);
        if (!FDisc) {
            FRefusedStamp = stamp;
            qCWarning(lcCdda, "%s; its drive shows no disc", qPrintable(error));
            return nullptr;
        }
        FStamp = stamp;
    } else {
        // A reader never makes a disc file; a blank disc, or one being burned, is no disc.
        if (!QFileInfo(FPath).isFile())
            return nullptr;
        FDisc = TDisc::Recordable(TMedium::CdR80, FPath, &error, TDisc::TAccess::Reader);
        if (!FDisc) {
            qCInfo(lcCdda, "%s", qPrintable(error));
            return nullptr;
        }
    }
    if (FDisc->Tracks().empty())
        FDisc.reset();
    return FDisc.get();
}

void TImageDisc::Release() {
    // Tests the path the disc was opened from, as the tray may name another by now. A sheet stays
    // open, since Disc() can tell from its stamp whether it still holds.
    if (FHolds == 0 && !IsSheet(FDiscPath))
        FDisc.reset();
}

void TImageDisc::Unhold() {
    --FHolds;
    Release();
}

bool TImageDisc::ReadToc(TCdToc& toc) {
    toc = {};
    const TDisc* disc = Disc();
    if (!disc)
        return false;
    const std::vector<TTrack>& tracks = disc->Tracks();
    toc.LeadOut = LeadOutOf(*disc);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const TTrack& t = tracks[i];
        TCdTrack track;
        track.Number = t.Number;
        track.Start = t.Start;
        // With starts 0 and 15000 and the lead-out at 32000, the lengths are 15000 and 17000.
        track.Length = (i + 1 < tracks.size() ? tracks[i + 1].Start : toc.LeadOut) - t.Start;
        track.Audio = !t.Data();
        track.CopyPermitted = t.Control & 0x02;
        // In a data track this control bit has another meaning, so it counts as pre-emphasis for
        // audio only.
        track.PreEmphasis = track.Audio && (t.Control & 0x01);
        track.Control = t.Control & 0x0F;
        // One track without frames fails the whole table; toc then holds just the tracks before
        // it.
        if (track.Length <= 0)
            return false;
        toc.Tracks.push_back(track);
    }
    return true;
}

bool TImageDisc::ReadCdText(std::vector<TCdTextEntry>& entries) {
    entries.clear();
    const TDisc* disc = Disc();
    const TCueSheet* sheet = disc ? disc->Sheet() : nullptr;
    if (!sheet)
        return false;
    bool any = !sheet->Text.Empty();
    for (const TCueTrack& track : sheet->Tracks)
        any = any || !track.Text.Empty();
    if (!any)
        return false;
    // Entries are indexed by track number, so the last track must have the highest: tracks 1 to 12
    // need 13 entries, with the disc at 0.
    entries.resize(std::size_t(sheet->Tracks.back().Number) + 1);
    entries[0] = Entry(sheet->Text);
    for (const TCueTrack& track : sheet->Tracks)
        entries[std::size_t(track.Number)] = Entry(track.Text);
    return true;
}

QString TImageDisc::Isrc(int track) {
    const TDisc* disc = Disc();
    if (const TCueSheet* sheet = disc ? disc->Sheet() : nullptr)
        for (const TCueTrack& t : sheet->Tracks)
            if (t.Number == track)
                return t.Isrc;
    return {};
}

bool TImageDisc::ReadAudio(void* buffer, std::int32_t lsn, int count) {
    const TDisc* disc = Disc();
    // The sum is made in 64 bits so that a large lsn cannot overflow past the check.
    if (!disc || lsn < 0 || count <= 0 || std::int64_t(lsn) + count > LeadOutOf(*disc))
        return false;
    return disc->ReadSectors(lsn, count, static_cast<std::uint8_t*>(buffer));
}

long TImageDisc::ParanoiaRead(cdrom_drive_s* d, void* p, std::int32_t begin, long sectors) {
    d->last_milliseconds = 0;
    const TDisc* disc = reinterpret_cast<TParanoiaImageDrive*>(d)->Disc->FDisc.get();
    if (!disc || begin < 0 || sectors <= 0 || begin + sectors > LeadOutOf(*disc))
        return -1;
    if (!p) // paranoia's probe of the drive's cache
        return sectors;
    return disc->ReadSectors(begin, int(sectors), static_cast<std::uint8_t*>(p)) ? sectors : -1;
}

cdrom_drive_s* TImageDisc::OpenParanoiaDrive() {
    const TDisc* disc = Disc();
    if (!disc)
        return nullptr;
    auto* image = new TParanoiaImageDrive;
    image->Disc = this;
    cdrom_drive_t& d = image->Drive;
    const std::vector<TTrack>& tracks = disc->Tracks();
    d.opened = 1;
    d.bigendianp = 0;
    d.b_swap_bytes = true;
    d.nsectors = ParanoiaSectorsPerRead;
    d.cd_extra = -1;
    d.tracks = track_t(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        d.disc_toc[i] = {static_cast<unsigned char>(tracks[i].Number), tracks[i].Start};
    d.disc_toc[tracks.size()] = {static_cast<unsigned char>(tracks.back().Number + 1), LeadOutOf(*disc)};
    d.audio_first_sector = tracks.front().Start;
    d.audio_last_sector = LeadOutOf(*disc) - 1;
    d.errordest = d.messagedest = CDDA_MESSAGE_FORGETIT;
    d.enable_cdda = [](cdrom_drive_t*, int) { return 0; };
    d.read_toc = [](cdrom_drive_t* drive) { return int(drive->tracks); };
    d.read_audio = ParanoiaRead;
    d.set_speed = [](cdrom_drive_t*, int) { return 0; };
    // Given back by CloseParanoiaDrive, so each drive opened here must be closed exactly once.
    ++FHolds;
    return &d;
}

void TImageDisc::CloseParanoiaDrive(cdrom_drive_s* drive) {
    delete reinterpret_cast<TParanoiaImageDrive*>(drive);
    Unhold();
}
