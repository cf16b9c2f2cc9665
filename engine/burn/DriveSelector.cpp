/*
 * Builds the burn dialog, keeps its speed and method boxes in step with the chosen recorder, and
 * drives a burn from OK to its end handler. OK checks the layout, PrepareDrive claims the recorder
 * and creates the shared PacketList, and a start function sizes that queue and launches a producer
 * thread. Control returns through the producer's OnTerminate: straight to BurnTerminated for the
 * two whole-disc methods, through TAOTrackTerminated for track at once, where each track gets a
 * new producer. Once PrepareDrive has succeeded, it is BurnTerminated that gives back the recorder
 * and the queue.
 */
#include "engine/burn/DriveSelector.h"

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/DAOCacheThread.h"
#include "engine/burn/DiscSpace.h"
#include "engine/burn/RecorderChecks.h"
#include "engine/burn/SAOCacheThread.h"
#include "engine/burn/TAOCacheThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <iterator>
#include <utility>

TDriveSelectorForm* DriveSelectorForm = nullptr;

namespace {
// The writing methods, as the method box lists them.
const std::pair<const char*, TBurningMode> Methods[] = {
    {"Session at Once (SAO) aka \"SEND CUE SHEET\"", bmSAO},
    {"Disk at Once (DAO) aka \"RAW\"", bmRawDAO},
    {"Track at Once (TAO)", bmTAO},
};

QCheckBox* Box(const char* name, const char* text, bool checked) {
    auto* box = Named(new QCheckBox(text), name);
    box->setChecked(checked);
    return box;
}
} // namespace

