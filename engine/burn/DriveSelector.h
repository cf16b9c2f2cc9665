#pragma once
// The burn dialog of a CD layout: the user picks a recorder, a write speed, a writing
// method and the burn options; OK prepares the recorder, shows the progress window,
// creates the packet queue and starts the producer of the chosen method. The end
// handler of the last thread reports the outcome, ejects the disc when asked, lets the
// progress window close, frees the queue and closes the dialog (ending its modal
// showing). Each layout panel owns one, fills the layout fields and shows it modally.

#include "engine/layout/WexcombeCETypes.h"
#include "engine/scsi/DriveData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <vector>

class TBurnProducer;
class TThread;

// The writing methods, as the method list's items carry them.
enum TBurningMode { bmRawDAO = 1, bmSAO = 2, bmTAO = 3 };

class TDriveSelectorForm : public QWidget {
public:
    explicit TDriveSelectorForm(QWidget* parent = nullptr);

    QComboBox* recorderscombobox;
    QComboBox* speedcombobox;
    QComboBox* RecordingMethodComboBox;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QCheckBox* TestBurnCheckBox;
    QCheckBox* EjectCDCheckBox;
    QCheckBox* CloseSession;
    QCheckBox* MultiSession;
    QCheckBox* Write12;
    QCheckBox* DebugCheckBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Set by the layout panel before each showing.
    std::vector<TTrackImageData> FTracks;
    QString FDiscType;
    std::int64_t FDataSectors = 0;
    // Pregaps, tracks and postgaps of every row: the sectors the writer writes.
    std::int64_t FTotalSectors = 0;
    // The window the progress window hides while the burn runs.
    QWidget* FPanelOwner = nullptr;

    TDriveData FDrive;
    std::vector<std::uint8_t> FCueSheet;
    std::vector<std::uint8_t> FLeadInTOC;
    // The next track of a track-at-once burn.
    std::size_t FTrackIndex = 0;

    void FormShow();
    void RecordersComboBoxChange();
    void EjectCDCheckBoxClick();
    void CancelButtonClick();
    void OKButtonClick();
    // The end handler of the burn's last thread (GUI thread).
    void BurnTerminated(TThread* Sender);
    // The end handler of each track's producer in a track-at-once burn: the next track,
    // or the end of the burn after the last one or a failure.
    void TAOTrackTerminated(TThread* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool PrepareDrive(std::int64_t Sectors);
    // Gives the producer the recorder and the ticked options, and starts it.
    void StartProducer(TBurnProducer* Producer, bool MultiSession,
                       void (TDriveSelectorForm::*EndHandler)(TThread*));
    void StartSAOBurn();
    void StartRawBurn();
    void StartNextTAOTrack();
};

// The burn dialog the main program makes at start (each layout panel has its own).
extern TDriveSelectorForm* DriveSelectorForm;
