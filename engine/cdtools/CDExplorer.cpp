/*
 * Builds the explorer window and keeps its track list, totals and drive in step. A grab fills
 * ListView1 with rows that carry their records; ComputeTrackSizes then turns start addresses into
 * lengths, and UpdateSelectionTotals sums those lengths for the selected rows. Browsing and
 * ripping work on the same list and on the drive of the last successful grab. Sizes must be
 * computed before totals, because the totals only add up what the records hold.
 */
#include "engine/cdtools/CDExplorer.h"

#include "engine/cdtools/CDExplorerTypes.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackBrowser.h"
#include "engine/sectors/Calculations.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TCDExplorerForm* CDExplorerForm = nullptr;

namespace {

// The order must match the header labels set in the constructor, since cells and widths are
// addressed by these numbers.
enum { colSession, colTrack, colMode, colMSF, colStart, colSize, colTime };

// The first selected row in list order, or nullptr.
QTreeWidgetItem* FirstSelected(QTreeWidget* list) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return list->topLevelItem(i);
    return nullptr;
}

// The caller's panels array must have room for as many labels as there are texts. Labels are named
// after the bar and their index, for example "StatusBar1Panel0".
QWidget* NewStatusBar(const QString& name, QLabel** panels, const QStringList& texts) {
    auto* bar = Named(new QWidget, name);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < texts.size(); ++i) {
        panels[i] = Named(new QLabel(texts[i]), QString("%1Panel%2").arg(name).arg(i));
        panels[i]->setFrameShape(QFrame::Panel);
        panels[i]->setFrameShadow(QFrame::Sunken);
        row->addWidget(panels[i]);
    }
    return bar;
}

} // namespace

// Each row is sized from its neighbours, so the rows must stand in disc order. Only the address
// fields are read, never an earlier SectorCount, which is why a second run gives the same result.
void ComputeTrackSizes(QTreeWidget* List) {
    const int n = List->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = List->topLevelItem(i);
        TTrackData* track = TrackDataOf(item);
        if (!track)
            continue;
        const TTrackData* previous = i > 0 ? TrackDataOf(List->topLevelItem(i - 1)) : nullptr;
        const TTrackData* next = i + 1 < n ? TrackDataOf(List->topLevelItem(i + 1)) : nullptr;
        // The last row of the list counts as ending its session too.
        const bool endsSession = !next || next->Session != track->Session;
        // The last track of a session stops at its own lead-out: the next session's
        // lead-in and pregap lie between, and cannot be read as the track's.
        const std::int32_t end =
            next && !(endsSession && track->SessionLeadOut > 0) ? next->StartLBA : track->SessionLeadOut;
        // Example: a session's last track starts at 10,000, its lead-out is 20,000 and the next
        // session starts at 31,400. The track gets 10,000 sectors; with an unknown lead-out (0) it
        // would get 21,400. A last row without a lead-out would come out negative and is held at
        // 0.
        track->SectorCount = std::max(0, end - track->StartLBA);
        const bool modeChange = previous && next && track->Mode != previous->Mode;
        // Marks the first row, a row whose mode differs from the one before it, and a row followed
        // by another session. The last row is marked only when it is also the first: Mode1, Audio,
        // Audio in one session gives 1, 1, 0.
        track->Boundary = i == 0 || modeChange || (next && endsSession) ? 1 : 0;
        track->ByteSize = std::int64_t(GetFileSectorSizefromMode(track->Mode)) * track->SectorCount;
        item->setText(colSize, QString::number(track->SectorCount));
        item->setText(colTime, FramesToText(track->SectorCount));
    }
}

TCDExplorerForm::TCDExplorerForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("CDExplorerForm");
    setWindowTitle("MP3 Tarnwick Burn CD Explorer-");

    TopPanel = Named(new QWidget, "TopPanel");
    Label1 = Named(new QLabel("CD Layout"), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    DiscTypeLabel = Named(new QLabel("DiscType: Unknown"), "DiscTypeLabel");
    auto* top = new QHBoxLayout(TopPanel);
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(DiscTypeLabel);
    top->addStretch();

    ListPanel = Named(new QWidget, "ListPanel");
    ListPanel->setToolTip("Right click for pop-up menu");
    ListView1 = Named(new QTreeWidget, "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels(
        {"Session", "Track", "Mode", "Actual MSF", "Start Sector", "Est Size (Sectors)", "Est Time"});
    ListView1->header()->setSectionsClickable(false);
    for (auto [column, width] :
         {std::pair{colTrack, 45}, {colMSF, 70}, {colStart, 70}, {colSize, 100}, {colTime, 80}})
        ListView1->setColumnWidth(column, width);
    auto* listLayout = new QVBoxLayout(ListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(ListView1);

    StatusBar1 = NewStatusBar("StatusBar1", StatusBar1Panels, {"", "", ""});
    for (auto [panel, width] : {std::pair{0, 190}, {1, 190}, {2, 50}})
        StatusBar1Panels[panel]->setFixedWidth(width);
    // The expanding spacer takes up the spare width, so that the fixed panels stay at the left.
    StatusBar1->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
    BottomStatusBar = NewStatusBar("BottomStatusBar", BottomStatusBarPanels,
                                   {"Total Sectors:  0", "Total Time:  00:00:00 (Mins:Secs:Frames)"});
    // The two panels have fixed widths, so the layout cannot share out a new width by itself; the
    // filter does it on each resize, and the call below sets the first split.
    BottomStatusBar->installEventFilter(this);
    BottomStatusBarResize();

    auto* column = new QVBoxLayout(this);
    column->addWidget(TopPanel);
    column->addWidget(ListPanel, 1);
    column->addWidget(StatusBar1);
    column->addWidget(BottomStatusBar);
    resize(560, 400);

    PopupMenu = Named(new QMenu(this), "PopupMenu");
    GrabTOC1 = Named(PopupMenu->addAction("Grab Table of Contents (TOC)"), "GrabTOC1");
    PopupMenu->addSeparator();
    BrowseTrack1 = Named(PopupMenu->addAction("Browse Track"), "BrowseTrack1");
    PopupMenu->addSeparator();
    RipSelectedTracks1 = Named(PopupMenu->addAction("Rip Selected Track(s) "), "RipSelectedTracks1");
    MakeCueBinDiskImage1 = Named(PopupMenu->addAction("Make Cue/Bin Disk Image"), "MakeCueBinDiskImage1");
    MakeCueBinDiskImage1->setEnabled(false);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position in the viewport's coordinates, below the header, hence the
    // mapping through viewport().
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ListView1->viewport()->mapToGlobal(at)); });

    connect(GrabTOC1, &QAction::triggered, this, [this] { GetTOC(); });
    connect(BrowseTrack1, &QAction::triggered, this, [this] { TrackBrowserClick(); });
    connect(RipSelectedTracks1, &QAction::triggered, this, [this] { RipTracksClick(); });
    // Bound to the selection and not to mouse clicks, so that selecting by keyboard refreshes the
    // totals as well.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1Click(); });
}

