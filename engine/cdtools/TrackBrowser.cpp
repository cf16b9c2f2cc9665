/*
 * Shows one raw sector of a disc by its block address. SectorChange writes the number into the
 * edit, reads from FDrive, and replaces the base's buffer and the dump only after a successful
 * read.
 */
#include "engine/cdtools/TrackBrowser.h"

#include "engine/scsi/ASPIError.h"
#include "engine/scsi/MMC.h"
#include "platform/runtime/Dialogs.h"

TTrackBrowserForm* TrackBrowserForm = nullptr;

TTrackBrowserForm::TTrackBrowserForm(QWidget* parent)
    : TSectorBrowserBase("MP3 Tarnwick Burn-Track Browser", parent) {
    setObjectName("TrackBrowserForm");
}

void TTrackBrowserForm::SectorChange() {
    CurrentSectorEdit->setText(QString::number(FCurrentSector));
    // Read into a buffer of its own, so that a failure keeps the sector shown.
    std::vector<std::uint8_t> sector(FBuffer.size());
    TSCSIStatus status;
    if (ReadCD(FDrive.HostAdapter, FDrive.Target, QString(), status, std::uint32_t(sector.size()),
               sector.data(), 1, std::int32_t(FCurrentSector), Subchannel->isChecked() ? 2 : 0, true) != 0) {
        MessageDlg("Read Error @ LBA " + QString::number(FCurrentSector) + " " + StatusText(status), mtError,
                   mbOK);
        return;
    }
    // The new buffer has the size of the old one, so the next read asks for the same length.
    FBuffer = std::move(sector);
    SectorViewer->ShowSector(FBuffer.data(), int(FBuffer.size()));
}
