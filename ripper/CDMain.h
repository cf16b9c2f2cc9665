#pragma once
// The ripper's window: its drives, the disc's tracks with times, sizes, flags and ISRC
// codes, playback through the drive, and the components of the copy, CDDB and MP3 roads.
// The drive is polled every 500 ms; a new disc, an opened door or an empty drive change
// the track display at once. Settings live in the registry and in "kelbrookzrc.bin".
//
// The window is defined across files by capability: CDMain.cpp (lifetime and settings),
// CDMainDisc.cpp (drive selection, track display and poll), CDMainPlay.cpp (playback,
// selection, ISRC codes and options), CDMainCopy.cpp (the copy road to WAV files) and
// CDMainCDDB.cpp (the CDDB lookup and settings) and CDMainRip.cpp (the MP3 rip road and
// the encoder settings).

#include "ripper/CDTrackRows.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TAppPath;
class TCDRIP;
class TLameCoder;
class TMMACMConverter;
class TMMCDDB;
struct TMMCDDBMatch;
using TMMCDDBMatches = std::vector<TMMCDDBMatch>;
class TMMCDReader;
class TMMTrigger;
class TMMWaveFile;
class TPropertySaver;
class TTrackListBox;

class TCDMainForm : public QMainWindow {
public:
    static constexpr int TriggerBufferSize = 35280; // 0.2 s of CD audio

    explicit TCDMainForm(QWidget* parent = nullptr);
    ~TCDMainForm() override;

    // Components.
    TMMCDReader* CDReader;
    TMMACMConverter* ACMConverter;
    TMMTrigger* Trigger;
    TMMWaveFile* WaveFile;
    TMMCDDB* CDDB;
    TLameCoder* LameCoder1;
    TCDRIP* CDRIP1;
    TAppPath* AppPath;
    QTimer *Timer1, *Timer2;
    std::unique_ptr<TPropertySaver> rsPropSaver1;

    // Controls. Panel1 (with Header and TrackList), copybtn and edittitle are never shown;
    // TrackList's selection is what copy, play and the selection commands act on.
    QWidget* Panel1;
    QHeaderView* Header;
    TTrackListBox* TrackList;
    QTreeWidget* mainlist;
    QComboBox *Devcombo, *speedcombo;
    QLabel* Label7;
    QLineEdit* edittitle;
    QPushButton *copybtn, *Button1;
    QToolButton *btnprev, *btnnext, *btnplay, *btnstop, *btneject;
    QAction *ConfigDrive, *SelectWaveformat1, *miExit;
    QAction *Copy, *SelectAll1, *InvertSelection1, *ReadISRCCode1;
    QAction *GetFromCDDB1, *ConfigureCDDB1;

    // The MP3 rip road: the rip window with its list and folder tree, the rename window,
    // the progress window (its "Cancel" ends the rip after the current file), and the
    // encoder settings beside the tree.
    QWidget *ToolWindow971, *ToolWindow972, *progress;
    QTreeWidget* ElTree1;
    QAction* EditTrackName1;
    QTreeView* PTShellTree1;
    QPushButton *Button3, *Button2, *ToolbarButton971, *btnCancelRip;
    QLineEdit* blue;
    QProgressBar* Gauge1;
    QLabel* static_;
    QComboBox *combobox1, *ComboBox2, *combobox3, *combobox4, *combobox5;
    QCheckBox *Checkbox6, *Checkbox7, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox8, *FlatCheckBox1;
    QSpinBox* ElSpinEdit1;

    // The end of the user's session (a logout): a copy or rip in progress ends as its Cancel
    // ends it, the file it was writing removed, and the window then closes as its Exit
    // closes it, asking nothing. Quit runs once the window has closed, to end what still
    // waits (a box that was open).
    void EndSession(const std::function<void()>& Quit);
    bool SessionEnding() const { return bool(FEndSession); }

    // State.
    TISRCCodes ISRCCodes;
    QString CDDBLocation;
    QString DropFolder;
    qint64 DiscIdentity = -1;
    bool HasCDText = false;

    QString PanelText(int panel) const;
    // The tree row's main text and its column texts (number, start, length, size, copy).
    static QString MainText(const QTreeWidgetItem* item);
    static QString ColumnText(const QTreeWidgetItem* item, int column);