// The grabber writes its rows straight into ListView1. Its other results are copied out after the
// modal run, while the form still exists on the stack.
void TCDExplorerForm::GetTOC() {
    TTOCSelectorForm grabber(this);
    grabber.FTrackItems = ListView1;
    ShowModal(&grabber);
    // Without a new table the explorer stays with its drive, rows and totals.
    if (!grabber.FGrabbed)
        return;
    DiscTypeLabel->setText(grabber.FDiscTypeText);
    BottomStatusBarPanels[0]->setText("Total Sectors:  " + QString::number(grabber.FLeadOut));
    BottomStatusBarPanels[1]->setText("Total Time:  " + FramesToText(grabber.FLeadOut));
    // Browsing and ripping use this drive, so it changes only together with the rows that came
    // from it.
    FDrive = grabber.FDrive;
    ComputeTrackSizes();
    UpdateSelectionTotals();
}

void TCDExplorerForm::ComputeTrackSizes() {
    ::ComputeTrackSizes(ListView1);
}

void TCDExplorerForm::UpdateSelectionTotals() {
    const int n = ListView1->topLevelItemCount();
    // An empty list leaves the panels and FSelectedSectors as they were.
    if (n == 0)
        return;
    int selected = 0;
    std::int64_t sectors = 0, bytes = 0;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        const TTrackData* track = TrackDataOf(item);
        if (!item->isSelected() || !track)
            continue;
        ++selected;
        sectors += track->SectorCount;
        bytes += track->ByteSize;
    }
    FSelectedSectors = sectors;
    StatusBar1Panels[0]->setText(QString("%1/%2 Track(s) Selected").arg(selected).arg(n));
    StatusBar1Panels[1]->setText(QString::number(sectors) + " sectors");
    // Megabytes of 1,000,000 bytes, rounded to the nearest: 23,520,000 bytes show as "24 MB".
    StatusBar1Panels[2]->setText(QString::number(std::llround(double(bytes) / 1000000.0)) + " MB");
}

void TCDExplorerForm::TrackBrowserClick() {
    // With several rows selected, the topmost is the one browsed.
    QTreeWidgetItem* item = FirstSelected(ListView1);
    const TTrackData* track = item ? TrackDataOf(item) : nullptr;
    if (!track) {
        MessageDlg("No tracks have been selected", mtError, mbOK);
        return;
    }
    if (!TrackBrowserForm)
        return;
    // The browser is one shared form, so it is given this drive and the track's start before each
    // showing.
    TrackBrowserForm->FDrive = FDrive;
    TrackBrowserForm->SetCurrentSector(track->StartLBA);
    ShowModal(TrackBrowserForm);
}

void TCDExplorerForm::RipTracksClick() {
    if (!FirstSelected(ListView1)) {
        MessageDlg("No tracks have been selected.  Remember you can multi-select tracks by using CTRL+click "
                   "and SHIFT+Click.",
                   mtError, mbOK);
        return;
    }
    TTrackRipperOptionsForm options(this);
    options.FDrive = FDrive;
    options.FOwnerForm = this;
    // The form gets the whole list, not just the selected rows.
    options.FTrackItems = ListView1;
    ShowModal(&options);
}

void TCDExplorerForm::BottomStatusBarResize() {
    QLabel* first = BottomStatusBarPanels[0];
    BottomStatusBar->setFixedHeight(first->fontMetrics().height() + 10);
    // The second panel takes what the first leaves, so rounding never loses a pixel: a width of
    // 561 splits into 280 and 281.
    const int half = int(std::lrint(BottomStatusBar->width() / 2.0));
    first->setFixedWidth(half);
    BottomStatusBarPanels[1]->setFixedWidth(std::max(0, BottomStatusBar->width() - half));
}

bool TCDExplorerForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BottomStatusBar && event->type() == QEvent::Resize)
        BottomStatusBarResize();
    // The event is passed on and not swallowed, so the bar still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
