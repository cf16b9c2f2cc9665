/*
 * Turns the current sector number into a byte offset in the track's image file, reads that sector
 * into the base class's buffer and hands it to the viewer; the base class's buttons set the number
 * and then call SectorChange.
 */
#include "engine/cdtools/FileSectorBrowser.h"

#include "engine/cdtools/TrackWorker.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/StreamErrors.h"

#include <QFile>
#include <algorithm>

TFileSectorBrowserForm::TFileSectorBrowserForm(QWidget* parent)
    : TSectorBrowserBase("Image File Sector Browser", parent) {
    setObjectName("FileSectorBrowserForm");
}

void TFileSectorBrowserForm::SectorChange() {
    if (FCurrentSector < 0 || FCurrentSector >= FSectorCount) {
        MessageDlg("You have tried to read a sector that is outside of the image file!", mtError, mbOK);
        FCurrentSector = 0;
    }
    CurrentSectorEdit->setText(QString::number(FCurrentSector));
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FFileName, file.errorString());
    // Being 64-bit, the size widens the offset product below: sector 1000000 of 2352 bytes starts
    // 2352000000 bytes into the track, past the signed 32-bit range.
    const std::int64_t size = std::max(FSectorSize, 0);
    if (FBuffer.size() < std::size_t(size))
        FBuffer.resize(std::size_t(size));
    // A failed seek or read shows zeros instead of the previous sector's bytes.
    if (!file.seek(FCurrentSector * size + FFileOffset) || !ReadTrackBlock(file, FBuffer.data(), size))
        std::fill(FBuffer.begin(), FBuffer.end(), 0);
    SectorViewer->ShowSector(FBuffer.data(), int(size));
}
