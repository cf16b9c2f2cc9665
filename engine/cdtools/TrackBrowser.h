#pragma once
// "MP3 Tarnwick Burn-Track Browser": the raw sectors of a disc in a drive, the number in
// the edit a logical block address. The CD explorer hands it the drive and the selected
// track's start before it shows it modally.

#include "engine/cdtools/SectorBrowserBase.h"
#include "engine/scsi/DriveData.h"

class TTrackBrowserForm : public TSectorBrowserBase {
public:
    explicit TTrackBrowserForm(QWidget* parent = nullptr);

    // Set by the CD explorer before it shows the window.
    TDriveData FDrive;
    void SetCurrentSector(std::int32_t LBA) { FCurrentSector = LBA; }

    // Reads the current sector raw, with the formatted Q sub-channel when "Subchannel" is
    // ticked; a failed read shows its error box and leaves the dump as it was.
    void SectorChange() override;
};

// The track browser the main program makes at start, which the CD explorer shows.
extern TTrackBrowserForm* TrackBrowserForm;
