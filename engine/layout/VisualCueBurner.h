#pragma once
// The CD layout panel: a titled layout list over a status bar, filled from audio, image
// and CUE files, with a pop-up menu to load, reorder, delete, clear and burn. Every burn
// starts here: the main window keeps a hidden panel for the playlist, the CD layout window
// a visible one. Each panel owns its burn dialog, its track extraction window and its
// corruption scanner.

#include "engine/layout/LayoutListView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <memory>

class TDriveSelectorForm;
class TTrackScanner;
class TTrackSplitterForm;

// When not empty, AddTrackFile measures an .mp3 by decoding it whole instead of taking
// MP3DataSize. Only LoadTracksClick sets it, for the files of one selection.
extern QString FullDecodeMarker;

class TVisualCueBurner : public QWidget {
public:
    explicit TVisualCueBurner(QWidget* parent = nullptr);
    ~TVisualCueBurner() override;

    // Removes every row (the totals are not refreshed).
    void ClearTracks();
    // Adds one file as a track (a .cue file is imported); true when it was NOT added.
    bool AddTrackFile(const QString& FileName);
    void AddTrackFiles(const QStringList& Files);
    // Adds every track of the sheet; true when the import failed.
    bool ImportCue(const QString& CueFileName);
    // Opens the burn dialog on the layout; true when it stopped with a message instead.
    bool Burn();

    // Pregap of the next added file, in sectors (taken when above 1).
    std::int32_t PregapSectors = 0;
    // Decoded bytes of the next added .mp3 file.
    std::int64_t MP3DataSize = 0;

    QWidget* FHeader;
    QLabel* FTitleLabel;
    QLabel* FDiscTypeLabel;
    TLayoutListView* FLayout;
    QWidget* FStatusBar;
    QLabel* FStatusPanel0;
    QLabel* FStatusPanel1;
    QMenu* FPopup;
    TDriveSelectorForm* FDriveSelector;
    TTrackSplitterForm* FChunkerForm;
    std::unique_ptr<TTrackScanner> FTrackScanner;

    QAction* LoadTracks;
    QAction* LoadCue;
    QAction* OpenExplorer;
    QAction* SectorBrowser;
    QAction* SaveTrackAs;
    QAction* ScanTrack;
    QAction* BurnItem;
    QAction* MoveTrackUp;
    QAction* MoveTrackDown;
    QAction* DeleteTrack;
    QAction* ClearLayout;

    void LoadTracksClick();
    void LoadCueClick();
    void OpenExplorerClick();
    void SectorBrowserClick();
    void SaveTrackAsClick();
    void ScanTrackClick();
    void BurnClick();
    void MoveTrackUpClick();
    void MoveTrackDownClick();
    void DeleteTrackClick();
    void ClearLayoutClick();
    void PopupMenuPopup();
    void StatusBarResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The first selected row, or -1.
    int SelectedRow() const;
    void MoveSelectedTrack(int by);
};
