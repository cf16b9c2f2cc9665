#pragma once
// The main window: the playlist with its totals against the CD budgets, the settings
// kept in "globalhex.gex", the auto-saved playlist "digitalhold.zrc", the drive list
// written to "CDDrives.ord", the first run, the close and the program reset; and the burn
// request, which sizes every item and burns the playlist as an audio CD through a hidden
// CD layout panel.

#include "audio/mpeg/AudioInfo.h"
#include "audio/tools/MasterLink.h"
#include "engine/layout/BurnImageLink.h"
#include "mainwindow/BUScreenCanvas.h"
#include "mainwindow/MMProperties.h"
#include "mainwindow/Playlist.h"
#include "mainwindow/PlaylistView.h"
#include "platform/runtime/PropertySaver.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QLayout;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPrinter;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class TAHMAppStarter;
class TBUExecute;
class TKnob;
class TLEDDisplay;
class TMMAudioFile;
class TMMConnector;
class TMMEqualizer;
class TMMEqualizerDialog;
class TMMLevel;
class TMMSpectrum;
class TMMMPEGFile;
class TMMSlider;
class TMMVolume;
class TMMWaveOut;
class TScrollingText;
class TFadingLabel;
class TFileChooser;
class TMRUList;
class TNetDirect;
class TStepProgress;
class TVisualCueBurner;
class TdxInspector;
struct TExportTable;
struct TInspectorRow;

class Tmaster : public QMainWindow, public TMasterLink, public TBurnImageLink {
    Q_OBJECT
public:
    explicit Tmaster(QWidget* parent = nullptr);
    ~Tmaster() override;

    // Components, by their names.
    TPlaylistView* mainlist;
    QListWidget* ListBox2; // paths handed in for adding
    QLabel* Label3;        // "Total Tracks: "
    QLabel* Label4;        // "GLTime- "
    QLabel* label5;        // the remaining time on the selected disc
    QProgressBar* Gauge1;  // against the 74-minute budget
    QProgressBar* Gauge2;  // against the 80-minute budget
    QLabel* StatusPanel[3];
    QPushButton* DFWImageButton6; // move up
    QPushButton* DFWImageButton9; // move down
    QPushButton* ImgBtn4;         // delete the selected files
    QPushButton* id3but;
    QPushButton* FlatButton4;      // burn the playlist
    QPushButton* DFWImageButton25; // the CD layout window
    QPushButton* DFWImageButton21; // the file-system builder
    QToolButton* ExplorerButton1;
    QMenu* PopupMenu20001;
    QMenu* cdtimes;
    QAction *DeleteSelectedFiles1, *Clearall2, *ViewArtist1, *ViewTrackTime1, *EditID31, *ScanDecodeFile1,
        *Corlith1, *NormalizeQueFile1, *NormalizeClearFile1, *NormalizeRefreshList1;
    QMenu* Normalize1;
    QAction *N74MinutesCDR2, *N80MinutesCDR2;
    QAction *FileDeleteAllFiles1, *FileCloseTarnwickBurn1, *DigitalOptionsResetProgram1,
        *DigitalOptionsGlobalLayoutTime1, *ViewLayoutArtist1, *ViewLayoutTrackTime1;
    QAction *FileBINCUE1, *FileISO1, *FileCDExplorer1, *DigitalOptionsDisplayDriveInformation1;
    QMenu *File1, *DigitalOptions1, *Export2;
    QWidget* globaltime; // "Global Layout Time"
    QCheckBox* flat1;    // "74 MIN CDR"
    QCheckBox* flat2;    // "80 MIN CDR"
    QTimer* Timer7;      // one totals refresh after the explorer added files
    QTimer* Timer8;      // blinks the ID3 button
    TBUScreenCanvas* screenx;
    TMMMPEGFile* mpegfile;              // reads MPEG files' frames
    TVisualCueBurner* VisualCueBurner1; // hidden: the layout the playlist is burned from
    TStepProgress* SetupProg;           // sizes the items before a burn

