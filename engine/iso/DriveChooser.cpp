/*
 * Runs one burn from the choice of a drive to the report at its end. Showing the dialog or
 * changing the recorder copies the chosen drive into FDrive, and every later drive command here
 * uses that copy. OK prepares the drive unless only the image is wanted, then starts a builder
 * thread and returns; the rest happens in BuildEnded when that thread ends. The caller must set
 * FRoot, the sizes and the names before OK is pressed, and the dialog must outlive the thread,
 * whose end handler points back to it.
 */
#include "engine/iso/DriveChooser.h"

#include "engine/burn/Cache.h"
#include "engine/burn/DiscSpace.h"
#include "engine/burn/RecorderChecks.h"
#include "engine/iso/Iso9660Builder.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QCheckBox* OptionBox(const char* name, const char* text, bool checked) {
    auto* box = Named(new QCheckBox(text), name);
    box->setChecked(checked);
    return box;
}
} // namespace

TDriveChooserForm::TDriveChooserForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("DriveChooserForm");
    setWindowTitle("Drive Selector");
    Label1 = Named(new QLabel("Recording Device"), "Label1");
    RecordersComboBox = Named(new QComboBox, "RecordersComboBox");
    Label2 = Named(new QLabel("Writing Speed"), "Label2");
    SpeedComboBox = Named(new QComboBox, "SpeedComboBox");
    GroupBox1 = Named(new QGroupBox("Options"), "GroupBox1");
    TestBurnCheckBox = OptionBox("TestBurnCheckBox", "Test Burn", true);
    EjectCDCheckBox = OptionBox("EjectCDCheckBox", "Eject CD when done", true);
    DebugCheckBox = OptionBox("DebugCheckBox", "Output to ISO file only", false);
    Write12 = OptionBox("Write12", "Legacy TAO Mode", false);
    OKButton = Named(new QPushButton("OK"), "OKButton");
    CancelButton = Named(new QPushButton("Cancel"), "CancelButton");

    auto* options = new QGridLayout(GroupBox1);
    options->addWidget(TestBurnCheckBox, 0, 0);
    options->addWidget(EjectCDCheckBox, 0, 1);
    options->addWidget(DebugCheckBox, 1, 0);
    options->addWidget(Write12, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(RecordersComboBox);
    layout->addWidget(Label2);
    layout->addWidget(SpeedComboBox);
    layout->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RecordersComboBox, &QComboBox::currentIndexChanged, this, [this] { RecordersComboBoxChange(); });
    // The clicked signal comes from the user alone, so a setChecked in code does not ask the
    // question again; toggled, used for the next box, fires on each change of state, whoever makes
    // it.
    connect(EjectCDCheckBox, &QCheckBox::clicked, this, [this] { EjectCDCheckBoxClick(); });
    connect(DebugCheckBox, &QCheckBox::toggled, this, [this] { EnableOK(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    // FormCreate
    QSignalBlocker quiet(RecordersComboBox);
    // Signals are blocked while the list is filled, as the first item added would otherwise become
    // current and run RecordersComboBoxChange. FormShow makes that call once, when the dialog is
    // shown.
    for (const TDriveListItem& item : RecorderList)
        RecordersComboBox->addItem(item.Text);
    if (!RecorderList.empty())
        RecordersComboBox->setCurrentIndex(0);
    EnableOK();
    FitRecorderBoxes(RecordersComboBox, SpeedComboBox);
}

void TDriveChooserForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. Running FormShow then would fill the speeds again or repeat the error box.
    if (!event->spontaneous())
        FormShow();
}

void TDriveChooserForm::FormShow() {
    if (RecorderList.empty())
        MessageDlg("There are no detected recording devices!", mtError, mbOK);
    else
        RecordersComboBoxChange();
}

// The combo box holds one item per RecorderList entry in the same order, so its index serves for
// both. An empty box has index -1 and leaves FDrive as it was.
void TDriveChooserForm::RecordersComboBoxChange() {
    const int i = RecordersComboBox->currentIndex();
    if (i < 0 || std::size_t(i) >= RecorderList.size())
        return;
    const TDriveData& drive = *RecorderList[std::size_t(i)].Drive;
    FillSpeeds(SpeedComboBox, drive);
    FDrive = drive;
    EnableOK();
}

void TDriveChooserForm::EnableOK() {
    const int i = RecordersComboBox->currentIndex();
    const bool recorder = i >= 0 && std::size_t(i) < RecorderList.size();
    OKButton->setEnabled(recorder || DebugCheckBox->isChecked());
}

void TDriveChooserForm::EjectCDCheckBoxClick() {
    ConfirmNoEject(EjectCDCheckBox);
}

void TDriveChooserForm::CancelButtonClick() {
    close();
}

// Once ReadyRecorder has succeeded, each later failure must release the device before returning,
// because BuildEnded, which releases it after a burn, will not run.
bool TDriveChooserForm::PrepareRecorder() {
    if (!ReadyRecorder(FDrive))
        return false;
    // A volume the disc cannot take is refused before anything is written.
    QString error;
    // A small volume is counted as at least MinimumTrackSectors, and the pregap comes on top, so
    // the check covers what the track takes up and not just the tree.
    const std::int64_t sectors =
        std::max<std::int64_t>(std::int64_t(FSizes.TotalSectors()), MinimumTrackSectors) + SessionPregap;
    if (!CheckDiscSpace(FDrive, sectors, error)) {
        MessageDlg(error, mtError, mbOK);
        ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
        return false;
    }
    // A true result means failure here, the reverse of the two checks above.
    if (setwriteparams(FDrive, 3, "Mode1", "CD-DA or CD-ROM", TestBurnCheckBox->isChecked(), true)) {
        MessageDlg("Error setting write parameters", mtError, mbOK);
        ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
        return false;
    }
    return true;
}

void TDriveChooserForm::OKButtonClick() {
    // This method is public and may be called without a click, so it checks the button's state
    // itself. Without a tree there is nothing to build.
    if (!OKButton->isEnabled() || !FRoot)
        return;
    // The image file alone needs no recorder and sends no drive a command.
    const bool imageOnly = DebugCheckBox->isChecked();
    if (!imageOnly && !PrepareRecorder())
        return;
    // Kept for BuildEnded, which must release the drive only if this run prepared it.
    FImageOnly = imageOnly;
    StatusForm->SetOperation(TestBurnCheckBox->isChecked() ? "[Test Burning File System]"
                                                           : "[Burning File System]");
    hide();
    StatusForm->FOwnerForm = FBuilderForm;
    StatusForm->show();
    if (!imageOnly) {
        StatusForm->Log("Recording Device is " + FDrive.VendorID + " " + FDrive.ProductID);
        StatusForm->Log("");
        SetSpeedAndOPC(FDrive, ChosenWriteSpeed(SpeedComboBox));
        // The slots must exist before the builder starts; BuildEnded deletes them.
        PacketList = new TPacketList;
        PacketList->AllocateSlots(PacketSlotCount, TrackPacketSlotSize);
    }
    StatusForm->Log("Beginning Multi-session TAO Burn");
    auto* builder = new TIso9660Builder(FDrive, TestBurnCheckBox->isChecked(), Write12->isChecked(),
                                        imageOnly, FSizes, FImageFileName, FVolumeName, *FRoot);
    // The thread object frees itself, so no pointer to it is kept. Both settings must be in place
    // before Start, since the thread may end at any time after it.
    builder->FreeOnTerminate = true;
    builder->OnTerminate = [this](TThread* sender) { BuildEnded(sender); };
    builder->Start();
}

// Runs the last steps in a fixed order: the eject command needs the drive, so it goes out before
// the release, and the packet slots go only now that nothing fills or reads them. After an
// image-only run the drive is left alone.
void TDriveChooserForm::BuildEnded(TThread*) {
    LogBurnOutcome(*StatusForm);
    if (!FImageOnly) {
        if (EjectCDCheckBox->isChecked())
            StartStopUnit(FDrive.HostAdapter, FDrive.Target, "Eject");
        ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
    }
    StatusForm->AllowClose();
    delete PacketList;
    PacketList = nullptr;
    close();
}
