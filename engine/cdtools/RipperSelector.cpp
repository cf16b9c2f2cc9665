/*
 * Collects the settings for copying a disc's tracks and runs the copy as a chain of workers.
 * Showing the window fills it from FDrive and resets the boxes; their change handlers lead to one
 * shared rule that limits the sub-channel choice by the chosen mode. OK asks for a file name, sets
 * the drive's speed, copies rows and settings and starts FChain, which calls back to make a worker
 * for a row and again when that worker ends. The end handler adds up filled sectors and, where the
 * worker left a work file, encodes it to MP3 and deletes it. FFilled and the chain's status carry
 * the state from one track to the next.
 */
#include "engine/cdtools/RipperSelector.h"

#include "audio/lame/LameCoder.h"
#include "engine/cdtools/CDExplorerTypes.h"
#include "engine/cdtools/TrackRipperThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/status/Status.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TTrackRipperOptionsForm* TrackRipperOptionsForm = nullptr;

namespace {

QComboBox* Choice(const char* name, const QStringList& items) {
    auto* box = Named(new QComboBox, name);
    box->addItems(items);
    return box;
}

// The order matters: an item's index picks its picture in SubchanImages and is also what
// TrackRipper receives as the sub-channel choice.
const QStringList SubchanItems = {"No Sub-channel returned", "Q Sub-channel", "Raw P-W Sub-channel"};

// The sub-channel box's rule: forced to its first item unless allowed; its picture follows.
void SubchanRule(QComboBox* box, bool allowed, QLabel* image, const std::vector<QPixmap>& pictures) {
    // With Q chosen for a raw track, a switch to "Cooked" takes the index from 1 back to 0, and
    // the picture below changes with it.
    if (!allowed && box->currentIndex() != 0) {
        // Without the blocker, setting the index would emit the change signal and enter this rule
        // again through the box's own handler.
        QSignalBlocker quiet(box);
        box->setCurrentIndex(0);
    }
    // A box without a current item has index -1, which would become a huge std::size_t; it is
    // raised to 0, the first picture.
    image->setPixmap(pictures[std::size_t(std::max(box->currentIndex(), 0))]);
}

} // namespace

