#pragma once
// The DVD recorder's main window: plays a DVD-Video volume through the DVD graph and
// shows its video, with the transport commands (play, stop, pause, scan at chosen speeds,
// next, previous and replayed chapter, resume, return from a submenu), seeking with the
// position slider, the time and chapter displays, the navigator's events and the choice
// of the DVD location on the options window.

#include "dvdrecorder/DSDVDGraphBuilder.h"
#include "dvdrecorder/MeterStatistics.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QGridLayout;
class QTabWidget;
class QToolButton;
class TImage1X;
class TLameCoder;
class TLEDDisplay;
class TMMAudioLine;
class TMMBitmapSlider;
class TMMConnector;
class TMMConnectorLink;
class TMMLevel;
class TMMMixerBlock;
class TMMMixerDevice;
class TMMMixerSlider;
class TMMPeakDetect;
class TMMSpectrum;
class TMMWaveIn;
class TMMDSWaveIn;
class TMMSlider;
class TMMWaveFile;
class TMSEstTimer;

// The text of a system-information item: 9 the memory load, 6 and 7 the free GDI and user
// resources ("45 %").
QString SystemInformationText(int item);

class TSolvane : public QWidget {
public:
    // Without a factory the DVD graph renders with the libdvdnav player.
    explicit TSolvane(TDSDVDGraphBuilder::TNavigatorFactory navigators = {}, QWidget* parent = nullptr);
    ~TSolvane() override;

    static const QString IdleCaption;    // "Solvane - 1.8 - ZQ Quarvel Studios"
    static const QString PlayingCaption; // followed by the volume label

    // The DVD graph and the window's playback state.
    TDSDVDGraphBuilder DVDGraph;
    bool DraggingSlider = false;
    bool PausedFlag = false;
    QString RecordingFlag = QStringLiteral("no");
    int StoppedMarker = 0;
    QString BackScanSpeed, ForwardScanSpeed; // "2.0" ... "8.0", empty until chosen
    // The path of a VIDEO_TS.IFO; empty for the default disc. Kept with the settings.
    QString DVDLocationX;

    // Controls.
    TImage1X *Image1X10, *Image1X13, *Image1X16, *Image1X19, *Image1X22, *Image1X25, *Image1X28;
    TImage1X* Image1X4;    // "Master System Volume"
    TImage1X* Image1X1;    // "Brenloc Options"
    QPushButton* ImgBtn26; // "Replay Chapter"
    TMMSlider* MMSlider1;  // seconds of the title
    TLEDDisplay *mp3dvd, *tarnwickx2, *Tarnwickx3;
    QLabel *Label3, *Label4;
    QFrame *ElPanel1, *ElPanel2;
    QWidget* VideoWindow;
    QMenu *BackSpeeds, *ForwardSpeeds; // the popups of Image1X25 and Image1X28
    // The recording commands, all disabled at start.
    QPushButton *KamButton13, *KamButton14, *KamButton15, *KamButton16;

    // The recording (DVDXSRecording.cpp): what the capture hears passes the connector into
    // storedvd.wav, which the encoder turns into the MP3 the user chooses.
    TMMDSWaveIn* DSWaveIn;
    TMMConnector* MMConnector1;
    TMMWaveFile* WaveFile;
    TLameCoder* LameCoder1;
    QLabel* Label56;         // the recorder's status
    TLEDDisplay* tarnwickvb; // the recording time
    TMSEstTimer* msEstTimer1;
    QProgressBar* ProgressBar1;
    QGroupBox* Setting; // the encoder settings
    QComboBox *FlatComboBox1, *FlatComboBox2, *FlatComboBox3, *FlatComboBox4, *FlatComboBox5;
    QCheckBox *FlatCheckBox1, *FlatCheckBox2, *FlatCheckBox3, *FlatCheckBox4, *FlatCheckBox5, *FlatCheckBox6;
    QSlider* TrackBar1;
    QLabel* Label27;
    // TAppPath.Path + "storedvd.wav".
    static QString RecordingFileName();
    void KamButton13Click(); // Record DVD
    void KamButton14Click(); // Save as MP3
    void KamButton16Click(); // Preview
    void msEstTimer1Timer(std::uint64_t elapsedMs);
    void LameCoder1Progress(int percent);
    void LameCoder1EndProcess();

