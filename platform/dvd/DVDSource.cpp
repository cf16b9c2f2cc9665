#include "platform/dvd/DVDSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdarg>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <map>

QString DefaultDVDDrive(const QString& devDir) {
    const QDir dev(devDir);
    if (dev.exists(QStringLiteral("dvd")))
        return dev.filePath(QStringLiteral("dvd"));
    QStringList drives = dev.entryList({QStringLiteral("sr*")}, QDir::System | QDir::Files, QDir::Name);
    return drives.isEmpty() ? QString() : dev.filePath(drives.first());
}

TDVDSource ResolveDVDLocation(const QString& location, const QString& devDir, TDVDRenderStatus& status) {
    TDVDSource source;
    if (location.isEmpty()) {
        source.Path = DefaultDVDDrive(devDir);
        source.Device = true;
        status.VolumeUnknown = source.Path.isEmpty();
        return source;
    }
    QFileInfo info(location);
    if (!info.exists()) {
        status.VolumeInvalid = true;
        return source;
    }
    if (info.isFile() && info.suffix().compare(QStringLiteral("ifo"), Qt::CaseInsensitive) == 0)
        info = QFileInfo(info.absolutePath());
    source.Path = info.absoluteFilePath();
    source.Device = !info.isDir() && !info.isFile(); // a block device
    return source;
}

namespace {

void Quiet(void*, dvd_logger_level_t, const char*, va_list) {}

// A title holds no more chapters than a DVD-Video disc can.
constexpr int kMostChapters = 999;

// The chapters of the title set's title vtsTitle that can be played: as many as the set's
// table of chapters lists for it, each naming a program that the set holds, up to the first
// that does not, and no more than claimed (the manager's count).
int PlayableChapters(const ifo_handle_t* vts, int vtsTitle, int claimed) {
    if (!vts || !vts->vts_ptt_srpt || !vts->vts_pgcit || vtsTitle < 1 ||
        vtsTitle > vts->vts_ptt_srpt->nr_of_srpts)
        return 0;
    const ttu_t& title = vts->vts_ptt_srpt->title[vtsTitle - 1];
    const int listed = std::min({int(title.nr_of_ptts), claimed, kMostChapters});
    const pgcit_t& chains = *vts->vts_pgcit;
    int chapters = 0;
    for (; chapters < listed; ++chapters) {
        const ptt_info_t& ptt = title.ptt[chapters];
        const pgc_t* chain =
            ptt.pgcn >= 1 && ptt.pgcn <= chains.nr_of_pgci_srp ? chains.pgci_srp[ptt.pgcn - 1].pgc : nullptr;
        if (!chain || ptt.pgn < 1 || ptt.pgn > chain->nr_of_programs)
            break;
    }
    return chapters;
}

// The chapter count of each title the manager lists, from the title sets themselves: a
// damaged or hostile manager that claims more (65,535) is believed no further than they go.
std::vector<int> TitleChapters(dvd_reader_t* dvd, const tt_srpt_t& titles) {
    std::map<int, ifo_handle_t*> sets;
    std::vector<int> chapters;
    for (int t = 0; t < titles.nr_of_srpts; ++t) {
        const title_info_t& title = titles.title[t];
        auto set = sets.find(title.title_set_nr);
        if (set == sets.end())
            set = sets.emplace(title.title_set_nr,
                               title.title_set_nr > 0 ? ifoOpen(dvd, title.title_set_nr) : nullptr)
                      .first;
        chapters.push_back(PlayableChapters(set->second, title.vts_ttn, title.nr_of_ptts));
    }
    for (const auto& [number, set] : sets)
        if (set)
            ifoClose(set);
    return chapters;
}

} // namespace

bool ReadDVDVolume(const QString& path, TDVDVolumeInfo& info, QString& label) {
    const dvd_logger_cb logger{Quiet};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &logger, QFile::encodeName(path).constData());
    if (!dvd)
        return false;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    const bool ok = vmg && vmg->vmgi_mat && vmg->tt_srpt;
    if (ok) {
        info.NumOfVolumes = vmg->vmgi_mat->vmg_nr_of_volumes;
        info.Volume = vmg->vmgi_mat->vmg_this_volume_nr;
        info.Side = vmg->vmgi_mat->disc_side;
        info.NumOfTitles = vmg->tt_srpt->nr_of_srpts;
        info.TitleChapters = TitleChapters(dvd, *vmg->tt_srpt);
        char id[33] = {};
        if (DVDUDFVolumeInfo(dvd, id, sizeof id, nullptr, 0) == 0 ||
            DVDISOVolumeInfo(dvd, id, sizeof id, nullptr, 0) == 0)
            label = QString::fromLatin1(id).trimmed();
        else
            label.clear();
    }
    if (vmg)
        ifoClose(vmg);
    DVDClose(dvd);
    return ok;
}

namespace {
// The kind of the DVD audio format code of a stream's attributes (AC-3 0, MPEG 2 and 3,
// LPCM 4, DTS 6); false for the others.
bool DVDAudioKind(int format, TDVDStreamKind& kind) {
    switch (format) {
    case 0:
        kind = TDVDStreamKind::Ac3;
        return true;
    case 2:
    case 3:
        kind = TDVDStreamKind::Mpeg;
        return true;
    case 4:
        kind = TDVDStreamKind::Lpcm;
        return true;
    case 6:
        kind = TDVDStreamKind::Dts;
        return true;
    default:
        return false;
    }
}

} // namespace

bool ReadDVDTitleAudio(const QString& path, int title, TDVDTitleSetAudio& audio) {
    audio = {};
    const dvd_logger_cb logger{Quiet};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &logger, QFile::encodeName(path).constData());
    if (!dvd)
        return false;
    int titleSet = 0;
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        if (vmg->tt_srpt && title >= 1 && title <= vmg->tt_srpt->nr_of_srpts)
            titleSet = vmg->tt_srpt->title[title - 1].title_set_nr;
        ifoClose(vmg);
    }
    ifo_handle_t* vts = titleSet > 0 ? ifoOpen(dvd, titleSet) : nullptr;
    const bool ok = vts && vts->vtsi_mat && vts->vts_pgcit;
    if (ok) {
        const int streams = std::min<int>(vts->vtsi_mat->nr_of_vts_audio_streams, 8);
        for (int s = 0; s < streams; ++s) {
            TDVDStreamKind kind = TDVDStreamKind::Ac3;
            // A format no decoder takes keeps a kind no pack carries, so it matches nothing.
            audio.Kinds.push_back(DVDAudioKind(vts->vtsi_mat->vts_audio_attr[s].audio_format, kind)
                                      ? kind
                                      : TDVDStreamKind::Video);
        }
        for (int c = 0; c < vts->vts_pgcit->nr_of_pgci_srp; ++c) {
            std::array<int, 8> numbers;
            numbers.fill(-1);
            if (const pgc_t* pgc = vts->vts_pgcit->pgci_srp[c].pgc)
                for (int s = 0; s < streams; ++s)
                    if (pgc->audio_control[s] & 0x8000)
                        numbers[std::size_t(s)] = (pgc->audio_control[s] >> 8) & 0x07;
            audio.Numbers.push_back(numbers);
        }
    }
    if (vts)
        ifoClose(vts);
    DVDClose(dvd);
    return ok;
}
