#pragma once
// The TOC grabber: reads the table of contents of the disc in a chosen drive, as the full
// TOC or as the session information and the track TOC, decides each track's mode (audio,
// or the mode of its first sector read raw) and fills the CD explorer's track list with
// one record per track. The explorer makes one for each grab, shows it modally and reads
// back the list, the disc type text, the lead-out and the drive. The instance made at
// start is never shown.

#include "engine/cdtools/CDExplorerTypes.h"
#include "engine/scsi/DriveData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <vector>

class TTOCSelectorForm : public QWidget {
public:
    explicit TTOCSelectorForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* DriveComboBox;
    QComboBox* TOCMethodComboBox;
    QComboBox* AddressReportingFormatComboBox;
    QCheckBox* LegacySupportCheckBox;
    QCheckBox* DebugCheckBox;
    QPushButton* GrabBtn;
    QPushButton* CancelBtn;
    QPushButton* LoadBtn;
    QPushButton* EjectBtn;

    // The list the grab fills (the CD explorer's), its rows owning their records.
    QTreeWidget* FTrackItems = nullptr;
    TDriveData FDrive;
    QString FDiscTypeText;
    std::int32_t FLeadOut = 0;
    int FSessionCount = 0;
    // A table of contents was read into the list (a cancelled or failed grab leaves the
    // list, and what the explorer shows of the disc, as they were).
    bool FGrabbed = false;

    void FormShow();
    void DriveComboBoxChange();
    void TOCMethodComboBoxChange();
    void GrabBtnClick();
    void CancelBtnClick();
    void LoadBtnClick();
    void EjectBtnClick();

    // "Audio" unless the CONTROL data bit is set; then the mode of the track's first
    // sector read raw ("Data (ID Error)" when it cannot be read).
    QString DetectTrackMode(std::uint8_t AdrControl, std::int32_t StartLBA);
    void AddTrackRow(const TTrackData& Track);
    // "CD-ROM XA" when any listed track is Mode 2.
    void SetDiscTypeFromModes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The whole answer to READ TOC in the format: asked again with room for all of it when
    // it was longer than the buffer. False when the drive refused.
    bool ReadAnswer(const QString& Format, bool MSF, std::vector<std::uint8_t>& Answer);
};

// The grabber the main program makes at start (the CD explorer makes its own).
extern TTOCSelectorForm* TOCSelectorForm;