    // The disc's menus (DVDXSMenus.cpp): the titles with their chapters, the audio
    // languages and the disc's own menus, enabled as the navigator permits.
    QPushButton *ImgBtn24, *ImgBtn25;    // "Chapters Menu", "Global Root"
    QLabel *Image10, *Image21, *Image23; // covers over ImgBtn24, ImgBtn25 and ImgBtn26
    std::vector<int> TitleChapterCounts; // titles 0 to 200; 0 when the query fails
    std::vector<int> ListedChapterCounts;
    std::vector<int> ListedTitleNumbers; // the disc's number of each listed title
    int ListedTitleCount = 0;
    QString TitlePlayProhibited; // "true", "false"; empty at start
    struct TChapterMark {
        int Title = 0, Chapter = 0;
    };
    TChapterMark CheckedChapter; // kept across a stop
    QPointer<QAction> CheckedAudioItem;
    void ShowDiscMenu(TDVDMenuID menu);
    void PlayChapterFromMenu(int title, int chapter);
    bool ClearChapterChecks();
    void BuildAudioLanguageMenu();
    void SelectAudioLanguage(QAction* item);

    // The popup menu, shared with the full-screen window (ShareShortcuts).
    QMenu* PopupMenu20002;
    QAction *Play1, *Stop1, *Pause1, *TrackUp1, *TrackDown1, *ReplayChapter1, *ResumeDVDPlayback1,
        *SubMenuReturn1;
    QMenu *TitlesChapters1, *DVDAudioLanguage1, *DVDDigitalMenus1, *FullScreen1;
    QAction *Chapters1, *TitleMenu1, *SubPicture1, *Audio1, *Angle1, *RootMenu1;
    QAction* ViewMovieFullScreen1;
    QAction *RecordDVD1, *StopRecording1, *Preview1, *SaveAsMP31;
    QAction *VStereoLMeter1, *VStereoRMeter1, *Spectrum1, *SolvaneOptions1, *Help1, *ExitBrenloc1;

    // The options window "Solvane 1.8 Options".
    QWidget* ToolWindow973;
    QTabWidget* PageControl1;
    QLabel *Label9, *Label10;
    QListWidget* streamsx;
    QLabel *Label19, *Label20, *Label21, *Label22;
    QLineEdit* ElButtonEdit1;
    QToolButton* ElButtonEdit1Button;
    QPushButton* KamButton5; // "Engine Default"
    // The mixer group (DVDXSMixer.cpp).
    QPushButton* KamButton21; // "Edit Mixer"
    QCheckBox* CheckBox2;     // "Turn OFF": no mixer set-up at the next start
    void KamButton21Click();
    void ShowMixerFailure();

    // The meters and the statistics (DVDXSMeters.cpp): capture device 0 -> MMPeakDetect1
    // -> MMConnector2 -> the level meters and the spectrum, while a disc plays.
    TMMWaveIn* MMWaveIn1;
    TMMPeakDetect* MMPeakDetect1;
    TMMConnector* MMConnector2;
    TMMLevel *MMLevel1, *MMLevel2; // right and left
    TMMSpectrum* MMSpectrum2;
    QWidget* ElStatusBar1;
    QLabel* StatusPanels[5];
    TMeterStatistics Statistics;
    QString PanelText(int panel) const;
    void MMConnector2Trigger();

    // The options window's system figures and capture device (DVDXSOptions.cpp).
    QWidget* DVDMainPage;
    QProgressBar* SystemBars[3];
    QLabel* SystemLabels[3];
    QLabel* lip;
    QSpinBox* elspin;
    std::function<QString(int item)> SystemInformation = SystemInformationText;
    void DVDMainShow();
    void elspinChange();
    // The master volume (ToolWindow976) and the recording volume (MMMixerBlock1).
    QWidget* ToolWindow976;
    TMMBitmapSlider* MMBitmapSlider1;
    TMMMixerDevice *MMMixerDevice1, *MMMixerDevice2;
    TMMAudioLine *MasterLine, *MMAudioLine2;
    TMMMixerSlider* MMMixerSlider3;
    TMMMixerBlock* MMMixerBlock1;
    void MMBitmapSlider1Change();
    // The settings DataStream: loaded when the window shows, saved when it closes.
    struct TStoredProperty {
        QString Key;
        std::function<QString()> Get;
        std::function<bool(const QString&)> Set;
        QString Designed;
    };
    std::vector<TStoredProperty> DataStream;
    static const QString DataStreamKey;
    void SaveSettings();

    // Adds every item of the popup menu to window, so that their shortcuts work there too.
    void ShareShortcuts(QWidget* window);

    // Start-up: the program body runs FormCreate once the window is made; showing the
    // window runs FormShow.
    void FormCreate();
    void FormShow();
    // The video in the window of its own (FormX), and back when that closes.
    void ViewMovieFullScreen1Click();
    void LeaveFullScreen();
    void Help1Click();

