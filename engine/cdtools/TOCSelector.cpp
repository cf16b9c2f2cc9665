/*
 * Builds the grabber's window and carries out a grab. Choosing a drive copies its data to FDrive,
 * which the later commands address, and sets the method back to the full TOC, which fixes the
 * address format. A grab tests the drive, fetches the answer through ReadAnswer and hands it to a
 * parser; only a parsed table clears the list, adds the rows with their detected modes, sets
 * FGrabbed and closes the window. The owner has to set FTrackItems beforehand, since without it no
 * rows are made.
 */
#include "engine/cdtools/TOCSelector.h"

#include "engine/cdtools/TOCParsers.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <algorithm>
#include <limits>
#include <optional>

TTOCSelectorForm* TOCSelectorForm = nullptr;

namespace {

// READ CD of one raw sector asks for room for its sub-channel too.
constexpr std::uint32_t RawReadLength = 2448;

} // namespace

TTOCSelectorForm::TTOCSelectorForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("TOCSelectorForm");
    setWindowTitle("MP3 Tarnwick Burn-TOC Grabber");
    Label1 = Named(new QLabel("Reading Device"), "Label1");
    Label2 = Named(new QLabel("TOC Method"), "Label2");
    Label3 = Named(new QLabel("Address Reporting Format"), "Label3");
    DriveComboBox = Named(new QComboBox, "DriveComboBox");
    TOCMethodComboBox = Named(new QComboBox, "TOCMethodComboBox");
    TOCMethodComboBox->addItems({"TOC Full", "TOC"});
    AddressReportingFormatComboBox = Named(new QComboBox, "AddressReportingFormatComboBox");
    AddressReportingFormatComboBox->addItems({"MSF", "LBA"});
    LegacySupportCheckBox = Named(new QCheckBox("Enable Legacy Support"), "LegacySupportCheckBox");
    DebugCheckBox = Named(new QCheckBox("Debug"), "DebugCheckBox");
    DebugCheckBox->hide();
    GrabBtn = Named(new QPushButton("Grab"), "GrabBtn");
    CancelBtn = Named(new QPushButton("Cancel"), "CancelBtn");
    LoadBtn = Named(new QPushButton("Load Media"), "LoadBtn");
    EjectBtn = Named(new QPushButton("Eject Media"), "EjectBtn");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DriveComboBox, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(TOCMethodComboBox, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(AddressReportingFormatComboBox, 2, 1);
    grid->addWidget(LegacySupportCheckBox, 3, 0, 1, 2);
    grid->addWidget(DebugCheckBox, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LoadBtn);
    buttons->addWidget(EjectBtn);
    buttons->addStretch();
    buttons->addWidget(GrabBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    connect(DriveComboBox, &QComboBox::currentIndexChanged, this, [this] { DriveComboBoxChange(); });
    connect(TOCMethodComboBox, &QComboBox::currentIndexChanged, this, [this] { TOCMethodComboBoxChange(); });
    connect(GrabBtn, &QPushButton::clicked, this, [this] { GrabBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(EjectBtn, &QPushButton::clicked, this, [this] { EjectBtnClick(); });

    // FormCreate
    QSignalBlocker quiet(DriveComboBox);
    QStringList drives;
    for (const TDriveListItem& item : DriveList)
        drives << item.Text;
    // The box's signals are blocked until the constructor ends, so filling it does not run
    // DriveComboBoxChange; FormShow does that for the first drive.
    DriveComboBox->addItems(drives);
    if (!DriveList.empty())
        DriveComboBox->setCurrentIndex(0);
    FitComboBox(DriveComboBox, drives);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TTOCSelectorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Acting on them would reset the method and legacy choices the user has made.
    if (!event->spontaneous())
        FormShow();
}

void TTOCSelectorForm::FormShow() {
    if (DriveList.empty())
        MessageDlg("There are no detected ripping devices!", mtError, mbOK);
    else
        DriveComboBoxChange();
}

void TTOCSelectorForm::DriveComboBoxChange() {
    TOCMethodComboBox->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when the index is already 0, and the
    // address format must be locked in that case too.
    TOCMethodComboBoxChange();
    LegacySupportCheckBox->setChecked(false);
    const int i = DriveComboBox->currentIndex();
    // The index is -1 when nothing is selected, so its sign is tested before the cast to size_t.
    // An entry without drive data leaves FDrive unchanged.
    if (i >= 0 && std::size_t(i) < DriveList.size() && DriveList[std::size_t(i)].Drive)
        FDrive = *DriveList[std::size_t(i)].Drive;
}

void TTOCSelectorForm::TOCMethodComboBoxChange() {
    // ParseFullTOC reads its addresses as minutes, seconds and frames, so the full TOC goes with
    // MSF alone; the track TOC leaves the choice open.
    const bool full = TOCMethodComboBox->currentText() == "TOC Full";
    if (full)
        AddressReportingFormatComboBox->setCurrentIndex(0);
    AddressReportingFormatComboBox->setEnabled(!full);
}

bool TTOCSelectorForm::ReadAnswer(const QString& Format, bool MSF, std::vector<std::uint8_t>& Answer) {
    const bool legacy = LegacySupportCheckBox->isChecked();
    TSCSIStatus status;
    // The zeros matter if the drive reports success but sends nothing: the length then comes out
    // as 2, less than a header, and the parsers refuse it.
    Answer.assign(ReadTOCLength, 0);
    if (ReadTOC(FDrive.HostAdapter, FDrive.Target, Format, 0, status, Answer.data(), legacy, MSF) != 0)
        return false;
    // A long table (a full TOC of 99 tracks takes 1,126 bytes) is asked for again whole.
    const std::size_t whole = std::min<std::size_t>(TOCAnswerLength(Answer.data(), Answer.size()),
                                                    std::numeric_limits<std::uint16_t>::max());
    // The length is capped at 65535 because it is passed on as 16 bits; an announced 65537 would
    // otherwise wrap to 1. The second read starts from a cleared buffer and replaces the first
    // answer completely.
    if (whole > Answer.size()) {
        Answer.assign(whole, 0);
        if (ReadTOC(FDrive.HostAdapter, FDrive.Target, Format, 0, status, Answer.data(), legacy, MSF,
                    std::uint16_t(whole)) != 0)
            return false;
    }
    return true;
}

void TTOCSelectorForm::GrabBtnClick() {
    if (TestUnitReady(FDrive.HostAdapter, FDrive.Target) != 0) {
        MessageDlg("Test Unit Ready failed - Please make sure a CD is in your drive", mtError, mbOK);
        return;
    }
    const bool full = TOCMethodComboBox->currentText() == "TOC Full";
    const bool msf = AddressReportingFormatComboBox->currentText() == "MSF";
    std::vector<std::uint8_t> answer;
    std::optional<TTOCContents> toc;
    if (full) {
        if (ReadAnswer("TOCFULL", msf, answer))
            toc = ParseFullTOC(answer.data(), answer.size());
    } else {
        // The last session's number and first track name the session of the tracks; a
        // drive that does not tell gives session 0.
        std::uint8_t lastSession = 0, firstOfLast = 0;
        // Seven bytes are needed to reach byte 6, the first track of the last session; byte 3 is
        // that session's number. If this read fails, both stay 0 and the track TOC is still tried.
        if (ReadAnswer("SESSIONINFO", msf, answer) && TOCAnswerLength(answer.data(), answer.size()) >= 7) {
            lastSession = answer[3];
            firstOfLast = answer[6];
        }
        // Every track, from the first: a start at the last session's number would leave
        // out the tracks below it.
        if (ReadAnswer("TOC", msf, answer))
            toc = ParseTOC(answer.data(), answer.size(), lastSession, firstOfLast, msf);
    }
    // Reached both when the drive refused the command and when the parser rejected the answer.
    if (!toc) {
        MessageDlg("Your reading device returned an error.  This may indicate you media is blank.", mtError,
                   mbOK);
        return;
    }
    // Only a table that was read replaces the list: a failed grab leaves it as it was.
    if (FTrackItems)
        FTrackItems->clear();
    // The track TOC gives neither value: FSessionCount keeps what it had, and the disc type is
    // worked out below from the track modes.
    if (full) {
        FSessionCount = toc->SessionCount;
        FDiscTypeText = toc->DiscTypeText;
    }
    FLeadOut = toc->LeadOut;
    // Taken by reference so that the mode is stored in the record before AddTrackRow copies it
    // into a row. Each data track costs a sector read here.
    for (TTrackData& track : toc->Tracks) {
        track.Mode = DetectTrackMode(track.AdrControl, track.StartLBA);
        AddTrackRow(track);
    }
    // Has to follow the loop, because it looks at the modes of the rows just added.
    if (!full)
        SetDiscTypeFromModes();
    FGrabbed = true;
    close();
}

void TTOCSelectorForm::CancelBtnClick() {
    close();
}

void TTOCSelectorForm::LoadBtnClick() {
    StartStopUnit(FDrive.HostAdapter, FDrive.Target, "Load");
}

void TTOCSelectorForm::EjectBtnClick() {
    StartStopUnit(FDrive.HostAdapter, FDrive.Target, "Eject");
}

QString TTOCSelectorForm::DetectTrackMode(std::uint8_t AdrControl, std::int32_t StartLBA) {
    // Only the data bit tells data from audio: copy permission, pre-emphasis and four
    // channels change neither.
    if (!(AdrControl & 0x04))
        return "Audio";
    // Zeroed and sized to the length passed to ReadCD, which must never exceed the room here.
    std::vector<std::uint8_t> sector(RawReadLength, 0);
    TSCSIStatus status;
    if (ReadCD(FDrive.HostAdapter, FDrive.Target, QString(), status, RawReadLength, sector.data(), 1,
               StartLBA, 0, true) != 0)
        return "Data (ID Error)";
    const QString mode = DetectRawSectorMode(sector.data());
    // Both Mode 2 forms become "Mode2", the name SetDiscTypeFromModes looks for; other results
    // pass through unchanged.
    return mode == "M2F1" || mode == "M2F2" ? QString("Mode2") : mode;
}

void TTOCSelectorForm::AddTrackRow(const TTrackData& Track) {
    if (!FTrackItems)
        return;
    auto* row = new TTrackItem(Track);
    const bool full = TOCMethodComboBox->currentText() == "TOC Full";
    // Pads to two digits, so minute 2, second 5, frame 9 shows as 02:05.09.
    auto two = [](int v) { return QString("%1").arg(v, 2, 10, QChar('0')); };
    row->setText(0, QString::number(Track.Session));
    // The full TOC names a track by its Point, whereas ParseTOC fills TrackNumber and does not set
    // Point.
    row->setText(1, QString::number(full ? Track.Point : Track.TrackNumber));
    row->setText(2, Track.Mode);
    row->setText(3, two(Track.PMin) + ":" + two(Track.PSec) + "." + two(Track.PFrame));
    row->setText(4, QString::number(Track.StartLBA));
    row->setText(5, QString());
    row->setText(6, QString());
    FTrackItems->addTopLevelItem(row);
}

void TTOCSelectorForm::SetDiscTypeFromModes() {
    bool xa = false;
    // Without a list the loop does not run and the text falls to the CD-DA or CD-ROM one; rows
    // without a record are passed over.
    for (int i = 0; FTrackItems && i < FTrackItems->topLevelItemCount(); ++i)
        if (const TTrackData* track = TrackDataOf(FTrackItems->topLevelItem(i)))
            xa = xa || track->Mode == "Mode2";
    FDiscTypeText = xa ? "Disc Type: CD-ROM XA" : "Disc Type: CD-DA or CD-ROM";
}