    // The settings and the custom property bag: favourite banks 1 to 4, first-run mark.
    TPropertySaver GlobalHex;
    QStringList playlistx;

    // The playlist and the state the player shares.
    TPlaylist FPlaylist;
    int FPlayingIndex = 0;
    std::int64_t FPlayingKey = -1;
    bool FFirstRunPending = false;
    // Decoded bytes of the item being prepared for a burn.
    std::int64_t FPCMBytes = 0;
    // Where the program writes, and where it and its shipped data are installed.
    QString FProgramFolder;
    QString FInstallFolder;

    bool Disc80() const { return FDisc80; }

    // Adds the files named in ListBox2, in order; unreadable files are skipped.
    void AddListedFiles();
    void RenumberPlaylist();
    void AddThemeTrack();
    void NameThemeTrack();
    void PlaySelectedTrack();

    // Handlers.
    void FormCreate();
    void mainlistDragDrop(int target);
    void DFWImageButton6Click();
    void DFWImageButton9Click();
    void DeleteSelected(); // ImgBtn4, "Delete Selected Files" and the Delete key
    void mainlistKeyDown(int key);
    void Clearall2Click();
    void FileDeleteAllFiles1Click();
    void mainlistHeaderColumnClick(int column);
    void PopupMenu20001Popup();
    void mainlistItemSelectedChange();
    void mainlistHotTrack(int row);
    void ImgBtn4MouseMove();
    void NormalizeQueFile1Click();
    void NormalizeClearFile1Click();
    void NormalizeRefreshList1Click();
    // The 74- or 80-minute disc, from its menu item or (clicked) its check box.
    void SelectDisc(bool disc80, QCheckBox* clicked = nullptr);
    void DigitalOptionsGlobalLayoutTime1Click();
    void ViewArtist1Click();
    void ViewTrackTime1Click();
    void Timer7Timer();
    void Timer8Timer();
    void DigitalOptionsResetProgram1Click();
    void FileCloseTarnwickBurn1Click();
    // The burn request and its progress step.
    void FlatButton4Click();
    void SetupProgProcessItem();
    void SetupProgEnd();
    // With any item ticked, the normalise window converts the ticked items.
    void ConvertQueuedItems();
    // The disc engine's windows: the CD layout window, empty or with a CUE sheet or an ISO
    // image chosen here, and the windows that need a drive.
    void DFWImageButton25Click();
    void FileBINCUE1Click();
    void FileISO1Click();
    void DFWImageButton21Click();
    void DigitalOptionsDisplayDriveInformation1Click();
    void FileCDExplorer1Click();

    // Playlist files and imports: own playlists (*.qvl), M3U and PLS lists, the MP3 files
    // of a folder or of a shared folder, and the recent playlists.
    QAction *FileOpenPlaylistFiles1, *FileSaveall1, *FileMP3DirectFolder1;
    QMenu* Napster1;      // "Napster 2002"
    QAction* Napster[4];  // Napster2 to Napster5: the shared folders
    QPushButton* ImgBtn5; // saves the playlist without stopping playback
    TStepProgress* dirx;  // imports a folder
    TMRUList* mrulist;
    void FileOpenPlaylistFiles1Click();
    void FileSaveall1Click();
    void ImgBtn5Click();
    void LoadPlaylistM3U(const QString& fileName);
    void LoadPlaylistPLS(const QString& fileName);
    void FileMP3DirectFolder1Click();
    void NapsterClick(int index); // Napster2Click to Napster5Click: index 0 to 3
    void dirxProcessItem();
    void dirxEnd();
    void LoadSharedFolderMenu();
    void mrulistClick(const QString& value, bool& remove);
    // The File, Digital Options and Export menus enable their items as they open.
    void File1Click();
    void DigitalOptions1Click();
    void Export2Click();