    // Handlers.
    void FormCreate();
    void FormShow();
    void Timer2Timer();
    void DevcomboChange();
    void SpeedComboChange(int index);
    void Timer1Timer();
    void ResetTrackInfos();
    void DisplayTOC(bool ReadTOC);
    void HeaderSized();
    void mainlistAfterSelectionChange();
    void ListBoxClick();
    void btnplayClick();
    void btnstopClick();
    void btnnextClick();
    void btnprevClick();
    void btnejectClick();
    void SelectAll1Click();
    void InvertSelection1Click();
    void ShowListSelection();
    void ReadISRCCode1Click();
    void ConfigDriveClick();
    void miExitClick();
    void FormClose();

    // The copy road (CDMainCopy.cpp): the commands, the format chooser and the chain's
    // events, which reach the copy dialog while one runs.
    void copybtnClick();
    void CopyClick();
    void SelectWaveformat1Click();
    void TriggerStart();
    void TriggerStop();
    void TriggerClose();
    void TriggerError();
    void WaveFileClose();

    // The CDDB road (CDMainCDDB.cpp): the lookup, its client's events, the settings.
    void GetFromCDDB1Click();
    void CDDBSelectmatch(QObject* Sender, const TMMCDDBMatches& Matches, int& Match);
    void CDDBState(QObject* Sender, const QString& Msg);
    void CDDBError(QObject* Sender, const QString& Msg, bool& Handled);
    void ConfigureCDDB1Click();

    // The MP3 rip road and the encoder settings (CDMainRip.cpp).
    void Button1Click();
    void MULTIROCK();
    void Button2Click();
    void PTShellTree1Change();
    void EditTrackName1Click();
    void ToolbarButton971Click();
    void Button3Click();
    void btnCancelRipClick();
    void CDRIP1Progress(QObject* Sender, std::uint16_t PercentComplete);
    void CDRIP1EndTrack(QObject* Sender, std::uint16_t TrackNum);
    void combobox1Change();
    void ComboBox2Change();
    void combobox3Change();
    void combobox4Change();
    void combobox5Change();
    void Checkbox6Click();
    void Checkbox7Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox8Click();
    void ElSpinEdit1Change();
    void FlatCheckBox1Click();
    // Gives the encoder what every control shows (after the settings were restored).
    void ApplyEncoderControls();

    // The copy road's commands, enabled with "Read ISRC-Code" when the disc allows copies.
    std::vector<QObject*> CopyCommands;
    // Long work that pumps messages (ISRC codes, a rip) runs through this: the drive
    // commands and the poll are off meanwhile, and a close request calls cancel and closes
    // the window once the work has ended.
    void RunBusy(const std::function<void()>& work, const std::function<void()>& cancel);
    bool Busy() const { return FBusy; }

    // Keeps a control in the property saver: a combo's text and item index (restoring it
    // fires no change handler), a check box's state (restoring it applies it).
    void KeepCombo(QComboBox* combo);
    void KeepCheckBox(QCheckBox* box);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void CreateControls();
    void CreateMenus();
    void CreateCopyRoad();
    void CreateCDDBRoad();
    QGroupBox* CreateEncoderControls(QWidget* client);
    void CreateRipRoad();
    // The combo's text as a number for the encoder; a text that is no number leaves the
    // encoder's value and is shown when report is set.
    void ApplyNumber(QComboBox* combo, void (TLameCoder::*set)(std::uint32_t), bool report);
    // Copies the selected audio rows into files named after baseName (after the save dialog).
    void RunCopy(bool titled);
    void SetPanelText(int panel, const QString& text);
    void ForgetDisc();
    void ClearTrackDisplay();
    void EnableDriveCommands(const TDriveCommands& c);
    void SetCommandsEnabled(const std::vector<QObject*>& commands, bool enabled);
    void PlayTrack(int index);

    QLabel* FPanels[3];
    bool FShown = false;
    bool FBusy = false;
    bool FCloseRequested = false;
    bool FRipCancelled = false;
    std::function<void()> FCancelBusy;
    std::function<void()> FEndSession; // set while the session ends: what runs after the close
};

extern TCDMainForm* CDMainForm;