    // Commands.
    void StartPlayback();
    void StopPlayback();
    void TogglePause();
    void ScanBackward() { Scan(false); }
    void ScanForward() { Scan(true); }
    void PlayNextChapter() { PlayChapterStep(true); }
    void PlayPreviousChapter() { PlayChapterStep(false); }
    void ReplayChapter();
    void ResumeDVDPlayback();
    void SubMenuReturn();
    void ExitBrenloc1Click();
    void SolvaneOptions1Click();
    // The slider.
    void MMSlider1Track();
    void MMSlider1TrackEnd();
    // The location.
    void ElButtonEdit1ButtonClick();
    void KamButton5Click();

    // What the stop domain and an ejected disc do.
    void ResetToStopped();
    void DiscEjected();
    void updatetimec();
    void ShowVolumeInfo();

    // The navigator's events.
    void GraphEvent(const TDVDEvent& e);
    void GraphEventDVDDomainFirstPlay();
    void GraphEventDVDDomainStop();
    void GraphEventDVDTitleChange(int title);
    void GraphEventDVDChapterStart(int chapter);
    void GraphEventDVDCurrentHMSFTime(const TDVDTime& time);
    void GraphEventDVDError(TDVDError error);

    // Steps of the recording, the meters, the full-screen window and the disc menus, which
    // this window calls at their moments; they do nothing until those parts fill them.
    virtual void SetMeterInput(const QString& state);
    virtual void KamButton15Click(); // the recording's Stop (DVDXSRecording.cpp)
    virtual void CloseFullScreen();
    virtual void ResetStatistics();
    virtual void ShowCoverPictures(); // Image21, Image10 and Image23
    virtual void BuildTitleChapterMenu();
    virtual void ClearTitleChapterMenu();
    virtual void TitleCheck(int title);
    virtual void ChapterCheck();
    virtual void GraphEventDVDValidUOPSChange(std::uint32_t forbidden);
    virtual void PopupMenu20002Popup();
    // Start-up steps of the meters, statistics and settings.
    virtual void ShowCaptureDevice(); // lip and elspin
    virtual void TakeMasterVolume();  // the master-volume slider from the mixer's
    virtual void SetupRecordingMixer();
    virtual void LoadSettings(); // the property saver DataStream

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void GivePictures();
    bool MixerTurnedOff() const;
    void BuildPopupMenu();
    void BuildOptionsWindow();
    QGroupBox* BuildMixerGroup();
    QWidget* BuildMeters();
    QWidget* BuildStatusBar();
    void BuildOptionsExtras(QGridLayout* grid, QTabWidget* pages);
    void BuildVolumeWindows(QGroupBox* setting);
    void BuildDataStream();
    QWidget* BuildRecording();
    // The enabling of Record DVD, Stop, Preview and Save as MP3 (-1 leaves one as it is).
    void EnableRecordingCommands(int record, int stop, int preview, int save);
    void WriterStopped(); // the file could take no more while recording
    // Ends a recording (or a preview) that cannot go on: storedvd.wav is completed with
    // what was recorded, the commands are as after Stop, and the user reads why.
    void RecordingEnded(const QString& why);
    void Scan(bool forward);
    void PlayChapterStep(bool next);
    // After a chapter command: "Titles : Chapters" is offered when chapter play is
    // permitted and the title has chapters.
    void EnableTitlesForChapterPlay(int title);
    // Before a disc menu or a chapter from the menu: a paused player runs; the meters go
    // on whatever the run answers.
    void RunForMenuCommand();
    QWidget* BuildCoveredButtons();
    QAction* TitleItem(int position) const;
    QAction* ChapterItem(int position, int chapterIndex) const;
    int TitlePosition(int title) const; // -1 when the title is not listed
    // Leave pause (run) and scanning (play forwards at normal speed).
    void RunFromPause();
    void PlayAtNormalSpeed();
    bool LeavePauseOrScan();
    void AttachVideo();
    // The steps the three ways of stopping share.
    void ResetDisplays();
    void ShowStoppedDisplays();
    void ShowStopped();
    void ClearAfterStop();
    void ResetVolumeLabels();
    void SetTimeDisplays(const QString& text);

    QPointer<QWidget> FAttachedVideo; // the navigator owns it
    std::unique_ptr<TMMConnectorLink> FConnectorTrigger;
    bool FEncoding = false;
    int FLastTitle = -1; // -1: none seen
};

extern TSolvane* Solvane;