TTrackRipperOptionsForm::TTrackRipperOptionsForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("TrackRipperOptionsForm");
    setWindowTitle("Track Options");
    SubchanImages = {QPixmap(":/SUBCHAN0"), QPixmap(":/SUBCHAN1"), QPixmap(":/SUBCHAN2")};

    DriveGroupBox = Named(new QGroupBox("Ripping Device"), "DriveGroupBox");
    DriveLabel = Named(new QLabel("Drive"), "DriveLabel");
    DriveEdit = Named(new QLineEdit, "DriveEdit");
    DriveEdit->setReadOnly(true);
    SpeedLabel = Named(new QLabel("Reading Speed"), "SpeedLabel");
    SpeedComboBox = Named(new QComboBox, "SpeedComboBox");
    Mode1Label = Named(new QLabel("Save Mode 1 Data Tracks as"), "Mode1Label");
    Mode1ComboBox = Choice("Mode1ComboBox", {"Cooked", "Raw"});
    Mode1Image = Named(new QLabel, "Mode1Image");
    Mode1SubchanLabel = Named(new QLabel("Sub-channel"), "Mode1SubchanLabel");
    Mode1SubchanComboBox = Choice("Mode1SubchanComboBox", SubchanItems);
    Mode1SubchanImage = Named(new QLabel, "Mode1SubchanImage");
    Mode2Label = Named(new QLabel("Save Mode 2 Data Tracks as"), "Mode2Label");
    Mode2ComboBox = Choice("Mode2ComboBox", {"Cooked", "Raw"});
    Mode2Image = Named(new QLabel, "Mode2Image");
    Mode2SubchanLabel = Named(new QLabel("Sub-channel"), "Mode2SubchanLabel");
    Mode2SubchanComboBox = Choice("Mode2SubchanComboBox", SubchanItems);
    Mode2SubchanImage = Named(new QLabel, "Mode2SubchanImage");
    AudioLabel = Named(new QLabel("Save Audio Tracks as"), "AudioLabel");
    AudioComboBox = Choice("AudioComboBox", {"Wav", "Pcm", "MP3"});
    AudioImage = Named(new QLabel, "AudioImage");
    AudioImage->setPixmap(QPixmap(":/AUDIO"));
    AudioSubchanLabel = Named(new QLabel("Sub-channel"), "AudioSubchanLabel");
    AudioSubchanComboBox = Choice("AudioSubchanComboBox", SubchanItems);
    AudioSubchanImage = Named(new QLabel, "AudioSubchanImage");
    IgnoreBadSectors = Named(new QCheckBox("Ignore Bad Sectors"), "IgnoreBadSectors");
    IgnoreBadSectors->setChecked(true);
    OKBtn = Named(new QPushButton("OK"), "OKBtn");
    CancelBtn = Named(new QPushButton("Cancel"), "CancelBtn");

    auto* drive = new QGridLayout(DriveGroupBox);
    drive->addWidget(DriveLabel, 0, 0);
    drive->addWidget(DriveEdit, 0, 1);
    drive->addWidget(SpeedLabel, 1, 0);
    drive->addWidget(SpeedComboBox, 1, 1);
    auto* tracks = new QGridLayout;
    // One inner list per track type, laid out as a grid row, so that mode, picture and sub-channel
    // line up in columns. A new widget has to go into the same place in each list.
    const QList<QList<QWidget*>> rows = {
        {Mode1Label, Mode1ComboBox, Mode1Image, Mode1SubchanLabel, Mode1SubchanComboBox, Mode1SubchanImage},
        {Mode2Label, Mode2ComboBox, Mode2Image, Mode2SubchanLabel, Mode2SubchanComboBox, Mode2SubchanImage},
        {AudioLabel, AudioComboBox, AudioImage, AudioSubchanLabel, AudioSubchanComboBox, AudioSubchanImage}};
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            tracks->addWidget(rows[row][column], row, column);
    FitComboBox(AudioSubchanComboBox, SubchanItems);
    FitComboBox(Mode1SubchanComboBox, SubchanItems);
    FitComboBox(Mode2SubchanComboBox, SubchanItems);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(IgnoreBadSectors);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DriveGroupBox);
    layout->addLayout(tracks);
    layout->addLayout(buttons);
    // The window keeps to the layout's size hint: the user cannot resize it, and it adapts when a
    // picture of another size is set.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The signals are connected after the boxes are filled. Adding items to an empty box moves its
    // index from -1 to 0 and emits the change, which would otherwise run handlers while some
    // widgets are not yet made.
    connect(Mode1ComboBox, &QComboBox::currentIndexChanged, this, [this] { Mode1ComboBoxChange(); });
    connect(Mode2ComboBox, &QComboBox::currentIndexChanged, this, [this] { Mode2ComboBoxChange(); });
    connect(AudioComboBox, &QComboBox::currentIndexChanged, this, [this] { AudioComboBoxChange(); });
    connect(Mode1SubchanComboBox, &QComboBox::currentIndexChanged, this,
            [this] { Mode1SubchanComboBoxChange(); });
    connect(Mode2SubchanComboBox, &QComboBox::currentIndexChanged, this,
            [this] { Mode2SubchanComboBoxChange(); });
    connect(AudioSubchanComboBox, &QComboBox::currentIndexChanged, this,
            [this] { AudioSubchanComboBoxChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    FChain.FailedLines = {"Copy failed"};
    FChain.CancelledLines = {"Copy cancelled"};
    FChain.CompleteLines = {"Copy successful"};
    FChain.StopOnFailure = true;
    FChain.OnWorkerEnd = [this](TTrackWorker* worker) { RipperTerminated(worker); };
    FChain.OnEnd = [this] { close(); };
}

void TTrackRipperOptionsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would throw away the choices the user has made.
    if (!event->spontaneous())
        FormShow();
}