    // The favourite banks: four own playlists recalled by key, assigned in ToolWindow972.
    QMenu* Favorites;
    QAction* FavoritesBank[4]; // FavoritesBank11, 21, 31 and 42: "Bank1>>" to "Bank4>>"
    QAction *FavoritesAddFavorite1, *Favorites1, *AssignPlaylist1;
    QPushButton* BankButton[4]; // DFWImageButton1 to DFWImageButton4
    QPushButton* DFWImageButton10;
    QWidget* ToolWindow972;       // "Assign Playlist Data"
    QPushButton* AssignButton[4]; // DFWImageButton19, 20, 24 and 18: banks 1 to 4
    TFadingLabel* faderx;
    TFileChooser* AHMFileLookup2;
    // DFWImageButton1Click to DFWImageButton4Click: bank 1 to 4.
    void LoadBank(int bank);
    // Shows the assignment window (also "Add Favorite", "Favorites", "Assign Playlist").
    void DFWImageButton10Click();
    // DFWImageButton19Click, 20, 24 and 18: the bank the next chosen file goes to.
    void ChooseBank(int bank);
    void AHMFileLookup2Change();
    void AHMFileLookup2KeyPress();
    void ToolWindow972Close();

    // The tool windows: the ID3 editor and the MPEG scan window on the selected item, and
    // the file transfer.
    QString SelectedItemPath() const override;
    int ItemCount() const override;
    QString ItemPath(int index) const override;
    bool ItemQueued(int index) const override;
    QString ItemConverted(int index) const override;
    void SetItemConverted(int index, const QString& path) override;
    void ReleasePlayer() override;
    void EditID31Click(); // also "ID3" of Digital Options
    void ScanDecodeFile1Click();
    void DigitalOptionsMP3ENV1Click();
    // The transfer window copies or moves the playlist's files into one folder.
    void DigitalOptionsXTransferFiles1Click();
    // The MP3 to WAV and the Corlith windows on the selected item, the ID3v2 viewer.
    void DigitalOptionsMP3toWav1Click(); // also the popup's "MP3 to Wav"
    void Corlith1Click();                // also "Corlith" of Digital Options
    void DFWImageButton15Click();
    void ID3V21Click();
    // The cover designer, plain or with the playlist's captions on a label.
    void FlatButton5Click(); // also "Create CD Label"
    void VantryCDLabelPROCreateCDIncludePlaylist1Click();
    void Handheld1Click();
    // The explorer beside the main window, or modal to load files; the link list.
    void ImgBtn2Click(); // also "Load MP3 Files" and "Explorer Interface"
    void FlatButton3Click();
    void HelpOnlineCommunity1Click();

    // The other programs, the files' properties, the multimedia settings, the web pages,
    // the about box and the window toggles.
    TBUExecute* BUExecute1;
    TAHMAppStarter* AHMAppStarter1;
    TMMProperties* MMProperties1;
    QPushButton *FlatButton7, *FlatButton6, *ImageButton13xz, *ImgBtn2, *FlatButton3, *DFWImageButton15,
        *FlatButton5, *FlatButton8;
    QPushButton *ImageButton8, *FlatButton9, *DFWImageButton17, *DFWImageButton5, *DFWImageButton8;
    QMenu* Handheld1; // "Vantry CD LabelPRO"
    // The maker's web site; the links open pages under it.
    static const QString WebSite;
    void FlatButton7Click();        // the DVD recorder; also "Solvane Technology"
    void FlatButton6Click();        // the ripper; also ImageButton13xz and "Kelbrook CD Ripping"
    void selectedpropertiesClick(); // also "Selected File Properties"
    void FileProperties1Click();
    // FileMultimediaPropertiesSystemAudio1Click, Video1, MIDI1 and CDAudio1.
    void ShowMultimediaProperties(TMMPropertiesSheet sheet);
    void HelpOnlineAccess1Click();
    void HelpDiscussionGroups1Click();
    void HelpQuarvelStudiosontheWeb1Click();
    void HelpAvailableUpgrades1Click();
    void FlatButton8Click();
    void FeaturedArtistFeaturedMusician1Click();
    void FeaturedArtist1Click();
    void HelpAboutZQ1Click();
    void ImageButton8Click();
    void FlatButton9Click();
    void DFWImageButton17Click();
    void DFWImageButton5Click();
    void DFWImageButton8Click();
    // Also MainMenu20001MenuClose and MainMenu20001CloseQuery.
    void MainMenu20001MenuCommand();

