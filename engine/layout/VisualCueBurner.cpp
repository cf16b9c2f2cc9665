/*
 * Turns files into track records and passes them to the layout list, then hands that layout to the
 * burn, extraction, browsing and scanning tools. AddTrackFile is the gate for single files: it
 * sends CUE sheets to ImportCue, recognises disc images by content, treats the rest as audio and
 * refuses what yields no sectors. Menu handlers act on the row selection kept in the layout model
 * and call UpdateLayout after moving, deleting or clearing rows, since those operations leave
 * pregaps and totals stale. The loading methods and Burn return true when they did not do their
 * work, the reverse of the usual sense.
 */
#include "engine/layout/VisualCueBurner.h"

#include "engine/burn/DriveSelector.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/cdtools/FileSectorBrowser.h"
#include "engine/cdtools/TrackScanner.h"
#include "engine/cdtools/TrackSplitterSelector.h"
#include "engine/layout/Cue.h"
#include "engine/scsi/DriveScan.h"
#include "platform/cue/WaveData.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"
#include "platform/shell/Launcher.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <cmath>

QString FullDecodeMarker;

namespace {

// One CD audio sector: 44,100 stereo 16-bit samples a second make 176,400 bytes, and 176,400 / 75
// sectors a second = 2352.
constexpr int AudioSectorSize = 2352;

// One filter for both loads: the tracks open on its first entry, CUE sheets on its second.
const QString OpenFilter = "ISO, WAV, PCM and MP3 files|*.ISO;*.WAV;*.PCM;*.MP3|CUE files|*.CUE";

// Where an ISO 9660 volume descriptor ("CD001") lies in the image, by sector layout.
struct TIsoLayout {
    // Offset points at the identifier, one byte into the descriptor in sector 16. For plain
    // 2048-byte sectors that is 16 * 2048 + 1 = 32769. Raw 2352-byte sectors add the bytes ahead
    // of the user data: 16 * 2352 + 16 + 1 = 37649 for Mode1, and 16 * 2352 + 24 + 1 = 37657 for
    // Mode2.
    std::int64_t Offset;
    std::int32_t SectorSize;
    const char* Mode;
};
constexpr TIsoLayout IsoLayouts[] = {
    {32769, 2048, "Mode1"}, {37377, 2336, "Mode2"}, {37649, 2352, "Mode1"}, {37657, 2352, "Mode2"}};

// The first layout whose descriptor the file holds; nullptr when none (a file too short
// for an offset does not match there).
const TIsoLayout* DetectIso(QFile& file) {
    // Table order decides if more than one offset should match. The search moves the file
    // position, so later readers of the same file must seek for themselves.
    for (const TIsoLayout& layout : IsoLayouts)
        if (file.seek(layout.Offset) && file.read(5) == "CD001")
            return &layout;
    return nullptr;
}

// Only an explicit Yes counts as consent; any other result of the dialog is taken as No.
bool Asked(const QString& question) {
    return MessageDlg(question, mtWarning, mbYes | mbNo) == mrYes;
}

void Refuse(const QString& message) {
    MessageDlg(message, mtError, mbOK);
}

} // namespace

