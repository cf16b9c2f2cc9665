#include "platform/dvd/DVDSource.h"

#include <QDir>
#include <QFileInfo>
#include <cstdarg>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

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
