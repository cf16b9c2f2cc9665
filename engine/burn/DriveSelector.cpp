#include "engine/burn/DriveSelector.h"

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/DAOCacheThread.h"
#include "engine/burn/DiscSpace.h"
#include "engine/burn/SAOCacheThread.h"
#include "engine/burn/TAOCacheThread.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/WidgetFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <iterator>
#include <utility>

TDriveSelectorForm* DriveSelectorForm = nullptr;

namespace {
template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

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
    connect(EjectCDCheckBox, &QCheckBox::clicked, this, [this] { EjectCDCheckBoxClick(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    // FormCreate
    QSignalBlocker quiet(recorderscombobox);
    for (const TDriveListItem& item : RecorderList)
        recorderscombobox->addItem(item.Text);
    if (!RecorderList.empty())
        recorderscombobox->setCurrentIndex(0);

    // Every box as wide as the widest text any recorder brings into it: nothing is cut
    // short, and the dialog keeps its size from one recorder and one showing to the next.
    QStringList recorders, speeds, methods;
    for (const TDriveListItem& item : RecorderList) {
        recorders << item.Text;
        if (item.Drive && item.Drive->WriteSpeeds)
            for (const TSpeedEntry& speed : *item.Drive->WriteSpeeds)
                speeds << speed.Text;
    }
    for (const auto& [text, mode] : Methods)
        methods << text;
    FitComboBox(recorderscombobox, recorders);
    FitComboBox(speedcombobox, speeds);
    FitComboBox(RecordingMethodComboBox, methods);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TDriveSelectorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDriveSelectorForm::FormShow() {
    if (recorderscombobox->count() > 0)
        RecordersComboBoxChange();
    else
        MessageDlg("There are no detected recording devices!", mtError, mbOK);
}

void TDriveSelectorForm::RecordersComboBoxChange() {
    const int i = recorderscombobox->currentIndex();
    if (i < 0 || std::size_t(i) >= RecorderList.size())
        return;
    const TDriveData& drive = *RecorderList[std::size_t(i)].Drive;
    speedcombobox->clear();
    if (drive.WriteSpeeds)
        for (const TSpeedEntry& speed : *drive.WriteSpeeds)
            speedcombobox->addItem(speed.Text, speed.Speed);
    speedcombobox->setCurrentIndex(0);
    RecordingMethodComboBox->clear();
    const bool supported[] = {drive.SAOSupported != 0, drive.DAOSupported != 0, drive.TAOSupported != 0};
    for (std::size_t i = 0; i < std::size(Methods); ++i)
        if (supported[i])
            RecordingMethodComboBox->addItem(Methods[i].first, int(Methods[i].second));
    RecordingMethodComboBox->setCurrentIndex(0);
    FDrive = drive;
}

void TDriveSelectorForm::EjectCDCheckBoxClick() {
    if (EjectCDCheckBox->isChecked())
        return;
    if (MessageDlg(
            "A recording operation requires that the drive's cache memory be emptied.  If you disable this "
            "feature, you may need to manually eject and re-insert your CD to zero cache memory in between "
            "burning operations.  Are you sure you want to do this?",
            mtWarning, mbYes | mbNo) != mrYes)
        EjectCDCheckBox->setChecked(true);
}

void TDriveSelectorForm::CancelButtonClick() {
    close();
}

std::uint16_t TDriveSelectorForm::ChosenSpeed() const {
    // Typed text that is the name of a speed chooses it.
    int item = speedcombobox->findText(speedcombobox->currentText());
    if (item < 0)
        item = speedcombobox->currentIndex();
    const QVariant speed = speedcombobox->itemData(item);
    return speed.isValid() ? std::uint16_t(speed.toUInt()) : std::uint16_t(0xFFFF);
}

void TDriveSelectorForm::OKButtonClick() {
    // Without a recorder there is no method either, and nothing to burn with.
    if (FTracks.empty() || RecordingMethodComboBox->currentIndex() < 0)
        return;
    const int method = RecordingMethodComboBox->currentData().toInt();
    // A layout the disc cannot hold is refused before the drive hears anything.
    QString error;
    const bool fits = method == bmSAO      ? BuildCueSheet(FTracks, FCueSheet, error)
                      : method == bmRawDAO ? BuildLeadInTOC(FTracks, FDiscType, FLeadInTOC, error)
                                           : CheckBurnLayout(FTracks, error);
    if (!fits) {
        if (!error.isEmpty())
            MessageDlg(error, mtError, mbOK);
        return;
    }
    if (!PrepareDrive(LayoutDiscSectors(FTracks, method == bmTAO)))
        return;
    if (method == bmSAO) {
        StartSAOBurn();
    } else if (method == bmRawDAO) {
        StartRawBurn();
    } else {
        PacketList->AllocateSlots(PacketSlotCount, TrackPacketSlotSize);
        StatusForm->Log("Beginning TAO Burn");
        FTrackIndex = 0;
        StartNextTAOTrack();
    }
}

// The checks and settings every method shares; false when the burn cannot start. A disc
// that cannot take the layout's Sectors is refused while the recorder has only been read.
bool TDriveSelectorForm::PrepareDrive(std::int64_t Sectors) {
    const std::uint8_t ha = FDrive.HostAdapter, target = FDrive.Target;
    // One burner per recorder: the recorder is this program's alone until the burn ends.
    QString holder;
    if (!ReserveASPIDevice(ha, target, &holder)) {
        MessageDlg("This recorder is busy: " + holder + ". Nothing was written to it.", mtError, mbOK);
        return false;
    }
    if (FDrive.BufferSize != 0 && FDrive.BufferSize < 512)
        MessageDlg(
            "Wexcombe has detected that your CDR has a critically small amount of hardware write cache (" +
                QString::number(FDrive.BufferSize) +
                "k).  It is absolutely imperative that you close all other unnecessary applications at this "
                "time.  Press OK to proceed with the burn.",
            mtWarning, mbOK);
    if (TestUnitReady(ha, target)) {
        StartStopUnit(ha, target, "Load");
        if (TestUnitReady(ha, target)) {
            MessageDlg("Test Unit Ready failed - Please make sure CD is in drive", mtError, mbOK);
            StartStopUnit(ha, target, "Stop");
            AllowMediumRemoval(ha, target);
            StartStopUnit(ha, target, "Eject");
            ReleaseASPIDevice(ha, target);
            return false;
        }
    }
    QString error;
    if (!CheckDiscSpace(FDrive, Sectors, error)) {
        MessageDlg(error, mtError, mbOK);
        return false;
    }
    StatusForm->SetOperation(TestBurnCheckBox->isChecked() ? "[Test Burning]" : "[Burning]");
    hide();
    StatusForm->FOwnerForm = FPanelOwner;
    StatusForm->show();
    StatusForm->Log("Recording Device is " + FDrive.VendorID + " " + FDrive.ProductID);
    StatusForm->Log("");
    TSCSIStatus status;
    if (SetCDSpeed(ha, target, 0xFFFF, status, ChosenSpeed())) {
        StatusForm->Log("Unable to set recording speed - Continuing at current setting");
        StatusForm->Log(StatusText(status));
    }
    if (SendOPC(ha, target, status)) {
        StatusForm->Log("Unable to send OPC information - Continuing at current setting");
        StatusForm->Log(StatusText(status));
    }
    PacketList = new TPacketList;
    return true;
}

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

void TDriveSelectorForm::StartNextTAOTrack() {
    if (FTrackIndex < FTracks.size()) {
        auto* producer = new TTAOCacheThread;
        producer->FTotalDone = std::int64_t(StatusForm->FTotalDone.load());
        producer->FDataSectors = FDataSectors;
        producer->FWrite12 = Write12->isChecked();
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

void TDriveSelectorForm::BurnTerminated(TThread*) {
    if (StatusForm->FReadFailed || StatusForm->FWriteFailed)
        StatusForm->Log("Recording aborted due to error");
    if (StatusForm->FCancelled)
        StatusForm->Log("Recording cancelled");
    if (!StatusForm->FReadFailed && !StatusForm->FWriteFailed && !StatusForm->FCancelled)
        StatusForm->Log("Recording complete");
    if (EjectCDCheckBox->isChecked())
        StartStopUnit(FDrive.HostAdapter, FDrive.Target, "Eject");
    ReleaseASPIDevice(FDrive.HostAdapter, FDrive.Target);
    StatusForm->AllowClose();
    delete PacketList;
    PacketList = nullptr;
    close();
}