    // The player: the chain source > equalizer > volume > output > connector, its buttons, position slider,
    // time displays, knob and cue points; the "MP3 TrackINF" menu of the track it moves to.
    TMMAudioFile* MMAudioFileX1;
    TMMVolume* MMVolumex1;
    TMMWaveOut* MMWaveOutx1;
    TMMConnector* MMConnector1; // feeds the meters and the spectrum
    TAudioInfo FTrackInfo;
    QPushButton *DFWImageButton11, *DFWImageButton14, *DFWImageButton16, *DFWImageButton13, *DFWImageButton12;
    QPushButton *ImgBtn1, *ImgBtn3; // the knob turns the volume, the panning
    TKnob* Knob1;
    TMMSlider* MMSliderx1;
    TLEDDisplay* tarnwickx;
    TScrollingText* ALScrollingText1;
    QLabel *Label7, *Label8; // bit rate and sample rate of the track started
    QMenu* MP3TrackINF1;
    // MP3TrackINFTitle1, MP3TrackINFTrackVersion2, ... MP3TrackINFFrameLen1, in menu order.
    QAction* TrackINF[15];
    QAction* ViewDigitalMP3TimeMeters1 = nullptr;
    QWidget* ToolWindow973;     // "StudioT-Interface": the cue points
    TLEDDisplay* CueDisplay[3]; // tarnwick1 to tarnwick3
    QPushButton* CueStore[3];   // ImageButton6, ImageButton11, ImageButton10
    QPushButton* CueRecall[3];  // ImageButton7, ImageButton9, ImageButton12
    QTimer *Timer1, *Timer2, *Timer3, *Timer4, *Timer6, *timerup, *timerup2;
    // Knob modes.
    static const QString KnobSelected, KnobVolume, KnobPanning;
    QString FKnobMode;
    int FStoredVolume = 0;
    int FStoredPanning = 0;
    bool FPaused = false;
    bool FSliderDragging = false;
    std::int64_t FCue[3] = {};
    int FArmedCue = 0; // 1 to 3, 0 for none

    void DFWImageButton11Click(); // play
    void DFWImageButton14Click(); // stop
    void DFWImageButton16Click(); // pause and resume
    void DFWImageButton13Click(); // 2 s forward
    void DFWImageButton12Click(); // back in steps
    void DFWImageButton12MouseDown();
    void DFWImageButton12MouseUp();
    void DFWImageButton13MouseDown();
    void DFWImageButton13MouseUp();
    void timerupTimer();
    void timerup2Timer();
    void mainlistDblClick();
    void mainlistClick();
    void Knob1DblClick();
    void Knob1Turn();
    void Knob1Enter();
    void ImgBtn1Click();
    void ImgBtn3Click();
    void MMSliderX1Track();
    void MMSliderX1TrackEnd();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Timer6Timer();
    void MMWaveOutX1Start();
    void MMWaveOutX1Stop();
    void CueMouseDown(int slot);   // tarnwick1MouseDown to tarnwick3MouseDown
    void CueStoreClick(int slot);  // ImageButton6Click, ImageButton11Click, ImageButton10Click
    void CueRecallClick(int slot); // ImageButton7Click, ImageButton9Click, ImageButton12Click
    void ViewDigitalMP3TimeMeters1Click();
    void FormShow();

