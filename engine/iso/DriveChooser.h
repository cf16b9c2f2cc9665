#pragma once
// The dialog that burns a data disc: the user picks a recorder, a write speed and the
// options; OK readies the recorder for one track-at-once Mode 1 track of a multi-session
// disc, shows the progress window and starts the image builder, which starts its writer.
// With "Output to ISO file only" the volume goes to the image file instead and no drive is
// asked anything, so no recorder is needed. The builder's end handler reports the outcome,
// ejects the disc when asked, lets the progress window close and closes the dialog. The
// file-system builder hands over the tree and its sizes before showing it modally.

#include "engine/iso/FileSystemTree.h"
#include "engine/scsi/DriveData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class TThread;

class TDriveChooserForm : public QWidget {
public:
    explicit TDriveChooserForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* RecordersComboBox;
    QLabel* Label2;
    QComboBox* SpeedComboBox;
    QGroupBox* GroupBox1;
    QCheckBox* TestBurnCheckBox;
    QCheckBox* EjectCDCheckBox;
    QCheckBox* DebugCheckBox;
    QCheckBox* Write12;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Handed over by the file-system builder before the showing: the window the progress
    // window hides during the burn, the tree's sizes (the deepest level, path table,
    // directory and file sectors), the image file and the volume names, and the tree.
    QWidget* FBuilderForm = nullptr;
    TFileSystemSizes FSizes;
    QString FImageFileName;
    QString FVolumeName;
    TFileSystemNode* FRoot = nullptr;

    TDriveData FDrive;

    void FormShow();
    void RecordersComboBoxChange();
    void OKButtonClick();
    void CancelButtonClick();
    void EjectCDCheckBoxClick();
    // The builder's end handler (GUI thread), after its writer has ended.
    void BuildEnded(TThread* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // OK needs a recorder, unless only the image file is written.
    void EnableOK();
    // The recorder readied and set for a track-at-once Mode 1 track; false (the dialog
    // stays) after a box.
    bool PrepareRecorder();

    // The burn under way writes only the image file.
    bool FImageOnly = false;
};