TVisualCueBurner::TVisualCueBurner(QWidget* parent) : QWidget(parent) {
    setObjectName("VisualCueBurner");
    setToolTip("Right click for pop-up menu");

    FHeader = Named(new QWidget(this), "FHeader");
    FHeader->setFixedHeight(32);
    FTitleLabel = Named(new QLabel("CD Track Layout", FHeader), "FTitleLabel");
    QFont bold = FTitleLabel->font();
    bold.setPointSize(10);
    bold.setBold(true);
    FTitleLabel->setFont(bold);
    FTitleLabel->move(10, 8);
    FDiscTypeLabel = Named(new QLabel("DiscType: Unknown", FHeader), "FDiscTypeLabel");

    FLayout = Named(new TLayoutListView(this), "FLayout");
    FStatusBar = Named(new QWidget(this), "FStatusBar");
    FStatusPanel0 = Named(new QLabel("Total Sectors:  0", FStatusBar), "FStatusPanel0");
    FStatusPanel1 =
        Named(new QLabel("Total Time:  00:00:00 (Mins:Secs:Frames)", FStatusBar), "FStatusPanel1");
    // The list view gets pointers to these three labels. After construction this panel only
    // positions them and does not write their text.
    FLayout->DiscTypeLabel = FDiscTypeLabel;
    FLayout->SectorStatusPanel = FStatusPanel0;
    FLayout->TimeStatusPanel = FStatusPanel1;
    // The status bar is a plain widget, so its resizes reach this class only through the event
    // filter. The direct call below gives the two panels a geometry before the first such event.
    FStatusBar->installEventFilter(this);
    StatusBarResize();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FHeader);
    layout->addWidget(FLayout, 1);
    layout->addWidget(FStatusBar);

    FPopup = Named(new QMenu(this), "FPopup");
    auto item = [&](const QString& caption, const QString& name, void (TVisualCueBurner::*handler)()) {
        QAction* action = Named(FPopup->addAction(caption), name);
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    LoadTracks = item("Load Tracks from *.ISO, *.WAV, *.PCM or *.MP3", "LoadTracks",
                      &TVisualCueBurner::LoadTracksClick);
    LoadCue = item("Load Tracks from *.CUE", "LoadCue", &TVisualCueBurner::LoadCueClick);
    OpenExplorer = item("Open Windows Explorer", "OpenExplorer", &TVisualCueBurner::OpenExplorerClick);
    FPopup->addSeparator();
    SectorBrowser = item("Track Sector Browser", "SectorBrowser", &TVisualCueBurner::SectorBrowserClick);
    SaveTrackAs = item("Save Track As (Track Splitter)", "SaveTrackAs", &TVisualCueBurner::SaveTrackAsClick);
    ScanTrack = item("Scan Track for Corruption", "ScanTrack", &TVisualCueBurner::ScanTrackClick);
    FPopup->addSeparator();
    BurnItem = item("Burn / Test Burn", "Burn", &TVisualCueBurner::BurnClick);
    FPopup->addSeparator();
    MoveTrackUp = item("Move Track Up", "MoveTrackUp", &TVisualCueBurner::MoveTrackUpClick);
    MoveTrackDown = item("Move Track Down", "MoveTrackDown", &TVisualCueBurner::MoveTrackDownClick);
    DeleteTrack = item("Delete Track", "DeleteTrack", &TVisualCueBurner::DeleteTrackClick);
    FPopup->addSeparator();
    ClearLayout = item("Clear CD Layout", "ClearLayout", &TVisualCueBurner::ClearLayoutClick);
    // The enabled states depend on the selection, the rows and the recorder list, which change
    // without notice to the menu, so they are worked out again each time it opens.
    connect(FPopup, &QMenu::aboutToShow, this, &TVisualCueBurner::PopupMenuPopup);
    PopupMenuPopup();

    // Both the panel and the list request the menu, each with a point in its own coordinates. The
    // lambda therefore keeps the widget that sent the request and maps the point through it.
    for (QWidget* area : {static_cast<QWidget*>(this), static_cast<QWidget*>(FLayout)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { FPopup->popup(area->mapToGlobal(at)); });
    }

    FDriveSelector = Named(new TDriveSelectorForm(this), "FDriveSelector");
    FChunkerForm = Named(new TTrackSplitterForm(this), "FChunkerForm");
    FTrackScanner = std::make_unique<TTrackScanner>();
}

// Defined here, where TTrackScanner is a complete type; the header only forward-declares it, and
// the unique_ptr could not delete it there.
TVisualCueBurner::~TVisualCueBurner() = default;

void TVisualCueBurner::ClearTracks() {
    FLayout->ClearRows();
}