void TTrackRipperOptionsForm::FormShow() {
    // Returns before any box is touched, so after the error the window still has its earlier
    // contents.
    if (DriveList.empty()) {
        MessageDlg("There are no detected ripping devices!", mtError, mbOK);
        return;
    }
    DriveEdit->setText(FDrive.VendorID + " " + FDrive.ProductID);
    // The window can be shown more than once; without clearing, the speeds would be listed twice.
    SpeedComboBox->clear();
    // A drive without a speed list leaves the box empty. Its current data is then an invalid
    // variant, which OKBtnClick converts to speed 0.
    if (FDrive.ReadSpeeds)
        for (const TSpeedEntry& speed : *FDrive.ReadSpeeds)
            SpeedComboBox->addItem(speed.Text, speed.Speed);
    SpeedComboBox->setCurrentIndex(0);
    Mode1ComboBox->setCurrentText("Cooked");
    Mode1SubchanComboBox->setCurrentIndex(0);
    Mode2ComboBox->setCurrentText("Raw");
    Mode2SubchanComboBox->setCurrentIndex(0);
    AudioComboBox->setCurrentText("Wav");
    AudioSubchanComboBox->setCurrentIndex(0);
    // The handlers are called directly because a box that already stands on the wanted item emits
    // no signal. On the first show "Cooked" and "Wav" are already current, so their rows would
    // have no sub-channel picture without these calls.
    Mode1ComboBoxChange();
    Mode2ComboBoxChange();
    AudioComboBoxChange();
}

void TTrackRipperOptionsForm::Mode1ComboBoxChange() {
    Mode1Image->setPixmap(QPixmap(Mode1ComboBox->currentText() == "Raw" ? ":/MODE1RAW" : ":/MODE1COOKED"));
    // The mode decides whether a sub-channel is allowed, so the rule has to run again after each
    // mode change.
    Mode1SubchanComboBoxChange();
}

void TTrackRipperOptionsForm::Mode2ComboBoxChange() {
    Mode2Image->setPixmap(QPixmap(Mode2ComboBox->currentText() == "Raw" ? ":/MODE2RAW" : ":/MODE2COOKED"));
    Mode2SubchanComboBoxChange();
}

void TTrackRipperOptionsForm::AudioComboBoxChange() {
    // The audio picture is the same for all three types and was set in the constructor, so just
    // the sub-channel rule is left to apply.
    AudioSubchanComboBoxChange();
}

void TTrackRipperOptionsForm::Mode1SubchanComboBoxChange() {
    SubchanRule(Mode1SubchanComboBox, Mode1ComboBox->currentText() != "Cooked", Mode1SubchanImage,
                SubchanImages);
}

void TTrackRipperOptionsForm::Mode2SubchanComboBoxChange() {
    SubchanRule(Mode2SubchanComboBox, Mode2ComboBox->currentText() != "Cooked", Mode2SubchanImage,
                SubchanImages);
}

void TTrackRipperOptionsForm::AudioSubchanComboBoxChange() {
    SubchanRule(AudioSubchanComboBox, AudioComboBox->currentText() == "Pcm", AudioSubchanImage,
                SubchanImages);
}

void TTrackRipperOptionsForm::OKBtnClick() {
    const QString fileName = SaveFileDialog("Save As", "ISO, PCM and WAV|*.ISO; *.WAV; *.PCM;");
    // An empty name returns before the window is hidden or the drive is addressed, so the options
    // stay up as they were.
    if (fileName.isEmpty())
        return;
    hide();
    FChain.ShowProgress(FOwnerForm, "[Copying Tracks]");
    TSCSIStatus status;
    const auto speed = std::uint16_t(SpeedComboBox->currentData().toUInt());
    // A refused speed is logged and does not stop the copy.
    if (SetCDSpeed(FDrive.HostAdapter, FDrive.Target, speed, status, 0xFFFF) != 0)
        FChain.FStatus->Log("Unable to change reading speed");
    else
        FChain.FStatus->Log("Reading speed set to " + SpeedComboBox->currentText());

    // The rows as they are now: a row's track number is its place in the list + 1.
    std::vector<TTrackData> tracks;
    // Both vectors get an entry for each list row, selected or not, so the row index that the
    // chain passes to NewWorker also fits tracks. With the second and fourth rows selected, the
    // indexes are 1 and 3 and the track numbers 2 and 4.
    std::vector<TTrackToolChain::TRow> rows;
    const int count = FTrackItems ? FTrackItems->topLevelItemCount() : 0;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = FTrackItems->topLevelItem(i);
        const TTrackData* track = TrackDataOf(item);
        tracks.push_back(track ? *track : TTrackData());
        // A row without track data is never selected and counts zero sectors; its empty record
        // above just keeps the later rows in place.
        rows.push_back({track ? track->SectorCount : 0, track && item->isSelected()});
    }
    // These locals let the lambda below hold copies of the settings. Naming the members inside it
    // would capture this instead, and the values would be read when a worker is made, not when OK
    // was pressed.
    const TDriveData drive = FDrive;
    const bool ignore = IgnoreBadSectors->isChecked();
    const int mode2Subchan = Mode2SubchanComboBox->currentIndex(),
              mode1Subchan = Mode1SubchanComboBox->currentIndex(),
              audioSubchan = AudioSubchanComboBox->currentIndex();
    const QString mode2 = Mode2ComboBox->currentText(), mode1 = Mode1ComboBox->currentText(),
                  audio = AudioComboBox->currentText();
    // Clears what an earlier run left behind, or its filled sectors would be reported again with
    // this one's.
    FFilled = 0;
    FChain.LeadLines.clear();
    // The lambda is stored in FChain and outlives this method's locals, so it must capture by
    // value; references to tracks or fileName would dangle.
    FChain.NewWorker = [=](int row, std::uint64_t runningTotal, std::int64_t totalSectors) {
        return new TrackRipper(drive, ignore, mode2Subchan, mode2, mode1Subchan, mode1, audioSubchan, audio,
                               fileName, totalSectors, runningTotal, row + 1, tracks[std::size_t(row)]);
    };
    FChain.Run(std::move(rows));
}

