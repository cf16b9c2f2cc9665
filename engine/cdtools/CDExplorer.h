#pragma once
// "MP3 Tarnwick Burn CD Explorer-": the tracks of the disc in a drive, with their estimated
// sizes and times, from which the user browses a track's sectors or rips the selected
// tracks into files. Each grab of the table of contents goes through a TOC grabber of its
// own; the main window shows the explorer modally.

#include "engine/scsi/DriveData.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>

class TCDExplorerForm : public QWidget {
public:
    explicit TCDExplorerForm(QWidget* parent = nullptr);

    QWidget* TopPanel;
    QLabel* Label1; // "CD Layout"
    QLabel* DiscTypeLabel;
    QWidget* ListPanel;
    QTreeWidget* ListView1;
    QWidget* StatusBar1;
    QLabel* StatusBar1Panels[3];
    QWidget* BottomStatusBar;
    QLabel* BottomStatusBarPanels[2];
    QMenu* PopupMenu;
    QAction* GrabTOC1;
    QAction* BrowseTrack1;
    QAction* RipSelectedTracks1;
    QAction* MakeCueBinDiskImage1; // not offered

    // The drive of the last grab, and the sectors of the selected rows.
    TDriveData FDrive;
    std::int64_t FSelectedSectors = 0;

    // Fills the list through a TOC grabber shown modally, then shows what the grab found
    // (nothing, when it was cancelled) and sizes the rows.
    void GetTOC();
    void ListView1Click() { UpdateSelectionTotals(); }
    void TrackBrowserClick();
    void RipTracksClick();
    void BottomStatusBarResize();

    void ComputeTrackSizes();
    void UpdateSelectionTotals();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Sizes every row of a track list from the starts and lead-outs the grab gave it: a track
// ends where the next one of its session starts, the last one of a session at that
// session's lead-out when the grab knew it (a full TOC does), else where the next session
// starts. Sets each record's SectorCount, ByteSize and Boundary and the size and time
// columns; running it again gives the same sizes.
void ComputeTrackSizes(QTreeWidget* List);

extern TCDExplorerForm* CDExplorerForm;