TDriveSelectorForm::TDriveSelectorForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("DriveSelectorForm");
    setWindowTitle("Quarvel Studios - Smart Drive Selector 3.4-Technology");
    recorderscombobox = Named(new QComboBox, "recorderscombobox");
    speedcombobox = Named(new QComboBox, "speedcombobox");
    speedcombobox->setEditable(true);
    // Typed text that names no speed leaves the last chosen one in force.
    speedcombobox->setInsertPolicy(QComboBox::NoInsert);
    RecordingMethodComboBox = Named(new QComboBox, "RecordingMethodComboBox");
    Label1 = Named(new QLabel("Recording Device"), "Label1");
    Label2 = Named(new QLabel("Writing Speed"), "Label2");
    Label3 = Named(new QLabel("Recording Method"), "Label3");
    TestBurnCheckBox = Box("TestBurnCheckBox", "Test Burn", false);
    EjectCDCheckBox = Box("EjectCDCheckBox", "Eject CD", true);
    CloseSession = Box("CloseSession", "Close Session", true);
    MultiSession = Box("MultiSession", "Multi-session", true);
    Write12 = Box("Write12", "Use Write 12", false);
    DebugCheckBox = Box("DebugCheckBox", "Debug", false);
    // Hidden, yet StartProducer still reads it, so FDebug stays false unless code ticks the box.
    DebugCheckBox->hide();
    OKButton = Named(new QPushButton("OK"), "OKButton");
    CancelButton = Named(new QPushButton("Cancel"), "CancelButton");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(recorderscombobox, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(speedcombobox, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(RecordingMethodComboBox, 2, 1, 1, 2);
    grid->addWidget(TestBurnCheckBox, 3, 0);
    grid->addWidget(EjectCDCheckBox, 3, 1);
    grid->addWidget(CloseSession, 3, 2);
    grid->addWidget(MultiSession, 4, 0);
    grid->addWidget(Write12, 4, 1);
    grid->addWidget(DebugCheckBox, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    connect(recorderscombobox, &QComboBox::currentIndexChanged, this, [this] { RecordersComboBoxChange(); });
    // clicked comes from the user's clicks and not from setChecked, so ConfirmNoEject can tick the
    // box again without asking a second time.
    connect(EjectCDCheckBox, &QCheckBox::clicked, this, [this] { EjectCDCheckBoxClick(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    // FormCreate
    QSignalBlocker quiet(recorderscombobox);
    // The first addItem makes that item current and would emit currentIndexChanged; with signals
    // blocked, the speeds and methods wait for FormShow.
    for (const TDriveListItem& item : RecorderList)
        recorderscombobox->addItem(item.Text);
    if (!RecorderList.empty())
        recorderscombobox->setCurrentIndex(0);

    // Every box as wide as the widest text any recorder brings into it: nothing is cut
    // short, and the dialog keeps its size from one recorder and one showing to the next.
    FitRecorderBoxes(recorderscombobox, speedcombobox);
    QStringList methods;
    for (const auto& [text, mode] : Methods)
        methods << text;
    FitComboBox(RecordingMethodComboBox, methods);
    // SetFixedSize ties the dialog to its layout's size hint: the user cannot resize it, and the
    // fitted boxes decide its width.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TDriveSelectorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Refilling the boxes then would throw away the speed and method the user had chosen.
    if (!event->spontaneous())
        FormShow();
}

void TDriveSelectorForm::FormShow() {
    if (recorderscombobox->count() > 0)
        RecordersComboBoxChange();
    else
        MessageDlg("There are no detected recording devices!", mtError, mbOK);
}

// The box row doubles as the index into RecorderList, so the list must keep the order it had when
// the constructor filled the box. A row outside the list changes nothing.
void TDriveSelectorForm::RecordersComboBoxChange() {
    const int i = recorderscombobox->currentIndex();
    if (i < 0 || std::size_t(i) >= RecorderList.size())
        return;
    const TDriveData& drive = *RecorderList[std::size_t(i)].Drive;
    FillSpeeds(speedcombobox, drive);
    RecordingMethodComboBox->clear();
    // These flags stand in the order of Methods, because the loop pairs the two by index;
    // reordering one alone would offer a method the drive lacks. A drive with SAO and TAO gets two
    // rows carrying 2 and 3, so OK must read the item data and not the row number.
    const bool supported[] = {drive.SAOSupported != 0, drive.DAOSupported != 0, drive.TAOSupported != 0};
    for (std::size_t i = 0; i < std::size(Methods); ++i)
        if (supported[i])
            RecordingMethodComboBox->addItem(Methods[i].first, int(Methods[i].second));
    // With no supported method the box stays empty and its index stays -1, which OKButtonClick
    // takes as nothing to burn with.
    RecordingMethodComboBox->setCurrentIndex(0);
    FDrive = drive;
}

void TDriveSelectorForm::EjectCDCheckBoxClick() {
    ConfirmNoEject(EjectCDCheckBox);
}

void TDriveSelectorForm::CancelButtonClick() {
    close();
}

void TDriveSelectorForm::OKButtonClick() {
    // Without a recorder there is no method either, and nothing to burn with.
    if (FTracks.empty() || RecordingMethodComboBox->currentIndex() < 0)
        return;
    const int method = RecordingMethodComboBox->currentData().toInt();
    // A layout the disc cannot hold is refused before the drive hears anything.
    QString error;
    // For the two whole-disc methods the check also builds what the burn sends, FCueSheet or
    // FLeadInTOC, which the start functions later hand to the producer. Track at once is only
    // checked.
    const bool fits = method == bmSAO      ? BuildCueSheet(FTracks, FCueSheet, error)
                      : method == bmRawDAO ? BuildLeadInTOC(FTracks, FDiscType, FLeadInTOC, error)
                                           : CheckBurnLayout(FTracks, error);
    if (!fits) {
        if (!error.isEmpty())
            MessageDlg(error, mtError, mbOK);
        return;
    }
    // The flag changes the count: a three-track layout written track at once has two recorder-made
    // gaps of TAOTrackGap, 2 x 157 = 314 blocks.
    if (!PrepareDrive(LayoutDiscSectors(FTracks, method == bmTAO)))
        return;
    if (method == bmSAO) {
        StartSAOBurn();
    } else if (method == bmRawDAO) {
        StartRawBurn();
    } else {
        // One queue serves all tracks of the burn, so it is sized here once and not in
        // StartNextTAOTrack.
        PacketList->AllocateSlots(PacketSlotCount, TrackPacketSlotSize);
        StatusForm->Log("Beginning TAO Burn");
        FTrackIndex = 0;
        StartNextTAOTrack();
    }
}

// The checks and settings every method shares; false when the burn cannot start. A disc
// that cannot take the layout's Sectors is refused while the recorder has only been read.
bool TDriveSelectorForm::PrepareDrive(std::int64_t Sectors) {
    if (!ReadyRecorder(FDrive))
        return false;
    QString error;
    // ReadyRecorder has left the recorder reserved, so a refusal from here on must release it, or
    // it would stay claimed with no burn running. The dialog is still showing, and the user can
    // choose again.
    if (!CheckDiscSpace(FDrive, Sectors, error)) {
        MessageDlg(error, mtError, mbOK);
        ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
        return false;
    }
    StatusForm->SetOperation(TestBurnCheckBox->isChecked() ? "[Test Burning]" : "[Burning]");
    // Hidden and not closed, because its boxes are still read during the burn: Write12,
    // CloseSession and MultiSession for each track, EjectCDCheckBox at the end.
    hide();
    StatusForm->FOwnerForm = FPanelOwner;
    StatusForm->show();
    StatusForm->Log("Recording Device is " + FDrive.VendorID + " " + FDrive.ProductID);
    StatusForm->Log("");
    SetSpeedAndOPC(FDrive, ChosenWriteSpeed(speedcombobox));
    // Created after the last check that can refuse, so a false return leaves no queue behind.
    PacketList = new TPacketList;
    return true;
}

// The caller fills the fields of its own producer type first, since the thread may read them as
// soon as Start is called. FreeOnTerminate leaves the deletion to the thread, so the pointer is
// not used after that. MultiSession here is the parameter, which hides the checkbox of the same
// name.
void TDriveSelectorForm::StartProducer(TBurnProducer* Producer, bool MultiSession,
                                       void (TDriveSelectorForm::*EndHandler)(TThread*)) {
    Producer->FDrive = FDrive;
    Producer->FDebug = DebugCheckBox->isChecked();
    Producer->FDiscType = FDiscType;
    Producer->FMultiSession = MultiSession;
    Producer->FTestWrite = TestBurnCheckBox->isChecked();
    Producer->FreeOnTerminate = true;
    Producer->OnTerminate = [this, EndHandler](TThread* sender) { (this->*EndHandler)(sender); };
    Producer->Start();
}

// The Multi-session, Close Session and Write 12 boxes have no effect on this method: multi-session
// is passed as false, and the other two are read for track at once alone.
void TDriveSelectorForm::StartSAOBurn() {
    PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
    auto* producer = new TSAOCacheThread;
    producer->FCueSheet = FCueSheet;
    producer->FTracks = FTracks;
    producer->FTotalSectors = FTotalSectors;
    StartProducer(producer, false, &TDriveSelectorForm::BurnTerminated);
}

void TDriveSelectorForm::StartRawBurn() {
    PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
    auto* producer = new TDAOCacheThread;
    producer->FLeadInTOC = FLeadInTOC;
    producer->FTracks = FTracks;
    producer->FTotalSectors = FTotalSectors;
    StartProducer(producer, false, &TDriveSelectorForm::BurnTerminated);
}

// Steps FTrackIndex after starting a track, so while a track burns the index already names the
// next one. With two tracks, the first start leaves it at 1, the end handler sees 1 < 2 and starts
// the second, and at 2 the burn ends.
void TDriveSelectorForm::StartNextTAOTrack() {
    if (FTrackIndex < FTracks.size()) {
        auto* producer = new TTAOCacheThread;
        // Each track has a new producer, so the count of the whole burn is carried over from the
        // progress window.
        producer->FTotalDone = std::int64_t(StatusForm->FTotalDone.load());
        producer->FDataSectors = FDataSectors;
        producer->FWrite12 = Write12->isChecked();
        // Just the last track may close the session: of three tracks, indexes 0 and 1 pass false
        // and index 2 passes the state of the box.
        producer->FCloseSession = FTrackIndex + 1 == FTracks.size() && CloseSession->isChecked();
        producer->SetTrack(FTracks[FTrackIndex]);
        StartProducer(producer, MultiSession->isChecked(), &TDriveSelectorForm::TAOTrackTerminated);
    }
    ++FTrackIndex;
}

void TDriveSelectorForm::TAOTrackTerminated(TThread* Sender) {
    if (FTrackIndex >= FTracks.size() || StatusForm->FCancelled || StatusForm->FReadFailed ||
        StatusForm->FWriteFailed)
        BurnTerminated(Sender);
    else
        StartNextTAOTrack();
}

// Also runs after a failure or a cancel, so a ticked eject box opens the tray then too. The eject
// is sent while the recorder is still reserved, and the release follows it.
void TDriveSelectorForm::BurnTerminated(TThread*) {
    LogBurnOutcome(*StatusForm);
    if (EjectCDCheckBox->isChecked())
        StartStopUnit(FDrive.HostAdapter, FDrive.Target, "Eject");
    ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
    StatusForm->AllowClose();
    delete PacketList;
    PacketList = nullptr;
    close();
}