    // The equalizer `eq` between the source and the volume, with its tool window of band
    // sliders, presets and editor; the meters and the spectrum fed by the connector, their
    // switch, and the timer that ends every connector pause.
    TMMEqualizer* eq;
    QWidget* EqToolbar;
    TMMSlider* GSlider[16];                 // GSlider0 to GSlider15: band n
    QPushButton *FlatButton1, *FlatButton2; // "Load", "Save"
    QCheckBox* MLCheckBox1;                 // "On/Off"
    TMMEqualizerDialog* MMEqualizerDialog1;
    QAction *View16BandEqualizer1, *DigitalOptionsEqualizerConfigurator1;
    TMMLevel *MMLevel1, *MMLevel2; // the right and the left channel
    TMMSpectrum* MMSpectrum1;
    QPushButton* ImageButton5; // the meters on and off
    QTimer* Timer5;
    void GSliderSlide(int band); // GSlider0Slide to GSlider15Slide
    void MLCheckBox1Click();
    void FlatButton1Click();
    void FlatButton2Click();
    void DigitalOptionsEqualizerConfigurator1Click();
    void View16BandEqualizer1Click();
    void ImageButton5Click();
    void Timer5Timer();
    // Creation step 8: the bands of "eqdata.ini" and the sliders, gains rounded.
    void LoadEqualizer();

    // The visualisation connector off while a menu or window is open, on again after.
    void ConnectorOff();
    void ConnectorOn();
    // Runs fn with the connector off; it is on again however fn ends.
    void WithConnectorOff(const std::function<void()>& fn);

    // The settings panel: rows for the meters, the spectrum, the output and the connector,
    // the burn request and the explorer's start folder.
    TdxInspector* dxInspector1;
    // A user's edit of a row, which had the previous text: applied, or the row is put back.
    void dxInspector1Edited(const QString& name, const QString& previous);
    void propexplorerfolderEditButtonClick();
    // Creation step 6: the rows applied to the panel's style, the meters and the spectrum,
    // the output category collapsed, and the rows that show components filled from them.
    void ApplyInspector();
    // The rows "Pre-Gap Size" (sectors before every burned item but the last) and
    // "Scanned Bytes" (added to every burned item's decoded size).
    int PreGapSize() const;
    int ScannedBytes() const;

    // The playlist's exports and print, through the hidden two-column list export1; one
    // printer serves the whole run.
    QTreeWidget* export1;
    QAction *ExportQVLExporttoHTML1, *ExportQVLXML1, *ExportQVLExcel1, *ExportQVLWordDocument2;
    QAction *FilePrintPlaylist1, *FilePrinterSetup1;
    QPushButton *ImageButton4, *ImageButton2, *ImageButton3, *ImageButton1; // HTML, XML, sheet, document
    void ExportQVLExporttoHTML1Click();
    void ImageButton4Click();
    void ExportQVLXML1Click();
    void ImageButton2Click();
    void ExportQVLExcel1Click();
    void ImageButton3Click();
    void ExportQVLWordDocument2Click();
    void ImageButton1Click();
    void FilePrintPlaylist1Click();
    void FilePrinterSetup1Click();
    QPrinter& Printer();

    // The link list of the Help menu, and the explorer's recent folders, kept with the
    // settings.
    TNetDirect* NetDirect1;
    TMRUList* ExplorerFolders;