void TTrackRipperOptionsForm::RipperTerminated(TTrackWorker* Worker) {
    // The cast holds because NewWorker makes nothing but TrackRipper objects.
    const auto* ripper = static_cast<const TrackRipper*>(Worker);
    // A copy with filled sectors is not the disc's: the run's end says how many there are.
    FFilled += ripper->Filled();
    // The line is rebuilt from the running sum as each track ends: 2 filled sectors in the first
    // track and 3 in the second give "5 unreadable sectors were filled".
    if (FFilled > 0)
        FChain.LeadLines = {
            FFilled == 1 ? QString("1 unreadable sector was filled; the copy is not exact")
                         : QString("%1 unreadable sectors were filled; the copy is not exact").arg(FFilled)};
    // No work file means there is nothing to encode, and the track is finished here.
    const QString work = ripper->WorkFileName();
    if (work.isEmpty())
        return;
    // A cancelled track leaves no MP3: only what was read whole or up to a failure is encoded.
    if (!FChain.FStatus->FCancelled)
        EncodeMP3(work, ripper->OutputName());
    // Reached after a good, a failed or a skipped encoding alike, since EncodeMP3 catches standard
    // exceptions and logs them.
    QFile::remove(work);
}

void TTrackRipperOptionsForm::EncodeMP3(const QString& WorkFile, const QString& MP3File) {
    TStatusCore* status = FChain.FStatus;
    // The MP3 takes its name once it is whole; an encoding that fails or is cancelled
    // leaves a file of that name as it was.
    TSideFile mp3(MP3File);
    // The result is kept instead of returning at once, so that a side file that cannot be opened
    // is reported by the same lines as an encoder error.
    const bool placed = mp3.Open(false);
    TLameCoder coder;
    coder.SetInputFiles({WorkFile});
    coder.SetOutputFiles({mp3.TempPath()});
    // Encode holds this method until it is done, so a cancellation during it is noticed here, at
    // the next progress report, and passed on to the coder.
    coder.OnProgress = [&](QObject*, std::uint16_t percent) {
        status->SetTrackBar(percent);
        if (status->FCancelled)
            coder.Cancel();
    };
    QString failure = placed ? QString() : mp3.ErrorString();
    try {
        if (placed) {
            coder.Encode();
            // A cancelled encoding that returns normally skips Commit and leaves failure empty, so
            // it is not logged as an error.
            if (!status->FCancelled && !mp3.Commit())
                failure = mp3.ErrorString();
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        status->Log("A critical error has occurred while trying to write to " + MP3File);
        status->Log(failure);
        status->Log(NotWrittenText(MP3File));
        // This method returns nothing; the flag on the chain's status is what carries the
        // encoder's failure out to the run.
        status->FReadFailed = true;
    }
}