// The order of the checks matters: the BIN question and the CUE hand-over look only at the file
// name, and the file is opened after it is known to exist and not to be a directory. Every early
// return leaves the layout as it was, since the record joins it only in the last step.
bool TVisualCueBurner::AddTrackFile(const QString& FileName) {
    const QFileInfo info(FileName);
    const QString extension = info.suffix().toLower();
    if (extension == "bin" &&
        !Asked(FileName +
               " appears to be a BIN file.  The way to import tracks into the layout from a BIN file is "
               "to open its Cue file.  Do you wish to continue loading this file as a track?"))
        return true;
    if (extension == "cue")
        return ImportCue(FileName);
    if (!info.exists()) {
        Refuse("Unable to track image file.  An error has trying to open " + FileName + ".");
        return true;
    }
    if (info.isDir()) {
        Refuse("You tried to import a directory as a track into the CD Layout.  Add only track image files.");
        return true;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Refuse("Unable to track image file.  An error has trying to open " + FileName + ".");
        return true;
    }

    auto record = std::make_unique<TTrackImageData>();
    // A value of 1 or less becomes 0. This is not final: the layout's pregap rule still raises the
    // first track, and any track whose mode differs from the one before, to at least
    // MinimumPregap.
    record->Pregap = PregapSectors > 1 ? PregapSectors : 0;
    record->SectorSize = AudioSectorSize;
    record->FileName = FileName;
    record->DataSize = record->EndOffset = file.size();
    // Content decides, not the extension: a file with a descriptor becomes a data track whatever
    // its name. Without one it is taken as audio and keeps the 2352-byte sector size set above.
    if (const TIsoLayout* iso = DetectIso(file)) {
        record->SectorSize = iso->SectorSize;
        record->Mode = iso->Mode;
        const std::int64_t size = file.size();
        // The user is asked only when the size divides by none of the four values. A
        // 2,048,100-byte image leaves a remainder with each of them; if accepted with 2048-byte
        // sectors, it is counted as 1001 sectors, the last one partly filled.
        if (size % 2368 && size % 2352 && size % 2336 && size % 2048 &&
            !Asked("Warning!  " + FileName +
                   " may be corrupt.  Sector size is not a multiple of 2048, 2336, or 2352.  Do you wish to "
                   "continue "
                   "importing this file as a track?"))
            return true;
    } else {
        record->Mode = "Audio";
        if (extension == "wav") {
            // The burn copies a WAV's data bytes as they stand: anything but CD audio would
            // be noise on the disc.
            const std::optional<TWaveData> wave = ReadWaveData(file);
            if (!wave) {
                Refuse("Unable to add " + FileName +
                       " as a track.  It is not a WAV file: it has no \"fmt \" chunk or no \"data\" chunk.");
                return true;
            }
            if (!wave->CDAudio) {
                Refuse(NotCDAudioText(FileName, *wave));
                return true;
            }
            // The track starts at the data chunk and not at the top of the file, so the RIFF
            // header is not counted as sound. Audio files that are neither .wav nor .mp3, such as
            // .pcm, keep offset 0 and their full size.
            record->FileOffset = wave->Offset;
            record->DataSize = wave->Size;
        } else if (extension == "mp3") {
            // The sectors of an MP3 come from its decoded length, as its file size says nothing
            // about playing time. With the marker empty the caller's MP3DataSize is trusted as
            // given; with it set the file is measured, and a failed decode gives 0, which the
            // sector check below refuses.
            std::int64_t decoded = MP3DataSize;
            if (!FullDecodeMarker.isEmpty() && !DecodedLength(FileName, decoded))
                decoded = 0;
            record->DataSize = decoded;
        }
    }
    // Rounds up so that a partly filled last sector is counted: 4705 bytes at 2352 give (4705 +
    // 2351) / 2352 = 3, while 4704 bytes give exactly 2. Zero bytes give 0 and are refused.
    const std::int64_t sectors = (record->DataSize + record->SectorSize - 1) / record->SectorSize;
    if (sectors <= 0) {
        // A track of no sectors would go to the drive as an empty track.
        Refuse("Unable to add " + FileName + " as a track.  It holds no audio or data to burn.");
        return true;
    }
    record->SectorCount = std::int32_t(sectors);
    record->IndexCount = 1;
    // A file added whole has a single index, number 1, covering all its sectors. HasIndex0 stays
    // 0, so nothing is subtracted for a pregap held in the file.
    record->Indexes[0] = TTrackIndex{1, 0, record->SectorCount, record->FileOffset};
    FLayout->AddTrack(std::move(record));
    return false;
}