    // The title every item of the theme track gets.
    static const QString ThemeTitle;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildPlayer(QBoxLayout* column);
    static QPushButton* AddButton(QLayout* layout, const QString& name, const QString& text,
                                  const QString& hint = {});
    void RegisterPlayerSettings();
    void BuildEqualizer();
    void RegisterEqualizerSettings();
    void BuildInspector();
    void BuildExplorerLinks();
    void RegisterInspectorSettings();
    void ApplyInspectorRow(const TInspectorRow& row, const QString& text);
    // Output rows need the output closed; the row then shows the setting in force.
    void ApplyOutputRow(const TInspectorRow& row, const QString& text);
    // The text of a row that shows a component: the setting in force.
    QString FilledText(const TInspectorRow& row) const;
    // Slider n shows band n's gain (0 when there is no band n).
    void ShowBandGains(bool round);
    // Tells the user a file could not be written and kept what it held.
    static void ReportNotSaved(const QString& path, const QString& error);
    // Every item shows idle.
    void ShowAllIdle();
    void SetImage(int row, int image);
    // The steps of a play from FPlayingIndex: path, key, source, image 0 (step 3), then
    // the slider, the scrolling text, the start and FPlaying (step 5).
    void LoadPlayingItem();
    void StartPlayingItem();
    // The sound device failed (why: its error): the play stops and the user is told.
    void SoundDeviceFailed(const QString& why);
    // The knob selects items: scale maximum item count - 1, value the current position.
    void KnobSelects();
    // The selected item the player starts: the current one, else the first selected; -1.
    int SelectedRow() const;
    void FillTrackInfo();
    void ResetTrackInfo();
    // The position of the source, or moved (clamped by the source).
    std::int64_t Position() const;
    void Seek(std::int64_t ms);
    void RegisterSettings();
    void ShowPlaylist();
    void ShowTotals();    // Label3 and Label4
    void RefreshTotals(); // the gauges and label5
    void RelocatePlaying();
    // Removes every item; refreshGauges also brings the gauges and label5 to the empty list.
    void ClearPlaylist(bool refreshGauges);
    void AddFiles(const QStringList& paths);
    // Appends the readable files; before(i) runs before the file at i is read. Errors
    // go on to the caller.
    void AppendFiles(const QStringList& paths, const std::function<void(int)>& before = {});
    void BuildPlaylistFiles();
    // How the captions of an own playlist are numbered when it is loaded.
    enum TRenumber { rnWhenAnyExists, rnAlways, rnNever };
    // Reads an own playlist and, only when it could be read, stops playback, replaces the
    // playlist with it and enters it in the recent list. Only items whose file exists
    // count in the totals.
    bool LoadOwnPlaylist(const QString& fileName, TRenumber renumber);
    void LoadForeignPlaylist(const QString& fileName, bool pls);
    void SavePlaylistAs(bool stopPlayback);
    void ImportFolder(const QString& folder);
    // What every import ends with: the gauges and the remaining time.
    void ImportDone();
    void EnablePlaylistMenus();
    void BuildBanks();
    void BuildTools();
    void BuildExports();
    void SetExportCaptions(const QString& title, const QString& time);
    // Refills export1 from the playlist; false, with nothing done, when the playlist is empty.
    bool FillExport();
    TExportTable ExportTable() const;
    // Says "Cannot create file" when the file was not written.
    static bool ExportWritten(bool written, const QString& fileName);
    // export1's page in the program folder, with its header and footer files.
    bool WriteExportPage(const QString& fileName);
    void ExportSpreadsheet(const QString& title, const QString& time);
    std::unique_ptr<QPrinter> FPrinter;
    void BuildLaunch();
    void OpenWebPage(const QString& path);
    // Whether the program folder holds the program (named as on Windows, "SolvaneX") ready
    // to run; and the message when it could not be started.
    bool ProgramReady(const QString& program) const;
    void ReportNotStarted(const QString& program);
    // Enables and captions the bank items of the banks that hold a playlist.
    void ShowBanks();
    void AssignBank(bool caption);
    void LayoutColumns();
    void SaveDriveList();
    // If playing: stop, and show every item idle.
    void StopPlayback();
    // False, after saying so, when the system has no CD drive.
    bool DrivesDetected();
    // The CD layout window with the image file chosen in the open dialog, its flag set; the
    // path and both flags are cleared afterwards, whether a file was chosen or not.
    void BurnImageFile(const QString& title, const QString& filter, bool& pending);
    void FirstRun();
    void CloseSweep();
    int CurrentRow() const;

    QString FImportFolder; // the folder the next import lists
    int FBankMode = 0;     // the bank the assignment window fills, 0 for none
    // Items of the File, Digital Options and Export menus that need items in the
    // playlist, or a selection.
    std::vector<QAction*> FNeedItems, FNeedSelection;
    bool FDisc80 = false;
    bool FArtistShown = true;
    bool FTimeShown = true;
    bool FArtistHiddenLast = false;
    int FSortColumn = 2;
    bool FSortAscending = true;
};

// The main window of the running program.
extern Tmaster* master;
