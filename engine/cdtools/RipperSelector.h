#pragma once
// "Track Options": how the selected tracks of a disc are copied into files (data tracks
// cooked or raw, audio as WAV, PCM or MP3, each with or without sub-channel data), at
// which reading speed, whether unreadable sectors are filled, and under which name. The
// CD explorer makes one per use, hands it its drive, its window and its track list, and
// shows it modally; OK hides it while one TrackRipper per selected track runs, and it
// closes itself when the last one has ended. Audio saved as "MP3" is encoded between
// tracks, in the GUI thread.

#include "engine/cdtools/TrackToolChain.h"
#include "engine/scsi/DriveData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <vector>

class TTrackRipperOptionsForm : public QWidget {
public:
    explicit TTrackRipperOptionsForm(QWidget* parent = nullptr);

    // Set by the CD explorer before it shows the window: the drive the table of contents
    // came from, the explorer's window (hidden while the copy runs) and its track list,
    // whose selected rows are copied. The run's total is the sum of their SectorCount.
    TDriveData FDrive;
    QWidget* FOwnerForm = nullptr;
    QTreeWidget* FTrackItems = nullptr;

    QGroupBox* DriveGroupBox;
    QLabel* DriveLabel;
    QLineEdit* DriveEdit;
    QLabel* SpeedLabel;
    QComboBox* SpeedComboBox;
    QLabel* Mode1Label;
    QComboBox* Mode1ComboBox;
    QLabel* Mode1Image;
    QLabel* Mode1SubchanLabel;
    QComboBox* Mode1SubchanComboBox;
    QLabel* Mode1SubchanImage;
    QLabel* Mode2Label;
    QComboBox* Mode2ComboBox;
    QLabel* Mode2Image;
    QLabel* Mode2SubchanLabel;
    QComboBox* Mode2SubchanComboBox;
    QLabel* Mode2SubchanImage;
    QLabel* AudioLabel;
    QComboBox* AudioComboBox;
    QLabel* AudioImage;
    QLabel* AudioSubchanLabel;
    QComboBox* AudioSubchanComboBox;
    QLabel* AudioSubchanImage;
    QCheckBox* IgnoreBadSectors;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    // Pictures of no sub-channel, Q and P-W after the sector.
    std::vector<QPixmap> SubchanImages;

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick() { close(); }
    // A sub-channel box stays at "No Sub-channel returned" while its mode box says
    // "Cooked", the audio one unless the audio type is "Pcm"; each change shows its picture.
    void Mode1ComboBoxChange();
    void Mode2ComboBoxChange();
    void AudioComboBoxChange();
    void Mode1SubchanComboBoxChange();
    void Mode2SubchanComboBoxChange();
    void AudioSubchanComboBoxChange();

    // The end of each track's worker: the sectors it filled are counted for the run's last
    // lines; an audio track read for "MP3" is encoded from its work file, which is then
    // deleted; an encoder failure fails the track.
    void RipperTerminated(TTrackWorker* Worker);

    // The run of the workers, one TrackRipper per selected row.
    TTrackToolChain FChain;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Unreadable sectors filled so far in the run.
    std::int64_t FFilled = 0;
    // Encodes a work file into the MP3 file; an encoder failure fails the run.
    void EncodeMP3(const QString& WorkFile, const QString& MP3File);
};

// The options window the main program makes at start (the CD explorer makes its own).
extern TTrackRipperOptionsForm* TrackRipperOptionsForm;