// Results are ignored on purpose of the loop: a refused file shows its own message and the
// remaining files are still tried, in list order.
void TVisualCueBurner::AddTrackFiles(const QStringList& Files) {
    for (const QString& file : Files)
        AddTrackFile(file);
}

// The whole sheet is parsed before any row is added, so a sheet that fails to parse leaves the
// layout unchanged. Tracks are then copied into records of their own, in sheet order, across all
// segments.
bool TVisualCueBurner::ImportCue(const QString& CueFileName) {
    std::vector<TCueTrackList> segments;
    if (ParseCueFile(CueFileName, segments))
        return true;
    for (const TCueTrackList& tracks : segments)
        for (const TTrackImageData& track : tracks)
            FLayout->AddTrack(std::make_unique<TTrackImageData>(track));
    return false;
}

bool TVisualCueBurner::Burn() {
    if (FLayout->Model().RowCount() == 0) {
        Refuse("The burning operation has been aborted.  There is nothing in the CD Layout to burn.");
        return true;
    }
    if (RecorderList.empty()) {
        Refuse("The burning operation has been aborted.  Wexcombe did not detect any supported recording "
               "devices.");
        return true;
    }
    // The dialog receives the totals and copies of the records, so what it burns does not depend
    // on later edits to the rows. These fields must be filled before ShowModal, and on every call,
    // because the same dialog object is used again.
    const TLayoutModel& model = FLayout->Model();
    FDriveSelector->FDiscType = model.DiscType;
    FDriveSelector->FPanelOwner = window();
    FDriveSelector->FDataSectors = model.DataSectors;
    FDriveSelector->FTotalSectors = model.TotalSectors;
    FDriveSelector->FTracks = model.Snapshot();
    ShowModal(FDriveSelector);
    return false;
}

void TVisualCueBurner::LoadTracksClick() {
    // Only whether the marker is empty matters, not its text. It is cleared after the selection so
    // that later callers of AddTrackFile get the MP3DataSize path again.
    FullDecodeMarker = "dry";
    AddTrackFiles(OpenFileDialog("Open", OpenFilter, {}, true, 1));
    FullDecodeMarker.clear();
}

void TVisualCueBurner::LoadCueClick() {
    // The chosen sheets pass through AddTrackFile, whose extension check sends each .cue to
    // ImportCue.
    AddTrackFiles(OpenFileDialog("Open", OpenFilter, {}, true, 2));
}

void TVisualCueBurner::OpenExplorerClick() {
    OpenForUser(QDir::homePath());
}

void TVisualCueBurner::BurnClick() {
    Burn();
}

int TVisualCueBurner::SelectedRow() const {
    for (int row = 0; row < FLayout->Model().RowCount(); ++row)
        if (FLayout->Model().Selected(row))
            return row;
    return -1;
}

// Moves only the first selected row, by one place up (-1) or down (+1). With no selection, or at
// the edge (row 0 moved by -1 gives -1), nothing happens. UpdateLayout follows because a new order
// can change which rows need a pregap.
void TVisualCueBurner::MoveSelectedTrack(int by) {
    const int row = SelectedRow();
    if (row < 0 || row + by < 0 || row + by >= FLayout->Model().RowCount())
        return;
    FLayout->MoveRow(row, row + by);
    FLayout->UpdateLayout();
}

void TVisualCueBurner::MoveTrackUpClick() {
    MoveSelectedTrack(-1);
}

void TVisualCueBurner::MoveTrackDownClick() {
    MoveSelectedTrack(+1);
}

void TVisualCueBurner::SectorBrowserClick() {
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage("You must select a track to view with the sector browser!");
        return;
    }
    const TTrackImageData& track = FLayout->Model().Track(row);
    // A fresh browser is made for each use and deleted afterwards, otherwise they would pile up as
    // children of the panel. The owner window is hidden only while the modal browser runs.
    auto* browser = new TFileSectorBrowserForm(this);
    browser->FFileOffset = track.FileOffset;
    browser->FSectorCount = track.SectorCount;
    browser->FSectorSize = track.SectorSize;
    browser->FFileName = track.FileName;
    QWidget* owner = window();
    owner->hide();
    ShowModal(browser);
    owner->show();
    delete browser;
}

void TVisualCueBurner::SaveTrackAsClick() {
    // Unlike Burn, this passes the address of the live model, not a snapshot; the scanner below is
    // given the same. Both pointers are set again before each use.
    FChunkerForm->FItems = &FLayout->Model();
    FChunkerForm->FOwnerForm = window();
    ShowModal(FChunkerForm);
}

void TVisualCueBurner::ScanTrackClick() {
    FTrackScanner->FItems = &FLayout->Model();
    FTrackScanner->FOwnerForm = window();
    FTrackScanner->ScanTracks();
}

void TVisualCueBurner::DeleteTrackClick() {
    // Runs from the last row to the first, since a deletion shifts the rows after it. With rows 1
    // and 2 selected, deleting 1 first would move the other to index 1 and an upward loop would
    // step past it. The layout is updated once, after the last deletion.
    for (int row = FLayout->Model().RowCount() - 1; row >= 0; --row)
        if (FLayout->Model().Selected(row))
            FLayout->DeleteRow(row);
    FLayout->UpdateLayout();
}

void TVisualCueBurner::ClearLayoutClick() {
    if (FLayout->Model().RowCount() == 0)
        return;
    FLayout->ClearRows();
    FLayout->UpdateLayout();
}

void TVisualCueBurner::PopupMenuPopup() {
    const bool selected = SelectedRow() >= 0;
    for (QAction* action : {SectorBrowser, SaveTrackAs, ScanTrack, MoveTrackUp, MoveTrackDown, DeleteTrack})
        action->setEnabled(selected);
    // Mirrors the two conditions Burn checks itself; Burn keeps its own checks because it can also
    // be called without the menu.
    BurnItem->setEnabled(FLayout->Model().RowCount() > 0 && !RecorderList.empty());
}

void TVisualCueBurner::StatusBarResize() {
    FStatusBar->setFixedHeight(FStatusPanel0->fontMetrics().height() + 10);
    // The second panel takes the remaining width, so the two meet without a gap or overlap: a
    // width of 641 gives 320.5, rounded to 320, and leaves 321.
    const int half = int(std::lrint(FStatusBar->width() / 2.0)); // to nearest, ties to even
    FStatusPanel0->setGeometry(0, 0, half, FStatusBar->height());
    FStatusPanel1->setGeometry(half, 0, FStatusBar->width() - half, FStatusBar->height());
}

// Only observes the resize; the event is passed on to the base class and not consumed.
bool TVisualCueBurner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FStatusBar && event->type() == QEvent::Resize)
        StatusBarResize();
    return QWidget::eventFilter(watched, event);
}

void TVisualCueBurner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The disc type label is in no layout, so it must be moved by hand to keep starting at the
    // middle of the header.
    FDiscTypeLabel->move(FHeader->width() / 2, 9);
}
